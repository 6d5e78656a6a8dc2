#!/usr/bin/env bash
# Bytes the renderer writes for the menu screens, and its draw time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
c++ -std=c++20 -O2 -I"$top" "$top/bench/renderer_bytes.cpp" "$top/platform/vt/renderer.cpp" \
    "$top/platform/vt/cp437.cpp" -o "$out/renderer_bytes"
"$out/renderer_bytes"
