#!/usr/bin/env bash
# Fails on an #include in src/ that crosses folders without the layer table's
# leave. The table is the `layers` block of docs/layout.md, so the doc and the
# check cannot disagree: "FROM: TO ..." where FROM is a folder of src/ (or one
# file, for an exception) and each TO a folder it may include anything from or
# one header it may include. A folder may always include its own headers.
set -euo pipefail
cd "$(dirname "$0")/.."
table=$(awk '/^```layers$/ { on = 1; next } on && /^```/ { exit } on' docs/layout.md)
if [ -z "$table" ]; then
    echo "layer check: no \`\`\`layers block in docs/layout.md"
    exit 1
fi
folders=$(cd src && find . -mindepth 1 -maxdepth 1 -type d | sed 's|^\./||' | sort)
grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src --include='*.cpp' --include='*.h' --include='*.inl' |
    awk -v table="$table" -v folders="$folders" '
    BEGIN {
        n = split(table, lines, "\n")
        for (i = 1; i <= n; i++) {
            line = lines[i]
            sub(/#.*/, "", line)
            if (line !~ /:/) continue
            from = line; sub(/:.*/, "", from); gsub(/[[:space:]]/, "", from)
            rest = line; sub(/^[^:]*:/, "", rest)
            declared[from] = 1
            m = split(rest, dst, /[[:space:]]+/)
            for (j = 1; j <= m; j++) if (dst[j] != "") allow[from, dst[j]] = 1
        }
        k = split(folders, fs, "\n")
        for (i = 1; i <= k; i++)
            if (fs[i] != "" && !(fs[i] in declared)) {
                printf "src/%s/: a folder the layer table of docs/layout.md does not list\n", fs[i]
                bad = 1
            }
    }
    {
        split($0, parts, ":")
        file = parts[1]; sub(/^src\//, "", file)
        header = $0; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
        from = file; sub(/\/.*/, "", from)
        to = header; sub(/\/.*/, "", to)
        if (header !~ /\// || to == from) next
        if ((from, to) in allow || (from, header) in allow || (file, to) in allow || (file, header) in allow) next
        printf "src/%s:%s: %s may not include %s\n", file, parts[2], from, header
        bad = 1
    }
    END { exit bad }' || {
    echo "layer check: an include the layer table of docs/layout.md does not allow (see its \"Layers\" section)"
    exit 1
}
echo "layer check: every include between folders of src/ is one the layer table allows"
