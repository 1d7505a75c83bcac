#!/usr/bin/env bash
# Makes docs/contact-sheet.png: twelve frames of the no-key show, captured by three-capture and
# tiled by ffmpeg. Run after a build (bash scripts/quick.sh test, or cmake --build build).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-"$root/build"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/png"
# The show runs where its DATA is: the user's own beside the sources, or the generated one.
data="$root/DATA"
[ -d "$data" ] || data="$build/DATA"
ln -s "$data" "$work/DATA"
(cd "$work" && "$build/three-capture" --png png > /dev/null 2>&1)

# Presented frame numbers: logo; radial blur and inversion; landscape with its zoomed copies;
# the jittered picture; count-down over the inverted landscape; plasma; the fly-in twice; the
# test card; the fly-out three times.
frames=(60 121 175 212 262 325 470 560 930 1050 1120 1195)
select=""
for f in "${frames[@]}"; do select+="eq(n\\,$f)+"; done
ffmpeg -v error -y -start_number 0 -i "$work/png/frame_%05d.png" \
    -vf "select='${select%+}',tile=4x3:padding=4:color=black" -frames:v 1 \
    "$root/docs/contact-sheet.png"
echo "wrote docs/contact-sheet.png"
