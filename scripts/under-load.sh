#!/usr/bin/env bash
# Runs a command while busy processes keep every core loaded, the way a small
# CI machine is always busy; the README's loaded figures come from it.
#
#   scripts/under-load.sh [-n BUSY] COMMAND...
#     -n BUSY   busy processes (default: one per core)
# Exit status: the command's.
set -u
busy=$(nproc)
if [ "${1:-}" = -n ]; then busy=$2; shift 2; fi
[ $# -gt 0 ] || { sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
load=()
stop_load() { [ ${#load[@]} -gt 0 ] && kill "${load[@]}" 2>/dev/null; wait "${load[@]}" 2>/dev/null; load=(); }
trap stop_load EXIT
trap 'stop_load; exit 130' INT TERM
for _ in $(seq "$busy"); do (exec sh -c 'while :; do :; done') & load+=($!); done
"$@"
