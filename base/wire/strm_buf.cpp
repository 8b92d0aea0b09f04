// The stream row buffer. Every write into the block is bounded by the block's
// size (a row that turns out larger than its estimate is taken back and
// reported as not fitting); every read is bounded by the bytes received.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelchanl.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelshapewire.h"
#include "zelsock.h"
#include "zelstrmbuf.h"
#include "zelwstr.h"
#include "zelxdrrec.h"

// One block serves both directions, chosen by mode. While writing, next is the end of the finished
// bytes and limit follows it; while reading, next moves through the received bytes and limit marks
// their end. status, bytes_used, object_count, partial_blob_column, last_buffer and out_of_band
// travel ahead of the block in SB_send_buffer, and SB_receive_buffer takes them in the same order.
struct _SB_BufferRecord {
    // Nonzero turns the whole buffer into an error report: SB_send_buffer then sends this word and
    // nothing else.
    LONG status;
    LONG bytes_used;
    // Rows in the block. Writing counts up; each decoded row counts down, so zero on the reading
    // side means that the rows are used up.
    LONG object_count;
    // Column whose large object is unfinished in this buffer, or -1 for none. Zero cannot mean
    // none, because it is a valid column index.
    SHORT partial_blob_column;
    LONG last_buffer;
    // Set to 1 when a row or header would not fit even an empty block. The block is then not sent,
    // and sbCheckRead reports the condition before it looks at the row count.
    LONG out_of_band;
    // Fixed by SB_init to max_size. The block is allocated and released with this size, and the
    // write checks measure against it, so it must not change while a block exists.
    LONG buffer_size;
    LONG min_size;
    LONG max_size;
    LONG min_objects;
    SHORT mode;
    // Allocated by the first operation that needs it and kept through SB_reset until SB_free.
    unsigned char* block;
    size_t next;
    size_t limit;
    long blob_length_at; // -1: no large object open
    LONG encoding;
    // Offsets of the current row's large-object length words (-1: not in the
    // buffer), one per column.
    long* blob_positions;
    int blob_positions_size;
    LONG peer_release;
    LONG isclient;
    ZES_CHANNEL* channel;
    // Scratch space for text conversion, reused from text to text. The byte count goes before the
    // text on the wire, so the conversion has to be complete before anything is written.
    char* cnv_buf;
    int cnv_buf_size;
};

namespace {

// Bit in the flags word that tells the reader whether a coordinate reference follows that word.
const unsigned int kSbCoordrefFollows = 0x10000000;

// Large objects are left out of the pass over the values: they come after the row, each with its
// own length word.
bool sbIsLob(LONG type) {
    return type == ZE_BLOB_TYPE || type == ZE_CLOB_TYPE || type == ZE_NCLOB_TYPE;
}

// The XDR form: big-endian values, shorts in four bytes, texts and byte
// runs padded to a multiple of four.
bool sbXdr(const _SB_BufferRecord* b) {
    return b->encoding == 1;
}

// Decides whether a ZE_NSTRING_TYPE value goes as raw units instead of converted text. The limit
// depends on the side: with peer_release 92006 the answer is true when isclient is set and false
// when it is not. Writer and reader both ask here, so a change to one limit changes what both
// expect.
bool sbOlderStrings(const _SB_BufferRecord* b) {
    return (b->isclient && b->peer_release <= 92006) || (!b->isclient && b->peer_release <= 89102);
}

// Does nothing once a block exists, so each write check can call it without disturbing rows
// already in the buffer.
int sbAllocBlock(SB_BUFFER b) {
    if (b->block != nullptr)
        return 0;
    b->block = static_cast<unsigned char*>(ZES_buffer_alloc(static_cast<size_t>(b->buffer_size)));
    if (b->block == nullptr) {
        std::perror("buffer_alloc stream buffer block");
        return ZE_INTERNAL_NOMEM;
    }
    b->next = b->limit = 0;
    b->blob_length_at = -1;
    return 0;
}

// Takes the bytes up to next into the buffer. sbRoom and SB_send_buffer go by bytes_used, so an
// item that is written without this call is neither counted as used room nor sent.
void sbUpdateHeader(SB_BUFFER b) {
    b->bytes_used = static_cast<LONG>(b->next);
    b->limit = b->next;
}

int sbGrowCnv(SB_BUFFER b, int size) {
    if (size <= b->cnv_buf_size)
        return 0;
    // The result goes to a separate pointer first: when the allocation fails, the old buffer still
    // belongs to the record and its size is still right.
    char* n = static_cast<char*>(ZES_realloc(b->cnv_buf, static_cast<size_t>(size)));
    if (n == nullptr)
        return ZE_INTERNAL_NOMEM;
    b->cnv_buf = n;
    b->cnv_buf_size = size;
    return 0;
}

// ---- Bounded writes -----------------------------------------------------------

struct SbWriter {
    SB_BUFFER b;
    // Once false it stays false and later writes do nothing. Callers can therefore put a whole row
    // and test this flag once at the end.
    bool ok = true;
    void bytes(const void* p, size_t n) {
        // Compares with the room left instead of adding n to next, so a very large n cannot wrap
        // around. A piece goes in whole or not at all, and next does not move when it is refused.
        if (!ok || n > static_cast<size_t>(b->buffer_size) - b->next) {
            ok = false;
            return;
        }
        // memcpy must not be given a null pointer even for zero bytes, hence the test.
        if (n > 0)
            std::memcpy(b->block + b->next, p, n);
        b->next += n;
    }
    void u16(uint16_t v) {
        if (sbXdr(b)) {
            // Widened through the signed type, so -1 (0xFFFF) goes out as 0xFFFFFFFF. The reader
            // keeps the low sixteen bits and gets -1 back.
            u32(static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))));
            return;
        }
        unsigned char t[2];
        zwPutU16(t, v);
        bytes(t, 2);
    }
    void u32(uint32_t v) {
        unsigned char t[4];
        if (sbXdr(b))
            for (int i = 0; i < 4; ++i)
                t[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
        else
            zwPutU32(t, v);
        bytes(t, 4);
    }
    void u64(uint64_t v) {
        if (sbXdr(b)) {
            // High word first, as XDR orders a 64-bit value. Each half goes through u32, which
            // puts its own bytes in order.
            u32(static_cast<uint32_t>(v >> 32));
            u32(static_cast<uint32_t>(v));
            return;
        }
        unsigned char t[8];
        zwPutU64(t, v);
        bytes(t, 8);
    }
    void f64(double d) {
        // The bits are copied, not converted; memcpy avoids reading a double through a pointer of
        // another type.
        uint64_t v;
        std::memcpy(&v, &d, 8);
        u64(v);
    }
    void f32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    // XDR form: zero bytes up to the next multiple of four.
    void pad() {
        static const unsigned char zeros[4] = {};
        // Alignment counts from the start of the block, not of the row: at offset 10 two zero
        // bytes follow, at offset 12 none.
        if (sbXdr(b) && b->next % 4 != 0)
            bytes(zeros, 4 - b->next % 4);
    }
    // A UTF-16 text, converted (the count includes the terminator; an empty
    // text is the terminator alone).
    int text(const WCHAR* s) {
        // The return value reports only conversion and memory failures. Lack of room shows in ok,
        // so a caller has to look at both.
        size_t units = s == nullptr ? 0 : ZES_wstrlen(s);
        // Null and empty texts look the same on the wire: a count of 1 and one zero byte, which
        // takes 5 bytes in the native form and 8 with XDR padding.
        if (units == 0) {
            u32(1);
            bytes("", 1);
            pad();
            return 0;
        }
        // Refused before the size is multiplied by four in int arithmetic below.
        if (units > static_cast<size_t>(b->buffer_size)) {
            ok = false;
            return 0;
        }
        // Four bytes for each unit and four for the end: 300 units ask for 1204 bytes, while 10
        // units ask for 44 and get the 1024 minimum.
        int need = 4 * static_cast<int>(units) + 4;
        int rc = sbGrowCnv(b, need < 1024 ? 1024 : need);
        if (rc != 0)
            return rc;
        int n = 0;
        rc = CH_encode_text(b->channel, b->cnv_buf, b->cnv_buf_size, s, &n);
        if (rc != 0)
            return rc;
        u32(static_cast<uint32_t>(n));
        bytes(b->cnv_buf, static_cast<size_t>(n));
        pad();
        return 0;
    }
    // The count is in units and includes the terminator. Two characters give a count of 3 and
    // three units: 10 bytes in the native form, 16 in XDR, where u16 fills four bytes.
    void units(const WCHAR* s) {
        size_t n = s == nullptr ? 0 : ZES_wstrlen(s);
        u32(static_cast<uint32_t>(n + 1));
        for (size_t i = 0; i < n; ++i)
            u16(s[i]);
        u16(0);
    }
};

// ---- Bounded reads ---------------------------------------------------------------

struct SbReader {
    SB_BUFFER b;
    bool ok = true;
    // Returns a pointer into the block, not a copy, so it holds only until the block is filled
    // again. A request beyond limit yields null, leaves next where it was and makes every later
    // read fail too.
    const unsigned char* take(size_t n) {
        if (!ok || n > b->limit - b->next) {
            ok = false;
            return nullptr;
        }
        const unsigned char* p = b->block + b->next;
        b->next += n;
        return p;
    }
    // A failed read gives 0, which is also a valid value; only ok tells them apart. In XDR form
    // four bytes are consumed and the low sixteen bits kept.
    [[gnu::always_inline]] uint16_t u16() {
        if (sbXdr(b))
            return static_cast<uint16_t>(u32());
        const unsigned char* p = take(2);
        return p ? zwGetU16(p) : 0;
    }
    [[gnu::always_inline]] uint32_t u32() {
        const unsigned char* p = take(4);
        if (p == nullptr)
            return 0;
        if (!sbXdr(b))
            return zwGetU32(p);
        return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
               static_cast<uint32_t>(p[2]) << 8 | p[3];
    }
    uint64_t u64() {
        if (sbXdr(b)) {
            // The high word is read in a statement of its own because C++ does not fix the order
            // in which the two operands of | are evaluated.
            uint64_t high = u32();
            return high << 32 | u32();
        }
        const unsigned char* p = take(8);
        return p ? zwGetU64(p) : 0;
    }
    double f64() {
        uint64_t v = u64();
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    float f32() {
        uint32_t v = u32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    // XDR form: passes the padding up to the next multiple of four.
    void pad() {
        // Padding that should be there but runs past limit counts as a failed read.
        if (sbXdr(b) && b->next % 4 != 0)
            take(4 - b->next % 4);
    }
    // A converted text into out of capacity units.
    void text(WCHAR* out, int capacity) {
        LONG n = static_cast<LONG>(u32());
        // The count includes the terminator, so less than 1 is malformed. The test against the
        // remaining bytes comes before the conversion to a pointer and length.
        if (!ok || n < 1 || static_cast<size_t>(n) > b->limit - b->next) {
            ok = false;
            return;
        }
        const unsigned char* p = take(static_cast<size_t>(n));
        pad();
        if (!ok)
            return;
        // A leading zero byte is the empty text that the writer sends; it is settled here without
        // calling the decoder.
        if (p[0] == '\0') {
            out[0] = 0;
            return;
        }
        // The decoder takes the byte count through a pointer, so it gets a variable of its own.
        int length = n;
        if (CH_decode_text(b->channel, out, capacity, reinterpret_cast<const char*>(p), &length) !=
            0)
            ok = false;
    }
    void units(WCHAR* out, int capacity) {
        LONG c = static_cast<LONG>(u32());
        size_t each = sbXdr(b) ? 4 : 2;
        // c includes the terminator, so a capacity of 12 admits at most 11 characters. All units
        // must have arrived before the first is stored.
        if (!ok || c < 1 || c > capacity || static_cast<size_t>(c) * each > b->limit - b->next) {
            ok = false;
            return;
        }
        for (LONG i = 0; i < c; ++i)
            out[i] = static_cast<WCHAR>(u16());
        // The last unit is set to zero whatever was received, so the text ends inside its storage.
        out[c - 1] = 0;
    }
};

// The row's size estimate; -1 for an invalid column type.
long sbEstimate(const STREAM_ROW* row, SB_BUFFER b) {
    // Measures the row before anything is written so that sbRoom can refuse it early. It is only
    // an estimate: the limit that really holds is the one in SbWriter::bytes.
    const bool x = sbXdr(b);
    // Every column has an indicator, present or not, and every mask takes four bytes. Three
    // columns and one mask make 10 bytes in the native form and 16 in XDR.
    long size = (x ? 4L : 2L) * row->num_columns + 4L * row->num_masks;
    for (SHORT i = 0; i < row->num_columns; ++i) {
        // Only an indicator of 2 stands for a value that will be written.
        if (row->indicators[i] != 2)
            continue;
        LONG type = row->column_defs[i].zel_type;
        const void* v = row->values[i];
        switch (type) {
        case ZE_INT16_TYPE:
            size += x ? 4 : 2;
            break;
        case ZE_INT32_TYPE:
        case ZE_FLOAT32_TYPE:
            size += 4;
            break;
        case ZE_FLOAT64_TYPE:
        case ZE_INT64_TYPE:
            size += 8;
            break;
        case ZE_STRING_TYPE:
        case ZE_NSTRING_TYPE: {
            long n =
                v == nullptr ? 0 : static_cast<long>(ZES_wstrlen(static_cast<const WCHAR*>(v)));
            // A native text of three units is estimated at 2 * 3 + 10 = 16 bytes. In XDR form the
            // national type gets four bytes per unit, since the older form spends that much on
            // each.
            if (!x)
                size += v == nullptr ? 4 : 2 * n + 10;
            else if (type == ZE_STRING_TYPE)
                size += v == nullptr ? 8 : 2 * n + 14;
            else
                size += v == nullptr ? 4 : 4 * n + 16;
            break;
        }
        case ZE_BLOB_TYPE:
        case ZE_CLOB_TYPE:
        // Nothing is added for large objects: SB_put_blob makes its own test for room.
        case ZE_NCLOB_TYPE:
            break;
        case ZE_DATE_TYPE:
            // The native form is eleven four-byte words, 44 bytes. The XDR form writes nine, 36
            // bytes, which the estimate of 48 covers.
            size += x ? 48 : 44;
            break;
        case ZE_SHAPE_TYPE: {
            const _ZE_ShapeRecord* s = static_cast<const _ZE_ShapeRecord*>(v);
            // The native 14 is the feature id, the point count and the length at four bytes each,
            // plus two for the entity. The XDR figure also has to cover the wider entity and the
            // padding.
            size += (s != nullptr ? ZES_get_compressed_buffer_size(s) : 0) + (x ? 20 : 14);
            if (s != nullptr && s->anno != nullptr)
                size += 4L * static_cast<long>(ZES_wstrlen(s->anno->text)) + (x ? 12 : 8);
            break;
        }
        case ZE_RASTER_TYPE: {
            const ZES_ROW_BANDLIST* l = static_cast<const ZES_ROW_BANDLIST*>(v);
            // A peer at release 89000 or below is sent the count alone, so the bands add nothing
            // for it.
            size += 4 + (b->peer_release > 89000 && l != nullptr ? 252L * l->count : 0);
            break;
        }
        case ZE_XML_TYPE: {
            const ZE_XMLDOC* d = static_cast<const ZE_XMLDOC*>(v);
            size += d == nullptr ? (x ? 8 : 4) : d->length + (x ? 12 : 8);
            break;
        }
        case ZE_UUID_TYPE:
            size += 76;
            break;
        default:
            std::fprintf(stderr, "S_stream_row_calc_size()::Invalid data column type (%ld)\n",
                         static_cast<long>(type));
            return -1;
        }
    }
    return size;
}

// The stored form's length of an XML document: 8 more when the sixth byte
// has the bit of value 2, but never more than the document holds.
LONG sbXmlLength(const ZE_XMLDOC* d) {
    if (d == nullptr || d->data == nullptr || d->length <= 0)
        return 0;
    // With the bit set, length 20 and capacity 28 give 28; with capacity 27 the result stays 20,
    // since the extra bytes would lie outside the document's buffer.
    if (d->length >= 6 && (d->data[5] & 2) && d->capacity >= d->length + 8)
        return d->length + 8;
    return d->length;
}

// Writes one present value; 0, -1 (invalid type) or a conversion code.
int sbPutValue(SbWriter& w, const STREAM_ROW* row, SHORT i) {
    // The caller passes only columns that have a value pointer. A block that runs full does not
    // show in the result: it stays in w.ok, which SB_put_row checks after the loop.
    const void* v = row->values[i];
    LONG type = row->column_defs[i].zel_type;
    switch (type) {
    case ZE_INT16_TYPE:
        w.u16(static_cast<uint16_t>(*static_cast<const SHORT*>(v)));
        break;
    case ZE_INT32_TYPE:
        w.u32(static_cast<uint32_t>(*static_cast<const LONG*>(v)));
        break;
    case ZE_FLOAT32_TYPE:
        w.f32(*static_cast<const FLOAT*>(v));
        break;
    case ZE_FLOAT64_TYPE:
        w.f64(*static_cast<const LFLOAT*>(v));
        break;
    case ZE_INT64_TYPE:
        w.u64(static_cast<uint64_t>(*static_cast<const ZE_INT64*>(v)));
        break;
    case ZE_STRING_TYPE:
        return w.text(static_cast<const WCHAR*>(v));
    case ZE_NSTRING_TYPE:
        if (sbOlderStrings(w.b)) {
            w.units(static_cast<const WCHAR*>(v));
            return 0;
        }
        return w.text(static_cast<const WCHAR*>(v));
    case ZE_DATE_TYPE: {
        const struct tm* d = static_cast<const struct tm*>(v);
        const int f[9] = {d->tm_sec,  d->tm_min,  d->tm_hour, d->tm_mday, d->tm_mon,
                          d->tm_year, d->tm_wday, d->tm_yday, d->tm_isdst};
        // The order of the fields is the wire format. sbGetValue reads them back with a matching
        // table, so the two must change together.
        for (int k = 0; k < 9; ++k)
            w.u32(static_cast<uint32_t>(f[k]));
        // The XDR form carries the nine fields alone.
        if (!sbXdr(w.b)) {
            // Two more words complete the native form: the offset from UTC narrowed to 32 bits,
            // then a zero that the reader takes and drops.
            w.u32(static_cast<uint32_t>(static_cast<int32_t>(d->tm_gmtoff)));
            w.u32(0);
        }
        break;
    }
    case ZE_UUID_TYPE: {
        const WCHAR* u = static_cast<const WCHAR*>(v);
        unsigned char t[ZE_UUID_TEXT_LEN];
        // The text has a fixed length, so neither a count nor a terminator is sent. A unit outside
        // ASCII becomes a question mark to keep one byte per unit.
        for (int k = 0; k < ZE_UUID_TEXT_LEN; ++k)
            t[k] = u[k] < 0x80 ? static_cast<unsigned char>(u[k]) : '?';
        w.bytes(t, sizeof t);
        w.pad();
        break;
    }
    case ZE_SHAPE_TYPE: {
        const _ZE_ShapeRecord* s = static_cast<const _ZE_ShapeRecord*>(v);
        w.u32(s->fid);
        w.u32(static_cast<uint32_t>(s->numofpts));
        w.u16(static_cast<uint16_t>(s->entity));
        // The column's flags decide whether a text is present, not the shape itself. When the flag
        // is set and the shape has no annotation, an empty text still goes out; otherwise the
        // reader would take the length word for a text.
        if (row->shape_flags != nullptr && (row->shape_flags[i] & ZE_EFLAG_ANNOTATION)) {
            int rc = w.text(s->anno != nullptr ? s->anno->text : nullptr);
            if (rc != 0)
                return rc;
        }
        LONG n = ZES_get_compressed_buffer_size(s);
        w.u32(static_cast<uint32_t>(n));
        w.bytes(s->comp, static_cast<size_t>(n));
        w.pad();
        break;
    }
    case ZE_RASTER_TYPE: {
        const ZES_ROW_BANDLIST* l = static_cast<const ZES_ROW_BANDLIST*>(v);
        // A missing list, or one without bands, is sent as a count of zero.
        LONG count = (l != nullptr && l->bands != nullptr) ? l->count : 0;
        w.u32(static_cast<uint32_t>(count));
        // The reader has the same release test. Both must agree, because nothing on the wire says
        // whether bands follow the count.
        if (w.b->peer_release <= 89000)
            break;
        for (LONG k = 0; k < count; ++k) {
            const ZES_ROW_BAND& band = l->bands[k];
            // Number of values and order of fields are fixed by the format and repeated in
            // sbGetValue; only the name at the end varies in length.
            for (LONG x : band.values)
                w.u32(static_cast<uint32_t>(x));
            w.u32(static_cast<uint32_t>(band.block_width));
            w.u32(static_cast<uint32_t>(band.block_height));
            w.f64(band.origin_x);
            w.f64(band.origin_y);
            w.u32(static_cast<uint32_t>(band.raster_id));
            w.u32(static_cast<uint32_t>(band.raster_column_id));
            w.f64(band.envelope.minx);
            w.f64(band.envelope.miny);
            w.f64(band.envelope.maxx);
            w.f64(band.envelope.maxy);
            int rc = w.text(band.name);
            if (rc != 0)
                return rc;
        }
        break;
    }
    case ZE_XML_TYPE: {
        const ZE_XMLDOC* d = static_cast<const ZE_XMLDOC*>(v);
        LONG n = sbXmlLength(d);
        w.u32(static_cast<uint32_t>(n));
        if (n > 0)
            w.bytes(d->data, static_cast<size_t>(n));
        w.pad();
        break;
    }
    default:
        std::fprintf(stderr, "SB_put_row()::Invalid data column type (%ld)\n",
                     static_cast<long>(type));
        return -1;
    }
    return 0;
}

// Reads one present value into the column's storage; false on a value that
// does not hold together.
bool sbGetValue(SbReader& r, STREAM_ROW* row, SHORT i, int* code) {
    // code comes in with the caller's general failure and is replaced where a more exact reason is
    // known. A short or malformed value leaves it alone and shows in the false result.
    LONG type = row->column_defs[i].zel_type;
    void* st = row->value_storage != nullptr ? row->value_storage[i] : nullptr;
    // Values are decoded only into storage that the caller has attached to the row; a present
    // value without storage fails the row.
    if (st == nullptr) {
        r.ok = false;
        return false;
    }
    row->values[i] = st;
    switch (type) {
    case ZE_INT16_TYPE:
        *static_cast<SHORT*>(st) = static_cast<SHORT>(r.u16());
        break;
    case ZE_INT32_TYPE:
        *static_cast<LONG*>(st) = static_cast<LONG>(r.u32());
        break;
    case ZE_FLOAT32_TYPE:
        *static_cast<FLOAT*>(st) = r.f32();
        break;
    case ZE_FLOAT64_TYPE:
        *static_cast<LFLOAT*>(st) = r.f64();
        break;
    case ZE_INT64_TYPE:
        *static_cast<ZE_INT64*>(st) = static_cast<ZE_INT64>(r.u64());
        break;
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE: {
        // Counted in units, terminator included: a column size of 5 gives 12, and a negative size
        // counts as 0 and gives 2. The storage attached to the column must be at least this large.
        int capacity = 2 * (row->column_defs[i].size > 0 ? row->column_defs[i].size : 0) + 2;
        if (type == ZE_NSTRING_TYPE && sbOlderStrings(r.b))
            r.units(static_cast<WCHAR*>(st), capacity);
        else
            r.text(static_cast<WCHAR*>(st), capacity);
        break;
    }
    case ZE_DATE_TYPE: {
        struct tm* d = static_cast<struct tm*>(st);
        // Clears what the wire does not carry, so nothing remains from an earlier row; in XDR form
        // that includes the offset from UTC.
        std::memset(d, 0, sizeof *d);
        int* f[9] = {&d->tm_sec,  &d->tm_min,  &d->tm_hour, &d->tm_mday, &d->tm_mon,
                     &d->tm_year, &d->tm_wday, &d->tm_yday, &d->tm_isdst};
        for (int k = 0; k < 9; ++k)
            *f[k] = static_cast<int32_t>(r.u32());
        if (!sbXdr(r.b)) {
            d->tm_gmtoff = static_cast<int32_t>(r.u32());
            r.u32();
        }
        break;
    }
    case ZE_UUID_TYPE: {
        const unsigned char* p = r.take(ZE_UUID_TEXT_LEN);
        WCHAR* u = static_cast<WCHAR*>(st);
        // A failed take gives null and the loop is skipped. The storage needs one unit more than
        // ZE_UUID_TEXT_LEN for the terminator that is set below.
        for (int k = 0; p != nullptr && k < ZE_UUID_TEXT_LEN; ++k)
            u[k] = p[k];
        u[ZE_UUID_TEXT_LEN] = 0;
        r.pad();
        break;
    }
    case ZE_SHAPE_TYPE: {
        ZE_SHAPE s = static_cast<ZE_SHAPE>(st);
        // With indicator 3 no bytes are read for the shape and its storage stays as it was.
        if (row->indicators[i] == 3)
            break;
        s->fid = r.u32();
        s->numofpts = static_cast<LONG>(r.u32());
        s->entity = static_cast<SHORT>(r.u16());
        LONG flags = row->shape_flags != nullptr ? row->shape_flags[i] : 0;
        if (flags & ZE_EFLAG_ANNOTATION) {
            // The annotation is created once and then stays with the shape, so later rows reuse
            // it.
            if (s->anno == nullptr && ZES_anno_create(&s->anno) != 0) {
                *code = ZE_INTERNAL_NOMEM;
                return false;
            }
            r.text(s->anno->text, ZE_ANNO_TEXT_LEN);
        }
        // These figures are not on the wire. They are set to zero so that a reused shape does not
        // show those of an earlier row.
        s->area = s->length = 0;
        std::memset(s->envelope, 0, sizeof s->envelope);
        LONG n = static_cast<LONG>(r.u32());
        // The length covers the body and 8 bytes besides, so anything under 8 is malformed. Once
        // this test passes, the take further down cannot fail.
        if (!r.ok || n < 8 || static_cast<size_t>(n) > r.b->limit - r.b->next) {
            r.ok = false;
            return false;
        }
        // The row's shape keeps its buffer from row to row: one that holds
        // the feature takes its bytes in place.
        int rc = ZES_comp_feature_alloc_by_size(s, flags, n);
        if (rc != 0) {
            *code = rc;
            return false;
        }
        const unsigned char* p = r.take(static_cast<size_t>(n));
        std::memcpy(s->comp, p, static_cast<size_t>(n));
        r.pad();
        LONG body = 0;
        // The feature states its own body length in a variable-length number within its first four
        // bytes. It must agree with the length word: for n = 40 the body has to be 32. A mismatch
        // fails the row although the bytes have been copied.
        if (ZES_decode_varLONG_bounded(s->comp, s->comp + 4, &body) == nullptr || body + 8 != n)
            r.ok = false;
        break;
    }
    case ZE_RASTER_TYPE: {
        ZES_ROW_BANDLIST* l = static_cast<ZES_ROW_BANDLIST*>(st);
        LONG count = static_cast<LONG>(r.u32());
        if (r.b->peer_release <= 89000)
            break;
        // A band takes 101 bytes at least: 96 of numbers, then its text's
        // count and terminator (the padding after it depends on where the
        // row starts).
        if (!r.ok || count < 0 || static_cast<size_t>(count) * 101 > r.b->limit - r.b->next) {
            r.ok = false;
            return false;
        }
        if (l->capacity < count) {
            // The old bands need not be carried over because each one in use is overwritten below,
            // so a fresh array replaces them. The old array is released only once the new one
            // exists.
            ZES_ROW_BAND* nb = static_cast<ZES_ROW_BAND*>(
                ZES_calloc(static_cast<size_t>(count), sizeof(ZES_ROW_BAND)));
            if (nb == nullptr)
                return false;
            ZES_free(l->bands);
            l->bands = nb;
            l->capacity = count;
        }
        l->count = count;
        // Stops at the first failed read, which the return at the end of the function reports.
        for (LONG k = 0; k < count && r.ok; ++k) {
            ZES_ROW_BAND& band = l->bands[k];
            for (LONG& x : band.values)
                x = static_cast<LONG>(r.u32());
            band.block_width = static_cast<LONG>(r.u32());
            band.block_height = static_cast<LONG>(r.u32());
            band.origin_x = r.f64();
            band.origin_y = r.f64();
            band.raster_id = static_cast<LONG>(r.u32());
            band.raster_column_id = static_cast<LONG>(r.u32());
            band.envelope.minx = r.f64();
            band.envelope.miny = r.f64();
            band.envelope.maxx = r.f64();
            band.envelope.maxy = r.f64();
            r.text(band.name, ZE_ROW_BAND_NAME_UNITS);
        }
        break;
    }
    case ZE_XML_TYPE: {
        ZE_XMLDOC* d = static_cast<ZE_XMLDOC*>(st);
        LONG n = static_cast<LONG>(r.u32());
        if (!r.ok || n < 0 || static_cast<size_t>(n) > r.b->limit - r.b->next) {
            r.ok = false;
            return false;
        }
        // Copied into the document's own buffer: a pointer into the block
        // would not outlive the next receive.
        if (d->capacity < n) {
            unsigned char* nd =
                static_cast<unsigned char*>(ZES_realloc(d->data, static_cast<size_t>(n)));
            if (nd == nullptr)
                return false;
            d->data = nd;
            d->capacity = n;
        }
        if (n > 0)
            std::memcpy(d->data, r.take(static_cast<size_t>(n)), static_cast<size_t>(n));
        r.pad();
        d->length = n;
        break;
    }
    default:
        std::fprintf(stderr, "SB_get_row()::Invalid data column type (%ld)\n",
                     static_cast<long>(type));
        *code = -1;
        return false;
    }
    // Reads that failed inside the cases above are caught here in one place.
    return r.ok;
}

// A native row without masks whose columns are all fixed-width numbers
// (a layer's ids, counts and measures): its indicators and values in one
// pass, each value checked against the end of the block, as the general
// decode reads them. False when the row is not of that kind (nothing is
// read), else true with the row's result in *rc.
bool sbGetFixedRow(SB_BUFFER b, STREAM_ROW* row, int* rc) {
    const SHORT n = row->num_columns;
    if (sbXdr(b) || row->num_masks != 0 || row->value_storage == nullptr || n <= 0)
        return false;
    const ZE_COLUMN_DEFW* defs = row->column_defs;
    // All column types are looked at before anything is read or stored. A row that does not
    // qualify can therefore be handed to the general decode with next unmoved.
    for (SHORT i = 0; i < n; ++i)
        if (ZES_fixed_value_width(defs[i].zel_type) == 0)
            return false;
    // Everything in locals: the stores into the row's arrays and values
    // cannot change them.
    const unsigned char* const block = b->block;
    const size_t limit = b->limit;
    size_t at = b->next;
    SHORT* const indicators = row->indicators;
    void** const values = row->values;
    void* const* const storage = row->value_storage;
    *rc = ZE_NET_FAILURE;
    // The result is already set to failure at this point, so returning true here means that the
    // row was of this kind but its indicators were cut short.
    if (2 * static_cast<size_t>(n) > limit - at)
        return true;
    const unsigned char* ind = block + at;
    // The values start right behind the indicators, without padding. For a 4-byte, a 2-byte and an
    // 8-byte column, all present, the indicators take bytes 0 to 5 and the values start at 6, 10
    // and 12.
    at += 2 * static_cast<size_t>(n);
    for (SHORT i = 0; i < n; ++i) {
        const SHORT present = static_cast<SHORT>(zwGetU16(ind + 2 * i));
        indicators[i] = present;
        // A null takes no bytes in the value area, so at stays where it is.
        if (present == 1) {
            values[i] = nullptr;
            continue;
        }
        void* st = storage[i];
        const size_t w = ZES_fixed_value_width(defs[i].zel_type);
        // The width is tested against the bytes that remain, so at never passes limit.
        if (st == nullptr || w > limit - at) {
            // The general decode's failure: the indicators after this
            // column as sent, the block read as far as the value.
            for (SHORT k = static_cast<SHORT>(i + 1); k < n; ++k)
                indicators[k] = static_cast<SHORT>(zwGetU16(ind + 2 * k));
            b->next = at;
            return true;
        }
        values[i] = st;
        const unsigned char* v = block + at;
        if (w == 4) {
            // Copied with memcpy, so the same path serves integers and floating-point numbers of
            // this width.
            const uint32_t x = zwGetU32(v);
            std::memcpy(st, &x, 4);
        } else if (w == 8) {
            const uint64_t x = zwGetU64(v);
            std::memcpy(st, &x, 8);
        } else {
            const uint16_t x = zwGetU16(v);
            std::memcpy(st, &x, 2);
        }
        at += w;
    }
    b->next = at;
    // Counted only when every column has been decoded, as in the general decode.
    b->object_count -= 1;
    *rc = 0;
    return true;
}

// The gate of the functions that put data: it checks the mode and makes sure there is a block, so
// they can write at next right away.
int sbCheckWrite(SB_BUFFER b) {
    if (b == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    if (b->mode != SB_WRITE_BUFFER)
        return SB_WRONG_MODE;
    return sbAllocBlock(b);
}

int sbCheckRead(SB_BUFFER b) {
    if (b == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    if (b->mode != SB_READ_BUFFER)
        return SB_WRONG_MODE;
    // The order matters: an out-of-band buffer has to be reported as such even when its row count
    // is zero.
    if (b->out_of_band == 1)
        return SB_OUT_OF_BAND;
    // Tells the two reasons for having no rows apart: after the last buffer the stream is
    // finished, otherwise the caller has to receive another one.
    if (b->object_count == 0)
        return b->last_buffer == 1 ? static_cast<int>(ZE_FINISHED)
                                   : static_cast<int>(SB_BUFFER_EMPTY);
    if (b->block == nullptr)
        return ZE_NET_FAILURE;
    return 0;
}

// The room and minimum tests before a row or header is put.
int sbRoom(SB_BUFFER b, long estimate, int respect_minimums) {
    // With 1000 bytes of which 900 are used, an estimate of 150 gives SB_BUFFER_FULL: the row can
    // go into the next buffer. An estimate of 1200 on an empty buffer gives SB_OUT_OF_BAND, since
    // another buffer of this size would not help.
    if (estimate > static_cast<long>(b->buffer_size) - b->bytes_used) {
        if (b->bytes_used == 0) {
            b->out_of_band = 1;
            return SB_OUT_OF_BAND;
        }
        return SB_BUFFER_FULL;
    }
    // Either minimum is enough to stop. With min_size 4096 and min_objects 100, the row after the
    // hundredth is refused even if only 2000 bytes are used.
    if (respect_minimums && (b->bytes_used > b->min_size || b->object_count >= b->min_objects))
        return SB_BUFFER_FULL;
    return 0;
}

// A row that did not fit after all: taken back whole.
int sbTakeBack(SB_BUFFER b, size_t start) {
    // bytes_used and object_count were not yet raised for this row, so moving the two positions
    // back undoes it completely. A start of 0 means the row had the whole block to itself and
    // still did not fit.
    b->next = start;
    b->limit = start;
    if (start == 0) {
        b->out_of_band = 1;
        return SB_OUT_OF_BAND;
    }
    return SB_BUFFER_FULL;
}

} // namespace

int SB_init(int mode, LONG min_size, LONG max_size, LONG min_objects, LONG encoding,
            ZES_CHANNEL* channel, SB_BUFFER* out) {
    if (out == nullptr || min_size < 0 || max_size < 0 || min_objects < 0 || max_size < min_size ||
        (mode != SB_READ_BUFFER && mode != SB_WRITE_BUFFER))
        return ZE_INVALID_PARAM_VALUE;
    // Zeroed memory gives null pointers and empty counters, which SB_free and sbAllocBlock depend
    // on.
    SB_BUFFER b = static_cast<SB_BUFFER>(ZES_calloc(1, sizeof(_SB_BufferRecord)));
    if (b == nullptr)
        return ZE_INTERNAL_NOMEM;
    b->partial_blob_column = -1;
    b->buffer_size = b->max_size = max_size;
    b->min_size = min_size;
    b->min_objects = min_objects;
    b->mode = static_cast<SHORT>(mode);
    b->encoding = encoding;
    // Kept by pointer and not released by SB_free, so the channel has to outlive the buffer's text
    // conversions.
    b->channel = channel;
    // Read once here. The wire forms chosen later all depend on these two values, and nothing
    // after this updates them.
    b->peer_release = CH_get_release(channel);
    b->isclient = CH_get_client_or_server(channel);
    b->blob_length_at = -1;
    if (sbGrowCnv(b, 1024) != 0) {
        ZES_free(b);
        return ZE_INTERNAL_NOMEM;
    }
    *out = b;
    return 0;
}

void SB_free(SB_BUFFER b) {
    if (b == nullptr)
        return;
    // buffer_size must still be the size used for the allocation, because it is passed back with
    // the block.
    if (b->block != nullptr)
        ZES_buffer_free(b->block, static_cast<size_t>(b->buffer_size));
    ZES_free(b->blob_positions);
    ZES_free(b->cnv_buf);
    ZES_free(b);
}

// Empties the buffer but keeps its block, its conversion space and its limits, so one record can
// serve a whole stream.
void SB_reset(SB_BUFFER b) {
    if (b == nullptr)
        return;
    b->status = b->bytes_used = b->object_count = b->last_buffer = b->out_of_band = 0;
    b->partial_blob_column = -1;
    b->next = b->limit = 0;
    b->blob_length_at = -1;
    // Without this, SB_get_blob could use an offset from the previous contents on the new ones.
    for (int i = 0; i < b->blob_positions_size; ++i)
        b->blob_positions[i] = -1;
}

int SB_set_type(SB_BUFFER b, int mode) {
    if (b == nullptr || (mode != SB_READ_BUFFER && mode != SB_WRITE_BUFFER))
        return ZE_INVALID_PARAM_VALUE;
    // A buffer that still counts bytes keeps its mode; SB_reset has to come first. The test
    // precedes the comparison of modes, so asking for the current mode is refused as well.
    if (b->bytes_used != 0)
        return -1;
    if (b->mode == mode)
        return 0;
    SB_reset(b);
    b->mode = static_cast<SHORT>(mode);
    return 0;
}

void SB_info(SB_BUFFER b, LONG* min_size, LONG* max_size, LONG* min_objects, LONG* encoding) {
    if (b == nullptr)
        return;
    if (min_size)
        *min_size = b->min_size;
    if (max_size)
        *max_size = b->max_size;
    if (min_objects)
        *min_objects = b->min_objects;
    if (encoding)
        *encoding = b->encoding;
}

// A null buffer is reported as not empty.
int SB_is_empty(SB_BUFFER b) {
    return b != nullptr && b->object_count == 0 ? 1 : 0;
}
int SB_is_last(SB_BUFFER b) {
    return b != nullptr ? b->last_buffer : 0;
}
int SB_is_out_of_band(SB_BUFFER b) {
    return b != nullptr ? b->out_of_band : 0;
}
LONG SB_get_object_count(SB_BUFFER b) {
    return b != nullptr ? b->object_count : 0;
}
LONG SB_get_bytes_used(SB_BUFFER b) {
    return b != nullptr ? b->bytes_used : 0;
}
SHORT SB_get_partial_blob_column_id(SB_BUFFER b) {
    return b != nullptr ? b->partial_blob_column : -1;
}

// Goes out with the next SB_send_buffer and stays set until SB_reset.
int SB_set_last_buffer(SB_BUFFER b) {
    if (b == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    if (b->mode != SB_WRITE_BUFFER)
        return SB_WRONG_MODE;
    b->last_buffer = 1;
    return 0;
}

// Rows already in the buffer are not sent once a nonzero code is set; the peer gets the code as
// the result of SB_receive_buffer.
int SB_set_error(SB_BUFFER b, LONG code) {
    if (b == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    if (b->mode != SB_WRITE_BUFFER)
        return SB_WRONG_MODE;
    b->status = code;
    return 0;
}

int SB_put_row(STREAM_ROW* row, int respect_minimums, SB_BUFFER b) {
    if (row == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    int rc = sbCheckWrite(b);
    if (rc != 0)
        return rc;
    long estimate = sbEstimate(row, b);
    if (estimate < 0)
        return -1;
    rc = sbRoom(b, estimate, respect_minimums);
    if (rc != 0)
        return rc;
    // The point to return to. Until sbUpdateHeader runs, the row exists only beyond bytes_used and
    // can be dropped by setting next back.
    size_t start = b->next;
    SbWriter w{b};
    // The indicators of all columns come first, then the masks, then the values in column order.
    // sbGetFixedRow and sbGetRow rely on this layout.
    for (SHORT i = 0; i < row->num_columns; ++i)
        w.u16(static_cast<uint16_t>(row->indicators[i]));
    for (SHORT i = 0; i < row->num_masks; ++i)
        w.u32(static_cast<uint32_t>(row->masks[i]));
    bool lobs = false;
    for (SHORT i = 0; i < row->num_columns && w.ok; ++i) {
        LONG type = row->column_defs[i].zel_type;
        if (sbIsLob(type)) {
            lobs = true;
            continue;
        }
        // Checked for each column that is not a large object, including those without a value,
        // which sbEstimate passes over.
        if (type < 1 || type > 15) {
            std::fprintf(stderr, "SB_put_row()::Invalid data column type (%ld)\n",
                         static_cast<long>(type));
            b->next = start;
            return -1;
        }
        if (row->indicators[i] != 2 || row->values[i] == nullptr)
            continue;
        rc = sbPutValue(w, row, i);
        if (rc != 0) {
            b->next = start;
            return ZE_NET_FAILURE;
        }
    }
    if (!w.ok)
        return sbTakeBack(b, start);
    sbUpdateHeader(b);
    b->object_count += 1;
    // SB_ROW_HAS_BLOBS tells the caller that the row has large-object columns, whose contents go
    // in through SB_put_blob. It depends on the column types alone, so a null object gives it too.
    return lobs ? SB_ROW_HAS_BLOBS : 0;
}

namespace {
int sbFinishBlob(SB_BUFFER b) {
    if (b->blob_length_at < 0)
        return -1;
    // The length is worked out from positions, so it covers all pieces put so far. With the length
    // word at 100 and next at 354 the count is 354 - 104 = 250.
    long count = static_cast<long>(b->next) - (b->blob_length_at + 4);
    if (count < 0)
        return -1;
    // The count was taken before the padding: in the example above two zeros move next to 356
    // while the length word still says 250.
    if (sbXdr(b)) {
        // Padding to four; SB_put_blob kept room for it.
        while (b->next % 4 != 0 && b->next < static_cast<size_t>(b->buffer_size))
            b->block[b->next++] = 0;
        unsigned char* at = b->block + b->blob_length_at;
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<unsigned char>(static_cast<uint32_t>(count) >> (24 - 8 * i));
    } else {
        zwPutU32(b->block + b->blob_length_at, static_cast<uint32_t>(count));
    }
    // Closes the object, so the next SB_put_blob starts a new length word.
    b->blob_length_at = -1;
    sbUpdateHeader(b);
    return 0;
}
} // namespace

// An object may come in several pieces for the same column. The first one reserves the length
// word, later ones are appended, and the word is filled in when the last piece arrives or the
// block has no more room.
int SB_put_blob(LONG length, const void* data, SHORT column, int kind, SB_BUFFER b) {
    if (b == nullptr || length < 0 || (data == nullptr && length > 0 && kind != SB_BLOB_LAST))
        return ZE_INVALID_PARAM_VALUE;
    int rc = sbCheckWrite(b);
    if (rc != 0)
        return rc;
    bool continuing = column == b->partial_blob_column && b->blob_length_at >= 0;
    // The XDR form keeps room for the padding that finishes the object.
    long need = static_cast<long>(length) + (continuing ? 0 : 4) + (sbXdr(b) ? 3 : 0);
    if (static_cast<long>(b->buffer_size) - b->bytes_used < need) {
        // The part already stored is closed with its true length. partial_blob_column stays set on
        // purpose: it goes out in the header and tells the reader that the object is cut off here.
        if (continuing && (rc = sbFinishBlob(b)) != 0)
            return rc;
        return SB_BUFFER_FULL;
    }
    if (!continuing) {
        b->partial_blob_column = column;
        b->blob_length_at = static_cast<long>(b->next);
        // Holds the place until sbFinishBlob knows the length.
        zwPutU32(b->block + b->next, 0);
        b->next += 4;
    }
    if (length > 0)
        std::memcpy(b->block + b->next, data, static_cast<size_t>(length));
    b->next += static_cast<size_t>(length);
    if (kind == SB_BLOB_LAST) {
        if ((rc = sbFinishBlob(b)) != 0)
            return rc;
        // Cleared only when the object is complete, so that the header does not announce a
        // remainder.
        b->partial_blob_column = -1;
    }
    sbUpdateHeader(b);
    return 0;
}

int SB_put_coordref(STREAM_ROW* row, LONG flags, SG_COORDREF ref, int respect_minimums,
                    SB_BUFFER b) {
    if (ref == nullptr || b == nullptr || row == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    int rc = sbCheckWrite(b);
    if (rc != 0)
        return rc;
    // The row is measured here but not written. Its size joins the test for room so that the
    // reference is put only where a row like this should fit behind it.
    long estimate = sbEstimate(row, b);
    if (estimate < 0)
        return -1;
    estimate += 4;
    // The text of the reference's coordinate system travels after it (in the
    // XDR form the codec carries it as well).
    char description[SG_DESCRIPTION_MAX] = {};
    SgCoordRefGetDescription(ref, description);
    const size_t described = std::strlen(description);
    if (static_cast<unsigned>(flags) & kSbCoordrefFollows)
        estimate += ZES_COORDREF_IMAGE_MAX + 4 + static_cast<long>(described + 1) +
                    (sbXdr(b) ? static_cast<long>(16 + 8 + described + 3) : 0);
    if ((rc = sbRoom(b, estimate, respect_minimums)) != 0)
        return rc;
    size_t start = b->next;
    SbWriter w{b};
    w.u32(static_cast<uint32_t>(flags));
    if ((static_cast<unsigned>(flags) & kSbCoordrefFollows) && sbXdr(b)) {
        // The current codec, then the description as a narrow text: its
        // count with the terminator, then an XDR string.
        if (w.ok) {
            XDR x;
            xdrmem_create(&x, reinterpret_cast<char*>(b->block + b->next),
                          static_cast<u_int>(static_cast<size_t>(b->buffer_size) - b->next),
                          XDR_ENCODE);
            // The codec writes straight into the block and is bounded by the room given to
            // xdrmem_create. Its final position tells how far next has to move.
            if (xdr_COORDREF(&x, ref))
                b->next += xdr_getpos(&x);
            else
                w.ok = false;
            xdr_destroy(&x);
        }
        // Two counts go out, the first with the terminator and the second without. A description
        // of 10 characters gives 11, then 10, then the 10 bytes and their padding.
        w.u32(static_cast<uint32_t>(described + 1));
        w.u32(static_cast<uint32_t>(described));
        w.bytes(description, described);
        w.pad();
    } else if (static_cast<unsigned>(flags) & kSbCoordrefFollows) {
        unsigned char image[ZES_COORDREF_IMAGE_MAX];
        ZES_pack_coordref(image, ref);
        w.bytes(image, sizeof image);
        // The description with its terminator.
        w.u32(static_cast<uint32_t>(described + 1));
        // Here the terminator is sent as well: 10 characters give a count of 11 and 11 bytes.
        w.bytes(description, described + 1);
    }
    if (!w.ok)
        return sbTakeBack(b, start);
    // The bytes are counted but object_count is not, as this is no row. SB_get_coordref therefore
    // finds the reference only in a buffer that also has rows.
    sbUpdateHeader(b);
    return 0;
}

namespace {
// A received description (at most 1024 bytes, its terminator optional) given
// to the reference.
void sbTakeDescription(SG_COORDREF ref, const unsigned char* text, size_t bytes) {
    if (text == nullptr || bytes == 0)
        return;
    char description[1025];
    // The callers have checked that bytes is at most 1024, which leaves one place in the array for
    // the terminator.
    std::memcpy(description, text, bytes);
    description[bytes] = '\0';
    ZES_coordref_take_description(ref, description);
}
} // namespace

// Reads at the current position, so it has to be called before the first SB_get_row on a buffer
// that begins with a reference.
int SB_get_coordref(LONG* flags, SG_COORDREF ref, SB_BUFFER b) {
    if (flags == nullptr || ref == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    int rc = sbCheckRead(b);
    if (rc != 0)
        return rc;
    SbReader r{b};
    *flags = static_cast<LONG>(r.u32());
    if (!r.ok)
        return ZE_NET_FAILURE;
    // Without the bit only the flags word is consumed and ref is left untouched.
    if ((static_cast<unsigned>(*flags) & kSbCoordrefFollows) == 0)
        return 0;
    if (sbXdr(b)) {
        XDR x;
        xdrmem_create(&x, reinterpret_cast<char*>(b->block + b->next),
                      static_cast<u_int>(b->limit - b->next), XDR_DECODE);
        // The encoded form differs by the peer's release, and nothing in the data names it. The
        // wrong codec would leave next in the wrong place for all that follows.
        bool_t decoded = b->peer_release <= 89000   ? xdr_COORDREF_83(&x, ref)
                         : b->peer_release <= 92006 ? xdr_COORDREF_91(&x, ref)
                                                    : xdr_COORDREF(&x, ref);
        // The position has to be taken before the stream is destroyed.
        u_int used = xdr_getpos(&x);
        xdr_destroy(&x);
        if (!decoded)
            return ZE_NET_FAILURE;
        b->next += used;
        // The description: a count, then an XDR string of at most 1024 bytes.
        LONG n = static_cast<LONG>(r.u32());
        LONG bytes = static_cast<LONG>(r.u32());
        // The first count is only checked for range; the second one decides how many bytes are
        // taken.
        if (!r.ok || n < 0 || n > 1024 || bytes < 0 || bytes > 1024 ||
            static_cast<size_t>(bytes) > b->limit - b->next)
            return ZE_NET_FAILURE;
        const unsigned char* text = r.take(static_cast<size_t>(bytes));
        r.pad();
        if (!r.ok)
            return ZE_NET_FAILURE;
        sbTakeDescription(ref, text, static_cast<size_t>(bytes));
        return 0;
    }
    // The native image carries no length, so it follows from the peer's release: 90000 gives 128
    // bytes, because it lies above 89000 and not above 92006.
    int length = b->peer_release <= 89000 ? 116 : b->peer_release <= 92006 ? 128 : 156;
    const unsigned char* image = r.take(static_cast<size_t>(length));
    LONG n = static_cast<LONG>(r.u32());
    // Also covers a failed take of the image, so the null pointer never reaches
    // ZES_unpack_coordref.
    if (!r.ok || n < 0 || n > 1024 || static_cast<size_t>(n) > b->limit - b->next)
        return ZE_NET_FAILURE;
    const unsigned char* text = r.take(static_cast<size_t>(n));
    rc = ZES_unpack_coordref(image, length, ref);
    // The description is handed over only after the reference has been unpacked successfully.
    if (rc == 0)
        sbTakeDescription(ref, text, static_cast<size_t>(n));
    return rc;
}

namespace {

// The general decode of a row (every form, every type) once the buffer
// and the row have been checked.
int sbGetRow(SB_BUFFER b, STREAM_ROW* row) {
    // After a failure next is not set back, so the rest of the buffer cannot be read as rows.
    SbReader r{b};
    if (!sbXdr(b)) {
        // The native form: the indicators side by side, taken in one read.
        const size_t n = static_cast<size_t>(row->num_columns);
        const unsigned char* p = r.take(2 * n);
        for (size_t i = 0; p != nullptr && i < n; ++i)
            row->indicators[i] = static_cast<SHORT>(zwGetU16(p + 2 * i));
    } else {
        for (SHORT i = 0; i < row->num_columns; ++i)
            row->indicators[i] = static_cast<SHORT>(r.u16());
    }
    for (SHORT i = 0; i < row->num_masks; ++i)
        row->masks[i] = static_cast<LONG>(r.u32());
    // The indicators decide which values are read, so they must be complete before the loop over
    // the columns starts.
    if (!r.ok)
        return ZE_NET_FAILURE;
    bool lobs = false;
    for (SHORT i = 0; i < row->num_columns; ++i) {
        LONG type = row->column_defs[i].zel_type;
        if (sbIsLob(type)) {
            lobs = true;
            continue;
        }
        if (row->indicators[i] == 1) {
            row->values[i] = nullptr;
            continue;
        }
        int code = ZE_NET_FAILURE;
        if (!sbGetValue(r, row, i, &code))
            return code;
    }
    // The large objects follow the values in column order. They are only stepped over here, with
    // the offset of each length word noted, and SB_get_blob copies the contents on request.
    if (lobs) {
        if (b->blob_positions_size < row->num_columns) {
            long* p = static_cast<long*>(ZES_realloc(
                b->blob_positions, sizeof(long) * static_cast<size_t>(row->num_columns)));
            if (p == nullptr)
                return ZE_INTERNAL_NOMEM;
            b->blob_positions = p;
            b->blob_positions_size = row->num_columns;
        }
        for (SHORT i = 0; i < row->num_columns; ++i) {
            b->blob_positions[i] = -1;
            LONG type = row->column_defs[i].zel_type;
            if (!sbIsLob(type) || row->indicators[i] == 1)
                continue;
            // The data ends before this object, so its position stays -1 and SB_get_blob reports
            // it as not in the buffer.
            if (b->next >= b->limit)
                continue;
            long at = static_cast<long>(b->next);
            LONG n = static_cast<LONG>(r.u32());
            // Checking the length here is what lets SB_get_blob copy later without testing it
            // against limit again.
            if (!r.ok || n < 0 || static_cast<size_t>(n) > b->limit - b->next)
                return ZE_NET_FAILURE;
            r.take(static_cast<size_t>(n));
            // A large object cut off at the end of the buffer has no padding.
            if (b->next < b->limit)
                r.pad();
            b->blob_positions[i] = at;
        }
    }
    b->object_count -= 1;
    return 0;
}

} // namespace

int SB_get_row(SB_BUFFER b, STREAM_ROW* row) {
    if (row == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    int rc = sbCheckRead(b);
    if (rc != 0)
        return rc;
    if (row->num_columns < 0 ||
        (row->num_columns > 0 && (row->indicators == nullptr || row->values == nullptr)))
        return ZE_INVALID_PARAM_VALUE;
    // The quick path comes first. When it declines, nothing has been consumed and the general
    // decode starts at the same position.
    if (sbGetFixedRow(b, row, &rc))
        return rc;
    return sbGetRow(b, row);
}

// Uses the positions noted by the last decoded row with large objects, so it has to be called
// before the next such row is read, and with that same row.
int SB_get_blob(SB_BUFFER b, STREAM_ROW* row, SHORT column, ZE_BLOB_INFO* blob) {
    if (b == nullptr || row == nullptr || blob == nullptr || column < 0 ||
        column >= row->num_columns)
        return ZE_INVALID_PARAM_VALUE;
    // sbCheckRead would not do here: after the last row object_count is already zero, yet that
    // row's objects are still in the block.
    if (b->mode != SB_READ_BUFFER)
        return SB_WRONG_MODE;
    if (row->indicators[column] == 1)
        return ZE_NULL_VALUE;
    if (!sbIsLob(row->column_defs[column].zel_type))
        return ZE_WRONG_COLUMN_TYPE;
    long at = (b->blob_positions != nullptr && column < b->blob_positions_size)
                  ? b->blob_positions[column]
                  : -1;
    if (b->out_of_band == 1 || at < 0) {
        blob->blob_length = 0;
        return SB_BLOB_NOT_IN_BUFFER;
    }
    const unsigned char* lp = b->block + at;
    LONG n = sbXdr(b) ? static_cast<LONG>(static_cast<uint32_t>(lp[0]) << 24 |
                                          static_cast<uint32_t>(lp[1]) << 16 |
                                          static_cast<uint32_t>(lp[2]) << 8 | lp[3])
                      : static_cast<LONG>(zwGetU32(lp));
    // Without a buffer one is allocated, at least one byte long, and left to the caller to
    // release. With a buffer, blob_length must hold its capacity on entry; it holds the copied
    // length on return.
    if (blob->blob_buffer == nullptr) {
        blob->blob_buffer = static_cast<CHAR*>(ZES_malloc(static_cast<size_t>(n > 0 ? n : 1)));
        if (blob->blob_buffer == nullptr)
            return ZE_INTERNAL_NOMEM;
    } else if (blob->blob_length < n) {
        return ZE_INVALID_PARAM_VALUE;
    }
    std::memcpy(blob->blob_buffer, b->block + at + 4, static_cast<size_t>(n));
    blob->blob_length = n;
    // For the last row's cut-off column the part at hand has been copied and its length set. The
    // code tells the caller that the rest has to come from elsewhere.
    if (b->object_count == 0 && column == b->partial_blob_column)
        return SB_BLOB_NOT_IN_BUFFER;
    return 0;
}

// Sends the buffer but does not empty it; SB_reset has to follow before it is filled again.
int SB_send_buffer(ZES_CHANNEL* ch, SB_BUFFER b) {
    if (b == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    if (CH_write_long(ch, b->status) != 0)
        return ZE_NET_FAILURE;
    // The order and widths of these fields must match the reads in SB_receive_buffer, which
    // returns right after a nonzero status.
    if (b->status == 0) {
        if (CH_write_long(ch, b->bytes_used) != 0 || CH_write_long(ch, b->object_count) != 0 ||
            CH_write_short(ch, b->partial_blob_column) != 0 ||
            CH_write_long(ch, b->last_buffer) != 0 || CH_write_long(ch, b->out_of_band) != 0)
            return ZE_NET_FAILURE;
        // An out-of-band buffer announces itself by the header alone, and the receiver skips the
        // block under the same condition.
        if (b->out_of_band != 1 && b->bytes_used > 0 &&
            CH_write_block(ch, b->block, b->bytes_used) != 0)
            return ZE_NET_FAILURE;
    }
    return CH_flush(ch) == 0 ? 0 : ZE_NET_FAILURE;
}

int SB_receive_buffer(ZES_CHANNEL* ch, SB_BUFFER b) {
    if (b == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    // Comes before any read, so a failure further on leaves an empty buffer and not the previous
    // rows.
    SB_reset(b);
    int rc = sbAllocBlock(b);
    if (rc != 0)
        return rc;
    if (CH_read_long(ch, &b->status) != 0)
        return ZE_NET_FAILURE;
    // The peer's error code becomes the result, and no further fields are expected.
    if (b->status != 0)
        return b->status;
    // Read into locals first, so the record takes over the header only after it has been checked.
    LONG used = 0, count = 0, last = 0, oob = 0;
    SHORT partial = -1;
    if (CH_read_long(ch, &used) != 0 || CH_read_long(ch, &count) != 0 ||
        CH_read_short(ch, &partial) != 0 || CH_read_long(ch, &last) != 0 ||
        CH_read_long(ch, &oob) != 0)
        return ZE_NET_FAILURE;
    // A header that does not fit this buffer is a peer outside the protocol.
    if (used < 0 || used > b->buffer_size || count < 0 || partial < -1) {
        SO_fail(CH_get_socket(ch));
        return ZE_NET_FAILURE;
    }
    b->object_count = count;
    b->partial_blob_column = partial;
    b->last_buffer = last;
    b->out_of_band = oob;
    if (oob != 1 && used > 0) {
        if (CH_read_block(ch, b->block, used) != 0)
            return ZE_NET_FAILURE;
        // Set only once the whole block has arrived, so limit below stays 0 when there is nothing
        // to read.
        b->bytes_used = used;
    }
    b->next = 0;
    b->limit = static_cast<size_t>(b->bytes_used);
    return 0;
}
