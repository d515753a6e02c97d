#!/usr/bin/env bash
# Prints how many customer codes have each width in the conversion copy:
# CLIENTI.CODICE and DDT.CODICECLIENTE of the company database, STATVEN.CLIENTE
# of the statistics database.
set -euo pipefail
COPY=$1
DB_PASSWORD=$2
echo "== Larghezza dei codici cliente $3"
isql-fb -q -user SYSDBA -password "$DB_PASSWORD" "$COPY/archivio.fdb" <<SQL
SELECT 'CLIENTI' AS TABELLA, CHAR_LENGTH(CODICE) AS CARATTERI, COUNT(*) AS CODICI FROM CLIENTI GROUP BY 2
UNION ALL
SELECT 'DDT', CHAR_LENGTH(CODICECLIENTE), COUNT(*) FROM DDT WHERE CODICECLIENTE IS NOT NULL GROUP BY 2;
SQL
isql-fb -q -user SYSDBA -password "$DB_PASSWORD" "$COPY/stat.fdb" <<SQL
SELECT 'STATVEN' AS TABELLA, CHAR_LENGTH(CLIENTE) AS CARATTERI, COUNT(*) AS CODICI FROM STATVEN GROUP BY 2;
SQL
