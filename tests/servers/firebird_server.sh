#!/usr/bin/env bash
# A private Firebird server for the tests, listening on 127.0.0.1 only.
#
#   firebird_server.sh start DIR PASSWORD [PORT]   prints "PORT <n>" once the server accepts
#   firebird_server.sh stop DIR                    stops it; harmless when nothing runs
#
# DIR becomes the server's own root: its firebird.conf, databases.conf, security database (where
# SYSDBA gets PASSWORD) and lock directory live there, everything else is linked to the installed
# engine. The system-wide configuration and any system server are left alone.
set -uo pipefail

engine_root=/usr/lib/x86_64-linux-gnu/firebird/3.0
server_bin=/usr/sbin/firebird
system_security_db=/var/lib/firebird/3.0/system/security3.fdb
security_sql=/usr/share/firebird/3.0/security.sql  # what the package builds the former from
isql_bin=$(command -v isql-fb || command -v isql || true)
start_wait_tenths=300  # the server is given this long (tenths of a second) to listen

fail() {
    echo "firebird_server.sh: $*" >&2
    exit 1
}

usage() {
    echo "usage: $0 start DIR PASSWORD [PORT] | stop DIR" >&2
    exit 2
}

# True while the process runs (a zombie counts as gone).
alive() {
    local pid=$1 state
    [ -r "/proc/$pid/stat" ] || return 1
    state=$(sed -e 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# Inodes of the sockets listening on 127.0.0.1:PORT (or on any address at that port).
listening_inodes() {
    local hex
    hex=$(printf '%04X' "$1")
    awk -v p=":$hex" '$4 == "0A" && substr($2, length($2) - 4) == p { print $10 }' \
        /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# True when some socket, of any state, uses PORT locally: the port is not free.
port_in_use() {
    local hex
    hex=$(printf '%04X' "$1")
    awk -v p=":$hex" 'substr($2, length($2) - 4) == p { found = 1 } END { exit !found }' \
        /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# True when process PID itself holds a socket listening on PORT.
pid_listens_on() {
    local pid=$1 port=$2 inode fd
    for inode in $(listening_inodes "$port"); do
        for fd in /proc/"$pid"/fd/*; do
            [ "$(readlink "$fd" 2>/dev/null)" = "socket:[$inode]" ] && return 0
        done
    done
    return 1
}

pick_port() {
    local port
    for _ in $(seq 1 200); do
        port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
        port_in_use "$port" || { echo "$port"; return 0; }
    done
    return 1
}

# SQL string literal: quotes doubled.
sql_quote() {
    local s=${1//\'/\'\'}
    printf "'%s'" "$s"
}

stop_server() {
    local dir=$1 pid exe
    [ -f "$dir/server.pid" ] || return 0
    pid=$(cat "$dir/server.pid" 2>/dev/null)
    if [[ "$pid" =~ ^[0-9]+$ ]] && alive "$pid"; then
        # Only our own server: a recycled pid belonging to something else is left alone.
        exe=$(readlink "/proc/$pid/exe" 2>/dev/null)
        if [ "$exe" = "$server_bin" ]; then
            kill -TERM "$pid" 2>/dev/null
            for _ in $(seq 1 100); do
                alive "$pid" || break
                sleep 0.1
            done
            alive "$pid" && kill -KILL "$pid" 2>/dev/null
        fi
    fi
    rm -f "$dir/server.pid"
    return 0
}

write_config() {
    local dir=$1 port=$2
    cat >"$dir/firebird.conf" <<EOF
# Private test server: loopback only, its own port and security database.
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
UdfAccess = None
EOF
}

prepare_root() {
    local dir=$1 password=$2 item
    [ -x "$server_bin" ] || fail "$server_bin not found (package firebird3.0-server)"
    [ -d "$engine_root" ] || fail "$engine_root not found"
    [ -n "$isql_bin" ] || fail "isql-fb not found (package firebird3.0-utils)"

    mkdir -p "$dir/lock" || fail "cannot create $dir/lock"
    for item in intl plugins lib UDF firebird.msg plugins.conf; do
        ln -sfn "$engine_root/$item" "$dir/$item" || fail "cannot link $item"
    done
    write_config "$dir" 0
    printf 'security.db = %s/security3.fdb\n' "$dir" >"$dir/databases.conf"
    rm -f "$dir/security3.fdb"
    local out
    if [ -r "$system_security_db" ]; then
        cp "$system_security_db" "$dir/security3.fdb" || fail "cannot copy the security database"
    elif [ -r "$security_sql" ]; then
        out=$(FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" "$isql_bin" -q -bail 2>&1 <<EOF
create database $(sql_quote "$dir/security3.fdb");
EOF
        ) || fail "cannot create the security database: $out"
        out=$(FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" ISC_PASSWORD='' \
            "$isql_bin" -q -bail -user SYSDBA -i "$security_sql" "$dir/security3.fdb" 2>&1 </dev/null) ||
            fail "cannot build the security database: $out"
    else
        fail "neither $system_security_db nor $security_sql is readable"
    fi
    chmod 0660 "$dir/security3.fdb"

    # Embedded attachment to the private copy: no server and no password involved.
    out=$(FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" ISC_PASSWORD='' \
        "$isql_bin" -q -bail -user SYSDBA "$dir/security3.fdb" 2>&1 <<EOF
create or alter user SYSDBA password $(sql_quote "$password") using plugin Srp;
commit;
EOF
    ) || fail "cannot set the SYSDBA password: $out"
}

# Starts the server on PORT; 0 when it listens there, 1 when it failed, 3 when the port was taken.
launch() {
    local dir=$1 port=$2 pid
    write_config "$dir" "$port"
    FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" setsid "$server_bin" </dev/null \
        >"$dir/server.log" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/server.pid"
    for _ in $(seq 1 "$start_wait_tenths"); do
        if ! alive "$pid"; then
            rm -f "$dir/server.pid"
            port_in_use "$port" && return 3
            return 1
        fi
        if [ -n "$(listening_inodes "$port")" ]; then
            pid_listens_on "$pid" "$port" && return 0
            # Someone else got the port first: this server would only wait for it.
            stop_server "$dir"
            return 3
        fi
        sleep 0.1
    done
    stop_server "$dir"
    return 1
}

start_server() {
    local dir=$1 password=$2 wanted=${3:-} port rc
    [ -n "$password" ] || fail "empty password"
    if [ -f "$dir/server.pid" ] && alive "$(cat "$dir/server.pid")"; then
        fail "a server already runs from $dir"
    fi
    prepare_root "$dir" "$password"

    for _ in $(seq 1 10); do
        if [ -n "$wanted" ]; then
            port=$wanted
        else
            port=$(pick_port) || fail "no free port found"
        fi
        launch "$dir" "$port"
        rc=$?
        if [ $rc -eq 0 ]; then
            echo "PORT $port"
            return 0
        fi
        if [ $rc -ne 3 ] || [ -n "$wanted" ]; then
            break
        fi
    done
    [ -f "$dir/server.log" ] && cat "$dir/server.log" >&2
    if [ -n "$wanted" ] && [ "${rc:-1}" -eq 3 ]; then
        fail "port $wanted is already in use"
    fi
    fail "the server did not start listening on 127.0.0.1:$port"
}

[ $# -ge 2 ] || usage
command=$1
dir=$2
[ -n "$dir" ] || usage
case "$command" in
start)
    if [ $# -lt 3 ] || [ $# -gt 4 ]; then usage; fi
    if [ $# -eq 4 ] && ! [[ "$4" =~ ^[0-9]+$ && "$4" -gt 0 && "$4" -lt 65536 ]]; then
        fail "bad port: $4"
    fi
    mkdir -p "$dir" || fail "cannot create $dir"
    dir=$(cd "$dir" && pwd -P) || fail "cannot enter $dir"
    start_server "$dir" "$3" "${4:-}"
    ;;
stop)
    [ $# -eq 2 ] || usage
    [ -d "$dir" ] || exit 0
    dir=$(cd "$dir" && pwd -P) || exit 0
    stop_server "$dir"
    ;;
*)
    usage
    ;;
esac
