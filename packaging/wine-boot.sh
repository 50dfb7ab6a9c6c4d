# Sourced (POSIX sh): TAMBRILO's Wine prefix, made one way for the launcher and
# for the tools that build, run and test the program, with Wine's variables for it.
# shellcheck shell=sh
#
#   . DIR/wine-boot.sh               (DIR also holds japanese-fonts.sh)
#   tambrilo_wine_environment PREFIX [win32|win64]
#   tambrilo_prefix_ready DIR [SETTINGS] || prepare_tambrilo_prefix DIR [SETTINGS [KEEP...]]
#
# SETTINGS: registry values that the caller's prefix carries beyond the
# recipe, one KEY|NAME|TYPE|DATA line each (the tools' virtual desktop); a
# prefix made with other settings is made anew. KEEP: paths inside the prefix
# that outlive its making anew (a library that the user put there). Wine's own
# output goes to standard output. On a failure prefix_failure says why;
# prefix_notes holds what the user should hear of all the same (a missing font;
# prefix_missing_fonts: FILE|PACKAGE of each, for a caller's own words).

# Raised whenever what a prefix gets changes: a prefix marked with another
# recipe is made anew.
tambrilo_prefix_recipe='tambrilo-prefix 3'

# No Mono or Gecko prompts, no menu entries or file associations made for
# Wine's own programs (the user's own overrides follow), and Wine's debugging
# output off unless the user asks for it.
tambrilo_wine_environment() {
    wine_overrides='mscoree,mshtml=;winemenubuilder.exe=d'
    case "${WINEDLLOVERRIDES:-}" in
        "$wine_overrides" | "$wine_overrides;"*) ;;
        *) WINEDLLOVERRIDES=$wine_overrides${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES} ;;
    esac
    WINEPREFIX=$1
    WINEARCH=${2:-win32}
    WINEDEBUG=${WINEDEBUG:--all}
    export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES
}

# Wine's own fonts that its dialogs and menus are drawn in, from the font
# folder beside the wine that runs (/usr/share/wine/fonts for Debian's,
# /opt/wine-stable/share/wine/fonts for WineHQ's): the Wine of Debian's
# packages does not load them from there by itself, and without them the UI
# falls to the Japanese font, which draws `\` as `¥`. Marlett draws the
# caption buttons. Not Wine's bold Tahoma: Japanese text in a bold caption
# then shows as boxes, while a bold drawn from the regular face borrows the
# Japanese glyphs as the regular face does.
wine_ui_font_package=fonts-wine
wine_ui_fonts() {
    wine_fonts=$(dirname "$(command -v wine || echo /usr/bin/wine)")/../share/wine/fonts
    wine_fonts=$(cd "$wine_fonts" 2>/dev/null && pwd -P) || wine_fonts=/usr/share/wine/fonts
    wine_ui_font_files="$wine_fonts/tahoma.ttf $wine_fonts/marlett.ttf"
}

tambrilo_prefix_marker() {
    printf '%s, %s\n' "$tambrilo_prefix_recipe" "$WINEARCH"
    [ -z "${1:-}" ] || printf '%s\n' "$1"
}

# What $WINEPREFIX lacks of Wine's system folder and registry, or nothing.
# The registry files are written when the prefix's server ends.
wine_prefix_lacks() {
    for need in drive_c/windows/system32/kernel32.dll system.reg user.reg userdef.reg; do
        [ -s "$WINEPREFIX/$need" ] || printf ' %s' "$need"
    done
}

# Whether a font file that the system has is not linked into the prefix yet.
prefix_fonts_lack() {
    for font in $wine_ui_font_files $japanese_font_files; do
        [ ! -f "$font" ] || [ -e "$WINEPREFIX/drive_c/windows/Fonts/${font##*/}" ] || return 0
    done
    return 1
}

# Whether $WINEPREFIX is made by this recipe with these SETTINGS and has all it
# needs; starts no Wine program.
tambrilo_prefix_ready() {
    # shellcheck source=packaging/japanese-fonts.sh
    . "$1/japanese-fonts.sh"
    wine_ui_fonts
    [ "$(cat "$WINEPREFIX/.tambrilo-prefix-ready" 2>/dev/null)" = "$(tambrilo_prefix_marker "${2:-}")" ] &&
        [ -z "$(wine_prefix_lacks)" ] && ! prefix_fonts_lack
}

# Makes $WINEPREFIX, which does not exist yet, with wineboot -i and waits for
# its server to end. Under a heavy load Wine's first start has failed now and
# then, a rerun alone then passing: a prefix that lacks something is made once more.
boot_wine_prefix() {
    for boot_try in 1 2; do
        boot_status=0
        wineboot -i </dev/null 2>&1 || boot_status=$?
        wineserver -w
        boot_lacks=$(wine_prefix_lacks)
        [ -z "$boot_lacks" ] && return 0
        prefix_failure="wineboot -i exited with status $boot_status, and the prefix lacks$boot_lacks"
        echo "wine-boot: $prefix_failure (try $boot_try of 2)"
        [ "$boot_try" = 2 ] || rm -rf "$WINEPREFIX"
    done
    return 1
}

# Links the fonts that the system has into the prefix; a missing one is noted
# with its package, and linked by a later run once it is there.
link_prefix_fonts() {
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts" || return 1
    for font in $wine_ui_font_files; do
        link_prefix_font "$font" "$wine_ui_font_package" "the dialogs are drawn in another font" || return 1
    done
    for font in $japanese_font_files; do
        link_prefix_font "$font" "$japanese_font_package" "the Japanese text shows as boxes" || return 1
    done
}

link_prefix_font() {
    if [ -f "$1" ]; then
        ln -sf "$1" "$WINEPREFIX/drive_c/windows/Fonts/" && return 0
        prefix_failure="could not link $1 into $WINEPREFIX/drive_c/windows/Fonts"
        return 1
    fi
    prefix_notes="${prefix_notes:+$prefix_notes
}$1 is missing: $3 (sudo apt install $2)"
    prefix_missing_fonts="${prefix_missing_fonts:+$prefix_missing_fonts
}$1|$2"
}

# The registry values given as KEY|NAME|TYPE|DATA lines (TYPE REG_SZ,
# REG_DWORD or REG_MULTI_SZ of one string), as a .reg file for regedit: one
# import sets them all, where a `wine reg add` for each took a Wine process each.
prefix_values_reg() {
    printf 'Windows Registry Editor Version 5.00\n'
    printf '%s\n' "$1" | while IFS='|' read -r key name type value; do
        [ -n "$key" ] || continue
        case $key in
            HKCU\\*) key=HKEY_CURRENT_USER${key#HKCU} ;;
            HKLM\\*) key=HKEY_LOCAL_MACHINE${key#HKLM} ;;
        esac
        printf '\n[%s]\n"%s"=' "$key" "$(reg_quoted "$name")"
        case $type in
            REG_SZ) printf '"%s"\n' "$(reg_quoted "$value")" ;;
            REG_DWORD) printf 'dword:%08x\n' "$value" ;;
            REG_MULTI_SZ) printf 'hex(7):%s\n' "$(printf '%s' "$value" | iconv -f UTF-8 -t UTF-16LE |
                od -An -v -tx1 | tr -s ' \n' ',,' | sed 's/^,//; s/,*$/,00,00,00,00/')" ;;
            *) echo "wine-boot: $name in $key: no type $type" >&2; return 1 ;;
        esac
    done
}
reg_quoted() { printf '%s' "$1" | sed 's/[\\"]/\\&/g'; }

# Sets the registry values given as KEY|NAME|TYPE|DATA lines, in one import.
set_prefix_values() {
    values_reg=$WINEPREFIX/drive_c/tambrilo-values.reg
    prefix_values_reg "$1" >"$values_reg.utf8" || return 1
    { printf '\377\376'; sed 's/$/\r/' "$values_reg.utf8" | iconv -f UTF-8 -t UTF-16LE; } >"$values_reg" || return 1
    rm -f "$values_reg.utf8"
    if ! wine regedit /S 'C:\tambrilo-values.reg' </dev/null 2>&1; then
        echo "wine-boot: regedit could not import $values_reg"
        return 1
    fi
    rm -f "$values_reg"
}

# Moves each of the paths that FROM holds to the same place under TO; on a
# failure, $moving names the path that could not be moved.
move_prefix_paths() {  # move_prefix_paths FROM TO PATH...
    move_from=$1
    move_to=$2
    shift 2
    for moving in "$@"; do
        [ -e "$move_from/$moving" ] || continue
        mkdir -p "$(dirname "$move_to/$moving")" && mv -f "$move_from/$moving" "$move_to/$moving" || return 1
    done
}

# Makes $WINEPREFIX anew (or for the first time), keeping the paths given.
make_tambrilo_prefix() {
    settings=$1
    shift
    kept=$WINEPREFIX.kept
    move_prefix_paths "$WINEPREFIX" "$kept" "$@" ||
        { prefix_failure="could not keep $WINEPREFIX/$moving aside"; return 1; }
    if [ -d "$WINEPREFIX" ]; then
        wineserver -k 2>/dev/null || true
        rm -rf "$WINEPREFIX" || { prefix_failure="could not remove the old $WINEPREFIX"; return 1; }
    fi
    mkdir -p "$(dirname "$WINEPREFIX")" || { prefix_failure="could not make $(dirname "$WINEPREFIX")"; return 1; }
    boot_wine_prefix || return 1
    link_prefix_fonts || return 1
    if ! set_prefix_values "$(japanese_font_registry)
$settings"; then
        prefix_failure="Wine could not set the prefix's registry values"
        return 1
    fi
    wineserver -w
    # What was kept goes back; kept files stay aside until the prefix is made.
    move_prefix_paths "$kept" "$WINEPREFIX" "$@" ||
        { prefix_failure="could not put $moving back into $WINEPREFIX from $kept"; return 1; }
    rm -rf "$kept"
    tambrilo_prefix_marker "$settings" >"$WINEPREFIX/.tambrilo-prefix-ready" ||
        { prefix_failure="could not write $WINEPREFIX/.tambrilo-prefix-ready"; return 1; }
}

# Makes $WINEPREFIX ready: made anew when its marker is another recipe's or
# settings' or it lacks what Wine needs; fonts that came since are linked.
prepare_tambrilo_prefix() {
    recipe_dir=$1
    settings=${2:-}
    [ $# -lt 2 ] || shift
    shift
    prefix_failure=
    prefix_notes=
    prefix_missing_fonts=
    if tambrilo_prefix_ready "$recipe_dir" "$settings"; then
        return 0
    fi
    if [ "$(cat "$WINEPREFIX/.tambrilo-prefix-ready" 2>/dev/null)" = "$(tambrilo_prefix_marker "$settings")" ] &&
        [ -z "$(wine_prefix_lacks)" ]; then
        link_prefix_fonts
        return
    fi
    make_tambrilo_prefix "$settings" "$@"
}
