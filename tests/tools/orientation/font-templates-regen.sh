#!/bin/sh
# font-templates-regen.sh GENERATOR COMMITTED
# Runs the generator twice into a temporary folder; both outputs must be
# the same bytes as COMMITTED. On a difference prints the first differing
# line of each.
set -eu
tool=$1
committed=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" --out "$work/first.cpp"
"$tool" --out "$work/second.cpp"
status=0
for made in "$work/first.cpp" "$work/second.cpp"; do
    if ! cmp -s "$made" "$committed"; then
        line=$(cmp "$made" "$committed" 2>&1 | sed -n 's/.*line \([0-9]*\).*/\1/p')
        echo "$(basename "$made") differs from $committed at line ${line:-?}:" >&2
        [ -n "$line" ] && { sed -n "${line}p" "$made"; sed -n "${line}p" "$committed"; } >&2
        status=1
    fi
done
exit $status
