// Single XDR values on any stream, and the buffered XDR stream that moves
// its bytes through the owner's callbacks.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xdr_chanl.h"
#include "xdr_text.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"

namespace {

// Only an encoding stream is turned; a stream set to XDR_FREE keeps its operation. The change
// lasts, so one stream can serve reads and writes in turn, but its position does not move with it.
void xpDecoding(XDR* x) {
    if (x->x_op == XDR_ENCODE)
        x->x_op = XDR_DECODE;
}
void xpEncoding(XDR* x) {
    if (x->x_op == XDR_DECODE)
        x->x_op = XDR_ENCODE;
}
int xpResult(bool_t ok) {
    return ok ? 0 : -1;
}

} // namespace

// ---- Single values ------------------------------------------------------------------

int XDRMEM_read_long(XDR* x, LONG* v) {
    if (x == nullptr || v == nullptr)
        return -1;
    xpDecoding(x);
    // The fixed-width temporary separates the caller's type from the XDR routine's, and leaves *v
    // untouched when decoding fails. The other integer readers do the same.
    int32_t t = 0;
    if (!xdr_int32_t(x, &t))
        return -1;
    *v = t;
    return 0;
}
int XDRMEM_write_long(XDR* x, LONG v) {
    if (x == nullptr)
        return -1;
    xpEncoding(x);
    int32_t t = v;
    return xpResult(xdr_int32_t(x, &t));
}
int XDRMEM_read_ulong(XDR* x, ULONG* v) {
    if (x == nullptr || v == nullptr)
        return -1;
    xpDecoding(x);
    uint32_t t = 0;
    if (!xdr_u_int32_t(x, &t))
        return -1;
    *v = t;
    return 0;
}
int XDRMEM_write_ulong(XDR* x, ULONG v) {
    if (x == nullptr)
        return -1;
    xpEncoding(x);
    uint32_t t = v;
    return xpResult(xdr_u_int32_t(x, &t));
}
int XDRMEM_read_int64(XDR* x, ZE_INT64* v) {
    if (x == nullptr || v == nullptr)
        return -1;
    xpDecoding(x);
    int64_t t = 0;
    if (!xdr_int64_t(x, &t))
        return -1;
    *v = t;
    return 0;
}
int XDRMEM_write_int64(XDR* x, ZE_INT64 v) {
    if (x == nullptr)
        return -1;
    xpEncoding(x);
    int64_t t = v;
    return xpResult(xdr_int64_t(x, &t));
}
int XDRMEM_read_uint64(XDR* x, uint64_t* v) {
    if (x == nullptr || v == nullptr)
        return -1;
    xpDecoding(x);
    u_int64_t t = 0;
    if (!xdr_u_int64_t(x, &t))
        return -1;
    *v = t;
    return 0;
}
int XDRMEM_write_uint64(XDR* x, uint64_t v) {
    if (x == nullptr)
        return -1;
    xpEncoding(x);
    u_int64_t t = v;
    return xpResult(xdr_u_int64_t(x, &t));
}
int XDRMEM_read_float(XDR* x, FLOAT* v) {
    if (x == nullptr || v == nullptr)
        return -1;
    xpDecoding(x);
    // Floating values decode straight into the caller's variable, with no temporary between.
    return xpResult(xdr_float(x, v));
}
int XDRMEM_write_float(XDR* x, FLOAT v) {
    if (x == nullptr)
        return -1;
    xpEncoding(x);
    return xpResult(xdr_float(x, &v));
}
int XDRMEM_read_lfloat(XDR* x, LFLOAT* v) {
    if (x == nullptr || v == nullptr)
        return -1;
    xpDecoding(x);
    return xpResult(xdr_double(x, v));
}
int XDRMEM_write_lfloat(XDR* x, LFLOAT v) {
    if (x == nullptr)
        return -1;
    xpEncoding(x);
    return xpResult(xdr_double(x, &v));
}
int XDRMEM_read_short(XDR* x, SHORT* v) {
    if (x == nullptr || v == nullptr)
        return -1;
    xpDecoding(x);
    short t = 0;
    if (!xdr_short(x, &t))
        return -1;
    *v = t;
    return 0;
}
int XDRMEM_write_short(XDR* x, SHORT v) {
    if (x == nullptr)
        return -1;
    xpEncoding(x);
    short t = v;
    return xpResult(xdr_short(x, &t));
}

int XDRMEM_read_astring(XDR* x, char* text) {
    if (x == nullptr || text == nullptr)
        return -1;
    xpDecoding(x);
    // Because p already points at a buffer, xdr_string decodes in place instead of allocating. The
    // caller's buffer must therefore hold XDRMEM_ASTRING_MAX bytes plus the terminator.
    char* p = text;
    if (!xdr_string(x, &p, XDRMEM_ASTRING_MAX)) {
        // A failed read leaves an empty string rather than a partly filled one.
        text[0] = '\0';
        return -1;
    }
    return 0;
}
int XDRMEM_write_astring(XDR* x, const char* text) {
    if (x == nullptr)
        return -1;
    xpEncoding(x);
    char empty[1] = {'\0'};
    // A null text is sent as an empty string, so the peer still finds a value there. The const
    // cast is needed only for xdr_string's signature; encoding just reads the bytes.
    char* p = text != nullptr ? const_cast<char*>(text) : empty;
    return xpResult(xdr_string(x, &p, XDRMEM_ASTRING_MAX));
}

// Neither a count nor a terminator travels with the units, so both ends must agree on count, and
// the caller terminates the text itself if it needs that. Each unit takes a full 4-byte XDR
// integer: 3 units take 12 bytes. A failure midway leaves the units already decoded in text.
int XDRMEM_read_string(XDR* x, int count, WCHAR* text) {
    if (x == nullptr || count < 0 || (count > 0 && text == nullptr))
        return -1;
    xpDecoding(x);
    for (int i = 0; i < count; ++i) {
        short t = 0;
        if (!xdr_short(x, &t))
            return -1;
        // Going through uint16_t stops sign extension: the unit 0xFFFE arrives as the short -2 and
        // must become 0xFFFE again, whatever the width of WCHAR.
        text[i] = static_cast<WCHAR>(static_cast<uint16_t>(t));
    }
    return 0;
}
int XDRMEM_write_string(XDR* x, int count, const WCHAR* text) {
    if (x == nullptr || count < 0 || (count > 0 && text == nullptr))
        return -1;
    xpEncoding(x);
    for (int i = 0; i < count; ++i) {
        short t = static_cast<short>(text[i]);
        if (!xdr_short(x, &t))
            return -1;
    }
    return 0;
}

int XDRMEM_read_date(XDR* x, struct tm* date) {
    if (x == nullptr || date == nullptr)
        return -1;
    xpDecoding(x);
    // The wire carries nine fields only; clearing first gives any further members the platform has
    // in struct tm a defined value.
    std::memset(date, 0, sizeof *date);
    return xpResult(xdr_ZE_DATE(x, date));
}
int XDRMEM_write_date(XDR* x, const struct tm* date) {
    if (x == nullptr || date == nullptr)
        return -1;
    xpEncoding(x);
    // The codec works in both directions and so takes a non-const pointer; the copy keeps the
    // caller's date out of its reach.
    struct tm copy = *date;
    return xpResult(xdr_ZE_DATE(x, &copy));
}

// The text is a fixed 38 bytes with no length before it, and XDR pads it to 40 on the wire. The
// caller's buffer needs 39 bytes, the last for the terminator, which is set only on success.
int XDRMEM_read_uuid(XDR* x, char* uuid) {
    if (x == nullptr || uuid == nullptr)
        return -1;
    xpDecoding(x);
    if (!xdr_opaque(x, uuid, 38))
        return -1;
    uuid[38] = '\0';
    return 0;
}
int XDRMEM_write_uuid(XDR* x, const char* uuid) {
    if (x == nullptr || uuid == nullptr)
        return -1;
    xpEncoding(x);
    char copy[40] = {};
    // strnlen stops at 38, so a longer text is cut and an unterminated 38-byte one is not overrun.
    // A shorter text is filled up with the zeros already in copy.
    std::memcpy(copy, uuid, strnlen(uuid, 38));
    return xpResult(xdr_opaque(x, copy, 38));
}

// The size is not part of the data, so the reader must ask for the same n that was written. XDR
// pads the block to a multiple of 4: n = 5 uses 8 bytes of the stream. A null pointer is accepted
// only with n = 0.
int XDRMEM_read_block(XDR* x, void* data, LONG n) {
    if (x == nullptr || n < 0 || (n > 0 && data == nullptr))
        return -1;
    xpDecoding(x);
    return xpResult(xdr_opaque(x, static_cast<char*>(data), static_cast<u_int>(n)));
}
int XDRMEM_write_block(XDR* x, const void* data, LONG n) {
    if (x == nullptr || n < 0 || (n > 0 && data == nullptr))
        return -1;
    xpEncoding(x);
    return xpResult(
        xdr_opaque(x, static_cast<char*>(const_cast<void*>(data)), static_cast<u_int>(n)));
}

// ---- Text coder and dates ------------------------------------------------------

void ZES_xdr_set_text(XDR* xdrs, ZES_XDR_TEXT* text) {
    // Only the pointer is stored, so the coder must stay alive as long as texts pass through this
    // stream.
    if (xdrs != nullptr)
        xdrs->x_public = reinterpret_cast<char*>(text);
}

bool_t xdr_ZE_DATE(XDR* xdrs, struct tm* d) {
    if (d == nullptr)
        return false;
    // The order of this table is the wire format, 36 bytes in all; reordering it would break
    // exchange with peers. A decode that fails midway leaves the earlier fields changed.
    int* fields[9] = {&d->tm_sec,  &d->tm_min,  &d->tm_hour, &d->tm_mday, &d->tm_mon,
                      &d->tm_year, &d->tm_wday, &d->tm_yday, &d->tm_isdst};
    for (int* f : fields)
        if (!xdr_int(xdrs, f))
            return false;
    return true;
}

// ---- Buffered streams ---------------------------------------------------------------

namespace {

// Stream positions double as offsets into the buffer: begin, end, fill and consumed are all kept
// in this unit, and the bytes between consumed and fill are those waiting to be sent or read.
u_int xbPos(XDRBUF* b) {
    return xdr_getpos(&b->mem);
}

// Makes room for size bytes before an encoded value.
bool xbRoomFor(XDRBUF* b, u_int size) {
    // After a flush no second check is needed: create never makes a buffer below 64 bytes, and the
    // values passed here take 4 or 8.
    if (b->end - b->fill < size)
        return XDRBUF_flush(b) == 0;
    return true;
}

// After an encoded value: the new fill and the threshold flush.
bool xbCoded(XDRBUF* b) {
    b->fill = xbPos(b);
    // Flushing at the threshold sends data before the buffer is full. The value just coded is part
    // of what leaves, so a failed flush makes its operation fail too.
    if (b->fill - b->begin >= b->threshold)
        return XDRBUF_flush(b) == 0;
    return true;
}

// The fill is checked again after loading, because a load can succeed with fewer bytes than asked
// when the buffer's end is reached first.
bool xbHave(XDRBUF* b, u_int size) {
    u_int available = b->fill - b->consumed;
    if (available < size)
        return XDRBUF_load(b, static_cast<int>(size - available)) == 0 &&
               b->fill - b->consumed >= size;
    return true;
}

// Shared path of the fixed-size operations, returning 1 for success and 0 for failure, unlike the
// 0 and -1 of the single-value functions. size must be the encoded size, not that of the C type: a
// short passes 4.
template <class T, class F> int xbValue(XDRBUF* b, T* v, u_int size, F code) {
    if (b == nullptr || v == nullptr)
        return 0;
    if (b->mem.x_op == XDR_ENCODE) {
        if (!xbRoomFor(b, size) || !code(&b->mem, v))
            return 0;
        return xbCoded(b) ? 1 : 0;
    }
    if (b->mem.x_op != XDR_DECODE || !xbHave(b, size))
        return 0;
    xdr_setpos(&b->mem, b->consumed);
    if (!code(&b->mem, v))
        return 0;
    // consumed moves only after a successful decode, and the position is set from it before each
    // one, so a failed value does not count as read.
    b->consumed = xbPos(b);
    return 1;
}

} // namespace

// op 0 makes an encoding stream and needs write_fn; op 1 makes a decoding one and needs read_fn. A
// positive size is a request raised to at least 4096; a negative one of -64 or below sets the size
// itself. Both round up to a multiple of 4: 100 gives 4096, 5001 gives 5004, -100 gives 100.
int XDRBUF_create(XDRBUF** out, int size, int op, void* context, XDRBUF_READ_FN read_fn,
                  XDRBUF_WRITE_FN write_fn, int work_size) {
    if (out == nullptr || (op == 0 && write_fn == nullptr) || (op == 1 && read_fn == nullptr))
        return ZE_INVALID_POINTER;
    if ((op != 0 && op != 1) || (size > -64 && size <= 0))
        return ZE_INVALID_PARAM_VALUE;
    int bytes = 0;
    if (size > 0) {
        if (size > INT_MAX - 3)
            return ZE_INVALID_PARAM_VALUE;
        bytes = (size + 3) & ~3;
        if (bytes < 4096)
            bytes = 4096;
    } else {
        // Tested before the sign is changed, so neither the negation nor the rounding can overflow
        // an int.
        if (size < -(INT_MAX - 3))
            return ZE_INVALID_PARAM_VALUE;
        bytes = (-size + 3) & ~3;
    }
    XDRBUF* b = static_cast<XDRBUF*>(ZES_calloc(1, sizeof(XDRBUF)));
    if (b == nullptr)
        return ZE_OUT_OF_CLMEM;
    b->size = bytes;
    b->buffer = static_cast<char*>(ZES_buffer_alloc(static_cast<size_t>(bytes)));
    b->work_size = static_cast<size_t>(work_size > 4096 ? work_size : 4096);
    b->work = ZES_buffer_alloc(b->work_size);
    b->scratch = static_cast<char*>(ZES_malloc(1024));
    b->scratch_size = 1024;
    // The three allocations are checked together, so whichever of them succeeded has to be
    // released here before the record itself.
    if (b->buffer == nullptr || b->work == nullptr || b->scratch == nullptr) {
        if (b->buffer != nullptr)
            ZES_buffer_free(b->buffer, static_cast<size_t>(bytes));
        if (b->work != nullptr)
            ZES_buffer_free(b->work, b->work_size);
        ZES_free(b->scratch);
        ZES_free(b);
        return ZE_OUT_OF_CLMEM;
    }
    xdrmem_create(&b->mem, b->buffer, static_cast<u_int>(bytes), op == 0 ? XDR_ENCODE : XDR_DECODE);
    b->begin = xbPos(b);
    b->end = b->begin + static_cast<u_int>(bytes);
    b->consumed = b->fill = b->begin;
    b->context = context;
    b->read_fn = read_fn;
    b->write_fn = write_fn;
    // Three quarters of the buffer plus 3: 4096 bytes give a threshold of 3075. Decoding streams
    // do not use it.
    b->threshold = op == 0 ? static_cast<u_int>(0.75 * bytes + 3) : 0;
    *out = b;
    return 0;
}

int XDRBUF_destroy(XDRBUF* b) {
    if (b == nullptr)
        return ZE_INVALID_POINTER;
    // The end notice's failure is reported, but the stream is released
    // either way: the owner has no way to retry it.
    int rc = XDRBUF_send_end_of_file(b);
    // The end notice must come before this point, since it may still flush from the buffer and
    // call the owner with its context.
    xdr_destroy(&b->mem);
    int freed = ZES_buffer_free(b->buffer, static_cast<size_t>(b->size));
    int freed_work = ZES_buffer_free(b->work, b->work_size);
    ZES_free(b->scratch);
    ZES_free(b);
    if (rc != 0)
        return rc;
    return freed != 0 ? freed : freed_work;
}

// The end is signalled by calling the owner's callback with a null buffer and length -1, so
// callbacks must handle that pair. An encoding stream flushes first, so that the data precedes the
// notice, and the callback's own result is returned.
int XDRBUF_send_end_of_file(XDRBUF* b) {
    if (b == nullptr)
        return ZE_INVALID_POINTER;
    if (b->mem.x_op == XDR_ENCODE) {
        if (XDRBUF_flush(b) != 0)
            return -1;
        return b->write_fn(b->context, nullptr, -1);
    }
    if (b->mem.x_op == XDR_DECODE)
        return b->read_fn(b->context, nullptr, -1);
    return 0;
}

int XDRBUF_flush(XDRBUF* b) {
    if (b == nullptr)
        return -1;
    if (b->fill <= b->consumed)
        return 0;
    int n = static_cast<int>(b->fill - b->consumed);
    // The callback must take everything in one call; a short count is a failure. The positions
    // then stay as they were, with the bytes still pending.
    if (b->write_fn == nullptr || b->write_fn(b->context, b->buffer + b->consumed, n) != n)
        return -1;
    xdr_setpos(&b->mem, b->begin);
    b->consumed = b->fill = b->begin;
    return 0;
}

// Returning 0 does not promise needed bytes: the loop also ends when the buffer is full, so
// callers compare fill and consumed again.
int XDRBUF_load(XDRBUF* b, int needed) {
    if (b == nullptr || b->read_fn == nullptr)
        return -1;
    if (b->fill < b->consumed)
        b->fill = b->consumed;
    u_int space = b->end - b->fill;
    // Unread bytes move to the front only when less than one XDR unit of space remains, which
    // spares a move on most loads.
    if (space < 4) {
        u_int unread = b->fill - b->consumed;
        if (unread > 0)
            std::memmove(b->buffer, b->buffer + b->consumed, unread);
        b->consumed = b->begin;
        b->fill = b->begin + unread;
        space = b->end - b->fill;
    }
    int got = 0;
    while (space > 0) {
        // The whole free space is offered, not just what is needed, so the callback may read ahead
        // and save later calls.
        int n = b->read_fn(b->context, b->buffer + b->fill, static_cast<int>(space));
        // Zero, a negative count or more than was offered ends the load. Bytes from earlier rounds
        // stay counted in fill.
        if (n < 1 || static_cast<u_int>(n) > space) {
            xdr_setpos(&b->mem, b->consumed);
            return -1;
        }
        b->fill += static_cast<u_int>(n);
        space -= static_cast<u_int>(n);
        got += n;
        if (got >= needed)
            break;
    }
    xdr_setpos(&b->mem, b->consumed);
    return 0;
}

// Drops whatever is buffered in either direction without calling the owner: unsent output is lost,
// and so is input that was read ahead.
void XDRBUF_trash(XDRBUF* b) {
    if (b == nullptr)
        return;
    b->consumed = b->fill = b->begin;
    xdr_setpos(&b->mem, b->begin);
}

int XDRBUF_get_operation_code(XDRBUF* b, int* op) {
    if (b == nullptr || op == nullptr)
        return -1;
    switch (b->mem.x_op) {
    case XDR_ENCODE:
        *op = 0;
        return 0;
    case XDR_DECODE:
        *op = 1;
        return 0;
    case XDR_FREE:
        *op = 2;
        return 0;
    }
    *op = 0;
    return -1;
}

int XDRBUF_is_encode(XDRBUF* b) {
    return b != nullptr && b->mem.x_op == XDR_ENCODE ? 1 : 0;
}
int XDRBUF_is_decode(XDRBUF* b) {
    return b != nullptr && b->mem.x_op == XDR_DECODE ? 1 : 0;
}

int XDRBUF_long(XDRBUF* b, LONG* v) {
    return xbValue(b, v, 4, [](XDR* x, LONG* p) { return xdr_int32_t(x, p); });
}
int XDRBUF_u_long(XDRBUF* b, ULONG* v) {
    return xbValue(b, v, 4, [](XDR* x, ULONG* p) { return xdr_u_int32_t(x, p); });
}
int XDRBUF_int(XDRBUF* b, int* v) {
    return xbValue(b, v, 4, [](XDR* x, int* p) { return xdr_int(x, p); });
}
int XDRBUF_u_int(XDRBUF* b, unsigned int* v) {
    return xbValue(b, v, 4, [](XDR* x, unsigned int* p) { return xdr_u_int(x, p); });
}
int XDRBUF_short(XDRBUF* b, SHORT* v) {
    return xbValue(b, v, 4, [](XDR* x, SHORT* p) {
        // The value goes through a plain short because xdr_short needs a pointer to exactly that
        // type.
        short t = *p;
        if (!xdr_short(x, &t))
            return 0;
        *p = t;
        return 1;
    });
}
int XDRBUF_bool(XDRBUF* b, int* v) {
    return xbValue(b, v, 4, [](XDR* x, int* p) {
        // Truth values are normalised to 0 or 1 in both directions. Encoding writes back as well,
        // so a caller's 7 is sent as 1 and becomes 1.
        int32_t t = *p != 0 ? 1 : 0;
        if (!xdr_int32_t(x, &t))
            return 0;
        *p = t != 0 ? 1 : 0;
        return 1;
    });
}
int XDRBUF_float(XDRBUF* b, FLOAT* v) {
    return xbValue(b, v, 4, [](XDR* x, FLOAT* p) { return xdr_float(x, p); });
}
int XDRBUF_double(XDRBUF* b, LFLOAT* v) {
    return xbValue(b, v, 8, [](XDR* x, LFLOAT* p) { return xdr_double(x, p); });
}
int XDRBUF_int64(XDRBUF* b, ZE_INT64* v) {
    return xbValue(b, v, 8, [](XDR* x, ZE_INT64* p) { return xdr_int64_t(x, p); });
}

// Moves raw bytes of any length, in pieces if they exceed the buffer. Decoding also stores the
// padding, so data must have room for length rounded up to 4: a length of 5 writes 8 bytes. After
// a failure the pieces already moved stay moved.
int XDRBUF_opaque(XDRBUF* b, char* data, int length) {
    if (b == nullptr || length < 0 || length > INT_MAX - 3 || (length > 0 && data == nullptr))
        return 0;
    u_int padded = (static_cast<u_int>(length) + 3u) & ~3u;
    if (padded == 0)
        return 1;
    if (b->mem.x_op == XDR_ENCODE) {
        u_int done = 0;
        while (done < padded) {
            // Rounding down keeps each piece a multiple of 4, so padding can occur only at the end
            // of the data.
            u_int free_units = (b->end - b->fill) & ~3u;
            if (free_units == 0) {
                if (XDRBUF_flush(b) != 0)
                    return 0;
                continue;
            }
            u_int piece = padded - done < free_units ? padded - done : free_units;
            // Bytes past the caller's length are the zero padding.
            u_int real = 0;
            // With length 5 the single piece is 8 bytes, of which real is 5, and the memset
            // supplies the other 3.
            if (done < static_cast<u_int>(length))
                real = static_cast<u_int>(length) - done < piece ? static_cast<u_int>(length) - done
                                                                 : piece;
            std::memcpy(b->buffer + b->fill, data + done, real);
            std::memset(b->buffer + b->fill + real, 0, piece - real);
            b->fill += piece;
            done += piece;
            xdr_setpos(&b->mem, b->fill);
            // More data to come means the buffer is full, so it is emptied for the next piece. For
            // 5000 bytes and an empty 4096-byte buffer, 4096 go out here and 904 remain, below the
            // threshold.
            if (done < padded && XDRBUF_flush(b) != 0)
                return 0;
        }
        return xbCoded(b) ? 1 : 0;
    }
    if (b->mem.x_op != XDR_DECODE)
        return 0;
    u_int done = 0;
    while (done < padded) {
        u_int available = b->fill - b->consumed;
        if (available < 4) {
            if (XDRBUF_load(b, static_cast<int>(padded - done - available)) != 0)
                return 0;
            available = b->fill - b->consumed;
            if (available < 4)
                return 0;
        }
        // Only whole 4-byte units are taken; a trailing part of a unit waits in the buffer until a
        // load completes it.
        u_int piece = available & ~3u;
        if (piece > padded - done)
            piece = padded - done;
        std::memcpy(data + done, b->buffer + b->consumed, piece);
        b->consumed += piece;
        done += piece;
        xdr_setpos(&b->mem, b->consumed);
    }
    return 1;
}

// capacity excludes the terminator, so a decoding caller must provide capacity + 1 bytes. Encoding
// silently cuts a longer text to capacity, while decoding refuses one.
int XDRBUF_string(XDRBUF* b, char** text, int capacity) {
    if (b == nullptr || text == nullptr || *text == nullptr || capacity < 0)
        return 0;
    if (b->mem.x_op == XDR_ENCODE) {
        size_t full = std::strlen(*text);
        u_int len = full > static_cast<size_t>(capacity) ? static_cast<u_int>(capacity)
                                                         : static_cast<u_int>(full);
        u_int padded = (len + 3u) & ~3u;
        // The padded bytes plus the 4-byte count must fit for the direct path: "hello" needs 4 + 8
        // = 12. Otherwise the buffer is flushed and the opaque path, which can span several
        // buffers, sends the bytes.
        if (b->end - b->fill < padded + 4) {
            if (XDRBUF_flush(b) != 0)
                return 0;
            if (XDRBUF_u_int(b, &len) == 0)
                return 0;
            return XDRBUF_opaque(b, *text, static_cast<int>(len));
        }
        // The whole string fits: length, bytes, zero padding.
        if (!xdr_u_int(&b->mem, &len))
            return 0;
        b->fill = xbPos(b);
        std::memcpy(b->buffer + b->fill, *text, len);
        std::memset(b->buffer + b->fill + len, 0, padded - len);
        b->fill += padded;
        xdr_setpos(&b->mem, b->fill);
        return xbCoded(b) ? 1 : 0;
    }
    unsigned int len = 0;
    if (XDRBUF_u_int(b, &len) == 0)
        return 0;
    char* dest = *text;
    if (len == 0) {
        dest[0] = '\0';
        return 1;
    }
    if (len > static_cast<unsigned int>(capacity)) {
        std::fprintf(stderr, "XDRBUF_rd_string: %d > %d\n", static_cast<int>(len), capacity);
        dest[0] = '\0';
        return 0;
    }
    // The opaque read may store up to 3 bytes past len. With len 5 and capacity 8 the text goes
    // through the scratch; from capacity 9 it is read in place.
    if (static_cast<u_int>(capacity) < len + 4) {
        // The padded bytes do not fit the destination: through the scratch.
        if (b->scratch_size < static_cast<int>(len + 4)) {
            char* grown = static_cast<char*>(ZES_realloc(b->scratch, len + 68));
            if (grown == nullptr)
                return 0;
            // The pointer is replaced only after the realloc succeeded, so on failure the stream
            // still owns its old scratch and destroy can free it.
            b->scratch = grown;
            b->scratch_size = static_cast<int>(len + 68);
        }
        if (XDRBUF_opaque(b, b->scratch, static_cast<int>(len)) == 0)
            return 0;
        std::memcpy(dest, b->scratch, len);
    } else if (XDRBUF_opaque(b, dest, static_cast<int>(len)) == 0) {
        return 0;
    }
    dest[len] = '\0';
    return 1;
}

// Four bytes are added to the request, enough for the padding or a terminator. Lengths down to -3
// are accepted because the sum is then still at least 1.
void* XDRBUF_mem_alloc(int length) {
    if (length < -3 || length > INT_MAX - 4)
        return nullptr;
    return ZES_malloc(static_cast<size_t>(length) + 4);
}

void* XDRBUF_mem_realloc(void* block, int length) {
    // A length out of range hands the old block back unchanged instead of null. The upper bound
    // keeps length + 4 within an int.
    if (length < -3 || length > INT_MAX - 4)
        return block;
    return ZES_realloc(block, static_cast<size_t>(length + 4));
}
