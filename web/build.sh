#!/usr/bin/env bash
# Builds the formula playground into OUT (default dist/web): the module's evaluator, math library,
# diagnostics, framework and module class compiled unchanged to WebAssembly with the glue in
# web/engine/, plus the page's static files. With --tests it also builds the golden-table module
# the browser tests load. Object files go to BUILD (default build/web).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/dist/web"
work="$root/build/web"
tests=0
while (($#)); do
    case "$1" in
        --out) out="$2"; shift 2 ;;
        --build) work="$2"; shift 2 ;;
        --tests) tests=1; shift ;;
        *) echo "build.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
# emcc runs Debian's acorn; a node that is not Debian's own does not look where it lives.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
mkdir -p "$out" "$work"

# As cmake/CompilerOptions.cmake and the libraries' own options: no contraction, no fast math;
# the SSE2 batch loops through the compiler's mapping to WebAssembly SIMD.
common=(-O2 -ffp-contract=off -fno-fast-math -msimd128 -msse2 -I"$root")
cxx=(-std=c++20 -Wall -Wextra -Wpedantic -Wshadow -Werror -include "$root/web/engine/bit_cast.h")
math_c=(-std=c99 -I"$root/expression_plugin/math/musl/include"
    -include "$root/expression_plugin/math/musl/include/portable_names.h"
    -frounding-math -fno-strict-aliasing -fno-builtin -fno-math-errno -w)

# Compiles one source to an object under $work, when the source or a header is newer, and
# adds the object to the array named first.
compile() {
    local -n objects="$1"
    local source="$2"
    shift 2
    local object="$work/objects/${source//\//_}.o"
    mkdir -p "$work/objects"
    if [[ ! -f "$object" || -n "$(find "$root/expression_plugin" "$root/web/engine" "$root/host_protocol" \
        "$root/module_common" "$root/tests/math" -newer "$object" -name '*.h' -print -quit)" ||
        "$root/$source" -nt "$object" ]]; then
        emcc "${common[@]}" "$@" -c "$root/$source" -o "$object"
    fi
    objects+=("$object")
}

math_objects=()
for source in "$root"/expression_plugin/math/musl/*.c; do
    compile math_objects "${source#"$root/"}" "${math_c[@]}"
done
engine_sources=(
    expression_plugin/evaluator/batch_kernels.cpp expression_plugin/evaluator/batch_kernels_sse2.cpp
    expression_plugin/evaluator/compiled_expression.cpp expression_plugin/evaluator/eval_error.cpp
    expression_plugin/evaluator/function_table.cpp expression_plugin/evaluator/number_value.cpp
    expression_plugin/evaluator/program_compiler.cpp expression_plugin/evaluator/token_scanner.cpp
    expression_plugin/evaluator/variable_table.cpp
    expression_plugin/diagnostics/closest_names.cpp
    expression_plugin/diagnostics/function_text_check.cpp expression_plugin/diagnostics/shown_text.cpp
    expression_plugin/framework/module_base.cpp expression_plugin/framework/pin.cpp
    expression_plugin/module/expression_module.cpp
    web/engine/module_rig.cpp web/engine/test_signal.cpp web/engine/playground_api.cpp
)
engine_objects=()
for source in "${engine_sources[@]}"; do
    compile engine_objects "$source" "${cxx[@]}"
done

# One ES module with the WebAssembly inlined, so the page and the audio worklet load the same
# file and nothing is fetched beside it.
link=(-O2 -msimd128 -sMODULARIZE=1 -sEXPORT_ES6=1 -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web,worker,shell -sFILESYSTEM=0 -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString,stringToUTF8,lengthBytesUTF8)
emcc "${link[@]}" -sEXPORT_NAME=createEngine \
    -sEXPORTED_FUNCTIONS=_pg_check,_pg_set_text,_pg_set_mode,_pg_set_timing,_pg_set_input,_pg_start,_pg_render,_malloc,_free \
    "${math_objects[@]}" "${engine_objects[@]}" -o "$out/engine.mjs"

if ((tests)); then
    golden_objects=()
    for source in tests/math/golden_table.cpp tests/math/math_functions.cpp web/engine/golden_check.cpp; do
        compile golden_objects "$source" "${cxx[@]}"
    done
    emcc "${link[@]}" -sEXPORT_NAME=createGoldenCheck \
        -sEXPORTED_FUNCTIONS=_pg_golden_row_count,_pg_golden_mismatches \
        "${math_objects[@]}" "${golden_objects[@]}" -o "$out/golden.mjs"
fi

cp "$root"/web/page/* "$out/"
