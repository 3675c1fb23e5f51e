#!/usr/bin/env bash
# Installs what is missing, builds Korvex and the demo maker (nothing else),
# makes a demo archive with the project's own code and starts Korvex on it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh run
bash scripts/build.sh run

# The program reads korvex.ini from its own folder: the demo folder gets a
# copy of the program, the archives and a settings file naming them.
demo="$PWD/build/demo"
mkdir -p "$demo"
cp build/src/korvex "$demo/korvex"
build/tools/korvex_mkdemo "$demo"

# A settings file of the user's own would come before the demo's: the demo
# runs with a per-user place of its own, which stays empty.
echo "Starting Korvex on $demo/demo.cfs"
XDG_CONFIG_HOME="$demo/config" exec "$demo/korvex" "$demo/demo.cfs"
