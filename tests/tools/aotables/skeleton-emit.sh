#!/bin/sh
# skeleton-emit.sh AOTABLES TABLE COMMITTED
# Emits TABLE's skeleton twice into a temporary folder: both runs give the
# same bytes, and those of the committed file COMMITTED ("-": not
# compared, once the table's values are measured).
set -eu
tool=$1
table=$2
committed=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/first" "$work/second"
"$tool" emit --skeleton "$table" --out "$work/first"
"$tool" emit --skeleton "$table" --out "$work/second"
emitted=$(ls "$work/first")
cmp "$work/first/$emitted" "$work/second/$emitted"
if [ "$committed" != "-" ]; then
    [ "$emitted" = "$(basename "$committed")" ] || { echo "wrote $emitted" >&2; exit 1; }
    cmp "$work/first/$emitted" "$committed"
fi
