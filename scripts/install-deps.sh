#!/usr/bin/env bash
# Installs the Debian packages Quillmere needs to build, test and run. Safe to run again:
# when nothing is missing it only asks dpkg and returns.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config ccache lld
  # core
  nlohmann-json3-dev uuid-dev libicu-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # media
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libsndfile1-dev ffmpeg
  # the GIF container and its LZW coding
  libgif-dev
  # GPU (EGL on Mesa, llvmpipe when there is no GPU)
  libegl-dev libepoxy-dev libegl-mesa0 libgl1-mesa-dri
  # the CPU compositor's inner loops: portable SIMD chosen at run time
  libhwy-dev
  # 2D drawing, text and the user interface
  qt6-base-dev fonts-dejavu-core
  # headless display, sound server, session bus, accessibility bus and keyring for the tests
  # that need them (scripts/with-services.sh), and the tools those tests drive
  xvfb xdotool x11-utils pulseaudio pulseaudio-utils dbus dbus-bin at-spi2-core gnome-keyring
  espeak-ng flite sox
  # the stacking window managers the window tests run under (openbox, and icewm with its own
  # panel), and a stand-alone system tray for the tray checks under openbox
  openbox icewm trayer
  # the load that scripts/test-under-load.sh puts beside the tests, and the debugger that prints
  # the threads of a driven program that stopped answering
  stress-ng gdb
  # the checks of the installed desktop entry, metainfo, icons, manual pages and completions
  desktop-file-utils libxml2-utils appstream man-db bsdextrautils file
  # capture: X11 through XCB, PulseAudio, V4L2, input and accessibility
  libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-composite0-dev libxcb-xfixes0-dev
  libxcb-xinput-dev libxcb-record0-dev libxcb-xkb-dev libxcb-ewmh-dev libxcb-icccm4-dev
  libxcb-damage0-dev libxcb-screensaver0-dev libxcb-xtest0-dev
  libx11-dev libx11-xcb-dev libxi-dev libxtst-dev libxfixes-dev libxkbcommon-dev libxkbcommon-x11-dev
  libpulse-dev libv4l-dev libatspi2.0-dev libpng-dev
  # capture on Wayland: the screen-cast portal over D-Bus (GIO) and its PipeWire stream, and the
  # headless GNOME desktop its tests run in (scripts/with-wayland.sh)
  libglib2.0-dev libglib2.0-bin libpipewire-0.3-dev libxcursor-dev pipewire pipewire-bin pipewire-pulse
  wireplumber mutter xwayland
  xdg-desktop-portal xdg-desktop-portal-gnome qt6-wayland python3-gi
  # clicks, scrolls and keys on Wayland: the input reader opens the kernel's input devices
  # (libevdev), the program names keys by the desktop's layout (xkbcommon with its layout data),
  # and the reader is started through polkit where the account may not read the devices
  libevdev-dev xkb-data pkexec
  # the Qt platform plugin for real windows under Xvfb
  libxcb-cursor0 libxcb-icccm4 libxcb-keysyms1 libxcb-image0 libxcb-render-util0
  # secrets, network, logging
  libsecret-1-dev libcurl4-openssl-dev libcpp-httplib-dev libspdlog-dev
  # analysis: speech (with the synthesiser's letter-to-sound rules for hint words), text
  # recognition, faces, FFT, GIF colour quantisation
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us libespeak-ng-dev
  libtesseract-dev tesseract-ocr-eng libopencv-core-dev libopencv-imgproc-dev libopencv-objdetect-dev opencv-data libfftw3-dev libimagequant-dev
)
if [[ "${QM_WITH_FUZZ:-0}" == 1 ]]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
