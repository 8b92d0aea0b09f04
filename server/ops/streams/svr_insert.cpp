// Edit streams on the server: column set-up and row intake, insert streams,
// write mode and flush (see svr_insert.h).

#include "svr_insert.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "svr_buf.h"
#include "svr_edit_state.h"
#include "svr_layer.h"
#include "svr_rasbnd_util_insert.h"
#include "svr_raster.h"
#include "svr_registry.h"
#include "svr_ssa.h"
#include "svr_state_select.h"
#include "svr_xml.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrasterapi.h"
#include "zelshape.h"
#include "zelshapewire.h"
#include "zelsock.h"
#include "zelstrmbuf.h"
#include "zelwstr.h"

namespace {

using namespace sv_edit;

// A large value held in memory is at most this long; a longer one is read
// and dropped, and the row fails with -66.
enum : LONG { kBlobMemoryLimit = 256 * 1024 * 1024 };

// These three types keep their value in a ZE_BLOB_INFO. XML is left out because its value is a
// ZE_XMLDOC, which the code below tests for and frees separately.
bool isLong(LONG type) {
    return type == ZE_BLOB_TYPE || type == ZE_CLOB_TYPE || type == ZE_NCLOB_TYPE;
}

} // namespace

// ---- Steps shared by the edit streams ---------------------------------------------

_DB_ConnectionRecord* S_edit_connection(_SV_StreamRecord* stream) {
    // One null result covers a missing stream, owner or database stream, so a caller that tests
    // the result needs no further checks before using them.
    return stream != nullptr && stream->owner != nullptr && stream->dbStream != nullptr
               ? stream->owner->dbConnection
               : nullptr;
}

// The database stream's own error wins; code is used only when that error's zel_error is 0. With
// code -66 and a database error of -51 the stream ends up holding -51. Callers that need their own
// code on record write streamError.zel_error again after this call.
void S_record_stream_error(_SV_StreamRecord* stream, LONG code) {
    ZE_ERRORW x = {};
    if (stream->dbStream != nullptr)
        DB_stream_get_xerr(stream->dbStream, &x);
    if (x.zel_error == 0)
        x.zel_error = code;
    stream->streamError = x;
    stream->streamErrorFlag = 1;
}

// Like S_record_stream_error, but the details come from the connection, for calls that failed on
// the connection and not on the database stream. The stream must have an owner; it is read without
// a test.
void S_record_connection_error(_SV_StreamRecord* stream, LONG code) {
    ZE_ERRORW x = DB_instance_get_xerr(stream->owner->dbConnection);
    if (x.zel_error == 0)
        x.zel_error = code;
    stream->streamError = x;
    stream->streamErrorFlag = 1;
}

// Releases what S_init_insert_update built. The large values go first, because S_free_long_columns
// reads each column's type through row.column_defs, which points into defs. Of layers only the
// array is freed here, not the layer records it points to.
void S_edit_clear_row(SvEditStream* e) {
    if (e->row.num_columns > 0)
        S_free_long_columns(1, &e->row);
    ZES_free_row_pointers(&e->row);
    std::free(e->defs);
    std::free(e->layers);
    std::free(e->layerFlags);
    e->defs = nullptr;
    e->layers = nullptr;
    e->layerFlags = nullptr;
    // The row's column_defs and shape_flags pointed at the arrays just freed. Zeroing the row
    // drops those pointers and sets num_columns to 0, so a second call skips the walk over the
    // columns.
    std::memset(&e->row, 0, sizeof e->row);
}

// Adds one to the connection's own write count, then publishes the whole record to the shared
// state when there is one. Without a processInfo nothing is counted.
void S_count_write(_SV_StreamRecord* stream) {
    srvr_info* h = stream->owner;
    if (h->processInfo == nullptr)
        return;
    h->processInfo->wcount += 1;
    if (h->sharedState != nullptr)
        SM_pinfo_update(h->sharedState, h->processInfo);
}

// An unregistered table is reported by SV_EDIT_NOT_REGISTERED with no error recorded, because
// callers such as init_insert_table carry on with it. Other failures are recorded as the stream's
// error before they are returned.
int S_edit_registration(_SV_StreamRecord* stream, const WCHAR* table, SvEditStream* e) {
    _DB_ConnectionRecord* conn = S_edit_connection(stream);
    std::memset(&e->registration, 0, sizeof e->registration);
    int rc = DBS_registration_get_by_name(conn, table, &e->registration);
    if (rc == SV_EDIT_NOT_REGISTERED) {
        // Whatever the failed lookup left behind is wiped, so later code can rely on
        // registration.id being 0 for a table that is not registered.
        std::memset(&e->registration, 0, sizeof e->registration);
        return SV_EDIT_NOT_REGISTERED;
    }
    if (rc != 0) {
        S_record_connection_error(stream, rc);
        return rc;
    }
    // A layer's table: the change stamps are read before the layer's cached
    // definition is used, so a layer another connection made again since
    // they were last read (within the stamp interval) is read again, and
    // the rows go to its feature table, not to the one dropped.
    srvr_info* h = stream->owner;
    if ((e->registration.flags & 0x4) != 0 && h != nullptr && h->sharedState != nullptr)
        SM_read_stamps_at_next_use(h->sharedState);
    // The user's rights on the table, as the database grants them now.
    e->registration.privileges = -1;
    // The rights come from a separate call after the lookup. If it fails, init_insert_table stops
    // on the returned code before it looks at the privilege bits.
    rc = DB_registration_list_get_permissions(conn, &e->registration, 1);
    if (rc != 0)
        S_record_connection_error(stream, rc);
    return rc;
}

// Throws away the input that has arrived for a refused request, one byte at a time. Bytes already
// in the socket's read buffer are looked at first, then those still waiting on the channel; it
// returns as soon as neither has any or a read fails.
void S_drop_request(ZES_CHANNEL* channel) {
    unsigned char byte = 0;
    for (;;) {
        const SO_SOCKET* so = CH_get_socket(channel);
        bool buffered = so != nullptr && so->rbuf_next < so->rbuf_end;
        if (!buffered && CH_data_waiting(channel) != 1)
            return;
        if (CH_read_block(channel, &byte, 1) != 0)
            return;
    }
}

// On success the caller owns the list and releases it with std::free; on failure *ids stays null.
// A count equal to max_count is accepted, while 0 or max_count + 1 gives kInvalidParam.
int S_read_row_id_list(ZES_CHANNEL* channel, LONG n, LONG max_count, LONG** ids) {
    *ids = nullptr;
    // The count is checked before anything is allocated; ids of a count out
    // of range are not read, the request is dropped.
    if (n < 1 || n > max_count) {
        S_drop_request(channel);
        return kInvalidParam;
    }
    LONG* list = static_cast<LONG*>(std::malloc(static_cast<size_t>(n) * sizeof(LONG)));
    if (list == nullptr) {
        // Without memory for the list the ids are still read, one by one into a scratch value, so
        // that the channel stands at the end of the request and the caller can still answer
        // kNoMemory.
        LONG scratch = 0;
        for (LONG i = 0; i < n; ++i)
            if (CH_read_long(channel, &scratch) != 0)
                return kNetFailure;
        return kNoMemory;
    }
    if (CH_read_fid_array(channel, list, n) != 0) {
        std::free(list);
        return kNetFailure;
    }
    *ids = list;
    return 0;
}

// Each member is released by the allocator that made it: the name strings, dynamicTable and where
// by ZES_free, the names array and the ids by std::free. count says how many name slots are
// filled, so it must not run ahead of the array.
SvEditRequest::~SvEditRequest() {
    for (SHORT i = 0; i < count && names != nullptr; ++i)
        ZES_free(names[i]);
    std::free(names);
    ZES_free(dynamicTable);
    ZES_free(where);
    std::free(ids);
}

// The stream id comes first, then the table: either a name read into the fixed table buffer or a
// string of any length that dynamicTable then owns. A dynamic read that succeeds but leaves null
// is taken as out of memory.
int SvEditRequest::readHead(ZES_CHANNEL* channel, LONG* id, bool dynamic_table) {
    if (CH_read_long(channel, id) != 0)
        return kNetFailure;
    if (!dynamic_table)
        return CH_read_string(channel, table, ZE_MAX_TABLE_NAME_LEN) == 0 ? 0 : kNetFailure;
    if (CH_read_dynamic_string(channel, &dynamicTable) != 0)
        return kNetFailure;
    return dynamicTable != nullptr ? 0 : kNoMemory;
}

// Reads the count and the column names and leaves room for one more. For 3 names the array has 4
// slots: without add_row_id_slot count is 3 and names[3] is null; with it names[3] is an empty
// buffer and count is 4.
int SvEditRequest::readNames(ZES_CHANNEL* channel, bool add_row_id_slot) {
    SHORT n = 0;
    if (CH_read_short(channel, &n) != 0)
        return kNetFailure;
    // The count is checked before the name slots are allocated.
    if (n < 0) {
        S_drop_request(channel);
        return kInvalidParam;
    }
    // The extra slot also means that a request with no names gets a non-null array. The zero fill
    // matters: S_insert_name_engine_rowid recognises the spare slot by its null.
    names = static_cast<WCHAR**>(std::calloc(static_cast<size_t>(n) + 1, sizeof(WCHAR*)));
    if (names == nullptr)
        return kNoMemory;
    for (SHORT i = 0; i < n; ++i) {
        if (CH_read_dynamic_string(channel, &names[i]) != 0)
            return kNetFailure;
        // count follows each completed read, so if the read of name i fails, the destructor still
        // frees the i names before it.
        count = static_cast<SHORT>(i + 1);
        if (names[i] == nullptr)
            return kNoMemory;
    }
    // At 0x7FFF names, count + 1 would no longer fit a SHORT, so no slot is added and the call
    // still succeeds.
    if (add_row_id_slot && n < 0x7FFF) {
        // The slot starts as an empty string with room for SV_ROW_ID_SLOT_UNITS characters, the
        // terminator included. The request owns it like the names that were read.
        names[n] = static_cast<WCHAR*>(ZES_calloc(SV_ROW_ID_SLOT_UNITS, sizeof(WCHAR)));
        if (names[n] == nullptr)
            return kNoMemory;
        count = static_cast<SHORT>(n + 1);
    }
    return 0;
}

// Appends the row id column when the engine gives out its values and the client did not name it.
// Call it once, on a request read without add_row_id_slot: names[count] must be the spare slot of
// readNames. Where there is nothing to add, including a table the registry does not find, it
// returns 0 and changes nothing.
int S_insert_name_engine_rowid(srvr_info* handle, SvEditRequest* in) {
    SvRegistry* registry = registry_of(handle);
    if (registry == nullptr || in->names == nullptr || in->count >= 0x7FFF ||
        in->names[in->count] != nullptr)
        return 0;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    if (registration_get_by_name(registry, in->tableName(), &reg) != 0 ||
        (reg.flags & SV_REG_ROWID_BY_ENGINE) == 0 || reg.rowid_column[0] == 0)
        return 0;
    // Names are compared as the database compares them. If the registered column is OBJECTID and
    // the client sent objectid, a database that ignores case counts it as present and no second
    // copy is added.
    const bool exact = DB_dbms_is_case_sensitive(handle->dbConnection) != 0;
    for (SHORT i = 0; i < in->count; ++i)
        if ((exact ? ZES_wstrcmp(in->names[i], reg.rowid_column)
                   : ZES_wstrcasecmp(in->names[i], reg.rowid_column)) == 0)
            return 0;
    WCHAR* copy = ZES_wstrdup(reg.rowid_column);
    if (copy == nullptr)
        return kNoMemory;
    // The copy now belongs to the request, whose destructor frees it as one of the count names.
    in->names[in->count] = copy;
    ++in->count;
    return 0;
}

// A read-only connection is refused before the id is looked up, and *stream is then null, which
// S_answer_edit_set_up accepts. A stream that is found loses its old error here, so a failure of
// earlier edits does not reach the new set-up.
int S_edit_set_up_stream(srvr_info* handle, LONG id, _SV_StreamRecord** stream) {
    *stream = nullptr;
    if (handle->readOnly)
        return handle->readOnlyStatus;
    int rc = get_stream_handle(id, handle, stream);
    if (rc == 0)
        stream_clear_error(*stream);
    return rc;
}

// Whatever can refuse the set-up is checked before the status is written, because after a status
// of 0 the client expects the full description: the registration id if asked for, the column
// definitions, then the extra values of shape and raster columns.
int S_answer_edit_set_up(ZES_CHANNEL* channel, const _SV_StreamRecord* stream, int status,
                         bool with_registration) {
    // A null stream or one without an edit record is allowed: the column count is then 0 and no
    // per-column values follow.
    const SvEditStream* e = stream != nullptr ? stream->edit : nullptr;
    SHORT count = e != nullptr && e->defs != nullptr ? e->row.num_columns : 0;
    // A shape column is described by its layer: without one the answer could
    // not be completed and the client would wait for it, so it is refused.
    for (SHORT i = 0; status == 0 && i < count; ++i)
        if (e->defs[i].zel_type == ZE_SHAPE_TYPE &&
            (e->layers == nullptr || e->layers[i] == nullptr))
            status = -20; // Layer not found
    // The first raster column's id, which the client sends back with the
    // raster of a row; a raster column the engine does not know refuses the
    // set-up.
    LONG raster_column = 0;
    // -1 means that no raster column was found. The loop stops at the first one, so further raster
    // columns add nothing to the answer.
    SHORT raster_at = -1;
    for (SHORT i = 0; status == 0 && raster_at < 0 && i < count; ++i) {
        if (e->defs[i].zel_type != ZE_RASTER_TYPE || stream->owner == nullptr)
            continue;
        ZE_RASCOLINFO info;
        status = SV_registration_rastercolumn(stream->owner, &e->registration, &info);
        raster_at = i;
        raster_column = info.id;
    }
    // A refused set-up consists of the status alone; none of the description below is sent.
    if (clntret(channel, status) != 0 || status != 0)
        return status;
    if ((with_registration && CH_write_long(channel, e != nullptr ? e->registration.id : 0) != 0) ||
        CH_write_column_def(channel, count, count > 0 ? e->defs : nullptr) != 0)
        return clntret(channel, kNetFailure);
    // Each shape column's layer: its entity flags and coordinate reference,
    // which the client compresses the column's shapes with; the raster
    // column's id in its place among them.
    for (SHORT i = 0; i < count; ++i) {
        // The extra values go out in column order. For the columns integer, shape, raster, shape
        // the client gets flags and coordinate reference of column 1, the raster id, then flags
        // and coordinate reference of column 3, counting from 0.
        if (i == raster_at && CH_write_long(channel, raster_column) != 0)
            return kNetFailure;
        if (e->defs[i].zel_type != ZE_SHAPE_TYPE)
            continue;
        const _ZE_LayerRecord* layer = e->layers[i];
        if (CH_write_long(channel, static_cast<LONG>(layer->eflags)) != 0 ||
            CH_write_coordref(channel, layer->coordref) != 0)
            return kNetFailure;
    }
    return 0;
}

// ---- The edit record ---------------------------------------------------------------

SvEditStream* S_edit_get(_SV_StreamRecord* stream) {
    // The record is made on first use and stays with the stream until S_edit_free. It starts
    // zeroed, so S_edit_clear_row can run on it before any row was set up. Null means no stream or
    // no memory.
    if (stream == nullptr)
        return nullptr;
    if (stream->edit == nullptr) {
        stream->edit = static_cast<SvEditStream*>(std::calloc(1, sizeof(SvEditStream)));
        if (stream->edit != nullptr)
            stream->edit->rowOk = 1;
    }
    return stream->edit;
}

// The row and the parameter records are released while the record that holds them still exists.
// Setting stream->edit to null makes a second call harmless and lets S_edit_get start a new
// record.
void S_edit_free(_SV_StreamRecord* stream) {
    if (stream == nullptr || stream->edit == nullptr)
        return;
    S_edit_clear_row(stream->edit);
    S_free_parameter_info(stream->edit);
    std::free(stream->edit->table);
    ZES_free(stream->edit->lockWhere);
    std::free(stream->edit);
    stream->edit = nullptr;
}

// ---- Row intake -------------------------------------------------------------------------

int S_init_insert_update(_SV_StreamRecord* stream, const WCHAR* table, SHORT count,
                         WCHAR** column_names, LONG rowid_last) {
    // S_edit_registration must have run first for a registered table, because the registration
    // stored in the edit record decides how the columns are described. When a step fails, what is
    // already stored in the record stays there until the next S_edit_clear_row or S_edit_free.
    _DB_ConnectionRecord* conn = S_edit_connection(stream);
    if (conn == nullptr || stream->dbStream == nullptr || table == nullptr ||
        column_names == nullptr || count <= 0)
        return kInvalidParam;
    SvEditStream* e = S_edit_get(stream);
    if (e == nullptr)
        return kNoMemory;
    // The row of an earlier set-up goes before its pointers are overwritten; otherwise its
    // definitions and storage would be lost.
    S_edit_clear_row(e);
    const ZE_REGINFO* reg = e->registration.id != 0 ? &e->registration : nullptr;
    ZE_COLUMN_DEFW* defs = nullptr;
    _ZE_LayerRecord** layers = nullptr;
    int rc = DB_table_get_column_defs(conn, stream->dbStream, table, reg, count, column_names,
                                      &defs, &layers);
    if (rc != 0) {
        if (rc == kLayerNoMemory)
            return kNoMemory;
        S_record_stream_error(stream, rc);
        return rc;
    }
    // Both arrays are handed to the edit record before any later step can fail, so they are
    // released with it.
    e->defs = defs;
    e->layers = layers;
    // The last column, defs[3] for a count of 4, is taken as a 32-bit integer whatever type was
    // reported for it. This must come before the row storage is allocated, which works from these
    // definitions.
    if (rowid_last)
        defs[count - 1].zel_type = ZE_INT32_TYPE;
    // A new set-up starts from an empty buffer: what a failed buffer left
    // unread is dropped (the buffer cannot change its type while it holds
    // bytes).
    if (stream->rowBuffer != nullptr)
        SB_reset(stream->rowBuffer->row);
    rc = stream_get_buffers(stream, SB_READ_BUFFER);
    if (rc != 0)
        return mem(rc);
    e->layerFlags = static_cast<LONG*>(std::calloc(static_cast<size_t>(count), sizeof(LONG)));
    if (e->layerFlags == nullptr)
        return kNoMemory;
    // num_columns is set only once the definitions and flags exist, since S_edit_clear_row walks
    // the columns as soon as it is above 0. The row borrows both arrays; the edit record owns
    // them.
    e->row.num_columns = count;
    e->row.column_defs = defs;
    e->row.shape_flags = e->layerFlags;
    rc = ZES_allocate_row_pointers(&e->row, 0);
    if (rc != 0) {
        // With no columns the next clear does not walk storage that may be only partly allocated,
        // and S_execute_insert_update refuses the row.
        e->row.num_columns = 0;
        return mem(rc) == ZE_INTERNAL_NOMEM ? kNoMemory : mem(rc);
    }
    // The shapes of a layer with annotation get an annotation record: the
    // feature's text arrives into it beside the feature.
    for (SHORT i = 0; layers != nullptr && i < count; ++i) {
        // The pointer is a shape only if the column type says so; the condition below tests the
        // type before the shape is used.
        auto* shape = static_cast<ZE_SHAPE>(e->row.value_storage[i]);
        if (defs[i].zel_type == ZE_SHAPE_TYPE && layers[i] != nullptr && shape != nullptr &&
            (static_cast<LONG>(layers[i]->eflags) & ZE_EFLAG_ANNOTATION) != 0 &&
            shape->anno == nullptr && ZES_anno_create(&shape->anno) != 0)
            return kNoMemory;
    }
    return 0;
}

// Frees what the values hold, not the ZE_BLOB_INFO or ZE_XMLDOC records, which the row goes on
// using. Pointer and length are cleared together, so the call can be repeated. XML documents are
// touched only when also_xml is set.
void S_free_long_columns(LONG also_xml, STREAM_ROW* row) {
    if (row == nullptr || row->values == nullptr)
        return;
    for (SHORT i = 0; i < row->num_columns; ++i) {
        LONG type = row->column_defs[i].zel_type;
        if (isLong(type)) {
            ZE_BLOB_INFO* b = static_cast<ZE_BLOB_INFO*>(row->values[i]);
            if (b != nullptr) {
                ZES_free(b->blob_buffer);
                b->blob_buffer = nullptr;
                b->blob_length = 0;
            }
        } else if (also_xml && type == ZE_XML_TYPE) {
            ZE_XMLDOC* d = static_cast<ZE_XMLDOC*>(row->values[i]);
            if (d != nullptr) {
                ZES_free(d->data);
                d->data = nullptr;
                d->length = 0;
            }
        }
    }
}

int S_convertclob(_SV_StreamRecord* stream, ZE_BLOB_INFO* value) {
    if (stream == nullptr || value == nullptr || value->blob_length < 0)
        return kInvalidParam;
    // An empty value passes for a client of any release, because this test comes before the one on
    // the release.
    if (value->blob_buffer == nullptr || value->blob_length == 0)
        return 0;
    // Clients of this release and later send CLOB text in UTF-16.
    if (client_release_above(stream->owner, SV_CLIENT_WIDE_TEXT)) {
        // The conversion is done in place, and blob_length counts bytes while the call takes
        // UTF-16 units: 10 bytes are 5 units.
        ZES_wstr_from_storage(reinterpret_cast<WCHAR*>(value->blob_buffer), value->blob_length / 2);
        return 0;
    }
    // Older clients' code-page text is not taken on this road.
    return kInvalidParam;
}

// Reads the large values from first_column on, each a length followed by its data. A value that is
// too long or incomplete is remembered in failure and the reading goes on; a broken channel or
// lack of memory ends it at once. On any failure the large values of the whole row are released.
int S_read_out_of_band_blobs(ZES_CHANNEL* channel, _SV_StreamRecord* stream, SHORT first_column) {
    SvEditStream* e = stream != nullptr ? stream->edit : nullptr;
    if (e == nullptr || channel == nullptr)
        return kInvalidParam;
    STREAM_ROW* row = &e->row;
    int failure = 0;
    for (SHORT i = first_column; i < row->num_columns; ++i) {
        // A column with indicator 1 has nothing on the channel. Reading a length for it would
        // consume the bytes of the next value.
        if (!isLong(row->column_defs[i].zel_type) || row->indicators[i] == 1)
            continue;
        LONG announced = 0;
        if (CH_read_long(channel, &announced) != 0) {
            S_free_long_columns(0, row);
            return kNetFailure;
        }
        ZE_BLOB_INFO* b = static_cast<ZE_BLOB_INFO*>(row->value_storage[i]);
        // The record in value_storage is used again for each row, so its previous buffer is freed
        // before the new value is read into it.
        row->values[i] = b;
        ZES_free(b->blob_buffer);
        b->blob_buffer = nullptr;
        b->blob_length = 0;
        // A length that cannot be held is read and dropped: the channel
        // stays in step and the row fails.
        int discard = failure != 0;
        // The limit itself is allowed: 268435456 bytes are kept, 268435457 are read and dropped.
        // Once failure is set the later values are dropped too, since the row can no longer be
        // written.
        if (announced < 0 || announced > kBlobMemoryLimit) {
            discard = 1;
            if (failure == 0)
                failure = kInvalidParam;
        }
        int rc = ZES_read_direct_blob(channel, 0, 0, discard, -1, b);
        // This failure concerns the value and not the channel, so the loop goes on to read the
        // values behind it. Only the first failure is kept.
        if (rc == kBlobIo) {
            if (failure == 0)
                failure = kBlobIo;
        } else if (rc != 0) {
            S_free_long_columns(0, row);
            return mem(rc) == ZE_INTERNAL_NOMEM ? kNoMemory : rc;
        } else if (!discard && b->blob_length != announced && failure == 0) {
            failure = kBlobIo;
        }
    }
    if (failure != 0) {
        S_free_long_columns(0, row);
        // Only the code is changed; the other fields of the stream's error and streamErrorFlag
        // keep their values.
        stream->streamError.zel_error = failure;
        return failure;
    }
    return 0;
}

namespace {

// The large values of a row in their server form: NCLOB from storage form,
// CLOB through S_convertclob.
int convertLongs(_SV_StreamRecord* stream, STREAM_ROW* row, SHORT from) {
    // Indicator 2 marks a value that is present. Columns without one are passed over, because
    // their entry in values need not point to a filled record.
    for (SHORT i = from; i < row->num_columns; ++i) {
        if (row->indicators[i] != 2)
            continue;
        LONG type = row->column_defs[i].zel_type;
        ZE_BLOB_INFO* b = static_cast<ZE_BLOB_INFO*>(row->values[i]);
        if (type == ZE_NCLOB_TYPE && b->blob_buffer != nullptr) {
            ZES_wstr_from_storage(reinterpret_cast<WCHAR*>(b->blob_buffer), b->blob_length / 2);
        } else if (type == ZE_CLOB_TYPE) {
            int rc = S_convertclob(stream, b);
            if (rc != 0)
                return mem(rc);
        }
    }
    return 0;
}

} // namespace

// Shapes arrive compressed and are unpacked in place, so this has to run before the row goes to
// the database layer. A shape marked present but without compressed data is refused with
// kInvalidParam.
int S_shapes_of_row(STREAM_ROW* row) {
    for (SHORT i = 0; i < row->num_columns; ++i) {
        if (row->column_defs[i].zel_type != ZE_SHAPE_TYPE || row->indicators[i] != 2)
            continue;
        ZE_SHAPE shape = static_cast<ZE_SHAPE>(row->values[i]);
        if (shape == nullptr || shape->comp == nullptr)
            return kInvalidParam;
        int rc = ZES_feature_uncompress(0, shape, nullptr);
        if (rc != 0)
            return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(kNoMemory) : rc;
    }
    return 0;
}

int S_execute_insert_update(ZES_CHANNEL* channel, _SV_StreamRecord* stream, LONG* has_long,
                            LONG* has_xml, LONG* has_raster) {
    // The flags are cleared before anything can fail, so a caller may read them after an error.
    // Each of the three may be null when the caller has no use for it.
    if (has_long != nullptr)
        *has_long = 0;
    if (has_xml != nullptr)
        *has_xml = 0;
    if (has_raster != nullptr)
        *has_raster = 0;
    SvEditStream* e = stream != nullptr ? stream->edit : nullptr;
    if (e == nullptr || e->row.num_columns <= 0)
        return kInvalidParam;
    STREAM_ROW* row = &e->row;
    // A failed row read is answered to the client here. Failures of the large values further down
    // are only returned.
    int rc = ZES_read_out_of_band_row(channel, row, 1);
    if (rc != 0) {
        clntret(channel, rc);
        return rc;
    }
    LONG longs = 0;
    // The flags follow the column types, not the values: a row whose blob is null still sets
    // has_long. S_take_buffered_blobs differs and looks at the indicators.
    for (SHORT i = 0; i < row->num_columns; ++i) {
        LONG type = row->column_defs[i].zel_type;
        if (isLong(type))
            longs = 1;
        else if (type == ZE_XML_TYPE && has_xml != nullptr)
            *has_xml = 1;
        else if (type == ZE_RASTER_TYPE && has_raster != nullptr)
            *has_raster = 1;
    }
    if (has_long != nullptr)
        *has_long = longs;
    // The large values follow the row on the channel and have to be taken now, or the next request
    // would be read from the middle of them.
    if (longs) {
        rc = S_read_out_of_band_blobs(channel, stream, 0);
        if (rc != 0)
            return mem(rc);
        rc = convertLongs(stream, row, 0);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int S_take_buffered_blobs(ZES_CHANNEL* channel, _SV_StreamRecord* stream, SB_BUFFER b,
                          LONG* has_long, LONG* has_xml) {
    *has_long = 0;
    *has_xml = 0;
    STREAM_ROW* row = &stream->edit->row;
    // Set once the rest of the row's large values has come from the channel. The loop then goes on
    // only to notice XML columns.
    bool read_out_of_band = false;
    for (SHORT i = 0; i < row->num_columns; ++i) {
        LONG type = row->column_defs[i].zel_type;
        if (row->indicators[i] != 2)
            continue;
        if (type == ZE_XML_TYPE) {
            *has_xml = 1;
            continue;
        }
        if (!isLong(type) || read_out_of_band)
            continue;
        *has_long = 1;
        ZE_BLOB_INFO* v = static_cast<ZE_BLOB_INFO*>(row->value_storage[i]);
        // As the storage is shared by all rows of the buffer, the value of the previous row is
        // freed before this one is taken.
        ZES_free(v->blob_buffer);
        v->blob_buffer = nullptr;
        v->blob_length = 0;
        row->values[i] = v;
        int got = SB_get_blob(b, row, i, v);
        if (got == SB_BLOB_NOT_IN_BUFFER) {
            // This value and the later ones of the row follow on the channel.
            for (SHORT j = i; j < row->num_columns; ++j)
                if (isLong(row->column_defs[j].zel_type))
                    row->values[j] = row->value_storage[j];
            // One call reads all remaining large values. With blobs in columns 0, 2 and 4 and only
            // the first in the buffer, the call made at column 2 also brings column 4.
            got = S_read_out_of_band_blobs(channel, stream, i);
            read_out_of_band = true;
        }
        if (got != 0)
            return mem(got) == ZE_INTERNAL_NOMEM ? kNoMemory : mem(got);
    }
    return convertLongs(stream, row, 0);
}

// Walks through the rows left in a failed buffer only to take their large values off the channel.
// It stops at the end of the buffer or at the first row whose values cannot be read; nothing is
// written to the database.
void S_read_unrequired_blobs(ZES_CHANNEL* channel, _SV_StreamRecord* stream, SB_BUFFER b) {
    SvEditStream* e = stream != nullptr ? stream->edit : nullptr;
    if (e == nullptr || b == nullptr)
        return;
    // Reading the left-over values can overwrite zel_error through S_read_out_of_band_blobs, so
    // the first failure is put aside here.
    const LONG kept = stream->streamError.zel_error;
    while (SB_get_row(b, &e->row) == 0) {
        LONG has_long = 0, has_xml = 0;
        int rc = S_take_buffered_blobs(channel, stream, b, &has_long, &has_xml);
        S_free_long_columns(has_xml, &e->row);
        if (rc != 0)
            break;
    }
    // The failure that stopped the buffer stays the stream's.
    stream->streamError.zel_error = kept;
}

// The buffer handed out still belongs to the stream, and the next call resets it, so its rows must
// be used before then. *out is null on failure.
int S_receive_row_buffer(ZES_CHANNEL* channel, _SV_StreamRecord* stream, SB_BUFFER* out) {
    *out = nullptr;
    if (stream->rowBuffer == nullptr)
        return kInvalidParam;
    SB_BUFFER b = stream->rowBuffer->row;
    // Bytes left from an earlier buffer are dropped first, so that rows of two buffers cannot mix.
    SB_reset(b);
    if (SB_receive_buffer(channel, b) != 0) {
        stream->streamError.zel_error = kNetFailure;
        return kNetFailure;
    }
    update_buffer_stats(stream);
    *out = b;
    return 0;
}

// ---- Insert streams --------------------------------------------------------------------

int init_insert_table(_SV_StreamRecord* stream, const WCHAR* table, SHORT count,
                      WCHAR** column_names) {
    // The order is fixed: registration and rights, then the version state, then the database
    // insert, then the row storage, and last the feature ids, which need the layers found on the
    // way.
    _DB_ConnectionRecord* conn = S_edit_connection(stream);
    if (conn == nullptr || stream->dbStream == nullptr || table == nullptr ||
        column_names == nullptr || count <= 0)
        return kInvalidParam;
    for (SHORT i = 0; i < count; ++i)
        if (column_names[i] == nullptr)
            return kInvalidParam;
    SvEditStream* e = S_edit_get(stream);
    if (e == nullptr)
        return kNoMemory;
    S_edit_clear_row(e);
    // The kind stays 0 until all steps have succeeded. A failed set-up therefore leaves a stream
    // that S_execute_insert_row and execute_buffered_insert_table refuse.
    e->editKind = 0;
    e->rowOk = 1;
    int rc = S_edit_registration(stream, table, e);
    // A table without registration goes on with id 0; the view, privilege and multiversion checks
    // below are then skipped.
    if (rc != 0 && rc != SV_EDIT_NOT_REGISTERED)
        return rc;
    ZE_REGINFO* reg = &e->registration;
    if (reg->id != 0) {
        if (reg->flags & kRegView)
            return SV_EDIT_ON_VIEW;
        if ((reg->privileges & kPrivInsert) == 0)
            return SV_EDIT_NO_PERMISSION;
    }
    // A multiversion table: its state's checks; in a state the rows go into
    // the table's adds table for the edit state.
    std::memset(&e->editState, 0, sizeof e->editState);
    if (reg->id != 0 && (reg->flags & kRegMultiversion) != 0) {
        const ZE_STATEINFO* state = nullptr;
        if ((rc = S_edit_state_begin(stream, reg, false, &state)) != 0)
            return rc;
        if (state != nullptr) {
            // The state is copied because later executes need its id. The copy gives up the
            // lineage pointer, so the edit record does not depend on how long that string lives.
            e->editState = *state;
            e->editState.lineage = nullptr;
            e->editState.lineage_length = 0;
        }
    }
    rc = DB_trans_defwr_start(conn);
    if (rc == 0) {
        // The state id is 0 for a table that is not multiversion and for one edited outside a
        // state; S_execute_insert_row tests the same value to decide whether the state has to be
        // marked as modified.
        rc = DB_stream_init_insert_table(stream->dbStream, table, reg, e->editState.state_id, count,
                                         column_names, nullptr);
        if (rc == kLayerNoMemory)
            rc = kNoMemory;
    }
    if (rc == 0)
        rc = S_init_insert_update(stream, table, count, column_names, 0);
    if (rc != 0) {
        S_record_stream_error(stream, rc);
        return rc;
    }
    // The layers' feature ids: a missing sequence is made now, after the
    // ids already in use.
    rc = layer_set_fid_start(stream->owner, stream);
    if (rc != 0) {
        // An error already recorded on the stream is kept; the connection's error is used only
        // when there is none.
        if (stream->streamErrorFlag == 0)
            S_record_connection_error(stream, rc);
        return rc;
    }
    // From here on executes and flush_buffered_writes take the stream for an insert stream.
    // activeTable is 0 when the table is not registered.
    e->editKind = SV_EDIT_INSERT;
    stream->streamKind = SV_EDIT_INSERT;
    stream->activeTable = reg->id;
    DB_stream_set_operation_mode(stream->dbStream, 1);
    return 0;
}

// The value the database layer stores for a row's raster column: the
// raster's id in the first word of a slot of the layer's raster size, lent
// to the row while it is written.
struct SvRasterSlot {
    // Lives on the stack of S_execute_insert_row. The alignment lets the database layer read the
    // id as a number, and the bytes after it stay zero.
    alignas(8) unsigned char bytes[DB_SLOT_RASTER_BYTES] = {0};
    SHORT column = -1;
    void* kept = nullptr;
    void take(STREAM_ROW* row, const RasterInsert* op) {
        const LONG id = op->rasterId();
        std::memcpy(bytes, &id, sizeof id);
        // take replaces the column's pointer in the row and keeps the old one, so give_back can
        // restore it.
        column = static_cast<SHORT>(op->rasterColumnIndex());
        kept = row->values[column];
        row->values[column] = bytes;
    }
    void give_back(STREAM_ROW* row) {
        // column is -1 when nothing was lent, so give_back may be called without a take and more
        // than once.
        if (column >= 0)
            row->values[column] = kept;
        column = -1;
    }
};

// The documents of a row's XML columns get their new ids.
static int S_xml_ids_of_row(_SV_StreamRecord* stream, STREAM_ROW* row) {
    // Without shared state or registration no ids are handed out, and the row is accepted as it
    // came.
    srvr_info* h = stream->owner;
    SvEditStream* e = stream->edit;
    if (h == nullptr || h->sharedState == nullptr || e->registration.id == 0)
        return 0;
    return xml_get_new_id(h->sharedState, &e->registration, row);
}

// Writes one row that is already in memory as a unit: raster, XML ids, shapes, insert and the mark
// on the state. Each step runs only if the ones before it succeeded, and a failure after the
// raster step rolls back both the raster and the database.
int S_execute_insert_row(ZES_CHANNEL*, _SV_StreamRecord* stream, LONG has_long, LONG has_xml,
                         LONG has_raster) {
    SvEditStream* e = stream != nullptr ? stream->edit : nullptr;
    if (e == nullptr || e->editKind != SV_EDIT_INSERT)
        return kInvalidParam;
    _DB_ConnectionRecord* conn = S_edit_connection(stream);
    STREAM_ROW* row = &e->row;
    int rc = DB_stream_init_array_insert(stream->dbStream, row->num_columns, e->defs, 0);
    if (rc != 0) {
        rc = mem(rc);
        stream->streamError.zel_error = rc;
        if (has_long || has_xml)
            S_free_long_columns(has_xml, row);
        // A raster row has its own exchange after the row, so the refusal also has to go through
        // the raster code.
        if (has_raster)
            RasterInsert_refuse(stream, rc);
        return rc;
    }
    // A raster value: its raster is stored first, and the row takes its id.
    RasterInsert* raster = nullptr;
    SvRasterSlot slot;
    if (has_raster) {
        // Success with a null raster means there is no id to store; the slot stays unused and the
        // row keeps its value.
        rc = RasterInsert_run(stream, &raster);
        if (rc == 0 && raster != nullptr)
            slot.take(row, raster);
        else if (rc != 0 && stream->streamErrorFlag == 0)
            stream->streamError.zel_error = rc;
    }
    if (rc == 0 && has_xml)
        rc = S_xml_ids_of_row(stream, row);
    if (rc == 0)
        rc = S_shapes_of_row(row);
    if (rc == 0)
        rc = DB_stream_execute_insert_table(stream->dbStream, row->indicators, row->values, 0,
                                            stream->autoLog);
    // Done on success and failure alike, before any return below: the slot ends with this
    // function, and the row would otherwise keep a pointer into a dead stack frame.
    slot.give_back(row);
    if (has_long || has_xml)
        S_free_long_columns(has_xml, row);
    // The mark belongs to the same transaction as the row. If it fails the row must not stay, or
    // the state would hold a change it does not record.
    if (rc == 0 && e->editState.state_id != 0 &&
        (rc = S_mark_mvtable_modified(stream, &e->registration, &e->editState)) != 0) {
        RasterInsert_rollback(raster);
        DB_trans_updt_rollback(conn);
        return rc;
    }
    if (rc == 0) {
        // The raster is completed before the automatic commit is considered, so both can go into
        // the same commit.
        RasterInsert_commit(raster);
        S_count_write(stream);
        rc = DB_trans_auto_commit_control(conn);
        if (rc != 0)
            S_record_stream_error(stream, rc);
        return rc;
    }
    rc = mem(rc);
    // A raster's own failure keeps the stream error it recorded.
    if (raster == nullptr || stream->streamErrorFlag == 0)
        S_record_stream_error(stream, rc);
    RasterInsert_rollback(raster);
    DB_trans_updt_rollback(conn);
    return rc;
}

// The row is read completely before the database is touched, so a failed read leaves nothing to
// roll back.
int execute_insert_table(ZES_CHANNEL* channel, _SV_StreamRecord* stream) {
    LONG has_long = 0, has_xml = 0, has_raster = 0;
    int rc = S_execute_insert_update(channel, stream, &has_long, &has_xml, &has_raster);
    if (rc != 0)
        return rc;
    return S_execute_insert_row(channel, stream, has_long, has_xml, has_raster);
}

int S_execute_out_of_band_row(_SV_StreamRecord* stream, LONG has_long, LONG has_xml, LONG* row_ok,
                              LONG array_mode, LONG flush) {
    // row_ok goes both ways: 1 lets the row be written, and a failed row sets it to 0 so that the
    // caller stops. array_mode 1 lets the database layer collect rows, 0 writes the row by itself,
    // and flush 1 sends the collected rows on.
    SvEditStream* e = stream != nullptr ? stream->edit : nullptr;
    if (e == nullptr || row_ok == nullptr)
        return kInvalidParam;
    _DB_ConnectionRecord* conn = S_edit_connection(stream);
    STREAM_ROW* row = &e->row;
    int rc = *row_ok == 1 && has_xml ? S_xml_ids_of_row(stream, row) : 0;
    // A raster value needs its own conversation after the row, which
    // buffered rows do not have.
    for (SHORT i = 0; rc == 0 && *row_ok == 1 && i < row->num_columns; ++i)
        if (row->column_defs[i].zel_type == ZE_RASTER_TYPE && row->indicators[i] == 2)
            rc = ZE_WRONG_COLUMN_TYPE;
    if (rc == 0 && *row_ok == 1)
        rc = S_shapes_of_row(row);
    if (rc == 0 && *row_ok == 1)
        rc = DB_stream_execute_insert_table(stream->dbStream, row->indicators, row->values,
                                            array_mode, stream->autoLog);
    // The large values are released after each row. The XML documents are released only together
    // with a flush; otherwise they stay in the row.
    if (has_long || has_xml)
        S_free_long_columns(has_xml && flush, row);
    if (rc == 0 && *row_ok == 1 && e->editState.state_id != 0 &&
        (rc = S_mark_mvtable_modified(stream, &e->registration, &e->editState)) != 0) {
        *row_ok = 0;
        stream->streamError.zel_error = rc;
        DB_trans_updt_rollback(conn);
        return rc;
    }
    if (rc == 0) {
        if (flush == 1) {
            rc = DB_stream_flush_buffered_inserts(stream->dbStream);
            if (rc != 0) {
                rc = mem(rc);
                S_record_stream_error(stream, rc);
                // S_record_stream_error may have kept the database's own code. The code returned
                // here is put over it, so the next buffered execute answers the same code that
                // this call returns.
                stream->streamError.zel_error = rc;
                DB_trans_updt_rollback(conn);
                return rc;
            }
        }
        if (*row_ok == 1)
            S_count_write(stream);
        return 0;
    }
    rc = mem(rc);
    S_record_stream_error(stream, rc);
    *row_ok = 0;
    stream->streamError.zel_error = rc;
    DB_trans_updt_rollback(conn);
    return rc;
}

// Takes one buffer of rows per call. Failures reach the client one call late: if a row of buffer 1
// fails, the call for buffer 2 sends that code, reads nothing and returns 0. The code stays until
// the stream's error is cleared, so later calls answer it again.
int execute_buffered_insert_table(ZES_CHANNEL* channel, _SV_StreamRecord* stream, LONG final) {
    SvEditStream* e = stream != nullptr ? stream->edit : nullptr;
    if (e == nullptr || e->editKind != SV_EDIT_INSERT || channel == nullptr)
        return kInvalidParam;
    _DB_ConnectionRecord* conn = S_edit_connection(stream);
    STREAM_ROW* row = &e->row;
    // The pending failure of an earlier buffer first; then the client sends
    // a buffer only when that was 0.
    if (CH_write_long(channel, stream->streamError.zel_error) != 0 || CH_flush(channel) != 0) {
        stream->streamError.zel_error = kNetFailure;
        return kNetFailure;
    }
    if (stream->streamError.zel_error != 0)
        return 0;
    int rc = DB_stream_init_array_insert(stream->dbStream, row->num_columns, e->defs, 1);
    if (rc != 0) {
        rc = mem(rc);
        S_record_stream_error(stream, rc);
        stream->streamError.zel_error = rc;
        return rc;
    }
    SB_BUFFER b = nullptr;
    rc = S_receive_row_buffer(channel, stream, &b);
    if (rc != 0)
        return rc;
    LONG row_ok = 1;
    if (SB_is_out_of_band(b)) {
        // Rows collected from earlier buffers are sent on first, so that they reach the table
        // before the row that now follows on the channel.
        int flushed = DB_stream_flush_buffered_inserts(stream->dbStream);
        if (flushed != 0)
            S_record_stream_error(stream, mem(flushed));
        LONG has_long = 0, has_xml = 0;
        // The row is read even if the flush failed, because the client sends it in any case; it is
        // then dropped below. No raster flag is asked for, as a raster value is refused on this
        // road.
        rc = S_execute_insert_update(channel, stream, &has_long, &has_xml, nullptr);
        if (rc != 0) {
            stream->streamError.zel_error = rc;
            return rc;
        }
        if (flushed != 0) {
            S_free_long_columns(has_xml, row);
            stream->streamError.zel_error = mem(flushed);
            return mem(flushed);
        }
        // Written with flush 1, so the row does not wait for a later buffer.
        return S_execute_out_of_band_row(stream, has_long, has_xml, &row_ok, 1, 1);
    }
    // Starts at 1 and, once a row with a large value clears it, stays 0 for the rest of the
    // buffer. If only row 3 of 4 has a blob, the modes are 1, 1, 0, 0, and rows 3 and 4 each go
    // through the commit control.
    LONG array_mode = 1;
    int failure = 0;
    while (failure == 0) {
        int got_row = SB_get_row(b, row);
        // Either code means that the buffer is used up, which is the normal end and not a failure.
        if (got_row == SB_BUFFER_EMPTY || got_row == ZE_FINISHED)
            break;
        if (got_row != 0) {
            // A row that does not fit the buffer's bytes: the rest of the
            // buffer is dropped and the failure answered by the next execute.
            failure = got_row == ZE_INTERNAL_NOMEM ? kNoMemory : kNetFailure;
            stream->streamError.zel_error = failure;
            DB_trans_updt_rollback(conn);
            break;
        }
        LONG has_long = 0, has_xml = 0;
        failure = S_take_buffered_blobs(channel, stream, b, &has_long, &has_xml);
        if (has_long)
            array_mode = 0; // rows with large values are written one at a time
        if (failure != 0) {
            row_ok = 0;
            S_free_long_columns(has_xml, row);
            stream->streamError.zel_error = failure;
            DB_trans_updt_rollback(conn);
            break;
        }
        // With flush 0 the collected rows may stay in the database layer after this call, until a
        // later flush.
        failure = S_execute_out_of_band_row(stream, has_long, has_xml, &row_ok, array_mode, 0);
        if (failure == 0 && array_mode == 0) {
            // Rows with large values are written one at a time.
            int c = DB_trans_auto_commit_control(conn);
            if (c != 0) {
                S_record_stream_error(stream, c);
                stream->streamError.zel_error = c;
                row_ok = 0;
                failure = c;
            }
        }
    }
    if (failure != 0) {
        // Large values of the rows left behind may still follow.
        S_read_unrequired_blobs(channel, stream, b);
        return failure;
    }
    // row_ok is still 1 when the last buffer held no rows, so a final call with an empty buffer
    // sends on what earlier buffers left collected.
    if (final == 1 && row_ok == 1) {
        rc = DB_stream_flush_buffered_inserts(stream->dbStream);
        if (rc != 0) {
            rc = mem(rc);
            S_record_stream_error(stream, rc);
            DB_trans_updt_rollback(conn);
            return rc;
        }
    }
    return 0;
}

// The mode is stored as given; a null stream is ignored and also answers 0.
int set_write_mode(_SV_StreamRecord* stream, LONG mode) {
    if (stream != nullptr)
        stream->writeMode = mode;
    return 0;
}

// Picks the road by what the stream is doing: an active SSA insert first, then a table insert,
// then an update by row. Each is run with final set to 1, so it takes the last buffer and sends on
// what is collected. Other streams have nothing to flush and give back their pending code.
int flush_buffered_writes(ZES_CHANNEL* channel, _SV_StreamRecord* stream) {
    if (stream == nullptr)
        return kInvalidParam;
    SvEditStream* e = stream->edit;
    int rc = 0;
    if (stream->ssa != nullptr && stream->ssa->active != 0 &&
        stream->ssa->mode == SV_SSA_MODE_INSERT)
        rc = execute_buffered_insert_ssa(channel, stream, 1);
    else if (e != nullptr && e->editKind == SV_EDIT_INSERT)
        rc = execute_buffered_insert_table(channel, stream, 1);
    else if (e != nullptr && e->editKind == SV_EDIT_UPDATE_ROW)
        rc = execute_buffered_update_row(channel, stream, 1);
    else
        return stream->streamError.zel_error;
    // A 0 from the execute does not yet mean success: it is also returned after a pending failure
    // was sent to the client. The stream's own code tells the two apart.
    if (rc == 0)
        return stream->streamError.zel_error;
    S_record_stream_error(stream, rc);
    return rc;
}
