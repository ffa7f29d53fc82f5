#!/usr/bin/env bash
# Checks that every library keeps to its floor, as the folder table of the design notes orders
# them: a library includes only the libraries it is built on, never one above it or beside it;
# inside core/ the same holds for its domain folders; a library links (in its CMakeLists.txt,
# directly or through what it links) every library whose headers it includes, so a platform
# service that includes another service links it; and no file of the product's code (tests,
# benchmarks and fuzz targets aside) is longer than 800 lines. The rooms inside app/ are
# checked by check-app-rooms.sh. Prints one line per breach and fails when there is one.
#
#   scripts/check-library-floors.sh [ROOT]     check the checkout at ROOT (default: this one)
#   scripts/check-library-floors.sh --self-test check the checker on small made-up trees
set -euo pipefail

# The libraries each library may include besides itself, lowest first.
libraries=(core platform render export generated analysis capture ai editor cli app tools)
declare -A may_use=(
    [core]=""
    [platform]="core"
    [render]="core platform"
    [export]="core platform render"
    [generated]="core platform render"
    [analysis]="core platform"
    [capture]="core platform"
    [ai]="core platform"
    [editor]="core platform render export generated analysis capture ai"
    [cli]="core platform render export generated analysis capture ai editor"
    [app]="core platform render export generated analysis capture ai editor cli"
    [tools]="core platform render export generated analysis capture ai editor cli"
)
# The domain folders of core/ and the ones each may include besides itself.
core_domains=(model package motion editing story export settings capture ai)
declare -A core_may_use=(
    [model]=""
    [package]="model"
    [motion]="model package"
    [editing]="model package motion"
    [story]="model package motion"
    [export]="model package motion"
    [settings]="model package"
    [capture]="model package motion editing settings"
    [ai]="model package motion editing story"
)
max_lines=800

# The build target of a folder of the product, or nothing for folders of programs only.
target_of() {
    local folder="$1"
    case "$folder" in
        platform/*) echo "qmplatform_${folder#platform/}" ;;
        core | render | export | generated | analysis | capture | ai | editor | cli | app) echo "qm$folder" ;;
        *) ;;
    esac
}

check() {
    local root="$1" breaches=0
    report() {
        echo "$1"
        breaches=$((breaches + 1))
    }

    # What each target links, read from every target_link_libraries of the product's
    # CMakeLists.txt; the platform's umbrella target links every service.
    declare -A links=()
    local file chunk target
    while IFS= read -r -d '' file; do
        while IFS= read -r chunk; do
            target="${chunk#*target_link_libraries(}"
            target="${target%%[[:space:]]*}"
            links[$target]="${links[$target]-} $(grep -o 'qm[a-z_]*' <<<"${chunk#*target_link_libraries("$target"}" | tr '\n' ' ' || true)"
        done < <(sed 's/#.*//' "$file" | tr '\n' ' ' | sed 's/)/)\n/g' | grep 'target_link_libraries(' || true)
    done < <(find "$root" -name CMakeLists.txt -not -path "$root/tests/*" -not -path "$root/build*" -print0)
    local service
    for service in "$root"/platform/*/; do
        [ -d "$service" ] && links[qmplatform]="${links[qmplatform]-} qmplatform_$(basename "$service")"
    done
    # Everything a target reaches through its links, worked out once per target.
    declare -A reached=()
    reaches() {
        [ -n "${reached[$1]-}" ] || reached[$1]="$(reach_of "$1")"
    }
    reach_of() {
        local -A seen=()
        local queue=("$1") next linked
        while [ "${#queue[@]}" -gt 0 ]; do
            next="${queue[0]}"
            queue=("${queue[@]:1}")
            for linked in ${links[$next]-}; do
                [ -n "${seen[$linked]-}" ] && continue
                seen[$linked]=1
                queue+=("$linked")
            done
        done
        echo " ${!seen[*]} "
    }

    local library relative used used_folder domain used_domain lines from_target used_target
    for library in "${libraries[@]}"; do
        [ -d "$root/$library" ] || continue
        while IFS= read -r -d '' file; do
            relative="${file#"$root"/}"
            lines=$(wc -l <"$file")
            [ "$lines" -le "$max_lines" ] || report "$relative: $lines lines, over $max_lines"
            domain="${relative#*/}"
            [[ "$domain" == */* ]] && domain="${domain%%/*}" || domain=""
            from_target="$(target_of "$library")"
            [ "$library" = platform ] && from_target="$(target_of "platform/$domain")"
            while IFS= read -r used; do
                [ -n "$used" ] || continue
                used_folder="${used%%/*}"
                [[ " ${libraries[*]} " == *" $used_folder "* ]] || continue
                used_domain="${used#*/}"
                if [ "$used_folder" != "$library" ]; then
                    if [[ " ${may_use[$library]} " != *" $used_folder "* ]]; then
                        report "$relative: includes $used_folder/, which $library/ may not use (${may_use[$library]:-no other library})"
                        continue
                    fi
                elif [ "$library" = core ] && [ "$used_domain" != "$domain" ]; then
                    [[ " ${core_may_use[$domain]-} " == *" $used_domain "* ]] ||
                        report "$relative: includes core/$used_domain/, which core/$domain/ may not use (${core_may_use[$domain]:-no other domain})"
                    continue
                elif [ "$library" != platform ] || [ "$used_domain" = "$domain" ]; then
                    continue
                fi
                used_target="$(target_of "$used_folder")"
                [ "$used_folder" = platform ] && used_target="$(target_of "platform/$used_domain")"
                [ -n "$from_target" ] && [ -n "$used_target" ] || continue
                reaches "$from_target"
                [[ "${reached[$from_target]}" == *" $used_target "* ]] ||
                    report "$relative: includes $used, but $from_target does not link $used_target"
            done < <(sed -n 's@^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*/[a-z_]*\)/.*@\1@p;s@^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)/[^/]*"@\1/@p' "$file" | sort -u)
        done < <(find "$root/$library" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h' \) -print0)
    done
    for domain in "$root"/core/*/; do
        [ -d "$domain" ] || continue
        [[ " ${core_domains[*]} " == *" $(basename "$domain") "* ]] ||
            report "core/$(basename "$domain")/: not a domain this check knows; give it its place among the others"
    done
    [ "$breaches" -eq 0 ]
}

self_test() {
    local scratch
    scratch="$(mktemp -d)"
    trap 'rm -rf "$scratch"' RETURN
    # A tree that keeps every rule, then one breach of each rule on top of it.
    make_clean() {
        rm -rf "$scratch/tree"
        mkdir -p "$scratch/tree"/{core/model,core/motion,platform/media,platform/input,platform/capture,render,analysis,tests}
        printf 'add_library(qmcore SHARED a.cpp)\n' >"$scratch/tree/core/CMakeLists.txt"
        printf 'target_link_libraries(qmplatform_media PUBLIC qmcore)\n' >"$scratch/tree/platform/media/CMakeLists.txt"
        printf 'target_link_libraries(qmplatform_input PUBLIC qmcore)\n' >"$scratch/tree/platform/input/CMakeLists.txt"
        printf 'target_link_libraries(qmplatform_capture\n  PUBLIC qmcore qmplatform_input\n  PRIVATE x)\n' >"$scratch/tree/platform/capture/CMakeLists.txt"
        printf '#include "core/model/geometry.hpp"\n' >"$scratch/tree/core/motion/path.hpp"
        printf '#include "platform/input/pointer.hpp"\n#include "core/model/geometry.hpp"\n' >"$scratch/tree/platform/capture/screen.hpp"
        printf '#include "platform/media/reader.hpp"\n#include "core/motion/path.hpp"\n' >"$scratch/tree/analysis/sampler.cpp"
        printf '#include "render/scene.hpp"\n' >"$scratch/tree/render/layer.cpp"
        printf 'target_link_libraries(qmrender PUBLIC qmcore qmplatform)\n' >"$scratch/tree/render/CMakeLists.txt"
        printf 'target_link_libraries(qmanalysis PUBLIC qmplatform qmcore)\n' >"$scratch/tree/analysis/CMakeLists.txt"
        seq 900 >"$scratch/tree/tests/long_test.cpp"
    }
    local cases=(
        "passes|true"
        "core using a library|printf '#include \"render/scene.hpp\"\\n' >>core/motion/path.hpp"
        "a library using one above it|printf '#include \"analysis/sampler.hpp\"\\n' >>render/layer.cpp"
        "a library using one beside it|printf '#  include \"capture/take.hpp\"\\n' >>analysis/sampler.cpp"
        "a core domain using one above it|printf '#include \"core/motion/path.hpp\"\\n' >core/model/clip.hpp"
        "a service using one it does not link|printf '#include \"platform/capture/screen.hpp\"\\n' >>platform/media/reader.cpp"
        "a file over 800 lines|seq 801 >analysis/long.cpp"
        "a library using one it does not link|printf 'target_link_libraries(qmanalysis PUBLIC qmcore)\\n' >analysis/CMakeLists.txt"
        "an unknown core domain|mkdir core/misc && printf 'int x;\\n' >core/misc/a.cpp"
    )
    run_checker_cases "$scratch/tree" "$scratch/tree" "${cases[@]}"
}

if [ "${1:-}" = --self-test ]; then
    # shellcheck source=scripts/checker-cases.sh
    source "$(dirname "$0")/checker-cases.sh"
    self_test
else
    check "${1:-$(cd "$(dirname "$0")/.." && pwd)}"
fi
