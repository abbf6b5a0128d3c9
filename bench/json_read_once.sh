#!/bin/sh
# One read of the node-heavy article list per fresh process, ours (read + noNullObject) and
# nlohmann::json::parse in turn, so that both meet the same moments of a busy machine.
# Prints the median read time of each, the median of the pairwise ratios, and the peak memory
# each read added.
# Usage: bench/json_read_once.sh [path/to/json_bench] [pairs]
set -eu
bench=${1:-build/default/bench/json_bench}
pairs=${2:-11}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
i=0
while [ "$i" -lt "$pairs" ]; do
    "$bench" --read-once=ours >>"$out"
    "$bench" --read-once=nlohmann >>"$out"
    i=$((i + 1))
done
awk '
    function median(a, n,   i, j, t) {
        for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    {
        split($3, ms, "="); split($4, kb, "=")
        if ($1 == "ours") { o[++no] = ms[2]; okb = kb[2] } else { n[++nn] = ms[2]; r[nn] = o[nn] / ms[2]; nkb = kb[2] }
    }
    END {
        printf "ours      median %.1f ms, peak rise %d kB\n", median(o, no), okb
        printf "nlohmann  median %.1f ms, peak rise %d kB\n", median(n, nn), nkb
        printf "ratio     median of %d pairs %.2f\n", nn, median(r, nn)
    }' "$out"
