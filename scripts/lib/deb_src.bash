# Sourced by scripts/windows: lets apt fetch Debian's source packages by adding deb-src beside
# the deb entries of the sources apt has, in the one-line form (sources.list, *.list) and the
# deb822 form (*.sources) alike. Only Debian's own archives get one: a third-party archive
# usually has no sources, and a deb-src entry for it would make every apt-get update fail.

# Prints "URI SUITE" for each Debian archive that apt fetches packages from but not sources.
debian_suites_without_sources() {
    apt-get indextargets --format '$(TARGET_OF) $(ORIGIN) $(REPO_URI) $(RELEASE)' | awk '
        $1 == "deb" && $2 == "Debian" { binary[$3 " " $4] = 1 }
        $1 == "deb-src" { source[$3 " " $4] = 1 }
        END { for (suite in binary) if (!(suite in source)) print suite }' | sort
}

# Prints FILE with deb-src added for the archives named in MISSING ("URI SUITE" lines, URIs
# ending in "/", as apt prints them). FORM is "one-line" or "deb822". A file that already has
# them comes out unchanged, so that running this again changes nothing.
with_deb_src() {
    local form=$1 file=$2 missing=$3
    awk -v form="$form" -v missing="$missing" '
        function slashed(uri) { return uri ~ /\/$/ ? uri : uri "/" }
        function wanted(uri, suite) { return (slashed(uri) " " suite) in want }
        BEGIN {
            n = split(missing, lines, "\n")
            for (i = 1; i <= n; i++) if (lines[i] != "") want[lines[i]] = 1
        }
        form == "one-line" { one_line[NR] = $0; next }
        { stanza_line($0) }
        END { if (form == "one-line") print_one_line(); else end_stanza() }

        # "deb [options] URI SUITE COMPONENT..."; the options may hold spaces.
        function print_one_line(    i, f, n, at, rest, have) {
            for (i = 1; i <= NR; i++) {
                if (one_line[i] ~ /^[ \t]*deb-src[ \t]/) {
                    rest = one_line[i]
                    sub(/^[ \t]*deb-src[ \t]+/, "", rest)
                    have[rest] = 1
                }
            }
            for (i = 1; i <= NR; i++) {
                print one_line[i]
                if (one_line[i] !~ /^[ \t]*deb[ \t]/) continue
                rest = one_line[i]
                sub(/^[ \t]*deb[ \t]+/, "", rest)
                sub(/[ \t]*#.*$/, "", rest)
                n = split(rest, f, /[ \t]+/)
                at = 1
                if (f[1] ~ /^\[/) while (at < n && f[at] !~ /\]$/) at++
                if (f[1] ~ /^\[/) at++
                if (at + 1 <= n && wanted(f[at], f[at + 1]) && !(rest in have)) {
                    print "deb-src " rest
                    have[rest] = 1
                }
            }
        }

        # A stanza ends at a blank line; a line starting with a blank continues the field above.
        function stanza_line(line,    name) {
            if (line ~ /^[ \t]*$/) {
                end_stanza()
                print line
                return
            }
            stanza[++count] = line
            if (line ~ /^#/) return
            if (line ~ /^[ \t]/) {
                value[field] = value[field] " " line
                return
            }
            field = tolower(substr(line, 1, index(line, ":") - 1))
            value[field] = substr(line, index(line, ":") + 1)
            if (field == "types") types_at = count
        }
        function end_stanza(    i, uris, suites, nu, ns, u, s, types, add) {
            nu = split(value["uris"], uris, /[ \t]+/)
            ns = split(value["suites"], suites, /[ \t]+/)
            types = " " value["types"] " "
            add = types_at && types ~ /[ \t]deb[ \t]/ && types !~ /[ \t]deb-src[ \t]/ &&
                  tolower(value["enabled"]) !~ /^[ \t]*no[ \t]*$/
            if (add) {
                add = 0
                for (u = 1; u <= nu; u++)
                    for (s = 1; s <= ns; s++)
                        if (uris[u] != "" && suites[s] != "" && wanted(uris[u], suites[s])) add = 1
            }
            for (i = 1; i <= count; i++) print stanza[i] (add && i == types_at ? " deb-src" : "")
            count = 0
            types_at = 0
            split("", value)
        }
    ' "$file"
}

# Adds what debian_suites_without_sources names to apt's source files, then updates apt's lists
# so that apt-get source finds the packages. Changes nothing when apt has the sources already.
add_debian_sources() {
    local missing
    missing=$(debian_suites_without_sources)
    [ -n "$missing" ] || return 0
    local SOURCELIST SOURCEPARTS
    eval "$(apt-config shell SOURCELIST Dir::Etc::sourcelist/f SOURCEPARTS Dir::Etc::sourceparts/d)"
    local file form
    for file in "$SOURCELIST" "$SOURCEPARTS"*.list "$SOURCEPARTS"*.sources; do
        [ -f "$file" ] || continue
        form=one-line
        [[ "$file" == *.sources ]] && form=deb822
        if ! with_deb_src "$form" "$file" "$missing" | cmp -s - "$file"; then
            echo "scripts/windows: adding deb-src to $file, so that apt can fetch Debian's sources"
            with_deb_src "$form" "$file" "$missing" | as_root tee "$file.picmove-new" >/dev/null
            as_root mv "$file.picmove-new" "$file"
        fi
    done
    apt_get update -qq
}
