#!/usr/bin/env bash
# Installs what is missing, builds Korvex and runs its benchmarks, which print
# each figure beside its baseline. Pass --quick for a shorter run.
set -euo pipefail
cd "$(dirname "$0")/.."

# Build messages go to the error stream: with --json, standard output is
# the JSON lines alone.
# ripgrep: the baseline of grep_vs_grep over the extracted blocks.
bash scripts/setup.sh test ripgrep >&2
# squashfuse and squashfs-tools (mksquashfs): the mount case's peer, serving
# an image of the same files; fuse-zip and archivemount: the other mounts a
# user could pick, for comparing by hand.
bash scripts/setup.sh test squashfuse squashfs-tools fuse-zip archivemount >&2
bash scripts/build.sh normal >&2
exec build/bench/korvex_bench "$@"
