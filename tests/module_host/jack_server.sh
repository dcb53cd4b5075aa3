#!/usr/bin/env bash
# Starts or stops the JACK server the play tests use: the dummy driver, no real-time priority,
# under the server name given, so that it meets no other server on the machine.
#   jack_server.sh start NAME PIDFILE | jack_server.sh stop NAME PIDFILE
set -uo pipefail
action=$1 name=$2 pidfile=$3

stop() {
    [[ -f $pidfile ]] || return 0
    pid=$(<"$pidfile")
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
    rm -f "$pidfile" "$pidfile.log"
}

case $action in
start)
    stop
    jackd --no-realtime -n "$name" -d dummy -r 48000 -p 256 >"$pidfile.log" 2>&1 &
    echo $! >"$pidfile"
    if ! JACK_DEFAULT_SERVER=$name jack_wait -w -t 10 >/dev/null; then
        cat "$pidfile.log"
        stop
        exit 1
    fi
    ;;
stop) stop ;;
esac
