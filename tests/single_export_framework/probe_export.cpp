// The probe plug-in's one export; built twice, once with each pin-table hook.
#include "tests/single_export_framework/probe_module.h"

TRIGGER_MODULE_MAIN(probe::ProbeModule)
