// How a single-export module's pin table fills the places the host keeps beyond the pins the
// module describes. Kesh-Rnd and Kesh Clock were made with different rules and hosts' patches
// rely on each, so every module names its rule (ModuleBase's constructor takes it).
#pragma once

#include <cstdint>

namespace single_export_framework {

enum class PinRepeat : int32_t {
    // Each description is read into a cleared record, and only a last description flagged
    // Repeat is repeated, over the host's places only, each place asking the host for its own
    // value (host opcode 7). Kesh-Rnd.
    Flagged = 0,
    // Each description is read into the record as the previous one left it, and every place
    // beyond the described pins repeats the last one, sharing its variable, whatever its flags
    // and without asking the host. Kesh Clock.
    Last = 1,
};

}  // namespace single_export_framework
