#!/bin/sh
# Renders a manual page with every warning of groff's switched on (-ww) and fails on
# any message; man-db's own check (man --warnings -l) is the same groff run.
page=$1
command -v groff >/dev/null || { echo "groff is not installed"; exit 77; }
messages=$(groff -man -ww -z -Tutf8 "$page" 2>&1) || { echo "$messages"; exit 1; }
if [ -n "$messages" ]; then
  echo "$messages"
  exit 1
fi
# The same at a narrow terminal, where long lines must still break without complaint.
messages=$(groff -man -ww -z -Tutf8 -rLL=60n "$page" 2>&1)
[ -z "$messages" ] || { echo "$messages"; exit 1; }
