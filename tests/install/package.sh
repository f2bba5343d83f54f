#!/usr/bin/env bash
# The Debian package as Debian builds it: the source folder copied, dpkg-buildpackage from
# debian/, lintian (-I --pedantic) on the source and on the package with nothing but the tags
# that debian/lintian-expected names, the package's fields and dependencies, its files unpacked;
# every Qt plugin that the unpacked program and its helper load comes from a package that the
# package depends on; and the unpacked kelto-check checking the sample tests with their WMF and
# EMF pictures without a picture warning: it finds its helper in libexec.
# Leaves the unpacked package in OUT/root for the start tests.
# Usage: package.sh OUT; needs KELTO_SOURCE_DIR.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xvfb.sh"
need_tools dpkg-buildpackage dpkg-source dpkg-deb dpkg-checkbuilddeps dh lintian file readelf \
    Xvfb xdotool
out=${1:?usage: package.sh OUT}
out=$(mkdir -p "$out" && cd "$out" && pwd)
rm -rf "${out:?}"/*
source_dir=${KELTO_SOURCE_DIR:?}
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
tree=$out/kelto-$version

# The source as the repository holds it (build folders and what a package build left behind
# are not part of it).
mkdir -p "$tree"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - --ignore-failed-read -c 2>/dev/null) | tar -x -C "$tree"
else
    (cd "$source_dir" && tar -c --exclude='./build*' --exclude='./obj-*' --exclude=./.git \
        --exclude=./debian/kelto --exclude=./debian/.debhelper .) | tar -x -C "$tree"
fi
[ -x "$tree/debian/rules" ] || fail "no debian/rules in the copied source"

# The source package first, from the clean tree; then the binary package.
(cd "$tree" && dpkg-source -b .) >"$out/source.log" 2>&1 || { cat "$out/source.log"; fail "dpkg-source"; }
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
(cd "$tree" && dpkg-buildpackage -us -uc -b -j"$jobs") >"$out/build.log" 2>&1 ||
    { tail -50 "$out/build.log"; fail "dpkg-buildpackage"; }
deb=$out/kelto_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "dpkg-buildpackage made: $(ls "$out")"
# Debian's build flags with hardening reached the compiler.
grep -q -- '-D_FORTIFY_SOURCE=2.*-O2\|-O2.*-D_FORTIFY_SOURCE=2' "$out/build.log" ||
    fail "the compiler did not get Debian's flags"

# lintian: every tag, down to the pedantic ones, is one that the expected list explains.
expected=$source_dir/tests/install/lintian-expected
status=0
lintian -I --pedantic --tag-display-limit 0 "$out/kelto_$version.dsc" \
    "$out/kelto_${version}_$(dpkg --print-architecture).changes" >"$out/lintian.log" 2>&1 ||
    status=$?
grep -v 'root privileges' "$out/lintian.log" >"$out/tags" || true
cat "$out/tags"
[ "$status" -eq 0 ] || fail "lintian failed ($status)"
unexpected=$(grep -vxF -f <(grep -v '^#' "$expected" | grep .) "$out/tags" || true)
[ -z "$unexpected" ] || fail "lintian tags that nobody explained: $unexpected"

[ "$(dpkg-deb -f "$deb" Package)" = kelto ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = education ] || fail "section"
depends=$(dpkg-deb -f "$deb" Depends)
depended=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/:.*//; s/ //g' | grep .)
for dependency in fonts-liberation2 qt6-qpa-plugins qt6-translations-l10n libqt6widgets6 \
    libqt6gui6; do
    grep -qx "$dependency" <<<"$depended" || fail "Depends lacks $dependency: $depends"
done

root=$out/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/kelto usr/bin/kelto-check usr/libexec/kelto/kelto-metafile; do
    description=$(file -b "$root/$f")
    grep -q '^ELF.*, stripped' <<<"$description" || fail "$f is not stripped: $description"
    ! readelf -S --wide "$root/$f" | grep -q ' \.comment ' || fail "$f keeps its .comment"
done
for f in copyright changelog.gz; do
    [ -f "$root/usr/share/doc/kelto/$f" ] || fail "no $f"
done
[ ! -e "$root/usr/bin/kelto-metafile" ] || fail "a helper beside the programs"
# Everything that cmake --install installs is in the package.
DESTDIR="$work/staged" cmake --install "$tree/obj-"* --prefix /usr >/dev/null ||
    fail "cmake --install of the package's build"
missing=$(cd "$work/staged" && find . -type f | while read -r f; do
    [ -e "$root/$f" ] || [ -e "$root/$f.gz" ] || echo "$f"
done)
[ -z "$missing" ] || fail "installed but not packaged: $missing"

# The Qt plugins that the unpacked program and helper load, as Qt reports them and as the
# dynamic loader has them mapped, each from a package of Depends.
examples=$root/usr/share/doc/kelto/examples
start_xvfb
cleanups+=(stop_xvfb)
QT_DEBUG_PLUGINS=1 timeout 60 "$root/usr/bin/kelto" "$examples" 2>"$work/plugins.kelto" &
program=$!
cleanups+=("kill $program 2>/dev/null")
timeout 30 xdotool search --sync --onlyvisible --name '^Проверка знаний$' >/dev/null ||
    fail "the unpacked program shows no menu"
# The program and the helper that it keeps ready once its menu is on the screen.
pid=$(pgrep -P "$program" -x kelto) || fail "no program under its watchdog"
for _ in $(seq 100); do
    helper=$(pgrep -P "$pid" -x kelto-metafile) && break
    sleep 0.1
done
[ -n "$helper" ] || fail "the program started no ready helper"
sleep 0.5
cat "/proc/$pid/maps" "/proc/$helper/maps" | grep -o '/[^ ]*/qt6/plugins/[^ ]*\.so' | sort -u \
    >"$work/mapped"
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
# The helper as the program starts it ahead, and for a picture of its own; its standard error
# must be a pipe (it may write no file).
for picture in kvadrat.wmf krug.emf; do
    format=${picture##*.}
    { printf 'KMF1 %s 64 64 %s\n' "$format" "$(stat -c %s "$examples/$picture")"
      cat "$examples/$picture"; } |
        QT_DEBUG_PLUGINS=1 "$root/usr/libexec/kelto/kelto-metafile" --ahead 2>&1 >/dev/null |
        cat >>"$work/plugins.helper"
done
grep -q 'libqoffscreen.so" loaded library' "$work/plugins.helper" ||
    fail "the helper loaded no offscreen platform: $(cat "$work/plugins.helper")"
grep -q 'libqxcb.so" loaded library' "$work/plugins.kelto" ||
    fail "the program loaded no X platform: $(cat "$work/plugins.kelto")"
loaded=$( { grep -ho '"/[^"]*/qt6/plugins/[^"]*" loaded library' "$work/plugins.kelto" \
    "$work/plugins.helper" | cut -d'"' -f2; cat "$work/mapped"; } | sort -u)
echo "Qt plugins loaded:"
for plugin in $loaded; do
    owner=$(dpkg -S "$plugin" 2>/dev/null | head -1 | cut -d: -f1)
    echo "  $plugin ($owner)"
    [ -n "$owner" ] || fail "no package holds $plugin"
    grep -qx "$owner" <<<"$depended" || fail "$plugin comes from $owner, which is not in Depends"
done

# The sample tests, checked by the unpacked checker.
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
