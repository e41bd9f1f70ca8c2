#!/usr/bin/env bash
# Stops the servers that tests/servers/start.sh started for <state-dir>: each by the process id
# recorded in <state-dir>/pids, with the children of its session.
# Usage: tests/servers/stop.sh <state-dir>
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 <state-dir>" >&2
  exit 2
fi
PIDS="$1/pids"
[ -d "$PIDS" ] || exit 0

# Is a process of the session still running?  (Ended ones may wait a while as zombies.)
alive() {
  local f line fields
  for f in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$f" || continue
    fields=(${line##*) })
    [ "${fields[3]}" = "$1" ] && [ "${fields[0]}" != Z ] && return 0
  done
  return 1
}

pids=()
for f in "$PIDS"/*.pid; do
  [ -f "$f" ] || continue
  pid="$(cat "$f")"
  rm -f "$f"
  # The watchdog may be what runs this script: it is left to end on its own.
  [ "$pid" = "$PPID" ] || [ "$pid" = "$$" ] && continue
  [[ "$pid" =~ ^[0-9]+$ ]] || continue
  kill -TERM -- "-$pid" 2>/dev/null && pids+=("$pid")
done

for _ in $(seq 50); do
  left=()
  for pid in "${pids[@]}"; do
    alive "$pid" && left+=("$pid")
  done
  [ ${#left[@]} -eq 0 ] && exit 0
  sleep 0.1
done
for pid in "${left[@]}"; do
  kill -KILL -- "-$pid" 2>/dev/null
done
exit 0
