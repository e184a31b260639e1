#!/usr/bin/env bash
# check-exports.sh <library> <version-script>
# The library's dynamic symbol table must hold exactly the names its
# version script exports: nothing missing, nothing extra (no stray std::
# or internal symbols that another object in the process could bind to).
set -euo pipefail
lib=$1 map=$2

# Names listed in the script's global section, C and C++ alike.
expected=$(awk '
  /global:/ { g = 1; next }
  /local:/  { g = 0 }
  g {
    line = $0
    sub(/extern "C(\+\+)?"[ \t]*\{/, "", line)
    gsub(/[ \t]/, "", line)
    gsub(/};?/, "", line)
    n = split(line, parts, ";")
    for (i = 1; i <= n; i++) if (parts[i] != "") { s = parts[i]; gsub(/"/, "", s); print s }
  }' "$map" | sort -u)

actual=$(nm -D --defined-only -C "$lib" | awk '$2 != "A" { $1 = ""; $2 = ""; sub(/^  /, ""); print }' \
         | sed -E 's/\(.*\)$//' | sort -u)

missing=$(comm -23 <(echo "$expected") <(echo "$actual") | sed '/^$/d')
extra=$(comm -13 <(echo "$expected") <(echo "$actual") | sed '/^$/d')
if [[ -n $missing || -n $extra ]]; then
  [[ -z $missing ]] || { echo "exported by the script but not defined in $lib:"; echo "$missing"; }
  [[ -z $extra ]] || { echo "defined in $lib but not in its export list:"; echo "$extra"; }
  exit 1
fi
echo "$(echo "$expected" | sed '/^$/d' | wc -l) exports, as listed"
