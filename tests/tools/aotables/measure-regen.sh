#!/bin/sh
# measure-regen.sh AOTABLES TABLE COMMITTED [G:FIRST-LAST]
# Measures TABLE (only those rows when given) into a temporary folder and
# compares the bytes with COMMITTED; with COMMITTED "-" measures a second
# time and compares the two runs. On a difference prints the first
# differing line and the font packages' versions, as the first file
# records them and as installed.
set -eu
tool=$1
table=$2
committed=$3
rows=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
measure() {
    mkdir "$work/$1"
    if [ -n "$rows" ]; then
        "$tool" measure "$table" --out "$work/$1" --rows "$rows"
    else
        "$tool" measure "$table" --out "$work/$1"
    fi
}
measure first
made=$work/first/$(ls "$work/first")
if [ "$committed" = "-" ]; then
    measure second
    against=$work/second/$(ls "$work/second")
else
    against=$committed
fi
if cmp -s "$made" "$against"; then
    exit 0
fi
line=$(cmp "$made" "$against" 2>&1 | sed -n 's/.*line \([0-9]*\).*/\1/p')
echo "measured $table differs from $against at line ${line:-?}:" >&2
[ -n "$line" ] && { sed -n "${line}p" "$made"; sed -n "${line}p" "$against"; } >&2
echo "font packages, recorded / installed:" >&2
sed -n 's|^//   [^ ]*: [^,]*, \([^ ]*\) \([^,]*\), sha256.*|\1 \2|p' "$against" | sort -u |
    while read -r package recorded; do
        installed=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || echo "not installed")
        echo "  $package: $recorded / $installed" >&2
    done
exit 1
