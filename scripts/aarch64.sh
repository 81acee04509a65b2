#!/usr/bin/env bash
# Cross-builds the ten Linux aarch64 modules with GCC and runs their tests
# under qemu-aarch64, which loads them with the real aarch64 loader from the
# cross library root. The modules land in build/aarch64/modules/. Installs
# the cross compiler, its C library and qemu-user when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux aarch64
cmake --workflow --preset aarch64
