# Installs the Debian packages a step needs when they are missing. Sourced by run.sh and test.sh.

RUN_PACKAGES="build-essential cmake pkg-config libfltk1.3-dev portaudio19-dev libasound2-dev libjack-jackd2-dev libsdl2-dev"
TEST_PACKAGES="libgtest-dev libgmock-dev googletest libbenchmark-dev xvfb xdotool x11-utils imagemagick clang libclang-rt-14-dev"

install_missing() {
    local missing=()
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
