#!/usr/bin/env bash
# Configures and builds one of the configurations in CMakePresets.json.
# Usage: scripts/build.sh <preset> [cmake option ...]
# The preset "run" builds only the program and the demo maker of the normal
# configuration (the build preset of that name), configured without the tests,
# so that it needs only what scripts/setup.sh run installs; the preset
# "normal" turns the tests on again in the same folder.
# The configure output goes to <build folder>/configure.log and is shown
# only when configuring fails.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=$1
shift
configure=$preset
case $preset in
normal) folder=build ;;
run)
    folder=build
    configure=normal
    set -- -DKORVEX_BUILD_TESTS=OFF "$@"
    ;;
sanitize) folder=build-sanitize ;;
fuzz) folder=build-fuzz ;;
*)
    echo "unknown preset: $preset" >&2
    exit 2
    ;;
esac
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$folder"
cmake --preset "$configure" "$@" >"$folder/configure.log" 2>&1 || {
    cat "$folder/configure.log"
    exit 1
}
cmake --build --preset "$preset" --parallel "$jobs"
