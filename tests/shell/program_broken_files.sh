#!/usr/bin/env bash
# The program, run with a broken file beside it, says what is wrong in a
# window (its text goes to standard error as well) and ends cleanly when that
# window is closed: it never aborts. Usage: program_broken_files.sh <path to korvel>
set -u
program=$1
bin=$(dirname "$program")
failed=0

# run_case NAME EXPECTED SETUP: SETUP breaks the copy of the program folder.
run_case() {
    local name=$1 expected=$2 setup=$3
    local work
    work=$(mktemp -d)
    mkdir -p "$work/prog" "$work/home" "$work/lock" "$work/tmp"
    cp "$program" "$work/prog/"
    cp "$bin"/*.bin "$bin/login.ini" "$work/prog/" 2>/dev/null
    (cd "$work/prog" && eval "$setup")
    (
        export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
        export QT_QPA_PLATFORM=offscreen KORVEL_DATABASE="$work/korvel.fdb" KORVEL_ADMIN_PASSWORD=broken-files
        export FIREBIRD_LOCK="$work/lock" FIREBIRD_TMP="$work/tmp"
        exec "$work/prog/$(basename "$program")" > "$work/out.log" 2> "$work/err.log"
    ) &
    local pid=$!
    local shown=0
    for _ in $(seq 1 600); do
        if grep -qF "$expected" "$work/err.log" 2>/dev/null; then
            shown=1
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        # The message window waits for its OK; SIGTERM closes it as the user would.
        kill -TERM "$pid"
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$pid" 2>/dev/null && { kill -9 "$pid"; echo "$name: the program did not end"; }
    fi
    wait "$pid"
    local status=$?
    if [ "$shown" -ne 1 ] || [ "$status" -gt 1 ]; then
        echo "$name: message shown $shown, exit status $status"
        cat "$work/err.log"
        failed=1
    else
        echo "$name: ok"
    fi
    rm -rf "$work"
}

run_case "garbled settings.bin" "Файл настройки settings.bin повреждён" \
    'head -c 4096 /dev/urandom > settings.bin'
run_case "settings.bin is a folder" "Файл настройки settings.bin повреждён" \
    'rm -f settings.bin && mkdir settings.bin'
run_case "settings.bin missing" "Файл настройки settings.bin не найден!" \
    'rm -f settings.bin'
run_case "unknown module in login.ini" "Не могу загрузить" \
    'printf "no_such_module\n" > login.ini'
exit $failed
