// The variable table: named values that assignments in an expression extend, and the one
// look-up of a name among them and the constants. The literal evaluator keeps each variable's
// value here, the compiler the register that holds it. Fixed storage, linear scans, no
// allocation.
#pragma once

#include <array>
#include <cstdint>

namespace expression {

// A name holds at most 15 characters; the sixteenth byte is always zero.
inline constexpr int32_t kVariableNameSize = 16;
inline constexpr int32_t kVariableNameLength = kVariableNameSize - 1;
inline constexpr int32_t kVariableSlotCount = 50;

// What a name in an expression stands for.
enum class NameKind : uint8_t { Unknown = 0, Variable = 1, Constant = 2 };

// One slot of the table. A name whose first byte is zero marks a free slot.
struct VariableEntry {
    char name[kVariableNameSize];
    double value;
};

class VariableTable {
  public:
    using Slots = std::array<VariableEntry, kVariableSlotCount>;

    // Frees every slot: the first byte of each name and the whole value become zero.
    void clearAllVariables();

    // Stores `value` under `name` (zero-terminated, not null), cut to its first 15 characters.
    // Any variable of that name is removed first, so the name then sits in the lowest free slot,
    // and replacing an existing name succeeds even in a full table. False when no slot is free;
    // nothing but the removal has then happened.
    bool setVariable(const char* name, double value);

    // Removes the variable named exactly `name`. False when there was none.
    bool clearVariable(const char* name);

    // What `name` stands for, variables first, then the constants: a variable hides a constant
    // of the same name. `value` gets the variable's or the constant's value; with Unknown it is
    // left untouched.
    NameKind lookupName(const char* name, double& value) const;

    // The slot of the variable named exactly `name`, or null.
    const VariableEntry* find(const char* name) const;
    const Slots& slots() const { return slots_; }

  private:
    // The index of the slot holding `stored` (a name in the form a slot keeps it), or -1.
    int32_t slotHolding(const char (&stored)[kVariableNameSize]) const;
    // Frees the slot at `slot`; false when it is -1.
    bool freeSlot(int32_t slot);

    Slots slots_{};
};

}  // namespace expression
