#!/bin/bash
# Mounts fuse_sysfs.py at a folder for the tests, and unmounts it, each within
# a deadline; a mount left by a run that was killed is unmounted first.
# Usage: fuse_sysfs.sh mount FOLDER | unmount FOLDER
set -eu

here=$(dirname "$(realpath "$0")")
python=/usr/bin/python3
# Longer than any entry that uses the mount: it then unmounts itself.
mount_deadline=1800

fail() {
  echo "fuse_sysfs: $*" >&2
  exit 1
}

mounted() {
  grep -qs " $(realpath -m "$1") fuse" /proc/mounts
}

# Waits up to `seconds` for the command to succeed.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

not_mounted() {
  ! mounted "$1"
}

unmount_folder() {
  local folder=$1
  mounted "$folder" || return 0
  # A read that still waits in the file system holds it: then lazily, which
  # ends the file system's process once the last file closes.
  fusermount3 -u "$folder" 2>/dev/null || fusermount3 -u -z "$folder" || umount -l "$folder" || true
  if ! wait_for 10 not_mounted "$folder"; then
    fail "$folder is still mounted 10 s after unmounting it"
  fi
  if [ -f "$folder.pid" ]; then
    kill "$(cat "$folder.pid")" 2>/dev/null || true
    rm -f "$folder.pid"
  fi
}

mount_folder() {
  local folder=$1
  [ -e /dev/fuse ] ||
    fail "/dev/fuse is missing: the tests of the fake sysfs need FUSE (modprobe fuse; in a container, --device /dev/fuse)"
  if [ ! -r /dev/fuse ] || [ ! -w /dev/fuse ]; then
    fail "/dev/fuse is there but this user may not use it: $(ls -l /dev/fuse)"
  fi
  command -v fusermount3 >/dev/null || fail "fusermount3 is missing: run tools/setup.sh (it installs fuse3)"
  "$python" -c "import fusepy" 2>/dev/null || fail "python3-fusepy is missing: run tools/setup.sh"
  unmount_folder "$folder"
  mkdir -p "$folder"
  setsid "$python" "$here/fuse_sysfs.py" --deadline "$mount_deadline" "$folder" </dev/null >"$folder.log" 2>&1 &
  echo $! >"$folder.pid"
  if ! wait_for 20 test -e "$folder/control"; then
    cat "$folder.log" >&2
    unmount_folder "$folder"
    fail "the fake sysfs did not come up at $folder within 20 s"
  fi
  echo "fuse_sysfs: mounted at $folder (process $(cat "$folder.pid"), log $folder.log)"
}

main() {
  [ $# -eq 2 ] || fail "usage: $0 mount FOLDER | unmount FOLDER"
  case "$1" in
    mount) mount_folder "$2" ;;
    unmount) unmount_folder "$2" && echo "fuse_sysfs: unmounted $2" ;;
    *) fail "usage: $0 mount FOLDER | unmount FOLDER" ;;
  esac
}

main "$@"
