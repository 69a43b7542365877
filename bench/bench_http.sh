#!/usr/bin/env bash
# The HTTP engine under load, on the real program with the demo data: wrk (2 threads, 16
# connections, 10 s each) on a static file and on a class workspace page, then the time a normal
# page takes while 50 slow clients (one header byte a second) and 200 idle keep-alive
# connections are open. PENNRIX_BENCH_BASELINE=<another pennrix binary> measures that binary in
# the same run and prints the ratios: the wrk runs of both take turns, so that a change in the
# machine's load meets both alike, and each figure is the median of PENNRIX_BENCH_WRK_ROUNDS
# (default 3) runs. PENNRIX_BENCH_SLOW_SECONDS (default 60) sets the length of the slow-client
# run, PENNRIX_BENCH_WRK_SECONDS (default 10) that of each wrk run.
set -euo pipefail
# A slow client that the server has cut off must not end the bench.
trap '' PIPE
here=$(cd "$(dirname "$0")" && pwd)
binary="${PENNRIX_BENCH_BINARY:-$here/../pennrix}"
baseline="${PENNRIX_BENCH_BASELINE:-}"
slow_seconds="${PENNRIX_BENCH_SLOW_SECONDS:-60}"
wrk_seconds="${PENNRIX_BENCH_WRK_SECONDS:-10}"
wrk_rounds="${PENNRIX_BENCH_WRK_ROUNDS:-3}"

if ! command -v wrk >/dev/null 2>&1; then
  echo "wrk fehlt (apt-get install wrk): HTTP-Last übersprungen."
  exit 0
fi

work=$(mktemp -d -t pennrix-bench-http-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return; fi
  done
}

# Starts a binary on its own demo data folder, on the port in $port.
start_program() {
  local program="$1" name="$2"
  port=$(free_port)
  mkdir -p "$work/$name"
  PENNRIX_DATA_DIR="$work/$name" "$program" load_demo_data >/dev/null
  PENNRIX_DATA_DIR="$work/$name" PENNRIX_PORT="$port" PENNRIX_NO_WINDOW=1 PENNRIX_NO_BROWSER=1 \
    PENNRIX_NO_UPDATE_CHECK=1 "$program" >"$work/$name.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 150); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" && break
    sleep 0.1
  done
}

# "requests/s p99-in-ms" of one wrk run.
measure() {
  local url="$1" output rate p99
  output=$(wrk -t2 -c16 -d"${wrk_seconds}s" --latency "$url")
  rate=$(awk '/^Requests\/sec/ {print $2}' <<<"$output")
  p99=$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us$/, "", v); v/=1000} else if (v ~ /ms$/) {sub(/ms$/, "", v)} else if (v ~ /s$/) {sub(/s$/, "", v); v*=1000}; print v}' <<<"$output")
  echo "$rate $p99"
}

# The longest of the normal page loads, one a second, while slow and idle clients hold
# connections (ms), in $worst.
latency_under_slow_clients() {
  local fds=() fd i took
  worst=0
  for i in $(seq 1 200); do
    exec {fd}<>"/dev/tcp/127.0.0.1/$port"
    printf 'GET /static/grades/css/pennrix.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n' >&"$fd"
    fds+=("$fd")
  done
  local slow=()
  for i in $(seq 1 50); do
    exec {fd}<>"/dev/tcp/127.0.0.1/$port"
    slow+=("$fd")
  done
  local request="GET / HTTP/1.1"$'\r\n'"Host: 127.0.0.1"$'\r\n'"X-Langsam: "
  request+=$(printf 'x%.0s' $(seq 1 200))
  for second in $(seq 0 $((slow_seconds - 1))); do
    for fd in "${slow[@]}"; do printf '%s' "${request:$((second % ${#request})):1}" >&"$fd" 2>/dev/null || true; done
    took=$(curl -s -o /dev/null -w '%{time_total}' "http://127.0.0.1:$port/static/grades/css/pennrix.css")
    took=$(awk -v t="$took" 'BEGIN {printf "%.1f", t * 1000}')
    worst=$(awk -v a="$worst" -v b="$took" 'BEGIN {print (b > a) ? b : a}')
    sleep 0.9
  done
  for fd in "${fds[@]}" "${slow[@]}"; do exec {fd}>&-; done
}

# The first class's workspace page of the program on $port, or the start page.
workspace_path() {
  local class
  class=$(curl -s "http://127.0.0.1:$port/" | grep -o 'href="/klassen/[0-9]*/"' | head -1 |
    cut -d'"' -f2 || true)
  echo "${class:-/}"
}

# The middle value of the numbers given.
median() {
  printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

# "rate p99" of several "rate p99" runs: the median of each.
median_run() {
  local rates=() p99s=() rate p99
  while read -r rate p99; do
    rates+=("$rate")
    p99s+=("$p99")
  done
  echo "$(median "${rates[@]}") $(median "${p99s[@]}")"
}

report() {
  local label="$1"
  shift
  printf '%-10s statisch %9.0f req/s (p99 %6.2f ms)  Arbeitsbereich %7.0f req/s (p99 %6.2f ms)  langsame Clients: längste Antwort %6.1f ms\n' \
    "$label" "$@"
}

load_average() {
  cut -d' ' -f1 /proc/loadavg 2>/dev/null || uptime | awk -F'load average[s]*: ' '{print $2}' | cut -d, -f1
}

names=(neu)
programs=("$binary")
if [ -n "$baseline" ]; then
  names+=(basis)
  programs+=("$baseline")
fi
ports=()
pages=()
for i in "${!names[@]}"; do
  start_program "${programs[$i]}" "${names[$i]}"
  ports+=("$port")
  pages+=("$(workspace_path)")
done
echo "Last (1 min) zu Beginn: $(load_average)"

static_runs=()
page_runs=()
for _ in $(seq 1 "$wrk_rounds"); do
  for i in "${!names[@]}"; do
    static_runs[$i]+="$(measure "http://127.0.0.1:${ports[$i]}/static/grades/css/pennrix.css")"$'\n'
  done
  for i in "${!names[@]}"; do
    page_runs[$i]+="$(measure "http://127.0.0.1:${ports[$i]}${pages[$i]}")"$'\n'
  done
done

results=()
for i in "${!names[@]}"; do
  port="${ports[$i]}"
  latency_under_slow_clients
  results[$i]="$(median_run <<<"${static_runs[$i]%$'\n'}") $(median_run <<<"${page_runs[$i]%$'\n'}") $worst"
done
echo "Last (1 min) am Ende: $(load_average)"

new=(${results[0]})
report "neu" "${new[@]}"
if [ -n "$baseline" ]; then
  old=(${results[1]})
  report "Basis" "${old[@]}"
  awk -v a="${new[0]}" -v b="${old[0]}" -v c="${new[2]}" -v d="${old[2]}" \
    'BEGIN {printf "Verhältnis neu/Basis: statisch %.2f, Arbeitsbereich %.2f\n", a / b, c / d}'
fi
