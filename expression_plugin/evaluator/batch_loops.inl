// The batch loops, written once over a lane type and compiled once per instruction set. The file
// that includes this defines, in an unnamed namespace, `Wide`: kWidth steps per operation with
// the operations of `One` below and `either` (the union of two masks), and kSampleWidth samples per
// sampleChanges. It includes this inside the same unnamed namespace, so nothing compiled here can
// be taken by the linker for another set's build; for the same reason only intrinsics, the
// portable math library's C functions and the function table's entries are called here, no inline
// function of a shared header. The steps left over after the last whole group go one at a time
// through `One`.

// One step in the low lane of an SSE2 register: the same operations as `Wide`'s, one at a time.
struct One {
    using Vector = __m128d;
    using Mask = __m128d;
    static constexpr int32_t kWidth = 1;
    static Vector load(const double* at) { return _mm_load_sd(at); }
    static void store(double* at, Vector value) { _mm_store_sd(at, value); }
    static Vector loadSamples(const float* at, float scale) {
        const __m128 scaled = _mm_mul_ss(_mm_load_ss(at), _mm_set_ss(scale));
        return _mm_cvtss_sd(_mm_setzero_pd(), scaled);
    }
    static Vector add(Vector a, Vector b) { return _mm_add_sd(a, b); }
    static Vector subtract(Vector a, Vector b) { return _mm_sub_sd(a, b); }
    static Vector multiply(Vector a, Vector b) { return _mm_mul_sd(a, b); }
    static Vector divide(Vector a, Vector b) { return _mm_div_sd(a, b); }
    static Vector negate(Vector a) { return _mm_xor_pd(a, _mm_set_sd(-0.0)); }
    static Vector absolute(Vector a) { return _mm_andnot_pd(_mm_set_sd(-0.0), a); }
    static Vector squareRoot(Vector a) { return _mm_sqrt_sd(a, a); }
    static Vector floorOf(Vector a) { return _mm_set_sd(portable_floor(_mm_cvtsd_f64(a))); }
    static Vector ceilingOf(Vector a) { return _mm_set_sd(portable_ceil(_mm_cvtsd_f64(a))); }
    static Mask unordered(Vector a, Vector b) { return _mm_cmpunord_sd(a, b); }
    static Mask zeroDivisor(Vector a) {
        return _mm_or_pd(_mm_cmpeq_sd(a, _mm_setzero_pd()), _mm_cmpunord_sd(a, a));
    }
    static Vector select(Mask mask, Vector ifSet, Vector otherwise) {
        return _mm_or_pd(_mm_and_pd(mask, ifSet), _mm_andnot_pd(mask, otherwise));
    }
    static bool anyLane(Mask mask) { return (_mm_movemask_pd(mask) & 1) != 0; }
    static void storeOutput(float* at, Vector value, double factor) {
        _mm_store_ss(at, _mm_cvtsd_ss(_mm_setzero_ps(), _mm_mul_sd(value, _mm_set_sd(factor))));
    }
};

// Where an operation reads an operand: a register's column, or an input's scaled samples.
struct RegisterColumn {
    const double* values;
    template <class Lanes>
    typename Lanes::Vector at(int32_t k) const {
        return Lanes::load(values + k);
    }
};
struct ScaledSamples {
    const float* samples;
    float scale;
    template <class Lanes>
    typename Lanes::Vector at(int32_t k) const {
        return Lanes::loadSamples(samples + k, scale);
    }
};

double* columnOf(const BatchFrame& frame, int32_t reg) {
    return frame.registers + reg * frame.columnCount;
}

// Calls `loop` with the readers of the two operands of `instruction`.
template <class Loop>
void withOperands(const BatchFrame& frame, const ProgramInstruction& instruction, Loop loop) {
    const auto registerColumn = [&frame](uint8_t reg) {
        return RegisterColumn{columnOf(frame, reg)};
    };
    const auto scaled = [&frame](uint8_t reg) {
        return ScaledSamples{frame.samples[reg], frame.scale};
    };
    const bool fromSamples = frame.samples[0] != nullptr;
    const bool leftScaled = fromSamples && instruction.left < kProgramInputCount;
    const bool rightScaled = fromSamples && instruction.right < kProgramInputCount;
    if (leftScaled && rightScaled) {
        loop(scaled(instruction.left), scaled(instruction.right));
    } else if (leftScaled) {
        loop(scaled(instruction.left), registerColumn(instruction.right));
    } else if (rightScaled) {
        loop(registerColumn(instruction.left), scaled(instruction.right));
    } else {
        loop(registerColumn(instruction.left), registerColumn(instruction.right));
    }
}

// Where an operation's results go: the target's column and, for the instruction whose result
// the batch ends with, the outputs too (writesOutputs). Whether it writes outputs is part of its
// type, so the loops test nothing.
template <bool kWithOutputs>
struct Destination {
    double* target;
    float* output;
    double factor;

    template <class Lanes>
    void put(int32_t k, typename Lanes::Vector value) const {
        Lanes::store(target + k, value);
        if constexpr (kWithOutputs) Lanes::storeOutput(output + k, value, factor);
    }
};

// `operation(lanes, left, right)` over steps [first, last) into `destination`: whole groups of
// Wide::kWidth steps, then the rest one at a time.
template <class Destination, class Operation>
void applyLanes(const BatchFrame& frame, const ProgramInstruction& instruction,
                const Destination& destination, int32_t first, int32_t last, Operation operation) {
    withOperands(frame, instruction, [&](auto left, auto right) {
        int32_t k = first;
        for (; k + Wide::kWidth <= last; k += Wide::kWidth) {
            destination.template put<Wide>(
                k, operation(Wide{}, left.template at<Wide>(k), right.template at<Wide>(k)));
        }
        for (; k < last; ++k) {
            destination.template put<One>(
                k, operation(One{}, left.template at<One>(k), right.template at<One>(k)));
        }
    });
}

// `function(left, right)` on plain doubles, one step at a time: the operations that call the
// portable math library.
template <class Function>
void applyEach(const BatchFrame& frame, const ProgramInstruction& instruction, int32_t first,
               int32_t last, Function function) {
    double* const target = columnOf(frame, instruction.target);
    withOperands(frame, instruction, [&](auto left, auto right) {
        for (int32_t k = first; k < last; ++k) {
            target[k] = function(_mm_cvtsd_f64(left.template at<One>(k)),
                                 _mm_cvtsd_f64(right.template at<One>(k)));
        }
    });
}

// Whether the divisor in the instruction's left operand is zero in any step of [first, last).
bool anyZeroDivisor(const BatchFrame& frame, const ProgramInstruction& instruction, int32_t first,
                    int32_t last) {
    bool zero = false;
    withOperands(frame, instruction, [&](auto divisor, auto) {
        int32_t k = first;
        for (; k + Wide::kWidth <= last; k += Wide::kWidth) {
            zero |= Wide::anyLane(Wide::zeroDivisor(divisor.template at<Wide>(k)));
        }
        for (; k < last; ++k) zero |= One::anyLane(One::zeroDivisor(divisor.template at<One>(k)));
    });
    return zero;
}

// Sums and products carry the left of two not-a-numbers (quieted), whatever order the
// instruction computes them in.
template <class Lanes, class Vector>
Vector leftNotANumberOr(Vector left, Vector value) {
    return Lanes::select(Lanes::unordered(left, left), Lanes::add(left, left), value);
}

// A sum or product by that rule. The rule costs a compare and a blend per group; the plain
// operation (which a compiler may commute) gives the same bits wherever the left operand is a
// number, so the groups run it alone, and a range with a left not-a-number is done again by the
// rule.
template <class Destination, class Operation>
void applyLeftWins(const BatchFrame& frame, const ProgramInstruction& instruction,
                   const Destination& destination, int32_t first, int32_t last, Operation plain) {
    withOperands(frame, instruction, [&](auto left, auto right) {
        int32_t k = first;
        typename Wide::Mask leftNotANumber{};
        for (; k + Wide::kWidth <= last; k += Wide::kWidth) {
            const typename Wide::Vector a = left.template at<Wide>(k);
            leftNotANumber = Wide::either(leftNotANumber, Wide::unordered(a, a));
            destination.template put<Wide>(k, plain(Wide{}, a, right.template at<Wide>(k)));
        }
        if (Wide::anyLane(leftNotANumber)) k = first;
        for (; k < last; ++k) {
            const One::Vector a = left.template at<One>(k);
            destination.template put<One>(
                k, leftNotANumberOr<One>(a, plain(One{}, a, right.template at<One>(k))));
        }
    });
}

// The operations the loops apply lane by lane, on Wide's or One's lanes.
constexpr auto kAdd = [](auto lanes, auto a, auto b) { return decltype(lanes)::add(a, b); };
constexpr auto kSubtract = [](auto lanes, auto a, auto b) {
    return decltype(lanes)::subtract(a, b);
};
constexpr auto kMultiply = [](auto lanes, auto a, auto b) {
    return decltype(lanes)::multiply(a, b);
};
constexpr auto kDivide = [](auto lanes, auto a, auto b) { return decltype(lanes)::divide(a, b); };
constexpr auto kNegate = [](auto lanes, auto a, auto) { return decltype(lanes)::negate(a); };
constexpr auto kAbsolute = [](auto lanes, auto a, auto) { return decltype(lanes)::absolute(a); };
constexpr auto kSquareRoot = [](auto lanes, auto a, auto) {
    return decltype(lanes)::squareRoot(a);
};
constexpr auto kFloor = [](auto lanes, auto a, auto) { return decltype(lanes)::floorOf(a); };
constexpr auto kCeiling = [](auto lanes, auto a, auto) { return decltype(lanes)::ceilingOf(a); };

// Whether the results of `instruction` also go to the outputs: when the Finish follows it at
// once and ends with its target, so that the outputs need no pass of their own.
bool writesOutputs(const BatchFrame& frame, const ProgramInstruction& instruction) {
    const ProgramInstruction& next = (&instruction)[1];
    return frame.output != nullptr && next.opcode == ProgramOpcode::Finish &&
           next.target == instruction.target;
}

// Calls `apply` with the destination of `instruction`; answers whether it writes the outputs.
template <class Apply>
bool withDestination(const BatchFrame& frame, const ProgramInstruction& instruction, Apply apply) {
    double* const target = columnOf(frame, instruction.target);
    if (writesOutputs(frame, instruction)) {
        apply(Destination<true>{target, frame.output, frame.outputFactor});
        return true;
    }
    apply(Destination<false>{target, nullptr, 0.0});
    return false;
}

// applyLanes and applyLeftWins into the instruction's destination; each answers whether the
// outputs were written.
template <class Operation>
bool runLanes(const BatchFrame& frame, const ProgramInstruction& instruction, int32_t first,
              int32_t last, Operation operation) {
    return withDestination(frame, instruction, [&](const auto& destination) {
        applyLanes(frame, instruction, destination, first, last, operation);
    });
}
template <class Operation>
bool runLeftWins(const BatchFrame& frame, const ProgramInstruction& instruction, int32_t first,
                 int32_t last, Operation plain) {
    return withDestination(frame, instruction, [&](const auto& destination) {
        applyLeftWins(frame, instruction, destination, first, last, plain);
    });
}

// A Call over steps [first, last); answers whether it also wrote the outputs.
bool runCall(const BatchFrame& frame, const ProgramInstruction& instruction, int32_t first,
             int32_t last) {
    switch (kFunctionTable[instruction.function].kernel) {
        case CallKernel::Absolute:
            return runLanes(frame, instruction, first, last, kAbsolute);
        case CallKernel::SquareRoot:
            return runLanes(frame, instruction, first, last, kSquareRoot);
        case CallKernel::Floor:
            return runLanes(frame, instruction, first, last, kFloor);
        case CallKernel::Ceiling:
            return runLanes(frame, instruction, first, last, kCeiling);
        case CallKernel::TableEntry:
            break;
    }
    const MathFunction function = kFunctionTable[instruction.function].function;
    applyEach(frame, instruction, first, last, [function](double left, double right) {
        const double arguments[2] = {left, right};
        return function(arguments);
    });
    return false;
}

// The Finish's result times the output factor into the outputs, for a batch whose last
// operation did not write them. The result is a register: even an input's, which a batch on
// samples fills only afterwards, is read here through its samples.
void writeOutputs(const BatchFrame& frame, const ProgramInstruction& finish, int32_t first,
                  int32_t last) {
    ProgramInstruction result = finish;
    result.left = finish.target;
    result.right = finish.target;
    float* const output = frame.output;
    const double factor = frame.outputFactor;
    withOperands(frame, result, [&](auto values, auto) {
        int32_t k = first;
        for (; k + Wide::kWidth <= last; k += Wide::kWidth) {
            Wide::storeOutput(output + k, values.template at<Wide>(k), factor);
        }
        for (; k < last; ++k) One::storeOutput(output + k, values.template at<One>(k), factor);
    });
}

// Runs the program over steps [first, last). An operation answers whether it also wrote the
// outputs, which it does only when the Finish follows it: the batch then ends there.
int32_t runBatch(const BatchFrame& frame, int32_t first, int32_t last) {
    const ProgramInstruction* const instructions = frame.program->instructions;
    for (const ProgramInstruction* at = instructions;; ++at) {
        const ProgramInstruction& instruction = *at;
        const auto index = static_cast<int32_t>(at - instructions);
        bool wroteOutputs = false;
        switch (instruction.opcode) {
            case ProgramOpcode::Add:
                wroteOutputs = runLeftWins(frame, instruction, first, last, kAdd);
                break;
            case ProgramOpcode::Subtract:
                wroteOutputs = runLanes(frame, instruction, first, last, kSubtract);
                break;
            case ProgramOpcode::Multiply:
                wroteOutputs = runLeftWins(frame, instruction, first, last, kMultiply);
                break;
            case ProgramOpcode::Divide:
                wroteOutputs = runLanes(frame, instruction, first, last, kDivide);
                break;
            case ProgramOpcode::Modulo:
                applyEach(frame, instruction, first, last, portable_fmod);
                break;
            case ProgramOpcode::Power:
                applyEach(frame, instruction, first, last, portable_pow);
                break;
            case ProgramOpcode::Negate:
                wroteOutputs = runLanes(frame, instruction, first, last, kNegate);
                break;
            case ProgramOpcode::Call:
                wroteOutputs = runCall(frame, instruction, first, last);
                break;
            case ProgramOpcode::CheckDivisor:
                if (anyZeroDivisor(frame, instruction, first, last)) {
                    return last - first == 1 ? index : kBatchAbandoned;
                }
                break;
            case ProgramOpcode::Finish:
                if (frame.output != nullptr) writeOutputs(frame, instruction, first, last);
                return index;
        }
        if (wroteOutputs) return index + 1;
    }
}

// The change test of one input over `count` positions, whole groups at a time.
bool changesAtEveryStep(const float* samples, int32_t count, float kept, float scale) {
    const float firstVolts = samples[0] * scale;
    bool changes = firstVolts == firstVolts && firstVolts != kept;
    int32_t k = 1;
    for (; k + Wide::kSampleWidth <= count; k += Wide::kSampleWidth) {
        changes &= Wide::sampleChanges(samples + k, scale);
    }
    for (; k < count; ++k) {
        const float volts = samples[k] * scale;
        changes &= volts == volts && volts != samples[k - 1] * scale;
    }
    return changes;
}
