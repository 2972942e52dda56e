#!/usr/bin/env bash
# Screenshots of the wizard under wine64 and Xvfb, for the docs and for a person to judge
# its look:
#
#   tools/wizard-screenshots.sh OUTDIR        (needs build/host, build/win64, xvfb,
#                                              xdotool and imagemagick)
#
# Each page of the photo-viewer example is shown by a setup of its own that displays
# only that page (the example's own run needs commands this engine does not carry out
# yet); then the gallery example with every control class; then the initialisation
# window, caught while a setup with many dialogs starts.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:?usage: wizard-screenshots.sh OUTDIR}")
mkdir -p "$out"
. tools/wine-session.sh shots

# Waits up to 60 s for a visible window whose title matches $1 and prints its id.
window() {
  local i id
  for ((i = 0; i < 600; i++)); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "no window titled $1" >&2
  return 1
}

# Runs a built setup until its window titled $2 is up, saves that window as $3.
shoot() {
  (cd "$work" && "$WINE" "$work/$1.exe" >/dev/null 2>&1 &)
  local id
  id=$(window "$2")
  # Let wine finish drawing the page.
  sleep 1
  import -silent -window "$id" "$3"
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w
  echo "$3"
}

# The photo-viewer pages.
example=examples/photo-viewer
header=$(sed -n '/^Setup$/,/^End Setup$/p' "$example/setup.qvs")
cp -r "$example/support" "$example/folders.qvs" "$work/"
for page in welcome license folder components ready progress finish maintenance; do
  {
    echo "$header"
    echo 'include "folders.qvs"'
    echo 'Set Variable TARGETDIR "$PROGRAMFILES$Brelmont\Photo Viewer\"'
    if [ "$page" = components ]; then
      grep -E '^(Define Component|Set Component Choice)' "$example/setup.qvs"
    fi
    if [ "$page" = progress ]; then
      echo 'Display Dialog progress "" FALSE'
      echo 'Set Variable PROGRESSTEXT "Copying PhotoViewer.exe"'
      echo 'Set Variable PROGRESS 45'
      echo 'Find All Files Z:\usr\*.txt TRUE FALSE FOUND'
    else
      echo "Display Dialog $page WIZARD TRUE"
    fi
  } > "$work/$page.qvs"
  build_setup "$work/$page.qvs" "$page"
  shoot "$page" "^Brelmont Photo Viewer Setup" "$out/photo-viewer-$page.png"
done

# The feature menu of the components page: Samples selected, the context-menu key. The
# page's first run was ended from outside and left its single-instance marker.
find "$WINEPREFIX/drive_c/users" -name '*.zel' -delete
(cd "$work" && "$WINE" "$work/components.exe" >/dev/null 2>&1 &)
id=$(window "^Brelmont Photo Viewer Setup")
sleep 1
xdotool key --window "$id" Down
xdotool key --window "$id" Menu
sleep 1
eval "$(xdotool getwindowgeometry --shell "$id")"
import -silent -window root -crop "$((WIDTH + 160))x$((HEIGHT))+$X+$Y" "$out/photo-viewer-components-menu.png"
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -w
echo "$out/photo-viewer-components-menu.png"

# The gallery of every control class.
if [ -f examples/gallery/setup.qvs ]; then
  build_setup examples/gallery/setup.qvs gallery
  shoot gallery "Every control" "$out/gallery.png"
fi

# The initialisation window counts the dialogs a setup makes as it starts; with many of
# them it is up long enough to be seen.
{
  echo "$header"
  for ((i = 0; i < 300; i++)); do echo "If TITLE equals never"; echo "  Display Dialog welcome WIZARD TRUE"; echo "End"; done
} > "$work/many.qvs"
build_setup "$work/many.qvs" many
(cd "$work" && "$WINE" "$work/many.exe" >/dev/null 2>&1 &)
id=$(window "^Quorvane Wizard$|^Brelmont Photo Viewer( - Quorvane Wizard)?$")
import -silent -window "$id" "$out/initialisation.png"
echo "$out/initialisation.png"
