#!/usr/bin/env bash
# bench/run-scan.sh (run by: bench/run.sh scan [RUNS]): files per second of
# pinshot-scan against exiftool, exiv2 and the 64 KiB read floor, on two
# generated corpora of 2,000 JPEGs with EXIF GPS, orientation and an IFD1
# thumbnail: "phone" (3 MB files, the scan data a hole in the file) and
# "small" (16 KiB of scan data); and on "raw", 2,000 hard links to the TIFF
# and camera RAW files of the second real-file set. Warm page cache, whole process, each figure
# the median of RUNS runs (default 11); every tool's output goes through the
# same pipe. The corpora are kept in ~/.cache/pinshotlister-bench and made
# only once.
set -euo pipefail
source "$(dirname "$0")/../tools/lib.sh"
runs=${1:-11}
cache=${PINSHOT_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pinshotlister-bench}
scan=$root/build/bench/tools/pinshot-scan
floor=$root/build/bench/bench/floor64k
files=2000

command -v exiftool >/dev/null && command -v exiv2 >/dev/null || {
  echo "installing exiftool and exiv2" >&2
  as_root apt-get install -y -qq --no-install-recommends libimage-exiftool-perl exiv2 >/dev/null
}
for p in "$scan" "$floor"; do
  [ -x "$p" ] || { echo "missing $p (run through bench/run.sh)" >&2; exit 1; }
done

mkdir -p "$cache"
make_corpus() {  # name payload-bytes
  local dir=$cache/corpus-$1
  if [ ! -f "$dir/.done" ] || [ "$root/bench/make-scan-corpus.py" -nt "$dir/.done" ]; then
    rm -rf "$dir"
    python3 "$root/bench/make-scan-corpus.py" "$dir" "$files" "$2"
    touch "$dir/.done"
  fi
}
make_corpus phone 3000000
make_corpus small 16384

# The raw corpus: one copy of each real sample, then hard links to the copies
# named RAW_00000.<ext> and so on, round robin.
corpora=(phone small)
samples=
for relative in ../shared/realworld2/files ../../shared/realworld2/files; do
  [ -d "$root/$relative" ] && samples=$root/$relative && break
done
if [ -n "$samples" ]; then
  dir=$cache/corpus-raw
  if [ ! -f "$dir/.done" ]; then
    rm -rf "$dir" "$cache/raw-samples"
    mkdir -p "$dir" "$cache/raw-samples"
    shopt -s nocaseglob
    copies=()
    for f in "$samples"/*.{tif,tiff,dng,cr2,nef,nrw,arw,srw,pef,erf,3fr,iiq,orf,rw2,raf}; do
      [ -f "$f" ] || continue
      cp "$f" "$cache/raw-samples/" && copies+=("$cache/raw-samples/$(basename "$f")")
    done
    shopt -u nocaseglob
    for ((i = 0; i < files; i++)); do
      f=${copies[i % ${#copies[@]}]}
      ln "$f" "$(printf '%s/RAW_%05d.%s' "$dir" "$i" "${f##*.}")"
    done
    touch "$dir/.done"
  fi
  corpora+=(raw)
else
  echo "# corpus=raw skipped: the second real-file set is absent" >&2
fi

source "$root/bench/median.sh"

rate() { awk -v n="$files" -v t="$1" 'BEGIN { printf "%.0f", n / t }'; }

# The exiv2 invocation that prints the two GPS tags of every file fastest on
# this machine: exact keys are matched quicker than patterns.
exiv2_forms=(
  "exiv2 -q -K Exif.GPSInfo.GPSLatitude -K Exif.GPSInfo.GPSLongitude -Pv"
  "exiv2 -q -K Exif.GPSInfo.GPSLatitude -K Exif.GPSInfo.GPSLongitude -Pkv"
  "exiv2 -q -g Exif.GPSInfo.GPSL -Pv"
)

echo "# machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) (shared with other jobs)"
for corpus in "${corpora[@]}"; do
  dir=$cache/corpus-$corpus
  list=("$dir"/*)
  best_exiv2= best_time=
  saved_runs=$runs; runs=3
  for form in "${exiv2_forms[@]}"; do
    t=$(median_seconds $form "${list[@]}")
    if [ -z "$best_time" ] || awk -v a="$t" -v b="$best_time" 'BEGIN { exit !(a < b) }'; then
      best_time=$t best_exiv2=$form
    fi
  done
  runs=$saved_runs
  echo "# corpus=$corpus exiv2 form: $best_exiv2 FILES"

  declare -A r=()
  r[pinshot-scan]=$(rate "$(median_seconds "$scan" "$dir")")
  r[exiftool]=$(rate "$(median_seconds exiftool -n -fast2 -p '$GPSLatitude,$GPSLongitude' "$dir")")
  r[exiv2]=$(rate "$(median_seconds $best_exiv2 "${list[@]}")")
  r[floor64k]=$(rate "$(median_seconds "$floor" "$dir" 2)")
  r[floor64k-1thread]=$(rate "$(median_seconds "$floor" "$dir" 1)")
  for tool in pinshot-scan exiftool exiv2 floor64k floor64k-1thread; do
    echo "scan corpus=$corpus tool=$tool files_per_s=${r[$tool]}"
  done
  awk -v p="${r[pinshot-scan]}" -v e="${r[exiv2]}" -v x="${r[exiftool]}" -v f="${r[floor64k]}" -v c="$corpus" 'BEGIN {
    printf "scan corpus=%s ratio pinshot-scan/exiv2=%.2f (goal >= 3)\n", c, p / e
    printf "scan corpus=%s ratio pinshot-scan/exiftool=%.1f\n", c, p / x
    printf "scan corpus=%s ratio pinshot-scan/floor64k=%.2f (goal >= 0.5)\n", c, p / f
  }'
  unset r
done
