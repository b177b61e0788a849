#!/usr/bin/env bash
# Fails when a script that the macOS CI runs uses a form that the /bin/bash
# macOS ships (3.2) does not know. Each finding names the file, the line and
# the form. Comment lines are not checked.
#
# Usage: scripts/check-bash32.sh <script>...
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 <script>..." >&2
    exit 2
fi

# Extended regular expression, tab, the form and the bash that brought it.
# shellcheck disable=SC2016 # patterns and texts, not expansions
forms='\b(mapfile|readarray)\b	mapfile/readarray (bash 4.0)
\b(declare|local|typeset)[[:space:]]+-[a-zA-Z]*A	an associative array (bash 4.0)
\b(declare|local|typeset)[[:space:]]+-[a-zA-Z]*n	a name reference (bash 4.3)
\$\{[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?(,|\^)	case conversion ${x,,} / ${x^^} (bash 4.0)
\|&	|& for 2>&1 | (bash 4.0)
&>>	&>> (bash 4.0)
\bcoproc\b	coproc (bash 4.0)
;;&|;&	a case fall-through ;& / ;;& (bash 4.0)
\[\[[[:space:]]+-v[[:space:]]	[[ -v name ]] (bash 4.2)
\$\{[A-Za-z_][A-Za-z0-9_]*\[-[0-9]+\]\}	a negative array index (bash 4.3)
\bshopt[[:space:]]+-s[[:space:]]+(globstar|lastpipe|autocd|direxpand)\b	a bash 4 shell option
\{[A-Za-z_][A-Za-z0-9_]*\}[<>]	an allocated file descriptor {fd}> (bash 4.1)
\bEPOCH(REAL)?(SECONDS|TIME)\b	$EPOCHSECONDS / $EPOCHREALTIME (bash 5.0)'

findings=0
for script in "$@"; do
    while IFS=$'\t' read -r pattern form; do
        while IFS= read -r hit; do
            echo "$script:${hit%%:*}: $form is not in macOS's /bin/bash 3.2"
            findings=$((findings + 1))
        done < <(grep -nE "$pattern" "$script" | grep -vE '^[0-9]+:[[:space:]]*#' || true)
    done <<<"$forms"
done

if [ "$findings" -gt 0 ]; then
    echo "bash-3.2: $findings form(s) that macOS's /bin/bash lacks" >&2
    exit 1
fi
echo "bash-3.2: $* use(s) nothing beyond bash 3.2"
