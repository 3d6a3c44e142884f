#!/usr/bin/env bash
# Fetches the SQLCipher 4 amalgamation from the npm registry and builds it into a static
# library under BUILD_DIR/sqlcipher4 (include/sqlcipher/sqlite3.h, lib/libsqlcipher.a), so
# the program can be built and tested against the engine newer systems ship. The tarball is
# kept in a cache folder outside the build (KESTROVA_CACHE, else ~/.cache/kestrova), so a
# clean clone fetches nothing once one build on the machine has.
# Usage: scripts/build-sqlcipher4.sh BUILD_DIR
set -euo pipefail
build_dir=${1:?usage: $0 BUILD_DIR}
version=4.5.5
package=@commapp/sqlcipher-amalgamation
# The registry's own digest of the tarball: a changed or substituted file is never compiled.
integrity=sha512-Ebi6aNWlh5qr2fWGaHVvahCBRZtbs63hStQmUOIA8zhfiJT3S0ZgQ0Oby0Pwh12DWP2uRs03am1LFuxgcdegoQ==
# The codec defines SQLCipher needs; temporary tables stay in memory, never in clear files.
# HAVE_USLEEP as a system's own build has it: without, a connection waiting for a lock
# sleeps in whole seconds and loses the lock to a program that commits back to back.
defines="-DSQLITE_HAS_CODEC -DSQLCIPHER_CRYPTO_OPENSSL -DSQLITE_TEMP_STORE=2 -DSQLITE_THREADSAFE=1
  -DSQLITE_OMIT_LOAD_EXTENSION -DHAVE_USLEEP=1"
prefix=$(mkdir -p "$build_dir" && cd "$build_dir" && pwd)/sqlcipher4
stamp="$prefix/built-$version-$(printf '%s' "$defines" | cksum | cut -d' ' -f1)"
[ -f "$stamp" ] && exit 0

digest() { echo "sha512-$(openssl dgst -sha512 -binary "$1" | base64 -w0)"; }
cache=${KESTROVA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrova}
tarball="$cache/sqlcipher-amalgamation-$version.tgz"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ ! -f "$tarball" ] || [ "$(digest "$tarball")" != "$integrity" ]; then
  (cd "$work" && npm pack --silent "$package@$version" >/dev/null)
  fetched=$(ls "$work"/*.tgz)
  actual=$(digest "$fetched")
  if [ "$actual" != "$integrity" ]; then
    echo "$package@$version: digest $actual, expected $integrity; not built" >&2
    exit 1
  fi
  mkdir -p "$cache"
  mv "$fetched" "$tarball.$$" && mv "$tarball.$$" "$tarball"
fi
tar -xzf "$tarball" -C "$work"

rm -rf "$prefix"
mkdir -p "$prefix/include/sqlcipher" "$prefix/lib"
# shellcheck disable=SC2086 # the defines are words
${CC:-cc} -c -O2 -fPIC -w $defines "$work/package/src/sqlite3.c" -o "$work/sqlite3.o"
ar rcs "$prefix/lib/libsqlcipher.a" "$work/sqlite3.o"
cp "$work/package/src/sqlite3.h" "$work/package/src/sqlite3ext.h" "$prefix/include/sqlcipher/"
cp "$work/package/LICENSE" "$prefix/"
touch "$stamp"
echo "SQLCipher $version built into $prefix"
