#!/usr/bin/env bash
# Draws the benchmark's figures as one PNG: for each workload, wall time and peak memory
# against N, one line per tool, both axes logarithmic.
#
# Usage: bench/chart.sh [FIGURES [PNG [CAPTION]]]
#   FIGURES  the benchmark's medians (default bench/results/latest.tsv), tab-separated with
#            the header: tool workload n wall_s cpu_s peak_mib
#   PNG      the picture to write (default doc/benchmark.png)
#   CAPTION  a line under the title, e.g. the date and machine of the measurement
# Needs gnuplot (Debian: gnuplot-nox).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
figures=${1:-$root/bench/results/latest.tsv}
png=${2:-$root/doc/benchmark.png}
caption=${3:-}

command -v gnuplot >/dev/null || { echo "chart.sh: gnuplot is needed (apt-get install gnuplot-nox)" >&2; exit 1; }
[ -r "$figures" ] || { echo "chart.sh: cannot read $figures" >&2; exit 1; }
header=$(head -n 1 "$figures")
if [ "$header" != $'tool\tworkload\tn\twall_s\tcpu_s\tpeak_mib' ]; then
  echo "chart.sh: $figures: unexpected header: $header" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One data file per workload and tool, sorted by N, in the order of first appearance;
# the lists of workloads and tools go beside them.
awk -F '\t' -v dir="$tmp" '
  NR == 1 || NF == 0 { next }
  NF != 6 { printf "chart.sh: line %d has %d fields, not 6\n", NR, NF > "/dev/stderr"; bad = 1; exit }
  {
    if (!($2 in w)) { w[$2] = ++nw; print $2 > (dir "/workloads") }
    if (!($1 in t)) { t[$1] = ++nt; print $1 > (dir "/tools") }
    print $3 "\t" $4 "\t" $6 > (dir "/" w[$2] "_" t[$1] ".raw")
  }
  END { exit bad }' "$figures"
[ -s "$tmp/workloads" ] || { echo "chart.sh: $figures holds no figures" >&2; exit 1; }
for raw in "$tmp"/*.raw; do sort -g -k1,1 "$raw" > "${raw%.raw}.dat"; done

mapfile -t workloads < "$tmp/workloads"
mapfile -t tools < "$tmp/tools"
rows=${#workloads[@]}

# gnuplot strings are double-quoted; keep names from breaking them.
quote() { local s=${1//\\/\\\\}; s=${s//\"/\\\"}; s=${s//$'\n'/\\n}; printf '"%s"' "$s"; }

title="Benchmark: wall time and peak memory against N"
{
  echo "set terminal pngcairo size 1200,$((360 * rows + 80)) font 'sans,10'"
  echo "set output $(quote "$png")"
  echo "set datafile separator '\t'"
  echo "set logscale xy"
  echo "set grid"
  echo "set key top left"
  echo "set xlabel 'N'"
  echo "set format x '%.0s%c'"
  echo "set format y '%g'"
  if [ -n "$caption" ]; then
    echo "set multiplot layout $rows,2 title $(quote "$title"$'\n'"$caption") font 'sans,12'"
  else
    echo "set multiplot layout $rows,2 title $(quote "$title") font 'sans,12'"
  fi
  for wi in "${!workloads[@]}"; do
    w=${workloads[$wi]}
    for panel in wall peak; do
      if [ "$panel" = wall ]; then
        echo "set title $(quote "$w: wall time")"; echo "set ylabel 'seconds'"; col=2
      else
        echo "set title $(quote "$w: peak memory")"; echo "set ylabel 'MiB'"; col=3
      fi
      plots=()
      for ti in "${!tools[@]}"; do
        data="$tmp/$((wi + 1))_$((ti + 1)).dat"
        [ -f "$data" ] || continue
        # A tool keeps its line style in every panel, also where another tool is missing.
        plots+=("$(quote "$data") using 1:$col with linespoints lw 2 lt $((ti + 1)) title $(quote "${tools[$ti]}")")
      done
      (IFS=,; echo "plot ${plots[*]}")
    done
  done
  echo "unset multiplot"
} > "$tmp/chart.gp"

gnuplot "$tmp/chart.gp"
echo "wrote $png"
