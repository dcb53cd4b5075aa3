// What names Dalt-F Quorval to a host and to the host's Function text diagnostics, kept where
// both the module and the host read it. No dependencies, so a host includes it without the module.
#pragma once

namespace expression_module {

// The unique id hosts store in their patches to find the module again. Its letters are not
// those of the display name ("Quovral", not "Quorval"); patches saved with it exist, so it
// stays as it is.
inline constexpr const char* kModuleId = "Dalt-F Quovral";
// The name hosts show.
inline constexpr const char* kModuleName = "Dalt-F Quorval";

// The Function text's input variables, which are also the names of the input pins, in pin order.
inline constexpr const char* kInputNames[] = {"a", "b", "c", "d"};

}  // namespace expression_module
