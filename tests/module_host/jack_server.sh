#!/usr/bin/env bash
# Starts or stops the JACK server the play tests and the live benchmark use: the dummy driver
# under the server name given, so that it meets no other server on the machine. By default
# 48000 Hz, 256-frame periods and no real-time priority (the tests run it in freewheel mode);
# "realtime" asks for the priority a musician's server has.
#   jack_server.sh start NAME PIDFILE [RATE PERIOD [realtime]] | jack_server.sh stop NAME PIDFILE
set -uo pipefail
action=$1 name=$2 pidfile=$3 rate=${4:-48000} period=${5:-256}
scheduling=--no-realtime
[[ ${6:-} == realtime ]] && scheduling=--realtime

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
    jackd "$scheduling" -n "$name" -d dummy -r "$rate" -p "$period" >"$pidfile.log" 2>&1 &
    echo $! >"$pidfile"
    if ! JACK_DEFAULT_SERVER=$name jack_wait -w -t 10 >/dev/null 2>&1; then
        cat "$pidfile.log"
        stop
        exit 1
    fi
    ;;
stop) stop ;;
esac
