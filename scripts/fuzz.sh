#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs the archive target, the
# settings target, the round-trip target and the media target side by side for
# the given number of seconds each.
# Corpora, logs and any failing inputs go to fuzz-out/<target>/.
# Usage: scripts/fuzz.sh [seconds, default 600] [processes per target, default 1]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
processes=${2:-1}

bash scripts/setup.sh run clang libclang-rt-14-dev
bash scripts/build.sh fuzz

out=fuzz-out
for target in archive settings roundtrip media; do
    mkdir -p "$out/$target/corpus" "$out/$target/crashes"
done
# The seeds are made afresh by the project's own code on every run.
build-fuzz/fuzz/korvex_fuzz_seeds "$out/archive/seeds" "$out/settings/seeds"
build-fuzz/fuzz/korvex_fuzz_seeds "$out/roundtrip/seeds" "$out/roundtrip/settings-seeds"
build-fuzz/fuzz/korvex_fuzz_seeds "$out/media/archive-seeds" "$out/media/settings-seeds" \
    "$out/media/seeds"

run() {
    local target=$1
    shift
    # Inputs up to 256 KiB: past the read-ahead window and the largest seeds.
    local options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1 -max_len=262144
        -artifact_prefix="$out/$target/crashes/")
    if ((processes > 1)); then
        options+=(-fork="$processes")
    fi
    "build-fuzz/fuzz/korvex_${target}_fuzzer" "${options[@]}" "$@" \
        "$out/$target/corpus" "$out/$target/seeds" >"$out/$target/run.log" 2>&1
}

echo "Fuzzing each target for $seconds s with $processes process(es); logs in $out/<target>/run.log"
status=0
run archive &
archive=$!
# Settings inputs are short text; long numbers only grow from their seeds when
# libFuzzer does not hold the input length back.
run settings -dict=fuzz/settings.dict -len_control=0 &
settings=$!
run roundtrip &
roundtrip=$!
run media &
media=$!
wait "$archive" || status=1
wait "$settings" || status=1
wait "$roundtrip" || status=1
wait "$media" || status=1

for target in archive settings roundtrip media; do
    log="$out/$target/run.log"
    echo "== $target"
    grep -E '^Done [0-9]+ runs|^stat::number_of_executed_units|^INFO: fuzzed for|exec/s' "$log" |
        tail -n 3 || true
    if compgen -G "$out/$target/crashes/*" >/dev/null; then
        echo "failing inputs:"
        ls -l "$out/$target/crashes/"
        status=1
    fi
done
exit "$status"
