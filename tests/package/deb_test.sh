#!/usr/bin/env bash
# Makes the Debian package from the build as scripts/package does, checks what it declares and
# holds, installs it into a scratch root and runs linedrift-cli from there, reads its manual
# pages as man does, and lets lintian judge it.
set -euo pipefail
build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "package test: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$scratch/out/linedrift_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$scratch/out")"

[ "$(dpkg-deb -f "$deb" Package)" == linedrift ] || fail "the package is not named linedrift"
[ "$(dpkg-deb -f "$deb" Version)" == "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libgmp10 libcairo2 libasound2 libqt6widgets6; do
  [[ $depends == *"$library "* || $depends == *"$library," || $depends == *"$library" ]] ||
    fail "Depends lacks $library, whose shared library the programs link: $depends"
done

root=$scratch/root
dpkg -x "$deb" "$root"
for file in usr/bin/linedrift usr/bin/linedrift-cli \
  usr/share/applications/org.linedrift.linedrift.desktop \
  usr/share/icons/hicolor/scalable/apps/org.linedrift.linedrift.svg \
  usr/share/metainfo/org.linedrift.linedrift.metainfo.xml \
  usr/share/man/man1/linedrift.1.gz usr/share/man/man1/linedrift-cli.1.gz \
  usr/share/bash-completion/completions/linedrift-cli \
  usr/share/locale/en/LC_MESSAGES/linedrift.mo \
  usr/share/doc/linedrift/copyright usr/share/doc/linedrift/changelog.gz; do
  [ -f "$root/$file" ] || fail "the package holds no /$file"
done
[ "$(zcat "$root/usr/share/doc/linedrift/changelog.gz" | dpkg-parsechangelog -l - -S Version)" == \
  "$version" ] || fail "the changelog's latest entry is not version $version"

cli=$root/usr/bin/linedrift-cli
"$cli" --help | grep -q '^Usage: linedrift-cli' || fail "the installed linedrift-cli --help prints no usage"
[ "$("$cli" --version)" == "linedrift-cli $version" ] || fail "--version is not $version"
"$cli" lines --grid-values 5 --grid-step 3 --workers 2 --json >"$scratch/run.json" ||
  fail "a small run of the installed linedrift-cli failed"
python3 -c '
import json, sys
run = json.load(open(sys.argv[1]))
assert run["precision"] == 64 and run["grid"] == {"values": 5, "step": 3}, run
assert len(run["runs"]) == 1 and len(run["runs"][0]["workers"]) == 2, run
' "$scratch/run.json" || fail "the small run's JSON is not the run asked for"

# The text output in Russian, and in English under an English locale.
LC_ALL=C "$cli" lines --grid-values 5 --grid-step 3 --workers 2 | grep -q '^Прошло запусков: 1$' ||
  fail "the installed linedrift-cli's text output is not in Russian under C"
LC_ALL=en_US.UTF-8 "$cli" lines --grid-values 5 --grid-step 3 --workers 2 |
  grep -q '^Runs done: 1$' || fail "the installed linedrift-cli's text output is not in English"

# man prints its warnings on stderr and the page on stdout.
for page in linedrift linedrift-cli; do
  file=$root/usr/share/man/man1/$page.1.gz
  for locale in C C.UTF-8; do
    warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$file" 2>&1 >"$scratch/$page.txt")
    [ -z "$warnings" ] || fail "man warns about $page(1) in the $locale locale: $warnings"
  done
  grep -q "^NAME" "$scratch/$page.txt" || fail "$page(1) has no NAME section"
  grep -q "$page $version" "$scratch/$page.txt" || fail "$page(1) is not the page of version $version"
done
for section in "EXIT STATUS" FILES "SEE ALSO"; do
  grep -q "^$section" "$scratch/linedrift-cli.txt" || fail "linedrift-cli(1) has no $section section"
done
grep -q -- "--version" "$scratch/linedrift-cli.txt" || fail "linedrift-cli(1) lists no --version"

lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 ||
  { cat "$scratch/lintian.log" >&2; fail "lintian finds errors in the package"; }
echo "package test: passed"
