#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a finished build, unpacks it into a
# temporary root, and starts the installed program offscreen against the
# installed virtual module, stored as the port of an earlier run. Passes when
# the program holds the module's port open, which it does only once it has
# read the settings and opened the port without asking.
set -euo pipefail
build=$1
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to ten seconds for a condition, checking every 50 ms.
wait_for() {
  for _ in $(seq 200); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  return 1
}

(cd "$build" && cpack -G DEB -B "$work/pkg" >/dev/null)
deb=$(ls "$work"/pkg/*.deb)
dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/daxo-eval usr/bin/daxo-cli usr/bin/daxo-module-sim \
         usr/share/applications/daxo-eval.desktop usr/share/icons/hicolor/scalable/apps/daxo-eval.svg \
         usr/share/man/man1/daxo-module-sim.1.gz usr/share/man/man1/daxo-cli.1.gz \
         usr/share/man/man1/daxo-eval.1.gz usr/share/bash-completion/completions/daxo-cli \
         usr/share/metainfo/invalid.daxo.eval.metainfo.xml usr/share/doc/daxo-eval/copyright \
         usr/share/doc/daxo-eval/changelog.gz; do
  [ -f "$work/root/$f" ] || { echo "the package lacks $f"; exit 1; }
done
# The libraries loaded when first needed, where the installed programs look first.
libraries=$(find "$work/root/usr/lib" -type d -name daxo-eval 2>/dev/null || true)
for lib in libdaxo_charts.so libdaxo_port_usb.so; do
  [ -f "$libraries/$lib" ] || { echo "the package lacks $lib in usr/lib/.../daxo-eval"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q libqt6charts6 || { echo "no Qt Charts dependency"; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || { echo "no Qt dependency"; exit 1; }
grep -q '^Exec=daxo-eval$' "$work/root/usr/share/applications/daxo-eval.desktop"
# The licence, where Debian keeps it, passes lintian's copyright checks.
command -v lintian >/dev/null || { echo "lintian is missing: scripts/install-deps installs it"; exit 1; }
tags=$(lintian "$deb" 2>&1 | grep -Ei 'copyright|dep5|licen[cs]e' || true)
[ -z "$tags" ] || { echo "lintian on the package's copyright file: $tags"; exit 1; }

mkdir -p "$work/home/DAXO" "$work/ports"
"$work/root/usr/bin/daxo-module-sim" --port-dir "$work/ports" --name COM1 --quiet &
pids+=($!)
wait_for test -L "$work/ports/COM1" || { echo "the virtual module did not register COM1"; exit 1; }
device=$(readlink "$work/ports/COM1")
listed=$(DAXO_PORT_DIR="$work/ports" DAXO_NO_DEFAULT_PORTS=1 LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loads" \
         "$work/root/usr/bin/daxo-cli" ports)
grep -qs "file=$libraries/libdaxo_port_usb.so" "$work"/loads.* ||
  { echo "the installed command line did not load its installed port library"; exit 1; }
case "$listed" in
  "COM1 -> "*) echo "the installed command line lists: $listed" ;;
  *) echo "daxo-cli ports printed: $listed"; exit 1 ;;
esac
printf '[RS232_1]\nCom=COM1\nBaud=19200\nBits=8\nStop=1\nFlow=NONE\nDone=1\n' > "$work/home/DAXO/Eval.conf"

env XDG_CONFIG_HOME="$work/home" DAXO_PORT_DIR="$work/ports" DAXO_NO_DEFAULT_PORTS=1 \
    QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/daxo-eval" &
eval_pid=$!
pids+=("$eval_pid")
holds_port() { ls -l "/proc/$eval_pid/fd" 2>/dev/null | grep -q -- "-> $device\$"; }
if wait_for holds_port; then
  echo "the installed program runs with its stored port $device open"
else
  echo "the installed program did not open its stored port"
  exit 1
fi
kill -0 "$eval_pid"  # still running: no crash on the way
