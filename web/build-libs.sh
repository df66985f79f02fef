#!/usr/bin/env bash
# Builds the C libraries the web game links (SDL2, SDL2_image, SDL2_ttf, SDL2_mixer, freetype,
# SQLite) from Debian's source packages with emscripten, once, into a cache folder outside the
# build tree. The folder's name is a key made of the source package versions, the emscripten
# version and this script, so a new package version or recipe builds a fresh stack and an
# unchanged one is reused. Prints the prefix (the folder with include/ and lib/) on stdout.
#
#   PRISMORA_WEB_CACHE  cache root (default: ${XDG_CACHE_HOME:-$HOME/.cache}/prismora-web)
#   PRISMORA_JOBS       parallel jobs (default: every processor)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cache="${PRISMORA_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/prismora-web}"
jobs="${PRISMORA_JOBS:-$(nproc)}"
log() { echo "web-libs: $*" >&2; }

# Debian's emcc runs its JavaScript tools with node; another node first on the PATH does not
# see Debian's own modules (acorn, ...) unless pointed at them.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

SOURCES=(libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype sqlite3)

ensure_deb_src() {
  # A deb-src entry beside the archive's deb entries, so apt-get source finds the packages.
  local src=/etc/apt/sources.list.d/prismora-deb-src.sources
  if apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version:'; then return; fi
  local SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  if [ ! -f "$src" ]; then
    log "adding a deb-src entry ($src)"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$src" >/dev/null
  fi
  $SUDO apt-get update -qq
}

src_version() { apt-cache showsrc "$1" | awk '/^Version:/ {print $2}' | sort -V | tail -n1; }

ensure_deb_src
key_text="$(for p in "${SOURCES[@]}"; do echo "$p $(src_version "$p")"; done
            emcc --version | head -n1; sha256sum "$here/build-libs.sh" | cut -c1-16)"
key="$(echo "$key_text" | sha256sum | cut -c1-16)"
prefix="$cache/stack-$key"
# Two builds at once (two checkouts testing side by side) would unpack into the same folder:
# the second waits for the first and then finds its stack complete.
mkdir -p "$cache"
exec 9>"$prefix.lock"
flock 9
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

log "building the library stack into $prefix (once; several minutes)"
rm -rf "$prefix" "$prefix.work"
work="$prefix.work"
mkdir -p "$work/src" "$prefix"
echo "$key_text" > "$prefix/KEY"

# Threads are on in the game, so every object in the link must be built with -pthread.
export CFLAGS="-O2 -pthread" CXXFLAGS="-O2 -pthread" LDFLAGS="-pthread"
(cd "$work/src" && for p in "${SOURCES[@]}"; do
   apt-get source -qq "$p=$(src_version "$p")" > "$work/source-$p.log" 2>&1 ||
     { cat "$work/source-$p.log" >&2; exit 1; }; done)

srcdir() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -n1; }

cm() {  # cm NAME SOURCE-DIR cmake-options...
  local name="$1" dir="$2"; shift 2
  log "$name"
  emcmake cmake -S "$dir" -B "$work/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" "$@" > "$work/$name.log" 2>&1 || { tail -n 40 "$work/$name.log" >&2; exit 1; }
  cmake --build "$work/build-$name" -j "$jobs" >> "$work/$name.log" 2>&1 &&
    cmake --install "$work/build-$name" >> "$work/$name.log" 2>&1 || { tail -n 40 "$work/$name.log" >&2; exit 1; }
}

cm sdl2 "$(srcdir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_THREADS=ON -DSDL_PTHREADS=ON
cm freetype "$(srcdir freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cm sdl2-image "$(srcdir libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF
cm sdl2-ttf "$(srcdir libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=OFF
cm sdl2-mixer "$(srcdir libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
  -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF \
  -DSDL2MIXER_WAVE=ON

# SQLite: the amalgamation (its generator needs tclsh), compiled for the game's use.
log "sqlite3"
sq="$(srcdir sqlite3)"
mkdir -p "$work/build-sqlite3"
(cd "$work/build-sqlite3" && "$sq/configure" --disable-tcl > "$work/sqlite3.log" 2>&1 &&
   make sqlite3.c >> "$work/sqlite3.log" 2>&1) || { tail -n 40 "$work/sqlite3.log" >&2; exit 1; }
emcc -O2 -pthread -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=1 -DSQLITE_DEFAULT_MEMSTATUS=0 \
  -c "$work/build-sqlite3/sqlite3.c" -o "$work/build-sqlite3/sqlite3.o"
emar rcs "$prefix/lib/libsqlite3.a" "$work/build-sqlite3/sqlite3.o"
cp "$work/build-sqlite3/sqlite3.h" "$work/build-sqlite3/sqlite3ext.h" "$prefix/include/"

rm -rf "$work"
touch "$prefix/.complete"
log "done: $prefix"
echo "$prefix"
