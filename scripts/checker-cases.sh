# Shared by the folder checkers' self-tests (sourced, not run). Each case is "name|change":
# the caller's make_clean builds a tree that keeps every rule, the change (a shell command run
# in WORKDIR) breaks one, and the caller's check of CHECKED must then fail; the case named
# "passes" must pass. Prints a line per case that went otherwise and a summary.
#
#   run_checker_cases WORKDIR CHECKED CASE...
run_checker_cases() {
    local workdir="$1" checked="$2" failures=0 entry
    shift 2
    for entry in "$@"; do
        local name="${entry%%|*}" change="${entry#*|}" expected=fail got=fail
        [ "$name" = passes ] && expected=pass
        make_clean
        (cd "$workdir" && eval "$change")
        check "$checked" >/dev/null && got=pass
        if [ "$got" != "$expected" ]; then
            echo "self-test: $name: expected $expected, got $got"
            check "$checked" || true
            failures=$((failures + 1))
        fi
    done
    [ "$failures" -eq 0 ] && echo "self-test: $# cases as expected"
    [ "$failures" -eq 0 ]
}
