#!/usr/bin/env bash
# Validates what the installation put below the prefix $1: the desktop entry with
# desktop-file-validate, the metainfo with appstreamcli (alone, and against the desktop entry it
# names as launchable), the icon that the desktop entry names, as SVG and as PNG in the sizes
# the desktop looks up, and the program's translations.
set -euo pipefail
prefix=$1
share=$prefix/share
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

shopt -s nullglob
desktops=("$share"/applications/*.desktop)
metainfos=("$share"/metainfo/*.metainfo.xml)
[ ${#desktops[@]} -eq 1 ] || fail "expected one desktop entry, found ${#desktops[@]}"
[ ${#metainfos[@]} -eq 1 ] || fail "expected one metainfo file, found ${#metainfos[@]}"
[ $status -eq 0 ] || exit 1
desktop=${desktops[0]}
metainfo=${metainfos[0]}

desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
# The tree check finds the desktop entry by the metainfo's launchable; it needs a system-like
# layout, so it gets a copy below usr/.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/usr/share"
cp -r "$share/applications" "$share/metainfo" "$tree/usr/share/"
appstreamcli validate-tree --no-net "$tree" || fail "appstreamcli validate-tree"

id=$(basename "$desktop" .desktop)
[ "$(basename "$metainfo" .metainfo.xml)" = "$id" ] || fail "metainfo not named after $id"

icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "scalable icon $icon.svg missing"
for size in 48 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
    if [ ! -f "$png" ]; then
        fail "$png missing"
        continue
    fi
    # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    [ "$width $height" = "$size $size" ] || fail "$png is ${width}x${height}"
done

# The program looks for its translations in share/morvane/translations beside its bin/.
for qm in de; do
    [ -s "$share/morvane/translations/morvane_$qm.qm" ] || fail "translation morvane_$qm.qm missing"
done

exec=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$prefix/bin/${exec%% *}" ] || fail "Exec=$exec is not the installed program"
exit $status
