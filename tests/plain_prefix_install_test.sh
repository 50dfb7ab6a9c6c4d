#!/bin/bash
# The installer in a Wine prefix made as a Wine user makes one (wineboot -i,
# nothing more), in English, 32-bit and 64-bit: the prefix's menus and dialogs draw no Japanese
# before; after a default silent install they draw TAMBRILO's Japanese menus
# with the font that the log names, and keep their backslashes; the quiet
# uninstall then succeeds. Where the host lacks that font, the log says what
# to install instead.
# Usage: plain_prefix_install_test.sh SETUP FONTS_TEST SCRATCH   (FONTS_TEST: test_prefix_fonts.exe)
set -eu

here=$(dirname "$(realpath "$0")")
failures=0

fail() {
  echo "plain_prefix_install_test: FAIL: $*" >&2
  failures=$((failures + 1))
}

finish() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
  stop_private_display
}

# A log as the installer writes it (UTF-16), in UTF-8.
log_text() {
  iconv -f UTF-16 -t UTF-8 "$1" 2>/dev/null | tr -d '\r'
}

# The whole round in a new prefix of ARCH, whose 32-bit programs go in PROGRAMS.
install_in_plain_prefix() {  # install_in_plain_prefix ARCH PROGRAMS
  local status folder log
  echo "plain_prefix_install_test: $1"
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  export WINEPREFIX="$prefix" WINEARCH=$1 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' LANG=C.UTF-8 \
    LC_ALL='' LC_MESSAGES='' TAMBRILO_TEST_LANGUAGE=en
  wineboot -i </dev/null >/dev/null 2>&1 || true
  wineserver -w
  [ -s "$prefix/system.reg" ] || { fail "$1: wineboot -i made no prefix"; return; }

  if wine "$fonts_test" --gtest_filter=PrefixFontsTest.UiFontsDrawJapanese >/dev/null 2>&1; then
    fail "$1: the plain prefix draws Japanese before the install: this test would show nothing"
  fi

  status=0
  wine "$setup" /S </dev/null >/dev/null 2>&1 || status=$?
  [ "$status" = 0 ] || fail "$1: setup.exe /S exited with $status"
  folder="$prefix/drive_c/$2/TAMBRILO"
  log=$(log_text "$folder/install.log")
  if fc-list | grep -q '/ipag\.ttf:'; then
    grep -qx "Linked the Japanese font IPAGothic into Wine's menu and dialog fonts" <<<"$log" ||
      fail "$1: the log does not say that the font was linked: $log"
    wine reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma 2>/dev/null |
      grep -q 'ipag\.ttf,IPAGothic' || fail "$1: Tahoma borrows nothing from IPA Gothic"
    wine "$fonts_test" >"$prefix.fonts.out" 2>&1 ||
      fail "$1: after the install, the UI fonts do not draw Japanese (or lost their backslash): $(cat "$prefix.fonts.out")"
  else
    grep -q "sudo apt install fonts-ipafont-gothic" <<<"$log" || fail "$1: the log does not say what to install: $log"
  fi

  # As Apps and Features starts it: the uninstaller runs on as a copy of
  # itself, so its end shows in what it removes.
  wine "C:\\$2\\TAMBRILO\\uninstall.exe" /S </dev/null >/dev/null 2>&1 || fail "$1: the uninstaller did not start"
  local tries=120
  while [ -e "$folder" ] && [ "$tries" -gt 0 ]; do
    sleep 0.5
    tries=$((tries - 1))
  done
  [ ! -e "$folder" ] || fail "$1: the installation folder stays after the uninstall: $(ls "$folder")"
}

main() {
  [ $# -eq 3 ] || { echo "usage: $0 SETUP FONTS_TEST SCRATCH" >&2; exit 2; }
  setup=$(realpath "$1")
  fonts_test=$(realpath "$2")
  prefix=$(realpath -m "$3")/prefix
  # shellcheck source=tools/xvfb.sh
  . "$here/../tools/xvfb.sh"
  start_private_display
  trap finish EXIT
  install_in_plain_prefix win32 "Program Files"
  install_in_plain_prefix win64 "Program Files (x86)"
  [ "$failures" = 0 ] || exit 1
  echo "plain_prefix_install_test: passed"
}

main "$@"
