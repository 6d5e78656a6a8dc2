# Debian packages, and the one function that installs those missing.
# Sourced by ./run, ./test and ./package.
#
# Names hold on Debian 12, Debian 13 and Ubuntu 24.04, unversioned where an
# unversioned one serves.  Where a package has another name on one of them,
# "NAME|OTHER" lists both: either one installed will do, and the first that
# this machine's apt knows is installed (libasound2t64 on Debian 13 and
# Ubuntu 24.04; Ubuntu's chromium-browser).

build_packages=(cmake ninja-build g++ pkg-config libasound2-dev)
test_packages=(libgtest-dev libgmock-dev libvterm-dev clang libclang-rt-dev
               "libasound2t64|libasound2" cups cups-client cups-bsd groff-base
               "chromium|chromium-browser" "chromium-driver|chromium-chromedriver" python3-selenium
               librsvg2-bin)
# kavorn-web: Boost's Beast and Asio, the font its page serves.
web_packages=(libboost-dev fonts-dejavu-core)
package_packages=(dpkg-dev file fakeroot lintian)

# The Windows programs: the MinGW-w64 cross compiler, and Wine to test them.
windows_build_packages=(g++-mingw-w64-x86-64-posix)
windows_test_packages=(wine64 wine)

package_installed() {
  local name
  for name in ${1//|/ }; do
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" && return 0
  done
  return 1
}

# The first of the names that apt has a package for (not only a virtual
# one); the last when it knows none, so that apt names the one it lacks.
package_known_name() {
  local name
  for name in ${1//|/ }; do
    apt-cache show --no-all-versions "$name" >/dev/null 2>&1 && { echo "$name"; return; }
  done
  echo "$name"
}

ensure_packages() {
  local missing=() p
  for p in "$@"; do
    package_installed "$p" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -qq
  local names=()
  for p in "${missing[@]}"; do names+=("$(package_known_name "$p")"); done
  echo "Installing: ${names[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${names[@]}" >/dev/null
}

# xterm.js for kavorn-web's page, from the npm registry at the version and
# checksum that web/package-lock.json pins, without running install scripts.
ensure_web_page() {
  local web
  web="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/web"
  [ "$web/node_modules/.package-lock.json" -nt "$web/package-lock.json" ] &&
    [ -f "$web/node_modules/@xterm/xterm/lib/xterm.js" ] && return 0
  command -v npm >/dev/null || ensure_packages npm
  echo "Installing the page's xterm.js (npm ci in web/)"
  npm ci --prefix "$web" --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null
}
