# Sourced (POSIX sh): the Japanese font that TAMBRILO's menu, About box and
# temperature line need in a Wine prefix, for tools/wine-prefix.sh and the launcher.
# japanese_font_files: the IPA Gothic files (fonts-ipafont-gothic) to link into
# the prefix's Fonts folder. japanese_font_registry: one line per registry
# value, KEY|NAME|TYPE|DATA: the UI faces fall back to IPA Gothic, which also
# stands in for MS UI Gothic.
# shellcheck shell=sh disable=SC2034

japanese_font_files="/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"

japanese_font_registry() {
    link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
    for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "MS Sans Serif" System "Courier New" \
        Fixedsys; do
        printf '%s|%s|REG_MULTI_SZ|ipag.ttf,IPAGothic\n' "$link" "$face"
    done
    for face in "MS UI Gothic" "MS Gothic" "MS PGothic"; do
        printf 'HKCU\\Software\\Wine\\Fonts\\Replacements|%s|REG_SZ|IPAGothic\n' "$face"
    done
}
