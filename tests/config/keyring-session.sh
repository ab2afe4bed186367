#!/usr/bin/env bash
# Runs a test program against a keyring of its own, never the user's:
#   keyring-session.sh SETUP PROGRAM [ARGUMENTS...]
# with SETUP one of
#   daemon     a private D-Bus session with gnome-keyring-daemon, its login keyring created and
#              unlocked with the password "testpw"
#   no-daemon  a private D-Bus session on which no keyring runs or can be started
#   no-bus     no D-Bus session at all
# Home, data, configuration and run-time folders lie in a temporary folder that goes with the run;
# no display is named, so no keyring prompt can open a window. The program learns the set-up from
# MORVANE_KEYRING_SETUP.
set -euo pipefail
setup=$1
shift

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/home" "$work/runtime"
export HOME=$work/home
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$work/runtime
export MORVANE_KEYRING_SETUP=$setup
# Nothing of the caller's desktop: QtKeychain would choose its keyring by it.
unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION \
    KDE_SESSION_VERSION GNOME_DESKTOP_SESSION_ID GNOME_KEYRING_CONTROL QTKEYCHAIN_BACKEND \
    DBUS_SESSION_BUS_ADDRESS

case $setup in
daemon)
    # The daemon is a child of the session's shell, which ends it after the program.
    dbus-run-session -- bash -c '
        echo -n testpw | gnome-keyring-daemon --foreground --unlock --components=secrets \
            >/dev/null &
        daemon=$!
        status=0
        "$@" || status=$?
        kill "$daemon" 2>/dev/null || true
        wait "$daemon" || true
        exit "$status"' keyring-session "$@"
    ;;
no-daemon)
    # A session bus that knows no services to start, so no keyring comes up on demand.
    cat >"$work/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/runtime</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    dbus-run-session --config-file="$work/session.conf" -- "$@"
    ;;
no-bus)
    "$@"
    ;;
*)
    echo "unknown set-up: $setup" >&2
    exit 2
    ;;
esac
