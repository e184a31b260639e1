#!/usr/bin/env bash
# run-with-drvlog.sh <ns-run> <command...>: runs the command in a private
# mount namespace whose /tmp/DrvLog is a fresh empty folder.
set -euo pipefail
ns_run=$1; shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 0755 "$dir"
"$ns_run" --drvlog "$dir" -- "$@"
