#!/usr/bin/env bash
# A throwaway PostgreSQL 15 for the tests and the demo: its data, log, socket and role
# password all in one folder, no TCP port. The server refuses to run as root, so under
# root it runs as the unprivileged user nobody, which owns the folder.
#   scripts/test-server.sh start FOLDER [durable]   (durable: keep fsync on, for a demo)
#   scripts/test-server.sh stop FOLDER       (and removes it)
#   scripts/test-server.sh pause FOLDER      (stops it, keeps the data)
#   scripts/test-server.sh resume FOLDER     (starts a paused one again)
# The role is kestrova_test (a superuser of this throwaway server only); its password is in
# FOLDER/password, readable by the caller, never on a command line.
set -euo pipefail
bin=/usr/lib/postgresql/15/bin
action=${1:?start or stop}
folder=${2:?folder}
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  as_owner=(setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env --)
fi

case "$action" in
start)
  rm -rf "$folder"
  mkdir -p "$folder"
  chmod 700 "$folder"
  head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$folder/password"
  [ ${#as_owner[@]} -gt 0 ] && chown -R nobody:nogroup "$folder"
  "${as_owner[@]}" "$bin/initdb" -D "$folder/data" -U kestrova_test --pwfile="$folder/password" \
    --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log"
  options="-k $folder -c listen_addresses="
  [ "${3:-}" = durable ] || options="$options -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  echo "$options" >"$folder/options"
  "${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -o "$options" start >/dev/null
  # The caller (root in CI) reads the password and reaches the socket.
  chmod 711 "$folder"
  chmod 644 "$folder/password"
  ;;
resume)
  "${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -o "$(cat "$folder/options")" \
    start >/dev/null
  ;;
pause)
  "${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -m fast -w stop >/dev/null
  ;;
stop)
  [ -d "$folder/data" ] && "${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$folder"
  ;;
*)
  echo "usage: $0 start|stop|pause|resume FOLDER" >&2
  exit 2
  ;;
esac
