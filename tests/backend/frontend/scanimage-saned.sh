#!/usr/bin/env bash
# Network scanning: saned, on the loopback of a network namespace of this
# test's own (so concurrent runs cannot meet on its port), serves the
# virtual scanner through our backend; scanimage with the net backend scans
# a grey page, a colour page and a two-sheet duplex batch. Each batch's
# pages are byte for byte those of the same scan made directly, and saned
# still serves the next client after each one. A client interrupted with
# Ctrl-C, or killed, mid-page leaves no saned child behind; so does one
# signalled while the job's start waits for the lamp or a late command,
# and it ends within seconds; also on the second driver line while the
# feeder check of page 1, or of page 2 in a batch, waits for a late status.
# A client that stops reading mid-page leaves saned's child idle meanwhile,
# and then gets the whole page. saned runs in a process-id namespace of its
# own, so nothing it starts outlives the test. Every case has a watchdog of
# a few times its own length: a client that hangs fails the test by name.
#   scanimage-saned.sh <ns-run> <backend-dir> <vscan-dir> <driver-library> <image-library>
#                      <line-2 driver-library>
# QTX_LINE2_PRODUCT names the second line's product id.
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$1" "$2" "$3" "$4" "$5"
require_driver_export KWStartScan
# The second line serves the scanners with its own product id.
ln -s "$6" "$WORK/usr-local/lib/sane/$(basename "$6")"
echo "$(basename "$6" .so) 0x3F1D $QTX_LINE2_PRODUCT Sheetfed scanner" >> "$WORK/usr-local/etc/sane.d/DeviceList.conf"

# saned reads our dll.conf and its access list; the client's own folder
# names only the net backend and the daemon's address.
echo localhost > "$WORK/sane.d/saned.conf"
echo 127.0.0.1 >> "$WORK/sane.d/saned.conf"
mkdir "$WORK/net.d"
echo net > "$WORK/net.d/dll.conf"
echo 127.0.0.1 > "$WORK/net.d/net.conf"

# The processes (as this shell sees them) whose process-id namespace is
# <namespace> ("pid:[...]"), one a line; the listing itself excluded.
namespace_processes() {
  ls -l /proc/[0-9]*/ns/pid 2>/dev/null | grep -F -- "-> $1" | sed 's|.* /proc/\([0-9]*\)/ns/pid .*|\1|' |
    grep -vx "$BASHPID" || true
}

# One namespace run: saned in the background, then one scanimage --batch a
# line of $WORK/net-cases (its output folder, then its options), with the
# profile of that case written before it; saned must outlive every client.
# A client or a saned child that overruns its case's watchdog (counted from
# the client's start) is named in $WORK/overrun, and no case runs after it
# (they would meet the device it left), so that a hang fails by name well
# inside CTest's bound.
{ declare -f namespace_processes; cat; } > "$WORK/net-run.sh" <<'INNER'
set -uo pipefail
# Each case's watchdog in seconds: a few times its own length under
# AddressSanitizer on two loaded cores (a client that scans 0.2 s, one
# signalled as its page starts 2 s, one signalled a second after sheet 1
# left 2 s, one signalled 3 s after its start 4 s, the paused client 4 s),
# and 10 s at least for the start of the processes on a busy machine. A
# late feeder check's cases share one bound that leaves room for their own
# checks of the seconds after the signal.
declare -A watchdog=(
  [grey]=10 [colour]=10 [duplex]=10 [ctrl-c]=10 [killed]=10
  [lamp-int]=15 [lamp-kill]=15 [reserve-term]=15
  [check1-int-line1]=15 [check1-kill-line1]=15 [check2-int-line1]=15 [check2-kill-line1]=15
  [check1-int-line2]=15 [check1-kill-line2]=15 [check2-int-line2]=15 [check2-kill-line2]=15
  [paused]=15 [after]=10)
# overran <case> <what did not happen>: the first overrun is kept, with
# the last messages of the case's client.
overran() {
  [[ ! -s $WORK/overrun ]] || return 0
  local messages=$WORK/$1.stderr
  [[ -e $messages ]] || messages=$WORK/net/$1.stderr
  { echo "$1: $2 within the case's ${watchdog[$1]} s watchdog; the client's last messages:"
    tail -5 "$messages"; } > "$WORK/overrun"
}
# within_watchdog <case> <started> <command...>: runs <command> every tenth
# of a second until it succeeds (0) or the case's watchdog, counted from
# <started> (in SECONDS), has ended (1).
within_watchdog() {
  local name=$1 started=$2
  shift 2
  until "$@"; do
    ((SECONDS - started < ${watchdog[$name]})) || return 1
    sleep 0.1
  done
}
ip link set lo up 2>"$WORK/skip-reason" || exit 77
preload=()
[[ -z $SANITIZER_RUNTIME ]] || preload=("LD_PRELOAD=$SANITIZER_RUNTIME")
env "${preload[@]}" saned -l -e -b 127.0.0.1 >"$WORK/saned.log" 2>&1 &
saned_pid=$!
for _ in $(seq 100); do
  ss -Hltn 'sport = :6566' | grep -q . && break
  sleep 0.1
done
rc=0
while IFS='|' read -r out profile options; do
  printf '%b' "$profile" > "$QTX_VSCAN_PROFILE"
  mkdir -p "$out"
  eval "opts=($options)"
  name=$(basename "$out")
  (cd "$out" && SANE_CONFIG_DIR="$WORK/net.d" timeout -s KILL "${watchdog[$name]}" scanimage \
     -d net:127.0.0.1:mardosk_qtxseries:libusb:001:005 "${opts[@]}" \
     --format=pnm --batch="$out/page%d.pnm") >"$out.stdout" 2>"$out.stderr"
  echo $? > "$out.rc"
  [[ $(cat "$out.rc") != 137 ]] || { overran "$name" "the client did not end"; break; }
  kill -0 "$saned_pid" 2>/dev/null || { echo "saned ended after $out" >&2; rc=1; break; }
done < "$WORK/net-cases"

# saned's own children (a service announcement, say) and those of a client:
# the saned processes of this namespace but saned itself, by their process
# ids outside it (/proc is the outer one's, where saned's own id means
# nothing).
children() {
  namespace_processes "$(readlink /proc/self/ns/pid)" | while read -r pid; do
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == saned ]] || continue
    [[ $(awk '/^NSpid:/ { print $NF }' "/proc/$pid/status" 2>/dev/null) == "$saned_pid" ]] || echo "$pid"
  done | sort | tr '\n' ' '
}
own_children=$(children)
# saned's children that were not there at the start: a client's. One of its
# own that ended meanwhile is no client's.
client_children() {
  local pid
  for pid in $(children); do
    [[ " $own_children " == *" $pid "* ]] || echo "$pid"
  done
}
# One client interrupted by <signal> once its page has started, or with
# <profile> <wait> after its start: <wait> seconds, or a second after the
# scanner's transcript shows <wait>; the seconds to its end, its exit code
# and the seconds until saned's child of that client has ended go to
# $WORK/<name>.took, .rc and .child, unless the case overran its watchdog.
interrupted_client() { # interrupted_client <name> <signal> [<profile> <wait>]
  [[ ! -s $WORK/overrun ]] || return 0
  local started=$SECONDS
  printf 'transcript = %s\n%b' "$WORK/$1.transcript" "${3:-rate = 50000\n[scanner]\nsheets = 3\n}" \
    > "$QTX_VSCAN_PROFILE"
  mkdir -p "$WORK/$1"
  (cd "$WORK/$1" && SANE_CONFIG_DIR="$WORK/net.d" exec scanimage -d net:127.0.0.1:mardosk_qtxseries:libusb:001:005 \
     --source "ADF Front" --mode Gray --resolution 100 -x 50 -y 50 --format=pnm \
     --batch="$WORK/$1/page%d.pnm") >"$WORK/$1.stdout" 2>"$WORK/$1.stderr" &
  local client=$!
  if [[ ${4:-} =~ ^[0-9]+$ ]]; then
    sleep "$4"
  else
    local shown=${4:-"[window "} pause=1
    [[ -n ${4:-} ]] || pause=0.3
    within_watchdog "$1" "$started" grep -qF "$shown" "$WORK/$1.transcript" 2>/dev/null ||
      overran "$1" "the scanner's transcript did not show '$shown'"
    sleep "$pause"
  fi
  local signalled=$SECONDS
  kill "-$2" "$client"
  within_watchdog "$1" "$started" client_ended "$client" || overran "$1" "the client did not end after its $2"
  kill -KILL "$client" 2>/dev/null
  wait "$client"
  echo $? > "$WORK/$1.rc"
  echo $((SECONDS - signalled)) > "$WORK/$1.took"
  [[ ! -s $WORK/overrun ]] || return 0
  within_watchdog "$1" "$started" no_client_children ||
    { overran "$1" "saned's child of the client did not end"; return 0; }
  echo $((SECONDS - signalled)) > "$WORK/$1.child"
}
client_ended() { ! kill -0 "$1" 2>/dev/null; }
no_client_children() { [[ -z $(client_children) ]]; }
interrupted_client ctrl-c INT
interrupted_client killed KILL
# Clients signalled 3 s after their start, while the job's start waits
# for the device (a lamp warming up, a late command).
lamp='[scanner]\nsheets = 3\nlamp = not-ready\nlamp-ready-after-ms = 10000\n'
late_reserve='[scanner]\nsheets = 3\n[fault]\ncommand = RESERVE\nnth = 1\ndelay-ms = 60000\n'
interrupted_client lamp-int INT "$lamp" 3
interrupted_client lamp-kill KILL "$lamp" 3
interrupted_client reserve-term TERM "$late_reserve" 3
# Clients signalled while sane_start's feeder check of page 1 (3 s after
# the start), or of page 2 in a batch (a second after sheet 1 left), waits
# for a status a minute late, on both driver lines.
for line in 1 2; do
  product=$LINE1_PRODUCT
  [[ $line == 1 ]] || product=$LINE2_PRODUCT
  for page in 1 2; do
    late_check="product = $product\n[scanner]\nsheets = 3\n[fault]\ncommand = MEDIA-CHECK\nnth = $((2 * page - 1))\n"
    late_check+="delay-ms = 60000\n"
    wait=3
    [[ $page == 1 ]] || wait="sheet 1 ejected"
    interrupted_client "check$page-int-line$line" INT "$late_check" "$wait"
    interrupted_client "check$page-kill-line$line" KILL "$late_check" "$wait"
  done
done
# A client that stops reading mid-page for two seconds (its output blocks
# once it has written the first megabyte of the page), while saned's child
# holds the rest of the page: the child's CPU time over the pause goes to
# $WORK/paused.cpu (in clock ticks), then the client reads on to its end.
paused_client() {
  [[ ! -s $WORK/overrun ]] || return 0
  local started=$SECONDS
  # Socket buffers of this namespace far smaller than the page, so that
  # saned's child holds data it cannot send whatever the host's settings.
  echo "4096 65536 262144" > /proc/sys/net/ipv4/tcp_rmem
  echo "4096 16384 262144" > /proc/sys/net/ipv4/tcp_wmem
  printf 'transcript = %s\n[scanner]\nsheets = 1\n' "$WORK/paused.transcript" > "$QTX_VSCAN_PROFILE"
  (SANE_CONFIG_DIR="$WORK/net.d" timeout -s KILL "${watchdog[paused]}" scanimage \
     -d net:127.0.0.1:mardosk_qtxseries:libusb:001:005 "${paused_options[@]}" --format=pnm 2>"$WORK/paused.stderr" |
     { head -c 1048576; touch "$WORK/paused.reading-paused"
       while [[ ! -e $WORK/paused.resume ]]; do sleep 0.05; done
       cat; } > "$WORK/paused.pnm"
   echo "${PIPESTATUS[0]}" > "$WORK/paused.rc") &
  local client=$! child
  # A client that never pauses is ended by its watchdog, and so pauses.
  within_watchdog paused "$started" test -e "$WORK/paused.reading-paused" || true
  child=$(client_children)
  if [[ $child =~ ^[0-9]+$ && -e $WORK/paused.reading-paused ]]; then
    local before
    before=$(awk '{ print $14 + $15 }' "/proc/$child/stat")
    sleep 2
    echo $(($(awk '{ print $14 + $15 }' "/proc/$child/stat") - before)) > "$WORK/paused.cpu"
  fi
  touch "$WORK/paused.resume"
  wait "$client"
  [[ $(cat "$WORK/paused.rc") != 137 ]] || overran paused "the client did not end"
}
paused_client
# The device was released: the next client scans.
if [[ ! -s $WORK/overrun ]]; then
  printf '[scanner]\nsheets = 1\n' > "$QTX_VSCAN_PROFILE"
  mkdir -p "$WORK/after"
  (cd "$WORK/after" && SANE_CONFIG_DIR="$WORK/net.d" timeout -s KILL "${watchdog[after]}" scanimage \
     -d net:127.0.0.1:mardosk_qtxseries:libusb:001:005 --source "ADF Front" --mode Gray --resolution 100 -x 50 -y 50 \
     --format=pnm --batch="$WORK/after/page%d.pnm") >"$WORK/after.stdout" 2>"$WORK/after.stderr"
  echo $? > "$WORK/after.rc"
  [[ $(cat "$WORK/after.rc") != 137 ]] || overran after "the client did not end"
fi

kill "$saned_pid" 2>/dev/null
wait "$saned_pid" 2>/dev/null
# This shell is the first process of its process-id namespace: whatever
# saned left behind ends with it. What is left is named in the log.
readlink /proc/self/ns/pid > "$WORK/pid-namespace"
namespace_processes "$(cat "$WORK/pid-namespace")" | while read -r pid; do
  [[ $(cat "/proc/$pid/comm" 2>/dev/null) == saned ]] || continue
  echo "left at the end, ended with the namespace: $(cat "/proc/$pid/comm" 2>/dev/null)" >> "$WORK/saned.log"
done
exit $rc
INNER

grey=(--source "ADF Front" --mode Gray --resolution 100 -x 50 -y 50)
# A page larger than the socket buffers between saned and its client.
paused_options=(--source "ADF Front" --mode Gray --resolution 300 -x 210 -y 297)
colour=(--source "ADF Front" --mode Color --resolution 100 -x 50 -y 50)
duplex=(--source "ADF Duplex" --mode Gray --resolution 100 -x 50 -y 50)
one_sheet='[scanner]\nsheets = 1\n'
two_sheets='[scanner]\nsheets = 2\nduplex-arrangement = 4\n'
: > "$WORK/net-cases"
declare -A checks
net_case() { # net_case <name> <profile> <check options> -- <scanimage options...>
  local name=$1 profile=$2 check=$3
  shift 4
  printf '%s|%s|%s\n' "$WORK/net/$name" "$profile" "${*@Q}" >> "$WORK/net-cases"
  checks[$name]=$check
}
net_case grey "$one_sheet" "--mode gray --size 50x50@100 --sides pattern:1F" -- "${grey[@]}"
net_case colour "$one_sheet" "--mode color --size 50x50@100 --sides pattern:1F" -- "${colour[@]}"
net_case duplex "$two_sheets" \
  "--mode gray --size 50x50@100 --sides pattern:1F,pattern:1R,pattern:2F,pattern:2R" -- "${duplex[@]}"

# A skip says why, in the test's output.
skip() {
  echo "SKIPPED: $1${2:+ ($2)}"
  exit 77
}
why=$(unshare --net true 2>&1) || skip "no network namespace can be made here" "unshare --net: $why"
set +e
run_frontend_bare unshare --net --pid --fork --kill-child -- \
  env WORK="$WORK" SANITIZER_RUNTIME="$SANITIZER_RUNTIME" LINE1_PRODUCT="$FRONTEND_PRODUCT" \
  LINE2_PRODUCT="$QTX_LINE2_PRODUCT" bash -c \
  "$(declare -p paused_options); source \"\$WORK/net-run.sh\""
net_rc=$?
set -e
# Every process of the namespace has ended with it.
if [[ -s $WORK/pid-namespace ]]; then
  left=$(namespace_processes "$(cat "$WORK/pid-namespace")")
  [[ -z $left ]] || fail "processes $left of the saned run remain"
fi
if [[ $net_rc == 77 ]]; then
  if [[ -s $WORK/skip-reason ]]; then
    skip "the network namespace has no loopback" "ip link set lo up: $(tr '\n' ' ' < "$WORK/skip-reason" | sed 's/ $//')"
  fi
  skip "no namespace to run saned in" "see ns-run's message above"
fi
[[ ! -s $WORK/overrun ]] || { tail -20 "$WORK/saned.log"; fail "$(cat "$WORK/overrun")"; }
[[ $net_rc == 0 ]] || { tail -20 "$WORK/saned.log"; fail "saned did not serve every client"; }

while IFS='|' read -r out profile options; do
  name=$(basename "$out")
  [[ $(cat "$out.rc") == 0 ]] || { tail -20 "$WORK/saned.log"; cat "$out.stderr"; fail "$name: exit $(cat "$out.rc")"; }
  grep -qF "sane_start: Document feeder out of documents" "$out.stderr" || fail "$name: $(cat "$out.stderr")"
  eval "opts=($options)"
  scan_batch "$(printf '%b' "$profile")" "${opts[@]}"
  [[ $SCAN_RC == 0 ]] || fail "$name: direct scan exit $SCAN_RC"
  read -ra check <<< "${checks[$name]}"
  check_pages "${check[@]}" || fail "$name: direct pages"
  direct=$(ls "$WORK/pages") network=$(ls "$out")
  [[ $direct == "$network" ]] || fail "$name: pages $network over the network, $direct directly"
  for page in $direct; do
    cmp -s "$WORK/pages/$page" "$out/$page" || fail "$name: $page differs from the direct scan"
  done
  echo "ok: $name"
done < "$WORK/net-cases"

# Ctrl-C ends the client, and saned's child of that client ends, within
# the case's watchdog (the page in flight is the only wait); so does the
# child of a killed client, and the device is free for the next one. (The
# net backend reports the interrupted read in its own words.)
grep -qF "trying to stop scanner" "$WORK/ctrl-c.stderr" || fail "Ctrl-C: $(cat "$WORK/ctrl-c.stderr")"
[[ -z $(ls "$WORK/ctrl-c") ]] || fail "Ctrl-C: a page was written"
[[ $(cat "$WORK/after.rc") == 0 ]] || fail "the client after them: exit $(cat "$WORK/after.rc")"
# A signal while the job's start waits for the device: the client ends
# within 5 s (its sane_start has long returned), so does saned's child, and
# the scanner saw the job end (or never saw it begin); no sheet is fed,
# also when the start waits for a late command's status.
declare -A bound=([lamp-int]=5 [lamp-kill]=5 [reserve-term]=5)
for name in lamp-int lamp-kill reserve-term; do
  (($(cat "$WORK/$name.took") <= ${bound[$name]})) || fail "$name: the client took $(cat "$WORK/$name.took") s to end"
  ! grep -qF "[job starts]" "$WORK/$name.transcript" || grep -qF "[job ends]" "$WORK/$name.transcript" ||
    fail "$name: the job was not ended"
  ! grep -qE "\[sheet [0-9]+ fed" "$WORK/$name.transcript" || fail "$name: a sheet was fed"
  echo "ok: $name: the client ends in $(cat "$WORK/$name.took") s, its saned child in $(cat "$WORK/$name.child") s"
done
# A signal while sane_start's feeder check waits for a late status: the
# client that gets Ctrl-C ends within 5 s, the child of a killed one within
# 10 s (sane_start has returned, and the child reads its client's cancel or
# its end); the job is ended and page 1's sheet is the only one fed.
for line in 1 2; do
  for page in 1 2; do
    int=check$page-int-line$line kill=check$page-kill-line$line
    (($(cat "$WORK/$int.took") <= 5)) || fail "$int: the client took $(cat "$WORK/$int.took") s to end"
    for name in "$int" "$kill"; do
      ! grep -qF "[job starts]" "$WORK/$name.transcript" || grep -qF "[job ends]" "$WORK/$name.transcript" ||
        fail "$name: the job was not ended"
      ! grep -qE "\[sheet $page fed" "$WORK/$name.transcript" || fail "$name: sheet $page was fed"
    done
    (($(cat "$WORK/$kill.child") <= 10)) || fail "$kill: saned's child ended $(cat "$WORK/$kill.child") s after the kill"
    echo "ok: page $page's late feeder check, line $line: Ctrl-C ends the client in $(cat "$WORK/$int.took") s," \
      "a killed client's saned child ends in $(cat "$WORK/$kill.child") s"
  done
done
echo "ok: Ctrl-C ends the client in $(cat "$WORK/ctrl-c.took") s (exit $(cat "$WORK/ctrl-c.rc")," \
  "$(grep -F "scanimage: sane_" "$WORK/ctrl-c.stderr" | tail -1)), its saned child in $(cat "$WORK/ctrl-c.child") s"
echo "ok: a killed client's saned child ends in $(cat "$WORK/killed.child") s"
# A client that pauses: saned's child waits idle (a child that kept waking
# on the page-ready descriptor burns the whole two seconds), and the page
# the client gets once it reads on is the direct scan's.
[[ $(cat "$WORK/paused.rc") == 0 ]] || fail "paused client: exit $(cat "$WORK/paused.rc"): $(cat "$WORK/paused.stderr")"
[[ -s $WORK/paused.cpu ]] || fail "paused client: its pause or saned's child was not seen"
ticks=$(getconf CLK_TCK)
(($(cat "$WORK/paused.cpu") * 10 < 3 * ticks)) ||
  fail "paused client: saned's child used $(cat "$WORK/paused.cpu") clock ticks ($ticks a second) in two seconds"
scan_batch "$(printf '[scanner]\nsheets = 1\n')" "${paused_options[@]}"
[[ $SCAN_RC == 0 ]] || fail "paused client: direct scan exit $SCAN_RC"
cmp -s "$WORK/pages/page1.pnm" "$WORK/paused.pnm" || fail "paused client: the page differs from the direct scan"
echo "ok: saned's child used $(cat "$WORK/paused.cpu") clock ticks ($ticks a second) in a client's two-second pause"
echo "saned serves grey, colour and duplex scans equal to direct ones"
