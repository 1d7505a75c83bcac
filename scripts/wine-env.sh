# Sourced by the scripts that run the Windows programs under Wine. usage: wine_env WORK
# Everything Wine keeps goes into the fresh folder WORK: its prefix; its server's socket folder,
# which it keeps under the TMPDIR of the program that started the server; and a home of its own,
# where Wine makes menu and desktop-entry folders and the GL library under a window its shader
# cache. wine_env_end tells this prefix's server (it stays a few seconds after the last program)
# to end, and removes WORK.
wine_env() {
    wine_work=$1
    export WINEPREFIX="$wine_work/wine" WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export TMPDIR="$wine_work/tmp" HOME="$wine_work/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" \
        XDG_DATA_HOME="$HOME/.local/share"
    mkdir -p "$TMPDIR" "$WINEPREFIX" "$HOME"
}
wine_env_end() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$wine_work"
}
