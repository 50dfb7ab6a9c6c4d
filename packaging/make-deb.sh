#!/bin/bash
# Makes the Debian package from the build's list of release files: the program
# under /usr/lib/tambrilo, the launcher /usr/bin/tambrilo, its menu entry, icons,
# AppStream entry and manual page, and the maintainer scripts that prepare the
# Wine prefix from which the users' are linked.
# Usage: make-deb.sh LIST VERSION DEB SIMULATED EPOCH_FILE   (the build runs it)
# SIMULATED is the simulated sensor's library, the build's to ship.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/..")
[ $# -eq 5 ] || { echo "usage: $0 LIST VERSION DEB SIMULATED EPOCH_FILE" >&2; exit 2; }
list=$1 version=$2 deb=$3 simulated=$4
epoch=$(cat "$5")
fail() { echo "make-deb: $*" >&2; exit 1; }

changelog=$here/debian/changelog
[ "$(dpkg-parsechangelog -l "$changelog" -S Version)" = "$version" ] ||
  fail "$changelog does not begin with version $version (VERSION); add an entry for it"
maintainer=$(dpkg-parsechangelog -l "$changelog" -S Maintainer)
date=$(date -u -d "@$epoch" +%Y-%m-%d)

# A release file's source by its name in the list, and the Linux bridge's entry.
source_of() {
  awk -F'\t' -v name="$1" '$2 == name { print $3; found = 1 } END { exit !found }' "$list" ||
    fail "no $1 in $list"
}
bridge=$(awk -F'\t' '$1 == "bridge" && $4 == "linux" { print $2 "\t" $3 }' "$list")
[ -n "$bridge" ] || fail "no Linux bridge in $list"

mkdir -p "$(dirname "$deb")"
stage=$(mktemp -d "$(dirname "$deb")/.deb-stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
tree=$stage/tree
put() {  # put SOURCE PATH
  install -D "$1" "$tree/$2"
}
fill() {  # fill TEMPLATE PATH: the template with the release's values
  mkdir -p "$(dirname "$tree/$2")"
  sed -e "s|@VERSION@|$version|g" -e "s|@DATE@|$date|g" -e "s|@MAINTAINER@|$maintainer|g" "$1" >"$tree/$2"
}

lib=usr/lib/tambrilo
doc=usr/share/doc/tambrilo
fill "$here/tambrilo.sh" usr/bin/tambrilo
put "$(source_of TAMBRILO.exe)" $lib/TAMBRILO.exe
put "$(source_of sensorcheck.exe)" $lib/sensorcheck.exe
put "${bridge#*$'\t'}" "$lib/${bridge%%$'\t'*}"
put "$simulated" $lib/SimulatedSensor.dll
put "$here/japanese-fonts.sh" $lib/japanese-fonts.sh
put "$here/wine-boot.sh" $lib/wine-boot.sh
put "$here/prepared-prefix.sh" $lib/prepared-prefix.sh
put "$here/launcher-texts.en.sh" $lib/launcher-texts.en.sh
put "$here/launcher-texts.ja.sh" $lib/launcher-texts.ja.sh
put "$here/linux-readme.md" $doc/README.md
put "$here/linux-readme.ja.md" $doc/README.ja.md
# The bridges' variables and contract, which the check's advice points to.
put "$root/docs/bridges.md" $doc/bridges.md

# The copyright file in Debian's machine-readable format, its licence the
# release's own LICENSE (its title and copyright line are the header's).
license=$(source_of LICENSE.txt)
copyright=$(sed -n 's/^Copyright (c) //p' "$license" | head -n 1)
[ -n "$copyright" ] || fail "no copyright line in $license"
{
  sed "s|@COPYRIGHT@|$copyright|" "$here/debian/copyright"
  sed -e '1,/^Copyright (c) /d' -e 's/^$/./' -e 's/^/ /' "$license" | sed '1{/^ \.$/d}'
} >"$stage/copyright"
put "$stage/copyright" $doc/copyright
mkdir -p "$tree/$doc"
# A native package's changelog is changelog.gz (Debian policy 12.7).
gzip -9n <"$changelog" >"$tree/$doc/changelog.gz"

fill "$here/org.tambrilo.Tambrilo.desktop" usr/share/applications/org.tambrilo.Tambrilo.desktop
fill "$here/org.tambrilo.Tambrilo.metainfo.xml" usr/share/metainfo/org.tambrilo.Tambrilo.metainfo.xml
python3 "$here/ico_to_png.py" "$root/program/res/tambrilo.ico" tambrilo "$tree/usr/share/icons/hicolor"
fill "$here/tambrilo.1" usr/share/man/man1/tambrilo.1
gzip -9n "$tree/usr/share/man/man1/tambrilo.1"

# The control files. The installed size as dpkg-gencontrol counts it: each
# file's size in KiB, rounded up, and one KiB for every other entry.
size=$(cd "$tree" && find . -mindepth 1 -printf '%y %s\n' |
       awk '$1 == "f" { total += int(($2 + 1023) / 1024) } $1 != "f" { total += 1 } END { print total }')
mkdir -p "$tree/DEBIAN"
sed -e "s|@VERSION@|$version|" -e "s|@MAINTAINER@|$maintainer|" -e "s|@INSTALLED_SIZE@|$size|" \
  "$here/debian/control" >"$tree/DEBIAN/control"
(cd "$tree" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$tree/DEBIAN/md5sums"
# The maintainer scripts prepare the Wine prefix that the users' are linked
# from, at the installation and when Wine's files change (the triggers).
for script in postinst postrm triggers; do
  cp "$here/debian/$script" "$tree/DEBIAN/$script"
done

# Nothing of this machine in the archive: modes set here, owners root, every
# time the release's, members in name order.
find "$tree" -type d -exec chmod 0755 {} +
find "$tree" -type f -exec chmod 0644 {} +
chmod 0755 "$tree/usr/bin/tambrilo" "$tree/DEBIAN/postinst" "$tree/DEBIAN/postrm"
find "$tree" -exec touch -h -d "@$epoch" {} +
rm -f "$deb"
SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zxz --build "$tree" "$deb" >/dev/null
echo "make-deb: $deb"
