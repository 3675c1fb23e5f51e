#!/usr/bin/env bash
# Installs what is missing, builds Korvex and runs its benchmarks, which print
# each figure beside its baseline. Pass --quick for a shorter run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh normal
exec build/bench/korvex_bench "$@"
