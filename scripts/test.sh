#!/usr/bin/env bash
# Builds cemenu and runs every test: the key reader's fuzzer for a fixed
# time, the release build with warnings as errors, the same tests built
# with clang, then built with AddressSanitizer and UndefinedBehaviorSanitizer
# (the end-to-end tests run the sanitized program too).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

# The key reader's fuzzer, for a fixed time.
bash scripts/fuzz.sh 60

for preset in default clang asan; do
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done
