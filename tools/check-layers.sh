#!/usr/bin/env bash
# Fails when a source file includes a folder above its own layer. Usage: tools/check-layers.sh [root]
#
# The layers, bottom first. A file may include its own folder and the folders of the lines below its
# own; folders that share a line stand side by side and include neither each other. service/, tools/,
# tests/, bench/ and fuzz/ stand above every layer and are not checked. A source folder that is in no
# layer fails the check, so that a new one is placed on purpose.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

layers=(
  "platform/foundation"
  "platform/sdk"
  "platform/ui"
  "platform/net platform/media"
  "platform/web platform/im"
  "core"
  "web chat"
  "app"
)

sources=()
for top in platform core web chat app; do
  if [ -d "$top" ]; then sources+=("$top"); fi
done
if [ ${#sources[@]} -eq 0 ]; then
  echo "check-layers: no source folders under $PWD" >&2
  exit 2
fi

# Every include line, as file:line:text.
includes() {
  grep -rnE --include='*.h' --include='*.hpp' --include='*.c' --include='*.cpp' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "${sources[@]}" || [ $? -eq 1 ]
}

includes | awk -v table="$(IFS=';'; echo "${layers[*]}")" '
BEGIN {
    rows = split(table, row, ";")
    for (i = 1; i <= rows; i++) {
        n = split(row[i], names, " ")
        for (j = 1; j <= n; j++)
            level[names[j]] = i
    }
    split("service tools tests bench fuzz", above, " ")
    for (i in above)
        unlayered[above[i]] = 1
}
# The layer folder a path lies in ("platform/ui", "core", ...), or "" for none.
function folder(path,    part) {
    split(path, part, "/")
    if ((part[1] "/" part[2]) in level)
        return part[1] "/" part[2]
    if (part[1] in level)
        return part[1]
    return ""
}
{
    file = $0; sub(/:.*/, "", file)
    text = $0; sub(/^[^:]*:[^:]*:/, "", text)
    line = $0; sub(/^[^:]*:/, "", line); sub(/:.*/, "", line)
    match(text, /["<][^">]*[">]/)
    quoted = substr(text, RSTART, 1) == "\""
    included = substr(text, RSTART + 1, RLENGTH - 2)

    own = folder(file)
    if (own == "") {
        if (!(file in reported))
            print file ": its folder is in no layer (add it to tools/check-layers.sh)"
        reported[file] = 1
        failed = 1
        next
    }
    target = folder(included)
    if (target == "") {
        split(included, part, "/")
        if (quoted || (part[1] in unlayered)) {
            print file ":" line ": includes \"" included "\", which lies in no layer"
            failed = 1
        }
        next
    }
    if (target != own && level[target] >= level[own]) {
        print file ":" line ": includes \"" included "\"; " target "/ is not below " own "/"
        failed = 1
    }
}
END { exit failed }
' || { echo "check-layers: a folder includes what does not lie below it" >&2; exit 1; }
