// The library's one export, main.
#include "trigger_plugins/clock/clock_module.h"

SINGLE_EXPORT_MODULE(kesh_clock::ClockModule)
