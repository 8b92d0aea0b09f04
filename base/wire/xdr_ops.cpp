// The XDR channel's typed operations: values, arrays, composite values and
// the records of the engine's calls in the forms each peer release reads.
// Each operation is one record: the write prologue before it, the read
// prologue and epilogue around it.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "xdr_chanl.h"
#include "xdr_chanl_impl.h"
#include "xdr_records_route.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcheck.h"
#include "zeldataxdr.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecords_io.h"
#include "zelshape.h"
#include "zelshapewire.h"
#include "zelsock.h"
#include "zelwstr.h"
#include "zelxdrrec.h"

namespace {

// One value written: the prologue, then the coding.
template <class F> int xoWrite(XDR* x, F code) {
    if (x == nullptr || !XDR_write_prologue(x))
        return -1;
    return code() ? 0 : XDR_fail(x, -1);
}

// One value read: prologue, decoding (0, or a code), epilogue.
template <class F> int xoRead(XDR* x, F decode) {
    if (x == nullptr || !XDR_read_prologue(x))
        return -1;
    int rc = decode();
    if (rc == -1)
        return XDR_fail(x, -1);
    // A value decoded whole stays the caller's (who frees what it holds)
    // even when the rest of its record cannot be dropped: the channel is
    // then closed and the next operation fails.
    if (!XDR_read_epilogue(x))
        XDR_fail(x, -1);
    return rc;
}

// One fixed record through its codec; the writer codes a copy (the codecs
// take a mutable record).
template <class T> int xoReadRecord(XDR* x, T* r, bool_t (*codec)(XDR*, T*)) {
    if (r == nullptr)
        return -1;
    return xoRead(x, [&] { return codec(x, r) ? 0 : -1; });
}
template <class T> int xoWriteRecord(XDR* x, const T* r, bool_t (*codec)(XDR*, T*)) {
    if (r == nullptr)
        return -1;
    T copy = *r;
    return xoWrite(x, [&] { return codec(x, &copy) != 0; });
}

bool xoOk(int rc) {
    return rc == 0;
}

// A text field through the channel's string coder.
bool xoText(XDR* x, WCHAR* field, int units) {
    return xdrTransport(x)->text.current ? xdr_STRING(x, field, units) != 0
                                         : xdr_STRING_91(x, field, units) != 0;
}

} // namespace

// ---- Values ------------------------------------------------------------------------------

#define XO_VALUE_OPS(word, type)                                                                   \
    int XDR_read_##word(XDR* x, type* v) {                                                         \
        if (v == nullptr)                                                                          \
            return -1;                                                                             \
        return xoRead(x, [&] { return XDRMEM_read_##word(x, v); });                                \
    }                                                                                              \
    int XDR_write_##word(XDR* x, type v) {                                                         \
        return xoWrite(x, [&] { return xoOk(XDRMEM_write_##word(x, v)); });                        \
    }

XO_VALUE_OPS(long, LONG)
XO_VALUE_OPS(ulong, ULONG)
XO_VALUE_OPS(int64, ZE_INT64)
XO_VALUE_OPS(uint64, uint64_t)
XO_VALUE_OPS(float, FLOAT)
XO_VALUE_OPS(lfloat, LFLOAT)
XO_VALUE_OPS(short, SHORT)

int XDR_read_date(XDR* x, struct tm* date) {
    if (date == nullptr)
        return -1;
    return xoRead(x, [&] { return XDRMEM_read_date(x, date); });
}
int XDR_write_date(XDR* x, const struct tm* date) {
    if (date == nullptr)
        return -1;
    return xoWrite(x, [&] { return xoOk(XDRMEM_write_date(x, date)); });
}

int XDR_read_uuid(XDR* x, WCHAR* uuid) {
    if (uuid == nullptr)
        return -1;
    return xoRead(x, [&] {
        char narrow[39] = {};
        if (XDRMEM_read_uuid(x, narrow) != 0)
            return -1;
        int rc = ZES_WCharsFromAChars(uuid, narrow, 38);
        uuid[38] = 0;
        return rc == 0 ? 0 : ZE_CODEPAGE_CONVERSION;
    });
}
int XDR_write_uuid(XDR* x, const WCHAR* uuid) {
    if (uuid == nullptr)
        return -1;
    char narrow[39] = {};
    WCHAR copy[39] = {};
    for (int i = 0; i < 38 && uuid[i] != 0; ++i)
        copy[i] = uuid[i];
    if (ZES_ACharsFromWChars(narrow, copy, 38) != 0)
        return ZE_CODEPAGE_CONVERSION;
    return xoWrite(x, [&] { return xoOk(XDRMEM_write_uuid(x, narrow)); });
}

int XDR_read_block(XDR* x, void* data, LONG n) {
    return xoRead(x, [&] { return XDRMEM_read_block(x, data, n); });
}
int XDR_write_block(XDR* x, const void* data, LONG n) {
    if (n < 0 || (n > 0 && data == nullptr))
        return -1;
    return xoWrite(x, [&] { return xoOk(XDRMEM_write_block(x, data, n)); });
}

int XDR_read_short_array(XDR* x, SHORT* count, SHORT* values, int capacity) {
    if (count == nullptr)
        return -1;
    return xoRead(x, [&] {
        SHORT n = 0;
        if (XDRMEM_read_short(x, &n) != 0)
            return -1;
        if (n > capacity || (n > 0 && values == nullptr))
            return -1;
        for (SHORT i = 0; i < n; ++i)
            if (XDRMEM_read_short(x, &values[i]) != 0)
                return -1;
        *count = n < 0 ? 0 : n;
        return 0;
    });
}
int XDR_write_short_array(XDR* x, SHORT count, const SHORT* values) {
    if (count > 0 && values == nullptr)
        return -1;
    return xoWrite(x, [&] {
        if (XDRMEM_write_short(x, count) != 0)
            return false;
        for (SHORT i = 0; i < count; ++i)
            if (XDRMEM_write_short(x, values[i]) != 0)
                return false;
        return true;
    });
}

// An XDR array of a caller-given size: the count travels and must match.
int XDR_read_lfloat_array(XDR* x, LFLOAT* values, LONG count) {
    if (count < 0 || (count > 0 && values == nullptr))
        return -1;
    return xoRead(x, [&] {
        u_int n = 0;
        if (!xdr_u_int(x, &n) || n > static_cast<u_int>(count))
            return -1;
        for (u_int i = 0; i < n; ++i)
            if (!xdr_double(x, &values[i]))
                return -1;
        return 0;
    });
}
int XDR_write_lfloat_array(XDR* x, const LFLOAT* values, LONG count) {
    if (count < 0 || (count > 0 && values == nullptr))
        return -1;
    return xoWrite(x, [&] {
        u_int n = static_cast<u_int>(count);
        if (!xdr_u_int(x, &n))
            return false;
        for (LONG i = 0; i < count; ++i) {
            double d = values[i];
            if (!xdr_double(x, &d))
                return false;
        }
        return true;
    });
}

namespace {
const LONG kXoFidChunk = 32000;

bool xoWriteLongArray(XDR* x, const LONG* ids, LONG n) {
    u_int count = static_cast<u_int>(n);
    if (!xdr_u_int(x, &count))
        return false;
    for (LONG i = 0; i < n; ++i) {
        int32_t v = ids[i];
        if (!xdr_int32_t(x, &v))
            return false;
    }
    return true;
}
// An array of at most limit ids that must fill exactly want slots.
bool xoReadLongArray(XDR* x, LONG* ids, LONG want) {
    u_int count = 0;
    if (!xdr_u_int(x, &count) || count > static_cast<u_int>(kXoFidChunk) ||
        count != static_cast<u_int>(want))
        return false;
    for (LONG i = 0; i < want; ++i) {
        int32_t v = 0;
        if (!xdr_int32_t(x, &v))
            return false;
        ids[i] = v;
    }
    return true;
}
} // namespace

int XDR_write_fid_array(XDR* x, const LONG* ids, LONG count) {
    if (count < 0 || (count > 0 && ids == nullptr))
        return -1;
    return xoWrite(x, [&] {
        for (LONG at = 0; at < count; at += kXoFidChunk)
            if (!xoWriteLongArray(x, ids + at, count - at < kXoFidChunk ? count - at : kXoFidChunk))
                return false;
        return true;
    });
}
int XDR_read_fid_array(XDR* x, LONG* ids, LONG count) {
    if (count < 0 || (count > 0 && ids == nullptr))
        return -1;
    return xoRead(x, [&] {
        for (LONG at = 0; at < count; at += kXoFidChunk)
            if (!xoReadLongArray(x, ids + at, count - at < kXoFidChunk ? count - at : kXoFidChunk))
                return -1;
        return 0;
    });
}
int XDR_write_fid_array_83(XDR* x, const LONG* ids, LONG count) {
    if (count < 0 || count > kXoFidChunk || (count > 0 && ids == nullptr))
        return -1;
    return xoWrite(x, [&] { return xoWriteLongArray(x, ids, count); });
}
int XDR_read_fid_array_83(XDR* x, LONG* ids, LONG count) {
    if (count < 0 || count > kXoFidChunk || (count > 0 && ids == nullptr))
        return -1;
    return xoRead(x, [&] { return xoReadLongArray(x, ids, count) ? 0 : -1; });
}

int XDR_read_envp(XDR* x, ZE_ENVELOPE* e) {
    return xoReadRecord(x, e, xdr_ZE_ENVELOPE);
}
int XDR_write_envp(XDR* x, const ZE_ENVELOPE* e) {
    return xoWriteRecord(x, e, xdr_ZE_ENVELOPE);
}

int XDR_read_release(XDR* x, ZE_RELEASEW* r) {
    return xoReadRecord(x, r, xdr_RELEASE);
}
int XDR_write_release(XDR* x, const ZE_RELEASEW* r) {
    return xoWriteRecord(x, r, xdr_RELEASE);
}
int XDR_read_release_83(XDR* x, ZE_RELEASEW* r) {
    return xoReadRecord(x, r, xdr_RELEASE_83);
}
int XDR_write_release_83(XDR* x, const ZE_RELEASEW* r) {
    return xoWriteRecord(x, r, xdr_RELEASE_83);
}

namespace {
bool xoCoordref(XDR* x, SG_COORDREF ref, int form) {
    switch (form) {
    case XDR_CREF_91:
        return xdr_COORDREF_91(x, ref) != 0;
    case XDR_CREF_83:
        return xdr_COORDREF_83(x, ref) != 0;
    case XDR_CREF_30:
        return xdr_COORDREF_30(x, ref) != 0;
    default:
        return xdr_COORDREF(x, ref) != 0;
    }
}
} // namespace

int XDR_read_coordref(XDR* x, SG_COORDREF ref, int form) {
    if (ref == nullptr)
        return -1;
    return xoRead(x, [&] { return xoCoordref(x, ref, form) ? 0 : -1; });
}
int XDR_write_coordref(XDR* x, SG_COORDREF ref, int form) {
    if (ref == nullptr)
        return ZE_INVALID_COORDREF;
    return xoWrite(x, [&] { return xoCoordref(x, ref, form); });
}

// ---- SQL constructs and column definitions ------------------------------------------------

namespace {

const int kXoTableUnits = 194;
const int kXoTableCapacity = 161;

// The where clause of the older forms: a long c (UTF-16 length + 1, 0 when
// absent), then c bytes as opaque (9.1) or as c ints (3.0).
bool xoWriteOldWhere(XDR* x, const WCHAR* where, bool ints) {
    XdrTransport* t = xdrTransport(x);
    int32_t c = where == nullptr ? 0 : static_cast<int32_t>(ZES_wstrlen(where)) + 1;
    if (!xdr_int32_t(x, &c))
        return false;
    if (c == 0)
        return true;
    if (t->to_bytes == nullptr || c > 4096)
        return false;
    char bytes[4096 + 1] = {};
    int n = 0;
    if (t->to_bytes(x, bytes, 4096, where, &n) != 0)
        return false;
    if (!ints)
        return xdr_opaque(x, bytes, static_cast<u_int>(c)) != 0;
    for (int i = 0; i < c; ++i) {
        int v = static_cast<unsigned char>(bytes[i]);
        if (!xdr_int(x, &v))
            return false;
    }
    return true;
}

int xoReadOldWhere(XDR* x, WCHAR** where, bool ints) {
    XdrTransport* t = xdrTransport(x);
    int32_t c = 0;
    if (!xdr_int32_t(x, &c) || c < 0 || c > 4096)
        return -1;
    *where = nullptr;
    if (c == 0)
        return 0;
    char bytes[4096 + 1] = {};
    if (!ints) {
        if (!xdr_opaque(x, bytes, static_cast<u_int>(c)))
            return -1;
    } else {
        for (int i = 0; i < c; ++i) {
            int v = 0;
            if (!xdr_int(x, &v))
                return -1;
            bytes[i] = static_cast<char>(v & 0xff);
        }
    }
    bytes[c] = '\0';
    WCHAR* out = static_cast<WCHAR*>(ZES_calloc(static_cast<size_t>(c) + 1, sizeof(WCHAR)));
    if (out == nullptr)
        return ZE_OUT_OF_SVMEM;
    int n = static_cast<int>(std::strlen(bytes)) + 1;
    int rc = n <= 1 || t->from_bytes == nullptr ? 0 : t->from_bytes(x, out, c + 1, bytes, &n);
    if (rc != 0) {
        ZES_free(out);
        return rc;
    }
    *where = out;
    return 0;
}

bool xoWriteTables(XDR* x, const ZE_SQL_CONSTRUCTW* c) {
    int32_t n = c == nullptr ? 0 : c->num_tables;
    if (n < 0 || (n > 0 && c->tables == nullptr) || !xdr_int32_t(x, &n))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        WCHAR name[kXoTableUnits] = {};
        for (int k = 0; c->tables[i] != nullptr && k < kXoTableUnits - 1 && c->tables[i][k] != 0;
             ++k)
            name[k] = c->tables[i][k];
        if (!xoText(x, name, kXoTableUnits))
            return false;
    }
    return true;
}

int xoReadTables(XDR* x, ZE_SQL_CONSTRUCTW* c) {
    int32_t n = 0;
    if (!xdr_int32_t(x, &n) || n < 0)
        return -1;
    size_t block = static_cast<size_t>(n) * (sizeof(WCHAR*) + sizeof(WCHAR) * kXoTableUnits);
    if (block > xdrTransport(x)->wire_limit)
        return -1;
    c->num_tables = 0;
    c->tables = nullptr;
    if (n == 0)
        return 0;
    unsigned char* mem = static_cast<unsigned char*>(ZES_calloc(1, block));
    if (mem == nullptr)
        return ZE_INTERNAL_NOMEM;
    WCHAR** tables = reinterpret_cast<WCHAR**>(mem);
    WCHAR* names = reinterpret_cast<WCHAR*>(mem + sizeof(WCHAR*) * static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        tables[i] = names + static_cast<size_t>(i) * kXoTableUnits;
        if (!xoText(x, tables[i], kXoTableCapacity)) {
            ZES_free(mem);
            return -1;
        }
    }
    c->tables = tables;
    c->num_tables = n;
    return 0;
}

} // namespace

int XDR_write_dynamic_text(XDR* x, const WCHAR* text) {
    int32_t count = 0;
    if (text == nullptr)
        return xdr_int32_t(x, &count) ? 0 : -1;
    XdrTransport* t = xdrTransport(x);
    size_t room = 4 * ZES_wstrlen(text) + 8;
    if (room > static_cast<size_t>(INT_MAX))
        return ZE_STRING_TOO_SMALL;
    if (t->to_bytes == nullptr)
        return ZE_CODEPAGE_CONVERSION;
    char* bytes = static_cast<char*>(ZES_malloc(room));
    if (bytes == nullptr)
        return ZE_INTERNAL_NOMEM;
    int n = 0;
    int rc = t->to_bytes(x, bytes, static_cast<int>(room), text, &n);
    if (rc == 0) {
        if (n == 0) {
            bytes[0] = '\0';
            n = 1;
        }
        count = n;
        if (!xdr_int32_t(x, &count) || !xdr_opaque(x, bytes, static_cast<u_int>(n)))
            rc = -1;
    }
    ZES_free(bytes);
    return rc;
}

int XDR_read_dynamic_text(XDR* x, WCHAR** text) {
    *text = nullptr;
    XdrTransport* t = xdrTransport(x);
    int32_t n = 0;
    if (!xdr_int32_t(x, &n) || n < 0 || static_cast<size_t>(n) > t->wire_limit || n > INT_MAX - 16)
        return -1;
    if (n == 0)
        return 0;
    char* bytes = static_cast<char*>(ZES_malloc(static_cast<size_t>(n) + 1));
    WCHAR* out = static_cast<WCHAR*>(ZES_calloc(static_cast<size_t>(n) + 1, sizeof(WCHAR)));
    int rc = 0;
    if (bytes == nullptr || out == nullptr)
        rc = ZE_INTERNAL_NOMEM;
    else if (!xdr_opaque(x, bytes, static_cast<u_int>(n)))
        rc = -1;
    if (rc == 0) {
        bytes[n] = '\0';
        int len = n;
        rc = t->from_bytes == nullptr ? ZE_CODEPAGE_CONVERSION
                                      : t->from_bytes(x, out, n + 1, bytes, &len);
    }
    ZES_free(bytes);
    if (rc != 0) {
        ZES_free(out);
        return rc;
    }
    *text = out;
    return 0;
}

int XDR_write_construct(XDR* x, const ZE_SQL_CONSTRUCTW* c) {
    if (x == nullptr || !XDR_write_prologue(x))
        return -1;
    if (!xoWriteTables(x, c))
        return XDR_fail(x, -1);
    // The where clause as a dynamic string, in this record.
    int rc = XDR_write_dynamic_text(x, c == nullptr ? nullptr : c->where);
    return rc == -1 ? XDR_fail(x, -1) : rc;
}

int XDR_read_construct(XDR* x, ZE_SQL_CONSTRUCTW* c) {
    if (c == nullptr)
        return -1;
    std::memset(c, 0, sizeof *c);
    return xoRead(x, [&] {
        int rc = xoReadTables(x, c);
        if (rc == 0 && (rc = XDR_read_dynamic_text(x, &c->where)) != 0)
            CH_free_construct(c);
        return rc;
    });
}

namespace {
int xoWriteOldConstruct(XDR* x, const ZE_SQL_CONSTRUCTW* c, bool ints) {
    return xoWrite(x, [&] {
        return xoWriteTables(x, c) && xoWriteOldWhere(x, c == nullptr ? nullptr : c->where, ints);
    });
}
int xoReadOldConstruct(XDR* x, ZE_SQL_CONSTRUCTW* c, bool ints) {
    if (c == nullptr)
        return -1;
    std::memset(c, 0, sizeof *c);
    return xoRead(x, [&] {
        int rc = xoReadTables(x, c);
        if (rc == 0)
            rc = xoReadOldWhere(x, &c->where, ints);
        if (rc != 0)
            CH_free_construct(c);
        return rc;
    });
}
} // namespace

int XDR_write_construct_91(XDR* x, const ZE_SQL_CONSTRUCTW* c) {
    return xoWriteOldConstruct(x, c, false);
}
int XDR_read_construct_91(XDR* x, ZE_SQL_CONSTRUCTW* c) {
    return xoReadOldConstruct(x, c, false);
}
int XDR_write_construct_30(XDR* x, const ZE_SQL_CONSTRUCTW* c) {
    return xoWriteOldConstruct(x, c, true);
}
int XDR_read_construct_30(XDR* x, ZE_SQL_CONSTRUCTW* c) {
    return xoReadOldConstruct(x, c, true);
}

namespace {
bool xoColumn(XDR* x, ZE_COLUMN_DEFW* d, bool thirty) {
    if (!thirty) {
        if (!xoText(x, d->column_name, ZE_MAX_COLUMN_LEN))
            return false;
    } else {
        // The name as 32 converted bytes, each an XDR int.
        XdrTransport* t = xdrTransport(x);
        char bytes[4096 + 1] = {};
        if (x->x_op == XDR_ENCODE) {
            WCHAR name[ZE_MAX_COLUMN_LEN + 1] = {};
            std::memcpy(name, d->column_name, sizeof d->column_name);
            int n = 0;
            if (t->to_bytes == nullptr || t->to_bytes(x, bytes, 4096, name, &n) != 0)
                return false;
            bytes[31] = '\0';
        }
        for (int i = 0; i < 32; ++i) {
            int v = static_cast<unsigned char>(bytes[i]);
            if (!xdr_int(x, &v))
                return false;
            bytes[i] = static_cast<char>(v & 0xff);
        }
        if (x->x_op == XDR_DECODE) {
            bytes[31] = '\0';
            int n = static_cast<int>(std::strlen(bytes)) + 1;
            d->column_name[0] = 0;
            if (n > 1 && (t->from_bytes == nullptr ||
                          t->from_bytes(x, d->column_name, ZE_MAX_COLUMN_LEN, bytes, &n) != 0))
                return false;
        }
    }
    int32_t type = d->zel_type, size = d->size;
    short digits = d->decimal_digits;
    int nulls = d->nulls_allowed;
    short rowid = d->row_id_type;
    if (!xdr_int32_t(x, &type) || !xdr_int32_t(x, &size) || !xdr_short(x, &digits) ||
        !xdr_int(x, &nulls))
        return false;
    if (!thirty && !xdr_short(x, &rowid))
        return false;
    d->zel_type = type;
    d->size = size;
    d->decimal_digits = digits;
    d->nulls_allowed = nulls;
    d->row_id_type = thirty ? 3 : rowid;
    return true;
}

int xoWriteColumns(XDR* x, SHORT count, const ZE_COLUMN_DEFW* defs, bool thirty) {
    if (count > 0 && defs == nullptr)
        return -1;
    return xoWrite(x, [&] {
        short n = count;
        if (!xdr_short(x, &n))
            return false;
        for (SHORT i = 0; i < count; ++i) {
            ZE_COLUMN_DEFW copy = defs[i];
            if (!xoColumn(x, &copy, thirty))
                return false;
        }
        return true;
    });
}

int xoReadColumns(XDR* x, SHORT* count, ZE_COLUMN_DEFW** defs, bool thirty) {
    if (count == nullptr || defs == nullptr)
        return -1;
    *defs = nullptr;
    *count = 0;
    return xoRead(x, [&] {
        short n = 0;
        if (!xdr_short(x, &n))
            return -1;
        if (n <= 0)
            return 0;
        ZE_COLUMN_DEFW* d =
            static_cast<ZE_COLUMN_DEFW*>(ZES_calloc(static_cast<size_t>(n), sizeof *d));
        if (d == nullptr)
            return static_cast<int>(ZE_INTERNAL_NOMEM);
        for (short i = 0; i < n; ++i)
            if (!xoColumn(x, &d[i], thirty)) {
                ZES_free(d);
                return -1;
            }
        *defs = d;
        *count = n;
        return 0;
    });
}
} // namespace

int XDR_write_column_def(XDR* x, SHORT count, const ZE_COLUMN_DEFW* defs) {
    return xoWriteColumns(x, count, defs, false);
}
int XDR_read_column_def(XDR* x, SHORT* count, ZE_COLUMN_DEFW** defs) {
    return xoReadColumns(x, count, defs, false);
}
int XDR_write_column_def_30(XDR* x, SHORT count, const ZE_COLUMN_DEFW* defs) {
    return xoWriteColumns(x, count, defs, true);
}
int XDR_read_column_def_30(XDR* x, SHORT* count, ZE_COLUMN_DEFW** defs) {
    return xoReadColumns(x, count, defs, true);
}

int XDR_write_input_desc(XDR* x, SHORT count, const ZE_INPUT_DESC* d) {
    if (count > 0 && d == nullptr)
        return -1;
    return xoWrite(x, [&] {
        short n = count;
        if (!xdr_short(x, &n))
            return false;
        for (SHORT i = 0; i < count; ++i) {
            int32_t a = d[i].zel_type, b = d[i].length;
            if (!xdr_int32_t(x, &a) || !xdr_int32_t(x, &b))
                return false;
        }
        return true;
    });
}

int XDR_read_input_desc(XDR* x, SHORT* count, ZE_INPUT_DESC** descs) {
    if (count == nullptr || descs == nullptr)
        return -1;
    *descs = nullptr;
    *count = 0;
    return xoRead(x, [&] {
        short n = 0;
        if (!xdr_short(x, &n))
            return -1;
        if (n <= 0)
            return 0;
        ZE_INPUT_DESC* d =
            static_cast<ZE_INPUT_DESC*>(ZES_calloc(static_cast<size_t>(n), sizeof *d));
        if (d == nullptr)
            return static_cast<int>(ZE_INTERNAL_NOMEM);
        for (short i = 0; i < n; ++i) {
            int32_t a = 0, b = 0;
            if (!xdr_int32_t(x, &a) || !xdr_int32_t(x, &b)) {
                ZES_free(d);
                return -1;
            }
            d[i].zel_type = a;
            d[i].length = b;
        }
        *descs = d;
        *count = n;
        return 0;
    });
}

// ---- Raster constraints --------------------------------------------------------------------

int XDR_write_rasconstraint(XDR* x, const ZE_RASCONSTRAINT* c) {
    if (c == nullptr || c->band_count < 0 || (c->band_count > 0 && c->bands == nullptr))
        return -1;
    return xoWrite(x, [&] {
        int32_t level = c->level, n = c->band_count;
        if (!xdr_int32_t(x, &level) || !xdr_int32_t(x, &n))
            return false;
        for (int32_t i = 0; i < n; ++i) {
            int32_t b = c->bands[i];
            if (!xdr_int32_t(x, &b))
                return false;
        }
        int given = c->envelope_given != 0;
        if (!xdr_int(x, &given))
            return false;
        if (given) {
            int32_t e[4] = {c->min_column, c->min_row, c->max_column, c->max_row};
            for (int32_t& v : e)
                if (!xdr_int32_t(x, &v))
                    return false;
        }
        int32_t interleave = c->interleave;
        return xdr_int32_t(x, &interleave) != 0;
    });
}

int XDR_read_rasconstraint(XDR* x, ZE_RASCONSTRAINT** out) {
    if (out == nullptr)
        return -1;
    *out = nullptr;
    return xoRead(x, [&] {
        int32_t level = 0, n = 0;
        if (!xdr_int32_t(x, &level) || !xdr_int32_t(x, &n) || n < 0 ||
            static_cast<size_t>(n) * sizeof(LONG) > xdrTransport(x)->wire_limit)
            return -1;
        ZE_RASCONSTRAINT* c = static_cast<ZE_RASCONSTRAINT*>(ZES_calloc(1, sizeof *c));
        if (c == nullptr)
            return static_cast<int>(ZE_INTERNAL_NOMEM);
        std::memcpy(c->tag, "FtR", 4);
        c->level = level;
        if (n > 0) {
            c->bands = static_cast<LONG*>(ZES_calloc(static_cast<size_t>(n), sizeof(LONG)));
            if (c->bands == nullptr) {
                ZES_free(c);
                return static_cast<int>(ZE_INTERNAL_NOMEM);
            }
        }
        c->band_count = n;
        bool ok = true;
        for (int32_t i = 0; ok && i < n; ++i) {
            int32_t b = 0;
            ok = xdr_int32_t(x, &b) != 0;
            c->bands[i] = b;
        }
        int given = 0;
        ok = ok && xdr_int(x, &given);
        int32_t e[4] = {};
        if (ok && given)
            for (int32_t& v : e)
                ok = ok && xdr_int32_t(x, &v);
        int32_t interleave = 0;
        ok = ok && xdr_int32_t(x, &interleave);
        if (!ok) {
            ZES_rasconstraint_free(c);
            return -1;
        }
        c->envelope_given = given != 0;
        c->min_column = e[0];
        c->min_row = e[1];
        c->max_column = e[2];
        c->max_row = e[3];
        c->interleave = interleave;
        *out = c;
        return 0;
    });
}

// ---- Records ------------------------------------------------------------------------------------

namespace {

// The coordinate-reference form that goes with a record form of a kind.
int xoCrefForm(XDR* x, int kind, int form) {
    XdrTransport* t = xdrTransport(x);
    if (t->zel30 && (kind == ZR_LAYER || form != 0))
        return XDR_CREF_30;
    if (form == 0)
        return XDR_CREF_CURRENT;
    if (kind == ZR_LAYER)
        return form == 1 ? XDR_CREF_91 : XDR_CREF_83;
    return t->release > 89000 ? XDR_CREF_91 : XDR_CREF_83;
}

int xoEnsure(SG_COORDREF* ref) {
    if (*ref != nullptr)
        return 0;
    int rc = SgCoordRefCreate(ref);
    return rc == 0 ? 0 : ZES_map_shape_error_to_zel(rc);
}

// One record of a kind in a form, in the stream's direction.
bool xoRecord(XDR* x, int kind, int form, void* r) {
    XdrTransport* t = xdrTransport(x);
    const bool older = form != 0;
    switch (kind) {
    case ZR_REGISTRATION:
        return older ? xdr_REGISTRATION_91(x, static_cast<ZE_REGINFO*>(r))
                     : xdr_REGISTRATION(x, static_cast<ZE_REGINFO*>(r));
    case ZR_METADATA:
        return older ? xdr_METADATA_811(x, static_cast<ZE_METADATAINFO*>(r))
                     : xdr_METADATA(x, static_cast<ZE_METADATAINFO*>(r));
    case ZR_REGISTERED_COLUMN:
        return xdr_REGISTERED_COLUMN(x, static_cast<ZE_COLUMNINFO*>(r));
    case ZR_VERSION:
        return older ? xdr_VERSION_91(x, static_cast<ZE_VERSIONINFO*>(r))
                     : xdr_VERSION(x, static_cast<ZE_VERSIONINFO*>(r));
    case ZR_STATE:
        if (form == 2)
            return xdr_STATE_811(x, static_cast<ZE_STATEINFO*>(r));
        if (form == 1) {
            ZE_STATEINFO* s = static_cast<ZE_STATEINFO*>(r);
            if (!xdr_STATE_91(x, s))
                return false;
            // The 9.1 form's lineage name is its own state.
            if (x->x_op == XDR_DECODE)
                s->lineage_name = s->state_id;
            return true;
        }
        return xdr_STATE(x, static_cast<ZE_STATEINFO*>(r));
    case ZR_STATECOMPRESSINFO: {
        ZE_STATECOMPRESSINFO* s = static_cast<ZE_STATECOMPRESSINFO*>(r);
        bool_t direct = s->direct_connect != 0;
        bool ok = xdr_int64_t(x, &s->engine_id) && xdr_int64_t(x, &s->server_id) &&
                  xdr_bool(x, &direct) && xdr_int64_t(x, &s->start_time) &&
                  xdr_int64_t(x, &s->start_count) && xdr_int64_t(x, &s->end_time) &&
                  xdr_int64_t(x, &s->end_count) && xoText(x, s->status, 20);
        s->direct_connect = direct ? 1 : 0;
        return ok;
    }
    case ZR_LAYER_LOCK:
        return xdr_ZE_LAYER_LOCKS(x, static_cast<ZE_LAYER_LOCKS*>(r));
    case ZR_TABLE_LOCK:
        return xdr_ZE_TABLE_LOCK(x, static_cast<ZE_TABLE_LOCK*>(r));
    case ZR_VERSION_LOCK:
        return xdr_ZE_VERSION_LOCK(x, static_cast<ZE_VERSION_LOCK*>(r));
    case ZR_OBJECT_LOCK:
        return xdr_ZE_OBJECT_LOCK(x, static_cast<ZE_OBJECTLOCKINFO*>(r));
    case ZR_INSTANCE_LAYER_LOCK:
        return xdr_ZE_INSTANCE_LOCK(x, static_cast<ZE_INSTANCE_LOCK*>(r));
    case ZR_INSTANCE_TABLE_LOCK:
        return xdr_ZE_INSTANCE_TABLE_LOCK(x, static_cast<ZE_INSTANCE_TABLE_LOCK*>(r));
    case ZR_INSTANCE_VERSION_LOCK:
        return xdr_ZE_INSTANCE_VERSION_LOCK(x, static_cast<ZE_INSTANCE_VERSION_LOCK*>(r));
    case ZR_INSTANCE_STATE_LOCK:
        return older ? xdr_ZE_INSTANCE_STATE_LOCK_91(x, static_cast<ZE_INSTANCE_STATE_LOCK*>(r))
                     : xdr_ZE_INSTANCE_STATE_LOCK(x, static_cast<ZE_INSTANCE_STATE_LOCK*>(r));
    case ZR_INSTANCE_USER:
        return xdr_ZE_INSTANCE_USER(x, static_cast<ZE_INSTANCE_USER*>(r));
    case ZR_INSTANCE_STATS:
        return xdr_ZE_INSTANCE_STATS(x, static_cast<ZE_INSTANCE_STATS*>(r));
    case ZR_INSTANCE:
        return xdr_ZE_INSTANCE(x, static_cast<ZE_INSTANCEINFO*>(r));
    case ZR_INSTANCE_STATUS:
        return older ? xdr_ZE_INSTANCE_STATUS_83(x, static_cast<ZE_INSTANCE_STATUS*>(r))
                     : xdr_ZE_INSTANCE_STATUS(x, static_cast<ZE_INSTANCE_STATUS*>(r));
    case ZR_LAYER_STATS:
        return xdr_LAYER_STATS(x, static_cast<ZE_LAYER_STATS*>(r));
    case ZR_SI_STATS:
        return xdr_S_INDEX_STATS(x, static_cast<ZE_SI_STATS*>(r));
    case ZR_RASTER:
        return xdr_RASTER(x, static_cast<ZE_RASTERINFO*>(r));
    case ZR_RASTERBAND:
        return xdr_RASTERBAND(x, static_cast<ZE_RASBANDINFO*>(r));
    case ZR_RASTERATTR:
        return older ? xdr_RASTERATTR_82(x, static_cast<ZE_RASTERATTR*>(r))
                     : xdr_RASTERATTR(x, static_cast<ZE_RASTERATTR*>(r));
    case ZR_LAYER: {
        _ZE_LayerRecord* l = static_cast<_ZE_LayerRecord*>(r);
        if (t->zel30)
            return xdr_LAYER_30(x, l);
        if (form == 1)
            return xdr_LAYER_91(x, l);
        if (form == 2)
            return xdr_LAYER_82(x, l);
        return xdr_LAYER(x, l);
    }
    case ZR_SPATIALREF: {
        ZE_SPATIALREFINFO* s = static_cast<ZE_SPATIALREFINFO*>(r);
        if (!older)
            return xdr_ZE_SPATIALREF(x, s);
        return t->release > 89000 ? xdr_ZE_SPATIALREF_91(x, s) : xdr_ZE_SPATIALREF_83(x, s);
    }
    case ZR_RASTERCOLUMN:
        return older ? xdr_RASTERCOLUMN_PRE_92(x, static_cast<ZE_RASCOLINFO*>(r))
                     : xdr_RASTERCOLUMN(x, static_cast<ZE_RASCOLINFO*>(r));
    default:
        return false;
    }
}

// What follows a record: the references of layers and raster columns.
int xoAfter(XDR* x, int kind, int form, void* r) {
    int cref = xoCrefForm(x, kind, form);
    if (kind == ZR_LAYER) {
        _ZE_LayerRecord* l = static_cast<_ZE_LayerRecord*>(r);
        if (x->x_op == XDR_ENCODE) {
            if (l->coordref == nullptr)
                return ZE_INVALID_COORDREF;
            if (!xoCoordref(x, l->coordref, cref))
                return -1;
            bool second = form == 0 && !xdrTransport(x)->zel30 &&
                          l->secondary_coordref != nullptr &&
                          (l->layer_flags & ZE_LAYER_PRECISION_MIXED) != 0;
            if (second) {
                unsigned char image[ZES_COORDREF_IMAGE_MAX];
                ZES_pack_coordref(image, l->secondary_coordref);
                second = (zwGetU32(image + 124) & 16) == 0;
            }
            return second && !xoCoordref(x, l->secondary_coordref, cref) ? -1 : 0;
        }
        int rc = xoEnsure(&l->coordref);
        if (rc != 0)
            return rc;
        if (!xoCoordref(x, l->coordref, cref))
            return -1;
        if (form != 0 || xdrTransport(x)->zel30) {
            if (form == 2 || xdrTransport(x)->zel30) {
                l->zmextent.zmin = l->zmextent.mmin = 9.999e35;
                l->zmextent.zmax = l->zmextent.mmax = -9.999e35;
            }
            if (l->secondary_coordref != nullptr)
                SgCoordRefFree(l->secondary_coordref);
            l->secondary_coordref = nullptr;
            return 0;
        }
        if ((l->layer_flags & 16) != 0) {
            l->layer_flags &= ~16u;
            if ((rc = xoEnsure(&l->secondary_coordref)) != 0)
                return rc;
            if (!xoCoordref(x, l->secondary_coordref, cref))
                return -1;
        }
        return 0;
    }
    if (kind == ZR_RASTERCOLUMN) {
        ZE_RASCOLINFO* c = static_cast<ZE_RASCOLINFO*>(r);
        int32_t flag = x->x_op == XDR_ENCODE ? (c->coordref != nullptr ? 1 : 0) : 0;
        if (!xdr_int32_t(x, &flag))
            return -1;
        if (x->x_op == XDR_ENCODE)
            return flag && !xoCoordref(x, c->coordref, cref) ? -1 : 0;
        if (!flag) {
            if (c->coordref != nullptr)
                SgCoordRefFree(c->coordref);
            c->coordref = nullptr;
            return 0;
        }
        int rc = xoEnsure(&c->coordref);
        if (rc != 0)
            return rc;
        return xoCoordref(x, c->coordref, cref) ? 0 : -1;
    }
    return 0;
}

// The lineages of states after their records.
bool xoWriteLineages(XDR* x, const ZE_STATEINFO* s, LONG n) {
    for (LONG i = 0; i < n; ++i) {
        int32_t bytes = 0;
        if (s[i].lineage != nullptr) {
            LONG v = 0;
            const unsigned char* after =
                ZES_decode_varLONG_bounded(s[i].lineage, s[i].lineage + 5, &v);
            if (after != nullptr && v >= 0 && v <= INT_MAX - 5)
                bytes = v + static_cast<int32_t>(after - s[i].lineage);
        }
        if (!xdr_int32_t(x, &bytes) ||
            (bytes > 0 &&
             !xdr_opaque(x, reinterpret_cast<char*>(s[i].lineage), static_cast<u_int>(bytes))))
            return false;
    }
    return true;
}

int xoReadLineages(XDR* x, ZE_STATEINFO* s, LONG n) {
    for (LONG i = 0; i < n; ++i)
        s[i].lineage = nullptr;
    for (LONG i = 0; i < n; ++i) {
        int32_t bytes = 0;
        int rc = 0;
        if (!xdr_int32_t(x, &bytes) ||
            static_cast<size_t>(bytes < 0 ? 0 : bytes) > xdrTransport(x)->wire_limit) {
            rc = -1;
        } else if (bytes > 0) {
            s[i].lineage = static_cast<unsigned char*>(ZES_malloc(static_cast<size_t>(bytes)));
            if (s[i].lineage == nullptr)
                rc = ZE_INTERNAL_NOMEM;
            else if (!xdr_opaque(x, reinterpret_cast<char*>(s[i].lineage),
                                 static_cast<u_int>(bytes)))
                rc = -1;
        }
        if (rc != 0) {
            ZES_free_state_lineages(s, i + 1);
            return rc;
        }
    }
    return 0;
}

} // namespace

int XDR_write_records(XDR* x, int kind, int form, const void* records, LONG count, size_t stride,
                      int count_width) {
    if (x == nullptr || kind < 0 || kind >= ZR_KIND_COUNT || count < 0 ||
        (count > 0 && records == nullptr))
        return -1;
    if (!XDR_write_prologue(x))
        return -1;
    if (count_width != 0) {
        int32_t n = count;
        if (!xdr_int32_t(x, &n))
            return XDR_fail(x, -1);
    } else if (count != 1) {
        return -1;
    }
    const unsigned char* base = static_cast<const unsigned char*>(records);
    // Encoding reads the records only; the codecs take them as they are.
    for (LONG i = 0; i < count; ++i) {
        void* r = const_cast<unsigned char*>(base + stride * static_cast<size_t>(i));
        if (kind == ZR_LAYER && static_cast<_ZE_LayerRecord*>(r)->coordref == nullptr)
            return ZE_INVALID_COORDREF;
        if (!xoRecord(x, kind, form, r))
            return XDR_fail(x, -1);
    }
    for (LONG i = 0; i < count; ++i) {
        int rc = xoAfter(x, kind, form, const_cast<unsigned char*>(base + stride * i));
        if (rc != 0)
            return rc == -1 ? XDR_fail(x, -1) : rc;
    }
    if (kind == ZR_STATE && !xoWriteLineages(x, static_cast<const ZE_STATEINFO*>(records), count))
        return XDR_fail(x, -1);
    return 0;
}

int XDR_read_records(XDR* x, int kind, int form, void* records, LONG capacity, LONG* count,
                     size_t stride, int count_width) {
    if (x == nullptr || kind < 0 || kind >= ZR_KIND_COUNT || capacity < 1 || records == nullptr)
        return -1;
    return xoRead(x, [&] {
        LONG n = 1;
        if (count_width != 0) {
            int32_t got = 0;
            if (!xdr_int32_t(x, &got))
                return -1;
            // More than the caller's array holds is refused before decoding.
            if (got > capacity)
                return -1;
            n = got < 0 ? 0 : got;
        }
        unsigned char* base = static_cast<unsigned char*>(records);
        for (LONG i = 0; i < n; ++i)
            if (!xoRecord(x, kind, form, base + stride * static_cast<size_t>(i)))
                return -1;
        for (LONG i = 0; i < n; ++i) {
            int rc = xoAfter(x, kind, form, base + stride * static_cast<size_t>(i));
            if (rc != 0)
                return rc;
        }
        if (kind == ZR_STATE) {
            int rc = xoReadLineages(x, static_cast<ZE_STATEINFO*>(records), n);
            if (rc != 0)
                return rc;
        }
        if (count != nullptr)
            *count = n;
        return 0;
    });
}

int XDRMEM_feature(_ZE_ShapeRecord* s, XDR* x) {
    if (s == nullptr || x == nullptr)
        return -1;
    ZE_INT64* pts = s->pts;
    ZE_INT64* z = s->z;
    ZE_INT64* m = s->m;
    LONG kept_n = s->numofpts;
    u_int pos = xdr_getpos(x);
    ZES_XDR_FEATURE f = {s, 0, 0, 0, 0};
    bool ok = xdr_FEATURE_STRUCT(x, &f) != 0;
    if (ok && s->numofpts > 0) {
        // The arrays must hold the announced points.
        ok = pts != nullptr && s->numofpts <= s->pts_capacity && xdr_FEATURE_XYPTS(x, s);
        if (ok && f.has_z)
            ok = xdr_FEATURE_ZPTS(x, s);
        else if (ok && z != nullptr && x->x_op == XDR_DECODE)
            std::memset(z, 0, sizeof(ZE_INT64) * static_cast<size_t>(s->numofpts));
        if (ok && f.has_m)
            ok = xdr_FEATURE_MVALS(x, s);
        else if (ok && m != nullptr && x->x_op == XDR_DECODE)
            std::memset(m, 0, sizeof(ZE_INT64) * static_cast<size_t>(s->numofpts));
    }
    s->pts = pts;
    s->z = z;
    s->m = m;
    if (!ok) {
        if (x->x_op == XDR_DECODE)
            s->numofpts = kept_n;
        xdr_setpos(x, pos);
        return -1;
    }
    return 0;
}
