#!/usr/bin/env bash
# Ctrl-C during a page: scanimage's signal handler cancels while sane_start
# waits for the page. The scan ends as cancelled without a page, the sheet
# is ejected and the job ended; the next scan works.
#   scanimage-cancel.sh <ns-run> <backend-dir> <vscan-dir> <driver-library> <image-library>
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$@"
require_driver_export KWStartScan

# The process called <name> among the descendants of <pid>.
descendant() { # descendant <pid> <name>
  local child
  for child in $(pgrep -P "$1"); do
    if [[ $(cat "/proc/$child/comm" 2>/dev/null) == "$2" ]]; then
      echo "$child"
      return 0
    fi
    descendant "$child" "$2" && return 0
  done
  return 1
}

# Starts scanimage on one page with <profile>, waits until the transcript
# shows <marker>, then <delay> seconds more, and sends it SIGINT. The exit
# code is left in rc, the seconds from the signal to the exit in took.
interrupt_scan() { # interrupt_scan <marker> <delay> <profile> <scanimage options...>
  local marker=$1 delay=$2
  write_profile "$(printf 'transcript = %s\n%s' "$WORK/transcript" "$3")"
  shift 3
  rm -f "$WORK/transcript"
  (cd "$WORK" && run_frontend timeout 200 scanimage -d mardosk_qtxseries:libusb:001:005 --source "ADF Front" \
     --mode Gray "$@" --format=pnm >"$WORK/page.pnm" 2>"$WORK/stderr") &
  local scan=$!
  for _ in $(seq 600); do
    ! grep -qF "$marker" "$WORK/transcript" 2>/dev/null || break
    sleep 0.1
  done
  grep -qF "$marker" "$WORK/transcript" || fail "the page did not start"
  sleep "$delay"
  local pid signalled
  pid=$(descendant "$scan" scanimage) || fail "no scanimage process"
  signalled=$SECONDS
  kill -INT "$pid"
  set +e
  wait "$scan"
  rc=$?
  set -e
  took=$((SECONDS - signalled))
  [[ $rc != 77 ]] || { echo "no mount namespace here"; exit 77; }
}

# The page's data comes slowly (one read of 256 KiB at 50000 bytes a second).
# The page has started once the scanner got its window.
interrupt_scan "[window " 0.3 $'rate = 50000\n[scanner]\nsheets = 2\n' --resolution 100 -x 50 -y 50
[[ $rc == 2 ]] || fail "cancelled scan: exit code $rc"
grep -qF "scanimage: sane_start: Operation was canceled" "$WORK/stderr" || fail "not cancelled"
[[ ! -s $WORK/page.pnm ]] || fail "a page was written"
grep -qF "[sheet 1 ejected]" "$WORK/transcript" || fail "the sheet stayed in"
grep -qF "[job ends]" "$WORK/transcript" || fail "the job did not end"

# A device that has stopped sending (a 1000 bytes a second trickle, whose
# reads would take minutes): Ctrl-C ends the scan within seconds, not after
# the transfer's two-minute timeout.
interrupt_scan "sheet 1 fed" 3 $'rate = 1000\n[scanner]\nsheets = 3\n' --resolution 300 -x 210 -y 297
[[ $rc == 2 ]] || fail "stalled device: exit code $rc"
grep -qF "Operation was canceled" "$WORK/stderr" || fail "stalled device: not cancelled"
# Generous: the slices are a second each; the transfer timeout is 120 s.
((took <= 30)) || fail "stalled device: the cancel took $took s"
echo "ok: a cancel against a stalled device ended after $took s"

scan_case "scan after a cancel" $'[scanner]\nsheets = 1\n' 0 "Document feeder out of documents" \
  --source "ADF Front" --mode Gray --resolution 100 -x 50 -y 50 -- --mode gray --size 50x50@100 --sides pattern:1F
echo "Ctrl-C cancels a page in scanimage"
