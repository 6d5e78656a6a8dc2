# Debian packages, and the one function that installs those missing.
# Sourced by ./run and ./test.

build_packages=(cmake ninja-build g++ pkg-config)
test_packages=(libgtest-dev libgmock-dev libvterm-dev clang libclang-rt-14-dev
               libasound2 cups cups-client cups-bsd)

# The Windows programs: the MinGW-w64 cross compiler, and Wine to test them.
windows_build_packages=(g++-mingw-w64-x86-64-posix)
windows_test_packages=(wine64 wine)

ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
