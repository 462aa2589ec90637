#!/usr/bin/env bash
# Installs the Debian packages that building and testing cemenu needs, if
# any are missing. Usage: scripts/deps.sh [run|test]
set -euo pipefail

# The default preset configures the tests too, so even the run command needs
# GoogleTest and libvterm to configure.
packages=(g++ cmake make pkg-config libncurses-dev less libgtest-dev libvterm-dev)
if [ "${1:-test}" = test ]; then
    packages+=(ncurses-term clang libclang-rt-14-dev clang-format clang-tidy)
    # The multiplexers the end-to-end tests put in front of cemenu.
    packages+=(tmux screen mosh)
    # The deployment tests: the package's dpkg round trip, a real CUPS
    # scheduler and the real lp, a real SSH server and client.
    packages+=(dpkg-dev cups-daemon cups-client openssh-server openssh-client)
    # dialog and whiptail: the benchmark's peers on their own menus.
    packages+=(dialog whiptail)
    # The browser test: Debian's chromium, and node with npm for its driver
    # (any node that is already there will do).
    packages+=(chromium)
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
fi

"$(dirname "$0")/install_missing.sh" "${packages[@]}"

# The browser test's driver and terminal, from npm, exactly as the committed
# lock file has them, into tests/browser/node_modules (not in git). Again
# only when the lock file changed since.
if [ "${1:-test}" = test ]; then
    browser="$(dirname "$0")/../tests/browser"
    if ! cmp -s "$browser/package-lock.json" "$browser/node_modules/.installed-lock.json"; then
        echo "Installing the browser test's npm packages"
        (cd "$browser" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
        cp "$browser/package-lock.json" "$browser/node_modules/.installed-lock.json"
    fi
fi
