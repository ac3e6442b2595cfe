#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop finds there: a valid desktop
# entry whose icon is installed in the hicolor theme and whose program is installed, and valid
# AppStream metainfo that names the same entry, icon and programs.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() {
  echo "install test: $*" >&2
  exit 1
}

id=org.linedrift.linedrift
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
[ -f "$desktop" ] || fail "no desktop entry $desktop"
[ -f "$metainfo" ] || fail "no metainfo $metainfo"
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"
appstreamcli validate-tree --no-net "$prefix"

icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -n "$icon" ] || fail "the desktop entry names no icon"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "icon $icon is not installed"
grep -q "<icon type=\"stock\">$icon</icon>" "$metainfo" || fail "the metainfo names another icon"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo launches another desktop entry"

program=$(sed -n 's/^Exec=//p' "$desktop" | cut -d' ' -f1)
[ -x "$prefix/bin/$program" ] || fail "the desktop entry runs $program, which is not installed"
for binary in $(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo"); do
  [ -x "$prefix/bin/$binary" ] || fail "the metainfo provides $binary, which is not installed"
done
echo "install test: passed"
