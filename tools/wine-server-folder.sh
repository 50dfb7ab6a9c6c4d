# Sourced: takes the folders through which Wine's clients find their prefix's
# server away from the machine's other programs, for a script's whole run.
# Debian's Wine keeps each server's socket under /run/user/UID/wine while that
# folder exists (a login makes it, a logout removes it), else under a folder
# of TMPDIR's named in the prefix (which a cleaner of /tmp may remove): a
# change of either while a server runs makes the next client start a second
# server on the same prefix, or find none to wait for.
# own_wine_server_folder FOLDER SCRIPT [ARGS...]: runs SCRIPT again in a mount
# namespace of its own with an empty /run/user (unless its caller's run is in
# one already), then sets TMPDIR to FOLDER.
# shellcheck shell=bash

own_wine_server_folder() {
  local folder=$1
  shift
  case ${TAMBRILO_WINE_NAMESPACE:-} in
    "")
      if unshare -m --propagation private true 2>/dev/null; then
        TAMBRILO_WINE_NAMESPACE=new exec unshare -m --propagation private "$@"
      fi
      echo "${0##*/}: no mount namespace (unshare -m): a login or logout meanwhile can lose Wine's servers" >&2
      ;;
    new)
      [ ! -d /run/user ] || mount -t tmpfs -o mode=0755 tambrilo-wine /run/user
      export TAMBRILO_WINE_NAMESPACE=own
      ;;
  esac
  mkdir -p "$folder"
  TMPDIR=$(realpath "$folder")
  export TMPDIR
}
