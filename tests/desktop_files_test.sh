#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a finished build with `cmake --install` into a temporary root and
# validates what the desktop sees of it: the desktop entry
# (desktop-file-validate) and the AppStream description (appstreamcli
# validate-tree, without the network), which must name the installed
# desktop entry, the licence and its screenshots; the copyright file is in
# Debian's machine-readable form.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in desktop-file-validate appstreamcli; do
  command -v $tool >/dev/null || { echo "$tool is missing: scripts/install-deps installs it"; exit 1; }
done
DESTDIR="$work" cmake --install "$build" --prefix /usr >/dev/null
share=$work/usr/share
desktop-file-validate "$share/applications/daxo-eval.desktop"
appstreamcli validate-tree --no-net "$work"
metainfo=$(ls "$share"/metainfo/*.metainfo.xml)
grep -q '<launchable type="desktop-id">daxo-eval.desktop</launchable>' "$metainfo"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo"
grep -q '<screenshot type="default">' "$metainfo"
# The copyright file in Debian's machine-readable form: the format line
# first, each Files paragraph with its Copyright and License, and each
# licence it names given in a License paragraph of its own, with its text.
awk '
  NR == 1 && $0 != "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" {
    print "copyright: the first line is not the format line"; bad = 1
  }
  /^$/ { end(); next }
  /^Files:/ { files = 1 }
  /^Copyright:/ { copyright = 1 }
  /^License:/ { name = $2; if (files) used[name] = 1; else { licence = name; text = 0 } }
  /^ / && licence != "" { text = 1 }
  function end() {
    if (files && (!copyright || name == "")) { print "copyright: a Files paragraph lacks Copyright or License"; bad = 1 }
    if (!files && licence != "" && text) given[licence] = 1
    files = copyright = text = 0; name = licence = ""
  }
  END {
    end()
    for (n in used) if (!(n in given)) { print "copyright: no License paragraph for " n; bad = 1 }
    exit bad
  }' "$share/doc/daxo-eval/copyright"
echo "the desktop entry, the AppStream description and the copyright file are valid"
