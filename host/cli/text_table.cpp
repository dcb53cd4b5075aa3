/*
 * Prints rows of cells as columns, each padded to its widest cell, with the indent before each
 * line and two spaces between columns.
 */
#include "text_table.h"

#include <algorithm>

namespace cli {

void printTable(FILE* out, const std::vector<std::vector<std::string>>& rows,
                const std::string& indent, Alignment alignment) {
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length; widths grows to the longest row, and shorter rows simply end
        // early.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    for (const auto& row : rows) {
        std::string line = indent;
        for (size_t column = 0; column < row.size(); ++column) {
            // Never negative, since each width is the maximum over all rows of that column.
            std::string padding(widths[column] - row[column].size(), ' ');
            bool right = alignment == Alignment::FiguresRight && column > 0;
            line +=
                (column == 0 ? "" : "  ") + (right ? padding + row[column] : row[column] + padding);
        }
        // Drops the padding after the last cell; a line of only spaces becomes empty, since npos +
        // 1 is 0.
        line.erase(line.find_last_not_of(' ') + 1);
        std::fprintf(out, "%s\n", line.c_str());
    }
}

}  // namespace cli
