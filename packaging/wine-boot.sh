# Sourced (POSIX sh): the first start of a Wine prefix, for tools/wine-prefix.sh
# and the launcher, judged by what a program needs of the prefix.

# What $WINEPREFIX lacks of Wine's system folder and registry, or nothing.
# The registry files are written when the prefix's server ends.
wine_prefix_lacks() {
    for need in drive_c/windows/system32/kernel32.dll system.reg user.reg userdef.reg; do
        [ -s "$WINEPREFIX/$need" ] || printf ' %s' "$need"
    done
}

# Makes $WINEPREFIX, which does not exist yet, with wineboot -i and waits for
# its server to end; Wine's own messages go to stdout. Under a heavy load Wine's
# first start has failed now and then, a rerun alone then passing: a prefix
# that lacks something is made once more. On a failure boot_failure says why.
boot_wine_prefix() {
    for boot_try in 1 2; do
        boot_status=0
        wineboot -i </dev/null 2>&1 || boot_status=$?
        wineserver -w
        boot_lacks=$(wine_prefix_lacks)
        [ -z "$boot_lacks" ] && return 0
        boot_failure="wineboot -i exited with status $boot_status, and the prefix lacks$boot_lacks"
        echo "wine-boot: $boot_failure (try $boot_try of 2)"
        [ "$boot_try" = 2 ] || rm -rf "$WINEPREFIX"
    done
    return 1
}
