#!/usr/bin/env bash
# Installs what is missing, builds Korvex for a system installation under
# /usr and makes its Debian package with cpack. Prints the package's path.
# Usage: scripts/package.sh [build folder, default build-package]
# KORVEX_JOBS sets the number of build jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

folder=${1:-build-package}
jobs=${KORVEX_JOBS:-$(nproc 2>/dev/null || echo 2)}

bash scripts/setup.sh test
mkdir -p "$folder"
# Debian's own compiler and linker flags, hardening included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DKORVEX_INSTALL_SETTINGS=ON -DKORVEX_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    >"$folder/configure.log" 2>&1 || {
    cat "$folder/configure.log"
    exit 1
}
cmake --build "$folder" --parallel "$jobs"
(cd "$folder" && cpack -G DEB >cpack.log 2>&1) || {
    cat "$folder/cpack.log"
    exit 1
}
sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$folder/cpack.log"
