// Extents: the envelope and Z range of a layer's shapes, of the rows a log
// file holds and of the layer a query names, computed by the server.
#include "cltable.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zeldatawire.h"
#include "zelerror.h"
#include "zelstorage.h"
#include "zelstream_int.h"

namespace {

// The optional selection: a negative table count -66, tables without their
// array -65.
int exConstruct(const ZE_SQL_CONSTRUCTW* construct) {
    // The selection is optional, so null is valid. A selection of 0 tables is valid too, with or
    // without an array.
    if (construct == nullptr)
        return 0;
    if (construct->num_tables < 0)
        return ZE_INVALID_PARAM_VALUE;
    if (construct->num_tables > 0 && construct->tables == nullptr)
        return ZE_INVALID_POINTER;
    return 0;
}

// Sends the selection, an empty one for none.
bool exWriteConstruct(ZES_CHANNEL* ch, const ZE_SQL_CONSTRUCTW* construct) {
    // The request contains a construct in every case. Leaving it out for null would change the
    // layout of what follows the opcode.
    static const ZE_SQL_CONSTRUCTW none{0, nullptr, nullptr};
    return CH_write_construct(ch, construct != nullptr ? construct : &none) == 0;
}

// The six numbers after a status of 0: the envelope straight into the
// caller's record, the Z range stored only when all six arrived.
int exRead(ZES_CHANNEL* ch, ZE_ENVELOPE* e, LFLOAT* minz, LFLOAT* maxz) {
    // The order on the channel is minx, miny, maxx, maxy, then the lowest and highest Z. If the
    // third read fails, minx and miny are already new in the caller's envelope, so its content
    // counts only after a return of 0.
    LFLOAT z[2] = {0, 0};
    if (CH_read_lfloat(ch, &e->minx) != 0 || CH_read_lfloat(ch, &e->miny) != 0 ||
        CH_read_lfloat(ch, &e->maxx) != 0 || CH_read_lfloat(ch, &e->maxy) != 0 ||
        CH_read_lfloat(ch, &z[0]) != 0 || CH_read_lfloat(ch, &z[1]) != 0)
        return ZE_NET_FAILURE;
    // Either Z pointer may be null when the caller does not want that number; it has been read
    // from the channel all the same.
    if (minz != nullptr)
        *minz = z[0];
    if (maxz != nullptr)
        *maxz = z[1];
    return 0;
}

// Expects a non-null string; the callers test for null first.
bool exEmpty(const WCHAR* s) {
    return s[0] == 0;
}

} // namespace

int ZE_layer_calculate_extentW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column,
                                   BOOL use_index, ZE_ENVELOPE* e, LFLOAT* minz, LFLOAT* maxz,
                                   const ZE_SQL_CONSTRUCTW* construct) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    // The first failing test decides the code: a null name gives ZE_INVALID_POINTER and an empty
    // one ZE_INVALID_PARAM_VALUE. Using the index together with a non-empty where clause is
    // refused, while a null or empty clause passes.
    if (table == nullptr)
        rc = ZE_INVALID_POINTER;
    else if (exEmpty(table))
        rc = ZE_INVALID_PARAM_VALUE;
    else if (column == nullptr)
        rc = ZE_INVALID_POINTER;
    else if (exEmpty(column))
        rc = ZE_INVALID_PARAM_VALUE;
    else if (e == nullptr)
        rc = ZE_INVALID_POINTER;
    else if (use_index != 0 && construct != nullptr && construct->where != nullptr &&
             !exEmpty(construct->where))
        rc = ZE_INVALID_PARAM_VALUE;
    else
        rc = exConstruct(construct);
    // The layout is table, column, index flag, then the selection.
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_LayerGetEnvelope, [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_string(ch, column) == 0 &&
                   CH_write_long(ch, use_index) == 0 && exWriteConstruct(ch, construct);
        });
    if (rc == 0)
        rc = exRead(r->channel, e, minz, maxz);
    return ZES_connection_return(r, rc, 1);
}

int ZE_log_calculate_extentW_API(ZE_CONNECTION r, const WCHAR* logname, ZE_ENVELOPE* e,
                                 LFLOAT* minz, LFLOAT* maxz, const ZE_SQL_CONSTRUCTW* construct) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    // The pointers are judged before the selection, so a null log name or envelope wins over a bad
    // construct.
    rc = logname == nullptr || e == nullptr ? ZE_INVALID_POINTER : exConstruct(construct);
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_GetEnvelopeByLog, [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, logname) == 0 && exWriteConstruct(ch, construct);
        });
    if (rc == 0)
        rc = exRead(r->channel, e, minz, maxz);
    return ZES_connection_return(r, rc, 1);
}

int ZE_stream_calculate_layer_extent_API(ZE_STREAM s, const _ZE_QueryInfo* query_info,
                                         ZE_ENVELOPE* e, LFLOAT* minz, LFLOAT* maxz) {
    // An unusable stream is returned at once. Once this test has passed, the result leaves through
    // ZES_stream_leave.
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    if (ZES_query_info_ok(query_info) != 0) {
        rc = ZE_INVALID_QUERYINFO;
    } else {
        // The query must name at least one table and no columns, since an extent is wanted and not
        // rows.
        const ZE_SQL_CONSTRUCTW* tables = query_info->construct;
        if (tables == nullptr)
            rc = ZE_INVALID_POINTER;
        else if (query_info->num_columns > 0 || tables->num_tables <= 0)
            rc = ZE_INVALID_PARAM_VALUE;
        else if (tables->tables == nullptr)
            rc = ZE_INVALID_POINTER;
        // The rc test in the loop condition also guards the pointers: when tables or its array is
        // null, rc is already set and neither is followed.
        for (LONG i = 0; rc == 0 && i < tables->num_tables; ++i)
            if (tables->tables[i] == nullptr || exEmpty(tables->tables[i]))
                rc = ZE_INVALID_PARAM_VALUE;
    }
    if (rc == 0 && e == nullptr)
        rc = ZE_INVALID_POINTER;
    // A stream with a status above STREAM_INACTIVE is refused, after the arguments have been
    // judged.
    if (rc == 0 && s->status > STREAM_INACTIVE)
        rc = ZE_STREAM_IN_PROGRESS;
    // The command goes over the stream's connection, and the stream's id is written first, ahead
    // of the query.
    if (rc == 0)
        rc = ztable::send(s->connection, ZEL_CMD_StreamCalcLayerEnvelope, [&](ZES_CHANNEL* ch) {
            return CH_write_long(ch, s->id) == 0 && CH_write_query_info(ch, query_info) == 0;
        });
    if (rc == 0)
        rc = exRead(s->connection->channel, e, minz, maxz);
    return ZES_stream_leave(s, rc, 1);
}
