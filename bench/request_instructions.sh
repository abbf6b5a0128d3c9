#!/bin/sh
# Instructions per request on the main thread (where the request client, Qt's handling of the
# reply and the handlers run), counted by callgrind, which a busy machine does not skew: each
# kind of request is sent SMALL and LARGE times in fresh processes and the difference divided,
# so that start-up and shutdown cancel out. Prints each kind and the two ratios the goals
# speak of: signed / unsigned and form / bare.
# Usage: bench/request_instructions.sh [path/to/request_client_bench] [small] [large]
set -eu
bench=${1:-build/default/bench/request_client_bench}
small=${2:-50}
large=${3:-250}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The main thread's total: callgrind writes one file per thread, the main thread's ending "-01".
count() {
    valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$dir/$1.$2" \
        "$bench" --requests="$1:$2" >/dev/null 2>"$dir/log"
    awk '/^(summary|totals):/ { print $2; exit }' "$dir/$1.$2-01"
}
for kind in unsigned signed bare form; do
    a=$(count "$kind" "$small")
    b=$(count "$kind" "$large")
    echo "$kind $(( (b - a) / (large - small) ))"
done | awk '
    { n[$1] = $2; printf "%-9s %8d instructions per request (main thread)\n", $1, $2 }
    END {
        printf "signed / unsigned %.2f\n", n["signed"] / n["unsigned"]
        printf "form / bare       %.2f\n", n["form"] / n["bare"]
    }'
