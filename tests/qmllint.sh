#!/usr/bin/env bash
# qmllint over every QML file of the module. Errors fail the run; warnings (mostly unqualified
# access from delegates) are listed so that they can be worked down.
set -uo pipefail
build="$1"
out="$(cmake --build "$build" --target App_qmllint 2>&1)"
warnings="$(printf '%s\n' "$out" | grep -c '^Warning' || true)"
errors="$(printf '%s\n' "$out" | grep -E '^(Error|.*: error)' || true)"
printf '%s\n' "$out" | grep -E '^Warning' | sed 's/:[0-9]*:[0-9]*:.*//' | sort | uniq -c | sort -rn
echo "qmllint: $warnings warnings"
if [ -n "$errors" ]; then printf '%s\n' "$errors"; exit 1; fi
exit 0
