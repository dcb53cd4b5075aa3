#include "expression_plugin/evaluator/variable_table.h"

#include <cstdint>
#include <cstring>

#include "expression_plugin/evaluator/constant_table.h"

namespace expression {

namespace {

bool isFree(const VariableEntry& slot) {
    return slot.name[0] == '\0';
}

// A slot holds its name zero-padded to the full 16 bytes, so that a name is found with two
// 8-byte compares per slot instead of a string compare; a compile on the audio thread looks
// names up many times.
using StoredName = char[kVariableNameSize];

// `name` in the form a slot stores it: its first 15 characters, zero-padded. True when that is
// the whole name.
bool toStoredName(const char* name, StoredName& stored) {
    int32_t length = 0;
    for (; length < kVariableNameLength && name[length] != '\0'; ++length) {
        stored[length] = name[length];
    }
    std::memset(stored + length, 0, sizeof(StoredName) - static_cast<size_t>(length));
    return name[length] == '\0';
}

bool holds(const VariableEntry& slot, const StoredName& stored) {
    uint64_t slotHalves[2];
    uint64_t storedHalves[2];
    std::memcpy(slotHalves, slot.name, sizeof slotHalves);
    std::memcpy(storedHalves, stored, sizeof storedHalves);
    return !isFree(slot) && slotHalves[0] == storedHalves[0] && slotHalves[1] == storedHalves[1];
}

}  // namespace

void VariableTable::clearAllVariables() {
    for (VariableEntry& slot : slots_) {
        slot.name[0] = '\0';
        slot.value = 0.0;
    }
}

bool VariableTable::setVariable(const char* name, double value) {
    // The name is removed in the form it is stored in; removing the uncut form of a long name
    // would miss it and leave a stale twin behind.
    StoredName stored;
    toStoredName(name, stored);
    freeSlot(slotHolding(stored));
    for (VariableEntry& slot : slots_) {
        if (isFree(slot)) {
            std::memcpy(slot.name, stored, sizeof slot.name);
            slot.value = value;
            return true;
        }
    }
    return false;
}

bool VariableTable::clearVariable(const char* name) {
    StoredName stored;
    if (!toStoredName(name, stored)) return false;  // longer than any stored name
    return freeSlot(slotHolding(stored));
}

const VariableEntry* VariableTable::find(const char* name) const {
    StoredName stored;
    if (!toStoredName(name, stored)) return nullptr;
    const int32_t slot = slotHolding(stored);
    return slot >= 0 ? &slots_[static_cast<size_t>(slot)] : nullptr;
}

int32_t VariableTable::slotHolding(const char (&stored)[kVariableNameSize]) const {
    for (int32_t i = 0; i < kVariableSlotCount; ++i) {
        if (holds(slots_[static_cast<size_t>(i)], stored)) return i;
    }
    return -1;
}

bool VariableTable::freeSlot(int32_t slot) {
    if (slot < 0) return false;
    slots_[static_cast<size_t>(slot)].name[0] = '\0';
    slots_[static_cast<size_t>(slot)].value = 0.0;
    return true;
}

NameKind VariableTable::lookupName(const char* name, double& value) const {
    if (const VariableEntry* slot = find(name)) {
        value = slot->value;
        return NameKind::Variable;
    }
    for (const ConstantEntry* constant = kConstantTable; constant->name[0] != '\0'; ++constant) {
        if (std::strcmp(constant->name, name) == 0) {
            value = constant->value;
            return NameKind::Constant;
        }
    }
    return NameKind::Unknown;
}

}  // namespace expression
