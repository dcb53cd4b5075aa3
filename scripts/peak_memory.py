"""Peak memory of module-host render over the demo patch at two durations, as a line of the
benchmark output: the render streams every output, so the figure must not grow with the length.

Usage: peak_memory.py MODULE_HOST DEMO_PATCH SECONDS...
"""
import json
import resource
import subprocess
import sys
import tempfile
from pathlib import Path


def peak_kib(module_host, demo, seconds):
    """Renders DEMO lasting SECONDS in a child of its own and answers the child's peak RSS."""
    with tempfile.TemporaryDirectory() as folder:
        patch = json.loads(Path(demo).read_text())
        patch["duration"] = seconds
        patch_file = Path(folder) / "demo.json"
        patch_file.write_text(json.dumps(patch))
        # A helper process per render, so that the children's peak is this render's alone.
        probe = (
            "import resource, subprocess, sys\n"
            "subprocess.run(sys.argv[1:], check=True)\n"
            "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n"
        )
        out = subprocess.run(
            [sys.executable, "-c", probe, module_host, "render", str(patch_file), "--out",
             folder, "-q"],
            check=True, capture_output=True, text=True).stdout
        return int(out.split()[-1])


def main():
    module_host, demo, *durations = sys.argv[1:]
    figures = [f"{peak_kib(module_host, demo, float(s)) / 1024:.1f} MiB for {s} s"
               for s in durations]
    print(f"render memory: peak RSS of module-host render {Path(demo).name}: "
          + ", ".join(figures) + " (target: the same for every duration)")


if __name__ == "__main__":
    main()
