# Sourced by the front-end tests: a test folder that libsane's loader reads
# (dll.conf naming only our backend), the fixed paths the backend reads
# (DeviceList.conf, usb.ids) as test files under ns-run, and the command
# prefix that runs a front-end with the virtual scanner and, in a
# sanitizer build, the sanitizer runtime preloaded into the front-end only.
#
#   frontend_setup <ns-run> <backend-dir> <vscan-dir> <sanitizer-runtime-or-empty>
#   run_frontend <command...>     (inside the namespace, with the test files)

frontend_setup() {
  NS_RUN=$1 BACKEND_DIR=$2 VSCAN_DIR=$3 SANITIZER_RUNTIME=${4:-}
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
  mkdir -p "$WORK/sane.d" "$WORK/usr-local/etc/sane.d" "$WORK/usr-local/lib/sane" "$WORK/usr-share" \
           "$WORK/home"
  echo mardosk_qtxseries > "$WORK/sane.d/dll.conf"
}

run_frontend() {
  local preload=()
  [[ -z $SANITIZER_RUNTIME ]] || preload=("LD_PRELOAD=$SANITIZER_RUNTIME")
  "$NS_RUN" --usr-local "$WORK/usr-local" --usr-share "$WORK/usr-share" --home "$WORK/home" -- \
    env SANE_CONFIG_DIR="$WORK/sane.d" LD_LIBRARY_PATH="$VSCAN_DIR:$BACKEND_DIR" "${preload[@]}" "$@"
}
