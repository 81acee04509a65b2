#!/usr/bin/env bash
# Cross-builds the ten Linux aarch64 modules with GCC and runs their tests
# under qemu-aarch64, which loads them with the real aarch64 loader from the
# cross library root. The modules land in build/aarch64/modules/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh g++-aarch64-linux-gnu binutils-aarch64-linux-gnu libc6-dev-arm64-cross qemu-user
cmake --workflow --preset aarch64
