#!/usr/bin/env bash
# The whole web build, into build-web/ beside this repository's sources:
#   build-web/native  a desktop build without window or tests: it generates DATA (and builds
#                     three-capture, which the page's tests compare frames with)
#   build-web/wasm    the emscripten build of the show
#   build-web/site    the page: serve this folder (python3 -m http.server) and open index.html
# Needs Debian's emscripten, cmake, g++, pkg-config, libopenmpt-dev, nodejs and npm. The music
# player (chiptune3: libopenmpt as an AudioWorklet) and the video muxer (mediabunny) come from the
# npm registry the first time.
#
# DATA bundled into the page: $THREE_WEB_DATA if set, else a DATA directory beside this
# repository's README (your own files), else the generated one. Without any, the page is built
# without DATA and the show reports the missing files, as it would on a bare disk.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$root/build-web"
site="$out/site"
# As many compile jobs as processors, unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}

need() {
    command -v "$1" >/dev/null 2>&1 || {
        echo "web/build.sh: '$1' is missing (Debian package: $2)" >&2
        exit 1
    }
}
need emcmake emscripten
need cmake cmake
need node nodejs
need npm npm

# Emscripten's JavaScript optimizer finds Debian's acorn there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

echo "== desktop helper build (DATA, three-capture)" >&2
cmake -S "$root" -B "$out/native" -DCMAKE_BUILD_TYPE=Release -DTHREE_WITH_SDL=OFF \
    -DTHREE_WITH_TESTS=OFF -DTHREE_WITH_BENCHMARKS=OFF >/dev/null
targets=(three-capture)
native_targets=$(cmake --build "$out/native" --target help)
if grep -qw 'datagen_data' <<<"$native_targets"; then
    targets+=(datagen_data)
fi
# The page's icons are the desktop entry's, made from the generated logo.
if grep -qw 'three_icons' <<<"$native_targets"; then
    targets+=(three_icons)
fi
cmake --build "$out/native" --target "${targets[@]}"

data=${THREE_WEB_DATA:-}
if [ -z "$data" ]; then
    if [ -d "$root/DATA" ]; then
        data="$root/DATA"
    elif [ -d "$out/native/DATA" ]; then
        data="$out/native/DATA"
    fi
fi
if [ -n "$data" ]; then
    data=$(cd "$data" && pwd)
    echo "== DATA for the page: $data" >&2
else
    echo "web/build.sh: no DATA found; the page is built without it" >&2
fi

# The page's tests run three-capture on the same DATA.
printf '%s\n' "$data" >"$out/DATA_SOURCE"

echo "== music player (chiptune3) and video muxer (mediabunny)" >&2
if [ ! -f "$root/web/node_modules/chiptune3/libopenmpt.worklet.js" ] ||
   [ ! -f "$root/web/node_modules/mediabunny/dist/bundles/mediabunny.min.mjs" ] ||
   [ "$root/web/package-lock.json" -nt "$root/web/node_modules/.package-lock.json" ]; then
    (cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error)
fi

echo "== web build" >&2
emcmake cmake -S "$root/web" -B "$out/wasm" -DCMAKE_BUILD_TYPE=Release \
    -DTHREE_WEB_DATA="$data" -DTHREE_WEB_SITE="$site" >/dev/null
cmake --build "$out/wasm"

echo "== page" >&2
mkdir -p "$site/chiptune3"
cp "$root/web/index.html" "$root/web/three-page.js" "$root/web/video-export.js" \
    "$root/web/video-worker.js" "$site/"
rm -rf "$site/page"
mkdir -p "$site/page"
cp "$root"/web/page/*.js "$site/page/"
# The project's licence and the notices for what the page bundles.
cp "$root/LICENSE" "$root/THIRD-PARTY.md" "$site/"
chiptune="$root/web/node_modules/chiptune3"
cp "$chiptune/chiptune3.js" "$chiptune/chiptune3.worklet.js" "$chiptune/libopenmpt.worklet.js" \
    "$chiptune/LICENSE" "$site/chiptune3/"
# chiptune3's licence covers its own code and says the compiled libopenmpt keeps its BSD licence;
# the text of that licence is taken from Debian's libopenmpt package.
copyright=/usr/share/doc/libopenmpt0/copyright
if [ ! -f "$copyright" ]; then
    echo "web/build.sh: $copyright is missing (Debian package: libopenmpt0)" >&2
    exit 1
fi
{
    echo "libopenmpt, compiled to WebAssembly inside libopenmpt.worklet.js"
    echo
    awk '/^Files: \*$/ {on = 1} on && /^$/ {exit} on' "$copyright"
    echo
    # The licence's own paragraph: "License: BSD-3-clause" after a blank line, then its text.
    awk 'prev == "" && /^License: BSD-3-clause$/ {on = 1; prev = $0; next}
         on && /^[^ ]/ {exit}
         on {sub(/^ /, ""); if ($0 == ".") $0 = ""; print}
         {prev = $0}' "$copyright"
} >"$site/chiptune3/LICENSE-libopenmpt.txt"

# "Download video" muxes with mediabunny, in the worker that makes the video.
mkdir -p "$site/mediabunny"
mediabunny="$root/web/node_modules/mediabunny"
cp "$mediabunny/dist/bundles/mediabunny.min.mjs" "$mediabunny/LICENSE" "$site/mediabunny/"

echo "== offline: icons, web app manifest, service worker" >&2
rm -rf "$site/icons"
icons=()
for size in 64 128 256; do
    icon="$out/native/icons/${size}x${size}/apps/three.png"
    if [ -f "$icon" ]; then
        mkdir -p "$site/icons"
        cp "$icon" "$site/icons/three-$size.png"
        icons+=("{ \"src\": \"icons/three-$size.png\", \"sizes\": \"${size}x$size\", \"type\": \"image/png\" }")
    fi
done
icon_list=""
for icon in "${icons[@]}"; do
    icon_list+="${icon_list:+,
    }$icon"
done
cat >"$site/manifest.webmanifest" <<MANIFEST
{
  "name": "three — a 1999 demo in the browser",
  "short_name": "three",
  "description": "A 1999 PC demo, rebuilt, with its music",
  "start_url": "index.html",
  "scope": "./",
  "display": "fullscreen",
  "orientation": "any",
  "background_color": "#111111",
  "theme_color": "#111111",
  "icons": [
    $icon_list
  ]
}
MANIFEST
# emscripten's file packager writes a random id into three.js at every link; the page never uses
# it (it keeps no second cache of DATA), so it becomes the hash of the data instead: a build of
# the same source gives the same files, and so the same cache name.
if [ -f "$site/three.data" ]; then
    data_hash=$(sha256sum "$site/three.data" | cut -c1-32)
    data_id="${data_hash:0:8}-${data_hash:8:4}-${data_hash:12:4}-${data_hash:16:4}-${data_hash:20:12}"
    sed -i -E "s/\"package_uuid\":\"[0-9a-f-]+\"/\"package_uuid\":\"$data_id\"/" "$site/three.js"
fi
# What the page fetches itself, counting the bytes, before it starts three.js.
{
    printf '{ "three.wasm": %s' "$(stat -c %s "$site/three.wasm")"
    if [ -f "$site/three.data" ]; then
        printf ', "three.data": %s' "$(stat -c %s "$site/three.data")"
    fi
    printf ' }\n'
} >"$site/load.json"

# Every file of the page goes into the worker's cache, under a name made from all their bytes.
rm -f "$site/sw.js"
mapfile -t files < <(cd "$site" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
build_hash=$(cd "$site" && sha256sum "${files[@]}" | sha256sum | cut -c1-16)
file_list="'./'"
for file in "${files[@]}"; do
    file_list+=", '$file'"
done
sed -e "s|@BUILD_HASH@|$build_hash|" -e "s|@BUILD_FILES@|$file_list|" "$root/web/sw.js" \
    >"$site/sw.js"

echo "The page is in $site: serve it with (cd '$site' && python3 -m http.server 8000 --bind 127.0.0.1)" >&2
