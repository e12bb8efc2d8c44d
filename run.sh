#!/usr/bin/env bash
# Installs what is missing, builds a Release build into build/ and starts 衡鉴.
# Arguments pass through to the program (e.g. ./run.sh --selftest).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target hengjian
exec build/hengjian "$@"
