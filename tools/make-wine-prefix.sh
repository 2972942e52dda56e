#!/usr/bin/env bash
# Makes the wine prefix the tests, the demo and the screenshots run setups in:
#
#   tools/make-wine-prefix.sh PREFIX     (WINE may name another wine64)
#
# Xvfb has no window manager, so wine draws the window frames itself ("Managed" off):
# windows look as on Windows, and hiding one does not wait two seconds for a manager
# that never answers. Wine's own fonts (Tahoma, Marlett for the caption buttons, ...) go
# into the prefix's font folder, where wine finds them.
set -euo pipefail
prefix=${1:?usage: make-wine-prefix.sh PREFIX}
WINE=${WINE:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-$(dirname "$WINE")/wineserver}
mkdir -p "$(dirname "$prefix")"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
"$WINE" wineboot --init >/dev/null 2>&1
"$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
"$WINESERVER" -w
if [ -d /usr/share/wine/fonts ]; then
  cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
fi
