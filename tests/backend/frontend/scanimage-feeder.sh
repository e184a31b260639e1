#!/usr/bin/env bash
# Feeder batches through the stock scanimage and the whole stack: sides in
# order for each source (every page's label names its sheet and side),
# multifeeds with and without the ultrasonic sensor, and paper jams, each
# ending the batch with the status the user sees.
#   scanimage-feeder.sh <ns-run> <backend-dir> <vscan-dir> <driver-library> <image-library>
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$@"
require_driver_export KWStartScan

sheets() { # sheets <count> [<sheet-2 line>]
  printf '[scanner]\nsheets = %s\nduplex-arrangement = 4\n' "$1"
  [[ -z ${2:-} ]] || printf '[sheet 2]\n%s\n' "$2"
}
page=(--mode Gray --resolution 100 -x 50 -y 50)
check=(--mode gray --size 50x50@100)
ends="Document feeder out of documents"
jammed="Document feeder jammed"
# A stop in the page in flight is reported by the read that waits for it.
jammed_in_page="sane_read: $jammed"

scan_case "five sheets, front" "$(sheets 5)" 0 "$ends" --source "ADF Front" "${page[@]}" -- \
  "${check[@]}" --sides pattern:1F,pattern:2F,pattern:3F,pattern:4F,pattern:5F
scan_case "five sheets, duplex" "$(sheets 5)" 0 "$ends" --source "ADF Duplex" "${page[@]}" -- \
  "${check[@]}" --sides pattern:1F,pattern:1R,pattern:2F,pattern:2R,pattern:3F,pattern:3R,pattern:4F,pattern:4R,pattern:5F,pattern:5R
scan_case "five sheets, rear" "$(sheets 5)" 0 "$ends" --source "ADF Rear" "${page[@]}" -- \
  "${check[@]}" --sides pattern:1R,pattern:2R,pattern:3R,pattern:4R,pattern:5R
# Every feeder check answers 600 ms late: the empty feeder after the last
# sheet is still sane_start's answer, and no fourth page is begun.
late_checks=$(printf '%s\n[fault]\ncommand = MEDIA-CHECK\nnth = 0\ndelay-ms = 600\n' "$(sheets 3)")
scan_case "three sheets, every feeder check late" "$late_checks" 0 "$ends" --source "ADF Front" "${page[@]}" -- \
  "${check[@]}" --sides pattern:1F,pattern:2F,pattern:3F
grep -qF "Batch terminated, 3 pages scanned" "$WORK/stderr" || fail "three sheets, every feeder check late: not 3 pages"
# The same with every check 700 ms and every release (the eject) 100 ms
# late: the eject before the next page's check does not use the time that
# sane_start gives the check's answer.
late_eject=$(printf '%s\n[fault]\ncommand = RELEASE\nnth = 0\ndelay-ms = 100\n' \
  "$(printf '%s\n[fault]\ncommand = MEDIA-CHECK\nnth = 0\ndelay-ms = 700\n' "$(sheets 3)")")
scan_case "three sheets, every feeder check and eject late" "$late_eject" 0 "$ends" --source "ADF Front" \
  "${page[@]}" -- "${check[@]}" --sides pattern:1F,pattern:2F,pattern:3F
grep -qF "Batch terminated, 3 pages scanned" "$WORK/stderr" ||
  fail "three sheets, every feeder check and eject late: not 3 pages"
# The feeder check after sheet 1 gets no answer: a check that failed says
# nothing of the paper, so the batch goes on and the empty feeder after the
# last sheet is still sane_start's answer.
stalled_check=$(printf '%s\n[fault]\ncommand = MEDIA-CHECK\nnth = 3\nstall = yes\n' "$(sheets 3)")
scan_case "three sheets, the check after sheet 1 stalls" "$stalled_check" 0 "$ends" --source "ADF Front" "${page[@]}" -- \
  "${check[@]}" --sides pattern:1F,pattern:2F,pattern:3F
grep -qF "Batch terminated, 3 pages scanned" "$WORK/stderr" || fail "the check after sheet 1 stalls: not 3 pages"
# A double feed seen during the page keeps the page (it is whole) but ends
# the batch as jammed: the sheet fed with it was never imaged, and the
# sheet after it is not scanned.
multifeed_page=$(sheets 3 "event = front 1 multifeed")
scan_case "multifeed in the page" "$multifeed_page" 6 "$jammed" --source "ADF Front" "${page[@]}" --ultrasonic Enable -- \
  "${check[@]}" --sides pattern:1F,pattern:2F
grep -qF "[event: multifeed]" "$WORK/transcript" || fail "the scanner saw no multifeed"
# The job ends with the double-fed sheet: the sheet behind it stays in the
# feeder, at full speed as at a page a second.
no_feed_after_sheet_2() { # no_feed_after_sheet_2 <name>
  grep -qF "sheet 2 fed" "$WORK/transcript" || fail "$1: sheet 2 was not fed"
  ! grep -qE "sheet [3-9]+ fed|sheet [0-9]{2,} fed" "$WORK/transcript" || fail "$1: a sheet was fed after the double feed"
}
no_feed_after_sheet_2 "multifeed in the page"
# Paced: each read the driver asks for takes the scanner two seconds, so
# every read waits across the driver's one-second slices.
scan_case "multifeed in the page, paced" "$(printf 'rate = 131072\n%s' "$(sheets 10 "event = front 1 multifeed")")" 6 \
  "$jammed" --source "ADF Front" "${page[@]}" --ultrasonic Enable -- "${check[@]}" --sides pattern:1F,pattern:2F
no_feed_after_sheet_2 "multifeed in the page, paced"
grep -qF "bulk read timed out" "$WORK/transcript" || fail "multifeed in the page, paced: no read waited past a slice"
# Without the ultrasonic sensor the scanner does not see it.
scan_case "multifeed unseen" "$multifeed_page" 0 "$ends" --source "ADF Front" "${page[@]}" --ultrasonic Disable -- \
  "${check[@]}" --sides pattern:1F,pattern:2F,pattern:3F
! grep -qF "[event: multifeed]" "$WORK/transcript" || fail "multifeed seen with the sensor off"
# A multifeed as the sheet is fed ends the page with the multifeed alone.
scan_case "multifeed at feeding" "$(sheets 3 "event = reserve multifeed")" 6 "$jammed_in_page" \
  --source "ADF Front" "${page[@]}" --ultrasonic Enable -- "${check[@]}" --sides pattern:1F

scan_case "jam in the page" "$(sheets 3 "event = front 1 jam")" 6 "$jammed_in_page" --source "ADF Front" "${page[@]}" -- \
  "${check[@]}" --sides pattern:1F
scan_case "jam at feeding" "$(sheets 3 "event = reserve jam")" 6 "$jammed_in_page" --source "ADF Front" "${page[@]}" -- \
  "${check[@]}" --sides pattern:1F
scan_case "jam at ejecting" "$(sheets 3 "event = release jam")" 6 "$jammed" --source "ADF Front" "${page[@]}" -- \
  "${check[@]}" --sides pattern:1F,pattern:2F
scan_case "jam in a rear page" "$(sheets 3 "event = rear 1 jam")" 6 "$jammed_in_page" --source "ADF Duplex" "${page[@]}" -- \
  "${check[@]}" --sides pattern:1F,pattern:1R,pattern:2F
# A skew stops the paper like a jam, in the page or at ejecting; so does a
# sheet that vanishes in the middle of its page (more wait in the feeder):
# out of documents is only an empty feeder between sheets.
scan_case "skew in the page" "$(sheets 3 "event = front 1 skew")" 6 "$jammed_in_page" --source "ADF Front" "${page[@]}" -- \
  "${check[@]}" --sides pattern:1F
scan_case "skew at ejecting" "$(sheets 3 "event = release skew")" 6 "$jammed" --source "ADF Front" "${page[@]}" -- \
  "${check[@]}" --sides pattern:1F,pattern:2F
scan_case "no paper in the page" "$(sheets 3 "event = front 1 no-paper")" 6 "$jammed_in_page" --source "ADF Front" \
  "${page[@]}" -- "${check[@]}" --sides pattern:1F
echo "scanimage feeder batches end as the sheets and the scanner say"
