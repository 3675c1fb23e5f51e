#!/usr/bin/env bash
# Installs the build into a scratch prefix, as a per-user install does, checks
# the layout, the desktop entry and the metainfo, and starts the installed
# program through its link until the main window shows: the program must find
# its folder behind the link and write the default korvex.ini there.
# Usage: InstallLayoutTest.sh BUILD_DIR DEFAULT_SETTINGS CLI_BUILT(0|1)
source "$(dirname "$0")/TestLib.sh"

build=$1
default_settings=$2
cli_built=$3
prefix="$scratch/prefix"
umask 022

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || {
    cat "$scratch/install.log" >&2
    exit 1
}

# Every file and link the install leaves, with its mode and link target.
{
    echo "f 755 lib/korvex/korvex"
    echo "l 777 bin/korvex ../lib/korvex/korvex"
    echo "f 644 share/applications/korvex.desktop"
    echo "f 644 share/mime/packages/korvex.xml"
    echo "f 644 share/metainfo/io.github.korvex.Korvex.metainfo.xml"
    echo "f 644 share/icons/hicolor/scalable/apps/korvex.svg"
    for size in 16 32 48 64 128 256; do
        echo "f 644 share/icons/hicolor/${size}x${size}/apps/korvex.png"
    done
    echo "f 644 share/man/man1/korvex.1.gz"
    echo "f 644 share/doc/korvex/copyright"
    echo "f 644 share/doc/korvex/changelog.gz"
    if ((cli_built)); then
        echo "f 755 bin/korvex-cli"
        echo "f 755 lib/korvex/korvex-cli-media"
        echo "f 644 share/man/man1/korvex-cli.1.gz"
        echo "f 644 share/bash-completion/completions/korvex-cli"
    fi
} | sort >"$scratch/expected"
find "$prefix" -mindepth 1 \( -type f -o -type l \) -printf '%y %m %P %l\n' | sed 's/ $//' |
    sort >"$scratch/actual"
check "installed files, modes and link targets" diff -u "$scratch/expected" "$scratch/actual"
check "every folder is rwxr-xr-x" test -z "$(find "$prefix" -type d ! -perm 755)"
check "no settings file before the first start" test ! -e "$prefix/lib/korvex/korvex.ini"
check "the program is an executable ELF file" \
    grep -q 'ELF.*executable' <<<"$(file -L "$prefix/bin/korvex")"

for size in 16 32 48 64 128 256; do
    check "the ${size} px icon is a ${size} x ${size} PNG" \
        grep -q "PNG image data, $size x $size," \
        <<<"$(file "$prefix/share/icons/hicolor/${size}x${size}/apps/korvex.png")"
done
pages=(korvex)
if ((cli_built)); then
    pages+=(korvex-cli)
fi
for page in "${pages[@]}"; do
    check "manual page $page(1)" \
        grep -q "^\.TH \"$page\" \"1\"" <<<"$(gzip -dc "$prefix/share/man/man1/$page.1.gz")"
done

desktop="$prefix/share/applications/korvex.desktop"
metainfo="$prefix/share/metainfo/io.github.korvex.Korvex.metainfo.xml"
check "desktop-file-validate" desktop-file-validate "$desktop"
check "appstreamcli validate" appstreamcli validate --no-net "$metainfo"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
# Outside /usr the entry names the program by its full path, so a menu
# starts it without <prefix>/bin on PATH.
check "the desktop entry runs the installed program by its full path, files as %F ($exec_line)" \
    test "$exec_line" = "$prefix/bin/korvex %F"
check "the desktop entry asks for startup notification" grep -qx 'StartupNotify=true' "$desktop"
check "the desktop entry claims the archives' type" \
    grep -qx 'MimeType=application/x-korvex-archive;' "$desktop"
check "the desktop entry's icon ($icon_name) is installed" \
    test -f "$prefix/share/icons/hicolor/48x48/apps/$icon_name.png"
check "the metainfo launches the installed desktop entry" \
    grep -q "<launchable type=\"desktop-id\">korvex.desktop</launchable>" "$metainfo"
for binary in $(sed -n 's/.*<binary>\(.*\)<\/binary>.*/\1/p' "$metainfo"); do
    if [[ $binary == korvex-cli ]] && ((!cli_built)); then
        continue
    fi
    check "the metainfo's binary $binary is installed" test -x "$prefix/bin/$binary"
done
check "the metainfo provides the archives' type" \
    grep -q '<mediatype>application/x-korvex-archive</mediatype>' "$metainfo"
check "the metainfo names the project's licence" \
    grep -q '<project_license>MIT</project_license>' "$metainfo"

# The file type, seen through a data folder of the install's own: the MIME
# database and the entries' cache built there as the system's triggers build
# them, then asked through xdg-mime (by way of gio, as on a GNOME desktop).
mime="$prefix/share/mime/packages/korvex.xml"
check "the MIME package file is well-formed and names *.cfs" \
    grep -q '<glob pattern="\*\.cfs"/>' "$mime"
data="$scratch/data"
mkdir -p "$data"
cp -r "$prefix/share/mime" "$prefix/share/applications" "$data/"
check "update-mime-database takes the package file" \
    quietly "$scratch/update-mime.log" update-mime-database "$data/mime"
check "update-desktop-database takes the entry" \
    quietly "$scratch/update-desktop.log" update-desktop-database "$data/applications"
printf 'not a real archive' >"$scratch/x.cfs"
xdg() {
    env XDG_CURRENT_DESKTOP=GNOME XDG_DATA_DIRS="$data" \
        XDG_DATA_HOME="$scratch/no-data-home" XDG_CONFIG_HOME="$scratch/no-config-home" \
        XDG_CONFIG_DIRS="$scratch/no-config-dirs" xdg-mime "$@"
}
type=$(xdg query filetype "$scratch/x.cfs" 2>&1) || true
check "xdg-mime query filetype x.cfs names application/x-korvex-archive ($type)" \
    test "$type" = application/x-korvex-archive
handler=$(xdg query default application/x-korvex-archive 2>&1) || true
check "the desktop entry is the type's application ($handler)" test "$handler" = korvex.desktop

start_x
elsewhere="$scratch/elsewhere"
mkdir -p "$elsewhere"
cd "$elsewhere"

check "first start through bin/korvex shows the main window" \
    shows_main_window "$scratch/first.log" "$prefix/bin/korvex"
check "the first start wrote the default korvex.ini into lib/korvex" \
    is_default_settings "$prefix/lib/korvex/korvex.ini" "$default_settings"
check "no korvex.ini beside the link or in the working folder" \
    test ! -e "$prefix/bin/korvex.ini" -a ! -e "$elsewhere/korvex.ini"

# A second start through a chain of links (as from a link on a desktop)
# reads the file and leaves it as it is.
printf 'path1=%s\r\noutputdir=%s\r\n' "$elsewhere/none.cfs" "$elsewhere" \
    >"$prefix/lib/korvex/korvex.ini"
cp -p "$prefix/lib/korvex/korvex.ini" "$scratch/settings.before"
ln -s "$prefix/bin/korvex" "$elsewhere/my-korvex"
check "a start through two links shows the main window" \
    shows_main_window "$scratch/second.log" "$elsewhere/my-korvex"
check "an existing korvex.ini is left unchanged" \
    cmp "$prefix/lib/korvex/korvex.ini" "$scratch/settings.before"
check "still no korvex.ini beside the links" \
    test ! -e "$prefix/bin/korvex.ini" -a ! -e "$elsewhere/korvex.ini"

if ((cli_built)); then
    version=$("$prefix/bin/korvex-cli" --version) && status=0 || status=$?
    check "korvex-cli --version exits with 0 and names 1.1 ($version)" \
        test "$status" -eq 0 -a -n "$(grep -F '1.1' <<<"$version")"
    # probe runs in korvex-cli-media, found in the install's private folder.
    check "the installed korvex-cli probe --help runs the installed korvex-cli-media" \
        grep -q 'Tell what each block holds' <<<"$("$prefix/bin/korvex-cli" probe --help 2>&1)"
else
    echo "korvex-cli is not part of this build: its --version run is left out"
fi

finish
