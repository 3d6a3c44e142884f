#!/usr/bin/env bash
# Two tills sharing one shop on a local PostgreSQL 15: the server in a folder of its own
# (kept between runs), the shop made on it by kestrova-setup --server --demo on the first
# run, and two till folders, each with its own copy of the program and a settings file
# naming the server. Starts both programs; pauses the server when both have ended.
set -euo pipefail
cd "$(dirname "$0")/.."
server="${TMPDIR:-/tmp}/kestrova-demo-server"
tills=(build/till1 build/till2)

if [ -d "$server/data" ]; then
  [ -S "$server/.s.PGSQL.5432" ] || scripts/test-server.sh resume "$server"
else
  scripts/test-server.sh start "$server" durable
fi
trap 'scripts/test-server.sh pause "$server" || true' EXIT

for till in "${tills[@]}"; do
  mkdir -p "$till"
  cp build/bin/kestrova "$till/"
done

if [ ! -f "${tills[0]}/kestrova.ini" ]; then
  echo "First run: making a demo shop on the server. Choose the password of the administrator 'admin'"
  echo "(the demo's plain operator 'xiaoli' gets the same password)."
  read -rsp "Administrator password: " password; echo
  read -rsp "Again: " again; echo
  [ "$password" = "$again" ] || { echo "The two passwords differ." >&2; exit 1; }
  # The role's password goes through a password file and standard input, never an argument.
  umask 077
  printf '*:*:*:kestrova_test:%s\n' "$(cat "$server/password")" >"$server/pgpass"
  PGPASSFILE="$server/pgpass" createdb -h "$server" -U kestrova_test kestrova 2>/dev/null || true
  printf '%s\n%s\n' "$(cat "$server/password")" "$password" |
    build/bin/kestrova-setup --folder "${tills[0]}" --server "$server" --database kestrova --user kestrova_test \
      --admin admin --password-stdin --demo
  cp -p "${tills[0]}/kestrova.ini" "${tills[1]}/kestrova.ini"
fi

echo "Two tills on one shop: ${tills[*]} (server: $server)"
"${tills[0]}/kestrova" &
"${tills[1]}/kestrova" &
wait
