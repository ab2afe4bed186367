#!/usr/bin/env bash
# Packs the build in $1 with CPack as tools/package does (without its release build and flags)
# and checks the .deb: lintian reports no error, dpkg-shlibdeps filled in the libraries the
# program links beside the run-time packages named by hand, and apt could install it here.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/morvane_*_amd64.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no morvane_<version>_amd64.deb" >&2; exit 1; }
deb=${debs[0]}

lintian --fail-on error "$deb" || fail "lintian reports errors"
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6webenginewidgets6 libqt6keychain1 libsecret-1-0 \
    qt6-image-formats-plugins fonts-liberation2 fonts-dejavu-core libhunspell-1.7-0; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
# Spelling needs a dictionary, which the package recommends.
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -Eq "(^|, )hunspell-en-us " <<<"$recommends" || fail "Recommends lacks hunspell-en-us: $recommends"
apt-get install --simulate "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt cannot install the package"; }
exit $status
