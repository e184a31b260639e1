#!/bin/sh
# fuzz-seeds-regen.sh GENERATOR CORPUS
# Runs the seed generator twice into temporary folders; every stream it
# writes must be the same bytes as the one of that name in CORPUS, and
# every seed in CORPUS must be one it writes (the corpus's other inputs,
# those a fuzzer kept, are left alone).
set -eu
tool=$1
corpus=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for run in first second; do
    mkdir "$work/$run"
    "$tool" "$work/$run"
    for made in "$work/$run"/*; do
        name=$(basename "$made")
        if ! cmp -s "$made" "$corpus/$name"; then
            echo "$run run: $name differs from $corpus/$name" >&2
            status=1
        fi
    done
done
for kept in "$corpus"/seed*; do
    name=$(basename "$kept")
    if [ ! -e "$work/first/$name" ]; then
        echo "$corpus/$name is no longer written by the generator" >&2
        status=1
    fi
done
exit $status
