#!/usr/bin/env bash
# wine_run.sh PREFIX PROGRAM [ARGS...]: a Windows program under Wine, in a
# prefix of this build's own, quiet.  The first start makes the prefix
# (10-20 s); tests that start together wait for it rather than race.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=-all
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  # No Mono or Gecko: nothing here needs them, and their installers would
  # ask for a download.
  flock "$prefix.lock" env WINEDLLOVERRIDES="mscoree,mshtml=" \
    sh -c '[ -f "$WINEPREFIX/system.reg" ] || { wineboot -i && wineserver -w; } >/dev/null 2>&1'
fi
exec wine "$@"
