#!/usr/bin/env bash
# Rows of every user table of a Firebird database (embedded).
set -euo pipefail
DB=${1:?database}
PW=${BRIVONA_DB_PASSWORD:-plovbirch}
tables=$(echo "SELECT TRIM(RDB\$RELATION_NAME) FROM RDB\$RELATIONS WHERE RDB\$SYSTEM_FLAG=0 AND RDB\$VIEW_BLR IS NULL ORDER BY 1;" |
  isql-fb -q -user SYSDBA -password "$PW" "$DB" | awk 'NF==1 && $1 !~ /^=+$/ && $1 != "TRIM"')
for t in $tables; do
  n=$(echo "SELECT COUNT(*) FROM \"$t\";" | isql-fb -q -user SYSDBA -password "$PW" "$DB" | awk 'NF==1 && $1 ~ /^[0-9]+$/')
  [ "${n:-0}" -gt 0 ] && printf '%-20s %8s\n' "$t" "$n"
done
