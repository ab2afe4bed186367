#!/usr/bin/env bash
# Starts the program installed in the prefix $1 (which no one may write to) the way its desktop
# entry does, on a virtual X display, with HOME and XDG_DATA_HOME in a temporary folder. The
# start-up first offers to load a configuration; the test declines with Escape as a user would
# (the offscreen platform takes no input from outside, so the display is a real X server). The 13
# default blog files must then appear in the per-user blog folder, and nothing beside the program.
set -euo pipefail
prefix=$1
work=$(mktemp -d)
pids=()
finish() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

export HOME=$work/home XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_CONFIG_HOME XDG_CACHE_HOME QT_QPA_PLATFORM

Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

desktop=$(echo "$prefix"/share/applications/*.desktop)
read -r -a command <<<"$(sed -n 's/^Exec=//p' "$desktop" | sed 's/ *%[fFuUick]//g')"
export PATH="$prefix/bin:$PATH"
"${command[@]}" >"$work/program.log" 2>&1 &
program=$!
pids+=($program)

# Qt makes and drops helper windows while it starts, and xdotool gives up on a window that goes
# away under its query, so each look is retried. Escape goes to the dialog while it is there.
blog=$XDG_DATA_HOME/morvane/blog
expected=(file0.htm file1.htm file2.htm file3.htm file4.htm file5.htm file6.htm file7.htm
    file8.htm file9.htm header.htm footer.htm css/morvane.css)
declined=0
missing=("${expected[@]}")
for _ in $(seq 600); do
    missing=()
    for name in "${expected[@]}"; do
        [ -f "$blog/$name" ] || missing+=("$name")
    done
    [ ${#missing[@]} -eq 0 ] && break
    kill -0 "$program" 2>/dev/null || break
    dialog=$(xdotool search --name '^Load Configuration$' 2>/dev/null | head -n1) || true
    if [ -n "$dialog" ] && timeout 5 xdotool windowfocus --sync "$dialog" key Escape 2>/dev/null; then
        declined=1
    fi
    sleep 0.2
done

status=0
if [ $declined -eq 0 ]; then
    echo "FAIL: the load dialog did not appear" >&2
    status=1
fi
if [ ${#missing[@]} -ne 0 ]; then
    echo "FAIL: missing in $blog: ${missing[*]}" >&2
    cat "$work/program.log" >&2
    status=1
fi
beside=$(ls -A "$prefix/bin")
if [ "$beside" != "morvane" ]; then
    echo "FAIL: the program's folder holds more than the program: $beside" >&2
    status=1
fi
kill -0 "$program" 2>/dev/null || { echo "FAIL: the program ended" >&2; status=1; }
exit $status
