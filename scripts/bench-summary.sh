#!/usr/bin/env bash
# Runs the benchmarks that have peers and prints every ratio side by side:
# the base routines against the C library and zlib, the LZW decoder's cost
# a byte from its smallest input to its largest, the GS's usual textured
# state against a memset of the frame and the console's fill, and whole
# frames of the sample and the arena at one GS thread and the default, and
# the sample's again while busy loops keep every processor busy, and what
# a shot adds to a frame's wall time on the game's thread. The
# machine's load goes with the figures (before and after).
#
#   scripts/bench-summary.sh [REPETITIONS]
#
# Micro-benchmarks run REPETITIONS times (default 5) in random interleaving
# and give medians; the whole frames run in turns (1 thread, N, 1, N, ...).
# CORVANE_PREBUILT=1 skips the build.
set -euo pipefail
cd "$(dirname "$0")/.."
reps="${1:-5}"
if [ -z "${CORVANE_PREBUILT:-}" ]; then
    source scripts/setup.sh
    corvane_install libbenchmark-dev
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=ON >/dev/null
    cmake --build build-bench --target bench_basefuncs bench_compress bench_gs bench_sampleframe bench_frame >/dev/null
fi
b=build-bench/bench
data=$(mktemp)
trap 'rm -f "$data"' EXIT

# Each benchmark's median (or only) run as "run_name key value" lines.
collect() {
    "$@" --benchmark_format=json 2>/dev/null | awk '
        /"run_name":/       { split($0, q, "\""); name = q[4]; agg = "" }
        /"aggregate_name":/ { split($0, q, "\""); agg = q[4] }
        /^ *"[^"]+": *-?[0-9.]+(e[-+]?[0-9]+)?,?$/ && name != "" && (agg == "" || agg == "median") {
            split($0, q, "\""); v = $NF; sub(/,$/, "", v); print name, q[2], v
        }' >>"$data"
}

load_before=$(uptime)
micro=(--benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true
    --benchmark_enable_random_interleaving=true)
collect "$b/bench_basefuncs" "${micro[@]}" --benchmark_filter='^(Crc32|CopyBench|Stricmp)'
collect "$b/bench_compress" "${micro[@]}" --benchmark_filter='^(ContainerZip|ZlibUncompress|ContainerLzw)/'
collect "$b/bench_gs" "${micro[@]}" --benchmark_filter='^(TexturedBlendedDepthTested/|MemsetFrame)'
collect "$b/bench_frame" "${micro[@]}" --benchmark_filter='^BM_(FrameWork|QueueShot)/'
collect "$b/bench_sampleframe" --benchmark_filter='^(Sample|Arena)Threads(Loaded)?/'
load_after=$(uptime)

echo "load before: ${load_before##*load average: }, after: ${load_after##*load average: } ($(nproc) processors)"
awk '
    { v[$1 "|" $2] = $3; if (!($1 in seen)) { seen[$1] = 1; order[n++] = $1 } }
    function fam(name) { sub(/\/.*/, "", name); return name }
    function args(name) { return index(name, "/") ? substr(name, index(name, "/")) : "" }
    # Ours against a peer: the peer'"'"'s time over ours (above 1: ours is faster).
    function pair(ours, peer,    i, name, other) {
        for (i = 0; i < n; ++i) {
            name = order[i]
            if (fam(name) != ours) continue
            other = peer args(name)
            if (!((other "|real_time") in v)) continue
            printf "%-44s %-36s %8.2f\n", name, "vs " other, v[other "|real_time"] / v[name "|real_time"]
        }
    }
    # Cost a byte at each size, against the smallest size.
    function growth(f,    i, name, sz, c, first) {
        first = 0
        for (i = 0; i < n; ++i) {
            name = order[i]
            if (fam(name) != f) continue
            sz = substr(args(name), 2) + 0
            c = v[name "|real_time"] / sz
            if (!first) first = c
            printf "%-44s %-36s %8.2f\n", name, sprintf("%.3f ns a byte, vs smallest", c), c / first
        }
    }
    END {
        printf "%-44s %-36s %8s\n", "benchmark", "against", "ratio"
        pair("Crc32Base", "Crc32Zlib")
        pair("CopyBench<x_memcpy>", "CopyBench<LibMemcpy>")
        pair("CopyBench<x_memmove>", "CopyBench<LibMemmove>")
        pair("StricmpBase", "StricmpLib")
        pair("ContainerZip", "ZlibUncompress")
        growth("ContainerLzw")
        mem = v["MemsetFrame|pix/s"]
        for (i = 0; i < n; ++i) {
            name = order[i]
            if (fam(name) != "TexturedBlendedDepthTested") continue
            pix = v[name "|pix/s"]
            printf "%-44s %-36s %8.4f\n", name, sprintf("%.0f Mpix/s vs memset %.0f", pix / 1e6, mem / 1e6), pix / mem
            printf "%-44s %-36s %8.2f\n", name, "vs the console 1200 Mpix/s", pix / 1.2e9
        }
        # What a shot costs: a 4 ms frame with one queued against the frame alone.
        shot = v["BM_QueueShot/real_time|real_time"]; work = v["BM_FrameWork/real_time|real_time"]
        if (shot && work)
            printf "%-44s %-36s %8.2f\n", "BM_QueueShot/real_time", "ms a frame more than BM_FrameWork", (shot - work) / 1000
        for (i = 0; i < n; ++i) {
            name = order[i]
            if (fam(name) !~ /^(Sample|Arena)Threads(Loaded)?$/) continue
            printf "%-44s %-36s %8.2f\n", name, sprintf("%.0f threads %.1f f/s vs 1 %.1f f/s", v[name "|threads"],
                   v[name "|fps_N"], v[name "|fps_1"]), v[name "|N_over_1"]
            # Processor time a frame, all threads together: what they cost.
            printf "%-44s %-36s %8.2f\n", name, sprintf("cpu %.2f ms a frame vs 1 %.2f ms", v[name "|cpu_N"],
                   v[name "|cpu_1"]), v[name "|cpu_N"] / v[name "|cpu_1"]
        }
    }' <(sort -s -V -k1,1 "$data")
