# Sourced by scripts/test.sh and scripts/test-under-load.sh (with $root and $build set): gives a
# bare shell a private runtime folder, installs what is missing, lists the invoking user's home
# and builds. `home_unchanged` then fails when the home changed since; `test_setup_cleanup`
# removes what this made.
own_runtime="" home_listing=""
test_setup_cleanup() { rm -rf $own_runtime $home_listing; }
home_unchanged() { "$root/scripts/home-check.sh" compare "$home_listing"; }

# Qt and the tools run at build and test time want a private runtime folder; a bare root
# shell has none.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  own_runtime=$(mktemp -d)
  export XDG_RUNTIME_DIR=$own_runtime
fi
"$root/scripts/install-deps.sh"
home_listing=$(mktemp)
"$root/scripts/home-check.sh" snapshot "$home_listing"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# What this run provides: the tests that need one of these start it themselves
# (scripts/with-services.sh, Mesa's software GPU) or scripts/install-deps.sh installed them
# (the speech model and synthesisers), so a test that finds one missing fails rather than
# skips (tests/support/skips.hpp).
export QM_PROVIDED_SERVICES=${QM_PROVIDED_SERVICES-display gpu sound bus speech}
