// Streams: the record's life (create, close, free), the handle check every
// stream call starts with, the connection's pool of closed streams and of
// row buffers, the stream settings, and the return of reserved row ids.
#include <cstdio>
#include <cstring>

#include "projeng.h"
#include "rasbnd_util.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelerror.h"
#include "zelshapeapi.h"
#include "zelstream_int.h"

// Creates, closes, pools and frees client-side stream records, each the local half of a stream
// that the server knows by its id. Records hang off their connection in one list, and the row and
// raster buffers they borrow hang off it in another, so a closed stream can give its buffer back
// while its record waits for reuse. A public call first checks the handle and connection, then
// settles replies still on the wire, then talks to the server, and leaves through a common return
// function. Commands and answers share one channel, so every answer must be read in the order its
// request was sent.
ZES_STREAM_EDIT_HOOKS ZES_stream_edit_hooks = {};

namespace {

// Declared ahead because zsDestroyAll frees raster nodes before the pool section defines how. Both
// unnamed namespace blocks are the same namespace within this source, so the later definition
// matches.
void zsFreeRasterNode(ZES_POOL_NODE* n);

const char kLive[4] = {'O', 'u', 'i', 0};
const char kGone[4] = {'N', 'o', 'n', 0};

// A handle counts as live only when both marks agree: the four tag bytes, terminator included, and
// a state other than pooled. Code that retires or revives a record must therefore change the tag
// and in_use together.
bool zsLive(const _ZE_StreamRecord* s) {
    return std::memcmp(s->tag, kLive, 4) == 0 && s->in_use != ZE_STREAM_POOLED;
}

// stream_pool_size carries a flag bit, ZE_POOL_KEEP_QUERY, beside the count. The bit is masked off
// here so that it does not inflate the number of streams to keep; ZE_stream_free_API tests it
// separately.
LONG zsStreamPoolLimit(ZE_CONNECTION c) {
    return c->stream_pool_size & ~static_cast<LONG>(ZE_POOL_KEEP_QUERY);
}

int zsEncoding(ZE_CONNECTION c) {
    return CH_is_xdr_type(c->channel) ? 1 : 0;
}

bool zsInList(ZE_STREAM s) {
    for (ZE_STREAM p = s->connection->streams; p != nullptr; p = p->next)
        if (p == s)
            return true;
    return false;
}

// Walks the address of each link rather than the records, so removing the head needs no special
// case. It also clears s->next, so a caller looping over the list has to save the next record
// before the stream is removed.
void zsUnlink(ZE_STREAM s) {
    ZE_STREAM* at = &s->connection->streams;
    while (*at != nullptr && *at != s)
        at = &(*at)->next;
    if (*at == s)
        *at = s->next;
    s->next = nullptr;
}

bool zsRowBufferHasRows(ZE_STREAM s) {
    SB_BUFFER b = ZES_stream_row_buffer(s);
    return b != nullptr && !SB_is_empty(b);
}

// The buffered rows of an insert or update stream go out before it closes.
int zsFlushBeforeClose(ZE_STREAM s, bool ssa_too) {
    // Closing passes ssa_too and so also flushes an SSA operation, while deleting flushes just
    // inserts and updates. Without an installed flush hook, or with no rows waiting, this is a
    // successful no-op.
    bool kind = s->operation == STREAM_INSERT_ROW || s->operation == STREAM_UPDATE_ROW ||
                (ssa_too && s->operation == STREAM_SSA_OPERATION);
    if (!kind || !s->buffered_write || s->status != STREAM_EXECUTE || !zsRowBufferHasRows(s) ||
        ZES_stream_edit_hooks.flush_buffered_writes == nullptr)
        return 0;
    int rc = ZES_stream_edit_hooks.flush_buffered_writes(s);
    // Only a network failure is passed on and stops the close. Any other flush error is dropped
    // here, so rows the server rejects do not keep the stream open.
    return rc == ZE_NET_FAILURE ? rc : 0;
}

void zsReleaseEdit(ZE_STREAM s) {
    if (s->edit != nullptr && ZES_stream_edit_hooks.release != nullptr)
        ZES_stream_edit_hooks.release(s);
    s->edit = nullptr;
}

// Frees what the record owns and then the record itself. It neither unlinks the record nor returns
// its pool buffers, so callers do both first or, as zsDestroyAll does, discard the whole list and
// pool. The kept results are dropped separately because ZES_stream_free_results lets go of them
// only when a kept row is ready.
void zsFreeRecord(ZE_STREAM s) {
    ZES_stream_free_results(s);
    ZES_stream_drop_kept_results(s);
    ZES_free(s->row.masks);
    s->row.masks = nullptr;
    s->row.num_masks = 0;
    zsReleaseEdit(s);
    ZES_stream_free_output_coordref(s);
    if (s->project_work != nullptr)
        ZES_shape_free(s->project_work);
    ZES_free(s->text_work);
    std::memcpy(s->tag, kGone, 4);
    ZES_free(s);
}

// Deletes the stream on the server and frees the record; the record stays
// (in use) when the server refuses.
int S_free_stream(ZE_STREAM s) {
    if (!zsInList(s))
        return ZE_INVALID_STREAM;
    int rc = zsFlushBeforeClose(s, false);
    if (rc != 0)
        return rc;
    ZE_CONNECTION c = s->connection;
    LONG status = 0;
    if (ZES_srvr_command(c->channel, ZEL_CMD_DeleteStream) != 0 ||
        CH_write_long(c->channel, s->id) != 0 || CH_read_long(c->channel, &status) != 0)
        return ZE_NET_FAILURE;
    // Reserved ids go back only after the DeleteStream answer has been read, so the two exchanges
    // do not mix on the channel. This also happens before status is examined, so a refused delete
    // still returns the ids.
    if (ZES_stream_return_rowids(s) != 0)
        return ZE_NET_FAILURE;
    if (status != 0)
        return status;
    // From here the server has let the stream go. The buffers return to the pool while the record
    // still holds their pointers; pooled streams reach this point with a null row_buffer, which
    // ZES_pool_buffer_put ignores.
    zsUnlink(s);
    ZES_pool_buffer_put(c, &s->row_buffer);
    ZES_pool_buffer_put(c, &s->raster_buffer);
    zsFreeRecord(s);
    return 0;
}

// A CloseStream answer read after the close returned: a failure is the
// connection's last error (the stream's own error belongs to the calls made
// on it since).
int zsReadCloseAnswer(ZE_CONNECTION c, void*) {
    LONG status = 0;
    if (CH_read_long(c->channel, &status) != 0)
        status = ZE_NET_FAILURE;
    if (status != 0) {
        c->last_error.zel_error = status;
        ZE_error_get_stringW(status, c->last_error.err_msg1);
        ZES_account_result(c, status);
    }
    return status;
}

// Closes the stream on the server and releases its per-query state; the
// local state goes whatever the server answers.
int S_stream_close(ZE_STREAM s, BOOL reset) {
    ZES_stream_clear_error(s);
    // The reply to an early buffer request and any read-ahead are dealt with before anything new
    // is sent, because their data precedes the close answer on the same channel.
    ZES_stream_settle_first_buffer(s);
    ZES_stream_drop_ahead(s);
    int rc = zsFlushBeforeClose(s, true);
    if (rc != 0)
        return rc;
    // Must run before the state below is torn down: it decides from the status, the operation and
    // the column definitions whether ids are outstanding, and all three may be changed or released
    // further on.
    if (ZES_stream_return_rowids(s) != 0)
        return ZE_NET_FAILURE;
    ZE_CONNECTION c = s->connection;
    // The outcome is remembered instead of returned at once, so a failed send still releases the
    // buffers and results below. ZE_NET_FAILURE is reported only after the local cleanup.
    bool sent = ZES_srvr_command(c->channel, ZEL_CMD_CloseStream) == 0 &&
                CH_write_long(c->channel, s->id) == 0 &&
                CH_write_long(c->channel, reset ? 1 : 0) == 0;
    ZES_pool_buffer_put(c, &s->row_buffer);
    ZES_pool_buffer_put(c, &s->raster_buffer);
    // Keeping has to come before freeing. When the results qualify, their pointers are moved to
    // the kept_ fields and cleared in the row, so the free that follows finds nothing there;
    // otherwise it releases them as usual. Keeping also resets kept_row_ready, without which the
    // free would drop what was just kept.
    ZES_stream_keep_results(s);
    ZES_stream_free_results(s);
    zsReleaseEdit(s);
    // A reset returns the record to its state after creation. Without it the operation, the column
    // masks and the output coordinate reference survive, and only a stream that was in some active
    // state becomes STREAM_CLOSED.
    if (reset) {
        s->status = STREAM_INACTIVE;
        s->operation = STREAM_NONE;
        s->buffered_write = 0;
        ZES_free(s->row.masks);
        s->row.masks = nullptr;
        s->row.num_masks = 0;
        s->logfile_only = 0;
        ZES_stream_free_output_coordref(s);
    } else if (s->status != STREAM_INACTIVE) {
        s->status = STREAM_CLOSED;
    }
    s->file_info = nullptr;
    s->ssa_filter_set = 0;
    s->prefetched = ZS_FIRST_BUFFER_NONE;
    // When the deferred reply is accepted, success here means only that the request left; the
    // server's verdict arrives later through zsReadCloseAnswer. If it cannot be deferred, the
    // answer is read on the spot and returned to the caller.
    if (!sent)
        return ZE_NET_FAILURE;
    // The answer can only report what the caller can no longer act on (the
    // stream is closed here whatever it says): the request goes out at once,
    // so that the server ends the statement now, and the connection reads
    // the answer before the next one.
    if (ZES_defer_reply(c, zsReadCloseAnswer, nullptr) == 0)
        return CH_flush(c->channel) == 0 ? 0 : static_cast<int>(ZE_NET_FAILURE);
    LONG status = 0;
    if (CH_read_long(c->channel, &status) != 0)
        return ZE_NET_FAILURE;
    return status;
}

void zsDestroyAll(ZE_CONNECTION c) {
    if (c == nullptr)
        return;
    // Nothing more is read: the replies left unread go with the connection.
    c->pending_reply_count = 0;
    // The pool is emptied before the records. Buffers in use sit in this same list, so one walk
    // frees lent and idle ones alike, and the records' pointers to them are then cleared below
    // rather than returned.
    for (ZES_POOL_NODE* n = c->buffer_pool; n != nullptr;) {
        ZES_POOL_NODE* next = n->next;
        if (n->kind == ZE_POOL_FREE_RASTER || n->kind == ZE_POOL_RASTER_IN_USE) {
            zsFreeRasterNode(n);
        } else {
            SB_free(n->row);
            ZES_free(n);
        }
        n = next;
    }
    c->buffer_pool = nullptr;
    for (ZE_STREAM s = c->streams; s != nullptr;) {
        ZE_STREAM next = s->next;
        s->row_buffer = nullptr; // freed with the pool
        s->ahead_buffer = nullptr;
        s->ahead = ZS_AHEAD_NONE;
        s->raster_buffer = nullptr;
        zsFreeRecord(s);
        s = next;
    }
    c->streams = nullptr;
}

// The connection's side of the stream record (zelstream.h).
struct ZsAccessRegistration {
    // Runs during static initialisation through the object declared with the type, filling a table
    // of functions through which other code reaches stream records. The lambdas capture nothing,
    // which is what lets them convert to plain function pointers.
    ZsAccessRegistration() {
        ZES_STREAM_ACCESS& a = ZES_stream_access;
        a.check = [](ZE_STREAM s, int lock) { return lock ? ZES_stream_ok(s) : ZES_stream_okA(s); };
        a.connection = [](ZE_STREAM s) { return s->connection; };
        a.error = [](ZE_STREAM s) { return &s->error; };
        a.error_extent = [](ZE_STREAM s) { return &s->error_extent; };
        a.id = [](ZE_STREAM s) { return s->id; };
        a.operation = [](ZE_STREAM s) { return s->operation; };
        a.status = [](ZE_STREAM s) { return s->status; };
        a.buffered_write = [](ZE_STREAM s) { return static_cast<int>(s->buffered_write); };
        // Serves as both start and step of a list walk: a null stream yields the connection's
        // first record, any other yields its successor.
        a.next = [](ZE_CONNECTION c, ZE_STREAM s) { return s == nullptr ? c->streams : s->next; };
        a.flush_buffered_writes = [](ZE_STREAM s) {
            return ZES_stream_edit_hooks.flush_buffered_writes != nullptr
                       ? ZES_stream_edit_hooks.flush_buffered_writes(s)
                       : 0;
        };
        a.reset_row_buffer = [](ZE_STREAM s) {
            SB_BUFFER b = ZES_stream_row_buffer(s);
            if (b != nullptr)
                SB_reset(b);
        };
        a.return_rowids = ZES_stream_return_rowids;
        a.invalidshape_mode = [](ZE_STREAM s) { return &s->invalidshape_mode; };
        a.destroy_streams = zsDestroyAll;
    }
} g_zsAccessRegistration;

} // namespace

// ---- Checks ---------------------------------------------------------------------------

int ZES_stream_ok_late(ZE_STREAM s) {
    if (s == nullptr)
        return ZE_INVALID_POINTER;
    if (!zsLive(s))
        return ZE_INVALID_STREAM;
    return ZES_connection_ok(s->connection);
}

int ZES_stream_ok(ZE_STREAM s) {
    int rc = ZES_stream_ok_late(s);
    if (rc != 0)
        return rc;
    // A definition whose answer is still on the wire: its failure is the
    // answer to this call.
    if ((s->define_late | s->constraints_late | s->define_late_rc | s->constraints_late_rc) == 0)
        return 0;
    rc = ZES_stream_settle_definition(s);
    // The connection check has already succeeded at this point, so a failure leaves through
    // ZES_stream_leave instead of returning directly like the checks above.
    return rc != 0 ? ZES_stream_leave(s, rc, 1) : 0;
}

// The variant the access table picks when its lock argument is zero. It applies the same handle
// tests but asks ZES_connection_okA about the connection, and it does not settle a late
// definition.
int ZES_stream_okA(ZE_STREAM s) {
    if (s == nullptr)
        return ZE_INVALID_POINTER;
    if (!zsLive(s))
        return ZE_INVALID_STREAM;
    return ZES_connection_okA(s->connection);
}

int ZES_num_streams_in_pool(ZE_CONNECTION c, LONG* count) {
    if (c == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    for (ZE_STREAM s = c->streams; s != nullptr; s = s->next)
        if (s->in_use == ZE_STREAM_POOLED)
            ++*count;
    return 0;
}

// ---- Buffer pool ----------------------------------------------------------------------

namespace {

void zsFreeRasterNode(ZES_POOL_NODE* n) {
    RasterQuery_free(n);
    ZelRasterBuffer* b = static_cast<ZelRasterBuffer*>(n->raster);
    RB_free(&b);
    ZES_free(n);
}

// Reuses an idle raster buffer only when its size equals the requested one exactly; a larger one
// is passed over. A new node joins the list only after its buffer was initialised, so a failure
// leaves the pool unchanged.
int zsRasterNode(ZE_CONNECTION c, const ZE_STREAM_SPEC* spec, ZES_POOL_NODE** node) {
    for (ZES_POOL_NODE* n = c->buffer_pool; n != nullptr; n = n->next) {
        if (n->kind != ZE_POOL_FREE_RASTER || RB_get_buffer_size(static_cast<ZelRasterBuffer*>(
                                                  n->raster)) != spec->raster_buffer_size)
            continue;
        n->kind = ZE_POOL_RASTER_IN_USE;
        *node = n;
        return 0;
    }
    ZES_POOL_NODE* n = static_cast<ZES_POOL_NODE*>(ZES_calloc(1, sizeof(ZES_POOL_NODE)));
    if (n == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZelRasterBuffer* b = nullptr;
    const LONG size = spec->raster_buffer_size > 0 ? spec->raster_buffer_size : 0;
    if (RB_init(&b, static_cast<unsigned long>(size), c->channel, nullptr) != 0) {
        ZES_free(n);
        return ZE_OUT_OF_CLMEM;
    }
    n->raster = b;
    n->kind = ZE_POOL_RASTER_IN_USE;
    n->next = c->buffer_pool;
    c->buffer_pool = n;
    *node = n;
    return 0;
}

void zsPutRasterNode(ZE_CONNECTION c, ZES_POOL_NODE** node) {
    ZES_POOL_NODE* n = *node;
    *node = nullptr;
    // The node being returned is still marked in use, so it is not part of this count. With a
    // stream_pool_size of 2, it is kept when one raster buffer is already free and destroyed when
    // two are.
    LONG free_nodes = 0;
    for (ZES_POOL_NODE* p = c->buffer_pool; p != nullptr; p = p->next)
        if (p->kind == ZE_POOL_FREE_RASTER)
            ++free_nodes;
    RasterQuery_free(n);
    if (free_nodes < c->stream_pool_size) {
        RB_reset(static_cast<ZelRasterBuffer*>(n->raster));
        n->kind = ZE_POOL_FREE_RASTER;
        return;
    }
    ZES_POOL_NODE** at = &c->buffer_pool;
    while (*at != nullptr && *at != n)
        at = &(*at)->next;
    if (*at == n)
        *at = n->next;
    zsFreeRasterNode(n);
}

} // namespace

// Lends a buffer and leaves its node in the pool list, marked in use. On failure *node is not
// written, so a caller's null pointer stays null and the call can be repeated.
int ZES_pool_buffer_get(ZE_CONNECTION c, int type, const ZE_STREAM_SPEC* spec,
                        ZES_POOL_NODE** node) {
    if (c == nullptr || spec == nullptr || node == nullptr)
        return ZE_INVALID_POINTER;
    if (type == ZE_POOL_WANT_RASTER)
        return zsRasterNode(c, spec, node);
    if (type != ZE_POOL_WANT_WRITE_ROW && type != ZE_POOL_WANT_READ_ROW)
        return ZE_INVALID_PARAM_VALUE;
    const int mode = type == ZE_POOL_WANT_READ_ROW ? SB_READ_BUFFER : SB_WRITE_BUFFER;
    for (ZES_POOL_NODE* n = c->buffer_pool; n != nullptr; n = n->next) {
        if (n->kind != ZE_POOL_FREE_ROW)
            continue;
        // An idle row buffer fits only if all three sizes match. Direction does not matter, since
        // SB_set_type switches the buffer to reading or writing before it is lent; one last used
        // for inserts can serve a query.
        LONG mn = 0, mx = 0, mo = 0, enc = 0;
        SB_info(n->row, &mn, &mx, &mo, &enc);
        if (mn != spec->min_size || mx != spec->max_size || mo != spec->min_objects)
            continue;
        int rc = SB_set_type(n->row, mode);
        if (rc != 0)
            return rc;
        n->kind = ZE_POOL_ROW_IN_USE;
        *node = n;
        return 0;
    }
    ZES_POOL_NODE* n = static_cast<ZES_POOL_NODE*>(ZES_calloc(1, sizeof(ZES_POOL_NODE)));
    if (n == nullptr)
        return ZE_OUT_OF_CLMEM;
    int rc = SB_init(mode, spec->min_size, spec->max_size, spec->min_objects, zsEncoding(c),
                     c->channel, &n->row);
    if (rc != 0) {
        ZES_free(n);
        return ZES_client_code(rc);
    }
    n->kind = ZE_POOL_ROW_IN_USE;
    n->next = c->buffer_pool;
    c->buffer_pool = n;
    *node = n;
    return 0;
}

// Takes back either kind of buffer and clears the caller's pointer, so returning twice through the
// same pointer does nothing the second time. A node that is not marked in use is left alone, and
// so is the pointer to it.
void ZES_pool_buffer_put(ZE_CONNECTION c, ZES_POOL_NODE** node) {
    if (c == nullptr || node == nullptr || *node == nullptr)
        return;
    ZES_POOL_NODE* n = *node;
    if (n->kind == ZE_POOL_RASTER_IN_USE) {
        zsPutRasterNode(c, node);
        return;
    }
    if (n->kind != ZE_POOL_ROW_IN_USE)
        return;
    LONG free_nodes = 0;
    for (ZES_POOL_NODE* p = c->buffer_pool; p != nullptr; p = p->next)
        if (p->kind == ZE_POOL_FREE_ROW)
            ++free_nodes;
    *node = nullptr;
    // Row buffers are counted apart from raster buffers, so each kind may fill its own share of
    // idle nodes. A kept buffer is reset first, so that its old rows do not reach the next
    // borrower.
    if (free_nodes < c->stream_pool_size) {
        SB_reset(n->row);
        n->kind = ZE_POOL_FREE_ROW;
        return;
    }
    ZES_POOL_NODE** at = &c->buffer_pool;
    while (*at != nullptr && *at != n)
        at = &(*at)->next;
    if (*at == n)
        *at = n->next;
    SB_free(n->row);
    ZES_free(n);
}

// A stream that already holds a row buffer keeps it and only changes its direction; otherwise one
// matching the stream's own spec is borrowed.
int ZES_stream_get_buffers(ZE_STREAM s, int mode) {
    if (s->row_buffer != nullptr) {
        int rc = SB_set_type(s->row_buffer->row, mode);
        return rc == -1 ? 0 : rc;
    }
    return ZES_pool_buffer_get(
        s->connection, mode == SB_READ_BUFFER ? ZE_POOL_WANT_READ_ROW : ZE_POOL_WANT_WRITE_ROW,
        &s->spec, &s->row_buffer);
}

int ZES_stream_raster_buffer(ZE_STREAM s) {
    if (s->raster_buffer != nullptr)
        return 0;
    return ZES_pool_buffer_get(s->connection, ZE_POOL_WANT_RASTER, &s->spec, &s->raster_buffer);
}

int ZES_stream_return_rowids(ZE_STREAM s) {
    if ((s->status != STREAM_INITIALIZE && s->status != STREAM_EXECUTE) ||
        s->operation != STREAM_INSERT_ROW || s->rowid_registration == 0 || s->rowids_left == 0 ||
        s->next_rowid == 0)
        return 0;
    // Ids go back only if some column has its row ids assigned by the engine. The test needs
    // column_defs, so it finds nothing once the results have been freed.
    bool engine_ids = false;
    for (SHORT i = 0; i < s->row.num_columns && s->row.column_defs != nullptr; ++i)
        if (s->row.column_defs[i].row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL)
            engine_ids = true;
    if (!engine_ids)
        return 0;
    ZES_CHANNEL* ch = s->connection->channel;
    LONG status = 0;
    // Sends the registration, how many ids are left and the first unused one: with next_rowid 101
    // and 5 left, the server receives 5 and then 101. The status is read to keep the channel in
    // step, and its value does not affect the result.
    if (ZES_srvr_command(ch, ZEL_CMD_RowIdsReturnRange) != 0 ||
        CH_write_long(ch, s->rowid_registration) != 0 || CH_write_long(ch, s->rowids_left) != 0 ||
        CH_write_ulong(ch, s->next_rowid) != 0 || CH_read_long(ch, &status) != 0)
        return ZE_NET_FAILURE;
    // Clearing these makes a second call return at once without traffic, for instance when a
    // stream is closed and later deleted. After a network failure they keep their values.
    s->rowid_registration = 0;
    s->rowids_left = 0;
    s->next_rowid = 0;
    return 0;
}

int ZES_destroy_streams(ZE_STREAM first) {
    if (first != nullptr)
        zsDestroyAll(first->connection);
    return 0;
}

void ZES_stream_settle_first_buffer(ZE_STREAM s) {
    if (s->prefetched != ZS_FIRST_BUFFER_ASKED)
        return;
    ZES_read_pending_replies(s->connection);
    // Unread (the channel failed before it): nothing of it is kept.
    if (s->prefetched == ZS_FIRST_BUFFER_ASKED)
        s->prefetched = ZS_FIRST_BUFFER_NONE;
}

void ZES_stream_free_results(ZE_STREAM s) {
    ZES_stream_settle_first_buffer(s);
    ZES_stream_drop_ahead(s);
    // A kept row waiting for these results' execution goes with them.
    if (s->kept_row_ready)
        ZES_stream_drop_kept_results(s);
    STREAM_ROW& r = s->row;
    // Nothing held (a closed stream's next definition): nothing to free.
    if (r.column_defs == nullptr && r.values == nullptr && r.value_storage == nullptr &&
        r.indicators == nullptr && s->column_block == nullptr && s->coordrefs == nullptr &&
        s->basic_coordrefs == nullptr && r.shape_flags == nullptr &&
        s->precision_flags == nullptr && r.parameter_values == nullptr &&
        r.parameter_descs == nullptr && s->bind_info == nullptr) {
        r.num_columns = 0;
        r.num_parameters = 0;
        return;
    }
    // The coordinate references are objects of their own and are freed one by one in either
    // layout. The arrays pointing to them are freed here only when no column_block exists;
    // otherwise they lie inside that block. The loop needs num_columns, which is therefore zeroed
    // later.
    for (SG_COORDREF** refs : {&s->coordrefs, &s->basic_coordrefs}) {
        if (*refs == nullptr)
            continue;
        for (SHORT i = 0; i < s->row.num_columns; ++i)
            if ((*refs)[i] != nullptr)
                SgCoordRefFree((*refs)[i]);
        if (s->column_block == nullptr)
            ZES_free(*refs);
        *refs = nullptr;
    }
    ZES_free_row_pointers(&s->row);
    ZES_free(s->row.column_defs);
    s->row.column_defs = nullptr;
    s->row.num_columns = 0;
    // The same ownership rule covers shape_flags, precision_flags and bind_info: with a
    // column_block they are parts of it and go in the single free at the end, without one they are
    // separate allocations. Freeing a part on its own would corrupt the heap.
    if (s->column_block == nullptr) {
        ZES_free(s->row.shape_flags);
        ZES_free(s->precision_flags);
    }
    s->row.shape_flags = nullptr;
    s->precision_flags = nullptr;
    // Each parameter may own a converted value, so these go before the array that holds their
    // pointers and before num_parameters is zeroed.
    if (s->row.parameter_values != nullptr)
        for (SHORT i = 0; i < s->row.num_parameters; ++i)
            ZES_free(s->row.parameter_values[i].converted);
    ZES_free(s->row.parameter_values);
    ZES_free(s->row.parameter_descs);
    s->row.parameter_values = nullptr;
    s->row.parameter_descs = nullptr;
    s->row.num_parameters = 0;
    if (s->column_block == nullptr)
        ZES_free(s->bind_info);
    s->bind_info = nullptr;
    ZES_free(s->column_block);
    s->column_block = nullptr;
}

namespace {

// A column whose value the row's storage holds in its own block alone,
// freed with it (no shape, large value, raster or document inside).
bool zsPlainColumn(LONG type) {
    switch (type) {
    case ZE_INT16_TYPE:
    case ZE_INT32_TYPE:
    case ZE_INT64_TYPE:
    case ZE_FLOAT32_TYPE:
    case ZE_FLOAT64_TYPE:
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE:
    case ZE_DATE_TYPE:
    case ZE_UUID_TYPE:
        return true;
    default:
        return false;
    }
}

} // namespace

// Sets a layer query's column definitions and row storage aside instead of freeing them. Whatever
// was kept earlier is dropped first, even if the present results turn out not to qualify, so at
// most one set is held.
void ZES_stream_keep_results(ZE_STREAM s) {
    ZES_stream_drop_kept_results(s);
    STREAM_ROW& r = s->row;
    const SHORT n = r.num_columns;
    // Requires the row's three arrays to share one allocation. With n = 3, values fills slots 0 to
    // 2, value_storage starts at slot 3 and the indicators at slot 6. The single pointer kept_row
    // then reaches all of them, and freeing it releases them together.
    if (s->operation != STREAM_LAYER_QUERY || n <= 0 || r.column_defs == nullptr ||
        s->column_block == nullptr || r.values == nullptr || r.value_storage != r.values + n ||
        r.indicators != reinterpret_cast<SHORT*>(r.values + 2 * n))
        return;
    for (SHORT i = 0; i < n; ++i)
        if (!zsPlainColumn(r.column_defs[i].zel_type) || r.value_storage[i] == nullptr)
            return;
    s->kept_columns = n;
    s->kept_column_defs = r.column_defs;
    s->kept_column_block = s->column_block;
    s->kept_row = r.values;
    // Ownership has moved, so every pointer into the kept memory is cleared. One left behind would
    // let ZES_stream_free_results release memory that the kept_ fields still refer to.
    r.column_defs = nullptr;
    r.num_columns = 0;
    r.values = nullptr;
    r.value_storage = nullptr;
    r.indicators = nullptr;
    r.shape_flags = nullptr;
    s->column_block = nullptr;
    s->coordrefs = nullptr;
    s->basic_coordrefs = nullptr;
    s->bind_info = nullptr;
    s->precision_flags = nullptr;
}

void ZES_stream_drop_kept_results(ZE_STREAM s) {
    if (s->kept_columns == 0 && s->kept_column_defs == nullptr && s->kept_column_block == nullptr) {
        s->kept_row_ready = 0;
        return;
    }
    if (s->kept_row != nullptr) {
        // Finds the storage pointers by the layout checked when the row was kept: they follow the
        // first kept_columns slots. Each value block is freed before the array listing it.
        void** storage = s->kept_row + s->kept_columns;
        for (SHORT i = 0; i < s->kept_columns; ++i)
            ZES_free(storage[i]);
        ZES_free(s->kept_row);
    }
    ZES_free(s->kept_column_defs);
    ZES_free(s->kept_column_block);
    s->kept_columns = 0;
    s->kept_column_defs = nullptr;
    s->kept_column_block = nullptr;
    s->kept_row = nullptr;
    s->kept_row_ready = 0;
}

void ZES_stream_free_output_coordref(ZE_STREAM s) {
    if (s->output_coordref != nullptr)
        SgCoordRefFree(s->output_coordref);
    if (s->output_geogtran != nullptr)
        pe_geogtran_del(s->output_geogtran);
    s->output_coordref = nullptr;
    s->output_geogtran = nullptr;
}

// Grows the work buffer and never shrinks it; units counts WCHARs, not bytes. The record is
// replaced only after the allocation succeeds, so on failure the old pointer and size still belong
// together.
int ZES_stream_text_work(ZE_STREAM s, size_t units) {
    if (units <= s->text_work_units)
        return 0;
    WCHAR* w = static_cast<WCHAR*>(ZES_realloc(s->text_work, units * sizeof(WCHAR)));
    if (w == nullptr)
        return ZE_OUT_OF_CLMEM;
    s->text_work = w;
    s->text_work_units = units;
    return 0;
}

// ---- Public calls ---------------------------------------------------------------------

namespace {

// The opening of a connection call with one output: the connection's check
// (which takes its lock), its error cleared, the output present. 0, or the
// call's result.
int zsOpen(ZE_CONNECTION c, const void* output) {
    int rc = ZES_connection_ok(c);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(c);
    return output == nullptr ? ZES_connection_return(c, ZE_INVALID_POINTER, 1) : 0;
}

} // namespace

int ZE_stream_create_API(ZE_CONNECTION c, ZE_STREAM* stream) {
    int rc = zsOpen(c, stream);
    if (rc != 0)
        return rc;
    *stream = nullptr;
    for (ZE_STREAM s = c->streams; s != nullptr; s = s->next) {
        if (s->in_use != ZE_STREAM_POOLED)
            continue;
        // Only the first pooled record is tried. If no buffer can be had it stays pooled and the
        // error is returned. On success it is live again without a command, because the server
        // still has the stream under the same id.
        rc = ZES_pool_buffer_get(c, ZE_POOL_WANT_READ_ROW, &s->spec, &s->row_buffer);
        if (rc == 0) {
            s->in_use = ZE_STREAM_IN_USE;
            std::memcpy(s->tag, kLive, 4);
            std::memset(&s->error, 0, sizeof s->error);
            *stream = s;
        }
        return ZES_connection_return(c, rc, 1);
    }
    ZES_CHANNEL* ch = c->channel;
    LONG id = 0;
    if (ZES_srvr_command(ch, ZEL_CMD_CreateStream) != 0 || CH_read_long(ch, &id) != 0)
        return ZES_connection_return(c, ZE_NET_FAILURE, 1);
    // The server answers with either an id of at least 1 or a code below that, and in the second
    // case no stream settings follow on the channel.
    if (id < 1)
        return ZES_connection_return(c, id, 1);
    // Zero-initialised because the older protocol does not send a raster buffer size; the field
    // then stays 0.
    ZE_STREAM_SPEC spec{};
    if (CH_read_long(ch, &spec.min_size) != 0 || CH_read_long(ch, &spec.max_size) != 0 ||
        CH_read_long(ch, &spec.min_objects) != 0 ||
        (!CH_check_zel30_protocol(ch) && CH_read_long(ch, &spec.raster_buffer_size) != 0))
        return ZES_connection_return(c, ZE_NET_FAILURE, 1);
    ZE_STREAM s = static_cast<ZE_STREAM>(ZES_calloc(1, sizeof(_ZE_StreamRecord)));
    if (s == nullptr) {
        std::perror("MALLOC stream structure");
        return ZES_connection_return(c, ZE_OUT_OF_CLMEM, 1);
    }
    s->id = id;
    s->connection = c;
    s->spec = spec;
    // Appended at the tail, so the list keeps creation order. The record is linked before its
    // buffer is obtained, which is why the failure path below can leave it in the list as pooled.
    ZE_STREAM* at = &c->streams;
    while (*at != nullptr)
        at = &(*at)->next;
    *at = s;
    s->status = STREAM_INACTIVE;
    s->operation = STREAM_NONE;
    rc = ZES_pool_buffer_get(c, ZE_POOL_WANT_READ_ROW, &s->spec, &s->row_buffer);
    if (rc != 0) {
        // Kept for the next create, which tries again without a command.
        std::memcpy(s->tag, kGone, 4);
        s->in_use = ZE_STREAM_POOLED;
        return ZES_connection_return(c, rc, 1);
    }
    std::memcpy(s->tag, kLive, 4);
    s->in_use = ZE_STREAM_IN_USE;
    *stream = s;
    return ZES_connection_return(c, 0, 1);
}

int ZE_stream_free_API(ZE_STREAM s) {
    int rc = ZES_stream_ok_late(s);
    if (rc != 0)
        return rc;
    // A definition the stream no longer needs: its answer is read and
    // dropped with it.
    ZES_stream_settle_definition(s);
    ZE_CONNECTION c = s->connection;
    // Set when the connection's stream settings changed after this stream was made. Its buffer
    // sizes are those of the old settings, so it is deleted whatever room the pool has.
    if (s->in_use == ZE_STREAM_DELETE_ON_FREE)
        return ZES_connection_return(c, S_free_stream(s), 1);
    LONG pooled = 0;
    ZES_num_streams_in_pool(c, &pooled);
    if (pooled <= zsStreamPoolLimit(c)) {
        // With ZE_POOL_KEEP_QUERY set, the close does not reset, so the pooled record retains its
        // operation and masks. The record is pooled even when the close reports an error, and the
        // caller still gets that error.
        rc = S_stream_close(s, (c->stream_pool_size & ZE_POOL_KEEP_QUERY) ? 0 : 1);
        s->in_use = ZE_STREAM_POOLED;
        std::memcpy(s->tag, kGone, 4);
        return ZES_connection_return(c, rc, 1);
    }
    // Returns through the connection saved in c, since s no longer exists after a successful
    // delete and must not be touched.
    return ZES_connection_return(c, S_free_stream(s), 1);
}

int ZE_stream_close_API(ZE_STREAM s, BOOL reset) {
    int rc = ZES_stream_ok_late(s);
    if (rc == 0)
        ZES_stream_settle_definition(s); // read and dropped with the query
    // A record in its connection's pool keeps the refusal as its error.
    if (rc == ZE_INVALID_STREAM && std::memcmp(s->tag, kGone, 4) == 0 &&
        s->in_use == ZE_STREAM_POOLED && s->connection != nullptr && zsInList(s)) {
        s->error.zel_error = rc;
        ZE_error_get_stringW(rc, s->error.err_msg1);
        s->error_extent = sizeof s->error;
    }
    if (rc != 0)
        return rc;
    return ZES_stream_leave(s, S_stream_close(s, reset), 1);
}

int ZE_stream_get_connection_API(ZE_STREAM s, ZE_CONNECTION* connection) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    if (connection == nullptr)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    *connection = s->connection;
    return ZES_stream_leave(s, 0, 1);
}

int ZE_stream_in_progress_API(ZE_STREAM s, BOOL* in_progress) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    if (in_progress == nullptr)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    *in_progress = s->status > STREAM_INACTIVE ? 1 : 0;
    return ZES_stream_leave(s, 0, 1);
}

int ZE_connection_set_stream_spec_API(ZE_CONNECTION c, const ZE_STREAM_SPEC* spec) {
    int rc = zsOpen(c, spec);
    if (rc != 0)
        return rc;
    ZES_CHANNEL* ch = c->channel;
    const LONG first[8] = {spec->min_size,       spec->max_size,          spec->min_objects,
                           spec->max_array_size, spec->attribute_bytes,   spec->shape_point_bytes,
                           spec->blob_byte,      spec->max_bytes_per_blob};
    bool ok = ZES_srvr_command(ch, ZEL_CMD_SetStreamSpec) == 0;
    // Once ok is false the && skips the remaining channel calls, so nothing more is written or
    // read after the first failure.
    for (LONG v : first)
        ok = ok && CH_write_long(ch, v) == 0;
    LONG status = 0;
    if (CH_check_zel30_protocol(ch)) {
        // The older protocol carries neither of the last two settings, so they are not sent, and
        // the connection's pool size becomes 0.
        c->stream_pool_size = 0;
    } else {
        ok = ok && CH_write_long(ch, spec->stream_pool_size) == 0;
        c->stream_pool_size = spec->stream_pool_size;
        ok = ok && CH_write_long(ch, spec->raster_buffer_size) == 0;
    }
    ok = ok && CH_read_long(ch, &status) == 0;
    if (!ok)
        return ZES_connection_return(c, ZE_NET_FAILURE, 1);
    // Streams made under the old settings are not pooled again.
    for (ZE_STREAM s = c->streams; s != nullptr;) {
        // Saved first because deleting a pooled stream unlinks and frees it. Streams in use are
        // only marked and go when their owner frees them; a refusal to delete a pooled one is
        // passed over, and just a network failure ends the loop.
        ZE_STREAM next = s->next;
        if (s->in_use != ZE_STREAM_POOLED) {
            s->in_use = ZE_STREAM_DELETE_ON_FREE;
        } else {
            rc = S_free_stream(s);
            if (rc == ZE_NET_FAILURE)
                return ZES_connection_return(c, rc, 1);
        }
        s = next;
    }
    return ZES_connection_return(c, status, 1);
}

int ZE_connection_get_stream_spec_API(ZE_CONNECTION c, ZE_STREAM_SPEC* spec) {
    int rc = zsOpen(c, spec);
    if (rc != 0)
        return rc;
    ZES_CHANNEL* ch = c->channel;
    // The ten values are matched to ZE_STREAM_SPEC purely by position in the initialiser, so
    // reordering the struct's members would silently assign them to the wrong fields. The caller's
    // struct is written only after all ten have arrived.
    LONG v[10] = {0};
    bool ok = ZES_srvr_command(ch, ZEL_CMD_GetStreamSpec) == 0;
    for (LONG& x : v)
        ok = ok && CH_read_long(ch, &x) == 0;
    if (!ok)
        return ZES_connection_return(c, ZE_NET_FAILURE, 1);
    *spec = ZE_STREAM_SPEC{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
    return ZES_connection_return(c, 0, 1);
}

// The public entries that pass their arguments unchanged (the traced ones
// are made in clsql_trace.cpp).
#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
// Expands to nothing, so a traced entry listed in the header does not get a second definition
// here.
#define ZEL_TRACED_ENTRY(type, name, impl, tname, params, args, rows)
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelstream_entries.h"
#undef ZEL_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_API_ENTRY
