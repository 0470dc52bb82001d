#!/usr/bin/env bash
# A library's files (the engine's, the tools' library and datatool's
# commands) compile a few to a unit, so a name local to one file (in an
# anonymous namespace, or static at file scope) must not be defined by
# another file of the same library: the same name would fail to compile in
# one unit or, with other parameters, quietly become an overload that
# changes which function a call reaches. This lists such names by library,
# from the definitions that start a line, and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

clashes=$(git ls-files 'src/*.cpp' 'tools/lib/*.cpp' 'tools/datatool/*.cpp' | grep -v '/main\.cpp$' | sort | xargs awk '
    FNR == 1 { anon = 0; split(FILENAME, part, "/"); lib = part[1] "/" part[2] }
    /^namespace[ \t]*(\{.*)?$/ { anon = 1; next }
    /^} \/\/ namespace$/ { anon = 0; next }
    {
        line = $0
        if (!anon && line !~ /^static /)
            next
        name = ""
        if (match(line, /^(struct|class|enum( class)?|using) [A-Za-z_][A-Za-z0-9_]*/)) {
            n = split(substr(line, RSTART, RLENGTH), w, " ")
            name = w[n]
        } else if (line ~ /^[A-Za-z_]/) {
            head = line
            sub(/[({=;\[].*$/, "", head)
            if (head ~ /::[ \t]*~?[A-Za-z_][A-Za-z0-9_]*[ \t]*$/ || head ~ /^(return|if|for|while|switch|case|default|typedef|template|public|private|protected|enum)[ \t:]/)
                next
            sub(/[ \t]+$/, "", head)
            if (match(head, /[A-Za-z_][A-Za-z0-9_]*$/) && RSTART > 1)
                name = substr(head, RSTART, RLENGTH)
        } else if (anon && match(line, /^    [A-Z][A-Z0-9_]+[ \t]*(=|,)/)) {
            name = substr(line, 5)
            sub(/[ \t=,].*$/, "", name)
        }
        if (name == "" || name == "operator")
            next
        key = lib " " name
        if (index(files[key], " " FILENAME " ") == 0) {
            files[key] = files[key] " " FILENAME " "
            count[key]++
        }
    }
    END {
        for (key in count)
            if (count[key] > 1) {
                f = files[key]
                gsub(/  +/, " ", f)
                print key ":" f
            }
    }' | sort)

if [ -n "$clashes" ]; then
    echo "Names local to a file that another file of the same library also defines:" >&2
    echo "$clashes" >&2
    exit 1
fi
