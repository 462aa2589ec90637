#!/usr/bin/env bash
# Builds the key reader's fuzzer with clang's libFuzzer and runs it for a
# fixed time (seconds, default 60) on the corpus in fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
mkdir -p build-fuzz fuzz/out
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc \
    fuzz/key_reader_fuzzer.cpp src/model/key_reader.cpp src/model/cp437.cpp \
    -o build-fuzz/key_reader_fuzzer
# New inputs go to a scratch folder so the corpus in the repository stays small.
rm -rf build-fuzz/corpus && cp -r fuzz/corpus build-fuzz/corpus
build-fuzz/key_reader_fuzzer -max_total_time="$seconds" -max_len=256 \
    -artifact_prefix=fuzz/out/ build-fuzz/corpus
