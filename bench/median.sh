# Sourced by the benchmark scripts. median_seconds CMD...: the median wall
# time in seconds of running CMD $runs times (after one warm-up run), its
# output into a pipe.
median_seconds() {
  local times=() i start end
  "$@" 2>/dev/null | cat >/dev/null  # warm the page cache
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$@" 2>/dev/null | cat >/dev/null
    end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
