// "Did you mean" hints: the known names nearest to one that matched none.
#pragma once

#include <string>
#include <vector>

namespace patch {

// The candidates close enough to `name` to be what was meant, nearest first, at most three:
// those that differ from it by a few letters, or that contain it or are contained in it, case
// ignored.
std::vector<std::string> closestNames(const std::string& name,
                                      const std::vector<std::string>& candidates);

// " (did you mean "Freq"?)", " (did you mean "a" or "b"?)", or the empty text when no candidate
// is close.
std::string didYouMean(const std::string& name, const std::vector<std::string>& candidates);

}  // namespace patch
