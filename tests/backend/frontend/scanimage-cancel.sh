#!/usr/bin/env bash
# Ctrl-C during a page and just after it: scanimage's signal handler
# cancels while sane_read waits for the page, or while a command's status
# is late; a late closing release does not hold scanimage either. Each
# ends soon; a cancelled page without a page, the sheet ejected and the
# job ended; the next scan works.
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

# One scanimage run of a grey page from the feeder (50 × 50 mm at 100 dpi
# unless scanimage options are given), writing to $WORK/page.pnm, in the
# background; its process id in $scan.
start_scan() { # start_scan <profile> [scanimage options...]
  write_profile "$(printf 'transcript = %s\n%s' "$WORK/transcript" "$1")"
  shift
  (($#)) || set -- --resolution 100 -x 50 -y 50
  rm -f "$WORK/transcript" "$WORK/page.pnm"
  (cd "$WORK" && run_frontend timeout 120 scanimage -d mardosk_qtxseries:libusb:001:005 --source "ADF Front" \
     --mode Gray "$@" --format=pnm >"$WORK/page.pnm" 2>"$WORK/stderr") &
  scan=$!
}

# Waits until the transcript shows <marker>.
wait_for_transcript() { # wait_for_transcript <marker>
  for _ in $(seq 600); do
    ! grep -qF "$1" "$WORK/transcript" 2>/dev/null || break
    sleep 0.1
  done
  grep -qF "$1" "$WORK/transcript" || fail "the page did not start"
}

# Waits for the scan to end: its exit code in rc, the seconds since
# <since> in took.
wait_scan() { # wait_scan <since>
  set +e
  wait "$scan"
  rc=$?
  set -e
  took=$((SECONDS - $1))
  [[ $rc != 77 ]] || { echo "no mount namespace here"; exit 77; }
}

# SIGINT to scanimage; waits for it to end: its exit code in rc, the
# seconds from the signal to its end in took.
interrupt_scan() {
  local pid
  pid=$(descendant "$scan" scanimage) || fail "no scanimage process"
  local signalled=$SECONDS
  kill -INT "$pid"
  wait_scan "$signalled"
}

# Bytes of a PNM file's header (four lines as scanimage writes them).
pnm_header_bytes() {
  head -n 4 "$1" | wc -c
}

# Ctrl-C while the page is on its way: the page's data comes slowly (one
# read of 256 KiB at 50000 bytes a second). sane_start has returned; the
# read that waits for the page ends as cancelled, no pixel is written, the
# sheet is ejected and the job ended.
start_scan $'rate = 50000\n[scanner]\nsheets = 2\n'
# The page has started once the scanner got its window.
wait_for_transcript "[window "
sleep 0.3
interrupt_scan
[[ $rc == 2 ]] || fail "cancelled scan: exit code $rc"
# Generous: the page in flight is the only wait.
((took <= 20)) || fail "the cancelled scan took $took s to end"
grep -qF "scanimage: sane_read: Operation was canceled" "$WORK/stderr" || fail "not cancelled"
[[ ! -s $WORK/page.pnm || $(stat -c %s "$WORK/page.pnm") == $(pnm_header_bytes "$WORK/page.pnm") ]] ||
  fail "pixels were written"
grep -qF "[sheet 1 ejected]" "$WORK/transcript" || fail "the sheet stayed in"
grep -qF "[job ends]" "$WORK/transcript" || fail "the job did not end"
echo "ok: Ctrl-C during the page ends in $took s"

# Once the page is written, scanimage's closing sane_cancel and sane_close
# end the driver's read-ahead of the next sheet: reads look at the cancel
# between one-second slices, so the client ends on its own within seconds,
# exit 0, with the whole page (it used to wait for the read-ahead, a window
# in which a Ctrl-C hung it). A Ctrl-C while that job end runs is tested in
# the backend's page test (a cancel from a signal handler while the job
# ends): here its timing cannot be pinned, and a SIGINT that comes after
# scanimage's sane_close makes scanimage's own handler cancel a closed
# handle.
start_scan $'rate = 50000\n[scanner]\nsheets = 2\n'
wait_scan "$SECONDS"
[[ $rc == 0 ]] || fail "after the page: exit code $rc"
# Generous: the page itself takes about 5 s at this rate.
((took <= 30)) || fail "after the page: scanimage took $took s to end"
grep -qF "[job ends]" "$WORK/transcript" || fail "after the page: the job did not end"
rm -rf "$WORK/pages" && mkdir "$WORK/pages" && cp "$WORK/page.pnm" "$WORK/pages/page1.pnm"
check_pages --mode gray --size 50x50@100 --sides pattern:1F || fail "after the page: the page"
echo "ok: scanimage ends $took s after it started, the read-ahead stopped, the page whole"

# A device that has stopped sending (a 1000 bytes a second trickle, whose
# reads would take minutes): Ctrl-C ends the scan within seconds, not after
# the transfer's two-minute timeout.
start_scan $'rate = 1000\n[scanner]\nsheets = 3\n' --resolution 300 -x 210 -y 297
wait_for_transcript "sheet 1 fed"
sleep 3
interrupt_scan
[[ $rc == 2 ]] || fail "stalled device: exit code $rc"
grep -qF "Operation was canceled" "$WORK/stderr" || fail "stalled device: not cancelled"
# Generous: the slices are a second each; the transfer timeout is 120 s.
((took <= 30)) || fail "stalled device: the cancel took $took s"
echo "ok: a cancel against a stalled device ended after $took s"

# Ctrl-C while a command's status is a minute late (the command itself has
# taken effect): the cancel reaches the driver, whose wait gives way, and
# scanimage ends within seconds instead of after the status timeout. The
# command is the first of its kind, waited for behind <marker> (a command
# the transcript shows once it has ended); the page is never read.
# Transcript lines are the time, the device and the twelve command bytes:
# E8 is MEDIA CHECK, E6 RESERVE UNIT and E7 RELEASE UNIT, whose last byte
# is the unit (02 the job's, 00 a sheet's).
wait_for_exchange() { # wait_for_exchange <extended regular expression>
  for _ in $(seq 600); do
    ! grep -qE "$1" "$WORK/transcript" 2>/dev/null || return 0
    sleep 0.1
  done
  fail "no exchange $1 in the transcript"
}
late_status_cancel() { # late_status_cancel <name> <command> <nth> <marker>
  start_scan "$(printf '[scanner]\nsheets = 2\n[fault]\ncommand = %s\nnth = %s\ndelay-ms = 60000\n' "$2" "$3")"
  wait_for_exchange "$4"
  sleep 1
  local pid started
  pid=$(descendant "$scan" scanimage) || fail "$1: no scanimage process"
  started=$(date +%s%N)
  kill -INT "$pid"
  wait_scan "$SECONDS"
  took=$((($(date +%s%N) - started) / 1000000))
  [[ $rc != 0 ]] || fail "$1: the scan succeeded"
  grep -qF "Operation was canceled" "$WORK/stderr" || fail "$1: not cancelled: $(tail -3 "$WORK/stderr")"
  # Generous for sanitizer builds: the status timeout is 30 s.
  ((took <= 4000)) || fail "$1: the cancel took $took ms"
  echo "ok: Ctrl-C while the $1 status is late ends scanimage in $took ms"
}
late_status_cancel "feeder check's MEDIA CHECK" MEDIA-CHECK 1 " 001:005 "
late_status_cancel "job's RESERVE UNIT" RESERVE 1 " 001:005 E8 "
grep -qF "[job ends]" "$WORK/transcript" || fail "job's RESERVE UNIT: the job did not end"
late_status_cancel "job's SET WINDOW" SET-WINDOW 1 " 001:005 E6 ([0-9A-F]{2} ){10}02 "
grep -qF "[job ends]" "$WORK/transcript" || fail "job's SET WINDOW: the job did not end"

# The job's closing RELEASE UNIT is late, after the page: scanimage's own
# sane_cancel only asks for the end, and its sane_close ends the job with
# the cancel up, so the late release is cut: the client ends soon after
# the page, exit 0, the page whole. RELEASE UNIT 00 ejects the sheet
# first; the closing one is the second.
start_scan $'[scanner]\nsheets = 1\n[fault]\ncommand = RELEASE\nnth = 2\ndelay-ms = 60000\n'
wait_for_exchange " 001:005 E7 ([0-9A-F]{2} ){10}00 "
started=$(date +%s%N)
wait_scan "$SECONDS"
took=$((($(date +%s%N) - started) / 1000000))
[[ $rc == 0 ]] || fail "closing release: exit code $rc"
((took <= 4000)) || fail "closing release: scanimage ended $took ms after the sheet left"
rm -rf "$WORK/pages" && mkdir "$WORK/pages" && cp "$WORK/page.pnm" "$WORK/pages/page1.pnm"
check_pages --mode gray --size 50x50@100 --sides pattern:1F || fail "closing release: the page"
echo "ok: with the closing RELEASE UNIT's status late, scanimage ends $took ms after the sheet left"

scan_case "scan after a cancel" $'[scanner]\nsheets = 1\n' 0 "Document feeder out of documents" \
  --source "ADF Front" --mode Gray --resolution 100 -x 50 -y 50 -- --mode gray --size 50x50@100 --sides pattern:1F
echo "Ctrl-C cancels a page in scanimage"
