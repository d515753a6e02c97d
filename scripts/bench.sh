#!/usr/bin/env bash
# Benchmarks of the main paths, each against its baseline in the same run.
#   legacy_bench N   : reading a 60-field legacy table (ours / plain read / pxlib loop)
#   import_bench N   : "Import Anamag" (ours / literal SQL per row / bare prepared loop)
#   catalogue_bench  : "Import Catalogo" (ours / bare prepared loop), $CATALOGUE_N rows
#   clinum_bench     : "Rimappa clienti" at 2,000 and 20,000 customers (time per customer)
#   export_bench M   : delivery-note export of one day of M article lines (default 200000):
#                      the .xls writer and "Esporta" against the article-line query
set -euo pipefail
BUILD=${1:?build folder}
shift || true
N=${1:-100000}
echo "== Lettura tabella legacy, $N record"
"$BUILD/bench/legacy_bench" "$N"
echo
echo "== Import Anamag, $N articoli"
"$BUILD/bench/import_bench" "$N"
# Catalogue import: "Import Catalogo" against a bare prepared loop on the same
# rows (CATALOGUE_N entries, default 200000).
echo
echo "== Import Catalogo, ${CATALOGUE_N:-200000} voci di catalogo"
"$BUILD/bench/catalogue_bench" "${CATALOGUE_N:-200000}"
echo
echo "== Rimappa clienti, 2.000 e 20.000 clienti"
"$BUILD/bench/clinum_bench" 2000 20000
echo
EXPORT_N=${EXPORT_N:-200000}
echo "== Export DDT VRL, $EXPORT_N righe articolo"
"$BUILD/bench/export_bench" "$EXPORT_N"
# Integrations: "Genera NRIGA su MOVMAG" on INTEGRATIONS_N and 10 × INTEGRATIONS_N
# movements (default 10000 / 100000) against 30,000 delivery-note rows.
echo
echo "== Genera NRIGA su MOVMAG, ${INTEGRATIONS_N:-10000} e $(( ${INTEGRATIONS_N:-10000} * 10 )) movimenti"
"$BUILD/bench/integrations_bench" "${INTEGRATIONS_N:-10000}"
