#!/usr/bin/env bash
# Runs moc with only the include folders that lie inside the project's source or build tree.
#
# moc follows every #include it can resolve, to learn the macros of the headers; through Qt's
# own folders that is thousands of lines, about two seconds a file, and the classes it writes
# code for need none of them: the code comes out the same. The build sets this wrapper as each
# target's moc (see the root CMakeLists.txt).
#
# usage: moc-own-headers.sh MOC SOURCE-DIR BUILD-DIR [moc arguments...]
set -euo pipefail

moc=$1 source=$2 build=$3
shift 3

inProject() {
    case $1 in
        "$source" | "$source"/* | "$build" | "$build"/*) return 0 ;;
        *) return 1 ;;
    esac
}

arguments=()
while (($# > 0)); do
    case $1 in
        -I)
            (($# > 1)) || { arguments+=("$1"); shift; continue; }
            inProject "$2" && arguments+=("$1" "$2")
            shift 2
            ;;
        -I*)
            inProject "${1#-I}" && arguments+=("$1")
            shift
            ;;
        *)
            arguments+=("$1")
            shift
            ;;
    esac
done
exec "$moc" "${arguments[@]}"
