// The tables module-host prints: rows as columns padded to their widest cell, two spaces apart;
// the first row is the heading.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace cli {

enum class Alignment {
    Left,          // every column
    FiguresRight,  // the first column left, the others (figures) right
};

void printTable(FILE* out, const std::vector<std::vector<std::string>>& rows,
                const std::string& indent, Alignment alignment);

}  // namespace cli
