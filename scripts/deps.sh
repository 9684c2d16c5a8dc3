# Installs the Debian packages Marlowen needs that are missing. Sourced by
# run.sh and test.sh; pass the package groups wanted: build, test.

marlowen_install_deps() {
    # libheif reads HEIC and AVIF; Qt's image format plugins read WebP.
    local wanted=(cmake ninja-build g++ qt6-base-dev libgl-dev pkg-config
                  libheif-dev qt6-image-formats-plugins
                  fonts-dejavu-core)
    for group in "$@"; do
        case "$group" in
        # python3 makes the end-to-end scenarios' picture trees and
        # checks their screenshots pixel by pixel.
        test) wanted+=(googletest libgtest-dev libgmock-dev libbenchmark-dev
                       libgif-dev libstb-dev clang libclang-rt-14-dev
                       xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick openbox wmctrl libxcb1-dev
                       python3
                       # Pictures of every format made at run time, and
                       # libwebp as the WebP pages' peer in the benchmarks.
                       libheif-examples webp libwebp-dev
                       # A second font family, so that the scenarios keep
                       # passing whatever fonts the machine has.
                       fonts-noto-core
                       desktop-file-utils dpkg-dev file
                       appstream groff man-db
                       weston xwayland qt6-wayland libglib2.0-bin shared-mime-info) ;;
        esac
    done
    local missing=()
    for pkg in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}
