#!/usr/bin/env bash
# An install into a temporary DESTDIR: every file where it belongs and nothing else, the desktop
# entry and metainfo valid, the test-file type resolving *.klt to the program through xdg-mime,
# the manual pages rendering without a warning.
# Needs KELTO_SOURCE_DIR, KELTO_BUILD_DIR and KELTO_APP_ID.
. "$(dirname "$0")/lib.sh"
need_tools cmake desktop-file-validate appstreamcli xdg-mime mimetype update-mime-database \
    update-desktop-database man file
id=$KELTO_APP_ID
results_id=$KELTO_RESULTS_APP_ID

DESTDIR="$work/dest" cmake --install "$KELTO_BUILD_DIR" --prefix /usr >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install"; }
usr=$work/dest/usr
[ "$(ls "$work/dest")" = usr ] || fail "files outside the prefix: $(ls "$work/dest")"

# The files and where they belong.
files=(
    share/applications/$id.desktop share/metainfo/$id.metainfo.xml share/mime/packages/kelto.xml
    share/icons/hicolor/scalable/apps/kelto.svg
    share/icons/hicolor/scalable/mimetypes/application-x-kelto-test.svg
    share/man/man1/kelto.1.gz share/man/man1/kelto-check.1.gz
    share/man/ru/man1/kelto.1.gz share/man/ru/man1/kelto-check.1.gz
    share/doc/kelto/copyright share/doc/kelto/changelog.gz
    share/applications/$results_id.desktop share/icons/hicolor/scalable/apps/kelto-results.svg
    share/man/man1/kelto-results.1.gz share/man/ru/man1/kelto-results.1.gz
    share/doc/kelto/kelto.conf.example share/doc/kelto/journal.md
)
for size in 16 22 24 32 48 64 128 256; do
    files+=("share/icons/hicolor/${size}x${size}/apps/kelto.png"
        "share/icons/hicolor/${size}x${size}/mimetypes/application-x-kelto-test.png"
        "share/icons/hicolor/${size}x${size}/apps/kelto-results.png")
done
for f in "${files[@]}"; do
    [ -f "$usr/$f" ] || fail "missing $f"
done
for f in "${files[@]}"; do
    case $f in *.png)
        size=${f#share/icons/hicolor/}
        size=${size%%x*}
        file -b "$usr/$f" | grep -q "^PNG image data, $size x $size," ||
            fail "$f is not a $size-pixel PNG: $(file -b "$usr/$f")"
        ;;
    esac
done
[ "$(ls "$usr/bin")" = "$(printf 'kelto\nkelto-check\nkelto-results')" ] ||
    fail "bin holds: $(ls "$usr/bin")"
[ "$(ls "$usr/libexec/kelto")" = kelto-metafile ] || fail "libexec/kelto: $(ls "$usr/libexec/kelto")"
for f in bin/kelto bin/kelto-check bin/kelto-results libexec/kelto/kelto-metafile; do
    [ -x "$usr/$f" ] || fail "$f is not executable"
done
diff -r "$KELTO_SOURCE_DIR/examples" "$usr/share/doc/kelto/examples" ||
    fail "the sample tests differ from examples/"

# The desktop entry and the software-centre data.
desktop=$usr/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Name=Проверка знаний' "$desktop" || fail "the entry's name"
grep -q '^Name\[en\]=.' "$desktop" || fail "no English name"
grep -qx 'Exec=kelto --ask-folder %f' "$desktop" || fail "the entry's command line"
grep -q '^Categories=.*Education;' "$desktop" || fail "not in Education"
grep -q '^MimeType=.*application/x-kelto-test;' "$desktop" || fail "no test-file type"
results_desktop=$usr/share/applications/$results_id.desktop
desktop-file-validate "$results_desktop" || fail "desktop-file-validate (kelto-results)"
grep -qx 'Name=Результаты тестов' "$results_desktop" || fail "the results entry's name"
grep -q '^Categories=.*Education;' "$results_desktop" || fail "kelto-results not in Education"
grep -qx 'Icon=kelto-results' "$results_desktop" || fail "the results entry's icon"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"

# The test-file type, seen as a desktop sees it: our database under a temporary XDG_DATA_HOME.
data=$work/xdg/data
mkdir -p "$data/mime/packages" "$data/applications" "$work/xdg/config"
cp "$usr/share/mime/packages/kelto.xml" "$data/mime/packages/"
cp "$desktop" "$data/applications/"
XDG_DATA_HOME=$data update-mime-database "$data/mime"
update-desktop-database "$data/applications"
cp "$KELTO_SOURCE_DIR/examples/geografia.klt" "$work/Test.klt"
cp "$KELTO_SOURCE_DIR/examples/geografia.klt" "$work/TEST2.KLT"
xdg() { XDG_DATA_HOME=$data XDG_CONFIG_HOME=$work/xdg/config XDG_DATA_DIRS=/usr/share xdg-mime "$@"; }
for f in Test.klt TEST2.KLT; do
    type=$(xdg query filetype "$work/$f")
    [ "$type" = application/x-kelto-test ] || fail "xdg-mime takes $f for $type"
done
app=$(xdg query default application/x-kelto-test)
[ "$app" = "$id.desktop" ] || fail "test files open with '$app'"
# Without our database the same file is plain text: the check above sees the database.
type=$(XDG_DATA_HOME=$work/none XDG_CONFIG_HOME=$work/xdg/config XDG_DATA_DIRS=/usr/share \
    xdg-mime query filetype "$work/Test.klt")
[ "$type" != application/x-kelto-test ] || fail "the type resolves without the database"

# The manual pages render, without a warning, with their sections.
for page in man1/kelto.1.gz:'EXIT STATUS' man1/kelto-check.1.gz:'EXIT STATUS' \
    ru/man1/kelto.1.gz:'КОД ВОЗВРАТА' ru/man1/kelto-check.1.gz:'КОД ВОЗВРАТА'; do
    file=${page%%:*}
    heading=${page#*:}
    MAN_DISABLE_SECCOMP=1 MANWIDTH=80 man --warnings -l "$usr/share/man/$file" \
        >"$work/page.txt" 2>"$work/page.err" || fail "man -l $file"
    [ ! -s "$work/page.err" ] || fail "man -l $file warns: $(cat "$work/page.err")"
    grep -q "^$heading" "$work/page.txt" || fail "$file has no $heading"
    grep -q 'Windows-1251' "$work/page.txt" || fail "$file says nothing of Windows-1251"
done
for page in man1/kelto-results.1.gz:'EXIT STATUS' ru/man1/kelto-results.1.gz:'КОД ВОЗВРАТА'; do
    file=${page%%:*}
    MAN_DISABLE_SECCOMP=1 MANWIDTH=80 man --warnings -l "$usr/share/man/$file" \
        >"$work/page.txt" 2>"$work/page.err" || fail "man -l $file"
    [ ! -s "$work/page.err" ] || fail "man -l $file warns: $(cat "$work/page.err")"
    grep -q "^${page#*:}" "$work/page.txt" || fail "$file has no ${page#*:}"
    grep -q 'Сейчас' "$work/page.txt" || fail "$file says nothing of the live view"
done
echo "install tree: all checks passed"
