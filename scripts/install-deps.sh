#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need
# (only those missing; needs root for apt-get).
#
#   --generation-fonts   also the fonts the orientation tables are measured
#                        from (scripts/regen-tables.sh); no default run
#                        needs them
#   --bench              also the reference tool bench/orientation-vs-osd.sh
#                        compares the orientation detector with; no test
#                        needs it
set -euo pipefail

generation_fonts=0
bench=0
for arg in "$@"; do
  case $arg in
    --generation-fonts) generation_fonts=1 ;;
    --bench) bench=1 ;;
    *) echo "usage: install-deps.sh [--generation-fonts] [--bench]" >&2; exit 2 ;;
  esac
done

packages=(
  g++ cmake ninja-build pkg-config make util-linux
  clang libclang-rt-dev  # the ThreadSanitizer build of test.sh, the fuzz targets
  mold                 # links the test programs
  libusb-dev           # libusb 0.1 API (usb.h)
  libsane-dev          # SANE 1.0 API headers
  sane-utils           # scanimage, saned
  iproute2             # the saned test's private loopback (ip, ss)
  python3 python3-sane python3-pil  # python3-sane front-end test
  valgrind             # memcheck run of scanimage
  libjpeg62-turbo-dev libjpeg-turbo-progs  # reference codec, tests only
  libfreetype-dev fonts-dejavu-core        # glyphs of the test pages
  fonts-noto-core      # held-out faces of the Latin table's quality report
  fonts-liberation2    # the orientation tables' calibration test
  fonts-wqy-microhei   # held-out Chinese faces of the orientation pages and quality reports
  fonts-noto-cjk       # held-out CJK faces of the orientation pages and quality reports
  fonts-vlgothic fonts-nanum  # held-out Japanese and Korean faces of the orientation pages
  libgtest-dev libgmock-dev libbenchmark-dev
  libleptonica-dev     # comparison in the benchmarks only
)
if [[ $generation_fonts -eq 1 ]]; then
  packages+=(
    fonts-urw-base35 fonts-ipafont-gothic fonts-ipafont-mincho
    fonts-arphic-bkai00mp fonts-arphic-bsmi00lp fonts-wqy-zenhei
    fonts-unfonts-core fonts-baekmuk
  )
fi
if [[ $bench -eq 1 ]]; then
  packages+=(tesseract-ocr tesseract-ocr-osd)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [[ $status == installed ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "install-deps: missing packages (run as root to install): ${missing[*]}" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
