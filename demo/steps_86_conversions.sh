#!/usr/bin/env bash
# Before the customer-code conversion: a copy of the company database, of the
# statistics database and of the legacy archive for user 5 (see the block
# "Customer-code conversion copy" of scripts/demo.sh), and the widths of the
# customer codes the conversion will widen.
set -euo pipefail
COMPANY=$1
DB_PASSWORD=$2
HOST=${BRIVONA_HOST_DIR:?}
COPY=$HOST/archivi/conversione
mkdir -p "$COPY"
cp "$COMPANY" "$COPY/archivio.fdb"
cp "$HOST/archivi/stat/stat.fdb" "$COPY/stat.fdb"
rm -rf "$HOST/legacy-conversione"
cp -r "$HOST/legacy" "$HOST/legacy-conversione"
bash "$(dirname "$0")/show_code_widths.sh" "$COPY" "$DB_PASSWORD" "prima della conversione"
