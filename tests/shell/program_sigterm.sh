#!/usr/bin/env bash
# The program, with the embedded database engine loaded (a first start has
# just created its database) and its log-in window open, ends cleanly on
# SIGTERM. Usage: program_sigterm.sh <path to korvel>
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export QT_QPA_PLATFORM=offscreen KORVEL_DATABASE="$work/korvel.fdb" KORVEL_ADMIN_PASSWORD=sigterm-test
export FIREBIRD_LOCK="$work/lock" FIREBIRD_TMP="$work/tmp"
mkdir -p "$HOME" "$FIREBIRD_LOCK" "$FIREBIRD_TMP"
"$program" > "$work/out.log" 2>&1 &
pid=$!
for _ in $(seq 1 200); do
    [ -f "$KORVEL_DATABASE" ] && break
    sleep 0.1
done
[ -f "$KORVEL_DATABASE" ] || { echo "no database was created"; kill -9 "$pid"; cat "$work/out.log"; exit 1; }
# The new database is filled before the log-in window opens. On a loaded
# machine the file may pause for a second while it is still being filled, so
# the window must also have been shown: the offscreen platform notes that on
# the program's output.
last=-1
for _ in $(seq 1 300); do
    size=$(stat -c %s "$KORVEL_DATABASE")
    [ "$size" = "$last" ] && grep -q "This plugin does not support" "$work/out.log" && break
    last=$size
    sleep 1
done
grep -q "This plugin does not support" "$work/out.log" ||
    { echo "the log-in window never opened"; kill -9 "$pid"; cat "$work/out.log"; exit 1; }
kill -TERM "$pid"
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "the program ignored SIGTERM"
    kill -9 "$pid"
    exit 1
fi
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; cat "$work/out.log"; exit 1; }
echo "ended cleanly"
