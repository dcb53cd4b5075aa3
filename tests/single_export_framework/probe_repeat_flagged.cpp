// The one export of the probe plug-in whose pin table follows PinRepeat::Flagged.
#include "tests/single_export_framework/probe_module.h"

SINGLE_EXPORT_MODULE(probe::ProbeModule<single_export_framework::PinRepeat::Flagged>)
