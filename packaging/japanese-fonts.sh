# Sourced (POSIX sh) by wine-boot.sh: the Japanese font that TAMBRILO's menu,
# About box and temperature line need in a Wine prefix, as a fallback.
# japanese_font_files: the IPA Gothic files to link into the prefix's Fonts
# folder, from japanese_font_package. japanese_font_registry: one line per
# registry value, KEY|NAME|TYPE|DATA: the UI faces keep their own glyphs and
# borrow from IPA Gothic only those they lack (Windows' font linking), so an
# English window keeps its backslashes; IPA Gothic stands in for the Japanese
# faces themselves, which draw `\` as `¥` as they do on a Japanese Windows.
# shellcheck shell=sh disable=SC2034

japanese_font_package=fonts-ipafont-gothic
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
