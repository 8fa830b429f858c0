#!/usr/bin/env bash
# Only the platform touches Qt's widgets, its windows and events, key shortcuts and the X
# protocol; the layers above ask the platform's own calls for them. Prints each line above the
# platform that names one of them, unless the list of allowed exceptions below names its file
# and the word, and fails when there is one. Each exception is explained in ARCHITECTURE.md,
# under the name given here.
set -euo pipefail
cd "$(dirname "$0")/.."

# What the layers above the platform never name.
forbidden='\bQ(Widget|Window)\b|\bQ[A-Za-z]*Event\b|\bQAbstractNativeEventFilter\b|\bQShortcut\b|xcb|Window\(\)->'

# Allowed exceptions, one a line: file, the forbidden word allowed in it, the reason's name.
exceptions=(
)

allowed() {
    local file=$1 text=$2 entry efile eword
    # Every word excepted in this file is taken out; the line passes when nothing is left.
    for entry in "${exceptions[@]}"; do
        read -r efile eword _ <<<"$entry"
        [[ $file == "$efile" ]] && text=${text//"$eword"/}
    done
    ! grep -qE "$forbidden" <<<"$text"
}

folders=()
for folder in controls panels remote mqtt view web shell; do
    [[ -d $folder ]] && folders+=("$folder")
done
failed=0
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    text=${rest#*:}
    if ! allowed "$file" "$text"; then
        echo "$hit"
        failed=1
    fi
done < <(grep -rnE "$forbidden" --include='*.h' --include='*.cpp' --include='*.in' \
    "${folders[@]}" || true)
if ((failed)); then
    echo 'check-boundary.sh: only platform/ touches widgets, windows, their events, shortcuts' \
        'and X; ask the platform (or name an exception in this script and ARCHITECTURE.md)' >&2
    exit 1
fi
echo "check-boundary.sh: nothing above the platform reaches past it (${#exceptions[@]} exceptions)"
