#!/usr/bin/env bash
# Makes the Debian package with scripts/package.sh, checks its files and
# control fields, installs it with dpkg into a scratch root, starts the
# program installed there until its main window shows (it must read the
# conffile through the link in its folder), removes it again and runs lintian.
# Usage: PackageTest.sh SOURCE_DIR DEFAULT_SETTINGS CLI_BUILT(0|1)
source "$(dirname "$0")/TestLib.sh"

source_dir=$1
default_settings=$2
cli_built=$3
umask 022

KORVEX_JOBS=${KORVEX_JOBS:-6} bash "$source_dir/scripts/package.sh" "$scratch/build" \
    >"$scratch/package.log" 2>&1 || {
    tail -n 50 "$scratch/package.log" >&2
    exit 1
}
deb=$(tail -n 1 "$scratch/package.log")
echo "package: $(basename "$deb")"
check "the package file is korvex_1.1_<architecture>.deb" \
    test "$(basename "$deb")" = "korvex_1.1_$(dpkg --print-architecture).deb"

# The file list: every entry with its mode, owner and link target.
{
    for folder in etc etc/korvex usr usr/bin usr/lib usr/lib/korvex usr/share \
        usr/share/applications usr/share/doc usr/share/doc/korvex usr/share/icons \
        usr/share/icons/hicolor usr/share/icons/hicolor/scalable \
        usr/share/icons/hicolor/scalable/apps usr/share/man usr/share/man/man1 \
        usr/share/metainfo usr/share/mime usr/share/mime/packages; do
        echo "drwxr-xr-x root/root ./$folder/"
    done
    for size in 16 32 48 64 128 256; do
        echo "drwxr-xr-x root/root ./usr/share/icons/hicolor/${size}x${size}/"
        echo "drwxr-xr-x root/root ./usr/share/icons/hicolor/${size}x${size}/apps/"
        echo "-rw-r--r-- root/root ./usr/share/icons/hicolor/${size}x${size}/apps/korvex.png"
    done
    echo "-rw-r--r-- root/root ./etc/korvex/korvex.ini"
    echo "lrwxrwxrwx root/root ./usr/bin/korvex -> ../lib/korvex/korvex"
    echo "-rwxr-xr-x root/root ./usr/lib/korvex/korvex"
    echo "lrwxrwxrwx root/root ./usr/lib/korvex/korvex.ini -> /etc/korvex/korvex.ini"
    echo "-rw-r--r-- root/root ./usr/share/applications/korvex.desktop"
    echo "-rw-r--r-- root/root ./usr/share/mime/packages/korvex.xml"
    echo "-rw-r--r-- root/root ./usr/share/doc/korvex/changelog.gz"
    echo "-rw-r--r-- root/root ./usr/share/doc/korvex/copyright"
    echo "-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/korvex.svg"
    echo "-rw-r--r-- root/root ./usr/share/man/man1/korvex.1.gz"
    echo "-rw-r--r-- root/root ./usr/share/metainfo/io.github.korvex.Korvex.metainfo.xml"
    if ((cli_built)); then
        echo "-rwxr-xr-x root/root ./usr/bin/korvex-cli"
        echo "-rwxr-xr-x root/root ./usr/lib/korvex/korvex-cli-media"
        echo "-rw-r--r-- root/root ./usr/share/man/man1/korvex-cli.1.gz"
        echo "drwxr-xr-x root/root ./usr/share/bash-completion/"
        echo "drwxr-xr-x root/root ./usr/share/bash-completion/completions/"
        echo "-rw-r--r-- root/root ./usr/share/bash-completion/completions/korvex-cli"
    fi
} | sort >"$scratch/expected"
dpkg-deb -c "$deb" | awk '{ $3 = $4 = $5 = ""; print }' | sed 's/   */ /' | sort >"$scratch/actual"
check "file list, modes, owners and link targets" diff -u "$scratch/expected" "$scratch/actual"

field() {
    dpkg-deb -f "$deb" "$1"
}
check "Package: korvex" test "$(field Package)" = korvex
check "Version: 1.1" test "$(field Version)" = 1.1
check "Architecture: $(dpkg --print-architecture)" \
    test "$(field Architecture)" = "$(dpkg --print-architecture)"
check "Section: utils, Priority: optional" \
    test "$(field Section)/$(field Priority)" = utils/optional
check "a Maintainer with an address" grep -Eq '^[^<]+ <[^@>]+@[^>]+>$' <<<"$(field Maintainer)"
depends=$(field Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    check "Depends names $library with a version" \
        grep -Eq "(^|, )${library//+/\\+} \(>= [0-9]" <<<"$depends"
done
dpkg-deb -e "$deb" "$scratch/control"
# The MIME database, the desktop entries' cache and the icon cache are
# refreshed by the file triggers of shared-mime-info, desktop-file-utils and
# the icon cache, which watch the folders the package installs into; the
# package brings no maintainer script of its own for that.
check "no maintainer scripts" test -z "$(ls "$scratch/control" | grep -Evx 'control|conffiles|md5sums')"
dpkg-deb -x "$deb" "$scratch/contents"
check "the packaged entry starts korvex by its name with the files (%F)" \
    grep -qx 'Exec=korvex %F' "$scratch/contents/usr/share/applications/korvex.desktop"
check "desktop-file-validate on the packaged entry" \
    desktop-file-validate "$scratch/contents/usr/share/applications/korvex.desktop"
check "appstreamcli validate on the packaged metainfo" \
    quietly "$scratch/appstream.log" appstreamcli validate --no-net \
    "$scratch/contents/usr/share/metainfo/io.github.korvex.Korvex.metainfo.xml"
for watched in shared-mime-info:/usr/share/mime/packages desktop-file-utils:/usr/share/applications; do
    package=${watched%%:*}
    folder=${watched#*:}
    triggers=/var/lib/dpkg/info/$package.triggers
    if [[ -f $triggers ]]; then
        check "$package refreshes its database for $folder through its trigger" \
            grep -Eqx "interest(-noawait)? $folder" "$triggers"
    else
        echo "$package is not installed here: its trigger on $folder is not checked"
    fi
done
check "the copyright file names the licence by its SPDX identifier" \
    grep -qx 'License: MIT' "$scratch/contents/usr/share/doc/korvex/copyright"
check "the metainfo names the project's licence" \
    grep -q '<project_license>MIT</project_license>' \
    "$scratch/contents/usr/share/metainfo/io.github.korvex.Korvex.metainfo.xml"
check "the conffiles member lists /etc/korvex/korvex.ini alone" \
    test "$(cat "$scratch/control/conffiles")" = /etc/korvex/korvex.ini
check "the control members are rw-r--r--" \
    test "$(stat -c '%a' "$scratch/control/control" "$scratch/control/conffiles" \
        "$scratch/control/md5sums" | sort -u)" = 644

# dpkg into a scratch root with a database of its own. The package's
# libraries are the host's, so dependencies are not looked for there.
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root=(dpkg --root="$root" --force-not-root --force-depends --log=/dev/null)
check "dpkg --root -i installs the package" \
    quietly "$scratch/dpkg-install.log" "${dpkg_root[@]}" -i "$deb"
check "dpkg knows it as installed" \
    test "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' korvex)" = \
    "install ok installed"
check "dpkg registered the conffile" \
    grep -q '^ /etc/korvex/korvex.ini [0-9a-f]\{32\}$' \
    <<<"$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Conffiles}\n' korvex)"
check "the conffile holds the default lines the program writes" \
    is_default_settings "$root/etc/korvex/korvex.ini" "$default_settings"
check "the program's folder links korvex.ini to /etc/korvex/korvex.ini" \
    test "$(readlink "$root/usr/lib/korvex/korvex.ini")" = /etc/korvex/korvex.ini

# The link names the real /etc. Where a mount namespace can be had, the
# scratch root's /etc is laid read-only over the host's, so the program
# finds the installed conffile through its link and could not write one.
# Elsewhere the link is pointed at the scratch root's conffile instead.
start_x
cp -p "$root/etc/korvex/korvex.ini" "$scratch/conffile.before"
# $0 of the inner shell is the scratch root.
# shellcheck disable=SC2016
overlay_etc='mount -t overlay overlay -o "lowerdir=$0/etc:/etc" /etc'
# shellcheck disable=SC2016
start_korvex="$overlay_etc"' && exec "$0/usr/bin/korvex"'
if unshare --mount sh -c "$overlay_etc" "$root" 2>/dev/null; then
    echo "starting the program with the scratch root's /etc over the host's"
    check "the installed program shows its main window, reading /etc/korvex/korvex.ini" \
        shows_main_window "$scratch/run.log" unshare --mount sh -c "$start_korvex" "$root"
else
    echo "no mount namespace here: pointing the folder's link at the scratch root's conffile"
    ln -sfn "$root/etc/korvex/korvex.ini" "$root/usr/lib/korvex/korvex.ini"
    check "the installed program shows its main window, reading the conffile through the link" \
        shows_main_window "$scratch/run.log" "$root/usr/bin/korvex"
    ln -sfn /etc/korvex/korvex.ini "$root/usr/lib/korvex/korvex.ini"
fi
check "the conffile is unchanged" cmp "$root/etc/korvex/korvex.ini" "$scratch/conffile.before"
check "the link in the program's folder is still a link" test -L "$root/usr/lib/korvex/korvex.ini"

if ((cli_built)); then
    check "the installed korvex-cli --version exits with 0" "$root/usr/bin/korvex-cli" --version
    check "the installed korvex-cli probe --help runs /usr/lib/korvex/korvex-cli-media" \
        grep -q 'Tell what each block holds' <<<"$("$root/usr/bin/korvex-cli" probe --help 2>&1)"
fi

check "dpkg --root --purge removes the package" \
    quietly "$scratch/dpkg-purge.log" "${dpkg_root[@]}" --purge korvex
check "nothing of it is left in the scratch root" \
    test -z "$(find "$root" -name 'korvex*' -not -path "$root/var/lib/dpkg/*")"

# lintian exits with 0 when it found no error (and did not itself fail).
lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 && status=0 || status=$?
echo "--- lintian (exit status $status):"
grep -v 'running with root privileges' "$scratch/lintian.log" || true
check "lintian reports no error" test "$status" -eq 0 -a -z "$(grep '^E:' "$scratch/lintian.log")"

finish
