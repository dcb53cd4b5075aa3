// "Did you mean" hints: the known names nearest to one that matched none.
#pragma once

#include <string>
#include <vector>

namespace expression_diagnostics {

// " (did you mean "Freq"?)", " (did you mean "a" or "b"?)", or the empty text when no candidate
// is close: at most three candidates, nearest first, those that differ from `name` by a few
// letters, or that contain it or are contained in it, case ignored.
std::string didYouMean(const std::string& name, const std::vector<std::string>& candidates);

// Whether two names are the same, case ignored: the rule for every name a person types (plug-in
// names, choices, signals, formats).
bool sameIgnoringCase(const std::string& a, const std::string& b);

}  // namespace expression_diagnostics
