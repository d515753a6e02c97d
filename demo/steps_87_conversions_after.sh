#!/usr/bin/env bash
# After the customer-code conversion: the widths of the codes on the copy.
set -euo pipefail
HOST=${BRIVONA_HOST_DIR:?}
bash "$(dirname "$0")/show_code_widths.sh" "$HOST/archivi/conversione" "$2" "dopo la conversione"
