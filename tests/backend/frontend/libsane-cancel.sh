#!/usr/bin/env bash
# The table of cancels through libsane's loader (LibsaneCancelTest.cpp), in
# a namespace of its own: the device list names a first-line and a
# second-line driver build, each for its own product id, so that a row
# picks its line by the product id of the virtual scanner it loads.
#   libsane-cancel.sh <ns-run> <backend-dir> <vscan-dir> <line-1 driver> <image-library>
#                     <line-2 driver> <program> [program options...]
# QTX_LINE2_PRODUCT names the second line's product id.
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$1" "$2" "$3" "$4" "$5"
line2=$6 program=$7
shift 7
ln -s "$line2" "$WORK/usr-local/lib/sane/$(basename "$line2")"
echo "$(basename "$line2" .so) 0x3F1D $QTX_LINE2_PRODUCT Sheetfed scanner" >> "$WORK/usr-local/etc/sane.d/DeviceList.conf"
export QTX_LINE1_PRODUCT=$FRONTEND_PRODUCT QTX_LINE2_PRODUCT
# The program carries its own sanitizer runtime, if any.
set +e
run_frontend_bare "$program" "$@"
rc=$?
set -e
[[ $rc != 77 ]] || { echo "no mount namespace here"; exit 77; }
exit $rc
