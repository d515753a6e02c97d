#!/usr/bin/env bash
# Writes a screenshot of every page of every tool window into docs/screens/,
# each window at its design size on Qt's offscreen platform. The pictures are
# taken by the test that checks the windows' layout (tests/gui), so a page
# that test rejects is not written over the old one silently.
set -euo pipefail
BUILD=${1:?build folder}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$ROOT/docs/screens
BUILD=$(cd "$BUILD" && pwd)

cmake --build "$BUILD" --target test_gui
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
QT_QPA_PLATFORM=offscreen BRIVONA_SCREENS="$TMP" "$BUILD/tests/gui/test_gui" --gtest_filter='Screens.*'
mkdir -p "$OUT"
rm -f "$OUT"/*.png
cp "$TMP"/*.png "$OUT"/
ls "$OUT"
