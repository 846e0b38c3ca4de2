#!/usr/bin/env bash
# Runs one test with its own XDG folders (runtime folder 0700) and an explicit LANG.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-test.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/config" "$root/data" "$root/cache" "$root/runtime" "$root/home" "$root/pictures"
chmod 0700 "$root/runtime"
export HOME="$root/home"
export XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache"
export XDG_RUNTIME_DIR="$root/runtime"
export XDG_PICTURES_DIR="$root/pictures"
export LANG="${TAVREL_TEST_LANG:-en_US.UTF-8}"
export LC_ALL=
export TAVREL_TEST_ROOT="$root"
"$@"
