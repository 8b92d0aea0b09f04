// Stream handles and the buffer pool: see svr_buf.h.
#include "svr_buf.h"
#include "svr_insert.h"
#include "svr_layer.h"
#include "svr_rasbnd_util_query.h"
#include "svr_sql.h"
#include "svr_ssa.h"

#include "svr_state_cache.h"
#include "svr_state_select.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zelconfig.h"
#include "zeldb.h"
#include "zeldb_codes.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelstrmbuf.h"

namespace {

constexpr LONG kRowBufferEncoding = 3; // the row buffer's start-up value

bool isRowKind(LONG kind) {
    return kind == SV_POOL_ROW_READ || kind == SV_POOL_ROW_WRITE;
}

// Row buffer type of a row kind: kind 0 sends rows (type 2), kind 1 reads.
int rowTypeOf(LONG kind) {
    return kind == SV_POOL_ROW_READ ? SB_WRITE_BUFFER : SB_READ_BUFFER;
}

// The record and its bytes are two separate allocations, so both are freed here. The bytes may be
// null for a raster buffer made with size zero, which std::free accepts.
void rasterFree(SvRasterBuffer* r) {
    if (r == nullptr)
        return;
    std::free(r->bytes);
    std::free(r);
}

// An entry holds a row buffer or a raster buffer according to the kind it was made for, and the
// other pointer stays null from calloc. Nothing here touches the pool's list, so the caller must
// have taken the entry off it first.
void entryFree(SvPoolEntry* e) {
    if (e->row != nullptr)
        SB_free(e->row);
    rasterFree(e->raster);
    std::free(e);
}

// A size of zero succeeds with a record whose bytes are null and whose size is 0, so a raster
// buffer setting of zero is no error. On failure the caller's pointer stays null and nothing
// remains allocated.
int rasterInit(LONG size, SvRasterBuffer** out) {
    *out = nullptr;
    auto* r = static_cast<SvRasterBuffer*>(std::calloc(1, sizeof(SvRasterBuffer)));
    if (r == nullptr)
        return ZE_OUT_OF_SVMEM;
    if (size > 0) {
        r->bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (r->bytes == nullptr) {
            std::free(r);
            return ZE_OUT_OF_SVMEM;
        }
        r->size = size;
    }
    *out = r;
    return 0;
}

// Counts by walking the list, which holds loaned and free entries of both kinds together. Rows and
// rasters have separate free states, so the pool size limit applies to each kind on its own.
LONG countFree(const srvr_info* handle, LONG state) {
    LONG n = 0;
    for (const SvPoolEntry* e = handle->bufferPool; e != nullptr; e = e->next)
        if (e->state == state)
            ++n;
    return n;
}

// Walks the links rather than the entries, so removing the head needs no special case. An entry
// that is not in the list leaves it unchanged. The entry itself is not freed.
void unlinkEntry(srvr_info* handle, SvPoolEntry* entry) {
    for (SvPoolEntry** p = &handle->bufferPool; *p != nullptr; p = &(*p)->next) {
        if (*p == entry) {
            *p = entry->next;
            return;
        }
    }
}

// Translates the connection's settings into the database layer's form. The stream pool size is
// left out because it governs only the handle's own buffer pool.
DB_STREAM_SPEC dbSpecOf(const LONG* spec) {
    DB_STREAM_SPEC s{};
    s.min_size = spec[SV_SPEC_MIN_SIZE];
    s.max_size = spec[SV_SPEC_MAX_SIZE];
    s.min_objects = spec[SV_SPEC_MIN_OBJECTS];
    s.max_array_size = spec[SV_SPEC_MAX_ARRAY_SIZE];
    s.attribute_bytes = spec[SV_SPEC_ATTRIBUTE_BYTES];
    s.shape_point_bytes = spec[SV_SPEC_SHAPE_POINT_BYTES];
    s.blob_bytes = spec[SV_SPEC_BLOB_BYTE];
    s.max_bytes_per_blob = spec[SV_SPEC_MAX_BYTES_PER_BLOB];
    // The raster buffer setting: the layer's raster arrays take the
    // connection's RASTERBUFSIZE when the client raised it above the
    // layer's own size (a smaller one keeps the layer's).
    s.reserved1 = std::max<int32_t>(spec[SV_SPEC_RASTER_BUF_SIZE], DB_RASTER_BUFFER_WORDS);
    return s;
}

// The extent update of a stream that inserted or updated rows: when its
// edits grew its layer's extent, the layer's definition takes the grown
// one. A failure leaves the definition as it was and is logged (unless
// quiet) as -1010; the close or free goes on.
int extentUpdate(_SV_StreamRecord* stream, const char* where, bool quiet) {
    if (stream->dbStream == nullptr ||
        (stream->streamKind != SV_EDIT_INSERT && stream->streamKind != SV_EDIT_UPDATE_ROW))
        return 0;
    _ZE_LayerRecord grown;
    std::memset(&grown, 0, sizeof grown);
    if (DB_layer_update_extent(stream->dbStream, &grown) != 0)
        return 0; // no layer, or nothing outside its extent
    srvr_info* handle = stream->owner;
    // This goes through the connection, so a DBMS failure leaves its details in the handle's
    // connectionError, which the warning below prints.
    const int rc = layer_alter_extent(handle, &grown);
    if (rc == 0)
        return 0;
    if (!quiet) {
        const ZE_ERRORW& err = handle->connectionError;
        if (rc == ZE_DBMS_ERROR)
            ZES_print_zelerr(&handle->errorLog, 0,
                             "WARNING: %s failed to alter layer extent for %d. The layer extent "
                             "remains unchanged. \nDBMS Error in %s(): %d\n%U\n%U\n",
                             where, rc, where, static_cast<int>(err.ext_error), err.err_msg1,
                             err.err_msg2);
        else
            ZES_print_zelerr(&handle->errorLog, 0,
                             "WARNING: %s failed to alter layer extent for %d. The layer extent "
                             "remains unchanged. \n",
                             where, rc);
    }
    // Whatever layer_alter_extent returned, callers get this one code. They report it only when
    // the flush of buffered rows before it succeeded.
    return SV_EXTENT_UPDATE_FAILED;
}

// Releases what a stream holds below its record (the record stays).
void releaseStream(srvr_info* handle, _SV_StreamRecord* stream, bool returnBuffers) {
    ServerRasterQuery_free(stream); // its loader uses the database stream
    // When the whole connection goes down the buffers are not put back, because
    // destroy_server_streams frees every pool entry itself, loaned ones included. The slots are
    // cleared in either case.
    if (returnBuffers) {
        stream_pool_buffer_put(handle, &stream->rowBuffer);
        stream_pool_buffer_put(handle, &stream->rasterBuffer);
    }
    stream->rowBuffer = nullptr;
    stream->rasterBuffer = nullptr;
    ssa_stream_release(stream);
    sql_stream_release(stream);
    S_edit_free(stream);
    S_stream_states_free(stream);
    // The database stream goes last, after the raster query whose loader uses it. DB_stream_free
    // releases what the record holds, and the record itself is freed separately.
    if (stream->dbStream != nullptr) {
        DB_stream_free(stream->dbStream);
        std::free(stream->dbStream);
        stream->dbStream = nullptr;
    }
}

} // namespace

// Without a configuration every setting becomes zero. The two blob settings are not read from the
// configuration, so they start at zero in any case.
void stream_spec_init(srvr_info* handle, const ServerConfigRecord* config) {
    LONG spec[SV_STREAM_SPEC_COUNT] = {};
    if (config != nullptr) {
        spec[SV_SPEC_MIN_SIZE] = config->minbufsize;
        spec[SV_SPEC_MAX_SIZE] = config->maxbufsize;
        spec[SV_SPEC_MIN_OBJECTS] = config->minbufobjects;
        spec[SV_SPEC_MAX_ARRAY_SIZE] = config->maxarraysize;
        spec[SV_SPEC_ATTRIBUTE_BYTES] = config->attrbufsize;
        spec[SV_SPEC_SHAPE_POINT_BYTES] = config->shapeptsbufsize;
        spec[SV_SPEC_STREAM_POOL_SIZE] = config->streampoolsize;
        spec[SV_SPEC_RASTER_BUF_SIZE] = config->rasterbufsize;
    }
    // Two copies are kept: streamSpec is what set_stream_spec changes and new buffers follow,
    // while configuredSpec stays as the ceiling that client requests are measured against.
    for (int i = 0; i < SV_STREAM_SPEC_COUNT; ++i)
        handle->streamSpec[i] = handle->configuredSpec[i] = spec[i];
}

// Reuses a free entry of the right kind and exact size, or else makes one. Entries stay linked in
// the pool while on loan and only their state changes, so the borrower holds a pointer to an entry
// that the pool still lists.
int stream_pool_buffer_get(srvr_info* handle, LONG kind, const LONG spec[SV_STREAM_SPEC_COUNT],
                           SvPoolEntry** slot) {
    if (handle == nullptr || spec == nullptr || slot == nullptr ||
        (!isRowKind(kind) && kind != SV_POOL_RASTER))
        return ZE_INVALID_PARAM_VALUE;
    // A free entry that fits exactly.
    for (SvPoolEntry* e = handle->bufferPool; e != nullptr; e = e->next) {
        if (isRowKind(kind) && e->state == SV_POOL_ROW_FREE) {
            LONG minSize = 0, maxSize = 0, minObjects = 0, encoding = 0;
            // The sizes come from the buffer itself, so one made under earlier settings is not
            // handed out after they change. For example, a free buffer with a minimum size of 4096
            // is passed over once the setting is 8192. The encoding plays no part in the match.
            SB_info(e->row, &minSize, &maxSize, &minObjects, &encoding);
            if (minSize != spec[SV_SPEC_MIN_SIZE] || maxSize != spec[SV_SPEC_MAX_SIZE] ||
                minObjects != spec[SV_SPEC_MIN_OBJECTS])
                continue;
            // Both row kinds share one free state, so a buffer last used for reading may now be
            // needed for sending. The type is set before the entry is marked as loaned, so a
            // failure leaves it free in the pool.
            int status = SB_set_type(e->row, rowTypeOf(kind));
            if (status != 0)
                return status;
            e->state = SV_POOL_ROW_LOANED;
            *slot = e;
            return 0;
        }
        if (kind == SV_POOL_RASTER && e->state == SV_POOL_RASTER_FREE &&
            e->raster->size == spec[SV_SPEC_RASTER_BUF_SIZE]) {
            e->state = SV_POOL_RASTER_LOANED;
            *slot = e;
            return 0;
        }
    }
    // A new one.
    auto* e = static_cast<SvPoolEntry*>(std::calloc(1, sizeof(SvPoolEntry)));
    if (e == nullptr)
        return ZE_OUT_OF_SVMEM;
    int status;
    if (isRowKind(kind)) {
        status = SB_init(rowTypeOf(kind), spec[SV_SPEC_MIN_SIZE], spec[SV_SPEC_MAX_SIZE],
                         spec[SV_SPEC_MIN_OBJECTS], kRowBufferEncoding, handle->channel, &e->row);
        e->state = SV_POOL_ROW_LOANED;
    } else {
        status = rasterInit(spec[SV_SPEC_RASTER_BUF_SIZE], &e->raster);
        e->state = SV_POOL_RASTER_LOANED;
    }
    // The new entry is linked into the pool only after this check, so a failure leaves the list as
    // it was.
    if (status != 0) {
        std::free(e);
        // The row buffer's own out-of-memory code is turned into the one that the other failed
        // allocations here return. Other codes pass through unchanged.
        return status == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_SVMEM : status;
    }
    // Linked while already on loan, which lets destroy_server_streams find and free it even if the
    // borrower never puts it back.
    e->next = handle->bufferPool;
    handle->bufferPool = e;
    *slot = e;
    return 0;
}

// Clears the caller's slot before anything else, so putting the same slot back twice does nothing
// the second time. The entry then either becomes free for reuse or is destroyed, depending on how
// many of its kind are already free.
void stream_pool_buffer_put(srvr_info* handle, SvPoolEntry** slot) {
    if (slot == nullptr || *slot == nullptr)
        return;
    SvPoolEntry* e = *slot;
    *slot = nullptr;
    LONG keep = handle->streamSpec[SV_SPEC_STREAM_POOL_SIZE];
    if (e->state == SV_POOL_ROW_LOANED) {
        // The returning entry is still marked as loaned, so it is not in the count. With a pool
        // size of 2, it is kept when one row buffer is free and destroyed when two are. A pool
        // size of zero keeps none.
        if (countFree(handle, SV_POOL_ROW_FREE) < keep) {
            SB_reset(e->row);
            e->state = SV_POOL_ROW_FREE;
            return;
        }
    } else if (e->state == SV_POOL_RASTER_LOANED) {
        if (countFree(handle, SV_POOL_RASTER_FREE) < keep) {
            e->state = SV_POOL_RASTER_FREE;
            return;
        }
    } else {
        return; // not on loan: already in the pool as it should be
    }
    // The entry must leave the list before its memory goes, or later walks of the pool would
    // follow a freed pointer.
    unlinkEntry(handle, e);
    entryFree(e);
}

// Gives a stream its buffers again after stream_close has put them back. A row_type that is
// neither reading nor writing leaves the row buffer alone and sees to the raster buffer only.
int stream_get_buffers(_SV_StreamRecord* stream, LONG row_type) {
    if (stream == nullptr || stream->owner == nullptr)
        return SV_STREAM_NOT_FOUND;
    srvr_info* handle = stream->owner;
    int status = 0;
    if (row_type == SB_READ_BUFFER || row_type == SB_WRITE_BUFFER) {
        // A row buffer already held is kept and only switched to the wanted direction. Otherwise
        // the buffer type is mapped to a pool kind, the reverse of rowTypeOf: SB_READ_BUFFER asks
        // for SV_POOL_ROW_WRITE, which rowTypeOf turns back into SB_READ_BUFFER.
        if (stream->rowBuffer != nullptr)
            status = SB_set_type(stream->rowBuffer->row, row_type);
        else
            status = stream_pool_buffer_get(
                handle, row_type == SB_READ_BUFFER ? SV_POOL_ROW_WRITE : SV_POOL_ROW_READ,
                handle->streamSpec, &stream->rowBuffer);
    }
    // A raster buffer already held is kept, even if the raster size setting has changed since it
    // was borrowed.
    if (stream->rasterBuffer == nullptr)
        status = stream_pool_buffer_get(handle, SV_POOL_RASTER, handle->streamSpec,
                                        &stream->rasterBuffer);
    return status;
}

void update_buffer_stats(_SV_StreamRecord* stream) {
    if (stream == nullptr || stream->owner == nullptr || stream->rowBuffer == nullptr)
        return;
    srvr_info* handle = stream->owner;
    _DB_ProcessInfo* info = handle->processInfo;
    if (info == nullptr)
        return;
    SB_BUFFER b = stream->rowBuffer->row;
    // An out-of-band buffer counts as a partial one only and adds nothing to the object or
    // kilobyte totals. An empty buffer returns early, so the shared state is not updated for it.
    if (SB_is_out_of_band(b)) {
        info->fb_partial += 1;
    } else if (SB_is_empty(b)) {
        return;
    } else {
        info->fb_count += 1;
        info->fb_fcount += SB_get_object_count(b);
        // Rounded for each buffer to the nearest kilobyte: 1536 bytes add 2, while 500 bytes add
        // 0.
        info->fb_kbytes += static_cast<int32_t>(std::lround(SB_get_bytes_used(b) / 1024.0));
    }
    if (handle->sharedState != nullptr)
        SM_pinfo_update(handle->sharedState, info);
}

int stream_create(srvr_info* handle, _SV_StreamRecord** stream, LONG) {
    if (stream == nullptr)
        return ZE_INVALID_POINTER;
    *stream = nullptr;
    // The sequence holds the next id to give out. A value of zero or less means none has been
    // given yet, so ids start at 1.
    LONG id = handle->streamSequence > 0 ? handle->streamSequence : 1;
    // Stopping here also keeps the id + 1 stored below from overflowing.
    if (id == INT32_MAX)
        return ZE_OUT_OF_SVMEM; // the connection has used up its ids
    auto* s = static_cast<_SV_StreamRecord*>(std::calloc(1, sizeof(_SV_StreamRecord)));
    if (s == nullptr)
        return ZE_OUT_OF_SVMEM;
    s->owner = handle;
    // The label joins the server id and the stream id: server 12 with stream 3 gives "12_3".
    DB_STREAM_LABEL label{};
    std::snprintf(label.text, sizeof label.text, "%d_%d", static_cast<int>(handle->serverId),
                  static_cast<int>(id));
    int status = DB_stream_init(&s->dbStream, handle->dbConnection, handle->userName, label,
                                dbSpecOf(handle->streamSpec));
    // The id has not been taken yet, so the next attempt uses the same one. The database stream's
    // record may or may not have been allocated, and std::free accepts null.
    if (status != 0) {
        std::free(s->dbStream);
        std::free(s);
        return status;
    }
    s->streamId = id;
    // From here on the id is used up, even if borrowing the buffers fails below.
    handle->streamSequence = id + 1;
    s->logHandle = -1;
    s->autoLog = -1;
    // SV_POOL_ROW_READ yields a buffer that sends rows, so a new stream starts out ready to return
    // results. stream_get_buffers switches it when the stream is to take rows in.
    status = stream_pool_buffer_get(handle, SV_POOL_ROW_READ, handle->streamSpec, &s->rowBuffer);
    if (status == 0)
        status =
            stream_pool_buffer_get(handle, SV_POOL_RASTER, handle->streamSpec, &s->rasterBuffer);
    if (status != 0) {
        // The client never learns this id: nothing of it stays behind.
        releaseStream(handle, s, true);
        std::free(s);
        return status;
    }
    s->stateId = S_default_state(handle);
    // Both flags follow the default state: 1 when there is one, 0 when its id is zero.
    s->stateSet[0] = s->stateSet[1] = s->stateId != 0 ? 1 : 0;
    // The stream joins the list after the last step that can return an error, so the failure paths
    // above have nothing to unlink. Appending at the tail keeps the list in order of creation.
    _SV_StreamRecord** tail = &handle->streams;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = s;
    handle->streamCount += 1;
    *stream = s;
    return 0;
}

// Ends the current operation but keeps the record, its id and its place in the list, so the stream
// can be used again. Its buffers go back to the pool, and stream_get_buffers fetches new ones.
int stream_close(_SV_StreamRecord* stream, LONG reset) {
    if (stream == nullptr)
        return SV_STREAM_NOT_FOUND;
    srvr_info* handle = stream->owner;
    int status = 0;
    ServerRasterQuery_free(stream);
    stream_pool_buffer_put(handle, &stream->rowBuffer);
    stream_pool_buffer_put(handle, &stream->rasterBuffer);
    // This must come before the extent update, so that the rows written here count towards it, and
    // before DB_stream_close ends the database stream's work.
    if (stream->writeMode == 1 && stream->dbStream != nullptr) {
        // Rows still buffered are written now; a failure is the close's result
        // so that no row reported as written is silently dropped.
        status = DB_stream_flush_buffered_inserts(stream->dbStream);
    }
    // What the edits added to the layer's extent is kept before the close
    // forgets it; a failure of a flush above stays the result.
    const int extent = extentUpdate(stream, "stream_close", false);
    if (status == 0)
        status = extent;
    ssa_stream_release(stream);
    sql_stream_release(stream);
    S_edit_free(stream);
    // Closed, not freed: the database stream stays attached to the record for the next use, until
    // releaseStream frees it.
    if (stream->dbStream != nullptr)
        DB_stream_close(stream->dbStream, reset != 0 ? 1 : 0, 0);
    // With this at zero, stream_check_active_table no longer counts the stream as using its table.
    stream->activeTable = 0;
    state_select_free(stream);
    stream_clear_error(stream);
    // Without a reset, the write mode, the log settings, the state filters and the row-lock
    // actions carry over to the stream's next use.
    if (reset != 0) {
        stream->writeMode = 0;
        stream->autoLog = -1;
        stream->autoLogOnly = 0;
        // The state filters as a new stream has them.
        S_stream_states_free(stream);
        // And its row-lock actions: none.
        if (stream->dbStream != nullptr) {
            db_row_lock_free(stream->dbStream);
            DB_stream_set_rowlock_mask(stream->dbStream, 0);
        }
        stream->stateId = S_default_state(handle);
        stream->stateSet[0] = stream->stateSet[1] = stream->stateId != 0 ? 1 : 0;
    }
    stream->logHandle = -1;
    // Cleared this late because extentUpdate above reads the kind to decide whether the stream
    // inserted or updated rows.
    stream->streamKind = 0;
    return status;
}

// Removes the stream for good. It leaves the list before any work that can fail, so a failed flush
// or extent update is reported but the stream is gone all the same, and a second call with the
// same id returns SV_STREAM_NOT_FOUND.
int stream_free(srvr_info* handle, LONG streamId) {
    if (handle == nullptr)
        return SV_STREAM_NOT_FOUND;
    _SV_StreamRecord* found = nullptr;
    for (_SV_StreamRecord** p = &handle->streams; *p != nullptr; p = &(*p)->next) {
        if ((*p)->streamId == streamId) {
            found = *p;
            *p = found->next;
            break;
        }
    }
    if (found == nullptr)
        return SV_STREAM_NOT_FOUND;
    int status = 0;
    // Buffered rows are written first, while the database stream still exists and before the
    // extent is worked out from the edits.
    if (found->writeMode == 1 && found->dbStream != nullptr)
        status = DB_stream_flush_buffered_inserts(found->dbStream);
    const int extent = extentUpdate(found, "stream_free", false);
    if (status == 0)
        status = extent;
    releaseStream(handle, found, true);
    std::free(found);
    handle->streamCount -= 1;
    return status;
}

// Takes down everything the connection holds for streams in a fixed order: raster query loaders,
// streams, pool entries, then the gate. It returns no status, so extent updates run quietly and
// their results are dropped.
void destroy_server_streams(srvr_info* handle) {
    if (handle == nullptr)
        return;
    // Every raster query loader stops before any stream goes.
    for (_SV_StreamRecord* q = handle->streams; q != nullptr; q = q->next)
        ServerRasterQuery_free(q);
    _SV_StreamRecord* s = handle->streams;
    handle->streams = nullptr;
    while (s != nullptr) {
        _SV_StreamRecord* next = s->next;
        // Changing the layer's extent needs the database, so it is tried only while there is a
        // connection.
        if (handle->dbConnection != nullptr)
            extentUpdate(s, "stream_free", true);
        // The buffers are not put back one by one, because the loop below frees the whole pool,
        // whether an entry is free or still marked as loaned.
        releaseStream(handle, s, false);
        std::free(s);
        s = next;
    }
    handle->streamCount = 0;
    SvPoolEntry* e = handle->bufferPool;
    handle->bufferPool = nullptr;
    while (e != nullptr) {
        SvPoolEntry* next = e->next;
        entryFree(e);
        e = next;
    }
    SV_db_gate_free(handle);
}

// Works on a local copy that is stored only after every check has passed, so a rejected request
// leaves the current settings as they were.
int set_stream_spec(srvr_info* handle, LONG spec[SV_STREAM_SPEC_COUNT]) {
    if (handle == nullptr || spec == nullptr)
        return ZE_INVALID_POINTER;
    LONG v[SV_STREAM_SPEC_COUNT];
    // Zero means "keep the current value", except for the pool size, where zero is a real choice:
    // no returned buffers are kept.
    for (int i = 0; i < SV_STREAM_SPEC_COUNT; ++i)
        v[i] = (spec[i] == 0 && i != SV_SPEC_STREAM_POOL_SIZE) ? handle->streamSpec[i] : spec[i];
    for (LONG x : v)
        if (x < 0)
            return ZE_INVALID_PARAM_VALUE;
    // Checked after the current values are filled in, so a request that gives just one of the two
    // is still caught. With a current maximum of 8192, a minimum of 16384 and a maximum of 0 is
    // refused.
    if (v[SV_SPEC_MAX_SIZE] < v[SV_SPEC_MIN_SIZE])
        return ZE_INVALID_PARAM_VALUE;
    // Sizes of buffers the server will allocate: bounded before any is made.
    if (v[SV_SPEC_MAX_SIZE] > SV_STREAM_BUFFER_LIMIT ||
        v[SV_SPEC_RASTER_BUF_SIZE] > SV_STREAM_BUFFER_LIMIT)
        return ZE_INVALID_PARAM_VALUE;
    const int limited[] = {SV_SPEC_MAX_ARRAY_SIZE, SV_SPEC_ATTRIBUTE_BYTES,
                           SV_SPEC_SHAPE_POINT_BYTES};
    // The ceiling is the configured value, not the current one, so a client that lowered a setting
    // can raise it again up to what was configured.
    for (int i : limited)
        if (v[i] > handle->configuredSpec[i])
            return SV_SPEC_EXCEEDS_DEFAULT;
    // An excessive blob setting does not fail the call: it becomes zero, a warning is logged and
    // the other settings still apply. The configured value starts at zero, so any positive request
    // ends up here.
    if (v[SV_SPEC_BLOB_BYTE] > handle->configuredSpec[SV_SPEC_BLOB_BYTE]) {
        v[SV_SPEC_BLOB_BYTE] = 0;
        ZES_print_zelerr(&handle->errorLog, 0,
                         "\nWarning: \"blob_bytes\" is an obsolete parameter.\nModification of "
                         "this parameter has been ignored.\n");
    }
    if (v[SV_SPEC_MAX_BYTES_PER_BLOB] > handle->configuredSpec[SV_SPEC_MAX_BYTES_PER_BLOB]) {
        v[SV_SPEC_MAX_BYTES_PER_BLOB] = 0;
        ZES_print_zelerr(&handle->errorLog, 0,
                         "\nWarning: \"max_bytes_per_blob\" is an obsolete parameter.\n"
                         "Modification of this parameter has been ignored.\n");
    }
    // The new sizes apply to buffers borrowed from now on. Those on loan keep theirs, and free
    // ones of another size no longer match in stream_pool_buffer_get.
    for (int i = 0; i < SV_STREAM_SPEC_COUNT; ++i)
        handle->streamSpec[i] = v[i];
    return 0;
}

// Reports whether any stream on this connection still uses the layer, through an executed query or
// through an edit. Streams of other connections are not looked at.
int stream_check_active_layers(srvr_info* handle, LONG layer_id) {
    for (const _SV_StreamRecord* s = handle->streams; s != nullptr; s = s->next) {
        // A query holds its layer from its execution on (a query only
        // defined does not: its execution then meets what became of it).
        const _ZE_LayerRecord* queried =
            s->query != nullptr && s->query->executed ? S_query_shape_layer(s) : nullptr;
        if (queried != nullptr && queried->layer_id == layer_id)
            return SV_LAYER_IN_USE;
        const SvEditStream* e = s->edit;
        if (e == nullptr || e->layers == nullptr)
            continue;
        // The layers array runs parallel to the row's columns, and a column without a layer has a
        // null entry.
        for (SHORT i = 0; i < e->row.num_columns; ++i)
            if (e->layers[i] != nullptr && e->layers[i]->layer_id == layer_id)
                return SV_LAYER_IN_USE;
    }
    return 0;
}

int stream_check_active_table(srvr_info* handle, LONG registration_id) {
    // Zero marks a stream with no active table, as stream_close leaves it. Without the test for
    // zero, an id of 0 would match every such stream.
    for (const _SV_StreamRecord* s = handle->streams; s != nullptr; s = s->next)
        if (registration_id != 0 && s->activeTable == registration_id)
            return SV_TABLE_IN_USE;
    return 0;
}
