#!/usr/bin/env python3
"""Prints the markdown tables of scripts/bench from Google Benchmark's JSON output.

    bench_tables.py <results.json>

Each figure is the fastest of its rounds: on a shared machine a disturbance only ever adds time.
"""
import datetime
import json
import os
import sys

STREAMING_CASES = ["E0", "E1", "E2", "E3", "E4", "Kesh-Rnd", "Kesh Clock"]
# The ratio each row is held to: module ÷ native (same math library) for the expressions, module
# ÷ the copy loop for the trigger modules.
STREAMING_TARGETS = {"Kesh-Rnd": "≤ 1.5", "Kesh Clock": "≤ 1.0"}
DEFAULT_STREAMING_TARGET = "≤ 1.2"
# Costs beyond streaming: (row, the streaming row it is held to, target of the ratio).
BEYOND_STREAMING = [
    ("Kesh Clock, Reset event every 64 samples", "Kesh Clock", "≤ 2"),
    ("Dalt Quorval, until sleep", "E0", "≤ 1"),
    ("Kesh-Rnd, until sleep", "Kesh-Rnd", "≤ 1"),
    ("Kesh Clock, until sleep", "Kesh Clock", "≤ 1"),
    ("Dalt Quorval, asleep", "E0", "0"),
    ("Kesh-Rnd, asleep", "Kesh-Rnd", "0"),
    ("Kesh Clock, asleep", "Kesh Clock", "0"),
]
COMPILE_ROWS = [("compile, default text", ""), ("compile, worst text", "≤ 10")]
LIBRARIES = ["Dalt Quorval", "Kesh-Rnd", "Kesh Clock"]


def fastest_rounds(path):
    """(row, path) -> the counters of its fastest round."""
    with open(path, encoding="utf-8") as f:
        runs = json.load(f)["benchmarks"]
    figures = {}
    for run in runs:
        if run.get("run_type") != "iteration":
            continue
        key = tuple(run["run_name"].split("/")[:2])
        kept = figures.get(key)
        if kept is None or run["cpu_time"] < kept["cpu_time"]:
            figures[key] = run
    return figures


class Figures:
    def __init__(self, figures):
        self.figures = figures

    def run(self, row, path):
        return self.figures.get((row, path))

    def nanoseconds(self, row, path):
        run = self.run(row, path)
        return None if run is None or "time_per_sample" not in run else run["time_per_sample"] * 1e9


def cell(value):
    return "" if value is None else f"{value:.2f}"


def ratio(value, against):
    return f"{value / against:.2f}" if value and against else ""


def print_streaming(figures):
    print("| case | native (system libm) ns/sample | native (same math library) ns/sample "
          "| muparser ns/sample | reference ns/sample | module ns/sample "
          "| module ÷ native (same math library) | target "
          "| module, SSE2 loops ns/sample | SSE2 loops ÷ native (same math library) |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for case in STREAMING_CASES:
        # The trigger modules compute no functions: their one native loop serves both columns.
        native = figures.nanoseconds(case, "native")
        same = figures.nanoseconds(case, "same-library") or native
        module = figures.nanoseconds(case, "module")
        sse2 = figures.nanoseconds(case, "module-sse2")
        target = STREAMING_TARGETS.get(case, DEFAULT_STREAMING_TARGET)
        print(f"| {case} | {cell(native)} | {cell(same)} "
              f"| {cell(figures.nanoseconds(case, 'muparser'))} "
              f"| {cell(figures.nanoseconds(case, 'reference'))} | {cell(module)} "
              f"| {ratio(module, same)} | {target} | {cell(sse2)} | {ratio(sse2, same)} |")
        if case == "E2":
            many = figures.nanoseconds("E2", "instances")
            print(f"| E2, 1,000 instances (per instance) | {cell(native)} | {cell(same)} "
                  f"| | | {cell(many)} | {ratio(many, same)} | | | |")


def print_table(header, rows):
    """A markdown table after a blank line: the first column left-aligned, the others right."""
    print()
    print("| " + " | ".join(header) + " |")
    print("|---|" + "---:|" * (len(header) - 1))
    for row in rows:
        print("| " + " | ".join(row) + " |")


def print_beyond_streaming(figures):
    rows = []
    for row, against, target in BEYOND_STREAMING:
        value = figures.nanoseconds(row, "module")
        if value is None:
            continue
        streaming = figures.nanoseconds(against, "module")
        rows.append([row, cell(value), f"{cell(streaming)} ({against})", ratio(value, streaming),
                     target])
    if rows:
        print_table(["case", "ns/sample", "streaming ns/sample (the row it is held to)", "ratio",
                     "target"], rows)


def print_compile_costs(figures):
    rows = []
    for row, target in COMPILE_ROWS:
        run = figures.run(row, "module")
        if run is not None:
            rows.append([row, f"{run['time_per_text'] * 1e6:.2f}", target])
    if rows:
        print_table(["taking a new Function text", "µs", "target"], rows)


def print_heap(figures):
    def bytes_per_instance(name):
        run = figures.run(name, "heap")
        return "" if run is None else f"{run['bytes_per_instance']:,.0f}"

    print_table([""] + LIBRARIES,
                [["bytes per instance"] + [bytes_per_instance(name) for name in LIBRARIES]])


def cpu_name():
    with open("/proc/cpuinfo", encoding="utf-8") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "an unnamed CPU"


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    figures = Figures(fastest_rounds(argv[0]))
    print_streaming(figures)
    print_beyond_streaming(figures)
    print_compile_costs(figures)
    print_heap(figures)
    print()
    print(f"Taken on {datetime.date.today().isoformat()} on {cpu_name()}, {os.cpu_count()} cores, "
          "x86-64 native build.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
