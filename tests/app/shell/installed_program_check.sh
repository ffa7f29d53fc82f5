#!/usr/bin/env bash
# The program as `cmake --install` lays it out: every file in its place, a desktop entry and
# project type that desktops accept, and a program that runs from the installed tree alone
# (its libraries through its run path, its shaders from share/quillmere) and exports a project.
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
mime=$prefix/share/mime/packages/org.quillmere.Quillmere.xml
icon=$prefix/share/icons/hicolor/scalable/apps/org.quillmere.Quillmere.svg
for file in "$prefix/bin/quillmere" "$desktop" "$mime" "$icon" "$prefix/share/quillmere/shaders/compositor.glsl"; do
  [[ -f $file ]] || fail "not installed: ${file#"$prefix"/}"
done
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
xmllint --noout "$mime" "$icon" || fail "the project type or the icon is not well-formed XML"
grep -qx 'Icon=org.quillmere.Quillmere' "$desktop" || fail "the desktop entry does not name the installed icon"
grep -qx 'MimeType=application/x-quillmere-project;' "$desktop" || fail "the desktop entry does not open projects"
grep -q 'type="application/x-quillmere-project"' "$mime" && grep -q 'pattern="\*.qmproj"' "$mime" ||
  fail "the project type is not defined for *.qmproj"

# From the installed tree alone: no build folder on any search path. The private home's cache
# goes along, or Mesa would keep its shader cache in the account's real home.
run() {
  env -i PATH=/usr/bin:/bin HOME="$HOME" XDG_CACHE_HOME="$work/cache" MESA_SHADER_CACHE_DIR="$work/cache/mesa" \
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen \
    "$prefix/bin/quillmere" "$@"
}
[[ "$(run --version)" == "quillmere $version" ]] || fail "--version: $(run --version 2>&1)"
"$sample" "$work/Sample.qmproj" >/dev/null || fail "no sample project to export"
line=$(QM_COMPOSITOR=gpu run --export "$work/Sample.qmproj" "$work/sample.gif" 2>/dev/null | tail -n 1)
[[ $line == "EXPORT_OK "* && -s $work/sample.gif ]] || fail "the installed program's export: $line"

((failures == 0)) && echo "the installed program is complete and runs"
exit $((failures > 0))
