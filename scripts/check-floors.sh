#!/usr/bin/env bash
# Checks that no file of the engine includes a header of a floor above its
# own. The floors, lowest first:
#
#   api         base/include/zel (the public C API)
#   common      base/common
#   records     base/records
#   transports  base/transports (its interface folder: transports/interface)
#   channel     base/channel (of the transports, the interface alone)
#   wire        base/wire
#   client      base/client
#   tools       base/tools (programs over the client)
#
# The database layer (dblayer/oci10) stands on api, common and records and
# never speaks the wire; the per-connection server (server/) stands on the
# floors up to wire and on the database layer, and meets the client only
# there. Test, benchmark and fuzzing code (a tests/ or bench/ folder) belongs
# to the test programs, which see every floor, and is not checked.
#
# An include is resolved as the compiler does for quotes: beside the
# including file first (so "../" paths count), then by its path among the
# engine's headers; an include of no engine header (the system, other
# libraries) is left alone. The private include folders of the floors already
# stop most upward includes of compiled sources; this check also covers
# headers no lower source compiles and paths relative to the including file.
#
#   check-floors.sh [ROOT]      check the tree at ROOT (default: the checkout)
#   check-floors.sh --self-test check the checker on planted fixture trees
set -euo pipefail

# The floor of a path relative to the root, into FLOOR ("" when the file is
# not checked).
floor_of() {
    case "$1" in
    */tests/* | */bench/*) FLOOR="" ;;
    base/include/zel/*) FLOOR=api ;;
    base/common/*) FLOOR=common ;;
    base/records/*) FLOOR=records ;;
    base/transports/interface/*) FLOOR=tiface ;;
    base/transports/*) FLOOR=transports ;;
    base/channel/*) FLOOR=channel ;;
    base/wire/*) FLOOR=wire ;;
    base/client/*) FLOOR=client ;;
    base/tools/*) FLOOR=tools ;;
    dblayer/oci10/*) FLOOR=dblayer ;;
    server/*) FLOOR=server ;;
    *) FLOOR="" ;;
    esac
}

# The floors each floor may include.
declare -A ALLOWED=(
    [api]="api"
    [common]="api common"
    [records]="api common records"
    [tiface]="api common records tiface"
    [transports]="api common records tiface transports"
    [channel]="api common records tiface channel"
    [wire]="api common records tiface transports channel wire"
    [client]="api common records tiface transports channel wire client"
    [tools]="api common records tiface transports channel wire client tools"
    [dblayer]="api common records dblayer"
    [server]="api common records tiface transports channel wire dblayer server"
)

# A path with its "." and ".." steps taken, into NORM (no file system
# access).
normalize() {
    local IFS=/ part out=()
    for part in $1; do
        case "$part" in
        "" | .) ;;
        ..) [ ${#out[@]} -gt 0 ] && unset 'out[${#out[@]}-1]' ;;
        *) out+=("$part") ;;
        esac
    done
    NORM="${out[*]}"
}

# check ROOT: prints each upward include; returns 1 when there is one.
check() {
    local root="$1"
    local -A header_at=()
    local f rel
    # Every engine header by its name (the names are unique across the
    # engine; a second one with the same name is reported).
    local dup=0
    while IFS= read -r f; do
        rel="${f#"$root"/}"
        floor_of "$rel"
        [ -n "$FLOOR" ] || continue
        local name="${rel##*/}"
        if [ -n "${header_at[$name]:-}" ]; then
            echo "$rel: a second engine header named $name (${header_at[$name]})"
            dup=1
        fi
        header_at[$name]="$rel"
    done < <(find "$root/base" "$root/server" "$root/dblayer/oci10" -name '*.h' \
        -not -path '*/tests/*' -not -path '*/bench/*' 2>/dev/null | sort)

    local bad=$dup file line text inc from to target dir
    while IFS= read -r text; do
        file="${text%%:*}"
        text="${text#*:}"
        line="${text%%:*}"
        text="${text#*:}"
        rel="${file#"$root"/}"
        floor_of "$rel"
        from="$FLOOR"
        [ -n "$from" ] || continue
        inc="${text#*include}"
        inc="${inc#"${inc%%[\"<]*}"}"
        inc="${inc:1}"
        inc="${inc%%[\">]*}"
        [ -n "$inc" ] || continue
        dir="${rel%/*}"
        target=""
        if [ -f "$root/$dir/$inc" ]; then
            normalize "$dir/$inc"
            target="$NORM"
        else
            # By its path among the engine's headers (the path's tail).
            local known="${header_at[${inc##*/}]:-}"
            if [ -n "$known" ]; then
                normalize "$inc"
                [[ "/$known" == */"$NORM" ]] && target="$known"
            fi
        fi
        [ -n "$target" ] || continue
        floor_of "$target"
        to="$FLOOR"
        [ -n "$to" ] || continue
        if [[ " ${ALLOWED[$from]} " != *" $to "* ]]; then
            echo "$rel:$line: includes $target ($to) from the $from floor"
            bad=1
        fi
    done < <(cd "$root" && find base server dblayer/oci10 \
        \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' -o -name '*.def' \) \
        -not -path '*/tests/*' -not -path '*/bench/*' 2>/dev/null | sort |
        xargs -r grep -Hn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' |
        sed "s|^|$root/|")
    return $bad
}

# The checker on fixture trees: a tree that keeps the order passes, and each
# planted upward include (by name, by a relative path, by angle brackets,
# from a header no source compiles, across server and client, from the
# database layer to the wire, from the channel to a transport kind) fails
# with its own line.
self_test() {
    local tmp
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' RETURN
    local t="$tmp/tree"
    mkdir -p "$t"/base/{include/zel,common,records,transports/interface,channel,wire} \
        "$t"/base/client/conn "$t"/base/common/tests "$t"/server "$t"/dblayer/oci10
    printf '#pragma once\n' >"$t/base/include/zel/zeltypes.h"
    printf '#include "zeltypes.h"\n' >"$t/base/common/zelwstr.h"
    printf '#include "zelwstr.h"\n#include <vector>\n' >"$t/base/records/zelrec.h"
    printf '#include "zelrec.h"\n' >"$t/base/transports/interface/ztransport.h"
    printf '#include "ztransport.h"\n' >"$t/base/transports/sock_io.h"
    printf '#include "ztransport.h"\n#include "zelrec.h"\n' >"$t/base/channel/zchannel.h"
    printf '#include "zchannel.h"\n#include "sock_io.h"\n' >"$t/base/wire/zwire.h"
    printf '#include "zwire.h"\n#include "../../wire/zwire.h"\n' >"$t/base/client/conn/zconn.h"
    printf '#include "zconn.h"\n' >"$t/base/common/tests/common_test.cpp"
    printf '#include "zelrec.h"\n#include "zelwstr.h"\n' >"$t/dblayer/oci10/dbconn.h"
    printf '#include "zwire.h"\n#include "dbconn.h"\n' >"$t/server/svr.h"
    local out
    if ! out="$(check "$t")"; then
        echo "self-test: a tree that keeps the order was refused:"
        echo "$out"
        return 1
    fi
    # Each case: a file, the line planted in it, the report expected.
    local cases=(
        "base/common/zelwstr.h|#include \"zelrec.h\"|includes base/records/zelrec.h (records) from the common floor"
        "base/common/zelwstr.h|#include \"../client/conn/zconn.h\"|includes base/client/conn/zconn.h (client) from the common floor"
        "base/records/zelrec.h|#include <zwire.h>|includes base/wire/zwire.h (wire) from the records floor"
        "base/include/zel/zeltypes.h|#  include \"zelwstr.h\"|includes base/common/zelwstr.h (common) from the api floor"
        "base/channel/zchannel.h|#include \"sock_io.h\"|includes base/transports/sock_io.h (transports) from the channel floor"
        "base/channel/zchannel.h|#include \"../transports/sock_io.h\"|includes base/transports/sock_io.h (transports) from the channel floor"
        "base/wire/zwire.h|#include \"zconn.h\"|includes base/client/conn/zconn.h (client) from the wire floor"
        "server/svr.h|#include \"zconn.h\"|includes base/client/conn/zconn.h (client) from the server floor"
        "base/client/conn/zconn.h|#include \"../../../server/svr.h\"|includes server/svr.h (server) from the client floor"
        "dblayer/oci10/dbconn.h|#include \"zchannel.h\"|includes base/channel/zchannel.h (channel) from the dblayer floor"
        "dblayer/oci10/dbconn.h|#include \"svr.h\"|includes server/svr.h (server) from the dblayer floor"
    )
    local c file planted expected failed=0
    for c in "${cases[@]}"; do
        IFS='|' read -r file planted expected <<<"$c"
        cp "$t/$file" "$tmp/saved"
        printf '%s\n' "$planted" >>"$t/$file"
        if out="$(check "$t")"; then
            echo "self-test: not refused: $planted in $file"
            failed=1
        elif [[ "$out" != *"$file:"*": $expected"* ]]; then
            echo "self-test: $planted in $file gave:"
            echo "$out"
            failed=1
        fi
        cp "$tmp/saved" "$t/$file"
    done
    [ $failed -eq 0 ] && echo "self-test: ${#cases[@]} planted upward includes refused"
    return $failed
}

if [ "${1:-}" = "--self-test" ]; then
    self_test
else
    root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
    if check "$root"; then
        echo "no upward include"
    else
        echo "upward includes found (the floors are listed in scripts/check-floors.sh)"
        exit 1
    fi
fi
