#!/usr/bin/env bash
# The examples run through the sandbox on three simulated Windows, with their reports
# written to docs/sandbox/ (needs build/host and build/win32):
#
#   tools/sandbox-reports.sh [OUTDIR]        (docs/sandbox by default)
#
# Each example is built with the product engine (the 32-bit one) and run silently on
# Windows XP 32-bit as an administrator, Windows 7 64-bit as an administrator and
# Windows 8 64-bit as a standard user (who may not write to Program Files: the photo
# viewer's install fails there and is taken back); the photo viewer also through its
# wizard with the answers in examples/photo-viewer/sandbox-answers.txt, and through a
# whole cycle (install, removal from the installed-programs list, restart, residue).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/sandbox}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sandbox=build/host/bin/qvsandbox
profiles=("xp-32-admin:--os xp --bits 32 --user admin"
          "7-64-admin:--os 7 --bits 64 --user admin"
          "8-64-standard:--os 8 --bits 64 --user standard")

for example in minimal gallery photo-viewer; do
  build/host/bin/qvbuild build "examples/$example/setup.qvs" --engine build/win32/bin/quorvane.exe \
      --zel build/win32/bin/zel.lib --out "$work/$example/setup" > /dev/null
  for profile in "${profiles[@]}"; do
    name=${profile%%:*}
    # The report is what matters here, not the checks: a run that fails on a Windows
    # the example does not support is reported as it is.
    # shellcheck disable=SC2086
    "$sandbox" run "$work/$example/setup.exe" ${profile#*:} > "$out/$example-$name.txt" || true
    sed -i "s|$work|BUILD|g" "$out/$example-$name.txt"
  done
done

answers=examples/photo-viewer/sandbox-answers.txt
"$sandbox" run "$work/photo-viewer/setup.exe" --os 7 --bits 64 --answers "$answers" \
    --json "$out/photo-viewer-wizard-7-64-admin.json" > "$out/photo-viewer-wizard-7-64-admin.txt" || true
"$sandbox" cycle "$work/photo-viewer/setup.exe" --os 7 --bits 64 SAMPLES=TRUE \
    > "$out/photo-viewer-cycle-7-64-admin.txt" || true
sed -i "s|$work|BUILD|g" "$out"/photo-viewer-wizard-* "$out"/photo-viewer-cycle-*
ls "$out"
