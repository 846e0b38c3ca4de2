#!/usr/bin/env bash
# Runs one test with its own XDG folders (runtime folder 0700), an explicit
# LANG and no session bus of the desktop.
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
# No session bus unless the test brings its own (dbus-run-session sets this
# again for its child), and never the desktop's. Without the variable, libdbus
# (which libmpv's audio outputs reach through SDL) forks dbus-launch to start
# a bus; under the sanitizers that forked child can deadlock in the allocator
# and hang the player that waits for it.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/no-session-bus"
"$@"
