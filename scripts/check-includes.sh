#!/usr/bin/env bash
# Each layer sees only itself and the layers below it through its include root; an include
# written with "../" would reach past that root, so none is allowed in the program's code.
# Prints each offending line and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
folders=()
for folder in platform controls panels remote mqtt view web shell; do
    [[ -d $folder ]] && folders+=("$folder")
done
if grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]*\.\./' \
    --include='*.h' --include='*.cpp' "${folders[@]}"; then
    echo 'check-includes.sh: name a header from its layer folder, never with "../"' >&2
    exit 1
fi
echo "check-includes.sh: no include reaches past a layer's root"
