/*
 * Checks the evaluator's name tables directly. The tests cover how VariableTable places, replaces,
 * truncates, clears and shadows names in its fixed slot array, and what findFunction finds and
 * returns. Slots are inspected through slots(), so the tests fix which slot a name lands in as
 * well as its value. Byte comparisons of whole tables show that refused or failed calls write
 * nothing. Function entries are called through their function pointer with a two-element argument
 * array.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "expression_plugin/evaluator/function_table.h"
#include "expression_plugin/evaluator/variable_table.h"

namespace expression {
namespace {

// Compared with EXPECT_EQ against the values the table answers for pi and e, so these literals
// must match them exactly; a rounded value would fail.
constexpr double kPi = 3.141592653589793;
constexpr double kE = 2.718281828459045;

// A slot counts as in use when its name is non-empty, so a cleared slot is one whose name starts
// with the terminator.
int usedSlotCount(const VariableTable& table) {
    int used = 0;
    for (const VariableEntry& slot : table.slots()) {
        used += slot.name[0] != '\0';
    }
    return used;
}

bool sameBytes(const VariableTable& x, const VariableTable& y) {
    // Compares the whole slot array byte for byte, including bytes after each name's terminator,
    // so a write anywhere in any slot shows up.
    return std::memcmp(x.slots().data(), y.slots().data(), sizeof(VariableTable::Slots)) == 0;
}

// A table with every slot in use: v0 = 0 ... v49 = 49.
VariableTable fullTable() {
    VariableTable table;
    for (int i = 0; i < kVariableSlotCount; ++i) {
        EXPECT_TRUE(table.setVariable(("v" + std::to_string(i)).c_str(), i));
    }
    return table;
}

TEST(VariableTable, StoreTakesTheLowestFreeSlotAfterRemovingTheName) {
    VariableTable table;
    ASSERT_TRUE(table.setVariable("a", 1));
    ASSERT_TRUE(table.setVariable("b", 2));
    ASSERT_TRUE(table.setVariable("c", 3));
    ASSERT_TRUE(table.clearVariable("a"));

    // "c" leaves slot 2 and lands in slot 0, the lowest free one.
    ASSERT_TRUE(table.setVariable("c", 30));
    EXPECT_STREQ(table.slots()[0].name, "c");
    EXPECT_EQ(table.slots()[0].value, 30);
    EXPECT_STREQ(table.slots()[1].name, "b");
    EXPECT_EQ(table.slots()[2].name[0], '\0');
    EXPECT_EQ(usedSlotCount(table), 2);

    ASSERT_TRUE(table.setVariable("d", 4));
    EXPECT_STREQ(table.slots()[2].name, "d");
}

TEST(VariableTable, FullTableRefusesANewNameAndChangesNothing) {
    VariableTable table = fullTable();
    // The copy is taken first so that the byte comparison below can show the refused store touched
    // no slot.
    const VariableTable before = table;
    EXPECT_FALSE(table.setVariable("new", 1));
    EXPECT_TRUE(sameBytes(table, before));
}

TEST(VariableTable, FullTableStillReplacesAnExistingName) {
    VariableTable table = fullTable();
    // Replacing a name needs no free slot, so a full table still accepts a name it already holds.
    EXPECT_TRUE(table.setVariable("v37", -5));
    double value = 0;
    ASSERT_EQ(table.lookupName("v37", value), NameKind::Variable);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(usedSlotCount(table), kVariableSlotCount);
}

TEST(VariableTable, LongNamesAreStoredAsTheirFifteenCharacterPrefix) {
    VariableTable table;
    ASSERT_TRUE(table.setVariable("abcdefghijklmnopqrst", 1));
    EXPECT_STREQ(table.slots()[0].name, "abcdefghijklmno");

    double value = 0;
    // Lookup does not cut the name to fifteen characters, so the full long name is not found; only
    // the stored prefix is.
    EXPECT_EQ(table.lookupName("abcdefghijklmnopqrst", value), NameKind::Unknown);
    ASSERT_EQ(table.lookupName("abcdefghijklmno", value), NameKind::Variable);
    EXPECT_EQ(value, 1);

    // Storing the long name again replaces the stored prefix instead of adding a stale twin.
    ASSERT_TRUE(table.setVariable("abcdefghijklmnopqrst", 2));
    EXPECT_EQ(usedSlotCount(table), 1);
    ASSERT_EQ(table.lookupName("abcdefghijklmno", value), NameKind::Variable);
    EXPECT_EQ(value, 2);
}

TEST(VariableTable, VariablesHideConstantsWhileTheyExist) {
    VariableTable table;
    double value = 0;
    ASSERT_EQ(table.lookupName("pi", value), NameKind::Constant);
    EXPECT_EQ(value, kPi);
    ASSERT_EQ(table.lookupName("e", value), NameKind::Constant);
    EXPECT_EQ(value, kE);

    ASSERT_TRUE(table.setVariable("pi", 3));
    ASSERT_EQ(table.lookupName("pi", value), NameKind::Variable);
    EXPECT_EQ(value, 3);

    ASSERT_TRUE(table.clearVariable("pi"));
    ASSERT_EQ(table.lookupName("pi", value), NameKind::Constant);
    EXPECT_EQ(value, kPi);
}

TEST(VariableTable, MissingNamesAreReportedAndChangeNothing) {
    VariableTable table;
    ASSERT_TRUE(table.setVariable("x", 1));
    const VariableTable before = table;

    EXPECT_FALSE(table.clearVariable("y"));
    EXPECT_FALSE(table.clearVariable("X"));  // names compare case-sensitively
    EXPECT_TRUE(sameBytes(table, before));

    double value = 42;
    EXPECT_EQ(table.lookupName("y", value), NameKind::Unknown);
    EXPECT_EQ(table.lookupName("", value), NameKind::Unknown);
    EXPECT_EQ(table.lookupName("p", value),
              NameKind::Unknown);  // a prefix of a constant is not the constant
    EXPECT_EQ(value, 42);
}

TEST(VariableTable, ClearAllFreesEverySlotAndZeroesTheValues) {
    VariableTable table = fullTable();
    table.clearAllVariables();
    // Values are checked as well as names: clearing sets each value back to 0.
    for (const VariableEntry& slot : table.slots()) {
        EXPECT_EQ(slot.name[0], '\0');
        EXPECT_EQ(slot.value, 0);
    }
    double value = 0;
    EXPECT_EQ(table.lookupName("v0", value), NameKind::Unknown);
    // After clearing, storing starts again from slot 0.
    EXPECT_TRUE(table.setVariable("a", 1));
    EXPECT_STREQ(table.slots()[0].name, "a");
}

TEST(FunctionTable, FindsNothingForNamesOutsideTheTable) {
    // Matching is on the whole name and is case-sensitive: shorter prefixes, longer names and
    // capitals all miss.
    for (const char* name : {"ln", "pow", "min", "atan2", "", "SIN", "si", "sine"}) {
        EXPECT_EQ(findFunction(name), nullptr) << name;
    }
}

// Looks the name up and passes both arguments in an array; one-argument functions get y = 0. Only
// names that findFunction finds may be passed.
double call(const char* name, double x, double y = 0) {
    const FunctionEntry* entry = findFunction(name);
    const double arguments[2] = {x, y};
    return entry->function(arguments);
}

TEST(FunctionTable, ConversionAndSignFunctionsAreExact) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(call("deg", kPi), 180.0);
    EXPECT_EQ(call("rad", 180), kPi);
    EXPECT_EQ(call("deg", 1), 57.29577951308232);
    EXPECT_EQ(call("rad", 1), 0.017453292519943295);
    // rad(90) fed to sin comes out as exactly 1.0 in double.
    EXPECT_EQ(call("sin", call("rad", 90)), 1.0);
    // These results match a split on x >= 0: -0 passes it, and NaN fails it and gives -1.
    EXPECT_EQ(call("sgn", 0.0), 1.0);
    EXPECT_EQ(call("sgn", -0.0), 1.0);
    EXPECT_EQ(call("sgn", -2), -1.0);
    EXPECT_EQ(call("sgn", 1e-300), 1.0);
    EXPECT_EQ(call("sgn", nan), -1.0);
    EXPECT_EQ(call("abs", -2.5), 2.5);
    EXPECT_EQ(call("hypot", 3, 4), 5.0);
    EXPECT_TRUE(std::isnan(call("sqrt", -1)));
}

}  // namespace
}  // namespace expression
