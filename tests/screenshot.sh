#!/usr/bin/env bash
# A screenshot of a dialog of the window host under Xvfb and wine64, for a person to
# judge its look: the Windows tests hold the dialog on screen while ImageMagick's import
# takes the screen. Not part of the test run.
#
#   tests/screenshot.sh [OUT.png] [page|dialog]   (needs build/win64, xvfb and imagemagick)
#
# The showcase has every plain kind of control; "page" is the wizard page with tab
# strips, up-downs, animations, bevels, shapes, buttons with pictures and glass, made
# through the window host; "dialog" is a dialog file with a page control, an up-down,
# buttons with glyphs, bevels and shapes, as the engine shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-window-host.png}")
test=Win32WindowHostTest.HoldsTheShowcaseForAScreenshot
[ "${2:-}" = page ] && test=Win32WizardPageTest.HoldsThePageForAScreenshot
[ "${2:-}" = dialog ] && test=DialogWindowWindowsTest.HoldsTheDialogForAScreenshot
WINE=${WINE:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-$(dirname "$WINE")/wineserver}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
made=""
if [ -z "${WINEPREFIX:-}" ]; then
  made=$(mktemp -d /tmp/qv-shot.XXXXXX)
  export WINEPREFIX=$made/prefix
  trap 'WINEPREFIX=$WINEPREFIX "$WINESERVER" -k >/dev/null 2>&1 || true; rm -rf "$made"' EXIT
fi
[ -d "$WINEPREFIX" ] || WINE=$WINE tools/make-wine-prefix.sh "$WINEPREFIX"
# In a virtual desktop wine draws the window frames itself (Xvfb has no window manager).
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  QV_SCREENSHOT_SECONDS=15 "$1" explorer /desktop=shot,800x600 build/win64/bin/qv_windows_tests.exe \
    --gtest_filter="$3" >/dev/null 2>&1 &
  sleep 10
  import -window root "$2"
  wait' _ "$WINE" "$out" "$test"
echo "$out"
