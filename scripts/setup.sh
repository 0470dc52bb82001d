# Installs what the build needs on a fresh Debian machine. Sourced by the
# top-level scripts; pass extra package names as arguments.
corvane_install() {
    local want=(g++-multilib lib32z1-dev zlib1g-dev cmake ninja-build ccache libstb-dev googletest "$@")
    local missing=()
    for p in "${want[@]}"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
            dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
        fi
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    fi
}

# Sets CORVANE_EMULATOR to the user-mode emulator that runs the 32-bit
# programs where this machine can't run them itself (some virtual machines
# have no 32-bit mode), or to nothing where it can. Call after corvane_install.
corvane_emulator() {
    CORVANE_EMULATOR=""
    local probe
    probe=$(mktemp -d) || return 1
    echo 'int main(void){return 0;}' > "$probe/p.c"
    if gcc -m32 "$probe/p.c" -o "$probe/p" 2>/dev/null && ! "$probe/p" 2>/dev/null; then
        corvane_install qemu-user
        CORVANE_EMULATOR=/usr/bin/qemu-i386
        echo "this machine can't run 32-bit programs: running them under $CORVANE_EMULATOR"
    fi
    rm -rf "$probe"
}
