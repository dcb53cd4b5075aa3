// The command-line library's messages said as module-host says everything else: one plain
// sentence that names the option and what it takes.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace cli {

// The message for a fault of the command line, without the "module-host: " heading.
std::string plainMessage(const CLI::ParseError& error);

}  // namespace cli
