#!/usr/bin/env bash
# The namespace runner shows test files at the real fixed paths, while the
# host's folders stay as they were.
set -euo pipefail
ns_run=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/usr-local/etc/sane.d" "$work/usr-local/lib/sane" "$work/usr-share" \
         "$work/drvlog" "$work/home"
echo "qtx-test 0x3F1D 0x0A01 Scanner" > "$work/usr-local/etc/sane.d/DeviceList.conf"
echo "3f1d  Test Vendor" > "$work/usr-share/usb.ids"
echo "DebugLevel=1" > "$work/drvlog/Debug.conf"

host_before=$(ls -la /usr/local/etc/sane.d 2>/dev/null || true)

out=$("$ns_run" --usr-local "$work/usr-local" --usr-share "$work/usr-share" \
        --drvlog "$work/drvlog" --home "$work/home" -- \
        bash -c 'cat /usr/local/etc/sane.d/DeviceList.conf; cat /usr/share/usb.ids;
                 cat /tmp/DrvLog/Debug.conf; echo "HOME=$HOME";
                 echo written > /tmp/DrvLog/from-inside; ls /usr/local/lib/sane | wc -l') || rc=$?
if [[ ${rc:-0} == 77 ]]; then echo "no mount namespace here"; exit 77; fi

grep -qx "qtx-test 0x3F1D 0x0A01 Scanner" <<<"$out"
grep -qx "3f1d  Test Vendor" <<<"$out"
grep -qx "DebugLevel=1" <<<"$out"
grep -qx "HOME=$work/home" <<<"$out"
# The test's lib/sane replaces the host's, so nothing installed leaks in.
[[ $(tail -n 1 <<<"$out") == 0 ]]
# Writes into the test's DrvLog land in the test folder ...
[[ $(cat "$work/drvlog/from-inside") == written ]]
# ... and the host is untouched.
[[ ! -e /tmp/DrvLog/from-inside ]]
[[ "$(ls -la /usr/local/etc/sane.d 2>/dev/null || true)" == "$host_before" ]]
[[ ! -e /usr/local/etc/sane.d/DeviceList.conf ]] || ! grep -q "^qtx-test " /usr/local/etc/sane.d/DeviceList.conf
echo "ns-run keeps the host untouched"
