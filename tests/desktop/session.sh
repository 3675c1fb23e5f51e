#!/usr/bin/env bash
# Runs one command inside a private desktop session: an Xvfb server on a free
# display number, a window manager, a D-Bus session bus and the accessibility
# bus. Everything started here is stopped again on every way
# out (normal end, failure, timeout signal).
#
#   tests/desktop/session.sh [--size WxH] [--timeout SECONDS] [--wm NAME] [--sound]
#                            command [argument ...]
#
# The window manager is NAME, else $KORVEX_WM, else openbox: one of openbox,
# mutter (as an X11 window manager), xfwm4, icewm, metacity. A window manager
# that is not installed makes the script exit 77 (skipped).
#
# The command is stopped after SECONDS (default 240) and then fails.
# The command sees DISPLAY, DBUS_SESSION_BUS_ADDRESS and a private
# XDG_RUNTIME_DIR, XDG_CONFIG_HOME and XDG_CACHE_HOME, and KORVEX_WM naming
# the window manager; its exit status is the script's. Needs xvfb, dbus
# (dbus-daemon), at-spi2-core and the window manager.
#
# --sound starts a PulseAudio server of the session's own (its socket in the
# private XDG_RUNTIME_DIR) whose one sink is a null sink, KORVEX_SOUND_SINK;
# what is played there can be recorded from its monitor. Where no server
# can start, KORVEX_NO_SOUND_SERVER says why instead, and the command runs
# all the same (a test of sound skips). Needs pulseaudio and
# pulseaudio-utils.
set -euo pipefail

size=1280x1024
limit=240
wm=${KORVEX_WM:-openbox}
sound=0
while (($# > 0)); do
    case $1 in
    --sound) sound=1; shift ;;
    --size) size=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    --wm) wm=$2; shift 2 ;;
    *) break ;;
    esac
done
if (($# == 0)); then
    echo "usage: $0 [--size WxH] [--timeout SECONDS] [--wm NAME] [--sound] command [argument ...]" >&2
    exit 2
fi

case $wm in
openbox) wm_command=(openbox --sm-disable) ;;
# Without --x11 mutter would start as a Wayland compositor.
mutter) wm_command=(mutter --x11 --replace --sm-disable) ;;
xfwm4) wm_command=(xfwm4 --replace --compositor=off --sm-client-disable) ;;
icewm) wm_command=(icewm) ;;
metacity) wm_command=(metacity --replace --sm-disable) ;;
*)
    echo "session.sh: unknown window manager $wm" >&2
    exit 2
    ;;
esac
if ! command -v "${wm_command[0]}" >/dev/null; then
    echo "session.sh: $wm is not installed (scripts/setup.sh test installs it); skipped" >&2
    exit 77
fi
export KORVEX_WM=$wm

for tool in Xvfb dbus-daemon; do
    if ! command -v "$tool" >/dev/null; then
        echo "session.sh: $tool is not installed (scripts/setup.sh test installs it)" >&2
        exit 1
    fi
done
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    if [[ -x $candidate ]]; then
        launcher=$candidate
        break
    fi
done

session=$(mktemp -d "${TMPDIR:-/tmp}/korvex-desktop.XXXXXX")
chmod 700 "$session"
pids=()

# The process ids of pid's descendants, deepest first.
descendants() {
    local child
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        descendants "$child"
        echo "$child"
    done
}

stop_session() {
    local status=$?
    trap - EXIT INT TERM HUP
    local all=() pid
    # Newest first: the buses' helpers, the window manager, then the X server.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        all+=($(descendants "$pid") "$pid")
    done
    for pid in "${all[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for _ in $(seq 50); do
        local alive=0
        for pid in "${all[@]}"; do
            if kill -0 "$pid" 2>/dev/null; then
                alive=1
            fi
        done
        ((alive)) || break
        sleep 0.1
    done
    for pid in "${all[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    rm -rf "$session"
    exit "$status"
}
trap stop_session EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Waits up to 20 s for a file to have content.
wait_for_file() {
    for _ in $(seq 200); do
        if [[ -s $1 ]]; then
            return 0
        fi
        sleep 0.1
    done
    echo "session.sh: $2 did not start" >&2
    return 1
}

# Xvfb picks a free display itself and writes its number once it accepts
# connections.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
    3>"$session/display" >"$session/xvfb.log" 2>&1 &
pids+=($!)
wait_for_file "$session/display" "Xvfb" || {
    cat "$session/xvfb.log" >&2
    exit 1
}
export DISPLAY=":$(head -n1 "$session/display")"

export XDG_RUNTIME_DIR="$session/runtime"
export XDG_CONFIG_HOME="$session/config"
export XDG_CACHE_HOME="$session/cache"
export XDG_DATA_HOME="$session/data"
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$session/bus" \
    >"$session/dbus.log" 2>&1 &
pids+=($!)
wait_for_file "$session/bus" "the D-Bus session bus" || exit 1
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$session/bus")
export DBUS_SESSION_BUS_ADDRESS

unset PULSE_SERVER KORVEX_SOUND_SINK KORVEX_NO_SOUND_SERVER
if ((sound)); then
    if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
        export KORVEX_NO_SOUND_SERVER="pulseaudio or pactl is not installed (scripts/setup.sh test installs pulseaudio and pulseaudio-utils)"
    else
        # No default.pa (-n): only the null sink and the socket in
        # XDG_RUNTIME_DIR/pulse. Running as root, as CI does, it warns and
        # runs all the same; its cookie lands in XDG_CONFIG_HOME.
        HOME="$session" pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
            --disallow-module-loading --log-target=stderr \
            --load="module-null-sink sink_name=korvex_sink rate=44100" \
            --load=module-native-protocol-unix >"$session/pulse.log" 2>&1 &
        pids+=($!)
        for _ in $(seq 100); do
            if HOME="$session" pactl info >/dev/null 2>&1 || ! kill -0 "${pids[-1]}" 2>/dev/null; then
                break
            fi
            sleep 0.1
        done
        if HOME="$session" pactl info 2>/dev/null | grep -q 'Default Sink: korvex_sink'; then
            export KORVEX_SOUND_SINK=korvex_sink
        else
            export KORVEX_NO_SOUND_SERVER="PulseAudio did not start: $(grep -v '^W:' "$session/pulse.log" | tail -n 3 | tr '\n' ' ')"
        fi
    fi
fi

if [[ -n $launcher ]]; then
    # Started here rather than on demand, so it is stopped with the session.
    "$launcher" --launch-immediately >"$session/atspi.log" 2>&1 &
    pids+=($!)
fi

# mutter and metacity keep their settings in GSettings: the memory backend
# keeps them to this session.
GSETTINGS_BACKEND=memory "${wm_command[@]}" >"$session/wm.log" 2>&1 &
pids+=($!)
# The window manager is up once it names its check window on the root
# window (EWMH _NET_SUPPORTING_WM_CHECK) and that window names it back.
wm_ready() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*') || return 1
    xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "$check"
}
for _ in $(seq 300); do
    if wm_ready; then
        break
    fi
    sleep 0.1
done
if ! wm_ready; then
    echo "session.sh: $wm did not start" >&2
    cat "$session/wm.log" >&2
    exit 1
fi

# In the background, so a signal to this script stops the session at once.
# The time limit keeps a hanging test from holding the session forever.
timeout --signal=TERM --kill-after=10 "$limit" "$@" &
command_pid=$!
pids+=("$command_pid")
set +e
wait "$command_pid"
status=$?
set -e
if ((status == 124)); then
    echo "session.sh: the command ran longer than $limit s and was stopped" >&2
fi
exit "$status"
