#!/usr/bin/env bash
# Checks that the program's folder keeps its rooms (app/README.md): each subfolder is a known
# room, nothing but main.cpp sits loose at the top, each room includes only the rooms it may
# (so `look/` none, only `shell/` and main.cpp include `shell/`, and settings, timeline,
# inspector and sheets nothing of `editor/`), and no source file is longer than 800 lines. Prints one line per
# breach and fails when there is one.
#
#   scripts/check-app-rooms.sh [APP_FOLDER]   check APP_FOLDER (default: this checkout's app/)
#   scripts/check-app-rooms.sh --self-test    check the checker on small made-up folders
set -euo pipefail

rooms=(look controls settings timeline inspector sheets editor shell)
# The rooms each room may include besides itself, as app/README.md lists them.
declare -A may_use=(
    [look]=""
    [controls]="look"
    [settings]="look controls"
    [timeline]="look"
    [inspector]="look controls"
    [sheets]="look inspector settings"
    [editor]="look controls timeline inspector sheets"
    [shell]="look controls settings timeline inspector sheets editor"
    [main.cpp]="shell"
)
max_lines=800

check() {
    local app="$1" breaches=0 file room used
    report() {
        echo "$1"
        breaches=$((breaches + 1))
    }
    for dir in "$app"/*/; do
        [ -d "$dir" ] || continue
        room="$(basename "$dir")"
        [[ " ${rooms[*]} " == *" $room "* ]] || report "app/$room/: not a room of app/README.md"
    done
    for file in "$app"/*; do
        [ -f "$file" ] || continue
        case "$(basename "$file")" in
            main.cpp | CMakeLists.txt | README.md) ;;
            *) report "app/$(basename "$file"): loose at the top of app/; it belongs in the room it serves" ;;
        esac
    done
    while IFS= read -r -d '' file; do
        local relative="${file#"$app"/}"
        room="${relative%%/*}"
        [ "$room" = "$relative" ] && room=""
        local lines
        lines=$(wc -l <"$file")
        [ "$lines" -le "$max_lines" ] || report "app/$relative: $lines lines, over $max_lines"
        while IFS= read -r used; do
            [ -n "$used" ] || continue
            [ "$used" = "$room" ] && continue
            local key="${room:-$relative}"
            [[ " ${may_use[$key]-} " == *" $used "* ]] && continue
            if [ "$used" = shell ]; then
                report "app/$relative: includes app/shell/, which only the shell and main.cpp may use"
            elif [ "$used" = editor ]; then
                report "app/$relative: includes app/editor/; $room/ is handed what it needs by the editor window"
            else
                report "app/$relative: includes app/$used/, which $key may not use (${may_use[$key]:-no other room})"
            fi
        done < <(sed -n 's@^[[:space:]]*#[[:space:]]*include[[:space:]]*"app/\([a-z_]*\)/.*@\1@p' "$file" | sort -u)
    done < <(find "$app" -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0)
    [ "$breaches" -eq 0 ]
}

self_test() {
    local scratch
    scratch="$(mktemp -d)"
    trap 'rm -rf "$scratch"' RETURN
    # A folder that keeps every rule, then one breach of each rule on top of it.
    make_clean() {
        rm -rf "$scratch/app"
        mkdir -p "$scratch/app"/{look,controls,settings,timeline,inspector,sheets,editor,shell}
        printf '#include "app/look/theme.hpp"\n' >"$scratch/app/look/icons.cpp"
        printf '#include "app/look/theme.hpp"\n#include "app/controls/bar.hpp"\n' >"$scratch/app/settings/pane.cpp"
        printf '#include "app/look/theme.hpp"\n#include "app/sheets/host.hpp"\n' >"$scratch/app/editor/window.cpp"
        printf '#include "app/editor/window.hpp"\n#include "app/look/theme.hpp"\n' >"$scratch/app/shell/launch.cpp"
        printf '#include "app/shell/launch.hpp"\n' >"$scratch/app/main.cpp"
    }
    local cases=(
        "passes|true"
        "look using a room|printf '#include \"app/controls/bar.hpp\"\\n' >>app/look/icons.cpp"
        "a room using the shell|printf '#include \"app/shell/coordinator.hpp\"\\n' >app/controls/bar.cpp"
        "settings using the editor|printf '#include \"app/editor/window.hpp\"\\n' >>app/settings/pane.cpp"
        "sheets using the editor|printf '#include \"app/editor/window.hpp\"\\n' >app/sheets/export.cpp"
        "timeline using the editor|printf '  #  include \"app/editor/window.hpp\"\\n' >app/timeline/widget.hpp"
        "controls using the timeline|printf '#include \"app/timeline/widget.hpp\"\\n' >app/controls/bar.cpp"
        "a file over 800 lines|seq 801 >app/inspector/view.cpp"
        "a loose file|printf 'int x;\\n' >app/modes.cpp"
        "an unknown room|mkdir app/misc && printf 'int x;\\n' >app/misc/a.cpp"
    )
    run_checker_cases "$scratch" "$scratch/app" "${cases[@]}"
}

if [ "${1:-}" = --self-test ]; then
    # shellcheck source=scripts/checker-cases.sh
    source "$(dirname "$0")/checker-cases.sh"
    self_test
else
    check "${1:-$(cd "$(dirname "$0")/.." && pwd)/app}"
fi
