#!/usr/bin/env bash
# The Debian package: built with cpack from the build tree, lintian without an error, the
# package's fields, stripped binaries, and the unpacked kelto-check checking the sample tests
# with their WMF and EMF pictures without a picture warning: it finds its helper in libexec.
# Leaves the unpacked package in OUT/root for the start tests.
# Usage: package.sh OUT; needs KELTO_BUILD_DIR.
. "$(dirname "$0")/lib.sh"
need_tools cpack dpkg-deb dpkg-shlibdeps lintian file
out=${1:?usage: package.sh OUT}
rm -rf "$out"
mkdir -p "$out"

cpack --config "$KELTO_BUILD_DIR/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; fail "cpack"; }
debs=("$out"/kelto_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made: $(ls "$out")"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = kelto ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = education ] || fail "section"
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in fonts-liberation2 libqt6widgets6 libqt6gui6; do
    grep -q "$dependency" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done

# lintian: no error; its other tags are shown.
status=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 || status=$?
grep -v 'root privileges' "$out/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian reports an error"

root=$out/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/kelto usr/bin/kelto-check usr/libexec/kelto/kelto-metafile; do
    description=$(file -b "$root/$f")
    grep -q '^ELF.*, stripped' <<<"$description" || fail "$f is not stripped: $description"
done
[ -f "$root/usr/share/doc/kelto/copyright" ] || fail "no copyright file"
[ ! -e "$root/usr/bin/kelto-metafile" ] || fail "a helper beside the programs"

# The sample tests, checked by the unpacked checker.
examples=$root/usr/share/doc/kelto/examples
check() { (cd "$examples" && timeout 60 "$1" </dev/null); }
check "$root/usr/bin/kelto-check" >"$out/check.json" || fail "kelto-check failed: $(cat "$out/check.json")"
# One line of JSON per test file.
grep '^{"file": ' "$out/check.json" >"$out/files.json" || true
tests=$(find "$examples" -maxdepth 1 -name '*.klt' | wc -l)
[ "$(wc -l <"$out/files.json")" -eq "$tests" ] || fail "not every test checked: $(cat "$out/check.json")"
for ext in wmf emf; do
    grep -q "\"picture\": \"[^\"]*\\.$ext\"" "$out/files.json" || fail "no $ext picture in the samples"
done
if grep -v '"warnings": \[\]' "$out/files.json"; then
    fail "the unpacked kelto-check warns (above)"
fi
if grep -v '"error": null' "$out/files.json"; then
    fail "a sample test would not start (above)"
fi
# A copy of the checker without its helper warns about every metafile: the check above can see
# a helper that was not found.
mkdir -p "$work/alone"
cp "$root/usr/bin/kelto-check" "$work/alone/"
check "$work/alone/kelto-check" >"$work/alone.json" || true
grep -q '"warnings": \[".*\.wmf' "$work/alone.json" || fail "the helperless checker did not warn"
echo "package: all checks passed"
