#!/usr/bin/env bash
# Choice 52 into a real CUPS queue: a private cupsd in a folder of its own
# (a unix socket, no port, nothing outside the folder touched), a raw queue
# named KAVORN whose device keeps each job's bytes as a file, the menu driven
# in a pseudo-terminal with KAVORN_PRINTER '|lp -d KAVORN', and the one job
# compared byte for byte with the header and the list that printall.bat
# printed into it.
#
#     cups_print_test.sh DRIVER     (DRIVER: the cups_menu_print program)
#
# Exits 77 (skipped) where no such server can run here.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
driver=$1
cups_lib=/usr/lib/cups
export LC_ALL=C

skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  [ -f "${dir:-}/log/error_log" ] && tail -n 30 "$dir/log/error_log" >&2
  exit 1
}

# The server runs the queue's device as its own user only when it is root.
[ "$(id -u)" -eq 0 ] || skip "not root: cupsd cannot run the queue's device"
for tool in cupsd lpadmin lpstat lp; do
  command -v "$tool" >/dev/null || skip "$tool missing (packages cups cups-client cups-bsd)"
done
[ -d "$cups_lib/filter" ] || skip "$cups_lib missing (package cups)"

dir=$(mktemp -d "${TMPDIR:-/tmp}/kavorn-cups-XXXXXX")
chmod 755 "$dir"  # the device runs as the server's own user
server_pid=

cleanup() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT

# ---- the server -------------------------------------------------------------
mkdir -p "$dir"/{etc,log,spool,cache,state,serverbin/backend,jobs,tmp,stations}
chmod 1777 "$dir/tmp" "$dir/jobs"
for f in cupsd cups-files; do
  sed "s|@DIR@|$dir|g" "$here/$f.conf.in" >"$dir/etc/$f.conf"
done
for part in filter cgi-bin daemon driver monitor notifier; do
  [ -e "$cups_lib/$part" ] && ln -s "$cups_lib/$part" "$dir/serverbin/$part"
done
install -m 755 "$here/keep-backend.in" "$dir/serverbin/backend/keep"
cupsd -t -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >/dev/null 2>&1 ||
  fail "cupsd refuses the configuration: $(cupsd -t -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" 2>&1)"

cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
server_pid=$!
export CUPS_SERVER=$dir/cups.sock

# Waits (a hang guard, not a measure) until "$@" succeeds, up to $1 seconds.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    kill -0 "$server_pid" 2>/dev/null || return 1
    sleep 0.1
  done
}
# lpstat -r exits 0 either way: only its words say whether the server listens.
scheduler_running() { [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ]; }
wait_for 20 scheduler_running ||
  skip "cupsd did not start here: $(cat "$dir/log/cupsd.out"; tail -n 5 "$dir/log/error_log" 2>/dev/null)"

# No driver: a raw queue, whose jobs reach the device unfiltered.
lpadmin -p KAVORN -E -v "keep:$dir/jobs" -o printer-error-policy=abort-job 2>/dev/null ||
  fail "lpadmin could not add the queue"

# ---- the menu ----------------------------------------------------------------
printf '@ECHO OFF\r\nkavorn-view --print tiny-tv.txt\r\n' >"$dir/stations/printall.bat"
printf 'Tiny television stations\r\nKTNY-TV   7  SMALLTOWN\r\n1 station\r\n' >"$dir/stations/tiny-tv.txt"

date_before=$(TZ=UTC date +%m-%d-%Y)
KAVORN_PRINTER='|lp -d KAVORN' TZ=UTC "$driver" "$dir/stations" || fail "the menu did not print and end"
date_after=$(TZ=UTC date +%m-%d-%Y)

queue_empty() { [ -z "$(lpstat -o KAVORN)" ]; }
wait_for 60 queue_empty || fail "the queue still holds: $(lpstat -o KAVORN)"

shopt -s nullglob
jobs=("$dir"/jobs/job-*)
[ ${#jobs[@]} -eq 1 ] || fail "expected one job, found ${#jobs[@]}: ${jobs[*]:-none}"
for date in "$date_before" "$date_after"; do
  { "$driver" --header "$date"; cat "$dir/stations/tiny-tv.txt"; printf '\f'; } >"$dir/expected"
  cmp -s "$dir/expected" "${jobs[0]}" && { echo "PASS: one job, the header of $date, then the list"; exit 0; }
done
fail "the job is not the header then the list: $(od -c "${jobs[0]}" | head -n 20)"
