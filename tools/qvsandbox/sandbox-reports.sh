#!/usr/bin/env bash
# The examples run through the sandbox on three simulated Windows, with their reports
# written to docs/sandbox/ (needs build/host and build/win32):
#
#   tools/qvsandbox/sandbox-reports.sh [OUTDIR]        (docs/sandbox by default)
#
# Each example is built with the product engine (the 32-bit one) and run silently on
# Windows XP 32-bit as an administrator, Windows 7 64-bit as an administrator and
# Windows 10 64-bit as a standard user (whom the photo viewer turns away: it installs for
# the whole machine); the photo viewer also through its
# wizard with the answers in examples/photo-viewer/sandbox-answers.txt, and through a
# whole cycle (install, removal from the installed-programs list, restart, residue), and
# as an upgrade of an earlier version on a machine kept from its install.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(realpath -m "${1:-docs/sandbox}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sandbox=build/host/bin/qvsandbox
profiles=("xp-32-admin:--os xp --bits 32 --user admin"
          "7-64-admin:--os 7 --bits 64 --user admin"
          "10-64-standard:--os 10 --bits 64 --user standard")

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
# An upgrade: version 2.4.1.0 installed and the machine kept, then a 2.5.0.0 build of
# the same product run on it, which removes the old version through its uninstall log.
cp -r examples/photo-viewer "$work/newer"
sed -i 's/Version 2\.4\.1\.0/Version 2.5.0.0/' "$work/newer/setup.qvs"
build/host/bin/qvbuild build "$work/newer/setup.qvs" --engine build/win32/bin/quorvane.exe \
    --zel build/win32/bin/zel.lib --out "$work/newer/out/setup" > /dev/null
"$sandbox" run "$work/photo-viewer/setup.exe" --os 7 --bits 64 --save "$work/machine" > /dev/null
"$sandbox" run "$work/newer/out/setup.exe" --machine "$work/machine" --expect-exit 0 \
    > "$out/photo-viewer-upgrade-7-64-admin.txt" || true
sed -i "s|$work|BUILD|g" "$out"/photo-viewer-wizard-* "$out"/photo-viewer-cycle-* "$out"/photo-viewer-upgrade-*
ls "$out"
