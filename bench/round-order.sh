# Sourced by the benches that time builds side by side.
#
# round_order <round> <count>: the build indices to run in a round, first
# to last in odd rounds and last to first in even ones (A B, then B A, ...),
# so that neither build always runs first on a machine whose load or clock
# changes.
round_order() {
  local round=$1 count=$2 i
  if ((round % 2 == 1)); then
    for ((i = 0; i < count; ++i)); do echo "$i"; done
  else
    for ((i = count - 1; i >= 0; --i)); do echo "$i"; done
  fi
}
