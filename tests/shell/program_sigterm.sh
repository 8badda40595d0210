#!/usr/bin/env bash
# The program ends cleanly on SIGTERM that comes while a first start fills
# its new database: the embedded engine is loaded then, and the signal must
# reach the program's own handler alone (the engine's would shut itself down
# in a thread while the program exits over it). The program finishes the
# database, then closes. Usage: program_sigterm.sh <path to korvel>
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
# The new database is filled under a temporary name and renamed when done:
# either file means the engine is loaded. Filling takes a while on a loaded
# machine, so the wait is long; it ends as soon as a file is there.
started() { [ -f "$KORVEL_DATABASE" ] || [ -f "$KORVEL_DATABASE.creating" ]; }
for _ in $(seq 1 1200); do
    started && break
    sleep 0.1
done
started || { echo "no database was created"; kill -9 "$pid"; cat "$work/out.log"; exit 1; }
kill -TERM "$pid"
# Filling the database may take a while on a loaded machine.
for _ in $(seq 1 1200); do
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
