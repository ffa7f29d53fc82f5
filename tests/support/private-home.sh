#!/usr/bin/env bash
# Runs one command with HOME and the XDG folders in a fresh temporary folder, removed again
# afterwards: the services a test command starts (sound server, session bus, keyring) and the
# test program itself then never read or write the home of the person running the tests.
#
#   tests/support/private-home.sh COMMAND [ARGS...]
set -uo pipefail
if [[ -n "${QM_PRIVATE_TEST_HOME:-}" ]]; then exec "$@"; fi
root=$(mktemp -d "${TMPDIR:-/tmp}/qm-test-home.XXXXXX") || exit 70
trap 'rm -rf "$root"' EXIT
export QM_PRIVATE_TEST_HOME=$root HOME=$root/home
# The temporary folder too, so that what a test leaves there goes with the rest.
mkdir -p "$root/tmp" && export TMPDIR=$root/tmp
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache \
  XDG_STATE_HOME=$HOME/.local/state
unset XDG_DESKTOP_DIR XDG_DOCUMENTS_DIR XDG_DOWNLOAD_DIR XDG_MUSIC_DIR XDG_PICTURES_DIR XDG_VIDEOS_DIR
# Mesa's shader cache falls back to the account's home from the password database, not to
# HOME, when XDG_CACHE_HOME is unset, as tests of a first launch leave it.
export MESA_SHADER_CACHE_DIR=$XDG_CACHE_HOME/mesa_shader_cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
# Nor the session bus of that person's desktop: scripts/with-services.sh, when it runs inside,
# gives the run its own bus or none.
if [[ -z "${QM_SERVICES_RUN:-}" ]]; then
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/no-session-bus"
  unset AT_SPI_BUS_ADDRESS
fi
"$@"
