# Bounded waits shared by the end-to-end scripts; source it. Needs a `fail`
# function that reports what did not happen.

# Waits up to $2 seconds for the process $1 to end and returns its status;
# says what did not happen otherwise, and ends it (status 124).
wait_ended() {  # pid seconds what
    local i
    for ((i = 0; i < $2 * 20; i++)); do
        kill -0 "$1" 2>/dev/null || { wait "$1" && return 0 || return $?; }
        sleep 0.05
    done
    fail "$3 did not end within $2 s"
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 124
}

# As wait_ended, and an end with any status but 0 fails too: a program that
# crashes or aborts on its way out has not ended well.
wait_ended_cleanly() {  # pid seconds what
    local status=0
    wait_ended "$@" || status=$?
    case "$status" in
    0) return 0 ;;
    124) ;;  # wait_ended said so
    *)
        if ((status > 128)); then
            fail "$3 ended with status $status (signal $((status - 128)))"
        else
            fail "$3 ended with status $status"
        fi
        ;;
    esac
    return "$status"
}

# Runs a command until it succeeds, for up to $1 seconds.
eventually() {  # seconds command...
    local seconds=$1 i
    shift
    for ((i = 0; i < seconds * 20; i++)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
