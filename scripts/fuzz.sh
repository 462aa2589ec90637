#!/usr/bin/env bash
# Builds the key reader's fuzzer (clang with libFuzzer) and runs it for a
# fixed time (seconds, default 60) on the corpus in fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target key_reader_fuzzer
# New inputs go to a scratch folder so the corpus in the repository stays small.
mkdir -p fuzz/out
rm -rf build-fuzz/corpus && cp -r fuzz/corpus build-fuzz/corpus
build-fuzz/fuzz/key_reader_fuzzer -max_total_time="$seconds" -max_len=256 \
    -artifact_prefix=fuzz/out/ build-fuzz/corpus
