#!/usr/bin/env bash
# Choice 52 into a real CUPS queue: a private cupsd in a folder of its own
# (a unix socket, no port, no system service touched), a cups-pdf queue
# named PDF, the menu driven in a pseudo-terminal with KAVORN_PRINTER
# '|lp -d PDF', and the PDF read back for the header, the date and the list
# that printall.bat printed into the same job.
#
#     cups_print_test.sh DRIVER     (DRIVER: the cups_menu_print program)
#
# Exits 77 (skipped) where no such server can run here.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
driver=$1
cups_lib=/usr/lib/cups
pdf_ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd

skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  [ -f "${dir:-}/log/error_log" ] && tail -n 30 "$dir/log/error_log" >&2
  exit 1
}

# cups-pdf writes its PDF only as root; as anyone else it reports the job
# done and writes nothing.
[ "$(id -u)" -eq 0 ] || skip "not root: cups-pdf would write no PDF"
for tool in cupsd lpadmin lpstat lp pdftotext; do
  command -v "$tool" >/dev/null || skip "$tool missing (packages cups cups-client cups-bsd poppler-utils)"
done
{ [ -x "$cups_lib/backend/cups-pdf" ] && [ -f "$pdf_ppd" ]; } || skip "cups-pdf missing (package printer-driver-cups-pdf)"
{ [ -d /etc/cups ] && [ -w /etc/cups ]; } || skip "/etc/cups not writable: cups-pdf reads its settings only there"

dir=$(mktemp -d "${TMPDIR:-/tmp}/kavorn-cups-XXXXXX")
chmod 755 "$dir"  # the filters run as the server's own user
tag="kavorn$$"
pdf_conf=/etc/cups/cups-pdf-$tag.conf
server_pid=

cleanup() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -f "$pdf_conf"
  rm -rf "$dir"
}
trap cleanup EXIT

# ---- the server -------------------------------------------------------------
mkdir -p "$dir"/{etc,log,spool,cache,state,serverbin,out,cpspool,tmp,stations}
chmod 1777 "$dir/tmp"
for f in cupsd cups-files; do
  sed "s|@DIR@|$dir|g" "$here/$f.conf.in" >"$dir/etc/$f.conf"
done
sed "s|@DIR@|$dir|g" "$here/cups-pdf.conf.in" >"$pdf_conf"
for part in backend filter cgi-bin daemon driver monitor notifier; do
  [ -e "$cups_lib/$part" ] && ln -s "$cups_lib/$part" "$dir/serverbin/$part"
done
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
wait_for 20 lpstat -r || skip "cupsd did not start here: $(cat "$dir/log/cupsd.out"; tail -n 5 "$dir/log/error_log" 2>/dev/null)"

lpadmin -p PDF -E -v "cups-pdf:/$tag" -P "$pdf_ppd" \
  -o pdftops-renderer-default=pdftocairo -o printer-error-policy=abort-job 2>/dev/null ||
  fail "lpadmin could not add the PDF queue"

# ---- the menu ----------------------------------------------------------------
printf '@ECHO OFF\r\nkavorn-view --print tiny-tv.txt\r\n' >"$dir/stations/printall.bat"
printf 'Tiny television stations\r\nKTNY-TV   7  SMALLTOWN\r\n1 station\r\n' >"$dir/stations/tiny-tv.txt"

date_before=$(TZ=UTC date +%m-%d-%Y)
KAVORN_PRINTER='|lp -d PDF' TZ=UTC "$driver" "$dir/stations" || fail "the menu did not print and end"
date_after=$(TZ=UTC date +%m-%d-%Y)

# Ghostscript writes into the final file name: the job is done only once
# the queue is empty.
queue_empty() { [ -z "$(lpstat -o PDF)" ]; }
wait_for 60 queue_empty || fail "the queue still holds: $(lpstat -o PDF)"

shopt -s nullglob
pdfs=("$dir"/out/*.pdf)
[ ${#pdfs[@]} -eq 1 ] || fail "expected one PDF, found ${#pdfs[@]}: ${pdfs[*]:-none}"
text=$(pdftotext -layout "${pdfs[0]}" -)

line_of() { grep -n -F -- "$1" <<<"$text" | head -n 1 | cut -d: -f1 || true; }
title_line=$(line_of "T E L E V I S I O N")
list_line=$(line_of "KTNY-TV")
[ -n "$title_line" ] || fail "no header title in the PDF: $text"
grep -q -F -e "$date_before" -e "$date_after" <<<"$text" || fail "no date $date_before in the PDF: $text"
[ -n "$list_line" ] || fail "printall.bat's list is not in the same job: $text"
[ "$title_line" -lt "$list_line" ] || fail "the list came before the header: $text"
echo "PASS: one job, header of $date_before first, then the list"
