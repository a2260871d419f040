#!/usr/bin/env bash
# scripts/windows adds deb-src entries to apt's own files: each case is a file, the archives apt
# lacks sources for, and what the edit changes in the file, marked as in a diff ("-" a line only
# before, "+" only after). A second pass must change nothing, or every run would add the entries
# again.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/deb_src.bash"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {
    local name=$1 form=$2 missing=$3 change=$4
    sed '/^+/d; s/^-//' <<<"$change" >"$work/in"
    sed '/^-/d; s/^+//' <<<"$change" >"$work/want"
    with_deb_src "$form" "$work/in" "$missing" >"$work/once"
    with_deb_src "$form" "$work/once" "$missing" >"$work/twice"
    if ! diff -u "$work/want" "$work/once" >"$work/diff"; then
        echo "FAILED: $name"
        cat "$work/diff"
        failures=$((failures + 1))
    elif ! cmp -s "$work/once" "$work/twice"; then
        echo "FAILED: $name: a second pass changed the file"
        diff -u "$work/once" "$work/twice" || true
        failures=$((failures + 1))
    fi
}

debian='http://deb.debian.org/debian/ bookworm
http://deb.debian.org/debian/ bookworm-updates
http://security.debian.org/debian-security/ bookworm-security'

check "one-line entries get their deb-src, comments and others stay" one-line "$debian" \
'# the main archive
deb http://deb.debian.org/debian bookworm main contrib # with a comment
+deb-src http://deb.debian.org/debian bookworm main contrib
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian/ bookworm-updates main
+deb-src [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian/ bookworm-updates main
deb [ arch=amd64 ] http://security.debian.org/debian-security bookworm-security main
+deb-src [ arch=amd64 ] http://security.debian.org/debian-security bookworm-security main
deb https://deb.nodesource.com/node_20.x nodistro main'

check "a one-line deb-src already there is not written twice" one-line "$debian" \
'deb-src http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm main
# deb http://deb.debian.org/debian bookworm-updates main'

check "deb822 stanzas of Debian get deb-src in their types" deb822 "$debian" \
'-Types: deb
+Types: deb deb-src
# a comment inside
URIs: http://deb.debian.org/debian
Suites: bookworm
  bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: https://deb.nodesource.com/node_20.x
Suites: nodistro
Components: main

Types: deb
URIs: http://security.debian.org/debian-security
Suites: bookworm-security
Components: main
Enabled: no

-types: deb
+types: deb deb-src
uris: http://security.debian.org/debian-security/
suites: bookworm-security
components: main'

check "a deb822 stanza with deb-src, or whose archive has sources, stays" deb822 \
'http://deb.debian.org/debian/ bookworm-updates' \
'Types: deb deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm-updates
Components: main

Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main'

[ "$failures" -eq 0 ] || exit 1
echo "deb-src entries: every case holds"
