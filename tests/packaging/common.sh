# Shared by the packaging tests; source it. Every test works in a scratch
# folder of its own, removed at the end.
set -euo pipefail
PACKAGING="$MARLOWEN_SOURCE/packaging"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# The value of a key in the [Desktop Entry] group of a desktop file.
desktop_key() {
    sed -n '/^\[Desktop Entry\]/,/^\[/ s/^'"$2"'=//p' "$1" | head -n 1
}
