#!/usr/bin/env bash
# Opens the import workspace on the demo host folder (made by ./run demo when
# missing) through the host stand-in, as the host application would.
set -euo pipefail
BUILD=${1:?build folder}
shift || true
ROOT=$(cd "$(dirname "$0")/.." && pwd)
HOST=${DEMO_HOST:-$ROOT/demo-host}
HOST_BIN=$BUILD/apps/brivona-host/brivona-host

if [ ! -f "$HOST/user/user.fdb" ]; then
  echo "== Cartella host demo mancante: ./run demo"
  "$ROOT/scripts/demo.sh" "$BUILD"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  if command -v xvfb-run >/dev/null 2>&1; then
    echo "Nessun display: finestra aperta in un display virtuale (xvfb-run)."
    exec xvfb-run -a "$HOST_BIN" --host-dir "$HOST" --user 1 "$@" import-bde
  fi
fi
exec "$HOST_BIN" --host-dir "$HOST" --user 1 "$@" import-bde
