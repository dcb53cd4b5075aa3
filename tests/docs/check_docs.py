#!/usr/bin/env python3
"""Keeps the pages true to the plug-ins, through module-host run as a reader would run it:

- every patch of docs/patches and examples/ renders without a warning;
- every formula in the pages (a fenced block with the info string `formula`) passes
  `module-host check`, and every formula of the cookbook is a Function text of a rendered patch;
- every value the formula language's tables give for a text (`y = ...`) is what the module gives;
- every pin table (a table under `<!-- pins: PLUG-IN -->`) equals `module-host info --json`;
- `scripts/docs` renders every picture to the committed bytes, and each picture has its patch;
- every relative link and image in the Markdown files resolves, anchors included.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HOST = Path()
ROOT = Path()

# Pictures that differ at every render by design: the generator seeded from the system.
UNREPEATABLE_SUFFIX = "-unrepeatable"
# The example made to show `check` its three typical mistakes, which render then warns about.
PATCHES_WITH_MISTAKES = {"typos.json"}

FORMULA_BLOCK = re.compile(r"^```formula\n(.*?)^```", re.MULTILINE | re.DOTALL)
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
VALUE_ROW = re.compile(r"^\| `(y = [^`]*)` \| (-?[0-9.]+)", re.MULTILINE)
PIN_TABLE = re.compile(r"<!-- pins: (.+?) -->\n((?:\|.*\n)+)")


def run_host(*arguments):
    return subprocess.run([str(HOST), *arguments], capture_output=True, text=True, check=False)


def markdown_files():
    """The repository's own pages: tracked or new, never what a build or npm put beside them."""
    listed = subprocess.run(
        ["git", "ls-files", "--cached", "--others", "--exclude-standard", "-z", "--", "*.md"],
        cwd=ROOT, capture_output=True, text=True, check=True).stdout
    for name in sorted(filter(None, listed.split("\0"))):
        if (ROOT / name).exists():
            yield ROOT / name


def doc_pages():
    return sorted((ROOT / "docs").glob("*.md")) + [ROOT / "README.md"]


def formulas(page):
    return [block.strip() for block in FORMULA_BLOCK.findall(page.read_text())]


def patches():
    return sorted((ROOT / "docs" / "patches").glob("*.json")) + sorted(
        (ROOT / "examples").glob("*.json"))


def anchor_of(heading):
    """The anchor a code forge gives a heading: lower case, punctuation dropped, blanks as -."""
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(page):
    inside_code = False
    found = set()
    for line in page.read_text().splitlines():
        if line.startswith("```"):
            inside_code = not inside_code
        elif not inside_code and line.startswith("#"):
            found.add(anchor_of(line.lstrip("#")))
    return found


def table_rows(table):
    rows = [[cell.strip() for cell in line.strip().strip("|").split("|")]
            for line in table.strip().splitlines()]
    return rows[0], rows[2:]


def volts(value):
    return f"{value:g} V"


def expected_row(pin):
    """The cells of a manual's pin table that module-host info reports, as the manual writes them."""
    kind = pin["type"]
    if pin["direction"] == "output":
        default = ""
    elif kind == "Text":
        default = f"`{pin['default']}`"
    elif kind == "Enumeration":
        default = pin["defaultChoice"]
    else:
        default = volts(pin["default"])
    choices = ", ".join(choice["name"] for choice in pin.get("choices", []))
    return [pin["name"], pin["direction"], kind, default, choices]


class Patches(unittest.TestCase):
    def test_every_patch_renders_without_a_warning(self):
        with tempfile.TemporaryDirectory() as out:
            for patch in patches():
                if patch.name in PATCHES_WITH_MISTAKES:
                    continue
                with self.subTest(patch=str(patch.relative_to(ROOT))):
                    result = run_host("render", str(patch), "--out", out, "--json-summary")
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(json.loads(result.stdout)["warnings"], [])


class Formulas(unittest.TestCase):
    def test_every_formula_of_the_pages_passes_check(self):
        found = 0
        for page in doc_pages():
            for formula in formulas(page):
                found += 1
                with self.subTest(page=page.name, formula=formula):
                    result = run_host("check", "--text", formula)
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertGreater(found, 0, "no formula block found: the marking has changed")

    def test_every_cookbook_formula_is_rendered_by_a_patch(self):
        rendered = set()
        for patch in (ROOT / "docs" / "patches").glob("*.json"):
            for instance in json.loads(patch.read_text())["instances"].values():
                text = instance.get("pins", {}).get("Function")
                if isinstance(text, str):
                    rendered.add(text)
        for formula in formulas(ROOT / "docs" / "cookbook.md"):
            with self.subTest(formula=formula):
                self.assertIn(formula, rendered)


class FormulaValues(unittest.TestCase):
    def test_the_language_page_gives_the_values_the_module_gives(self):
        rows = VALUE_ROW.findall((ROOT / "docs" / "formula-language.md").read_text())
        self.assertTrue(rows, "no row of text and value found: the tables have changed")
        # One instance per text, all in one render, every input at 0 V.
        instances = {f"text{i}": {"plugin": "Dalt Quorval", "pins": {"Function": text}}
                     for i, (text, _) in enumerate(rows)}
        patch = {"sampleRate": 1000, "blockSize": 10, "duration": 0.01, "instances": instances,
                 "record": [f"{name}.Y" for name in instances]}
        with tempfile.TemporaryDirectory() as out:
            patch_file = Path(out) / "values.json"
            patch_file.write_text(json.dumps(patch))
            result = run_host("render", str(patch_file), "--out", out, "--json-summary")
        self.assertEqual(result.returncode, 0, result.stderr)
        values = {pin["pin"]: pin["maxVolts"] for pin in json.loads(result.stdout)["pins"]}
        for i, (text, written) in enumerate(rows):
            with self.subTest(text=text):
                # Y is a single-precision sample of a tenth of the volts.
                self.assertAlmostEqual(values[f"text{i}.Y"], float(written), delta=1e-5)


class PinTables(unittest.TestCase):
    def test_every_pin_table_equals_what_info_reports(self):
        documented = set()
        for page in doc_pages():
            for plugin, table in PIN_TABLE.findall(page.read_text()):
                documented.add(plugin)
                with self.subTest(page=page.name, plugin=plugin):
                    result = run_host("info", plugin, "--json")
                    self.assertEqual(result.returncode, 0, result.stderr)
                    pins = json.loads(result.stdout)["pins"]
                    header, rows = table_rows(table)
                    self.assertEqual(header[:5], ["Pin", "Direction", "Type", "Default", "Choices"])
                    self.assertEqual([row[:5] for row in rows], [expected_row(pin) for pin in pins])
                    for row, pin in zip(rows, pins):
                        for span in pin.get("ranges", []):
                            reported = f"{volts(span['lowVolts'])} to {volts(span['highVolts'])}"
                            self.assertIn(reported, row[5], pin["name"])
        self.assertLessEqual({"Dalt Quorval", "Kesh-Rnd", "Kesh Clock"}, documented,
                         "each module's manual has its pin table")


class Pictures(unittest.TestCase):
    def test_a_fresh_render_gives_the_committed_pictures(self):
        committed = ROOT / "docs" / "pictures"
        environment = dict(os.environ, BUILD_DIR=str(HOST.parent))
        with tempfile.TemporaryDirectory() as fresh:
            subprocess.run([str(ROOT / "scripts" / "docs"), fresh], cwd=ROOT, env=environment,
                           check=True, capture_output=True)
            fresh_names = sorted(path.name for path in Path(fresh).glob("*.png"))
            self.assertEqual(sorted(path.name for path in committed.glob("*.png")), fresh_names,
                             "every picture has its patch, and every patch its picture")
            for name in fresh_names:
                if Path(name).stem.endswith(UNREPEATABLE_SUFFIX):
                    continue
                with self.subTest(picture=name):
                    self.assertEqual((Path(fresh) / name).read_bytes(),
                                     (committed / name).read_bytes(),
                                     "run scripts/docs and commit the pictures it changes")


class Links(unittest.TestCase):
    def test_every_relative_link_and_image_resolves(self):
        for page in markdown_files():
            inside_code = False
            for line in page.read_text().splitlines():
                if line.startswith("```"):
                    inside_code = not inside_code
                if inside_code:
                    continue
                for target in LINK.findall(line):
                    if re.match(r"[a-z]+:", target):
                        continue
                    with self.subTest(page=str(page.relative_to(ROOT)), target=target):
                        path, _, anchor = target.partition("#")
                        linked = (page.parent / path).resolve() if path else page
                        self.assertTrue(linked.exists(), f"{linked} does not exist")
                        if anchor and linked.suffix == ".md":
                            self.assertIn(anchor, anchors(linked))


def main():
    global HOST, ROOT
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", required=True, type=Path, help="the module-host program")
    parser.add_argument("--root", required=True, type=Path, help="the source tree")
    arguments, rest = parser.parse_known_args()
    HOST, ROOT = arguments.host.resolve(), arguments.root.resolve()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
