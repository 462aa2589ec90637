#!/usr/bin/env bash
# Builds cemenu and runs every test: the key reader's fuzzer for a fixed
# time, the release build with warnings as errors, then the same tests
# built with AddressSanitizer and UndefinedBehaviorSanitizer (the
# end-to-end tests run the sanitized program too).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

# The key reader's fuzzer, for a fixed time.
bash scripts/fuzz.sh 60

cmake --preset default
cmake --build --preset default
ctest --preset default -j "$(nproc)"

cmake --preset asan
cmake --build --preset asan
ctest --preset asan -j "$(nproc)"
