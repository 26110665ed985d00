#!/usr/bin/env bash
# A private MariaDB server in its own data directory, on loopback only.
#   mariadb-private.sh start DIR PORT   initialise DIR if needed, start, wait until it answers
#   mariadb-private.sh stop  DIR PORT   stop the server started in DIR
# The server has the user "trasovka" (password in TRASOVKA_DB_PASSWORD, default
# "Tr,as=ovka") with all rights, for the tests and the demo alike.
# TRASOVKA_TEST_SERVER_MODES=enterprise starts it as an enterprise MySQL may be
# set up: ONLY_FULL_GROUP_BY, NO_BACKSLASH_ESCAPES and a GROUP_CONCAT limit of
# 1024 bytes (the program must set its own session up to work there).
set -euo pipefail

cmd=${1:?start|stop}
dir=$(realpath -m "${2:?data directory}")
port=${3:?port}
password=${TRASOVKA_DB_PASSWORD:-Tr,as=ovka}
sock="$dir/mysqld.sock"
pidfile="$dir/mysqld.pid"

find_bin() { for b in "$@"; do command -v "$b" 2>/dev/null && return 0; [ -x "/usr/sbin/$b" ] && { echo "/usr/sbin/$b"; return 0; }; done; return 1; }
MYSQLD=$(find_bin mariadbd mysqld) || { echo "mariadb-server is not installed" >&2; exit 1; }
INSTALL_DB=$(find_bin mariadb-install-db mysql_install_db) || { echo "mariadb-install-db is missing" >&2; exit 1; }
CLIENT=$(find_bin mariadb mysql) || { echo "mariadb client is missing" >&2; exit 1; }

running() { [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; }

case "$cmd" in
start)
  mkdir -p "$dir"
  if running; then
    echo "MariaDB already running in $dir"
  else
    # A folder of its own for temporary tables: a server starting up removes
    # the temporary files it finds in its folder, and would take those of
    # another server of the run being set up at the same moment.
    mkdir -p "$dir/tmp"
    if [ ! -d "$dir/data/mysql" ]; then
      mkdir -p "$dir/data"
      "$INSTALL_DB" --no-defaults --user="$(id -un)" --datadir="$dir/data" --tmpdir="$dir/tmp" \
        --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1 \
        || { cat "$dir/install.log" >&2; exit 1; }
    fi
    case "${TRASOVKA_TEST_SERVER_MODES:-default}" in
      default)
        modes=(--sql-mode="STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION") ;;
      enterprise)
        modes=(--sql-mode="ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES,NO_ENGINE_SUBSTITUTION"
               --group-concat-max-len=1024) ;;
      *) echo "unknown TRASOVKA_TEST_SERVER_MODES: $TRASOVKA_TEST_SERVER_MODES" >&2; exit 2 ;;
    esac
    "$MYSQLD" --no-defaults --user="$(id -un)" --datadir="$dir/data" --tmpdir="$dir/tmp" \
      --bind-address=127.0.0.1 --port="$port" --socket="$sock" --pid-file="$pidfile" \
      --log-error="$dir/error.log" --skip-name-resolve \
      "${modes[@]}" \
      --character-set-server=utf8mb4 --innodb-buffer-pool-size=256M \
      --innodb-flush-log-at-trx-commit=2 --skip-log-bin >/dev/null 2>&1 &
    for _ in $(seq 1 120); do
      "$CLIENT" --no-defaults --socket="$sock" -uroot -e 'select 1' >/dev/null 2>&1 && break
      running || [ -f "$pidfile" ] || sleep 0.1
      sleep 0.25
    done
    "$CLIENT" --no-defaults --socket="$sock" -uroot -e 'select 1' >/dev/null 2>&1 \
      || { echo "MariaDB did not start; see $dir/error.log" >&2; tail -20 "$dir/error.log" >&2; exit 1; }
  fi
  esc=${password//\\/\\\\}; esc=${esc//\'/\\\'}
  "$CLIENT" --no-defaults --socket="$sock" -uroot <<SQL
CREATE USER IF NOT EXISTS 'trasovka'@'127.0.0.1' IDENTIFIED BY '$esc';
ALTER USER 'trasovka'@'127.0.0.1' IDENTIFIED BY '$esc';
GRANT ALL PRIVILEGES ON *.* TO 'trasovka'@'127.0.0.1' WITH GRANT OPTION;
FLUSH PRIVILEGES;
SQL
  echo "MariaDB running on 127.0.0.1:$port (data in $dir)"
  ;;
stop)
  if running; then
    pid=$(cat "$pidfile")
    kill "$pid"
    for _ in $(seq 1 120); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid" || true
    echo "MariaDB in $dir stopped"
  else
    echo "MariaDB in $dir was not running"
  fi
  ;;
*) echo "usage: $0 start|stop DIR PORT" >&2; exit 2 ;;
esac
