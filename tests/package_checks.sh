#!/bin/bash
# Checks the release's Debian package with the distribution's own tools:
# lintian, desktop-file-validate, appstreamcli, man; its program files against
# the build's, its icons' sizes, and SHA256SUMS against the artefacts.
# Usage: package_checks.sh LIST DEB SIMULATED SCRATCH (SIMULATED: the simulated sensor's library)
set -euo pipefail

here=$(dirname "$(realpath "$0")")
[ $# -eq 4 ] || { echo "usage: $0 LIST DEB SIMULATED SCRATCH" >&2; exit 2; }
list=$1 deb=$2 simulated=$3 scratch=$(realpath -m "$4")
status=0
check() {  # check WHAT COMMAND...: runs it, says what passed or failed
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; status=1; fi
}

rm -rf "$scratch"
mkdir -p "$scratch"
dpkg-deb -x "$deb" "$scratch/root"
root=$scratch/root

# Errors and warnings both fail; lintian warns that it runs as root.
check "lintian" lintian --fail-on error,warning --tag-display-limit 0 "$deb"
check "desktop-file-validate" desktop-file-validate "$root/usr/share/applications/org.tambrilo.Tambrilo.desktop"
check "appstreamcli validate" appstreamcli validate --no-net \
  "$root/usr/share/metainfo/org.tambrilo.Tambrilo.metainfo.xml"
man_renders() {
  local text warnings
  text=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/tambrilo.1.gz" 2>"$scratch/man.err") &&
    warnings=$(cat "$scratch/man.err") && [ -z "$warnings" ] &&
    grep -q -- '--simulated' <<<"$text" && grep -q 'TAMBRILO_SYSFS_ROOT' <<<"$text" &&
    grep -q 'rm -rf ~/.local/share/tambrilo' <<<"$text" && grep -q -- '--tilt' <<<"$text"
}
check "man -l renders the manual page" man_renders

# The program files are the build's, byte for byte.
lib=$root/usr/lib/tambrilo
same_files() {
  cmp "$lib/SimulatedSensor.dll" "$simulated" || return 1
  local name source rest
  while IFS=$'\t' read -r _ name source rest; do
    case $name in
      TAMBRILO.exe | sensorcheck.exe | SensorBridgeLinux.dll) cmp "$lib/$name" "$source" || return 1 ;;
    esac
  done <"$list"
  cmp "$lib/japanese-fonts.sh" "$here/../packaging/japanese-fonts.sh" || return 1
  cmp "$lib/wine-boot.sh" "$here/../packaging/wine-boot.sh" || return 1
  cmp "$lib/prepared-prefix.sh" "$here/../packaging/prepared-prefix.sh" || return 1
  cmp "$lib/launcher-texts.en.sh" "$here/../packaging/launcher-texts.en.sh" || return 1
  cmp "$lib/launcher-texts.ja.sh" "$here/../packaging/launcher-texts.ja.sh" || return 1
  cmp "$root/usr/share/doc/tambrilo/bridges.md" "$here/../docs/bridges.md" || return 1
  cmp "$root/usr/share/doc/tambrilo/README.md" "$here/../packaging/linux-readme.md" || return 1
  cmp "$root/usr/share/doc/tambrilo/README.ja.md" "$here/../packaging/linux-readme.ja.md" || return 1
  [ "$(find "$lib" -type f | wc -l)" -eq 9 ]
}
check "the program files are the build's" same_files

# One PNG of each size that the icon holds and of the larger ones that app
# grids show, that size, in the hicolor theme, and the scalable SVG.
icons_sized() {
  local found=() png side
  for png in "$root"/usr/share/icons/hicolor/*x*/apps/tambrilo.png; do
    side=$(basename "$(dirname "$(dirname "$png")")")
    file -b "$png" | grep -q "^PNG image data, ${side/x/ x }, 8-bit/color RGBA" || { file "$png"; return 1; }
    found+=("${side%x*}")
  done
  [ "$(printf '%s\n' "${found[@]}" | sort -n | tr '\n' ' ')" = "16 32 48 64 128 256 " ] || { echo "${found[*]}"; return 1; }
  python3 -c 'import sys, xml.etree.ElementTree as t
root = t.parse(sys.argv[1]).getroot()
sys.exit(root.tag != "{http://www.w3.org/2000/svg}svg" or root.get("viewBox") != "0 0 256 256")' \
    "$root/usr/share/icons/hicolor/scalable/apps/tambrilo.svg"
}
check "the icons: PNGs of 16 to 256 pixels and an SVG" icons_sized

# Debian's and Ubuntu's wine, or WineHQ's packages, each of which brings its own.
depends_on_wine() {
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  [ "$depends" = "wine (>= 8) | wine-stable (>= 8) | wine-staging (>= 8) | wine-devel (>= 8)" ] || {
    echo "Depends: $depends"; return 1; }
}
check "Depends names Debian's wine and WineHQ's packages" depends_on_wine

# The menu entry's actions, and the class of the program's window.
desktop_actions() {
  local entry=$root/usr/share/applications/org.tambrilo.Tambrilo.desktop
  grep -qx 'Actions=simulated;check;' "$entry" && grep -qx 'Exec=tambrilo --simulated' "$entry" &&
    grep -qx 'Exec=tambrilo --check' "$entry" && grep -qx 'Name\[ja\]=模擬センサーで起動' "$entry" &&
    grep -qx 'StartupWMClass=tambrilo.exe' "$entry"
}
check "the menu entry's actions" desktop_actions

# SHA256SUMS lists every other file in dist, with the right sums.
sums_complete() {
  local dist listed present
  dist=$(dirname "$deb")
  (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || return 1
  listed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | LC_ALL=C sort)
  present=$(cd "$dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort)
  [ "$listed" = "$present" ] || { echo "listed: $listed; present: $present"; return 1; }
}
check "SHA256SUMS lists every artefact" sums_complete

[ $status -ne 0 ] || rm -rf "$scratch"
exit $status
