#!/usr/bin/env bash
# Wall time a page of `scanimage --batch` through the whole stack (stock
# scanimage, our backend, driver and image library, the virtual scanner at
# full speed with its page cache), for two builds side by side: A4 at
# 300 dpi, grey, from the feeder, on both driver lines. Every sheet shows
# the same picture (sheet 1's pattern, as scanned once by the first build),
# so the virtual scanner draws and encodes it once a run and its own work,
# which a real scanner does in hardware, stays out of the figures
# (--each-sheet draws every sheet's own pattern instead). The runs of the
# builds are interleaved (A B, then B A, ...) so that a machine whose load
# changes weighs on both alike; each line prints the median and the range
# of milliseconds a page, and every run is checked: its pages must be byte
# for byte those of the first build's first run, and the virtual scanner's
# transcript must show each sheet fed once.
#
#   batch-throughput.sh [options] <build-folder> [<build-folder> ...]
#     --sheets N     sheets a run (20)
#     --runs N       runs of each build and line (7)
#     --source S     ADF Front (default), ADF Rear or ADF Duplex
#     --mode M       Gray (default) or Color
#     --lines L      1, 2 or "1 2" (default)
#     --each-sheet   every sheet its own pattern
#
# A build folder is a configured and built tree (targets
# sane-mardosk_qtxseries, qtx-lld-a, Falk-0.9.2015.415, Lumenforge,
# virtual_scanner). Needs what the front-end tests need: the namespace
# runner and scanimage.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
ns_run=$here/../tests/harness/ns-run
. "$here/round-order.sh"
sheets=20 runs=7 source="ADF Front" mode=Gray lines="1 2" each_sheet=no
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --each-sheet) each_sheet=yes; shift; continue ;;
    --sheets) sheets=$2 ;;
    --runs) runs=$2 ;;
    --source) source=$2 ;;
    --mode) mode=$2 ;;
    --lines) lines=$2 ;;
    *) sed -n '2,25p' "$0" >&2; exit 2 ;;
  esac
  shift 2
done
[[ $# -ge 1 ]] || { sed -n '2,25p' "$0" >&2; exit 2; }
builds=()
for b in "$@"; do builds+=("$(realpath "$b")"); done

pages_a_run=$sheets
[[ $source != "ADF Duplex" ]] || pages_a_run=$((2 * sheets))

# Pages go to memory, so the disk does not enter the figures.
work=$(mktemp -d "${TMPDIR:-/dev/shm}/batch-throughput.XXXXXX")
trap 'rm -rf "$work"' EXIT

line_token() { [[ $1 == 1 ]] && echo qtx-lld-a || echo Falk-0.9.2015.415; }
line_product() { [[ $1 == 1 ]] && echo 0x0A01 || echo 0x0B01; }

# One staging folder a build and line, laid out as frontend-env.sh does.
stage() { # stage <build-index> <line>
  local dir=$work/stage-$1-$2 build=${builds[$1]} token
  token=$(line_token "$2")
  mkdir -p "$dir/sane.d" "$dir/usr-local/etc/sane.d" "$dir/usr-local/lib/sane" "$dir/usr-share" "$dir/home" \
    "$dir/pages"
  echo mardosk_qtxseries >"$dir/sane.d/dll.conf"
  ln -sf "$build/driver/$token.so" "$dir/usr-local/lib/sane/$token.so"
  ln -sf "$build/imagelib/libLumenforge.so.0.0.0" "$dir/usr-local/lib/sane/libLumenforge.so.0.0.0"
  echo "$token 0x3F1D $(line_product "$2") Sheetfed scanner" >"$dir/usr-local/etc/sane.d/DeviceList.conf"
  {
    printf 'product = %s\ntranscript = %s\n[scanner]\nsheets = %d\npage-cache = yes\nduplex-arrangement = 4\n' \
      "$(line_product "$2")" "$dir/transcript" "$sheets"
    if [[ $each_sheet == no ]]; then
      for s in $(seq 1 "$sheets"); do printf '[sheet %d]\nfront = %s\nrear = %s\n' "$s" "$picture" "$picture"; done
    fi
  } >"$dir/profile"
}

# Sheet 1's pattern as the first build scans it, for every sheet.
picture=$work/picture.pnm
make_picture() { # make_picture <line>
  sheets=1 each_sheet=yes stage 0 "$1"
  sheets=1 source="ADF Front" pages_a_run=1 scan 0 "$1" >/dev/null
  mv "$work/stage-0-$1/pages/page1.pnm" "$picture"
}

# One batch run: its wall seconds on stdout; the pages' checksums in
# <dir>/sums, the sheets fed in <dir>/fed.
scan() { # scan <build-index> <line>
  local dir=$work/stage-$1-$2 build=${builds[$1]} start end
  rm -f "$dir"/pages/* "$dir/transcript"
  start=$(date +%s.%N)
  "$ns_run" --usr-local "$dir/usr-local" --usr-share "$dir/usr-share" --home "$dir/home" -- \
    env SANE_CONFIG_DIR="$dir/sane.d" LD_LIBRARY_PATH="$build/virtual-scanner:$build/backend" \
    QTX_VSCAN_PROFILE="$dir/profile" scanimage -d mardosk_qtxseries:libusb:001:005 --source "$source" \
    --mode "$mode" --resolution 300 -x 210 -y 297 --format=pnm --batch="$dir/pages/page%d.pnm" \
    >/dev/null 2>"$dir/stderr" || { echo "build ${builds[$1]}, line $2: scanimage failed" >&2; tail -5 "$dir/stderr" >&2; exit 1; }
  end=$(date +%s.%N)
  local count
  count=$(find "$dir/pages" -name 'page*.pnm' | wc -l)
  [[ $count == "$pages_a_run" ]] || { echo "build ${builds[$1]}, line $2: $count pages" >&2; exit 1; }
  (cd "$dir/pages" && for p in $(seq 1 "$count"); do md5sum "page$p.pnm"; done) >"$dir/sums"
  grep -cE "\[sheet [0-9]+ fed" "$dir/transcript" >"$dir/fed" || true
  echo "$end - $start" | bc -l
}

for line in $lines; do
  [[ $each_sheet == yes || -e $picture ]] || make_picture "$line"
  for i in "${!builds[@]}"; do stage "$i" "$line"; done
  # One run of each build first, unmeasured: libraries into the page cache.
  for i in "${!builds[@]}"; do scan "$i" "$line" >/dev/null; done
  cp "$work/stage-0-$line/sums" "$work/reference-$line"
  for run in $(seq 1 "$runs"); do
    for i in $(round_order "$run" "${#builds[@]}"); do
      seconds=$(scan "$i" "$line")
      echo "$seconds" >>"$work/times-$i-$line"
      cmp -s "$work/stage-$i-$line/sums" "$work/reference-$line" ||
        { echo "build ${builds[$i]}, line $line: pages differ from the first build's" >&2; exit 1; }
      [[ $(cat "$work/stage-$i-$line/fed") == "$sheets" ]] ||
        { echo "build ${builds[$i]}, line $line: $(cat "$work/stage-$i-$line/fed") sheets fed" >&2; exit 1; }
    done
  done
  for i in "${!builds[@]}"; do
    python3 - "$work/times-$i-$line" "$pages_a_run" "line $line, ${builds[$i]}" <<'EOF'
import statistics, sys
per_page = sorted(float(t) * 1000 / int(sys.argv[2]) for t in open(sys.argv[1]))
print(f"{sys.argv[3]}: {statistics.median(per_page):.1f} ms a page "
      f"(range {per_page[0]:.1f} to {per_page[-1]:.1f}, {len(per_page)} runs)")
EOF
  done
done
