#!/usr/bin/env bash
# The demo enterprise database: a private MariaDB server with the database
# "zemdat" holding db/schema.sql and db/demo-data.sql.
#   setup-demo-db.sh [--reset] DIR PORT
# Starts the server in DIR on PORT (scripts/mariadb-private.sh) unless it runs
# already. The database is created and loaded only when it is missing, so that
# lists saved and postal codes located during a demo survive the next run;
# --reset drops it and loads it afresh.
set -euo pipefail

usage() { echo "usage: $0 [--reset] DIR PORT" >&2; exit 2; }
reset=0
args=()
for arg in "$@"; do
  case "$arg" in
    --reset) reset=1 ;;
    -*) usage ;;
    *) args+=("$arg") ;;
  esac
done
[ ${#args[@]} -eq 2 ] || usage
dir=$(realpath -m "${args[0]}")
port=${args[1]}
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$scripts")
db=zemdat

"$scripts/mariadb-private.sh" start "$dir" "$port"

CLIENT=$(command -v mariadb || command -v mysql) || { echo "mariadb client is missing" >&2; exit 1; }
# The files are UTF-8; the server converts them into the cp1250 tables.
sql() { "$CLIENT" --no-defaults --socket="$dir/mysqld.sock" -uroot --default-character-set=utf8mb4 "$@"; }

if [ "$reset" = 1 ]; then
  sql -e "DROP DATABASE IF EXISTS \`$db\`"
fi

if [ -n "$(sql -N -e "SHOW DATABASES LIKE '$db'")" ]; then
  echo "Database $db already there (use --reset to load it afresh)"
else
  sql -e "CREATE DATABASE \`$db\` DEFAULT CHARACTER SET cp1250"
  # A half-loaded database would be taken as complete by the next run.
  if ! { sql "$db" <"$root/db/schema.sql" && sql "$db" <"$root/db/demo-data.sql"; }; then
    sql -e "DROP DATABASE IF EXISTS \`$db\`"
    echo "Loading the demo database failed" >&2
    exit 1
  fi
  echo "Database $db loaded: $(sql -N "$db" -e 'SELECT COUNT(*) FROM obj') document lines"
fi
echo "Demo database: host 127.0.0.1, port $port, database $db, user trasovka"
