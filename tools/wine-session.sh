# Sourced by the tools that run built setups on a screen of their own
# (wizard-screenshots.sh, bench-wizard-start.sh), from the source tree's root:
#
#   . tools/wine-session.sh NAME
#
# gives a scratch folder $work (/tmp/qv-NAME.*) with a fresh wine prefix in it, an Xvfb
# display of its own as $DISPLAY, and build_setup; all of it goes when the tool ends.
WINE=${WINE:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-$(dirname "$WINE")/wineserver}
work=$(mktemp -d "/tmp/qv-$1.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Xvfb picks a free display and names it on the descriptor given.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap '"$WINESERVER" -k >/dev/null 2>&1 || true; kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for ((i = 0; i < 100; i++)); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
export DISPLAY=:$(head -1 "$work/display")
tools/make-wine-prefix.sh "$WINEPREFIX"

# Builds the setup SCRIPT (with its support folder beside it) into $work/NAME.exe.
build_setup() {
  build/host/bin/qvbuild build "$1" --engine build/win64/bin/quorvane.exe --zel build/win64/bin/zel.lib \
    --out "$work/$2" >/dev/null
}
