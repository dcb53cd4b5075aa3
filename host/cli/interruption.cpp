/*
 * Names a stop signal for messages: SIGINT by its key, and any other number as SIGTERM.
 */
#include "interruption.h"

#include <csignal>

namespace cli {

std::string signalName(int signalNumber) {
    return signalNumber == SIGINT ? "Ctrl-C (SIGINT)" : "SIGTERM";
}

}  // namespace cli
