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
# The database layers, the Oracle layer (dblayer/oci10, floor dblayer) and
# the DB2 layer (dblayer/db2, floor db2layer), each laid out in rooms by area
# (access, streams, spatial, catalog, versioning, instance, raster, xml),
# stand on api, common, records and the interface between the server and the
# layers (dblayer/include, floor dbiface), never speak the wire and never
# include each other or the server; the per-connection server (server/, in
# rooms of its own) stands on the floors up to wire and on the database
# layers, and meets the client only there. Test, benchmark and fuzzing code
# (a tests/ or bench/ folder, also inside a room) belongs to the test
# programs, which see every floor, and is not checked.
#
# An include is resolved as the compiler does for quotes: beside the
# including file first (so "../" paths count), then by its path among the
# engine's headers (the two layers' headers share names: a file of a layer
# finds its own layer's first, every other file the Oracle layer's); an
# include of no engine header (the system, other libraries) is left alone.
# The private include folders of the floors already stop most upward
# includes of compiled sources; this check also covers headers no lower
# source compiles and paths relative to the including file.
#
# The same order holds for the symbols: with a build tree given, no object
# file of a floor of base/ refers to a symbol that only the objects of a
# floor above define (a call that runs back up, which the includes alone do
# not show: a lower header may declare what a higher floor implements). The
# symbol floors, lowest first: common, records, transports, channel, wire,
# client (the objects of target zel_<floor> in base/CMakeFiles). The database
# layers' objects (targets zelora_objs and zeldb2_objs) are held the same way
# to what common and records define, and the server's (targets tarnex_objs
# and tarnex) to what the floors up to wire and the Oracle layer define: a
# symbol of the floors above them that they use is refused (one no floor of
# base/ defines is theirs or another library's, and is left alone). The two
# layers define the same entries, so a call from one layer into the other
# shows in the includes alone. A build tree that has not configured a
# database layer or the server skips it.
#
#   check-floors.sh [ROOT [BUILD]]  check the tree at ROOT (default: the
#                                   checkout), and the objects of the build
#                                   tree BUILD when given
#   check-floors.sh --self-test     check the checker on planted fixture trees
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
    dblayer/include/*) FLOOR=dbiface ;;
    dblayer/oci10/*) FLOOR=dblayer ;;
    dblayer/db2/*) FLOOR=db2layer ;;
    server/*) FLOOR=server ;;
    *) FLOOR="" ;;
    esac
}

# The raster code that both the client and the per-connection server use,
# compiled once into the client floor and linked into every server build:
# the thread primitives, the tile buffer, the codec and its workers, the
# pixel functions, the validity bit maps and the band blobs. The server may
# include these headers of base/client/raster and use their symbols (by the
# name patterns below); nothing else of the client floor.
SERVER_SHARED_CLIENT_HEADERS=" zelthread.h zelrasbuf.h rascodec.h rascodec_threaded.h "
SERVER_SHARED_CLIENT_HEADERS+="rasbitmap.h zelrasterapi.h rasterband_blob.h "
SERVER_SHARED_CLIENT_SYMBOLS='^((typeinfo|vtable) for )?(RB_|RasterCodec|ZelThread|ZelMutex|ZelCondition|ZelLock|ZelMemBuffer|ZelRasterBuffer|ZES_pixel_(read|write)_|ZES_raster_bitmap_|ZES_rasterband_(stats|colormap)_|ZES_rasterband_get_serialized_length|ZES_set_thread_start)'
# Of those, the Oracle layer uses the band blobs alone: it writes a band's
# statistics and colour map into the metadata document of a raster kept in
# the database's raster type, and reads them back from it.
DBLAYER_SHARED_CLIENT_HEADERS=" zelrasterapi.h rasterband_blob.h "
DBLAYER_SHARED_CLIENT_SYMBOLS='^ZES_rasterband_(stats|colormap)_'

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
    [dbiface]="api common records dbiface"
    [dblayer]="api common records dbiface dblayer"
    [db2layer]="api common records dbiface db2layer"
    [server]="api common records tiface transports channel wire dbiface dblayer db2layer server"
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

# Includes that still run up, as file|header: each is left where it is for a
# reason given beside it, and is to move down. One that no longer runs up is
# reported, so that the list only shrinks.
INCLUDES_LEFT=(
    # The DB2 layer's stream close frees the stream's raster constraint with
    # ZES_rasconstraint_free, which the wire floor declares and defines.
    "dblayer/db2/streams/dbstream.cpp|base/wire/zelrecords_io.h"
)

# check ROOT: prints each upward include; returns 1 when there is one.
check() {
    local root="$1"
    local -A header_at=() header_db2=()
    local f rel
    # Every engine header by its name (the names are unique across the
    # engine but for the DB2 layer, whose names are unique among its own; a
    # second one with the same name is reported).
    local dup=0 name
    while IFS= read -r f; do
        rel="${f#"$root"/}"
        floor_of "$rel"
        [ -n "$FLOOR" ] || continue
        name="${rel##*/}"
        if [ "$FLOOR" = db2layer ]; then
            if [ -n "${header_db2[$name]:-}" ]; then
                echo "$rel: a second header of the DB2 layer named $name (${header_db2[$name]})"
                dup=1
            fi
            header_db2[$name]="$rel"
            continue
        fi
        if [ -n "${header_at[$name]:-}" ]; then
            echo "$rel: a second engine header named $name (${header_at[$name]})"
            dup=1
        fi
        header_at[$name]="$rel"
    done < <(find "$root/base" "$root/server" "$root/dblayer/include" "$root/dblayer/oci10" \
        "$root/dblayer/db2" -name '*.h' -not -path '*/tests/*' -not -path '*/bench/*' 2>/dev/null |
        sort)

    local bad=$dup file line text inc from to target dir left
    local -a left_seen=()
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
            # By its path among the engine's headers (the path's tail), of
            # the including file's own layer first.
            local known first="${header_at[${inc##*/}]:-}" second="${header_db2[${inc##*/}]:-}"
            normalize "$inc"
            if [ "$from" = db2layer ]; then
                known="$first"
                first="$second"
                second="$known"
            fi
            for known in "$first" "$second"; do
                if [ -n "$known" ] && [[ "/$known" == */"$NORM" ]]; then
                    target="$known"
                    break
                fi
            done
        fi
        [ -n "$target" ] || continue
        floor_of "$target"
        to="$FLOOR"
        [ -n "$to" ] || continue
        if [ "$from" = server ] && [ "$to" = client ] && [[ "$target" == base/client/raster/* ]] &&
            [[ "$SERVER_SHARED_CLIENT_HEADERS" == *" ${target##*/} "* ]]; then
            continue
        fi
        if [ "$from" = dblayer ] && [ "$to" = client ] && [[ "$target" == base/client/raster/* ]] &&
            [[ "$DBLAYER_SHARED_CLIENT_HEADERS" == *" ${target##*/} "* ]]; then
            continue
        fi
        if [[ " ${ALLOWED[$from]} " != *" $to "* ]]; then
            if [[ " ${INCLUDES_LEFT[*]} " == *" $rel|$target "* ]]; then
                left_seen+=("$rel|$target")
                continue
            fi
            echo "$rel:$line: includes $target ($to) from the $from floor"
            bad=1
        fi
    done < <(cd "$root" && find base server dblayer/include dblayer/oci10 dblayer/db2 \
        \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' -o -name '*.def' \) \
        -not -path '*/tests/*' -not -path '*/bench/*' 2>/dev/null | sort |
        xargs -r grep -Hn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' |
        sed "s|^|$root/|")
    for left in "${INCLUDES_LEFT[@]}"; do
        [ -f "$root/${left%%|*}" ] || continue
        if [[ " ${left_seen[*]} " != *" $left "* ]]; then
            echo "${left%%|*} no longer includes ${left#*|}: take it off INCLUDES_LEFT"
            bad=1
        fi
    done
    return $bad
}

# The floors of base/ whose objects are checked, lowest first.
SYMBOL_FLOORS=(common records transports channel wire client)

# Calls that still run up, as floor|function (the name without its
# arguments): each is left where it is for a reason given beside it, and is
# to move down. One that no longer runs up is reported, so that the list
# only shrinks.
UPWARD_LEFT=(
    # The query description's clear frees its from and where parts through
    # the client's traced entries (ZE_querytable_free, ZE_shapesource_free).
    "wire|ZES_queryinfo_clear"
    # The same clear, of the query descriptions the database layer and the
    # server keep.
    "dblayer|ZES_queryinfo_clear"
    "db2layer|ZES_queryinfo_clear"
    "server|ZES_queryinfo_clear"
    # The DB2 layer's stream close frees the stream's raster constraint
    # through the wire floor's free.
    "db2layer|ZES_rasconstraint_free"
    # A server-side plug-in's own connection is a client connection over an
    # in-process memory channel, which the server makes and ends
    # (server/ops/streams/svr_ssa_client.h).
    "server|ZES_ssa_connection_create"
    "server|ZES_connection_get_chanlsys"
    "server|S_RemoveConnection"
    "server|S_FreeHandle"
)

# The checked objects above base/, as floor|target folders (under the build
# tree, space separated)|the floor of base/ whose objects and those below it
# it stands on|the outer floors it also stands on.
OUTER_FLOORS=(
    "dblayer|dblayer/oci10/CMakeFiles/zelora_objs.dir|records|"
    "db2layer|dblayer/db2/CMakeFiles/zeldb2_objs.dir|records|"
    "server|server/CMakeFiles/tarnex_objs.dir server/CMakeFiles/tarnex.dir|wire|dblayer"
)

# The linkable symbols an object list defines (one a line, sorted).
defined_symbols() {
    [ $# -gt 0 ] || return 0
    nm -P --defined-only "$@" 2>/dev/null | awk 'NF >= 2 && $2 ~ /^[TDBRWVGSCiu]$/ { print $1 }' |
        sort -u
}

# check_symbols BUILD: prints each symbol an object of a floor takes from a
# floor above; returns 1 when there is one.
check_symbols() {
    local dir="$1/base/CMakeFiles"
    local tmp
    tmp="$(mktemp -d)"
    local -a objs left_seen=() skipped=()
    local f i bad=0
    # What each floor defines, and what the floors up to it define.
    : >"$tmp/below"
    for i in "${!SYMBOL_FLOORS[@]}"; do
        f="${SYMBOL_FLOORS[$i]}"
        mapfile -t objs < <(find "$dir/zel_$f.dir" -name '*.o' 2>/dev/null | sort)
        if [ ${#objs[@]} -eq 0 ]; then
            echo "no object of the $f floor in $1 (build the floors first)"
            rm -rf "$tmp"
            return 1
        fi
        printf '%s\n' "${objs[@]}" >"$tmp/objs-$f"
        defined_symbols "${objs[@]}" >"$tmp/def-$f"
        sort -u "$tmp/below" "$tmp/def-$f" -o "$tmp/below"
        cp "$tmp/below" "$tmp/upto-$f"
    done
    # check_objects FLOOR ALLOWED FIRST: each object of FLOOR (listed in
    # objs-FLOOR) against the floors of base/ from index FIRST up, of the
    # symbols not in the file ALLOWED.
    check_objects() {
        local f="$1" allowed="$2" first="$3" obj sym j
        while IFS= read -r obj; do
            nm -P -u "$obj" 2>/dev/null | awk '$2 == "U" { print $1 }' | sort -u |
                comm -23 - "$allowed" >"$tmp/und"
            for ((j = first; j < ${#SYMBOL_FLOORS[@]}; j++)); do
                local up="${SYMBOL_FLOORS[$j]}"
                while IFS= read -r sym; do
                    local shown="$sym"
                    command -v c++filt >/dev/null && shown="$(c++filt -- "$sym")"
                    if [ "$f" = server ] && [ "$up" = client ] &&
                        [[ "$shown" =~ $SERVER_SHARED_CLIENT_SYMBOLS ]]; then
                        continue
                    fi
                    if [ "$f" = dblayer ] && [ "$up" = client ] &&
                        [[ "$shown" =~ $DBLAYER_SHARED_CLIENT_SYMBOLS ]]; then
                        continue
                    fi
                    if [[ " ${UPWARD_LEFT[*]} " == *" $f|${shown%%(*} "* ]]; then
                        left_seen+=("$f|${shown%%(*}")
                        continue
                    fi
                    echo "${obj#"$root_dir"/}: uses $shown of the $up floor from the $f floor"
                    bad=1
                done < <(comm -12 "$tmp/und" "$tmp/def-$up")
            done
        done <"$tmp/objs-$f"
    }
    local root_dir="$1"
    for i in "${!SYMBOL_FLOORS[@]}"; do
        check_objects "${SYMBOL_FLOORS[$i]}" "$tmp/upto-${SYMBOL_FLOORS[$i]}" $((i + 1))
    done
    # The floors above base/: what each defines, then its objects against
    # the floors of base/ above the one it stands on.
    local o name dirs base_top outer d
    for o in "${OUTER_FLOORS[@]}"; do
        IFS='|' read -r name dirs base_top outer <<<"$o"
        local present=0
        : >"$tmp/objs-$name"
        for d in $dirs; do
            [ -d "$1/$d" ] || continue
            present=1
            find "$1/$d" -name '*.o' | sort >>"$tmp/objs-$name"
        done
        if [ $present -eq 0 ]; then
            : >"$tmp/def-$name"
            skipped+=("$name")
            continue
        fi
        if [ ! -s "$tmp/objs-$name" ]; then
            echo "no object of the $name floor in $1 (build it first)"
            bad=1
            : >"$tmp/def-$name"
            continue
        fi
        mapfile -t objs <"$tmp/objs-$name"
        defined_symbols "${objs[@]}" >"$tmp/def-$name"
        sort -u "$tmp/upto-$base_top" "$tmp/def-$name" -o "$tmp/allowed-$name"
        for d in $outer; do
            sort -u "$tmp/allowed-$name" "$tmp/def-$d" -o "$tmp/allowed-$name"
        done
        for i in "${!SYMBOL_FLOORS[@]}"; do
            [ "${SYMBOL_FLOORS[$i]}" = "$base_top" ] && break
        done
        check_objects "$name" "$tmp/allowed-$name" $((i + 1))
    done
    local left
    for left in "${UPWARD_LEFT[@]}"; do
        [[ " ${skipped[*]} " == *" ${left%%|*} "* ]] && continue
        if [[ " ${left_seen[*]} " != *" $left "* ]]; then
            echo "${left#*|} of the ${left%%|*} floor no longer runs up: take it off UPWARD_LEFT"
            bad=1
        fi
    done
    rm -rf "$tmp"
    return $bad
}

# The symbol check on a fixture build tree compiled from small C files: a
# tree whose floors call down only passes (also with a weak definition
# above of what a lower floor defines), and each planted call of a function
# a floor above defines fails naming it.
self_test_symbols() {
    local cc="${CC:-cc}"
    if ! command -v "$cc" >/dev/null; then
        echo "self-test: no C compiler ($cc) for the symbol fixtures"
        return 1
    fi
    local tmp
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' RETURN
    local b="$tmp/build" f prev="" i
    local -a UPWARD_LEFT=()
    # Each floor defines <floor>_op and calls the one below.
    for i in "${!SYMBOL_FLOORS[@]}"; do
        f="${SYMBOL_FLOORS[$i]}"
        mkdir -p "$b/base/CMakeFiles/zel_$f.dir/Unity"
        if [ -n "$prev" ]; then
            printf 'int %s_op(void);\nint %s_op(void) { return %s_op() + 1; }\n' \
                "$prev" "$f" "$prev" >"$tmp/$f.c"
        else
            printf 'int %s_op(void) { return 1; }\n' "$f" >"$tmp/$f.c"
        fi
        prev="$f"
    done
    # A weak copy above of a function the records floor defines.
    printf '__attribute__((weak)) int records_op(void) { return 3; }\n' >"$tmp/wire_dup.c"
    # The database layer calls the records floor; the server the wire floor
    # and the database layer (and a function no floor defines).
    mkdir -p "$b/dblayer/oci10/CMakeFiles/zelora_objs.dir/access" \
        "$b/dblayer/db2/CMakeFiles/zeldb2_objs.dir/access" "$b/server/CMakeFiles/tarnex_objs.dir"
    printf 'int records_op(void);\nint dblayer_op(void) { return records_op(); }\n' >"$tmp/dblayer.c"
    printf 'int records_op(void);\nint db2layer_op(void) { return records_op(); }\n' >"$tmp/db2layer.c"
    printf 'int wire_op(void);\nint dblayer_op(void);\nint other_op(void);\n%s\n' \
        'int server_op(void) { return wire_op() + dblayer_op() + other_op(); }' >"$tmp/server.c"
    build_fixture() {
        local g
        for g in "${SYMBOL_FLOORS[@]}"; do
            "$cc" -c "$tmp/$g.c" -o "$b/base/CMakeFiles/zel_$g.dir/Unity/unity_0_c.c.o" || return 1
        done
        "$cc" -c "$tmp/wire_dup.c" -o "$b/base/CMakeFiles/zel_wire.dir/wire_dup.c.o" || return 1
        "$cc" -c "$tmp/dblayer.c" -o "$b/dblayer/oci10/CMakeFiles/zelora_objs.dir/access/dblayer.c.o" ||
            return 1
        "$cc" -c "$tmp/db2layer.c" -o "$b/dblayer/db2/CMakeFiles/zeldb2_objs.dir/access/db2layer.c.o" ||
            return 1
        "$cc" -c "$tmp/server.c" -o "$b/server/CMakeFiles/tarnex_objs.dir/server.c.o"
    }
    build_fixture || return 1
    local out
    if ! out="$(check_symbols "$b")"; then
        echo "self-test: a build tree whose floors call down only was refused:"
        echo "$out"
        return 1
    fi
    # Each case: a floor, the function planted in its object that calls one
    # above, the report expected.
    local cases=(
        "common|records_op|uses records_op of the records floor from the common floor"
        "records|wire_op|uses wire_op of the wire floor from the records floor"
        "transports|channel_op|uses channel_op of the channel floor from the transports floor"
        "wire|client_op|uses client_op of the client floor from the wire floor"
        "dblayer|transports_op|uses transports_op of the transports floor from the dblayer floor"
        "dblayer|wire_op|uses wire_op of the wire floor from the dblayer floor"
        "dblayer|client_op|uses client_op of the client floor from the dblayer floor"
        "db2layer|wire_op|uses wire_op of the wire floor from the db2layer floor"
        "db2layer|client_op|uses client_op of the client floor from the db2layer floor"
        "server|client_op|uses client_op of the client floor from the server floor"
    )
    local c floor fn expected obj failed=0
    for c in "${cases[@]}"; do
        IFS='|' read -r floor fn expected <<<"$c"
        case "$floor" in
        dblayer) obj="zelora_objs.dir/access/dblayer.c.o" ;;
        db2layer) obj="zeldb2_objs.dir/access/db2layer.c.o" ;;
        server) obj="tarnex_objs.dir/server.c.o" ;;
        *) obj="zel_$floor.dir/Unity/unity_0_c.c.o" ;;
        esac
        cp "$tmp/$floor.c" "$tmp/saved.c"
        printf 'int %s(void);\nint planted_%s(void) { return %s(); }\n' "$fn" "$floor" "$fn" \
            >>"$tmp/$floor.c"
        build_fixture || return 1
        if out="$(check_symbols "$b")"; then
            echo "self-test: not refused: a call of $fn from the $floor floor"
            failed=1
        elif [[ "$out" != *"$obj: $expected"* ]]; then
            echo "self-test: a call of $fn from the $floor floor gave:"
            echo "$out"
            failed=1
        fi
        cp "$tmp/saved.c" "$tmp/$floor.c"
    done
    # A call left on the list passes; a listed call that no longer runs up
    # is reported.
    cp "$tmp/wire.c" "$tmp/saved.c"
    printf 'int client_op(void);\nint planted_wire(void) { return client_op(); }\n' >>"$tmp/wire.c"
    build_fixture || return 1
    UPWARD_LEFT=("wire|client_op")
    if ! out="$(check_symbols "$b")"; then
        echo "self-test: a call on the list of those left was refused:"
        echo "$out"
        failed=1
    fi
    cp "$tmp/saved.c" "$tmp/wire.c"
    build_fixture || return 1
    if out="$(check_symbols "$b")"; then
        echo "self-test: a listed call that no longer runs up was not reported"
        failed=1
    elif [[ "$out" != *"client_op of the wire floor no longer runs up"* ]]; then
        echo "self-test: a listed call that no longer runs up gave:"
        echo "$out"
        failed=1
    fi
    [ $failed -eq 0 ] && echo "self-test: ${#cases[@]} planted upward calls refused, the list of those left kept"
    return $failed
}

# The checker on fixture trees: a tree that keeps the order passes, and each
# planted upward include (by name, by a relative path, by angle brackets,
# from a header no source compiles, across server and client, from a
# database layer's room to the wire, the client or the server, from one
# database layer to the other, from the interface into a layer, from the
# channel to a transport kind) fails with its own line.
self_test() {
    local tmp
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' RETURN
    local t="$tmp/tree"
    mkdir -p "$t"/base/{include/zel,common,records,transports/interface,channel,wire} \
        "$t"/base/client/conn "$t"/base/common/tests "$t"/server/ops/streams \
        "$t"/dblayer/include "$t"/dblayer/oci10/{access,streams/tests} "$t"/dblayer/db2/access
    printf '#pragma once\n' >"$t/base/include/zel/zeltypes.h"
    printf '#include "zeltypes.h"\n' >"$t/base/common/zelwstr.h"
    printf '#include "zelwstr.h"\n#include <vector>\n' >"$t/base/records/zelrec.h"
    printf '#include "zelrec.h"\n' >"$t/base/transports/interface/ztransport.h"
    printf '#include "ztransport.h"\n' >"$t/base/transports/sock_io.h"
    printf '#include "ztransport.h"\n#include "zelrec.h"\n' >"$t/base/channel/zchannel.h"
    printf '#include "zchannel.h"\n#include "sock_io.h"\n' >"$t/base/wire/zwire.h"
    printf '#include "zwire.h"\n#include "../../wire/zwire.h"\n' >"$t/base/client/conn/zconn.h"
    printf '#include "zconn.h"\n' >"$t/base/common/tests/common_test.cpp"
    printf '#include "zelrec.h"\n' >"$t/dblayer/include/dbapi.h"
    # The two layers' connection records share a name: each layer's own is
    # found from its rooms.
    printf '#include "zelrec.h"\n#include "zelwstr.h"\n#include "dbapi.h"\n' \
        >"$t/dblayer/oci10/access/dbconn.h"
    printf '#include "dbconn.h"\n' >"$t/dblayer/oci10/access/dboci.h"
    printf '#include "dboci.h"\n#include "../access/dbconn.h"\n' \
        >"$t/dblayer/oci10/streams/dbstream.h"
    printf '#include "dbcli.h"\n' >"$t/dblayer/oci10/streams/tests/dbstream_test.cpp"
    printf '#include "zelrec.h"\n#include "dbapi.h"\n' >"$t/dblayer/db2/access/dbconn.h"
    printf '#include "dbconn.h"\n' >"$t/dblayer/db2/access/dbcli.h"
    printf '#include "zwire.h"\n#include "dbconn.h"\n#include "dbapi.h"\n' >"$t/server/svr.h"
    printf '#include "svr.h"\n#include "dbstream.h"\n' >"$t/server/ops/streams/svr_sql.h"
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
        "dblayer/oci10/access/dbconn.h|#include \"zchannel.h\"|includes base/channel/zchannel.h (channel) from the dblayer floor"
        "dblayer/oci10/access/dbconn.h|#include \"svr.h\"|includes server/svr.h (server) from the dblayer floor"
        "dblayer/oci10/streams/dbstream.h|#include \"svr_sql.h\"|includes server/ops/streams/svr_sql.h (server) from the dblayer floor"
        "dblayer/oci10/streams/dbstream.h|#include \"zconn.h\"|includes base/client/conn/zconn.h (client) from the dblayer floor"
        "dblayer/oci10/streams/dbstream.h|#include \"dbcli.h\"|includes dblayer/db2/access/dbcli.h (db2layer) from the dblayer floor"
        "dblayer/oci10/access/dboci.h|#include \"../../db2/access/dbconn.h\"|includes dblayer/db2/access/dbconn.h (db2layer) from the dblayer floor"
        "dblayer/db2/access/dbcli.h|#include \"dboci.h\"|includes dblayer/oci10/access/dboci.h (dblayer) from the db2layer floor"
        "dblayer/db2/access/dbcli.h|#include \"dbstream.h\"|includes dblayer/oci10/streams/dbstream.h (dblayer) from the db2layer floor"
        "dblayer/db2/access/dbconn.h|#include \"zwire.h\"|includes base/wire/zwire.h (wire) from the db2layer floor"
        "dblayer/db2/access/dbconn.h|#include \"svr_sql.h\"|includes server/ops/streams/svr_sql.h (server) from the db2layer floor"
        "dblayer/include/dbapi.h|#include \"dbconn.h\"|includes dblayer/oci10/access/dbconn.h (dblayer) from the dbiface floor"
        "dblayer/include/dbapi.h|#include \"dbcli.h\"|includes dblayer/db2/access/dbcli.h (db2layer) from the dbiface floor"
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
    rc=0
    self_test || rc=1
    self_test_symbols || rc=1
    exit $rc
else
    root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
    rc=0
    if check "$root"; then
        echo "no upward include"
    else
        echo "upward includes found (the floors are listed in scripts/check-floors.sh)"
        rc=1
    fi
    if [ -n "${2:-}" ]; then
        if check_symbols "$2"; then
            echo "no upward call"
        else
            echo "upward calls found (the symbol floors are listed in scripts/check-floors.sh)"
            rc=1
        fi
    fi
    exit $rc
fi
