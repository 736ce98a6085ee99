#!/bin/sh
# Runs the workloads in bench/squirrel/workloads with two tenvara-sq builds
# side by side and prints, per workload, the median of RUNS runs of the CPU
# time (user seconds) and of the peak resident set (KB) of each, and the
# speed-up of the new build over the old one.
#   bench/squirrel/compare.sh OLD_TENVARA_SQ NEW_TENVARA_SQ [RUNS]
set -eu
old=$1
new=$2
runs=${3:-5}
dir=$(dirname "$0")/workloads
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
measure() { # tool script [args] -> "cpu_median rss_median"
	tool=$1; shift
	: > /tmp/tsq-bench.$$
	i=0
	while [ $i -lt "$runs" ]; do
		/usr/bin/time -f "%U %M" -o /tmp/tsq-bench.$$.one "$tool" "$@" > /dev/null
		cat /tmp/tsq-bench.$$.one >> /tmp/tsq-bench.$$
		i=$((i + 1))
	done
	cpu=$(cut -d' ' -f1 /tmp/tsq-bench.$$ | median)
	rss=$(cut -d' ' -f2 /tmp/tsq-bench.$$ | median)
	spread=$(cut -d' ' -f1 /tmp/tsq-bench.$$ | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print hi - lo }')
	echo "$cpu $rss $spread"
}
printf '%-10s %8s %8s %6s %10s %10s %8s %8s\n' workload old_s new_s speedup old_kb new_kb old_rng new_rng
for script in recursion numeric arrays classes closures tables strings churn; do
	set -- $(measure "$old" "$dir/$script.nut") $(measure "$new" "$dir/$script.nut")
	printf '%-10s %8s %8s %6.2f %10s %10s %8s %8s\n' "$script" "$1" "$4" \
		"$(echo "$1 $4" | awk '{ print ($2 > 0 ? $1 / $2 : 0) }')" "$2" "$5" "$3" "$6"
done
# the churn workload's peak against its peak with a full collection each round
set -- $(measure "$new" "$dir/churn.nut") $(measure "$new" "$dir/churn.nut" collect)
echo "churn peak: paced $1 s ${2} KB, collecting every round $4 s ${5} KB, ratio $(echo "$2 $5" | awk '{ printf "%.2f", $1 / $2 }')"
rm -f /tmp/tsq-bench.$$ /tmp/tsq-bench.$$.one
