#!/usr/bin/env bash
# The systemd units of examples/systemd, as systemd reads them: each unit with the spediz of this
# build in place of the installed one, verified by systemd-analyze, which must say nothing.
# Skipped (77) where systemd-analyze is missing.
set -euo pipefail
sorgenti="$1"
spediz="$2"
command -v systemd-analyze >/dev/null || exit 77
cartella="$(mktemp -d)"
trap 'rm -rf "$cartella"' EXIT
cp "$sorgenti"/examples/systemd/*.service "$sorgenti"/examples/systemd/*.timer "$cartella"/
sed -i "s#/usr/local/bin/spediz#$spediz#" "$cartella"/*.service
detto="$(systemd-analyze verify "$cartella"/*.timer "$cartella"/*.service 2>&1)"
if [ -n "$detto" ]; then
  printf '%s\n' "$detto"
  exit 1
fi
