#!/usr/bin/env bash
# The whole suite under AddressSanitizer with UndefinedBehaviorSanitizer and
# under ThreadSanitizer, the modules instrumented too, then the whole life of
# every edition 10,000 times under valgrind memcheck. Any report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux sanitize
for preset in asan tsan memcheck; do
  echo "sanitize: $preset"
  cmake --workflow --preset "$preset"
done
