// One rule for SIGINT and SIGTERM in every command: the command stops, says which signal stopped
// it, and exits with 128 plus the signal's number (130 for SIGINT, 143 for SIGTERM).
#pragma once

#include <string>

namespace cli {

// The signal as a person knows it: "Ctrl-C (SIGINT)" or "SIGTERM".
std::string signalName(int signalNumber);

inline int interruptedStatus(int signalNumber) {
    return 128 + signalNumber;
}

}  // namespace cli
