#!/usr/bin/env bash
# The demo migration: a host folder with one user, a company database made
# from schema/, a legacy archive of real Paradox tables, then every import
# step run headless through brivona-tools.
set -euo pipefail
BUILD=${1:?build folder}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
HOST=${DEMO_HOST:-$ROOT/demo-host}
TOOLS=$BUILD/apps/brivona-tools/brivona-tools
DB_PASSWORD=${BRIVONA_DB_PASSWORD:-plovbirch}
export BRIVONA_HOST_DIR=$HOST

echo "== Cartella host demo: $HOST"
rm -rf "$HOST"
mkdir -p "$HOST/archivi/ditta1" "$HOST/legacy" "$HOST/.desc"

echo "== Database aziendale da schema/company.sql"
COMPANY=$HOST/archivi/ditta1/archivio.fdb
isql-fb -q -user SYSDBA -password "$DB_PASSWORD" >/dev/null <<SQL
CREATE DATABASE '$COMPANY' PAGE_SIZE 4096 DEFAULT CHARACTER SET WIN1252;
SQL
isql-fb -q -user SYSDBA -password "$DB_PASSWORD" -i "$ROOT/schema/company.sql" "$COMPANY"

# A company value the import workspace reads at start (fill width of customer codes).
isql-fb -q -user SYSDBA -password "$DB_PASSWORD" "$COMPANY" >/dev/null <<SQL
INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'CaratteriRiempimentoClienti', '6', NULL);
COMMIT;
SQL

echo "== Utente e parametri"
"$TOOLS" --host-dir "$HOST" setup --user 1 --name DEMO --company DITTA1 \
  --param "Archivio=$COMPANY" \
  --param "Directory di lavoro=$HOST/legacy/" \
  --param "MagazzinoCorrente=1"

echo "== Archivio legacy (tabelle Paradox)"
for gen in "$ROOT"/demo/gen_*.py; do
  [ -e "$gen" ] || continue
  python3 "$gen" "$HOST/.desc"
done
find "$HOST/.desc" -name '*.txt' | sort | while read -r desc; do
  rel=${desc#"$HOST/.desc/"}
  mkdir -p "$HOST/legacy/$(dirname "$rel")"
  "$TOOLS" make-paradox "$desc" --out "$HOST/legacy/$(dirname "$rel")" >/dev/null
done
echo "tabelle: $(find "$HOST/legacy" -iname '*.db' | wc -l)"

echo "== Sessione (ciò che vede l'area di importazione all'avvio)"
"$TOOLS" --host-dir "$HOST" --user 1 session-info import-bde

summary=()
for steps in "$ROOT"/demo/steps_*.txt; do
  [ -e "$steps" ] || continue
  while IFS= read -r line; do
    [ -z "$line" ] || [ "${line:0:1}" = "#" ] && continue
    echo "== brivona-tools $line"
    start=$(date +%s%N)
    set +e
    eval "\"$TOOLS\" --host-dir \"$HOST\" --user 1 $line" | tee "$HOST/.step.log"
    rc=${PIPESTATUS[0]}
    set -e
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    # Records read, where the command reports them ("importati N record").
    read_n=$({ grep -o 'importati [0-9]* record' "$HOST/.step.log" || true; } | awk '{s+=$2} END {if (NR) print s; else print "-"}')
    summary+=("$(printf '%-64s esito %d  letti %6s  %d.%03ds' "$line" "$rc" "$read_n" $((ms / 1000)) $((ms % 1000)))")
  done < "$steps"
done

echo
echo "== Riepilogo"
for s in "${summary[@]}"; do echo "$s"; done
echo
echo "== Righe scritte nel database aziendale (per tabella)"
"$ROOT/scripts/count-rows.sh" "$COMPANY" || true

# The delivery-note export of the busiest day of the imported series BOLLE:
# the document library in the host folder, spreadsheet, CSV and one PDF per
# delivery note in export/yyyy/mm/dd/.
echo
echo "== Export DDT VRL"
cp "$BUILD/src/docf/libDocF.so" "$HOST/libDocF.so"
DAY=$(isql-fb -q -user SYSDBA -password "$DB_PASSWORD" "$COMPANY" <<SQL | awk 'NF {print $1; exit}'
SET HEADING OFF;
SELECT FIRST 1 DATADOCUMENTO FROM DDT WHERE LINEA = 'BOLLE' GROUP BY DATADOCUMENTO ORDER BY COUNT(*) DESC, DATADOCUMENTO;
SQL
)
if [ -z "$DAY" ]; then
  echo "nessun DDT della serie BOLLE: export saltato"
else
  GIORNO=$(date -d "$DAY" +%d/%m/%Y)
  mkdir -p "$HOST/export"
  echo "== brivona-tools export-vrl, giorno $GIORNO, linea BOLLE"
  set +e
  "$TOOLS" --host-dir "$HOST" --user 1 export-vrl --set "EditGiorno=$GIORNO" --set ComboLinea=BOLLE \
    --set "EditDirectory=$HOST/export" --set EditNomeFile=riepilogo \
    --set CheckXLS=1 --set CheckCSV=1 --set CheckPDF=1 --yes Esporta Chiudi
  rc=$?
  set -e
  echo "esito $rc; file scritti:"
  find "$HOST/export" -type f -printf '%P  %s byte\n' | sort
fi
