#!/usr/bin/env bash
# The payload benchmark against other installers, under wine64 on this machine in one run:
# the same payload (2,000 files, 200 MB, half of it compressible) installed silently by
#   - Quorvane's native engine from loose files in data\ (media mode 1),
#   - Quorvane from a web-media archive found beside the setup (media mode 2, no network:
#     the archive is extracted into the installation cache, then installed),
#   - an NSIS installer (zlib compressor, amd64 stub),
#   - a wixl-built Installer package through msiexec /qn,
#   - a plain CopyFile loop over the same tree (one thread copying file by file),
#   - unzip of the web-media archive plus the copy loop (the limit for the archive-fed install).
# Each is timed from start to end of its process (wall clock); the medians of RUNS rounds
# and the medians of the rounds' ratios are printed.
#   bench/payload_peers.sh [RUNS]        (build host and win64 first: ./dev build host win64)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
RUNS=${1:-3}
FILES=${QV_BENCH_FILES:-2000}  # fewer for a quick check of the script itself
HOST_BIN=${QV_HOST_BIN:-$ROOT/build/host/bin}
WIN_BIN=${QV_WIN64_BIN:-$ROOT/build/win64/bin}
WORK=$(mktemp -d /tmp/qv-payload-bench.XXXXXX)
export WINEPREFIX=$WORK/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64
if [ -n "${QV_BENCH_KEEP:-}" ]; then  # keep the prefix and the setups for profiling
  trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; echo "kept $WORK"' EXIT
else
  trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WORK"' EXIT
fi

for tool in makensis wixl wixl-heat unzip; do
  command -v $tool >/dev/null || { echo "missing $tool (apt-get install nsis wixl unzip)" >&2; exit 1; }
done

echo "preparing the wine prefix and the payload in $WORK"
"$ROOT/tools/make-wine-prefix.sh" "$WINEPREFIX" >/dev/null 2>&1
# One persistent server for every run: no server start-up in the figures. (So never
# "wineserver -w", which would wait for it to end: each timed command waits for its own
# process.)
/usr/lib/wine/wineserver -p
C=$WINEPREFIX/drive_c
SRC=$WORK/src
mkdir -p "$SRC/payload/files" "$SRC/support"
echo "support file" >"$SRC/support/readme.txt"

# 2,000 files of 100 KiB in 20 folders: the even ones compressible text, the odd ones random.
python3 - "$SRC/payload/files" "$FILES" <<'EOF'
import os, sys, random
root = sys.argv[1]
per_folder = max(1, int(sys.argv[2]) // 20)
rnd = random.Random(7)
line = b"The quick brown fox jumps over the lazy dog; payload line %06d\n"
for d in range(20):
    folder = os.path.join(root, "d%02d" % d)
    os.makedirs(folder, exist_ok=True)
    for f in range(per_folder):
        n = d * per_folder + f
        path = os.path.join(folder, "f%04d.bin" % n)
        if n % 2 == 0:
            data = b"".join(line % (n * 2000 + i) for i in range(1600))[:102400]
        else:
            data = rnd.randbytes(102400)
        open(path, "wb").write(data)
EOF

# ---- the installers --------------------------------------------------------------------
build_quorvane() {  # NAME MODE
  local name=$1 mode=$2 media="" web=""
  if [ "$mode" = 2 ]; then
    media=" @media Payload\\"
    web='Web Media Block Payload "http://127.0.0.1:1/none" ""'
  fi
  cat >"$SRC/$name.qvs" <<EOF
Setup
  ProductCode {3D5F7A9C-1B2D-4E6F-8A0C-2E4A6C8E0A1$mode}
  Title "Payload Bench $mode"
  RevisionCode {7B9D1F3A-5C7E-4A9B-8D1F-3A5C7E9B1D3$mode}
  MediaMode $mode
End Setup

Set Variable NATIVE_ENGINE TRUE
Set Variable NATIVE_OVERWRITE ALWAYS
$web
Install Files "" "" "C:\\bench\\out-$name" FALSE FALSE FALSE TRUE "" FALSE FALSE FALSE FALSE @files payload\\files$media
Apply Changes "" RESULT TRUE FALSE
EOF
  "$HOST_BIN/qvbuild" build "$SRC/$name.qvs" --engine "$WIN_BIN/quorvane.exe" --zel "$WIN_BIN/zel.lib" \
    --out "$C/bench/$name/setup" >/dev/null
}
build_quorvane loose 1
build_quorvane archive 2

mkdir -p "$C/bench/nsis"
cat >"$SRC/nsis.nsi" <<EOF
Unicode true
Target amd64-unicode
SetCompressor zlib
OutFile "$C/bench/nsis/setup.exe"
InstallDir "C:\\bench\\out-nsis"
RequestExecutionLevel user
SilentInstall silent
Section
  SetOutPath "\$INSTDIR"
  File /r "$SRC/payload/files/*"
SectionEnd
EOF
makensis -V1 "$SRC/nsis.nsi"

mkdir -p "$C/bench/msi"
( cd "$SRC" && find payload/files -type f | sort | wixl-heat -p payload/files/ --component-group Payload \
    --var var.SourceDir --directory-ref INSTALLDIR >"$SRC/files.wxs" )
cat >"$SRC/product.wxs" <<'EOF'
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="Payload Bench" Language="1033" Version="1.0.0.0" Manufacturer="Quorvane"
           UpgradeCode="5E7A9C1B-3D5F-4A7B-9C1D-3E5F7A9B1C3D">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>
    <Media Id="1" Cabinet="payload.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="INSTALLDIR" Name="bench"/>
    </Directory>
    <Feature Id="Main" Level="1"><ComponentGroupRef Id="Payload"/></Feature>
  </Product>
</Wix>
EOF
( cd "$SRC" && wixl -D SourceDir=payload/files -o "$C/bench/msi/payload.msi" product.wxs files.wxs )

# The archive of the web-media setup, for the unzip limit.
ARCHIVE=$C/bench/archive/Payload.7zip
mkdir -p "$C/bench/tools"
cp "$WIN_BIN/qv_copy_loop.exe" "$C/bench/tools/"
mkdir -p "$C/bench/loose-src"
cp -r "$SRC/payload/files/." "$C/bench/loose-src/"

# ---- timing ----------------------------------------------------------------------------
now() { date +%s.%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
clean() {
  rm -rf "$C"/bench/out-* "$C/bench/unzipped" "$C/bench/out-loop"
  # The installation cache and uninstall logs of the Quorvane runs, so each run fetches
  # and installs afresh.
  find "$C/ProgramData" "$C/users" -maxdepth 6 -type d -name '{7B9D1F3A-*' -exec rm -rf {} + 2>/dev/null || true
  find "$C/ProgramData" "$C/users" -maxdepth 6 -type d -name '{3D5F7A9C-*' -exec rm -rf {} + 2>/dev/null || true
  sync
}
time_run() {  # NAME COMMAND...
  local name=$1
  shift
  clean
  local t0 t1
  t0=$(now)
  "$@" >/dev/null 2>&1 || echo "  ($name exited with $?)" >&2
  t1=$(now)
  echo "$t1 - $t0" | bc >>"$WORK/$name.times"
}
check() {  # FOLDER: the installed tree matches the payload
  local folder=$1
  if ! diff -rq "$SRC/payload/files" "$folder" >/dev/null; then echo "  $folder differs from the payload" >&2; fi
}

for run in $(seq "$RUNS"); do
  echo "run $run of $RUNS"
  time_run quorvane-loose "$WINE" "$C/bench/loose/setup.exe" /s
  check "$C/bench/out-loose"
  time_run quorvane-archive "$WINE" "$C/bench/archive/setup.exe" /s
  check "$C/bench/out-archive"
  time_run nsis "$WINE" "$C/bench/nsis/setup.exe" /S
  check "$C/bench/out-nsis"
  time_run msiexec "$WINE" msiexec /i "C:\\bench\\msi\\payload.msi" /qn "INSTALLDIR=C:\\bench\\out-msi"
  "$WINE" msiexec /x "C:\\bench\\msi\\payload.msi" /qn >/dev/null 2>&1 || true
  time_run copy-loop "$WINE" "$C/bench/tools/qv_copy_loop.exe" "C:\\bench\\loose-src" "C:\\bench\\out-loop" "C:\\bench"
  check "$C/bench/out-loop"
  time_run unzip-and-copy bash -c "unzip -q -o '$ARCHIVE' -d '$C/bench/unzipped' && \
    '$WINE' '$C/bench/tools/qv_copy_loop.exe' 'C:\\bench\\unzipped\\Payload' 'C:\\bench\\out-loop' 'C:\\bench'"
done

echo
printf '%-18s %10s   %s\n' installer "median (s)" "runs (s)"
for name in quorvane-loose quorvane-archive nsis msiexec copy-loop unzip-and-copy; do
  printf '%-18s %10.2f   %s\n' "$name" "$(median <"$WORK/$name.times")" \
    "$(xargs printf '%.2f ' <"$WORK/$name.times")"
done
# Each round's installs run within seconds of each other, so the ratio is taken within a round
# and the median of the rounds' ratios is given: a machine that slows down for a while
# (other work on it) moves both sides of a round alike.
ratio() {
  paste "$WORK/$1.times" "$WORK/$2.times" | awk '{printf "%.3f\n", $1 / $2}' | median | awk '{printf "%.2f", $1}'
}
echo
echo "median of the rounds' ratios:"
echo "loose / NSIS            $(ratio quorvane-loose nsis)   (target 0.8 at most)"
echo "loose / msiexec         $(ratio quorvane-loose msiexec)   (target 0.5 at most)"
echo "loose / copy loop       $(ratio quorvane-loose copy-loop)   (target 1.5 at most)"
echo "archive / unzip + copy  $(ratio quorvane-archive unzip-and-copy)   (target 1.2 at most)"
echo "archive / NSIS          $(ratio quorvane-archive nsis)"
echo "archive / msiexec       $(ratio quorvane-archive msiexec)"
