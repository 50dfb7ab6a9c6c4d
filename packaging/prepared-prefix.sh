# Sourced (POSIX sh): the Wine prefix that the package prepares once for the
# machine, and each user's prefix linked from it in about a second.
# shellcheck shell=sh
#
#   . DIR/wine-boot.sh; . DIR/prepared-prefix.sh   (DIR also holds japanese-fonts.sh)
#   make_prepared_prefix DIR [PREFIX]          as root, by the maintainer scripts
#   link_prepared_prefix DIR PREFIX [DERIVED]  by the launcher, with tambrilo_wine_environment set
#
# The prepared prefix is made by wine-boot.sh's recipe, root's and read-only
# to the users. A user's prefix holds its own copies of what Wine or the user
# writes (the registry, the .ini files, the profile folder, Sensor.DLL and its
# record), an update stamp that keeps Wine from updating it, and symbolic
# links to the prepared prefix's files for all the rest, so that it takes a
# few megabytes. Its profile folder has
# one name for every user, as in the prepared prefix (USER, from which Wine
# names the profile, is set to it); its Desktop, Documents and the like lead
# into the user's home, as Wine links them. .tambrilo-prepared, the same in
# both, says which preparation a user's prefix was linked from: a prefix
# prepared anew (a Wine upgrade, through the package's trigger) has another,
# and the user's prefix is linked anew at its next start, keeping the files
# that the user wrote.

prepared_prefix_default=/var/lib/tambrilo/prefix
# The profile folder's name, C:\users\tambrilo, in every prefix linked from a
# prepared one.
prepared_user=tambrilo

# The prepared prefix that the launcher links from: TAMBRILO_PREPARED_PREFIX
# names another (the tests' scratch one).
prepared_prefix() {
    printf '%s\n' "${TAMBRILO_PREPARED_PREFIX:-$prepared_prefix_default}"
}

# Sets prepared_wine to the real path of the 32-bit wine that PATH finds, or
# else of WineHQ's in /opt, which it puts first on PATH; fails without one.
find_prepared_wine() {
    for prepared_wine in "$(command -v wine || true)" /opt/wine-stable/bin/wine /opt/wine-staging/bin/wine \
        /opt/wine-devel/bin/wine; do
        [ -n "$prepared_wine" ] && [ -x "$prepared_wine" ] || continue
        prepared_wine=$(readlink -f "$prepared_wine") || continue
        if [ -x "$(dirname "$prepared_wine")/../lib/wine/wine" ] ||
            [ "$(od -An -tx1 -N5 "$prepared_wine" 2>/dev/null | tr -d ' \n')" = 7f454c4601 ]; then
            case $prepared_wine in
                /opt/wine-*/bin/wine) PATH=$(dirname "$prepared_wine"):$PATH ;;
            esac
            return 0
        fi
    done
    return 1
}

# The modification time of the wine.inf beside WINE (a real path), as Wine
# writes it into .update-timestamp; nothing when there is none.
wine_inf_time() {
    stat -c %Y "$(dirname "$1")/../share/wine/wine.inf" 2>/dev/null || true
}

# The record of a preparation: the wine it was made with, and when.
prepared_record() {  # prepared_record WINE
    printf 'wine %s\nmade %s\n' "$1" "$(date -u +%Y-%m-%dT%H:%M:%S.%NZ)"
}

# Makes the prepared prefix PREFIX anew (by default the package's), in a
# folder of its own beside it, PREFIX-XXXXXX, that PREFIX, a symbolic link,
# then names, so that a start meanwhile finds the old one or the new one whole. Without a
# 32-bit Wine, removes it: the launcher then makes the users' prefixes as
# without the package. Wine's output goes to standard output.
make_prepared_prefix() {
    prepared_lib=$1
    prepared=${2:-$prepared_prefix_default}
    prepared_parent=$(dirname "$prepared")
    if ! find_prepared_wine; then
        echo "prepared-prefix: no 32-bit Wine; each user's prefix is made at their first start"
        remove_prepared_prefix "$prepared"
        return 0
    fi
    mkdir -p "$prepared_parent" || return 1
    made=$(mktemp -d "$prepared-XXXXXX") || return 1
    chmod 755 "$made"
    # Wine links the profile's Desktop and the like to HOME: an empty one of
    # its own, whose links the users' prefixes point into their own homes.
    mkdir "$made/home" || return 1
    if ! (
        unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_DESKTOP_DIR XDG_DOCUMENTS_DIR DISPLAY WAYLAND_DISPLAY
        HOME=$made/home USER=$prepared_user
        export HOME USER
        tambrilo_wine_environment "$made/prefix"
        # shellcheck disable=SC2154 # wine-boot.sh sets prefix_failure
        prepare_tambrilo_prefix "$prepared_lib" || { echo "prepared-prefix: $prefix_failure"; exit 1; }
        wineserver -w
    ); then
        rm -rf "$made"
        return 1
    fi
    # Debian's wineserver keeps its socket in a folder of TMPDIR that the
    # prefix's file wineserver names; no server runs in this prefix again.
    if [ -f "$made/prefix/wineserver" ]; then
        case $(cat "$made/prefix/wineserver") in
            wine-*[!A-Za-z0-9]* | "") ;;
            wine-*) rm -rf "${TMPDIR:-/tmp}/$(cat "$made/prefix/wineserver")" ;;
        esac
        rm -f "$made/prefix/wineserver"
    fi
    find "$made/prefix/drive_c/users" -type l | while IFS= read -r link; do
        case $(readlink "$link") in
            "$made/home" | "$made/home/"*) rm "$link" && mkdir "$link" && printf '%s\n' "${link#"$made/prefix/"}" ;;
        esac
    done >"$made/prefix/.tambrilo-home-links" || { rm -rf "$made"; return 1; }
    rm -rf "${made:?}/home"
    link_wine_files "$made/prefix" "$prepared_wine"
    prepared_record "$prepared_wine" >"$made/prefix/.tambrilo-prepared" || { rm -rf "$made"; return 1; }
    chmod -R a+rX,go-w "$made" || { rm -rf "$made"; return 1; }
    [ ! -e "$prepared" ] || [ -L "$prepared" ] || rm -rf "$prepared"
    rm -f "$prepared.link"
    ln -s "$(basename "$made")/prefix" "$prepared.link" && mv -T "$prepared.link" "$prepared" ||
        { rm -rf "$made" "$prepared.link"; return 1; }
    # The earlier preparations, and any that ended half-way.
    for earlier in "$prepared"-*; do
        [ "$earlier" = "$made" ] || rm -rf "$earlier"
    done
    echo "prepared-prefix: $prepared made with $prepared_wine"
}

# The copies of Wine's own PE files (Debian's in lib/i386-linux-gnu/wine,
# WineHQ's in lib/wine, beside WINE's bin) that PREFIX's Windows folder holds
# become links to them, so that the machine keeps them once.
link_wine_files() {  # link_wine_files PREFIX WINE
    for wine_pe in "$(dirname "$2")/../lib/wine/i386-windows" "$(dirname "$2")/../lib/i386-linux-gnu/wine/i386-windows"; do
        wine_pe=$(cd "$wine_pe" 2>/dev/null && pwd -P) || continue
        find "$1/drive_c/windows" -type f | while IFS= read -r copy; do
            [ ! -f "$wine_pe/${copy##*/}" ] || ! cmp -s "$copy" "$wine_pe/${copy##*/}" || ln -sf "$wine_pe/${copy##*/}" "$copy"
        done
    done
}

# Removes the prepared prefix PREFIX and the preparations' folders beside it.
remove_prepared_prefix() {
    rm -rf "$1" "$1.link" "$1"-*
}

# Whether the prepared prefix is made by this recipe with the wine that
# the launcher runs, and for the wine.inf that it has now (its update stamp is
# that file's time: a Wine upgrade whose trigger has not run yet leaves it
# out). Sets prepared and its record prepared_as.
prepared_prefix_usable() {
    prepared=$(prepared_prefix)
    # The links name it by its whole path.
    case $prepared in /*) ;; *) return 1 ;; esac
    [ -f "$prepared/.tambrilo-prepared" ] || return 1
    prepared_as=$(cat "$prepared/.tambrilo-prepared") || return 1
    running_wine=$(readlink -f "$(command -v wine)") || return 1
    [ "$(sed -n 's/^wine //p' "$prepared/.tambrilo-prepared")" = "$running_wine" ] || return 1
    [ "$(tr -d '\r\n' <"$prepared/.update-timestamp" 2>/dev/null)" = "$(wine_inf_time "$running_wine")" ] ||
        return 1
    [ "$(cat "$prepared/.tambrilo-prefix-ready" 2>/dev/null)" = "$(tambrilo_prefix_marker)" ] &&
        [ -z "$(WINEPREFIX=$prepared wine_prefix_lacks)" ]
}

# Makes PREFIX (WINEPREFIX) from the prepared prefix when there is one that
# serves, or links it anew when it was linked from another preparation or
# lacks something, and then removes DERIVED (a prefix made of its files); with
# USER set for Wine. Fails where there is none, and a prefix linked from one
# that has gone or no longer serves loses its mark, to be made anew the usual
# way, keeping its Sensor.DLL. Uses the launcher's say.
link_prepared_prefix() {  # link_prepared_prefix DIR PREFIX [DERIVED]
    if ! prepared_prefix_usable; then
        [ ! -f "$2/.tambrilo-prepared" ] || rm -f "$2/.tambrilo-prefix-ready"
        return 1
    fi
    if [ "$(cat "$2/.tambrilo-prepared" 2>/dev/null)" != "$prepared_as" ] || ! tambrilo_prefix_ready "$1"; then
        if [ -n "${3:-}" ]; then
            [ ! -d "$3" ] || WINEPREFIX=$3 wineserver -k 2>/dev/null || true
            rm -rf "$3"
        fi
        new=
        if ! relink_prefix "$2" >"$2.log" 2>&1; then
            [ -z "$new" ] || rm -rf "$new" "$new.kept"
            say prepared_link_failed "$2" "$prepared"
            return 1
        fi
        # Fonts installed since the preparation.
        # shellcheck disable=SC2034 # link_prefix_fonts adds to it
        prefix_notes=
        tambrilo_prefix_ready "$1" || link_prefix_fonts >>"$2.log" 2>&1 || return 1
    fi
    USER=$prepared_user
    export USER
}

# Links PREFIX anew from $prepared in PREFIX.new, which then takes its place.
# Kept from a prefix linked before by the same recipe: user.reg and every file
# that is not a link, but the .ini files (a Wine upgrade keeps the user's
# settings and files, and takes the new Wine's system registry); from any
# other, Sensor.DLL and its record.
relink_prefix() {
    to=$(readlink -f "$1")
    new=$to.new
    rm -rf "$new"
    mkdir -p "$new" && cp -a "$prepared/dosdevices" "$new/" && cp -rs "$prepared/drive_c" "$new/" || return 1
    for file in system.reg user.reg userdef.reg .tambrilo-prefix-ready; do
        cp "$prepared/$file" "$new/" || return 1
    done
    # Wine never updates a linked prefix itself: its update would write
    # through the links into the prepared prefix's files and Wine's own
    # (where it may, as root), and a new Wine is a new preparation anyway.
    echo disable >"$new/.update-timestamp" || return 1
    for file in "$prepared"/drive_c/windows/*.ini; do
        cp --remove-destination "$file" "$new/${file#"$prepared"/}" || return 1
    done
    rm -rf "$new/drive_c/users" && cp -r "$prepared/drive_c/users" "$new/drive_c/" || return 1
    while IFS= read -r link; do
        # A link of the profile folder's, and nothing outside it.
        case $link in
            *..*) return 1 ;;
            drive_c/users/*/*) ;;
            *) return 1 ;;
        esac
        folder=$HOME/${link##*/}
        [ -d "$folder" ] || folder=$HOME
        rmdir "$new/$link" && ln -s "$folder" "$new/$link" || return 1
    done <"$prepared/.tambrilo-home-links"
    if [ -f "$to/.tambrilo-prepared" ] && cmp -s "$to/.tambrilo-prefix-ready" "$new/.tambrilo-prefix-ready"; then
        echo "prepared-prefix: linking $to anew from $prepared, keeping the files written in it"
        (cd "$to" && find drive_c -type f ! -path 'drive_c/windows/*.ini' ! -name 'tambrilo-message.*') >"$new.kept" &&
            keep_prefix_files "$to" "$new" user.reg .tambrilo-library <"$new.kept" || return 1
    else
        echo "prepared-prefix: linking $to from $prepared"
        keep_prefix_files "$to" "$new" .tambrilo-library drive_c/windows/system32/Sensor.DLL </dev/null || return 1
    fi
    rm -f "$new.kept"
    cp "$prepared/.tambrilo-prepared" "$new/" || return 1
    [ ! -d "$to" ] || WINEPREFIX=$to wineserver -k 2>/dev/null || true
    rm -rf "$to.old"
    [ ! -e "$to" ] || mv "$to" "$to.old" || return 1
    mv "$new" "$to" && rm -rf "$to.old"
}

# Moves FROM's paths given, and those read one a line, to the same place in TO.
keep_prefix_files() {  # keep_prefix_files FROM TO PATH...
    keep_from=$1
    keep_to=$2
    shift 2
    while IFS= read -r path; do
        move_prefix_paths "$keep_from" "$keep_to" "$path" || return 1
    done
    move_prefix_paths "$keep_from" "$keep_to" "$@"
}
