#!/usr/bin/env bash
# The Debian package: built with cpack from this build, its layout and dependencies
# inspected, checked by lintian, installed with apt, run, and removed without a trace.
# It installs into the system, so it runs only when asked (QM_PACKAGE_TEST=1, as CI
# does) and as root; otherwise it is skipped.
set -uo pipefail
build=$1
skip=77
[ "${QM_PACKAGE_TEST:-0}" = 1 ] || { echo "skipped: set QM_PACKAGE_TEST=1 to build and install the package"; exit $skip; }
[ "$(id -u)" -eq 0 ] || { echo "skipped: installing the package needs root"; exit $skip; }
if dpkg-query -W -f='${Status}' quenmoor 2>/dev/null | grep -q "install ok installed"; then
  echo "skipped: a quenmoor package is installed on this machine already"; exit $skip
fi

work=$(mktemp -d)
trap 'apt-get remove -y -qq --purge quenmoor >/dev/null 2>&1; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.out" 2>&1 ||
  { cat "$work/cpack.out"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$work"/quenmoor_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { cat "$work/cpack.out"; echo "FAIL: no quenmoor_*.deb"; exit 1; }
echo "package: $deb ($(du -h "$deb" | cut -f1))"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for path in /usr/games/quenmoor /usr/games/quenmoor-setup /usr/games/qmtool \
            /usr/share/games/quenmoor/Game.cfg /usr/share/games/quenmoor/Projects.cfg \
            /usr/share/games/quenmoor/Projects/Demo.prj \
            /usr/share/applications/org.quenmoor.Quenmoor.desktop \
            /usr/share/applications/org.quenmoor.Quenmoor.Setup.desktop \
            /usr/share/icons/hicolor/scalable/apps/org.quenmoor.Quenmoor.svg \
            /usr/share/icons/hicolor/scalable/apps/org.quenmoor.Quenmoor.Setup.svg \
            /usr/share/metainfo/org.quenmoor.Quenmoor.metainfo.xml \
            /usr/share/man/man6/quenmoor.6.gz /usr/share/man/man6/quenmoor-setup.6.gz \
            /usr/share/man/man1/qmtool.1.gz /usr/share/doc/quenmoor/copyright \
            /usr/share/doc/quenmoor/changelog.gz; do
  grep -qx "$path" "$work/contents" || fail "$path is not in the package"
done
grep -E '/(Quenmoor|Setup|Game\.log)$' "$work/contents" && fail "build-tree names or a log in the package"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libsdl2 liblua5.1 libopenal libqt6widgets6 libavcodec; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib (dpkg-shlibdeps)"
done

lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.out" 2>&1 ||
  fail "lintian found errors"
echo "lintian:"; sed 's/^/  /' "$work/lintian.out"

apt-get install -y -qq "$deb" >"$work/apt.out" 2>&1 || { cat "$work/apt.out"; fail "apt install"; }
for program in quenmoor quenmoor-setup qmtool; do
  path=$(command -v "$program" || echo "/usr/games/$program")
  out=$("$path" --version 2>&1) || fail "$program --version failed"
  grep -q '[0-9]\+\.[0-9]\+' <<<"$out" || fail "$program --version printed '$out'"
  echo "$program --version: $out"
done
/usr/games/quenmoor --help | grep -q '/usr/share/games/quenmoor' || fail "quenmoor --help names no installed game folder"
appstreamcli validate --no-net /usr/share/metainfo/org.quenmoor.Quenmoor.metainfo.xml >"$work/as.out" 2>&1 ||
  { cat "$work/as.out"; fail "appstreamcli validate"; }
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate /usr/share/applications/org.quenmoor.Quenmoor*.desktop || fail "desktop-file-validate"
fi

dpkg -L quenmoor >"$work/files"
apt-get remove -y -qq --purge quenmoor >"$work/remove.out" 2>&1 || { cat "$work/remove.out"; fail "apt remove"; }
while read -r path; do
  [ -d "$path" ] && continue  # folders shared with other packages stay
  [ -e "$path" ] && fail "$path is left after the removal"
done <"$work/files"
[ -e /usr/share/games/quenmoor ] && fail "/usr/share/games/quenmoor is left after the removal"

[ "$failed" -eq 0 ] && echo "package test passed"
exit "$failed"
