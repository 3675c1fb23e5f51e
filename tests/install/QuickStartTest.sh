#!/usr/bin/env bash
# The quick start's two package sets: scripts/run.sh installs the run set,
# which holds nothing of the test tier, and the build it makes is configured
# without the tests, so it needs none of their packages (GoogleTest stands
# for them: configuring with it hidden fails once the tests are in).
# Usage: QuickStartTest.sh SOURCE_DIR
source "$(dirname "$0")/TestLib.sh"

source_dir=$1
mapfile -t run < <(bash "$source_dir/scripts/setup.sh" run --list)
mapfile -t test < <(bash "$source_dir/scripts/setup.sh" test --list)

check "the run set is not empty" test "${#run[@]}" -gt 0
for package in "${run[@]}"; do
    check "the test set holds $package of the run set" \
        grep -qx -- "$package" <(printf '%s\n' "${test[@]}")
done
for package in libgtest-dev xvfb openbox mutter xfwm4 icewm metacity lintian at-spi2-core \
    gir1.2-atspi-2.0 python3-gi python3-xlib xdotool imagemagick libxtst-dev; do
    check "$package is in the test set" grep -qx -- "$package" <(printf '%s\n' "${test[@]}")
    check "$package is not in the run set" \
        bash -c '! grep -qx -- "$1" <(printf "%s\n" "${@:2}")' _ "$package" "${run[@]}"
done
check "scripts/run.sh installs the run set" grep -qx 'bash scripts/setup.sh run' "$source_dir/scripts/run.sh"

# Configures the sources as preset normal with more options into a scratch
# folder; the output goes to its configure.log.
configure() {
    local folder=$scratch/$1
    shift
    mkdir -p "$folder"
    cmake -S "$source_dir" -B "$folder" --preset normal "$@" >"$folder/configure.log" 2>&1
}

mapfile -t options < <(bash "$source_dir/scripts/build.sh" --configure-options run)
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
check "the run build configures with GoogleTest hidden" configure run "${options[@]}" "${hidden[@]}"
if [[ ! -e $scratch/run/CMakeCache.txt ]] || grep -q "Configuring incomplete" "$scratch/run/configure.log"; then
    cat "$scratch/run/configure.log" >&2
fi
check "the run build has no tests" test ! -e "$scratch/run/tests/CTestTestfile.cmake"
# The control: with the tests in, hiding GoogleTest does fail.
fails() {
    ! "$@"
}
check "with the tests in, GoogleTest hidden fails the configure" fails configure normal "${hidden[@]}"
finish
