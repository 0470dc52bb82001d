# Installs what the build needs on a fresh Debian machine. Sourced by the
# top-level scripts; pass extra package names as arguments. The formatter is
# pinned to clang-format 14 (Debian 12's), which the format check runs. SDL 2
# is the windowed run's window, pads and sound; its library carries the
# offscreen and dummy drivers the tests use, so no display is needed.
corvane_install() {
    local want=(g++ zlib1g-dev cmake ninja-build ccache libstb-dev googletest clang-format-14 libsdl2-dev "$@")
    local missing=()
    for p in "${want[@]}"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    fi
}

# Clones of the project in other folders share ccache's entries.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
