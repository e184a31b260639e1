#!/usr/bin/env bash
# check-libusb-names.sh <stand-in> <real libusb 0.1> <library>...
# Every usb_ name the real libusb 0.1 defines, and every usb_ name one of
# the libraries imports, must be defined by the stand-in: a process that
# gets the stand-in through LD_LIBRARY_PATH then binds every name.
set -euo pipefail
standin=$1 real=$2
shift 2

names() { # names <nm options> <file>: the usb_ names, without versions
  nm -D "$1" "$2" | awk '{ print $NF }' | sed 's/@.*//' | grep '^usb_' | sort -u || true
}

defined=$(names --defined-only "$standin")
failed=0
check() { # check <what> <names>
  local missing
  missing=$(comm -23 <(echo "$2" | sed '/^$/d') <(echo "$defined"))
  if [[ -n $missing ]]; then
    echo "$1: not defined by the stand-in:"; echo "$missing"; failed=1
  else
    echo "$1: $(echo "$2" | sed '/^$/d' | wc -l) usb_ names, all defined"
  fi
}

real_names=$(names --defined-only "$real")
[[ -n $real_names ]] || { echo "no usb_ names found in $real"; exit 1; }
check "$real (defines)" "$real_names"
for lib in "$@"; do
  check "$lib (imports)" "$(names --undefined-only "$lib")"
done
exit $failed
