// Stream queries: defining the result (from columns and an SQL construct,
// from a query description, from a free SQL statement, from a predefined
// query), restricting it (spatial constraints, a state) and running it for
// every kind of stream. Every call checks its arguments before anything is
// sent, talks to the server in one command frame and leaves through
// ZES_stream_return.
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "clrelation.h"
#include "projeng.h"
#include "sgshapeops.h"
#include "shapegeom.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zeldatawire.h"
#include "zelerror.h"
#include "zelfileapi.h"
#include "zelshapewire.h"
#include "zelstream_int.h"
#include "zelwstr.h"

namespace {

enum { kMaxQueryColumns = 256, kPredefinedTableUnits = 226 };

LONG zqRelease(ZE_STREAM s) {
    return s->connection->server_release.release;
}

bool zqEmpty(const WCHAR* t) {
    return t == nullptr || t[0] == 0;
}

// A query is defined on a stream that is closed or inactive.
bool zqMayDefine(ZE_STREAM s) {
    return s->status < STREAM_INITIALIZE;
}

// The columns and construct of a query: -65, -66 or 0.
int zqCheckColumnsAndConstruct(SHORT count, const WCHAR** columns,
                               const ZE_SQL_CONSTRUCTW* construct) {
    if (count < 1 || count > kMaxQueryColumns)
        return ZE_INVALID_PARAM_VALUE;
    if (columns == nullptr || columns[0] == nullptr || construct == nullptr)
        return ZE_INVALID_POINTER;
    if (construct->num_tables < 1)
        return ZE_INVALID_PARAM_VALUE;
    if (construct->tables == nullptr)
        return ZE_INVALID_POINTER;
    for (LONG i = 0; i < construct->num_tables; ++i) {
        if (construct->tables[i] == nullptr)
            return ZE_INVALID_POINTER;
        if (construct->tables[i][0] == 0)
            return ZE_INVALID_PARAM_VALUE;
    }
    for (SHORT i = 0; i < count; ++i) {
        if (columns[i] == nullptr)
            return ZE_INVALID_POINTER;
        if (columns[i][0] == 0)
            return ZE_INVALID_PARAM_VALUE;
    }
    return 0;
}

// The result columns of a prepared or predefined statement, and the
// stream made ready to execute it.
// The first part of every result description: the column definitions
// replace the stream's, and the stream gets its read buffer. 0, -10 for a
// failed read (nothing replaced), or the buffer's code (the columns kept).
int zqReadColumns(ZE_STREAM s) {
    ZES_stream_free_results(s);
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc = CH_read_column_def(s->connection->channel, &count, &defs);
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : ZE_NET_FAILURE;
    s->row.num_columns = defs != nullptr ? count : 0;
    s->row.column_defs = defs;
    return ZES_client_code(ZES_stream_get_buffers(s, SB_READ_BUFFER));
}

// The end of a result description: on a failure nothing of it stays, else
// the stream is prepared as kind.
int zqFinishResults(ZE_STREAM s, int rc, ULONG kind) {
    if (rc != 0) {
        ZES_stream_free_results(s);
        return rc;
    }
    s->operation = kind;
    s->status = STREAM_INITIALIZE;
    return 0;
}

int zqReceiveColumnsOnly(ZE_STREAM s, ULONG kind) {
    int rc = zqReadColumns(s);
    if (rc == 0 && s->row.num_columns > 0) {
        s->bind_info = static_cast<ZES_COLUMN_BIND*>(
            ZES_calloc(static_cast<size_t>(s->row.num_columns), sizeof(ZES_COLUMN_BIND)));
        if (s->bind_info == nullptr)
            rc = ZE_OUT_OF_CLMEM;
    }
    return zqFinishResults(s, rc, kind);
}

// Value storage for the row of an executed query in the initialise state;
// on re-execution the read buffer is emptied instead.
int zqPrepareRow(ZE_STREAM s) {
    if (s->status == STREAM_INITIALIZE) {
        // The row kept from the last close, for a description answered
        // with the same columns, is taken again cleared; any other is freed.
        if (s->kept_row_ready && s->kept_row != nullptr && s->kept_columns == s->row.num_columns &&
            s->row.values == nullptr) {
            ZES_clear_row_pointers(&s->row, s->kept_row);
            s->kept_row = nullptr;
            s->kept_columns = 0;
            s->kept_row_ready = 0;
            return 0;
        }
        ZES_stream_drop_kept_results(s);
        int rc = ZES_allocate_row_pointers(&s->row, 0);
        return ZES_client_code(rc);
    }
    int rc = ZES_client_code(ZES_stream_get_buffers(s, SB_READ_BUFFER));
    if (rc == 0 && ZES_stream_row_buffer(s) != nullptr)
        SB_reset(ZES_stream_row_buffer(s));
    return rc;
}

int zqReadStatus(ZE_STREAM s, int local) {
    LONG status = 0;
    if (CH_read_long(s->connection->channel, &status) != 0)
        return ZE_NET_FAILURE;
    return status != 0 ? status : local;
}

// Whether the first row buffer of a query may be asked for in the same
// write as its execution (the first fetch would ask for it next, and its
// answer cannot change what the program sees): a layer or log-file query
// that returns rows, over a channel that buffers what it sends, whose row
// buffer is empty and not the last, and that has no current row (an
// execution that fails leaves a current row in place).
// A definition whose answer is still unread returns rows (a table query
// has columns) when columns_known is set.
bool zqMayAskFirstBuffer(ZE_STREAM s, LONG opcode, bool columns_known = false) {
    if (opcode != ZEL_CMD_ExecuteSpatialQuery || s->logfile_only || s->status == STREAM_FETCH ||
        (s->row.num_columns <= 0 && !columns_known) || !CH_is_socket_type(s->connection->channel))
        return false;
    if (ZES_stream_get_buffers(s, SB_READ_BUFFER) != 0)
        return false;
    SB_BUFFER b = ZES_stream_row_buffer(s);
    return b != nullptr && SB_is_empty(b) && !SB_is_last(b);
}

// The answer to the NextBuffer asked for with an execution, into the
// stream's row buffer (a reply the connection may read later).
int zqReadFirstBuffer(ZE_CONNECTION, void* subject) {
    ZE_STREAM s = static_cast<ZE_STREAM>(subject);
    int row_rc = 0;
    s->prefetch_rc = ZES_stream_receive_buffer(s, ZES_stream_row_buffer(s), &row_rc);
    s->prefetch_row_rc = row_rc;
    s->prefetched = ZS_FIRST_BUFFER_READ;
    return 0;
}

// The NextBuffer asked for with an execution whose result is rc. After a
// successful execution its answer is left to the connection, which reads it
// with the first fetch or before any later reply. After a failed one it is
// read at once, so that the channel stays in step, and kept only while the
// stream may still fetch (an execution that fails leaves the stream
// executed when it was); otherwise it is dropped.
int zqTakeFirstBuffer(ZE_STREAM s, int rc) {
    ZES_CHANNEL* ch = s->connection->channel;
    // -10: the server ends the connection (or the read failed). -107: the
    // server drops whatever followed the id of a stream it does not know,
    // and the NextBuffer may or may not have been among it: no answer can
    // be relied on, and the channel is closed rather than read out of step.
    if (rc == ZE_NET_FAILURE || rc == ZE_INVALID_STREAM) {
        CH_mark_broken(ch);
        return rc;
    }
    s->prefetched = ZS_FIRST_BUFFER_ASKED;
    if (rc == 0 && ZES_defer_reply(s->connection, zqReadFirstBuffer, s) == 0)
        return 0;
    zqReadFirstBuffer(s->connection, s);
    if (rc != 0 && s->status != STREAM_EXECUTE) {
        s->prefetched = ZS_FIRST_BUFFER_NONE;
        SB_reset(ZES_stream_row_buffer(s));
    }
    return rc;
}

// The row's storage of an execution (or its buffer emptied on a run
// again); shape values of annotated or CAD columns get their records once.
// 0 or the failure.
int zqMakeRow(ZE_STREAM s, LONG opcode) {
    int local = 0;
    if (opcode == ZEL_CMD_ExecuteSpatialQuery || s->row.num_columns > 0)
        local = zqPrepareRow(s);
    for (SHORT i = 0; local == 0 && s->status == STREAM_INITIALIZE && i < s->row.num_columns; ++i) {
        if (s->row.column_defs[i].zel_type != ZE_SHAPE_TYPE || s->row.shape_flags == nullptr)
            continue;
        ZE_SHAPE shape = static_cast<ZE_SHAPE>(s->row.value_storage[i]);
        if ((s->row.shape_flags[i] & ZE_EFLAG_ANNOTATION) && shape->anno == nullptr)
            local = ZES_client_code(ZES_anno_create(&shape->anno));
        if (local == 0 && (s->row.shape_flags[i] & ZE_EFLAG_CAD) && shape->cad == nullptr)
            local = ZES_client_code(ZES_cad_create(&shape->cad));
    }
    return local;
}

// Runs the stream's query: ExecuteSpatialQuery for table and log-file
// queries, ExecuteSql for free and predefined statements; the parameters
// follow, the row's storage is made (or the buffer emptied on a run
// again), then the server's status. A query's first row buffer is asked
// for in the same write (zqMayAskFirstBuffer) and read after the status.
int zqExecute(ZE_STREAM s, LONG opcode) {
    // A new execution: an earlier one's first buffer is no longer wanted.
    ZES_stream_settle_first_buffer(s);
    ZES_stream_drop_ahead(s);
    s->prefetched = ZS_FIRST_BUFFER_NONE;
    // Parameters the server would not take are refused before the command.
    int rc = S_send_parameter_info(s, opcode);
    if (rc != 0)
        return rc;
    ZES_CHANNEL* ch = s->connection->channel;
    if (s->constraints_late) {
        // The definition's and the constraints' answers are still on the
        // wire: the first buffer is asked for now, so that the three
        // requests go out in one write; the answers are read (the
        // definition's may bring a new result description) before the row
        // is made for it.
        const bool ask = zqMayAskFirstBuffer(s, opcode, s->define_late != 0);
        if (ask && (ZES_srvr_command(ch, ZEL_CMD_NextBuffer) != 0 || CH_write_long(ch, s->id) != 0))
            return ZE_NET_FAILURE;
        ZES_read_pending_replies(s->connection);
        if (s->constraints_late)
            return ZE_NET_FAILURE; // the channel failed before the answers
        rc = zqReadStatus(s, zqMakeRow(s, opcode));
        if (ask)
            rc = zqTakeFirstBuffer(s, rc);
        if (rc != 0 && s->status == STREAM_INITIALIZE)
            ZES_free_row_pointers(&s->row);
        return rc;
    }
    const int local = zqMakeRow(s, opcode);
    const bool ask = local == 0 && zqMayAskFirstBuffer(s, opcode);
    if (ask && (ZES_srvr_command(ch, ZEL_CMD_NextBuffer) != 0 || CH_write_long(ch, s->id) != 0)) {
        rc = ZE_NET_FAILURE;
    } else {
        rc = zqReadStatus(s, local);
        if (ask)
            rc = zqTakeFirstBuffer(s, rc);
    }
    if (rc != 0 && s->status == STREAM_INITIALIZE)
        ZES_free_row_pointers(&s->row);
    return rc;
}

bool zqStateIn(ULONG status, std::initializer_list<ULONG> allowed) {
    for (ULONG a : allowed)
        if (status == a)
            return true;
    return false;
}

} // namespace

// ---- Result description and parameters ------------------------------------------------

namespace {

// The five column arrays of a result of n columns (at least one entry
// each) in one block, the widest-aligned first: its size, and the arrays
// placed in it.
size_t zqColumnBlockBytes(size_t n) {
    static_assert(alignof(ZES_COLUMN_BIND) <= alignof(SG_COORDREF) &&
                      alignof(LONG) <= alignof(ZES_COLUMN_BIND) &&
                      sizeof(SG_COORDREF) % alignof(ZES_COLUMN_BIND) == 0 &&
                      sizeof(ZES_COLUMN_BIND) % alignof(LONG) == 0,
                  "the column arrays' order keeps each aligned");
    return 2 * n * sizeof(SG_COORDREF) + n * sizeof(ZES_COLUMN_BIND) + 2 * n * sizeof(LONG);
}

void zqPlaceColumnArrays(ZE_STREAM s, unsigned char* block, size_t n) {
    const size_t refs = n * sizeof(SG_COORDREF);
    const size_t binds = n * sizeof(ZES_COLUMN_BIND);
    s->column_block = block;
    s->coordrefs = reinterpret_cast<SG_COORDREF*>(block);
    s->basic_coordrefs = reinterpret_cast<SG_COORDREF*>(block + refs);
    s->bind_info = reinterpret_cast<ZES_COLUMN_BIND*>(block + 2 * refs);
    s->row.shape_flags = reinterpret_cast<LONG*>(block + 2 * refs + binds);
    s->precision_flags = s->row.shape_flags + n;
}

// Whether two column descriptions are the same in every field the stream
// uses (the names to their terminators).
bool zqSameColumns(SHORT n, const ZE_COLUMN_DEFW* a, const ZE_COLUMN_DEFW* b) {
    for (SHORT i = 0; i < n; ++i) {
        if (a[i].zel_type != b[i].zel_type || a[i].size != b[i].size ||
            a[i].decimal_digits != b[i].decimal_digits ||
            a[i].nulls_allowed != b[i].nulls_allowed || a[i].row_id_type != b[i].row_id_type)
            return false;
        for (int k = 0; k < ZE_MAX_COLUMN_LEN; ++k) {
            if (a[i].column_name[k] != b[i].column_name[k])
                return false;
            if (a[i].column_name[k] == 0)
                break;
        }
    }
    return true;
}

// The column arrays kept from the last close, taken again (cleared) when
// the description just read is the same as theirs, the row's storage made
// ready for the execution; otherwise everything kept is freed. Whether
// they were taken.
bool zqTakeKeptColumns(ZE_STREAM s) {
    if (s->kept_column_block == nullptr)
        return false;
    const SHORT n = s->row.num_columns;
    if (n <= 0 || n != s->kept_columns ||
        !zqSameColumns(n, s->row.column_defs, s->kept_column_defs)) {
        ZES_stream_drop_kept_results(s);
        return false;
    }
    auto* block = static_cast<unsigned char*>(s->kept_column_block);
    std::memset(block, 0, zqColumnBlockBytes(static_cast<size_t>(n)));
    zqPlaceColumnArrays(s, block, static_cast<size_t>(n));
    s->kept_column_block = nullptr;
    ZES_free(s->kept_column_defs);
    s->kept_column_defs = nullptr;
    s->kept_row_ready = s->kept_row != nullptr;
    return true;
}

} // namespace

int S_alloc_column_arrays(ZE_STREAM s) {
    const size_t n = static_cast<size_t>(s->row.num_columns > 0 ? s->row.num_columns : 1);
    // The five arrays in one cleared block; the stream frees it as one
    // (ZES_stream_free_results).
    auto* block = static_cast<unsigned char*>(ZES_calloc(1, zqColumnBlockBytes(n)));
    if (block == nullptr)
        return ZE_OUT_OF_CLMEM;
    zqPlaceColumnArrays(s, block, n);
    return 0;
}

int S_receive_query_results(ZE_STREAM s) {
    ZES_CHANNEL* ch = s->connection->channel;
    int rc = zqReadColumns(s);
    // Without columns nothing more follows.
    if (rc != 0 && s->row.column_defs == nullptr)
        return rc;
    if (rc == 0 && !zqTakeKeptColumns(s))
        rc = S_alloc_column_arrays(s);
    // Every column's extra values are read, also after a local failure, so
    // that the channel stays in step.
    int read_rc = 0;
    for (SHORT i = 0; i < s->row.num_columns && read_rc == 0; ++i) {
        LONG type = s->row.column_defs[i].zel_type;
        if (type == ZE_RASTER_TYPE) {
            LONG id = 0;
            if (CH_read_long(ch, &id) != 0)
                read_rc = ZE_NET_FAILURE;
            s->raster_column_id = id;
            continue;
        }
        if (type != ZE_SHAPE_TYPE)
            continue;
        LONG flags = 0, precision = 0;
        if (CH_read_long(ch, &flags) != 0 ||
            (zqRelease(s) >= 92007 && CH_read_long(ch, &precision) != 0)) {
            read_rc = ZE_NET_FAILURE;
            break;
        }
        int refs = (precision & 0x8) ? 2 : 1;
        for (int k = 0; k < refs && read_rc == 0; ++k) {
            SG_COORDREF ref = nullptr;
            int lib = SgCoordRefCreate(&ref);
            if (lib != 0) {
                read_rc = ZE_OUT_OF_CLMEM;
                break;
            }
            int r = CH_read_coordref(ch, ref);
            if (r == -1) {
                read_rc = ZE_NET_FAILURE;
            } else if (r != 0 && rc == 0) {
                rc = ZES_client_code(r);
            } else if (r == 0 && rc == 0) {
                rc = ZES_rebuild_transmitted_coordsys(ref);
            }
            if (rc == 0 && read_rc == 0) {
                (k == 0 ? s->coordrefs : s->basic_coordrefs)[i] = ref;
                ref = nullptr;
            }
            if (ref != nullptr)
                SgCoordRefFree(ref);
        }
        if (rc == 0 && read_rc == 0) {
            s->row.shape_flags[i] = flags;
            s->precision_flags[i] = precision;
        }
    }
    return zqFinishResults(s, read_rc != 0 ? read_rc : rc, STREAM_LAYER_QUERY);
}

int S_send_parameter_info(ZE_STREAM s, LONG opcode) {
    STREAM_ROW& row = s->row;
    const ULONG kind = s->operation;
    const bool allowed = kind == STREAM_UPDATE_TABLE || kind == STREAM_SET_ROW ||
                         kind == STREAM_DELETE_TABLE || kind == STREAM_LAYER_QUERY ||
                         kind == STREAM_LOG_QUERY || kind == STREAM_PREDEFINED_QUERY;
    if (row.num_parameters > 0 && !allowed)
        return ZE_INVALID_STREAM_TYPE;
    if (kind == STREAM_PREDEFINED_QUERY && s->predefined_query_id == 3) {
        // A date range: its two dates go to the server twice.
        if (row.num_parameters != 2 || row.parameter_descs[0].type != ZE_DATE_TYPE ||
            row.parameter_descs[1].type != ZE_DATE_TYPE)
            return ZE_PREDEFINED_BINDS;
        auto* d = static_cast<ZES_PARAM_DESC*>(ZES_calloc(4, sizeof(ZES_PARAM_DESC)));
        auto* v = static_cast<ZES_PARAM_VALUE*>(ZES_calloc(4, sizeof(ZES_PARAM_VALUE)));
        if (d == nullptr || v == nullptr) {
            ZES_free(d);
            ZES_free(v);
            return ZE_OUT_OF_CLMEM;
        }
        for (int i = 0; i < 4; ++i) {
            d[i] = row.parameter_descs[i % 2];
            v[i] = row.parameter_values[i % 2];
            v[i].converted = nullptr;
        }
        for (int i = 0; i < 2; ++i)
            ZES_free(row.parameter_values[i].converted);
        ZES_free(row.parameter_descs);
        ZES_free(row.parameter_values);
        row.parameter_descs = d;
        row.parameter_values = v;
        row.num_parameters = 4;
    }
    const bool sent = zqRelease(s) > 89999;
    ZES_CPGCNV* cnv = &s->connection->converter;
    const bool narrow = row.num_parameters > 0 && row.parameter_values[0].narrow == 1;
    for (SHORT i = 0; i < row.num_parameters; ++i) {
        ZES_PARAM_VALUE& v = row.parameter_values[i];
        const LONG type = row.parameter_descs[i].type;
        const LONG length = row.parameter_descs[i].length;
        bool present = v.indicator == nullptr || *v.indicator == 2;
        if (!present || v.value == nullptr)
            continue;
        if (narrow && type == ZE_STRING_TYPE) {
            const char* text = static_cast<const char*>(v.value);
            if (static_cast<LONG>(std::strlen(text)) > length)
                return ZE_INVALID_COLUMN_VALUE;
            size_t units = static_cast<size_t>(length) * 2 + 2;
            if (v.converted == nullptr &&
                (v.converted = static_cast<WCHAR*>(ZES_calloc(units, sizeof(WCHAR)))) == nullptr)
                return ZE_OUT_OF_CLMEM;
            int rc =
                ZES_cpgcnv_toWChars(cnv, v.converted, static_cast<int>(units), text, -1, nullptr);
            if (rc != 0)
                return ZES_client_code(rc);
        } else if (narrow && type == ZE_UUID_TYPE && v.narrow == 1) {
            if (v.converted == nullptr &&
                (v.converted = static_cast<WCHAR*>(ZES_calloc(40, sizeof(WCHAR)))) == nullptr)
                return ZE_OUT_OF_CLMEM;
            int rc = ZES_cpgcnv_toWChars(cnv, v.converted, 40, static_cast<const char*>(v.value),
                                         -1, nullptr);
            if (rc != 0)
                return ZES_client_code(rc);
        } else if (!narrow && (type == ZE_STRING_TYPE || type == ZE_NSTRING_TYPE)) {
            if (static_cast<LONG>(ZES_wstrlen(static_cast<const WCHAR*>(v.value))) > length)
                return ZE_INVALID_COLUMN_VALUE;
        }
    }
    // Every check passed: the command, then what the server reads of the
    // parameters.
    ZES_CHANNEL* ch = s->connection->channel;
    if (ZES_srvr_command(ch, opcode) != 0 || CH_write_long(ch, s->id) != 0)
        return ZE_NET_FAILURE;
    if (!sent)
        return 0;
    if (s->status == STREAM_INITIALIZE &&
        (kind == STREAM_UPDATE_TABLE || kind == STREAM_SET_ROW || kind == STREAM_DELETE_TABLE)) {
        std::vector<ZE_INPUT_DESC> descs(static_cast<size_t>(row.num_parameters));
        for (SHORT i = 0; i < row.num_parameters; ++i)
            descs[static_cast<size_t>(i)] = {row.parameter_descs[i].type,
                                             row.parameter_descs[i].length};
        if (CH_write_input_desc(ch, row.num_parameters, descs.data()) != 0)
            return ZE_NET_FAILURE;
    }
    if (row.num_parameters <= 0)
        return 0;
    return ZES_write_parameter_data(ch, &row);
}

// ---- Defining a query -----------------------------------------------------------------

namespace {

// An identity of a table query's definition: its columns, tables, where
// clause and parameter types (FNV-1a over them; never 0). The bytes are
// gathered into source (room for ZES_KEPT_SOURCE_BYTES) and hashed when the
// key is asked for, so that a definition made of the bytes the stream kept
// takes their kept key; once they outgrow the room, those gathered and every
// later one are hashed as they come (length counts them all).
struct ZqKey {
    uint64_t h = 1469598103934665603ULL;
    unsigned char* source = nullptr;
    size_t length = 0;
    bool hashed = false;
    static uint64_t fnv(uint64_t h, const unsigned char* b, size_t n) {
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ULL;
        return h;
    }
    void bytes(const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        if (!hashed && length + n <= ZES_KEPT_SOURCE_BYTES) {
            if (n > 0)
                std::memcpy(source + length, b, n);
            length += n;
            return;
        }
        hashGathered();
        h = fnv(h, b, n);
        length += n;
    }
    void text(const WCHAR* t) {
        const size_t n = t != nullptr ? ZES_wstrlen(t) : 0;
        bytes(&n, sizeof n);
        if (n > 0)
            bytes(t, n * sizeof(WCHAR));
    }
    template <class T> void value(T v) { bytes(&v, sizeof v); }
    // The key of every byte given.
    uint64_t key() {
        hashGathered();
        return h != 0 ? h : 1;
    }
    // The bytes gathered so far into the hash, once.
    void hashGathered() {
        if (!hashed) {
            h = fnv(h, source, length);
            hashed = true;
        }
    }
};

// The definition's parts into k.
void zqDefinitionParts(ZE_STREAM s, SHORT count, const WCHAR** columns,
                       const ZE_SQL_CONSTRUCTW* construct, ZqKey& k) {
    k.value(count);
    for (SHORT i = 0; i < count; ++i)
        k.text(columns[i]);
    k.value(construct->num_tables);
    for (LONG i = 0; i < construct->num_tables; ++i)
        k.text(construct->tables[i]);
    k.value(construct->where != nullptr);
    k.text(construct->where);
    k.value(s->row.num_parameters);
    for (SHORT i = 0; i < s->row.num_parameters; ++i) {
        k.value(s->row.parameter_descs[i].type);
        k.value(s->row.parameter_descs[i].length);
    }
}

// The answer of a definition: its status and, on success, the result
// description, which replaces the stream's results; the bindings the
// definition carried stay, since the server reads their values with every
// execution. 0 or the failure.
int zqReceiveDefinition(ZE_STREAM s) {
    LONG status = 0;
    if (CH_read_long(s->connection->channel, &status) != 0)
        return ZE_NET_FAILURE;
    if (status == 0) {
        STREAM_ROW kept{};
        std::swap(kept.num_parameters, s->row.num_parameters);
        std::swap(kept.parameter_descs, s->row.parameter_descs);
        std::swap(kept.parameter_values, s->row.parameter_values);
        status = S_receive_query_results(s);
        std::swap(kept.num_parameters, s->row.num_parameters);
        std::swap(kept.parameter_descs, s->row.parameter_descs);
        std::swap(kept.parameter_values, s->row.parameter_values);
    }
    return status;
}

// A definition's failure read after its call returned: the stream is left
// as it was before the definition, the failure kept for the next call.
void zqLateDefinitionFailed(ZE_STREAM s, int rc) {
    s->status = s->define_prev_status;
    s->operation = s->define_prev_operation;
    s->define_key = 0;
    s->define_late_rc = rc;
}

// The answer of a definition left on the wire (a reply the connection
// reads later).
int zqReadLateDefinition(ZE_CONNECTION, void* subject) {
    ZE_STREAM s = static_cast<ZE_STREAM>(subject);
    s->define_late = 0;
    const int rc = zqReceiveDefinition(s);
    if (rc != 0)
        zqLateDefinitionFailed(s, rc);
    return rc;
}

// Whether a definition's answer may be left on the wire: a table query the
// stream defined last with success, the same in every part, with no other
// request on the connection since, over a channel that buffers what it
// sends. Its answer can then only repeat the last one's, unless another
// session changed the tables in between.
bool zqMayDefineLate(ZE_STREAM s, uint64_t key) {
    return s->define_key == key && s->define_epoch == s->connection->request_epoch &&
           !s->define_late && s->define_late_rc == 0 && CH_is_socket_type(s->connection->channel);
}

// A query of the columns and construct (QueryLayer), or of the rows a log
// file lists (QueryLogfile, the log file's name after the stream id).
int zqDefineQuery(ZE_STREAM s, const WCHAR* logfile, SHORT num_attributes, const WCHAR** columns,
                  const ZE_SQL_CONSTRUCTW* construct) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    if (logfile != nullptr && (logfile[0] == 0 || ZES_wstrlen(logfile) > 256))
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    rc = zqCheckColumnsAndConstruct(num_attributes, columns, construct);
    if (rc != 0)
        return ZES_stream_leave(s, rc, 1);
    if (!zqMayDefine(s))
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    // What the request is made of (with the channel's form) beside its key,
    // to send a request kept from the same definition again.
    unsigned char source[ZES_KEPT_SOURCE_BYTES];
    ZqKey k;
    k.source = source;
    CH_WRITE_MARK mark{};
    ZES_CHANNEL* ch = s->connection->channel;
    const bool markable = logfile == nullptr && CH_write_mark(ch, &mark) == 0;
    if (markable)
        k.bytes(mark.form, sizeof mark.form);
    if (logfile == nullptr)
        zqDefinitionParts(s, num_attributes, columns, construct, k);
    const bool keepable = markable && k.length <= ZES_KEPT_SOURCE_BYTES;
    // Made of the bytes kept from an earlier definition: their key.
    const bool asKept = keepable && s->define_source_length == k.length &&
                        std::memcmp(s->define_source, source, k.length) == 0;
    const uint64_t key = logfile == nullptr ? (asKept ? s->define_source_key : k.key()) : 0;
    const bool late = key != 0 && zqMayDefineLate(s, key);
    s->define_key = 0;
    bool ok =
        ZES_srvr_command(ch, logfile != nullptr ? ZEL_CMD_QueryLogfile : ZEL_CMD_QueryLayer) == 0 &&
        CH_write_long(ch, s->id) == 0 &&
        (logfile == nullptr || CH_write_dynamic_string(ch, logfile) == 0);
    if (ok && zqRelease(s) > 89999 && asKept && s->define_request_length > 0) {
        // The same definition over the same channel: its request as it was.
        ok =
            CH_write_block(ch, s->define_request, static_cast<LONG>(s->define_request_length)) == 0;
    } else if (ok && zqRelease(s) > 89999) {
        // A description that carries the columns, the construct and the
        // stream's parameter types, everything else empty.
        s->define_request_length = 0;
        CH_WRITE_MARK start{};
        const bool keep = keepable && CH_write_mark(ch, &start) == 0;
        _ZE_QueryInfo q;
        ZES_initialize_queryinfo(&q);
        q.num_columns = num_attributes;
        q.columns = const_cast<WCHAR**>(columns);
        q.construct = const_cast<ZE_SQL_CONSTRUCTW*>(construct);
        std::vector<ZE_INPUT_DESC> descs(static_cast<size_t>(s->row.num_parameters));
        for (SHORT i = 0; i < s->row.num_parameters; ++i)
            descs[static_cast<size_t>(i)] = {s->row.parameter_descs[i].type,
                                             s->row.parameter_descs[i].length};
        q.num_parameters = s->row.num_parameters;
        q.param_types = descs.empty() ? nullptr : descs.data();
        rc = CH_write_query_info(ch, &q);
        if (rc != 0)
            return ZES_stream_leave(s, rc == -1 ? ZE_NET_FAILURE : ZES_client_code(rc), 1);
        const unsigned char* written = nullptr;
        const long n = keep ? CH_written_since(ch, &start, &written) : -1;
        if (n > 0 && n <= ZES_KEPT_REQUEST_BYTES) {
            std::memcpy(s->define_request, written, static_cast<size_t>(n));
            s->define_request_length = static_cast<size_t>(n);
            std::memcpy(s->define_source, source, k.length);
            s->define_source_length = k.length;
            s->define_source_key = key;
        }
    } else if (ok) {
        ok = CH_write_short(ch, num_attributes) == 0;
        for (SHORT i = 0; ok && i < num_attributes; ++i)
            ok = CH_write_dynamic_string(ch, columns[i]) == 0;
        ok = ok && CH_write_construct(ch, construct) == 0;
    }
    if (!ok)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    if (late) {
        // The answer travels back with the next request's: the stream is
        // defined as the last time until it comes.
        s->define_prev_status = s->status;
        s->define_prev_operation = s->operation;
        s->operation = STREAM_LAYER_QUERY;
        s->status = STREAM_INITIALIZE;
        s->define_late = 1;
        if (ZES_defer_reply(s->connection, zqReadLateDefinition, s) == 0) {
            s->define_key = key;
            return ZES_stream_leave(s, 0, 1);
        }
        s->define_late = 0;
        s->status = s->define_prev_status;
        s->operation = s->define_prev_operation;
    }
    const int status = zqReceiveDefinition(s);
    if (status == 0 && logfile != nullptr)
        s->operation = STREAM_LOG_QUERY;
    if (status == 0 && key != 0) {
        s->define_key = key;
        s->define_epoch = s->connection->request_epoch;
    }
    return ZES_stream_leave(s, status, 1);
}

} // namespace

int ZES_stream_settle_definition(ZE_STREAM s) {
    if (s->define_late || s->constraints_late) {
        ZES_read_pending_replies(s->connection);
        // Unread: the channel failed before it.
        if (s->define_late) {
            s->define_late = 0;
            zqLateDefinitionFailed(s, ZE_NET_FAILURE);
        }
        if (s->constraints_late) {
            s->constraints_late = 0;
            s->constraints_late_rc = ZE_NET_FAILURE;
        }
    }
    // The definition's failure comes first: the constraints of a stream
    // without its query are refused as well.
    const int rc = s->define_late_rc != 0 ? s->define_late_rc : s->constraints_late_rc;
    s->define_late_rc = 0;
    s->constraints_late_rc = 0;
    return rc;
}

int ZE_stream_queryW_API(ZE_STREAM s, SHORT num_attributes, const WCHAR** columns,
                         const ZE_SQL_CONSTRUCTW* construct) {
    return zqDefineQuery(s, nullptr, num_attributes, columns, construct);
}

// ---- Log files on streams ---------------------------------------------------------------

int ZE_stream_query_logfileW_API(ZE_STREAM s, const WCHAR* logfile, SHORT num_attributes,
                                 const WCHAR** columns, const ZE_SQL_CONSTRUCTW* construct) {
    if (logfile == nullptr) {
        int rc = ZES_stream_ok(s);
        return rc != 0 ? rc : ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    }
    return zqDefineQuery(s, logfile, num_attributes, columns, construct);
}

int ZE_stream_set_logfile_API(ZE_STREAM s, LONG fdes, BOOL logfile_only) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    if (fdes < 0)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    if (zqStateIn(s->status, {STREAM_EXECUTE, STREAM_FETCH, STREAM_FINISHED}))
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    if (s->status == STREAM_INITIALIZE) {
        const ULONG kind = s->operation;
        if (logfile_only && (kind == STREAM_INSERT_ROW || kind == STREAM_SET_ROW ||
                             kind == STREAM_UPDATE_TABLE || kind == STREAM_UPDATE_ROW))
            return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
        if (kind == STREAM_PREPARE_SQL || kind == STREAM_PREDEFINED_QUERY)
            return ZES_stream_leave(s, ZE_INVALID_STREAM_TYPE, 1);
    }
    ZES_CHANNEL* ch = s->connection->channel;
    if (ZES_srvr_command(ch, ZEL_CMD_SetLogFile) != 0 || CH_write_long(ch, s->id) != 0 ||
        CH_write_long(ch, fdes) != 0 || CH_write_long(ch, logfile_only ? 1 : 0) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    LONG status = 0;
    if (CH_read_long(ch, &status) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    if (status == 0)
        s->logfile_only = logfile_only ? 1 : 0;
    return ZES_stream_leave(s, status, 1);
}

int ZE_stream_query_with_info_API(ZE_STREAM s, ZE_QUERYINFO query_info) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    if (ZES_query_info_ok(query_info) != 0 || !ZES_query_info_is_prepared(query_info))
        return ZES_stream_leave(s, ZE_QUERYINFO_NOT_PREPARED, 1);
    if (!zqMayDefine(s))
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    if (zqRelease(s) <= 80999)
        return ZES_stream_leave(s, ZE_IOMGR_NOT_AVAILABLE, 1);
    ZES_CHANNEL* ch = s->connection->channel;
    if (ZES_srvr_command(ch, ZEL_CMD_QueryWithInfo) != 0 || CH_write_long(ch, s->id) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    rc = CH_write_query_info(ch, query_info);
    if (rc != 0)
        return ZES_stream_leave(s, rc == -1 ? ZE_NET_FAILURE : ZES_client_code(rc), 1);
    LONG status = 0;
    if (CH_read_long(ch, &status) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    if (status != 0)
        return ZES_stream_leave(s, status, 1);
    rc = S_receive_query_results(s);
    if (rc != 0)
        return ZES_stream_leave(s, rc, 1);
    const SHORT np = query_info->param_types != nullptr ? query_info->num_parameters : 0;
    if (np > 0) {
        s->row.parameter_descs = static_cast<ZES_PARAM_DESC*>(
            ZES_calloc(static_cast<size_t>(np), sizeof(ZES_PARAM_DESC)));
        s->row.parameter_values = static_cast<ZES_PARAM_VALUE*>(
            ZES_calloc(static_cast<size_t>(np), sizeof(ZES_PARAM_VALUE)));
        if (s->row.parameter_descs == nullptr || s->row.parameter_values == nullptr) {
            ZES_stream_free_results(s);
            return ZES_stream_leave(s, ZE_OUT_OF_CLMEM, 1);
        }
        for (SHORT i = 0; i < np; ++i) {
            s->row.parameter_descs[i] = {query_info->param_types[i].zel_type,
                                         query_info->param_types[i].length};
            if (query_info->param_values != nullptr) {
                const ZE_PARAM_VALUE& v = query_info->param_values[i];
                s->row.parameter_values[i] = {v.data, nullptr, v.indicator, v.narrow};
            }
        }
        s->row.num_parameters = np;
    }
    s->operation = zqEmpty(query_info->logfile) ? STREAM_LAYER_QUERY : STREAM_LOG_QUERY;
    s->status = STREAM_INITIALIZE;
    return ZES_stream_leave(s, 0, 1);
}

int ZE_stream_prepare_sqlW_API(ZE_STREAM s, const WCHAR* sql_stmt) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    if (sql_stmt == nullptr)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    if (sql_stmt[0] == 0)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    if (!zqMayDefine(s))
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    ZES_CHANNEL* ch = s->connection->channel;
    LONG status = 0;
    if (ZES_srvr_command(ch, ZEL_CMD_PrepareSql) != 0 || CH_write_long(ch, s->id) != 0 ||
        CH_write_dynamic_string(ch, sql_stmt) != 0 || CH_read_long(ch, &status) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    if (status == 0)
        status = zqReceiveColumnsOnly(s, STREAM_PREPARE_SQL);
    return ZES_stream_leave(s, status, 1);
}

int ZE_stream_query_using_predefinedW_API(ZE_STREAM s, LONG num_tables, const WCHAR** tables,
                                          LONG query_id) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    if (zqRelease(s) <= 92003)
        return ZES_stream_leave(s, ZE_IOMGR_NOT_AVAILABLE, 1);
    if (num_tables < 0)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    if (tables == nullptr)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    for (LONG i = 0; i < num_tables; ++i) {
        if (tables[i] == nullptr)
            return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
        if (tables[i][0] == 0)
            return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    }
    if (query_id <= 0)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    if (!zqMayDefine(s))
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    ZES_CHANNEL* ch = s->connection->channel;
    bool ok = ZES_srvr_command(ch, ZEL_CMD_QueryUsingPredefined) == 0 &&
              CH_write_long(ch, s->id) == 0 && CH_write_long(ch, num_tables) == 0;
    for (LONG i = 0; ok && i < num_tables; ++i)
        ok = CH_write_string(ch, tables[i]) == 0;
    LONG status = 0;
    if (!ok || CH_write_long(ch, query_id) != 0 || CH_read_long(ch, &status) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    if (status == 0) {
        status =
            zqReceiveColumnsOnly(s, query_id == 3 ? STREAM_PREDEFINED_QUERY : STREAM_PREPARE_SQL);
        if (status == 0)
            s->predefined_query_id = query_id;
    }
    return ZES_stream_leave(s, status, 1);
}

// ---- Restricting a query --------------------------------------------------------------

namespace {

// The filter masks a constraints answer with the status sets up: none, or
// one word a filter when they were asked for. 0 or the failure.
int zqTakeMasks(ZE_STREAM s, LONG status, SHORT num_filters, BOOL calc_masks) {
    ZES_free(s->row.masks);
    s->row.masks = nullptr;
    s->row.num_masks = 0;
    if (status == 0 && num_filters > 0 && calc_masks == 1) {
        s->row.masks =
            static_cast<LONG*>(ZES_calloc(static_cast<size_t>(num_filters), sizeof(LONG)));
        if (s->row.masks == nullptr)
            return ZE_OUT_OF_CLMEM;
        s->row.num_masks = num_filters;
    }
    return status;
}

// The answer of constraints left on the wire with their definition's (a
// reply the connection reads later).
int zqReadLateConstraints(ZE_CONNECTION, void* subject) {
    ZE_STREAM s = static_cast<ZE_STREAM>(subject);
    s->constraints_late = 0;
    LONG status = 0;
    int rc = ZE_NET_FAILURE;
    if (CH_read_long(s->connection->channel, &status) == 0)
        rc = zqTakeMasks(s, status, s->constraints_late_filters, s->constraints_late_masks);
    s->constraints_late_rc = rc;
    return rc;
}

} // namespace

int ZE_stream_set_spatial_constraintsW_API(ZE_STREAM s, SHORT search_order, BOOL calc_masks,
                                           SHORT num_filters, const ZE_FILTER* filters) {
    // A definition whose answer is still on the wire is answered with this
    // request's (below).
    int rc = ZES_stream_ok_late(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    if (num_filters < 0 || (calc_masks != 0 && calc_masks != 1))
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    if (filters == nullptr && num_filters > 0)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    if (search_order < 1 || search_order > 3)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    const ZE_FILTER* first = nullptr;
    for (SHORT i = 0; i < num_filters; ++i) {
        const ZE_FILTER& f = filters[i];
        if ((f.table[0] == 0) != (f.column[0] == 0))
            return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
        if (f.table[0] != 0) {
            if (first == nullptr)
                first = &f;
            else if (ZES_wstrcasecmp(first->table, f.table) != 0 ||
                     ZES_wstrcasecmp(first->column, f.column) != 0)
                return ZES_stream_leave(s, ZE_SPATIAL_COLUMN_ONE, 1);
        }
        // A relation given as a comparison text travels compiled (below);
        // the 3.0 protocol's filter record has no room for it.
        if (f.method == SM_CBM && s->connection != nullptr && s->connection->channel != nullptr &&
            CH_check_zel30_protocol(s->connection->channel))
            return ZES_stream_leave(s, ZE_IOMGR_NOT_AVAILABLE, 1);
        if (f.method == SM_CBM && f.cbm_source == nullptr)
            return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
        if (f.method < 0 || f.method > SM_CBM || f.method == 14)
            return ZES_stream_leave(s, ZE_INVALID_SEARCH_METHOD, 1);
        if (f.filter_type == ZE_SHAPE_FILTER) {
            if (f.shape == nullptr)
                return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
            if (!f.shape->active)
                return ZES_stream_leave(s, ZE_INVALID_SHAPE_OBJECT, 1);
            if (zqRelease(s) <= 90000) {
                const ZE_INT64 limit = INT32_MAX;
                for (ZE_INT64 e : f.shape->envelope)
                    if (e > limit || e < -limit)
                        return ZES_stream_leave(s, ZE_COORD_OUT_OF_RANGE, 1);
            }
            if (f.shape->coordref != nullptr) {
                rc = ZES_prepare_coordsys_for_transmission(f.shape->coordref);
                if (rc != 0)
                    return ZES_stream_leave(s, ZES_client_code(rc), 1);
            }
        } else if (f.filter_type == ZE_ID_FILTER) {
            if (f.id <= 0)
                return ZES_stream_leave(s, ZE_ROW_NOT_FOUND, 1);
            if (f.id_table[0] == 0)
                return ZES_stream_leave(s, ZE_INVALID_TABLE_NAME, 1);
        } else {
            return ZES_stream_leave(s, ZE_INVALID_FILTER_TYPE, 1);
        }
    }
    if (s->status == STREAM_INITIALIZE && s->operation != STREAM_LAYER_QUERY &&
        s->operation != STREAM_LOG_QUERY)
        return ZES_stream_leave(s, ZE_INVALID_STREAM_TYPE, 1);
    if (s->status == STREAM_EXECUTE || s->status == STREAM_FETCH)
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    if (s->status == STREAM_FINISHED)
        return ZES_stream_leave(s, ZE_OUT_OF_SEQUENCE, 1);
    // The comparison texts compiled by the shape library: the filters go
    // out as copies that carry the compiled forms.
    struct Compiled {
        std::vector<ZE_FILTER> filters;
        std::vector<char*> codes;
        ~Compiled() {
            for (char* c : codes)
                std::free(c);
        }
    } compiled;
    try {
        compiled.filters.assign(filters, filters + (num_filters > 0 ? num_filters : 0));
        for (ZE_FILTER& f : compiled.filters) {
            f.cbm_object_code = nullptr;
            if (f.method != SM_CBM)
                continue;
            size_t n = 0;
            while (f.cbm_source[n] != 0)
                ++n;
            std::vector<char> narrow(n + 1, '\0');
            for (size_t k = 0; k < n; ++k)
                narrow[k] = f.cbm_source[k] < 128 ? static_cast<char>(f.cbm_source[k]) : '?';
            compiled.codes.push_back(nullptr);
            char*& code = compiled.codes.back();
            if (const int c = ZES_compile_relation(narrow.data(), &code); c != 0)
                return ZES_stream_leave(s, c, 1);
            // A server before the pattern language of this code cannot read it.
            if (SgCodeRelease(code) == 2 && zqRelease(s) <= 89999)
                return ZES_stream_leave(s, ZE_IOMGR_NOT_AVAILABLE, 1);
            f.cbm_object_code = code;
        }
    } catch (const std::bad_alloc&) {
        return ZES_stream_leave(s, ZE_OUT_OF_CLMEM, 1);
    }
    ZES_CHANNEL* ch = s->connection->channel;
    bool ok = ZES_srvr_command(ch, ZEL_CMD_SetSpatialConstraints) == 0 &&
              CH_write_long(ch, s->id) == 0 && CH_write_short(ch, search_order) == 0 &&
              CH_write_long(ch, calc_masks) == 0;
    if (ok) {
        rc = CH_write_filter_array(ch, num_filters,
                                   num_filters > 0 ? compiled.filters.data() : filters);
        if (rc != 0)
            return ZES_stream_leave(s, rc == -1 ? ZE_NET_FAILURE : ZES_client_code(rc), 1);
    }
    LONG status = 0;
    if (!ok) {
        ZES_stream_settle_definition(s);
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    }
    if (s->define_late && !s->constraints_late) {
        // The definition's answer is still on the wire: this one stays
        // there too and both are read with the execution's answer, which
        // reports their failures (the server runs no execution that
        // follows refused constraints on the wire).
        s->constraints_late_filters = num_filters;
        s->constraints_late_masks = calc_masks;
        s->constraints_late = 1;
        if (ZES_defer_reply(s->connection, zqReadLateConstraints, s) == 0)
            return ZES_stream_leave(s, 0, 1);
        s->constraints_late = 0;
    }
    const bool read = CH_read_long(ch, &status) == 0;
    // The definition's answer came in first: its failure is this call's
    // (the constraints of a stream without a query are refused as well).
    const int defined = ZES_stream_settle_definition(s);
    if (defined != 0)
        return ZES_stream_leave(s, defined, 1);
    if (!read)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    return ZES_stream_leave(s, zqTakeMasks(s, status, num_filters, calc_masks), 1);
}

int ZE_stream_set_state64_API(ZE_STREAM s, ZE_INT64 source_id, ZE_INT64 differences,
                              LONG difference_type) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    if (source_id < 0 && source_id != -2)
        return ZES_stream_leave(s, ZE_INVALID_STATEID, 1);
    if (difference_type < 0 || difference_type > 11)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    const LONG release = zqRelease(s);
    if ((difference_type == 7 && release <= 90000) ||
        (difference_type >= 8 && difference_type <= 10 && release <= 90001) ||
        (difference_type == 11 && release <= 92003))
        return ZES_stream_leave(s, ZE_IOMGR_NOT_AVAILABLE, 1);
    if (difference_type != 0) {
        if (differences < 0)
            return ZES_stream_leave(s, ZE_INVALID_STATEID, 1);
        if (differences == source_id)
            return ZES_stream_leave(s, ZE_SAME_STATES, 1);
    }
    if (zqStateIn(s->status, {STREAM_INITIALIZE, STREAM_EXECUTE, STREAM_FETCH}))
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    ZES_CHANNEL* ch = s->connection->channel;
    const ZE_INT64 diff = difference_type == 0 ? -1 : differences;
    const bool wide_ids = CH_get_release(ch) >= 92004;
    if (!wide_ids && (source_id > INT32_MAX || diff > INT32_MAX))
        return ZES_stream_leave(s, ZE_INVALID_ID_RANGE, 1);
    bool ok = ZES_srvr_command(ch, ZEL_CMD_StreamSetState) == 0 && CH_write_long(ch, s->id) == 0;
    if (wide_ids)
        ok = ok && CH_write_int64(ch, source_id) == 0 && CH_write_int64(ch, diff) == 0;
    else
        ok = ok && CH_write_long(ch, static_cast<LONG>(source_id)) == 0 &&
             CH_write_long(ch, static_cast<LONG>(diff)) == 0;
    LONG status = 0;
    if (!ok || CH_write_long(ch, difference_type) != 0 || CH_read_long(ch, &status) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    return ZES_stream_leave(s, status, 1);
}

int ZE_stream_set_output_coordref_API(ZE_STREAM s, ZE_COORDREF coordref,
                                      struct pe_object* geogtran) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    if (coordref == nullptr || !ZES_coordref_is_active(coordref))
        return ZES_stream_leave(s, ZE_INVALID_COORDREF, 1);
    if (geogtran != nullptr && !pe_geogtran_p(geogtran))
        return ZES_stream_leave(s, ZE_INVALID_GEOGTRAN, 1);
    if (zqStateIn(s->status, {STREAM_EXECUTE, STREAM_FETCH, STREAM_FINISHED}))
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    if (s->status == STREAM_INITIALIZE &&
        (s->operation == STREAM_INSERT_ROW || s->operation == STREAM_SET_ROW ||
         s->operation == STREAM_UPDATE_TABLE || s->operation == STREAM_UPDATE_ROW ||
         s->operation == STREAM_PREPARE_SQL || s->operation == STREAM_PREDEFINED_QUERY))
        return ZES_stream_leave(s, ZE_INVALID_STREAM_TYPE, 1);
    ZE_COORDREF copy = nullptr;
    rc = ZE_coordref_create_API(&copy);
    if (rc == 0)
        rc = ZE_coordref_duplicate_API(coordref, copy);
    struct pe_object* tran = nullptr;
    if (rc == 0 && geogtran != nullptr && (tran = pe_geogtran_clone(geogtran)) == nullptr)
        rc = ZE_OUT_OF_CLMEM;
    if (rc != 0) {
        if (copy != nullptr)
            SgCoordRefFree(copy);
        return ZES_stream_leave(s, ZES_client_code(rc), 1);
    }
    ZES_stream_free_output_coordref(s);
    s->output_coordref = copy;
    s->output_geogtran = tran;
    return ZES_stream_leave(s, 0, 1);
}

// ---- Execution ------------------------------------------------------------------------

int ZE_stream_execute_API(ZE_STREAM s) {
    // Constraints whose answer is still on the wire are answered with this
    // request's (zqExecute).
    int rc = ZES_stream_ok_late(s);
    if (rc != 0)
        return rc;
    if (!s->constraints_late && (rc = ZES_stream_settle_definition(s)) != 0)
        return ZES_stream_leave(s, rc, 1);
    ZES_stream_clear_error(s);
    const ULONG kind = s->operation;
    const ULONG st = s->status;
    if (s->file_info != nullptr && kind != STREAM_INSERT_ROW && kind != STREAM_FILE_QUERY)
        return ZES_stream_leave(s, ZE_INVALID_STREAM_TYPE, 1);
    if (kind > STREAM_PREDEFINED_QUERY)
        return ZES_stream_leave(s, ZE_INVALID_STREAM, 1);
    const bool above_89999 = zqRelease(s) > 89999;
    ULONG after = STREAM_EXECUTE;
    switch (kind) {
    case STREAM_LAYER_QUERY:
    case STREAM_LOG_QUERY: {
        const bool again =
            above_89999 && zqStateIn(st, {STREAM_EXECUTE, STREAM_FETCH, STREAM_FINISHED});
        if (st != STREAM_INITIALIZE && !again)
            return ZES_stream_leave(s, ZE_OUT_OF_SEQUENCE, 1);
        rc = zqExecute(s, ZEL_CMD_ExecuteSpatialQuery);
        if (const int early = ZES_stream_settle_definition(s); early != 0) {
            // The definition or the constraints were refused: theirs is the
            // answer. An execution the server ran before it could know (its
            // request not yet in when it refused) is dropped with its first
            // buffer; the stream stays as the refusal left it.
            if (rc == 0) {
                ZES_stream_settle_first_buffer(s);
                s->prefetched = ZS_FIRST_BUFFER_NONE;
                if (ZES_stream_row_buffer(s) != nullptr)
                    SB_reset(ZES_stream_row_buffer(s));
            }
            return ZES_stream_leave(s, early, 1);
        }
        if (s->logfile_only)
            after = STREAM_FINISHED;
        break;
    }
    case STREAM_FILE_QUERY:
        // The file's records are bound to the row; nothing is sent.
        if (st != STREAM_INITIALIZE)
            return ZES_stream_leave(s, ZE_OUT_OF_SEQUENCE, 1);
        rc = ZES_stream_execute_init_file_query(s);
        break;
    case STREAM_PREPARE_SQL:
    case STREAM_PREDEFINED_QUERY:
        if (st != STREAM_INITIALIZE)
            return ZES_stream_leave(s, ZE_OUT_OF_SEQUENCE, 1);
        rc = zqExecute(s, ZEL_CMD_ExecuteSql);
        break;
    case STREAM_INSERT_ROW:
    case STREAM_SSA_OPERATION:
    case STREAM_UPDATE_ROW:
    case STREAM_DELETE_TABLE:
    case STREAM_SET_ROW:
    case STREAM_UPDATE_TABLE: {
        bool allowed = st == STREAM_INITIALIZE;
        if (st == STREAM_EXECUTE)
            allowed = kind != STREAM_SET_ROW && (kind != STREAM_UPDATE_TABLE || above_89999);
        if (!allowed)
            return ZES_stream_leave(s, ZE_OUT_OF_SEQUENCE, 1);
        if (ZES_stream_edit_hooks.execute == nullptr)
            return ZES_stream_leave(s, ZE_INVALID_STREAM, 1);
        rc = ZES_stream_edit_hooks.execute(s);
        if ((kind == STREAM_UPDATE_TABLE && rc == -1005) ||
            (kind == STREAM_DELETE_TABLE && rc == -1002))
            s->status = STREAM_EXECUTE;
        break;
    }
    default:
        return ZES_stream_leave(s, ZE_INVALID_STREAM, 1);
    }
    if (rc == 0)
        s->status = after;
    return ZES_stream_leave(s, rc, 1);
}

// ---- Narrow front ends ----------------------------------------------------------------

namespace {

// Narrow texts widened through the connection's code page.
using ZqWideTexts = ZesWideTexts;

} // namespace

namespace {

// A narrow query, of a log file's rows when logfile is given (its name
// widened to at most 256 characters).
int zqNarrowQuery(ZE_STREAM s, const CHAR* logfile, SHORT num_attributes, const CHAR** columns,
                  const ZE_SQL_CONSTRUCT* construct) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    ZqWideTexts log;
    if (logfile != nullptr && (rc = log.widen(s->connection, &logfile, 1, 256)) != 0)
        return rc;
    if (num_attributes < 1 || num_attributes > kMaxQueryColumns)
        return ZE_INVALID_PARAM_VALUE;
    if (columns == nullptr || construct == nullptr || construct->tables == nullptr)
        return ZE_INVALID_POINTER;
    if (construct->num_tables < 1)
        return ZE_INVALID_PARAM_VALUE;
    ZqWideTexts cols, tables, where;
    rc = cols.widen(s->connection, columns, num_attributes, ZE_MAX_COLUMN_LEN);
    if (rc == 0)
        rc = tables.widen(s->connection, construct->tables, construct->num_tables,
                          ZE_MAX_TABLE_NAME_LEN);
    const CHAR* w[1] = {construct->where};
    if (rc == 0 && construct->where != nullptr)
        rc = where.widen(s->connection, w, 1, 0);
    if (rc != 0)
        return rc;
    ZE_SQL_CONSTRUCTW wide{construct->num_tables, const_cast<WCHAR**>(tables.pointers.data()),
                           construct->where != nullptr ? const_cast<WCHAR*>(where.pointers[0])
                                                       : nullptr};
    if (logfile != nullptr)
        return ZE_stream_query_logfileW(s, log.pointers[0], num_attributes, cols.pointers.data(),
                                        &wide);
    return ZE_stream_queryW(s, num_attributes, cols.pointers.data(), &wide);
}

} // namespace

int ZE_stream_query_API(ZE_STREAM s, SHORT num_attributes, const CHAR** columns,
                        const ZE_SQL_CONSTRUCT* construct) {
    return zqNarrowQuery(s, nullptr, num_attributes, columns, construct);
}

int ZE_stream_query_logfile_API(ZE_STREAM s, const CHAR* logfile, SHORT num_attributes,
                                const CHAR** columns, const ZE_SQL_CONSTRUCT* construct) {
    if (logfile == nullptr) {
        int rc = ZES_stream_okA(s);
        return rc != 0 ? rc : static_cast<int>(ZE_INVALID_POINTER);
    }
    return zqNarrowQuery(s, logfile, num_attributes, columns, construct);
}

int ZE_stream_prepare_sql_API(ZE_STREAM s, const CHAR* sql_stmt) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    if (sql_stmt == nullptr)
        return ZE_INVALID_POINTER;
    ZqWideTexts text;
    rc = text.widen(s->connection, &sql_stmt, 1, 0);
    if (rc != 0)
        return rc;
    return ZE_stream_prepare_sqlW(s, text.pointers[0]);
}

int ZE_stream_query_using_predefined_API(ZE_STREAM s, LONG num_tables, const CHAR** tables,
                                         LONG query_id) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    if (num_tables < 0)
        return ZE_INVALID_PARAM_VALUE;
    if (tables == nullptr)
        return ZE_INVALID_POINTER;
    ZqWideTexts names;
    rc = names.widen(s->connection, tables, num_tables, kPredefinedTableUnits);
    if (rc != 0)
        return rc;
    return ZE_stream_query_using_predefinedW(s, num_tables, names.pointers.data(), query_id);
}

int ZE_stream_set_state_API(ZE_STREAM s, LONG source_id, LONG differences, LONG difference_type) {
    return ZE_stream_set_state64(s, source_id, differences, difference_type);
}

int ZE_stream_set_spatial_constraints_API(ZE_STREAM s, SHORT search_order, BOOL calc_masks,
                                          SHORT num_filters, const ZE_FILTERA* filters) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    if (num_filters < 0)
        return ZE_INVALID_PARAM_VALUE;
    if (filters == nullptr && num_filters > 0)
        return ZE_INVALID_POINTER;
    std::vector<ZE_FILTER> wide;
    ZqWideTexts comparisons;
    std::vector<const CHAR*> sources(static_cast<size_t>(num_filters), nullptr);
    try {
        wide.assign(static_cast<size_t>(num_filters), ZE_FILTER{});
    } catch (...) {
        return ZE_OUT_OF_CLMEM;
    }
    ZES_CPGCNV* cnv = &s->connection->converter;
    for (SHORT i = 0; i < num_filters; ++i) {
        const ZE_FILTERA& a = filters[i];
        ZE_FILTER& w = wide[static_cast<size_t>(i)];
        if (a.method < 0 || a.method > 16 || a.method == 14)
            return ZE_INVALID_SEARCH_METHOD;
        if (a.filter_type == ZE_SHAPE_FILTER) {
            if (a.shape == nullptr)
                return ZE_INVALID_POINTER;
        } else if (a.filter_type == ZE_ID_FILTER) {
            if (a.id <= 0)
                return ZE_ROW_NOT_FOUND;
            if (a.id_table[0] == 0)
                return ZE_INVALID_TABLE_NAME;
        } else {
            return ZE_INVALID_FILTER_TYPE;
        }
        // Each text is cut to its field, as the wide record holds it.
        struct Field {
            const CHAR* from;
            size_t bytes;
            WCHAR* to;
            int units;
        } fields[] = {{a.table, sizeof a.table, w.table, ZE_FILTER_TABLE_UNITS},
                      {a.column, sizeof a.column, w.column, ZE_FILTER_COLUMN_UNITS},
                      {a.id_table, sizeof a.id_table, w.id_table, ZE_FILTER_TABLE_UNITS}};
        for (const Field& f : fields) {
            const size_t n = strnlen(f.from, f.bytes);
            rc = n == 0 ? 0
                        : ZES_cpgcnv_toWChars(cnv, f.to, f.units - 1, f.from, static_cast<int>(n),
                                              nullptr);
            if (rc != 0)
                return ZES_client_code(rc);
        }
        w.filter_type = a.filter_type;
        w.shape = a.shape;
        w.id = a.id;
        w.method = a.method;
        w.truth = a.truth;
        sources[static_cast<size_t>(i)] = a.cbm_source;
    }
    rc = comparisons.widen(s->connection, sources.data(), num_filters, 0);
    if (rc != 0)
        return rc;
    for (SHORT i = 0; i < num_filters; ++i)
        wide[static_cast<size_t>(i)].cbm_source =
            const_cast<WCHAR*>(comparisons.pointers[static_cast<size_t>(i)]);
    return ZE_stream_set_spatial_constraintsW(s, search_order, calc_masks, num_filters,
                                              wide.data());
}
