#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a finished build with `cmake --install` into a temporary prefix,
# checks that the manual pages and daxo-cli's bash completion are there, and
# runs the installed completion against the installed programs: commands,
# a command's options and the COM name of a virtual module.
set -euo pipefail
build=$1
work=$(mktemp -d)
sim=
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/usr" >/dev/null
for f in share/bash-completion/completions/daxo-cli share/man/man1/daxo-cli.1 \
         share/man/man1/daxo-eval.1 share/man/man1/daxo-module-sim.1; do
  [ -f "$work/usr/$f" ] || { echo "cmake --install did not install $f"; exit 1; }
done

export PATH="$work/usr/bin:$PATH" DAXO_PORT_DIR="$work/ports" DAXO_NO_DEFAULT_PORTS=1
daxo-module-sim --name COM7 --quiet >/dev/null &
sim=$!
for _ in $(seq 200); do  # it registers itself within milliseconds
  [ -L "$work/ports/COM7" ] && break
  sleep 0.05
done

# shellcheck source=/dev/null
source "$work/usr/share/bash-completion/completions/daxo-cli"
completes() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _daxo_cli
  if [ "${COMPREPLY[*]}" != "$expected" ]; then
    echo "completing '$*' gave '${COMPREPLY[*]}', not '$expected'"
    exit 1
  fi
}
completes "write-memory" daxo-cli wr
completes "calibrate custom-baud channel-plan" daxo-cli c
completes "--port --ports --pace-ms" daxo-cli group-id --p
completes "--verify" daxo-cli frequency-reset --v
completes "COM7" daxo-cli send --port ""
completes "COM5,COM7" daxo-cli send --ports "COM5,"
completes "TS TRS" daxo-cli send --type T
completes "higher" daxo-cli frequency-reset --set h
echo "the installed completion completes commands, options and COM names"
