#!/usr/bin/env bash
# The program as `cmake --install` lays it out: every file in its place (the command-line tools,
# the manual pages, the bash completions, the icon at every size), a desktop entry and AppStream
# metainfo that desktops and software centres accept, and programs that run from the installed
# tree alone (their libraries through the run path, the shaders from share/quillmere).
#
#   tests/app/shell/installed_program_check.sh BUILD_FOLDER QM_SAMPLE VERSION
set -uo pipefail
build=$1 sample=$2 version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-install.XXXXXX") || exit 70
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; exit 1; }
desktop=$prefix/share/applications/org.quillmere.Quillmere.desktop
metainfo=$prefix/share/metainfo/org.quillmere.Quillmere.metainfo.xml
icons=$prefix/share/icons/hicolor
icon=$icons/scalable/apps/org.quillmere.Quillmere.svg
symbolic=$icons/symbolic/apps/org.quillmere.Quillmere-symbolic.svg
programs=(quillmere qm-sample qm-guide qm-frame qm-record)
for file in "$desktop" "$metainfo" "$icon" "$symbolic" "$prefix/share/quillmere/shaders/compositor.glsl"; do
  [[ -f $file ]] || fail "not installed: ${file#"$prefix"/}"
done
for program in "${programs[@]}"; do
  [[ -x $prefix/bin/$program ]] || fail "not installed: bin/$program"
  [[ -f $prefix/share/man/man1/$program.1 ]] || fail "not installed: share/man/man1/$program.1"
  [[ -f $prefix/share/bash-completion/completions/$program ]] || fail "not installed: the bash completion of $program"
done
for size in 16 22 24 32 48 64 128 256; do
  png=$icons/${size}x${size}/apps/org.quillmere.Quillmere.png
  [[ "$(file -b "$png" 2>/dev/null)" == "PNG image data, $size x $size,"* ]] || fail "no $size-pixel PNG icon: $(file -b "$png" 2>&1)"
done
[[ ! -e $prefix/share/mime/packages/org.quillmere.Quillmere.xml ]] ||
  fail "a project type is installed, though a project (a folder) never takes one"
ls "$prefix"/lib*/quillmere/libqmcore.so >/dev/null 2>&1 || fail "the private libraries are not installed"
# The input reader of Wayland takes beside the program's private files, with its polkit action
# naming the reader where it is installed; it runs from there and says what it read.
reader=$prefix/libexec/quillmere/qm-input-reader
policy=$prefix/share/polkit-1/actions/org.quillmere.Quillmere.input-reader.policy
[[ -x $reader ]] || fail "not installed: libexec/quillmere/qm-input-reader"
xmllint --noout "$policy" || fail "the input reader's polkit action is not well-formed XML"
grep -q '<annotate key="org.freedesktop.policykit.exec.path">/.*/libexec/quillmere/qm-input-reader</annotate>' "$policy" ||
  fail "the polkit action does not name the installed reader"
[[ "$("$reader" --check </dev/null | head -c 4)" == QMIR ]] || fail "the installed input reader does not run"

desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
  fail "the metainfo does not validate: $(cat "$work/appstream.log")"
grep -q '<launchable type="desktop-id">org.quillmere.Quillmere.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not name the desktop entry"
xmllint --noout "$icon" "$symbolic" || fail "an icon is not well-formed XML"
grep -qx 'Icon=org.quillmere.Quillmere' "$desktop" || fail "the desktop entry does not name the installed icon"
grep -q '^MimeType=' "$desktop" && fail "the desktop entry names a type no project has"
grep -qx 'Actions=new-recording;projects;' "$desktop" || fail "the desktop entry has no New Recording and Projects"
grep -qx 'Exec=quillmere --show-picker' "$desktop" && grep -qx 'Exec=quillmere --projects' "$desktop" ||
  fail "the desktop entry's actions do not start the picker and the project list"

# From the installed tree alone: no build folder on any search path. The private home's cache
# goes along, or Mesa would keep its shader cache in the account's real home.
run() {
  env -i PATH=/usr/bin:/bin HOME="$HOME" XDG_CACHE_HOME="$work/cache" MESA_SHADER_CACHE_DIR="$work/cache/mesa" \
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen \
    "$prefix/bin/quillmere" "$@"
}
[[ "$(run --version)" == "quillmere $version" ]] || fail "--version: $(run --version 2>&1)"
# Every program answers from the installed tree, and its manual page shows every mode and option
# of its help.
for program in "${programs[@]}"; do
  help=$(env -i PATH=/usr/bin:/bin "$prefix/bin/$program" --help) || fail "$program --help failed"
  page=$(MANWIDTH=200 man -l "$prefix/share/man/man1/$program.1" 2>/dev/null | col -b)
  [[ -n $page ]] || fail "the manual page of $program does not render"
  for option in $(grep -oE '^  (-h, )?--[a-z-]+' <<<"$help" | grep -oE -- '--[a-z-]+'); do
    grep -q -- "$option" <<<"$page" || fail "the manual page of $program lacks $option"
  done
  # The completion loads in bash and offers the program's options.
  offered=$(bash -c 'source "$1"; COMP_WORDS=("$2" --); COMP_CWORD=1; "_${2//-/_}"; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$prefix/share/bash-completion/completions/$program" "$program")
  grep -qx -- --help <<<"$offered" || fail "the completion of $program offers no options: $offered"
done
offered=$(bash -c 'source "$1"; COMP_WORDS=(quillmere --target ""); COMP_CWORD=2; _quillmere; echo "${COMPREPLY[*]}"' \
  _ "$prefix/share/bash-completion/completions/quillmere")
[[ $offered == "display area" ]] || fail "the completion of --target offers: $offered"
"$sample" "$work/Sample.qmproj" >/dev/null || fail "no sample project to export"
line=$(QM_COMPOSITOR=gpu run --export "$work/Sample.qmproj" "$work/sample.gif" 2>/dev/null | tail -n 1)
[[ $line == "EXPORT_OK "* && -s $work/sample.gif ]] || fail "the installed program's export: $line"

((failures == 0)) && echo "the installed program is complete and runs"
exit $((failures > 0))
