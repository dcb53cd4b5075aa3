#include "expression_plugin/diagnostics/closest_names.h"

#include <algorithm>
#include <cctype>

#include "expression_plugin/diagnostics/shown_text.h"

namespace expression_diagnostics {
namespace {

std::string lowered(const std::string& text) {
    std::string result = text;
    for (char& c : result) c = char(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Letters inserted, removed or replaced to turn one text into the other.
size_t editDistance(const std::string& from, const std::string& to) {
    std::vector<size_t> row(to.size() + 1);
    for (size_t j = 0; j <= to.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= from.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= to.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[to.size()];
}

// The candidates close enough to `name` to be what was meant, nearest first.
std::vector<std::string> closestNames(const std::string& name,
                                      const std::vector<std::string>& candidates) {
    constexpr size_t kMost = 3;
    std::string wanted = lowered(name);
    std::vector<std::pair<size_t, std::string>> close;
    for (const std::string& candidate : candidates) {
        std::string known = lowered(candidate);
        // The name itself is no suggestion: it is not what was meant, or it would have matched.
        if (known == wanted) continue;
        size_t shorter = std::min(wanted.size(), known.size());
        // Up to a third of the letters may be wrong, but never all of them ("q" is not a slip
        // for "a"); a name of three letters or more inside the other counts as one slip
        // ("Freq" for "Frequency", "clock" for "Kesh Clock").
        size_t distance = editDistance(wanted, known);
        bool slip = distance <= std::max<size_t>(1, wanted.size() / 3) && distance < shorter;
        bool contains = shorter >= 3 && (known.find(wanted) != std::string::npos ||
                                         wanted.find(known) != std::string::npos);
        if (contains) distance = std::min<size_t>(distance, 1);
        bool listed = std::any_of(close.begin(), close.end(),
                                  [&](const auto& entry) { return entry.second == candidate; });
        if ((slip || contains) && !listed) close.emplace_back(distance, candidate);
    }
    std::stable_sort(close.begin(), close.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& entry : close)
        if (names.size() < kMost) names.push_back(entry.second);
    return names;
}

}  // namespace

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return lowered(a) == lowered(b);
}

std::string didYouMean(const std::string& name, const std::vector<std::string>& candidates) {
    std::vector<std::string> names = closestNames(name, candidates);
    if (names.empty()) return "";
    std::string list;
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + inQuotes(names[i]);
    return " (did you mean " + list + "?)";
}

}  // namespace expression_diagnostics
