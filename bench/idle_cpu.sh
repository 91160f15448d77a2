#!/usr/bin/env bash
# Idle CPU of the program with the notice scrolling: starts the demo sites and
# the program on a virtual display, waits until the main window shows (the
# update window counts eight seconds down first), then reads the process's CPU
# time over a window of seconds and prints it as a share of one core.
# Usage: bench/idle_cpu.sh [TROVIX_BINARY] [SECONDS]
#   (default build/default/src/app/trovix, 20 s; needs xvfb-run)
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-build/default/src/app/trovix}"
seconds="${2:-20}"
sitesim=build/default/tools/sitesim/sitesim
[ -x "$program" ] && [ -x "$sitesim" ] || {
  echo "idle_cpu: build trovix and sitesim first (cmake --build --preset default)" >&2
  exit 2
}

state="$(mktemp -d)"
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$state"
}
trap cleanup EXIT

"$sitesim" --demo --state-dir "$state" >"$state/sitesim.out" 2>/dev/null &
sim_pid=$!
for _ in $(seq 100); do grep -qx ready "$state/sitesim.out" && break; sleep 0.1; done
services="$(sed -n 's/^services_file=//p' "$state/sitesim.out")"

export program seconds services state
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  XDG_CONFIG_HOME="$state/config" "$program" --services "$services" >/dev/null 2>&1 &
  pid=$!
  sleep 12  # the update window counts down, then the main window scrolls its notice
  ticks() { awk "{print \$14 + \$15}" "/proc/$pid/stat"; }
  hz=$(getconf CLK_TCK)
  before=$(ticks)
  sleep "$seconds"
  after=$(ticks)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
    "BEGIN { printf \"idle_cpu: %.1f %% of one core over %d s\\n\", 100 * t / hz / s, s }"
'
