#!/usr/bin/env bash
# Benchmarks of the main paths, each against its baselines in the same run.
# Every way runs several times, the ways taking turns; each figure is the
# median (with the fastest and the slowest run), CPU time beside wall time.
#   legacy_bench N      reading a 60-field legacy table (ours / plain read / pxlib loop)
#   import_bench A      "Import Anamag" (ours / literal SQL per row / bare prepared loop)
#   document_bench D    "Import DDT" (ours / bare prepared loop with a savepoint per document)
# The run ends with one table of every ratio.
#   scripts/bench.sh BUILD [N] [A] [D]     (default 100000 records, 20000 articles, 20000 documents)
# RUNS sets the runs of every way (default: 5, 3 for the article import).
set -euo pipefail
BUILD=${1:?build folder}
N=${2:-100000}
ARTICLES=${3:-20000}
DOCUMENTS=${4:-20000}
runs() { if [ -n "${RUNS:-}" ]; then echo "--runs $RUNS"; else echo "--runs $1"; fi; }

BRIVONA_BENCH_RATIOS=$(mktemp)
export BRIVONA_BENCH_RATIOS
trap 'rm -f "$BRIVONA_BENCH_RATIOS"' EXIT

echo "== Lettura tabella legacy, $N record"
"$BUILD/bench/legacy_bench" "$N" $(runs 5)
echo
echo "== Import Anamag, $ARTICLES articoli"
"$BUILD/bench/import_bench" "$ARTICLES" $(runs 3)
echo
echo "== Import DDT, $DOCUMENTS documenti"
"$BUILD/bench/document_bench" "$DOCUMENTS" $(runs 5)
echo
echo "== Rapporti (mediane)"
printf '  %-56s %12s %12s\n' "" "reale" "CPU"
while IFS=$'\t' read -r label wall cpu; do
  printf '  %-56s %11sx %11sx\n' "$label" "$wall" "$cpu"
done < "$BRIVONA_BENCH_RATIOS"
