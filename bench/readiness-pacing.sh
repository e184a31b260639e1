#!/usr/bin/env bash
# The page-ready descriptor's pacing as non-blocking front-ends see it, for
# one or more builds side by side (the rounds interleave the builds, A B,
# then B A, ...; each line prints the median and the range):
#
#   slow reader   readiness_slow_reader on stock libsane, A4 at 150 dpi,
#                 grey, from the feeder: it reads 64 KiB, works --work-ms
#                 (a sleep), selects again. Its wait beyond its own work,
#                 from the first data to the page's end, in per cent of
#                 that work, and its milliseconds in select() meanwhile.
#   slow-down reader  the same reader, but it takes its first 5 pieces at
#                 once (2 ms of work each) and only then works --work-ms
#                 on every piece.
#   alternating reader  the same reader with 32 KiB reads, its work on
#                 the pieces going round one of the --alternating lists
#                 (0,150: a piece at once, one of 150 ms, and again): its
#                 wait beyond its work, its milliseconds in select() and
#                 the longest of those selects.
#   paused client saned, on the loopback of a network namespace of its own
#                 with socket buffers far smaller than the page, serves
#                 scanimage A4 at 300 dpi, grey; the client stops reading
#                 after its first MiB for --pause seconds: saned's child's
#                 CPU (all its threads, from /proc, in clock ticks) over
#                 the pause, in per cent of a core.
#   slow client   the same saned serves the page of the slow reader to a
#                 client that takes 64 KiB every --work-ms: the client's
#                 wait beyond its work, and saned's child's CPU while the
#                 page flows, in per cent of a core.
#   stopped client  the same saned serves scanimage A4 at 300 dpi, grey,
#                 which is stopped (SIGSTOP) once it has read its first
#                 MiB: saned's child's CPU over the first --stop seconds
#                 from the stop, in per cent of a core; then it is
#                 continued and reads the page.
#   idle client   the same saned serves a python3-sane client that starts
#                 a page (A4 at 300 dpi, grey) and reads nothing: saned's
#                 child's CPU over the first --stop seconds from the start.
#
#   readiness-pacing.sh [options] <build-folder> [<build-folder> ...]
#     --rounds N     rounds (3)
#     --work-ms M    a reader's work on each piece (120)
#     --pause S      the paused client's pause in seconds (2)
#     --stop S       how long the stopped client is stopped, and the idle
#                    one waits, in seconds (10)
#     --alternating "L ..."  the alternating readers' lists of work
#                    ("0,150 0,0,150 0,300")
#     --reader P     the readiness_slow_reader program (default: the first
#                    build's bench/readiness_slow_reader)
#
# A build folder holds backend/ (the backend library), driver/qtx-lld-a.so,
# imagelib/libLumenforge.so.0.0.0 and virtual-scanner/ (the stand-in
# libusb), as a configured and built tree does; the reader needs
# -DQTX_BUILD_BENCH=ON. Needs what the saned test needs: the namespace
# runner, unshare, ip, saned, scanimage, and python3-sane for the idle client.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
ns_run=$here/../tests/harness/ns-run
. "$here/round-order.sh"
rounds=3 work_ms=120 pause=2 stop=10 reader="" alternating="0,150 0,0,150 0,300"
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --rounds) rounds=$2 ;;
    --work-ms) work_ms=$2 ;;
    --pause) pause=$2 ;;
    --stop) stop=$2 ;;
    --alternating) alternating=$2 ;;
    --reader) reader=$(realpath "$2") ;;
    *) sed -n '2,53p' "$0" >&2; exit 2 ;;
  esac
  shift 2
done
[[ $# -ge 1 ]] || { sed -n '2,53p' "$0" >&2; exit 2; }
builds=()
for b in "$@"; do builds+=("$(realpath "$b")"); done
[[ -n $reader ]] || reader=${builds[0]}/bench/readiness_slow_reader
[[ -x $reader ]] || { echo "no reader program at $reader" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/dev/shm}/readiness-pacing.XXXXXX")
trap 'rm -rf "$work"' EXIT

device=mardosk_qtxseries:libusb:001:005

# One staging folder a build, laid out as the front-end tests' is.
stage() { # stage <build-index>
  local dir=$work/stage-$1 build=${builds[$1]}
  mkdir -p "$dir/sane.d" "$dir/net.d" "$dir/usr-local/etc/sane.d" "$dir/usr-local/lib/sane" "$dir/usr-share" \
    "$dir/home"
  echo mardosk_qtxseries >"$dir/sane.d/dll.conf"
  printf 'localhost\n127.0.0.1\n' >"$dir/sane.d/saned.conf"
  echo net >"$dir/net.d/dll.conf"
  echo 127.0.0.1 >"$dir/net.d/net.conf"
  ln -sf "$build/driver/qtx-lld-a.so" "$dir/usr-local/lib/sane/qtx-lld-a.so"
  ln -sf "$build/imagelib/libLumenforge.so.0.0.0" "$dir/usr-local/lib/sane/libLumenforge.so.0.0.0"
  echo "qtx-lld-a 0x3F1D 0x0A01 Sheetfed scanner" >"$dir/usr-local/etc/sane.d/DeviceList.conf"
  printf 'product = 0x0A01\n[scanner]\nsheets = 1\n' >"$dir/profile"
}

in_namespace() { # in_namespace <build-index> <command...>
  local dir=$work/stage-$1 build=${builds[$1]}
  shift
  "$ns_run" --usr-local "$dir/usr-local" --usr-share "$dir/usr-share" --home "$dir/home" -- \
    env SANE_CONFIG_DIR="$dir/sane.d" LD_LIBRARY_PATH="$build/virtual-scanner:$build/backend" \
    QTX_VSCAN_PROFILE="$dir/profile" STAGE="$dir" "$@"
}

# The slow reader: "<over_work per cent> <ms in select> <longest select>".
slow_reader() { # slow_reader <build-index> <work-ms>[,...] <bytes> [--first=<pieces>:<ms>]
  local line
  line=$(in_namespace "$1" "$reader" "${@:4}" "$device" "$2" "$3" source="ADF Front" mode=Gray \
    resolution=150 br-x=210 br-y=297) || { echo "build ${builds[$1]}: the slow reader failed" >&2; exit 1; }
  sed -E 's/.*selecting=([0-9.]+) longest=([0-9.]+) over_work=([-0-9.]+).*/\3 \1 \2/' <<<"$line"
}

# saned's part, run inside a network namespace: "<paused client's CPU per
# cent> <slow client's over_work per cent> <slow client's saned CPU per cent>
# <stopped client's CPU per cent> <idle client's CPU per cent>".
cat >"$work/saned-run.sh" <<'INNER'
set -euo pipefail
ip link set lo up
echo "4096 65536 262144" >/proc/sys/net/ipv4/tcp_rmem
echo "4096 16384 262144" >/proc/sys/net/ipv4/tcp_wmem
saned -l -e -b 127.0.0.1 >"$STAGE/saned.log" 2>&1 &
saned_pid=$!
trap 'kill $saned_pid 2>/dev/null; wait $saned_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  ss -Hltn 'sport = :6566' | grep -q . && break
  sleep 0.1
done
child() { # saned's child serving the client
  local pid
  for pid in $(pgrep -P "$saned_pid" -x saned); do echo "$pid"; return; done
}
# The child's CPU time, all its threads (the pacer's and the driver's too),
# in nanoseconds.
ticks=$(getconf CLK_TCK)
cpu_ns() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo -; return; }
  awk -v t="$ticks" '{ sub(/^.*\) /, ""); printf "%.0f\n", ($12 + $13) * 1000000000 / t }' <<<"$stat"
}
# share_over <pid> <seconds>: the process's CPU per cent over that time.
share_over() {
  local before start after end
  before=$(cpu_ns "$1") start=$(date +%s%N)
  sleep "$2"
  after=$(cpu_ns "$1") end=$(date +%s%N)
  echo "100 * ($after - $before) / ($end - $start)" | bc -l
}
client=(env SANE_CONFIG_DIR="$STAGE/net.d" scanimage -d "net:127.0.0.1:$DEVICE" --source "ADF Front" --mode Gray
        -x 210 -y 297 --format=pnm)

# A client that stops reading after its first MiB.
rm -f "$STAGE/paused" "$STAGE/resume"
("${client[@]}" --resolution 300 2>"$STAGE/paused.stderr" |
   { head -c 1048576 >/dev/null; touch "$STAGE/paused"
     while [[ ! -e $STAGE/resume ]]; do sleep 0.05; done
     cat >/dev/null; }) &
paused_client=$!
for _ in $(seq 600); do [[ ! -e $STAGE/paused ]] || break; sleep 0.05; done
pid=$(child)
[[ -e $STAGE/paused && -n $pid ]] || { echo "the paused client did not pause: $(cat "$STAGE/paused.stderr")" >&2; exit 1; }
paused_share=$(share_over "$pid" "$PAUSE")
touch "$STAGE/resume"
wait "$paused_client"
for _ in $(seq 100); do [[ -n $(child) ]] || break; sleep 0.05; done

# A client that takes 64 KiB every WORK_MS; saned's child's CPU is read
# every 20 ms while the page flows.
rm -f "$STAGE/first-byte"
("${client[@]}" --resolution 150 2>"$STAGE/slow.stderr" |
   python3 -c '
import os, sys, time
work, flag = int(sys.argv[1]) / 1000, sys.argv[2]
first = slept = None
while True:
    got = 0
    while got < 65536:
        data = os.read(0, 65536 - got)
        if not data:
            break
        got += len(data)
    if first is None:
        first, slept = time.monotonic(), 0.0
        open(flag, "w").close()
    if got < 65536:
        break
    t = time.monotonic()
    time.sleep(work)
    slept += time.monotonic() - t
span = time.monotonic() - first
print(100 * (span - slept) / slept)
' "$WORK_MS" "$STAGE/first-byte" >"$STAGE/slow.over") &
slow_client=$!
for _ in $(seq 600); do [[ ! -e $STAGE/first-byte ]] || break; sleep 0.02; done
pid=$(child)
[[ -e $STAGE/first-byte && -n $pid ]] || { echo "the slow client got no data: $(cat "$STAGE/slow.stderr")" >&2; exit 1; }
first_cpu=$(cpu_ns "$pid") first_time=$(date +%s%N) last_cpu=$first_cpu last_time=$first_time
while kill -0 "$slow_client" 2>/dev/null; do
  now_cpu=$(cpu_ns "$pid")
  [[ $now_cpu != - ]] || break
  last_cpu=$now_cpu last_time=$(date +%s%N)
  sleep 0.02
done
wait "$slow_client"
slow_share=$(echo "100 * ($last_cpu - $first_cpu) / ($last_time - $first_time)" | bc -l)

# A client stopped once it has read its first MiB (and what its output
# pipe holds): saned's child's CPU from the stop on; then it is continued.
rm -f "$STAGE/stopped.share" "$STAGE/stopped.fifo"
for _ in $(seq 100); do [[ -n $(child) ]] || break; sleep 0.05; done
mkfifo "$STAGE/stopped.fifo"
"${client[@]}" --resolution 300 >"$STAGE/stopped.fifo" 2>"$STAGE/stopped.stderr" &
stopped_client=$!
{ head -c 1048576 >/dev/null; pid=$(child); kill -STOP "$stopped_client"
  [[ -z $pid ]] || share_over "$pid" "$STOP" >"$STAGE/stopped.share"
  kill -CONT "$stopped_client"; cat >/dev/null; } <"$STAGE/stopped.fifo" &
stopped_output=$!
wait "$stopped_output" || true
wait "$stopped_client" || true
[[ -s $STAGE/stopped.share ]] || { echo "the client was not stopped: $(cat "$STAGE/stopped.stderr")" >&2; exit 1; }

# A python3-sane client that starts a page and reads nothing: saned's
# child's CPU from the start on; then it cancels.
rm -f "$STAGE/started" "$STAGE/idle.done"
for _ in $(seq 100); do [[ -n $(child) ]] || break; sleep 0.05; done
env SANE_CONFIG_DIR="$STAGE/net.d" /usr/bin/python3 -c '
import os, sane, sys, time
sane.init()
dev = sane.open(sys.argv[1])
dev.source, dev.mode, dev.resolution, dev.br_x, dev.br_y = "ADF Front", "Gray", 300, 210, 297
dev.start()
open(sys.argv[2], "w").close()
while not os.path.exists(sys.argv[3]):
    time.sleep(0.05)
dev.cancel()
dev.close()
' "net:127.0.0.1:$DEVICE" "$STAGE/started" "$STAGE/idle.done" 2>"$STAGE/idle.stderr" &
idle_client=$!
for _ in $(seq 600); do [[ ! -e $STAGE/started ]] || break; sleep 0.01; done
pid=$(child)
[[ -e $STAGE/started && -n $pid ]] || { echo "the idle client did not start: $(cat "$STAGE/idle.stderr")" >&2; exit 1; }
idle_share=$(share_over "$pid" "$STOP")
touch "$STAGE/idle.done"
wait "$idle_client"
echo "$paused_share $(cat "$STAGE/slow.over") $slow_share $(cat "$STAGE/stopped.share") $idle_share"
INNER

saned_figures() { # saned_figures <build-index>
  in_namespace "$1" unshare --net -- env DEVICE="$device" PAUSE="$pause" STOP="$stop" WORK_MS="$work_ms" \
    bash "$work/saned-run.sh" || { echo "build ${builds[$1]}: the saned run failed" >&2; exit 1; }
}

for i in "${!builds[@]}"; do stage "$i"; done
for round in $(seq 1 "$rounds"); do
  for i in $(round_order "$round" "${#builds[@]}"); do
    slow_reader "$i" "$work_ms" 65536 >>"$work/reader-$i"
    slow_reader "$i" "$work_ms" 65536 --first=5:2 >>"$work/slowdown-$i"
    for list in $alternating; do
      echo "$list $(slow_reader "$i" "$list" 32768)" >>"$work/alternating-$i"
    done
    saned_figures "$i" >>"$work/saned-$i"
  done
done

for i in "${!builds[@]}"; do
  python3 - "$work/reader-$i" "$work/saned-$i" "${builds[$i]}" "$work_ms" "$pause" "$work/slowdown-$i" "$stop" \
    "$work/alternating-$i" <<'EOF'
import statistics, sys
reader = [list(map(float, l.split())) for l in open(sys.argv[1])]
saned = [list(map(float, l.split())) for l in open(sys.argv[2])]
slowdown = [list(map(float, l.split())) for l in open(sys.argv[6])]
alternating = {}
for l in open(sys.argv[8]):
    name, *values = l.split()
    alternating.setdefault(name, []).append(list(map(float, values)))
def figure(values, unit):
    v = sorted(values)
    return f"{statistics.median(v):.1f}{unit} (range {v[0]:.1f} to {v[-1]:.1f})"
print(f"{sys.argv[3]}, {len(reader)} rounds, work {sys.argv[4]} ms a piece:")
print(f"  slow reader: waited {figure([r[0] for r in reader], ' %')} beyond its work, "
      f"{figure([r[1] for r in reader], ' ms')} in select()")
print(f"  slow-down reader: waited {figure([r[0] for r in slowdown], ' %')} beyond its work, "
      f"{figure([r[1] for r in slowdown], ' ms')} in select()")
for name, runs in alternating.items():
    print(f"  alternating reader {name} ms: waited {figure([r[0] for r in runs], ' %')} beyond its work, "
          f"{figure([r[1] for r in runs], ' ms')} in select(), the longest {figure([r[2] for r in runs], ' ms')}")
print(f"  paused client, {sys.argv[5]} s: saned's child used {figure([s[0] for s in saned], ' %')} of a core")
print(f"  slow client: waited {figure([s[1] for s in saned], ' %')} beyond its work; "
      f"saned's child used {figure([s[2] for s in saned], ' %')} of a core")
print(f"  stopped client, first {sys.argv[7]} s: saned's child used {figure([s[3] for s in saned], ' %')} of a core")
print(f"  idle client, first {sys.argv[7]} s: saned's child used {figure([s[4] for s in saned], ' %')} of a core")
EOF
done
