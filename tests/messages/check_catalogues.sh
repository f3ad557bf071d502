#!/usr/bin/env bash
# Every message the launcher marks for translation has a translation in each
# po/LANG.po (none missing, none left empty or fuzzy), and each catalogue
# compiles with its formats checked.
# Usage: check_catalogues.sh SOURCE_DIR
set -euo pipefail
cd "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xgettext --language=C++ --from-code=UTF-8 --keyword=tr --keyword=trn:1,2 --keyword=N_ \
    --package-name=zorvelt --output="$work/zorvelt.pot" app/*.cpp
status=0
for po in po/*.po; do
    if ! msgcmp "$po" "$work/zorvelt.pot"; then
        echo "check_catalogues: $po lacks translations (run tools/update-messages and fill them in)"
        status=1
    fi
    if ! msgfmt --check -o /dev/null "$po"; then
        status=1
    fi
done
exit $status
