#!/bin/sh
# Runs a test program (build/bin/NAME ARGS...) as an ordinary user who may
# not write the program folder, as after an install from the package.
# Root writes everywhere, so root runs it as "nobody"; anyone else runs it
# with the program folder mounted read-only in a namespace of its own.
set -eu
program=$1
folder=$(dirname "$program")
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || { echo "setpriv is missing: apt-get install util-linux" >&2; exit 1; }
    exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
fi
command -v unshare >/dev/null || { echo "unshare is missing: apt-get install util-linux" >&2; exit 1; }
exec unshare --user --map-root-user --mount -- sh -c '
    mount --bind -o ro "$0" "$0" || { echo "cannot mount the program folder read-only" >&2; exit 1; }
    exec "$@"' "$folder" "$@"
