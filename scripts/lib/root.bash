# Sourced by the scripts that need root for apt. As root they run commands themselves, otherwise
# through sudo. sudo keeps none of the caller's environment, so what apt and debconf must see
# goes on the command line: without DEBIAN_FRONTEND debconf tries a dialog on the terminal, falls
# back from one frontend to the next and says so at every package that asks something.

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

apt_get() {
    as_root env DEBIAN_FRONTEND=noninteractive apt-get "$@"
}

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# Installs those of the Debian packages named that are not installed yet; does nothing, and needs
# no root, when all are.
install_missing() {
    local missing=() p
    for p in "$@"; do
        installed "$p" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "scripts/$(basename "$0"): installing ${#missing[@]} Debian packages with apt"
    apt_get update -qq
    # A minimal Debian (a container, a debootstrap) has no apt-utils, and debconf then says at
    # every install that it delays the packages' configuration. Installed first, it makes that
    # note true for this one install only, where it says nothing worth reading.
    if ! installed apt-utils; then
        apt_get install -y -qq --no-install-recommends apt-utils \
            2> >(grep -v "^debconf: delaying package configuration" >&2)
    fi
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
}

# Asks for the sudo password now, at the script's start, rather than when the first command
# that needs it comes, which may be many minutes later. Says why ($1) when it will ask.
ask_root_now() {
    [ "$(id -u)" -ne 0 ] || return 0
    if ! command -v sudo >/dev/null; then
        echo "scripts/$(basename "$0"): needs root for $1: run it as root, or install sudo" >&2
        exit 1
    fi
    if ! sudo -n true 2>/dev/null; then
        echo "scripts/$(basename "$0"): sudo is needed for $1; it asks for the password now, once"
    fi
    sudo -v
}

# As ask_root_now, and keeps sudo's ticket alive while this script runs: it lapses 15 minutes
# after sudo was last used, and building and testing take longer. The keeper ends within a
# minute of the script, whatever trap the script sets after this.
keep_root_for_run() {
    ask_root_now "$1"
    [ "$(id -u)" -ne 0 ] || return 0
    local script=$$
    (while sleep 60 && kill -0 "$script" 2>/dev/null; do
        sudo -n -v || exit 0
    done) </dev/null >/dev/null 2>&1 &
    root_keeper=$!
    trap 'kill "$root_keeper" 2>/dev/null || true' EXIT
}
