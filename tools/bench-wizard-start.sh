#!/usr/bin/env bash
# Benchmark: what the wizard's dialogs cost a setup's start under wine64. Two setups show
# a message box as their first window; one also has 40 Display Dialog lines, whose
# dialogs start-up loads and makes before the script runs. Prints the time from start to
# the window on the screen (median of RUNS) and the memory the running setup holds then.
#
#   tools/bench-wizard-start.sh [RUNS]       (needs build/host, build/win64, xvfb, xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
. tools/wine-session.sh bench
"$WINE" wineboot >/dev/null 2>&1  # keep the wineserver and the desktop running between runs

cp -r examples/photo-viewer/support "$work/"
header=$(sed -n '/^Setup$/,/^End Setup$/p' examples/photo-viewer/setup.qvs)
pages=(welcome license folder components ready progress finish maintenance)
for n in 0 40; do
  {
    echo "$header"
    echo 'MessageBox "Bench" "Started" 0 1'
    # Start-up makes the dialog of every Display Dialog line, run or not.
    echo 'If TITLE equals never'
    for ((i = 0; i < n; i++)); do echo "  Display Dialog ${pages[i % 8]} WIZARD TRUE"; done
    echo 'End'
  } > "$work/dialogs$n.qvs"
  build_setup "$work/dialogs$n.qvs" "dialogs$n"
done

now_ms() { date +%s%3N; }
for n in 0 40; do
  times=()
  for ((r = 0; r < runs; r++)); do
    start=$(now_ms)
    (cd "$work" && exec "$WINE" "$work/dialogs$n.exe" >/dev/null 2>&1) &
    setup=$!
    until xdotool search --onlyvisible --name '^Bench$' >/dev/null 2>&1; do sleep 0.01; done
    times+=($(($(now_ms) - start)))
    pid=$(pgrep -f "dialogs$n.exe" | head -1)
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
    private=$(awk '/^Private/ {s += $2} END {print s}' "/proc/$pid/smaps_rollup")
    xdotool mousemove --window "$(xdotool search --onlyvisible --name '^Bench$' | head -1)" 5 5 key Return
    wait $setup
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
  echo "$n dialogs: first window after ${median} ms (runs: ${times[*]}); resident ${rss} KiB, private ${private} KiB"
done
