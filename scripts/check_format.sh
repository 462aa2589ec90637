#!/usr/bin/env bash
# Fails when a C++ file is not as clang-format 14 would write it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
