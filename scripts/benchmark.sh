#!/usr/bin/env bash
# Measures what Morvelt costs: processBlock against a plain loop in process, then the built
# bundle driven as a DAW drives it (processing, the fixed cost of a block, loading a session,
# the editor), each figure repeated to show its spread; last, the LV2 bundle beside the drive and
# tube plug-ins Debian ships, on one pinned core. Run it on an otherwise idle machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MORVELT_BUILD_DIR:-$root/build}"
repetitions="${MORVELT_BENCHMARK_REPETITIONS:-5}"

# The LV2 peers Morvelt is measured against.
bash "$root/scripts/setup.sh" swh-lv2 invada-studio-plugins-lv2 calf-plugins mda-lv2

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)" --target morvelt_benchmarks morvelt_bundle_benchmarks \
    morvelt_lv2_peers_benchmark

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(nproc) cores"
options=(--benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true)
"$build/benchmarks/morvelt_benchmarks" "${options[@]}"
"$root/scripts/virtual-display.sh" "$build/benchmarks/morvelt_bundle_benchmarks" "${options[@]}"
"$build/benchmarks/morvelt_lv2_peers_benchmark"
