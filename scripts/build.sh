#!/usr/bin/env bash
# Builds the modules and tools, then prints a text served by a real module.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev
build/dev/bin/qzcat en 3
