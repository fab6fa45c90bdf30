#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The three programs answer -V and --version alike with their version, the
# commit they were built from and the licence, and the window program
# answers --help and --version without a display; the options they had keep
# their meaning (the virtual module's -v, daxo-cli's refusal of -v).
#   tests/program_version_test.sh DAXO_EVAL DAXO_CLI DAXO_MODULE_SIM
set -uo pipefail
declare -A program=([daxo-eval]=$1 [daxo-cli]=$2 [daxo-module-sim]=$3)
faults=0
fault() { echo "$*"; faults=$((faults + 1)); }

# Runs a program without any display; sets $out and $status.
run() {
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR "$@" 2>&1)
  status=$?
}

version='^[a-z-]+ 2\.03 \(build ([0-9a-f]{7,}(\+modified)?|unknown)\)$'
for name in daxo-eval daxo-cli daxo-module-sim; do
  options=(-V --version)
  [ "$name" = daxo-module-sim ] && options+=(-v)
  for option in "${options[@]}"; do
    run "${program[$name]}" "$option"
    first=$(head -n1 <<<"$out")
    [ "$status" -eq 0 ] || fault "$name $option: exit status $status"
    [[ "$first" =~ $version && "$first" == "$name "* ]] || fault "$name $option: first line: $first"
    grep -q '^Licence: GPL-3.0-or-later ' <<<"$out" || fault "$name $option names no licence: $out"
  done
done

run "${program[daxo-eval]}" --help
[ "$status" -eq 0 ] || fault "daxo-eval --help: exit status $status"
grep -q -- '--version' <<<"$out" || fault "daxo-eval --help does not name --version: $out"
grep -q 'XDG_RUNTIME_DIR\|display' <<<"$out" && fault "daxo-eval --help: $out"
# A file named after --record is a file, not an option.
run "${program[daxo-eval]}" --record --version
[ "$status" -eq 1 ] && grep -q 'no display found' <<<"$out" ||
  fault "daxo-eval --record --version: exit status $status: $out"

run "${program[daxo-cli]}" -v
[ "$status" -eq 2 ] || fault "daxo-cli -v: exit status $status, not the usage error's 2: $out"

[ "$faults" -eq 0 ] && echo "-V and --version answer alike, with the licence" && exit 0
exit 1
