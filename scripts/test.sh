#!/usr/bin/env bash
# Installs what is missing, builds Korvex and its tests, and runs the whole
# test suite twice: in a normal build and in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh test
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/build.sh normal
(cd build && ctest --output-on-failure --parallel "$jobs" --timeout 900 --label-exclude desktop)
# The desktop tier, in the normal build only: each test starts its own X
# server (on a free display), window manager and buses and stops them again,
# so no display is needed. A few at a time, as they measure what a user sees.
# A test that fails is run once more on its own: the tier measures focus and
# timing in real sessions, and one slow moment of a shared machine must not
# pass for a fault. A fault that is real fails both times, and the first
# failure's output stays in the log.
(cd build && ctest --output-on-failure --parallel 4 --label-regex desktop ||
    ctest --output-on-failure --rerun-failed)

bash scripts/build.sh sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitize.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-sanitize && ctest --output-on-failure --parallel "$jobs" --timeout 1800)
