#!/usr/bin/env bash
# Builds cemenu and starts it on the bundled sample course.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake --preset default >/dev/null
cmake --build --preset default --target cemenu
cd course
exec ../build/cemenu
