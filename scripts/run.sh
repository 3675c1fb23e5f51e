#!/usr/bin/env bash
# Installs what is missing, builds Korvex, makes a demo archive with the
# project's own code and starts Korvex configured for it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh normal

# The program reads korvex.ini from its own folder: the demo folder gets a
# copy of the program, the archives and a settings file naming them.
demo="$PWD/build/demo"
mkdir -p "$demo"
cp build/src/korvex "$demo/korvex"
build/tools/korvex_mkdemo "$demo"

echo "Starting Korvex on $demo/demo.cfs"
exec "$demo/korvex"
