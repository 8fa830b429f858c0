#!/usr/bin/env bash
# A compiler launcher that only checks each source: the compiler reads it with every header
# it names and writes its dependency file, but no code, and the object file is left empty.
# scripts/check-without-pch.sh builds the layers' objects this way without precompiled
# headers, so that a source which leans on an include it does not write itself fails there.
#   cmake ... -DCMAKE_CXX_COMPILER_LAUNCHER=scripts/syntax-only.sh
set -euo pipefail

output=
previous=
for argument in "$@"; do
    [[ $previous == -o ]] && output=$argument
    previous=$argument
done
"$@" -fsyntax-only
if [[ -n $output ]]; then
    : >"$output"
fi
