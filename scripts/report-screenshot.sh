#!/usr/bin/env bash
# A picture of a migration report (default: the demo's) for the README, taken
# by Debian's chromium headless: scripts/report-screenshot.sh [REPORT] [PNG].
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
REPORT=$(realpath "${1:-$ROOT/demo-host/report.html}")
PNG=$(realpath -m "${2:-$ROOT/docs/migrate-report.png}")
PROFILE=$(mktemp -d)
trap 'rm -rf "$PROFILE"' EXIT
chromium --headless --no-sandbox --disable-gpu --no-first-run --hide-scrollbars \
  --user-data-dir="$PROFILE" --window-size=1280,1400 --screenshot="$PNG" "file://$REPORT" 2>/dev/null
echo "$PNG"
