# Sourced by the front-end tests: a test folder that libsane's loader reads
# (dll.conf naming only our backend), the fixed paths the backend reads
# (DeviceList.conf, usb.ids) as test files under ns-run, and the command
# prefix that runs a front-end with the virtual scanner and, in a
# sanitizer build, the runtime named by QTX_FRONTEND_PRELOAD preloaded into
# the front-end only.
#
#   frontend_setup <ns-run> <backend-dir> <vscan-dir> [<driver-library> <image-library>]
#                                 DeviceList.conf names the driver library by
#                                 its stem (qtx-lld-a without one) with the
#                                 product id QTX_FRONTEND_PRODUCT (0x0A01)
#   run_frontend <command...>     (inside the namespace, with the test files)
#   run_frontend_bare <command...>
#                                 the same without the sanitizer runtime
#   run_python <script> <args...> (Debian's python3 with python3-sane)
#   write_profile <profile>       the virtual scanner's profile, product id
#                                 as in the device list unless it names one
#   driver_log_on                 the driver logs at level 1 into $WORK/drvlog
#                                 (shown as /tmp/DrvLog inside the namespace)
#   scan_batch <profile> <scanimage options...>
#                                 one scanimage --batch run on the virtual
#                                 scanner loaded with <profile>
#   check_pages <pagecheck.py check options...>
#   scan_case <name> <profile> <exit code> <last message> <scanimage options...> -- <check options...>
#                                 scan_batch, then the exit code, the
#                                 batch's last message (sane_start's, or
#                                 sane_read's when it starts "sane_read: ")
#                                 and the pages

frontend_setup() {
  NS_RUN=$1 BACKEND_DIR=$2 VSCAN_DIR=$3 SANITIZER_RUNTIME=${QTX_FRONTEND_PRELOAD:-}
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
  mkdir -p "$WORK/sane.d" "$WORK/usr-local/etc/sane.d" "$WORK/usr-local/lib/sane" "$WORK/usr-share" \
           "$WORK/home"
  echo mardosk_qtxseries > "$WORK/sane.d/dll.conf"
  # The driver build and the image library where the backend looks first.
  DRIVER_LIBRARY=${4:-}
  [[ -z ${4:-} ]] || ln -s "$4" "$WORK/usr-local/lib/sane/$(basename "$4")"
  [[ -z ${5:-} ]] || ln -s "$5" "$WORK/usr-local/lib/sane/libLumenforge.so.0.0.0"
  # The model token is the library's name without ".so".
  local token=qtx-lld-a
  [[ -z ${4:-} ]] || token=$(basename "$4" .so)
  FRONTEND_PRODUCT=${QTX_FRONTEND_PRODUCT:-0x0A01}
  echo "$token 0x3F1D $FRONTEND_PRODUCT Sheetfed scanner" > "$WORK/usr-local/etc/sane.d/DeviceList.conf"
  export QTX_VSCAN_PROFILE=$WORK/profile
  : > "$QTX_VSCAN_PROFILE"
}

# Exits as skipped when the driver build does not open devices yet.
require_driver_export() { # require_driver_export <name>
  if ! nm -D --defined-only "$DRIVER_LIBRARY" | awk '{ print $3 }' | grep -qx "$1"; then
    echo "the driver does not export $1 yet"
    exit 77
  fi
}

# Fails the test with the front-end's error output.
fail() {
  echo "FAILED: $*"
  [[ ! -s $WORK/stderr ]] || tail -40 "$WORK/stderr"
  exit 1
}

run_frontend() {
  local preload=()
  [[ -z $SANITIZER_RUNTIME ]] || preload=("LD_PRELOAD=$SANITIZER_RUNTIME")
  run_frontend_bare env "${preload[@]}" "$@"
}

# As run_frontend, without the sanitizer runtime: for a wrapper that
# preloads it into the front-ends it starts itself.
run_frontend_bare() {
  local drvlog=()
  [[ -z ${DRVLOG_DIR:-} ]] || drvlog=(--drvlog "$DRVLOG_DIR")
  "$NS_RUN" "${drvlog[@]}" --usr-local "$WORK/usr-local" --usr-share "$WORK/usr-share" --home "$WORK/home" -- \
    env SANE_CONFIG_DIR="$WORK/sane.d" LD_LIBRARY_PATH="$VSCAN_DIR:$BACKEND_DIR" "$@"
}

run_python() {
  [[ -n $SANITIZER_RUNTIME ]] || { run_frontend /usr/bin/python3 "$@"; return; }
  # Python's own allocations outlive the interpreter on purpose, so a
  # sanitizer report (exit 86) fails only with an error or a leak of ours.
  local rc=0
  rm -f "$WORK"/sanitizer.*
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:exitcode=86:fast_unwind_on_malloc=0:log_path=$WORK/sanitizer" \
    run_frontend /usr/bin/python3 "$@" || rc=$?
  if [[ $rc == 86 ]]; then
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/own-leaks.py" "${QTX_SOURCE_DIR:-/nonexistent}" \
      "$WORK"/sanitizer.* >&2 && rc=0
  fi
  return $rc
}

# Loads the virtual scanner with <profile>; its scanners have the product id
# of the device list unless the profile names another.
write_profile() { # write_profile <profile>
  printf 'product = %s\n%s\n' "$FRONTEND_PRODUCT" "$1" > "$QTX_VSCAN_PROFILE"
}

# The driver trusts only a log folder that others cannot write.
driver_log_on() {
  DRVLOG_DIR=$WORK/drvlog
  mkdir -p -m 0700 "$DRVLOG_DIR"
  printf 'DebugLevel 1\n' > "$DRVLOG_DIR/Debug.conf"
  chmod 0600 "$DRVLOG_DIR/Debug.conf"
}

# The pages go to $WORK/pages/page1.pnm, page2.pnm, ...; the exit code is
# left in SCAN_RC, the front-end's messages in $WORK/stderr and the
# virtual scanner's transcript in $WORK/transcript. The scanners have the
# product id of the device list unless the profile names another.
scan_batch() {
  write_profile "$(printf 'transcript = %s\n%s' "$WORK/transcript" "$1")"
  shift
  rm -rf "$WORK/pages" "$WORK/transcript"
  mkdir "$WORK/pages"
  set +e
  (cd "$WORK" && run_frontend timeout 120 scanimage -d mardosk_qtxseries:libusb:001:005 "$@" \
     --format=pnm --batch="$WORK/pages/page%d.pnm") >"$WORK/stdout" 2>"$WORK/stderr"
  SCAN_RC=$?
  set -e
  [[ $SCAN_RC != 77 ]] || { echo "no mount namespace here"; exit 77; }
}

check_pages() {
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/pagecheck.py" check "$WORK/pages" "$@"
}

scan_case() {
  local name=$1 profile=$2 rc=$3 message=$4
  shift 4
  local options=()
  while [[ $1 != -- ]]; do options+=("$1"); shift; done
  shift
  scan_batch "$profile" "${options[@]}"
  [[ $SCAN_RC == "$rc" ]] || fail "$name: scanimage exit code $SCAN_RC, expected $rc"
  # A failure of the page in flight comes from the first sane_read.
  case $message in
    sane_read:*) message="scanimage: $message" ;;
    *) message="scanimage: sane_start: $message" ;;
  esac
  grep -qF "$message" "$WORK/stderr" || fail "$name: no '$message'"
  check_pages "$@" || fail "$name"
  echo "ok: $name"
}
