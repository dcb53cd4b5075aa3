// The seed a generator takes when its Seed input gives none.
#pragma once

#include <cstdint>

namespace kesh_rnd {

// A seed that differs between runs, and between instances opened at the same moment: bits from
// the system (its random source, or a fine clock), mixed with the number of seeds this library
// has handed out and the address of the instance asking. Asks the system: call it at open,
// never on the audio path.
uint32_t freshSeed(const void* instance);

}  // namespace kesh_rnd
