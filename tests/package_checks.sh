#!/bin/bash
# Checks the release's Debian package with the distribution's own tools:
# lintian, desktop-file-validate, appstreamcli, man; its program files against
# the build's, its icons' sizes, and SHA256SUMS against the artefacts.
# Usage: package_checks.sh LIST DEB STANDIN SCRATCH
set -euo pipefail

here=$(dirname "$(realpath "$0")")
[ $# -eq 4 ] || { echo "usage: $0 LIST DEB STANDIN SCRATCH" >&2; exit 2; }
list=$1 deb=$2 standin=$3 scratch=$(realpath -m "$4")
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
    grep -q -- '--simulated' <<<"$text" && grep -q 'TAMBRILO_SYSFS_ROOT' <<<"$text"
}
check "man -l renders the manual page" man_renders

# The program files are the build's, byte for byte.
lib=$root/usr/lib/tambrilo
same_files() {
  cmp "$lib/SensorStandIn.dll" "$standin" || return 1
  local name source rest
  while IFS=$'\t' read -r _ name source rest; do
    case $name in
      TAMBRILO.exe | sensorcheck.exe | SensorBridgeLinux.dll) cmp "$lib/$name" "$source" || return 1 ;;
    esac
  done <"$list"
  cmp "$root/usr/share/doc/tambrilo/README.md" "$here/../README.md" || return 1
  cmp "$lib/japanese-fonts.sh" "$here/../packaging/japanese-fonts.sh" || return 1
  cmp "$lib/wine-boot.sh" "$here/../packaging/wine-boot.sh" || return 1
  [ "$(find "$lib" -type f | wc -l)" -eq 6 ]
}
check "the program files are the build's" same_files

# One PNG of each size that the icon holds, that size, in the hicolor theme.
icons_sized() {
  local found=0 png side
  for png in "$root"/usr/share/icons/hicolor/*/apps/tambrilo.png; do
    side=$(basename "$(dirname "$(dirname "$png")")")
    file -b "$png" | grep -q "^PNG image data, ${side/x/ x }, 8-bit/color RGBA" || { file "$png"; return 1; }
    found=$((found + 1))
  done
  [ "$found" -eq 3 ]
}
check "the icons are PNGs of the .ico's 16, 32 and 48 pixels" icons_sized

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
