#!/usr/bin/env bash
# The orientation detector beside Tesseract's orientation and script
# detection, on the same pages: the 64 held-out pages, the same at 200 dpi
# and skewed by 1.5 and 3 degrees either way, and the wider set
# orientation_bench --write-pages writes (PBM, PGM, PPM in a temporary
# folder). Prints per script a confusion table turn x answer for each tool
# (pages without an answer under "none", counted wrong), the accuracy and
# the median milliseconds per page: the detector's thread CPU time, and
# Tesseract's wall time with its process start, as it is used. Tesseract's
# answers are a reference, not ground truth. Nothing here runs in CI.
#
#   bench/orientation-vs-osd.sh [BUILD_DIR] [-j N] [--keep]
#
# BUILD_DIR (default build/plain) must be configured with
# -DQTX_BUILD_BENCH=ON and hold orientation_bench. -j N runs N Tesseract
# processes at once (each with OMP_THREAD_LIMIT=1; default 1, the timing
# figure is fairest so). --keep leaves the pages folder.
set -euo pipefail

build=build/plain
jobs=1
keep=0
while [[ $# -gt 0 ]]; do
  case $1 in
    -j) jobs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -*) echo "usage: orientation-vs-osd.sh [BUILD_DIR] [-j N] [--keep]" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "orientation-vs-osd: -j needs a positive count" >&2; exit 2; }

if ! command -v tesseract > /dev/null || ! tesseract --list-langs 2>/dev/null | grep -qx osd; then
  echo "orientation-vs-osd: needs the packages tesseract-ocr and tesseract-ocr-osd" \
       "(scripts/install-deps.sh --bench)" >&2
  exit 1
fi
bench=$build/bench/orientation_bench
if [[ ! -x $bench ]]; then
  echo "orientation-vs-osd: no $bench (configure with -DQTX_BUILD_BENCH=ON and build" \
       "orientation_bench)" >&2
  exit 1
fi

pages=$(mktemp -d -t orientation-vs-osd.XXXXXX)
if [[ $keep -eq 1 ]]; then
  echo "orientation-vs-osd: pages kept in $pages"
else
  trap 'rm -rf "$pages"' EXIT
fi
echo "orientation-vs-osd: writing the pages ..."
"$bench" --write-pages="$pages"

python3 - "$pages" "$jobs" <<'EOF'
import concurrent.futures, os, re, statistics, subprocess, sys, time

folder, jobs = sys.argv[1], int(sys.argv[2])
TURNS = (0, 90, 180, 270)
env = dict(os.environ, OMP_THREAD_LIMIT="1")

pages = []
with open(os.path.join(folder, "pages.txt")) as manifest:
    for line in manifest:
        f, script, face, kind, turn, dpi, ours, ms, degrees = line.split()
        pages.append(dict(file=f, script=script, face=face.replace("_", " "), set=kind,
                          turn=int(turn), dpi=int(dpi),
                          ours=None if ours == "none" else int(ours) % 360, ours_ms=float(ms), degrees=degrees))

def osd(page):
    start = time.perf_counter()
    run = subprocess.run(["tesseract", os.path.join(folder, page["file"]), "stdout",
                          "--psm", "0", "--dpi", str(page["dpi"])],
                         capture_output=True, text=True, env=env)
    seconds = time.perf_counter() - start
    m = re.search(r"Orientation in degrees: (\d+)", run.stdout)
    return (int(m.group(1)) % 360 if m else None), seconds * 1e3, run.stdout + run.stderr

# Calibration: the upright and the quarter-turned DejaVu Serif page.
for turn in (0, 90):
    page = next(p for p in pages if p["set"] == "grey" and p["face"] == "DejaVu Serif"
                and p["turn"] == turn)
    answer, _, text = osd(page)
    if answer != turn:
        sys.exit(f"orientation-vs-osd: calibration failed: {page['file']} (turned {turn}) "
                 f"read {answer if answer is not None else 'nothing'}; Tesseract said:\n{text}")
print("orientation-vs-osd: calibration: upright 0, quarter-turned 90 as expected")

with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for page, (answer, ms, _) in zip(pages, pool.map(osd, pages)):
        page["osd"], page["osd_ms"] = answer, ms

def table(rows, key):
    out = ["    turn \\ answer     0    90   180   270  none"]
    right = 0
    for turn in TURNS:
        counts = dict.fromkeys(TURNS + (None,), 0)
        for p in rows:
            if p["turn"] == turn:
                a = p[key]
                counts[a if a in TURNS else None] += 1
                right += a == turn
        out.append(f"    {turn:13d} " + " ".join(f"{counts[c]:5d}" for c in TURNS + (None,)))
    return out, right

def report(title, rows):
    print(f"\n== {title}: {len(rows)} pages")
    totals = {"ours": 0, "osd": 0}
    for script in dict.fromkeys(p["script"] for p in rows):
        mine = [p for p in rows if p["script"] == script]
        ours_ms = sorted(p["ours_ms"] for p in mine)
        osd_ms = sorted(p["osd_ms"] for p in mine)
        print(f"\n{script} ({len(mine)} pages)")
        for key, name, ms in (("ours", "this detector", ours_ms), ("osd", "Tesseract OSD", osd_ms)):
            lines, right = table(mine, key)
            totals[key] += right
            timing = (f"mean {statistics.mean(ms):.1f}, median {statistics.median(ms):.1f}, "
                      f"max {max(ms):.1f} ms" if key == "ours" else
                      f"median {statistics.median(ms):.1f} ms")
            print(f"  {name}: {right}/{len(mine)} right ({100 * right / len(mine):.1f} %), {timing}")
            print("\n".join(lines))
    print(f"\n  all scripts: this detector {totals['ours']}/{len(rows)}, "
          f"Tesseract OSD {totals['osd']}/{len(rows)}")
    misses = [p for p in rows if p["ours"] != p["turn"]]
    for p in misses:
        print(f"  miss (this detector): {p['file']} {p['face']} turned {p['turn']}: "
              f"{p['ours'] if p['ours'] is not None else 'none'} ({p['degrees']} in whole degrees)")

report("the 64 held-out pages", [p for p in pages if p["set"] == "grey"])
SETS = (("grey200", "at 200 dpi"), ("skew+1.5", "skewed +1.5 degrees"),
        ("skew-1.5", "skewed -1.5 degrees"), ("skew+3", "skewed +3 degrees"),
        ("skew-3", "skewed -3 degrees"))
for name, title in SETS:
    report(f"the 64 held-out pages {title}", [p for p in pages if p["set"] == name])
report("the wider set", pages)

print("\n== the 64 held-out pages, right answers (this detector / Tesseract OSD)")
for name, title in (("grey", "straight, 300 dpi"),) + SETS:
    rows = [p for p in pages if p["set"] == name]
    ours = sum(p["ours"] == p["turn"] for p in rows)
    osd = sum(p["osd"] == p["turn"] for p in rows)
    print(f"  {title:22s} {ours:2d}/{len(rows)}  {osd:2d}/{len(rows)}")
EOF
