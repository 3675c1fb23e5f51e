# shellcheck shell=bash
# Shared by the install tests (sourced): a scratch folder, a private X server
# on a free display, starting the program until its main window is shown, and
# cleaning all of it up on every way out.

set -euo pipefail

failures=0
scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvex-install-test.XXXXXX")
# The programs started here never see the settings file of the user running
# the tests: their own per-user place is an empty folder of the scratch.
export XDG_CONFIG_HOME="$scratch/config-home"
xvfb_pid=
program_pid=

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

pass() {
    echo "ok: $*"
}

# check DESCRIPTION COMMAND...: runs COMMAND, counts a failure when it fails.
check() {
    local description=$1
    shift
    if "$@"; then
        pass "$description"
    else
        fail "$description"
    fi
}

# quietly LOG COMMAND...: runs COMMAND with its output in LOG, shown only
# when it fails.
quietly() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 || {
        cat "$log" >&2
        return 1
    }
}

cleanup() {
    if [[ -n $program_pid ]]; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

finish() {
    if ((failures > 0)); then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}

# Starts Xvfb on a display it picks itself (-displayfd) and exports DISPLAY.
# The time limits on the server and the program bound what is left running
# should this shell be killed outright.
start_x() {
    local number_file="$scratch/display"
    timeout 900 Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$number_file" \
        >"$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local waited=0
    until [[ -s $number_file ]]; do
        if ! kill -0 "$xvfb_pid" 2>/dev/null || ((waited >= 100)); then
            cat "$scratch/xvfb.log" >&2
            echo "Xvfb did not start" >&2
            exit 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    DISPLAY=":$(head -n 1 "$number_file")"
    export DISPLAY
    echo "Xvfb on display $DISPLAY"
}

main_window_title='^Korvex v1\.1 - by Tavrin$'

# shows_main_window LOG COMMAND...: starts COMMAND on the private display and
# waits (up to 60 s) until a visible window with the main window's caption
# exists, then ends the program. True when the window was shown while the
# program was still running.
shows_main_window() {
    local log=$1
    shift
    mkdir -p "$scratch/runtime"
    chmod 700 "$scratch/runtime"
    # In a sanitizer build: AddressSanitizer's strict string checks read the
    # whole string behind a strndup, past the bytes libxkbcommon-x11 hands it
    # while Qt connects to the X server, so they are left off for this run.
    local asan_options=${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0
    ASAN_OPTIONS=$asan_options QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$scratch/runtime" \
        timeout 300 "$@" >"$log" 2>&1 &
    program_pid=$!
    local shown=1 tries=0
    while ((tries < 300)); do
        if xdotool search --onlyvisible --name "$main_window_title" >/dev/null 2>&1; then
            shown=0
            break
        fi
        if ! kill -0 "$program_pid" 2>/dev/null; then
            break
        fi
        sleep 0.2
        tries=$((tries + 1))
    done
    if ((shown == 0)) && ! kill -0 "$program_pid" 2>/dev/null; then
        shown=1
    fi
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=
    if ((shown != 0)); then
        echo "--- program output:" >&2
        cat "$log" >&2
        echo "--- windows on $DISPLAY:" >&2
        xdotool search --name '.' getwindowname %@ >&2 2>/dev/null || true
    fi
    return "$shown"
}

# mode_of PATH: the permission bits in octal.
mode_of() {
    stat -c '%a' "$1"
}

# is_default_settings FILE REFERENCE: FILE holds exactly the default lines
# (REFERENCE, written by the program's own code) ended by CR LF.
is_default_settings() {
    cmp -s "$1" "$2" && [[ $(head -c 14 "$1") == "; Korvex v1.1"$'\r' ]] &&
        [[ $(tr -cd '\r' <"$1" | wc -c) -eq 11 ]] && [[ $(wc -l <"$1") -eq 11 ]]
}
