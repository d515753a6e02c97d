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

# --- Source catalogue (catalogue import) ----------------------------------------
# The older catalogue database the catalogue import reads ("Catalogo Origine"):
# schema/catalogue.sql and some fifteen thousand rows from demo/catalogue_source.py.
echo "== Catalogo origine da schema/catalogue.sql"
CATALOGUE=$HOST/archivi/catalogo/catalogo.fdb
mkdir -p "$(dirname "$CATALOGUE")"
isql-fb -q -user SYSDBA -password "$DB_PASSWORD" >/dev/null <<SQL
CREATE DATABASE '$CATALOGUE' PAGE_SIZE 4096 DEFAULT CHARACTER SET WIN1252;
SQL
isql-fb -q -user SYSDBA -password "$DB_PASSWORD" -i "$ROOT/schema/catalogue.sql" "$CATALOGUE"
python3 "$ROOT/demo/catalogue_source.py" "$HOST/.catalogo.sql"
isql-fb -q -ch UTF8 -user SYSDBA -password "$DB_PASSWORD" -i "$HOST/.catalogo.sql" "$CATALOGUE"
"$TOOLS" --host-dir "$HOST" setup --user 1 --param "Catalogo Origine=$CATALOGUE"
echo "righe del catalogo origine: $(grep -c '^INSERT INTO' "$HOST/.catalogo.sql")"
# --- end Source catalogue ------------------------------------------------------

# --- Corvela source (Corvela invoices over ODBC) ----------------------------------
# The laboratory system's "fatture" table in a SQLite file (demo/corvela_source.py),
# read through Debian's SQLite ODBC driver: the setting puts the driver and the
# file first in the connection string; the page's four fields are added after.
echo "== Sorgente Corvela (SQLite, driver ODBC SQLite3)"
python3 "$ROOT/demo/corvela_source.py" "$HOST/corvela.sqlite"
export BRIVONA_CORVELA_ODBC="Driver=SQLite3;Database=$HOST/corvela.sqlite"
# --- end Corvela source ------------------------------------------------------------

# --- Vendral archive (the vehicle dealer's page) ------------------------------------
# A second user (2) with a company database of its own, working on the legacy
# archive VENDRAL\ that demo/gen_70_vendral.py writes: demo/steps_70_vendral.txt
# runs the page "Vendral" on it.
echo "== Archivio Vendral: database aziendale e utente 2"
VENDRAL_COMPANY=$HOST/archivi/vendral/archivio.fdb
mkdir -p "$(dirname "$VENDRAL_COMPANY")"
isql-fb -q -user SYSDBA -password "$DB_PASSWORD" >/dev/null <<SQL
CREATE DATABASE '$VENDRAL_COMPANY' PAGE_SIZE 4096 DEFAULT CHARACTER SET WIN1252;
SQL
isql-fb -q -user SYSDBA -password "$DB_PASSWORD" -i "$ROOT/schema/company.sql" "$VENDRAL_COMPANY"
"$TOOLS" --host-dir "$HOST" setup --user 2 --name VENDRAL --company VENDRAL \
  --param "Archivio=$VENDRAL_COMPANY" \
  --param "Directory di lavoro=$HOST/legacy/VENDRAL/" \
  --param "MagazzinoCorrente=1"
# --- end Vendral archive ------------------------------------------------------------

summary=()
for steps in "$ROOT"/demo/steps_*.txt; do
  [ -e "$steps" ] || continue
  # A step file may come with a script that prepares the company database first.
  if [ -e "${steps%.txt}.sh" ]; then bash "${steps%.txt}.sh" "$COMPANY" "$DB_PASSWORD"; fi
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
    # Records read, where the command reports them ("importati N record",
    # "Record totali: N").
    read_n=$({ grep -oE 'importati [0-9]+ record|^Record totali: [0-9]+' "$HOST/.step.log" || true; } |
      awk '{for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+$/) {s += $i; break}} END {if (NR) print s; else print "-"}')
    summary+=("$(printf '%-64s esito %d  letti %6s  %d.%03ds' "$line" "$rc" "$read_n" $((ms / 1000)) $((ms % 1000)))")
  done < "$steps"
done

echo
echo "== Riepilogo"
for s in "${summary[@]}"; do echo "$s"; done
echo
echo "== Righe scritte nel database aziendale (per tabella)"
"$ROOT/scripts/count-rows.sh" "$COMPANY" || true

# The customer code remapping (demo/steps_40_clinum.txt): the size of the plan
# grid printed after each command, the summaries and the messages.
if [ -s "$HOST/.clinum.log" ]; then
  echo
  echo "== Rimappa clienti"
  awk -F'\t' '
    function grid_end() { if (ingrid) print "griglia GridCliNum: " rows " righe"; ingrid = 0 }
    /^VECCHIOCODICE\tNUOVOCODICE\t/ { grid_end(); ingrid = 1; rows = 0; next }
    ingrid && NF == 5 { rows++; next }
    { grid_end() }
    /^Totale |^Errore cliente |^\[(warning|error|information)\]/ { print }
    END { grid_end() }' "$HOST/.clinum.log"
fi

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
