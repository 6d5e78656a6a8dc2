# Debian packages, and the one function that installs those missing.
# Sourced by ./run, ./test and ./package.
#
# Names hold on Debian 12, Debian 13 and Ubuntu 24.04.  Where a package was
# renamed between them, "NEW|OLD" lists both: either one installed will do,
# and the first that this machine's apt knows is installed.

build_packages=(cmake ninja-build g++ pkg-config libasound2-dev)
test_packages=(libgtest-dev libgmock-dev libvterm-dev clang libclang-rt-dev
               "libasound2t64|libasound2" cups cups-client cups-bsd groff-base)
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
