#!/usr/bin/env bash
# The stand-ins in src/ are marked by one comment form,
#     // Stand-in until <what replaces it>: <what it answers>.
# continued on the comment lines below it up to the full stop. docs/status.md
# keeps the list of them between its two standins markers; this keeps the two
# the same. The list leaves out line numbers so that edits above a marker do
# not make it stale.
#   scripts/standins.sh          fails when docs/status.md and the code differ
#   scripts/standins.sh --list   prints every marker as file:line: text
#   scripts/standins.sh --write  rewrites the list in docs/status.md
set -euo pipefail
cd "$(dirname "$0")/.."
doc=docs/status.md
begin='<!-- standins: begin (scripts/standins.sh --write) -->'
end='<!-- standins: end -->'

# file:line: text for every marker; a malformed one goes to stderr as BAD.
markers() {
    git ls-files 'src/*.cpp' 'src/*.h' 'src/*.inl' | sort | xargs awk '
        function flush() {
            if (text == "") return
            if (text !~ /^Stand-in until [^:]+: .+\.$/)
                print "BAD " at ": " text > "/dev/stderr"
            print at ": " text
            text = ""
        }
        FNR == 1 { flush() }
        text != "" {
            if ($0 ~ /^[ \t]*\/\/ / && text !~ /\.$/) {
                line = $0; sub(/^[ \t]*\/\/ +/, "", line); text = text " " line; next
            }
            flush()
        }
        /^[ \t]*\/\/ *[Ss]tand-in until/ {
            at = FILENAME ":" FNR; text = $0; sub(/^[ \t]*\/\/ */, "", text); next
        }
        /[Ss]tand-in until/ { print "BAD " FILENAME ":" FNR ": not on a comment line of its own" > "/dev/stderr" }
        END { flush() }'
}

# The list as docs/status.md holds it.
as_doc() { sed -E 's/^([^:]+):[0-9]+: (.*)$/- `\1`: \2/'; }

bad=$(markers 2>&1 >/dev/null | grep '^BAD' || true)
if [ -n "$bad" ]; then
    echo "stand-in markers not in the form '// Stand-in until <what replaces it>: <what it answers>.':"
    echo "$bad" | sed 's/^BAD /  /'
    exit 1
fi

case "${1:-}" in
--list)
    markers
    ;;
--write)
    list=$(markers | as_doc)
    awk -v b="$begin" -v e="$end" -v list="$list" '
        $0 == b { print; print list; skip = 1; next }
        $0 == e { skip = 0 }
        !skip' "$doc" >"$doc.tmp"
    mv "$doc.tmp" "$doc"
    echo "$doc: $(echo "$list" | grep -c .) stand-ins listed"
    ;;
"")
    want=$(markers | as_doc)
    have=$(awk -v b="$begin" -v e="$end" '$0 == e { on = 0 } on; $0 == b { on = 1 }' "$doc")
    if [ "$want" != "$have" ]; then
        echo "docs/status.md does not list the stand-in markers of src/ (scripts/standins.sh --write updates it):"
        diff <(echo "$have") <(echo "$want") | grep '^[<>]' | sed 's/^</  only in docs:/; s/^>/  only in code:/'
        exit 1
    fi
    echo "stand-ins: docs/status.md lists the $(echo "$want" | grep -c .) markers"
    ;;
*)
    echo "usage: scripts/standins.sh [--list|--write]" >&2
    exit 2
    ;;
esac
