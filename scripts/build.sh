#!/usr/bin/env bash
# Builds the modules and tools, then prints a text served by a real module:
# key 3 of the English edition, a format string with its %s for the host's
# formatter to fill in (not an error of the build).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev
echo "build: done. Key 3 of qzlex731en (build/dev/modules/qzlex731en.so), a message text as a host receives it:"
build/dev/bin/qzcat en 3
