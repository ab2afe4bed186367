#!/usr/bin/env bash
# Installs the build in $1 into the prefix $2, anew, and takes away every write permission there:
# the state of an installed program, for root too, whose access checks ignore them.
set -euo pipefail
build=$1
prefix=$2

if [ -e "$prefix" ]; then
    chmod -R u+w "$prefix"
    rm -rf "$prefix"
fi
cmake --install "$build" --prefix "$prefix" >/dev/null
chmod -R a-w "$prefix"
