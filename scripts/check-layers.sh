#!/usr/bin/env bash
# Fails on an #include in src/ that reaches a higher layer. The layers are the
# `layers` block of docs/layout.md, lowest first, one a line: "NAME: folder
# ...". A file may include from its own layer and the layers below; the
# folders of one layer (the actor framework's mutual group) may include each
# other. Every folder of src/ must be in exactly one layer.
set -euo pipefail
cd "$(dirname "$0")/.."
block() { awk -v name="$1" '$0 == "```" name { on = 1; next } on && /^```/ { exit } on' docs/layout.md; }
layers=$(block layers)
if [ -z "$layers" ]; then
    echo "layer check: no \`\`\`layers block in docs/layout.md"
    exit 1
fi
folders=$(cd src && find . -mindepth 1 -maxdepth 1 -type d | sed 's|^\./||' | sort)
grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src --include='*.cpp' --include='*.h' --include='*.inl' --include='*.def' |
    sort -t: -k1,1 -k2,2n |
    awk -v layers="$layers" -v folders="$folders" '
    BEGIN {
        n = split(layers, lines, "\n")
        rank = 0
        for (i = 1; i <= n; i++) {
            line = lines[i]
            sub(/#.*/, "", line)
            if (line !~ /:/) continue
            rank++
            rest = line; sub(/^[^:]*:/, "", rest)
            m = split(rest, fs, /[[:space:]]+/)
            for (j = 1; j <= m; j++) {
                if (fs[j] == "") continue
                if (fs[j] in level) { printf "docs/layout.md: folder %s is in two layers\n", fs[j]; bad = 1 }
                level[fs[j]] = rank
            }
        }
        k = split(folders, fs, "\n")
        for (i = 1; i <= k; i++)
            if (fs[i] != "" && !(fs[i] in level)) {
                printf "src/%s/: a folder the layers of docs/layout.md do not list\n", fs[i]
                bad = 1
            }
    }
    {
        split($0, parts, ":")
        file = parts[1]; sub(/^src\//, "", file)
        header = $0; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
        from = file; sub(/\/.*/, "", from)
        to = header; sub(/\/.*/, "", to)
        if (header !~ /\// || !(to in level) || !(from in level) || level[to] <= level[from]) next
        printf "src/%s:%s: %s (layer %d) may not include %s (layer %d)\n", file, parts[2], from, level[from], header, level[to]
        bad = 1
    }
    END { exit bad }' || {
    echo "layer check: an include reaches a higher layer (see the \"Layers\" section of docs/layout.md)"
    exit 1
}
echo "layer check: no include reaches a higher layer"
