#!/usr/bin/env bash
# Notices a test run that touched the home folder of the person running it.
#
#   scripts/home-check.sh snapshot FILE   lists everything under $HOME (files with size and time)
#   scripts/home-check.sh compare FILE    lists it again; prints what changed and fails if anything did
#
# Left out, because the build and not the tests write there: the compiler cache (ccache's own
# folder, $CCACHE_DIR or ~/.cache/ccache), and the checkout, the build folders and the
# temporary folder when they lie inside the home. QM_HOME_CHECK_IGNORE adds folders
# (colon-separated absolute paths) for tools of the machine's own that write there meanwhile.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
home=$(cd "$HOME" && pwd -P)

listing() {
  local prune=() path
  local ignored=("${CCACHE_DIR:-$home/.cache/ccache}" "$root" "${QM_BUILD_DIR:-$root/build}"
                 "${QM_SANITIZE_DIR:-$root/build-sanitize}" "${TMPDIR:-/tmp}")
  IFS=: read -r -a extra <<<"${QM_HOME_CHECK_IGNORE:-}"
  for path in "${ignored[@]}" "${extra[@]}"; do
    [[ -n "$path" && -e "$path" ]] || continue
    path=$(cd "$path" && pwd -P)
    [[ "$path" == "$home"/* ]] && prune+=(-path "$path" -prune -o)
  done
  # Folders by name only: a cache created inside one changes its time, not its listing.
  find "$home" -xdev "${prune[@]}" \( -type d -printf 'd %p\n' -o -printf '%y %s %T@ %p\n' \) 2>/dev/null | LC_ALL=C sort
}

case "${1:-}" in
  snapshot) listing >"$2" ;;
  compare)
    if ! changes=$(diff "$2" <(listing)); then
      echo "The test run changed the home folder $home:" >&2
      grep '^[<>]' <<<"$changes" | sed 's/^</  before:/; s/^>/  after: /' | head -50 >&2
      exit 1
    fi
    ;;
  *) echo "usage: $0 snapshot|compare FILE" >&2; exit 2 ;;
esac
