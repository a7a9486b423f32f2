#!/usr/bin/env bash
# The manual pages name exactly the options the programs' --help names: no option one of them has
# and the other lacks (as `-v` once stood in the manual where only `-V` worked).
set -euo pipefail
build=$1
source_dir=$2
status=0
for program in fieldtally fieldtally-stats fieldtally-tournament; do
    from_help=$(QT_QPA_PLATFORM=offscreen "$build/bin/$program" --help |
        grep -oE '^ +(-[a-zA-Z], )?--[a-z-]+' | grep -oE -- '--?[a-zA-Z-]+' | sort -u)
    # The manual writes options as \-h and \-\-help in its OPTIONS section.
    from_manual=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$source_dir/packaging/$program.1" |
        grep -E '^\.(B|BR|TP)' | sed 's/\\-/-/g' | grep -oE -- '(^| )--?[a-zA-Z][a-zA-Z-]*' | tr -d ' ' | sort -u)
    if [ "$from_help" != "$from_manual" ]; then
        echo "$program: --help names $(echo $from_help), the manual page $(echo $from_manual)"
        status=1
    fi
done
exit $status
