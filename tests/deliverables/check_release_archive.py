#!/usr/bin/env python3
"""Makes a release archive from this build with scripts/package, unpacks it and checks it as a
user gets it: exactly the files it should hold, the binaries without debug sections, and the
plug-ins in it loading and running in our host.

    check_release_archive.py win32 <build> <objdump> <test runner> [emulator...]
    check_release_archive.py linux <build> <objdump>
"""
import importlib.machinery
import os
import pathlib
import subprocess
import sys
import tarfile
import tempfile
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
# The manual's pages and pictures, chosen as scripts/package chooses them.
PACKAGE = importlib.machinery.SourceFileLoader("package", str(ROOT / "scripts" / "package")).load_module()
PLUGINS = ["Dalt Quorval", "Kesh-Rnd", "Kesh Clock"]
NOTICES = {"LICENSE", "THIRD-PARTY-NOTICES", "CHANGELOG.md"}


def package(kind, build, dist):
    subprocess.run([str(ROOT / "scripts" / "package"), kind, str(build), str(dist)], check=True)
    (archive,) = dist.iterdir()
    return archive


def expect_members(found, expected, also_allowed=()):
    missing = expected - found
    extra = found - expected - set(also_allowed)
    if missing or extra:
        sys.exit(f"archive: missing {sorted(missing)}, unexpected {sorted(extra)}")


def expect_no_debug_sections(objdump, binary):
    headers = subprocess.run([objdump, "-h", str(binary)], capture_output=True, text=True,
                             check=True).stdout
    debug = [line.split()[1] for line in headers.splitlines()
             if len(line.split()) > 1 and line.split()[1].startswith((".debug", ".zdebug"))]
    if debug:
        sys.exit(f"{binary.name}: debug sections shipped: {debug}")


def check_win32(build, objdump, runner, emulator, work):
    archive = package("win32", build, work / "dist")
    with zipfile.ZipFile(archive) as zipped:
        names = set(zipped.namelist())
        zipped.extractall(work / "unpacked")
    top = archive.name[: -len(".zip")]
    expected = {f"{top}/{n}" for n in NOTICES | {f"{p}.dll" for p in PLUGINS} | {"README.txt"}}
    pages = {f"{top}/manual/{name}" for name in PACKAGE.manual_files()}
    expect_members(names, expected | pages)
    folder = work / "unpacked" / top
    for plugin in PLUGINS:
        expect_no_debug_sections(objdump, folder / f"{plugin}.dll")
    # The runner's suites read each library from MODULES_PLUGIN_DIR: the unpacked DLLs are loaded,
    # their pins read, blocks run, and their version resources read back.
    subprocess.run(emulator + [runner, "--gtest_filter=*VersionResource*:*LibraryPins*:*BlocksBeforeOpen*"],
                   check=True, env={**os.environ, "MODULES_PLUGIN_DIR": str(folder)})


def check_linux(build, objdump, work):
    archive = package("linux", build, work / "dist")
    with tarfile.open(archive) as packed:
        names = {m.name for m in packed.getmembers()}
        packed.extractall(work / "unpacked")
    top = archive.name[: -len(".tar.gz")]
    files = NOTICES | {f"plugins/{p}.so" for p in PLUGINS} | {"module-host", "module-host.md",
                                                             "DEPENDENCIES.txt"}
    expect_members(names, {f"{top}/{n}" for n in files})
    folder = work / "unpacked" / top
    for binary in [folder / "module-host"] + [folder / "plugins" / f"{p}.so" for p in PLUGINS]:
        expect_no_debug_sections(objdump, binary)
    # The unpacked module-host finds the unpacked plug-ins beside it and renders the demo patch.
    listing = subprocess.run([str(folder / "module-host"), "list"], capture_output=True, text=True,
                             check=True).stdout
    for plugin in PLUGINS:
        if str(folder / "plugins" / f"{plugin}.so") not in listing:
            sys.exit(f"module-host list does not show the unpacked {plugin}:\n{listing}")
    subprocess.run([str(folder / "module-host"), "render", str(ROOT / "examples" / "demo.json"),
                    "--out", str(work / "render")], check=True)


def main(argv):
    with tempfile.TemporaryDirectory() as work:
        if argv[0] == "win32":
            check_win32(pathlib.Path(argv[1]), argv[2], argv[3], argv[4:], pathlib.Path(work))
        else:
            check_linux(pathlib.Path(argv[1]), argv[2], pathlib.Path(work))
    print("release archive: contents, stripped binaries and plug-ins in the host all as expected")


if __name__ == "__main__":
    main(sys.argv[1:])
