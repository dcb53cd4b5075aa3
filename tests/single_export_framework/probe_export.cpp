// The probe plug-in's one export; built twice, once with each pin-table hook.
#include "tests/single_export_framework/probe_module.h"

SINGLE_EXPORT_MODULE(probe::ProbeModule)
