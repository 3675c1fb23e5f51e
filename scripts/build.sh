#!/usr/bin/env bash
# Configures and builds one build folder.
# Usage: scripts/build.sh <folder> [cmake option ...]
set -euo pipefail
cd "$(dirname "$0")/.."

folder=$1
shift
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$folder" "$@" >"$folder.configure.log" 2>&1 || {
    cat "$folder.configure.log"
    exit 1
}
cmake --build "$folder" --parallel "$jobs"
