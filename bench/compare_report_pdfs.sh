#!/bin/sh
# Compares the two PDFs of a report pair kept by hrsworked_bench (QC_BENCH_PDF_DIR):
# the page counts, the text of every page as laid out (pdftotext -layout), and the
# images of the first, a middle and the last page (pdftoppm, 50 dpi). The run's date
# and time may differ by a minute between the two runs: the texts leave it out (the
# images of a pair taken across a minute's change differ there).
#   QC_BENCH_DATA=... QC_BENCH_REPORT_DAYS=1 QC_BENCH_PDF_DIR=/tmp/pair \
#     hrsworked_bench --benchmark_filter='report/' && bench/compare_report_pdfs.sh /tmp/pair
set -eu
dir=$1
pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }
a=$(pages "$dir/report.pdf"); b=$(pages "$dir/raw.pdf")
[ "$a" = "$b" ] || { echo "pages differ: report $a, raw $b"; exit 1; }
runTime='s#[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]  [0-9][0-9]:[0-9][0-9][AP]#RUN TIME#'
pdftotext -layout "$dir/report.pdf" - | sed "$runTime" > "$dir/report.txt"
pdftotext -layout "$dir/raw.pdf" - | sed "$runTime" > "$dir/raw.txt"
diff -q "$dir/report.txt" "$dir/raw.txt" >/dev/null || { echo "texts differ"; diff "$dir/report.txt" "$dir/raw.txt" | head -20; exit 1; }
for page in 1 $(( (a + 1) / 2 )) "$a"; do
    pdftoppm -r 50 -f "$page" -l "$page" -singlefile -gray "$dir/report.pdf" "$dir/report-$page"
    pdftoppm -r 50 -f "$page" -l "$page" -singlefile -gray "$dir/raw.pdf" "$dir/raw-$page"
    cmp -s "$dir/report-$page.pgm" "$dir/raw-$page.pgm" || { echo "page $page images differ"; exit 1; }
done
echo "same: $a pages, texts of every page, images of pages 1, $(( (a + 1) / 2 )), $a"
