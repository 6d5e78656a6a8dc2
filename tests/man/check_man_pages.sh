#!/bin/sh
# check_man_pages.sh GROFF MAN_FOLDER PROGRAM...: each program's page is
# there, holds the sections a reader looks for, and renders without a
# single groff warning.
groff=$1 folder=$2
shift 2
status=0
for program in "$@"; do
  page=$folder/$program.1
  if [ ! -f "$page" ]; then
    echo "$program: no man page $page"
    status=1
    continue
  fi
  for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -q "^\.SH \"*$section\"*\$" "$page" || { echo "$page: no $section section"; status=1; }
  done
  warnings=$(LC_ALL=C "$groff" -man -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page: groff warns:"
    echo "$warnings"
    status=1
  fi
done
exit $status
