#!/usr/bin/env bash
# On a machine the set-up has already run on, a second run installs nothing:
# apt-get and sudo are never called, so no network is touched. Every package
# the set-up names must show as installed, which a virtual name never does.
# Usage: setup_offline.sh <path to scripts/setup.sh>
set -u
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for tool in apt-get apt sudo; do
    printf '#!/bin/sh\necho "%s $*" >> "%s/called"\nexit 1\n' "$tool" "$work" > "$work/$tool"
    chmod +x "$work/$tool"
done
PATH="$work:$PATH" bash "$setup" --packages-only > "$work/out.log" 2>&1
status=$?
if [ -f "$work/called" ]; then
    echo "the set-up called the package tools again:"
    cat "$work/called" "$work/out.log"
    exit 1
fi
[ "$status" -eq 0 ] || { echo "the set-up failed ($status):"; cat "$work/out.log"; exit 1; }
echo "no package tool called"
