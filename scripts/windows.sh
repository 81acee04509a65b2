#!/usr/bin/env bash
# Cross-builds the ten Windows DLLs with mingw-w64 and runs their tests
# under wine. The DLLs land in build/windows/modules/. Installs mingw-w64,
# clang and lld (whose links mark the DLLs and qzcat.exe for shadow stacks)
# and wine when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux windows
cmake --workflow --preset windows
