#!/usr/bin/env bash
# The playground's browser tests, as CTest runs them: builds the page with the golden-table module
# into BUILD_DIR, installs the locked npm packages when they are missing or stale, and runs the
# tests in headless Chromium. Exit status 77 (a skip) only when Chromium is absent.
#   run.sh BUILD_DIR MODULE_HOST
set -euo pipefail
web="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$1"
module_host="$2"

chromium="${CHROMIUM:-/usr/bin/chromium}"
if [[ ! -x "$chromium" ]]; then
    echo "SKIPPED: $chromium is not installed; scripts/install-deps installs it"
    exit 77
fi

"$web/build.sh" --tests --out "$build_dir/page" --build "$build_dir/objects"

# npm ci from the lock file, again only when the lock file changed since the last install.
if ! cmp -s "$web/package-lock.json" "$web/node_modules/.package-lock-installed.json"; then
    (cd "$web" && npm ci --no-audit --no-fund --prefer-offline)
    cp "$web/package-lock.json" "$web/node_modules/.package-lock-installed.json"
fi

PLAYGROUND_DIR="$build_dir/page" MODULE_HOST="$module_host" CHROMIUM="$chromium" \
    node --test --test-concurrency=1 "$web/tests/playground.test.mjs"
