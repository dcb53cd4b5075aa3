// The library's one export, main.
#include "trigger_plugins/random/seeded_random_module.h"

SINGLE_EXPORT_MODULE(kesh_rnd::SeededRandomModule)
