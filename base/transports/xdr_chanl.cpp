// The XDR channel: a record-marking XDR stream over a connected socket, its
// direction switch and record boundaries, texts, large objects and the
// transport's hooks into the message channel.
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "xdr_chanl.h"
#include "xdr_chanl_impl.h"
#include "xdr_text.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

// Text coder of the record codecs: the channel's to-bytes and from-bytes
// routines.
int xcTextEncode(void* ctx, char* out, int capacity, const WCHAR* src, int* length) {
    // ctx is the XdrChannel that XDR_create stored in text.ctx, so these two routines reach the
    // channel's converters without knowing a stream. Until XDR_set_converter has run, to_bytes and
    // from_bytes are null and both directions answer ZE_CODEPAGE_CONVERSION.
    XdrChannel* c = static_cast<XdrChannel*>(ctx);
    if (c->t.to_bytes == nullptr)
        return ZE_CODEPAGE_CONVERSION;
    int rc = c->t.to_bytes(&c->xdr, out, capacity, src, length);
    // The code-page routine counts an empty text as 0 bytes; the record
    // codecs count its terminator.
    if (rc == 0 && *length == 0 && capacity > 0) {
        out[0] = '\0';
        *length = 1;
    }
    return rc;
}
int xcTextDecode(void* ctx, WCHAR* out, int capacity, const char* src, int* length) {
    XdrChannel* c = static_cast<XdrChannel*>(ctx);
    if (c->t.from_bytes == nullptr)
        return ZE_CODEPAGE_CONVERSION;
    return c->t.from_bytes(&c->xdr, out, capacity, src, length);
}

// Grows the conversion buffer and leaves it as it is when it already holds size bytes. The
// allocation has one byte more than cnv_buf_size records, which leaves room for a terminator after
// a full buffer. Pointer and size change only after the reallocation succeeded, so they stay a
// matching pair on failure.
bool xcGrowBuffer(XdrTransport* t, int size) {
    if (size <= t->cnv_buf_size)
        return true;
    char* grown = static_cast<char*>(ZES_realloc(t->cnv_buf, static_cast<size_t>(size) + 1));
    if (grown == nullptr)
        return false;
    t->cnv_buf = grown;
    t->cnv_buf_size = size;
    return true;
}

} // namespace

// ---- Record boundaries --------------------------------------------------------------

bool XDR_read_prologue(XDR* x) {
    XdrTransport* t = xdrTransport(x);
    if (t->broken)
        return false;
    // Turning from writing to reading closes the open record and sends all that is buffered.
    // Without this the peer would not have the request while this side waits for its answer. When
    // the stream already decodes, nothing is skipped, so several reads can continue in one record.
    if (x->x_op == XDR_ENCODE) {
        if (!xdrrec_endofrecord(x, TRUE))
            return false;
        x->x_op = XDR_DECODE;
    }
    return true;
}

bool XDR_read_epilogue(XDR* x) {
    // Drops what is left of the current record and prepares the stream for the header of the next
    // one; without it the next read would start in the leftover bytes.
    return xdrrec_skiprecord(x) != 0;
}

bool XDR_write_prologue(XDR* x) {
    XdrTransport* t = xdrTransport(x);
    if (t->broken)
        return false;
    // After reading there is no open outgoing record, so only the direction turns. Otherwise the
    // previous value's record is still open and is closed here with FALSE, which keeps it in the
    // send buffer. Writing A, writing B and then reading closes A in B's prologue; B is closed and
    // both are sent by the read prologue.
    if (x->x_op == XDR_DECODE) {
        x->x_op = XDR_ENCODE;
        return true;
    }
    t->blob_in_progress = 0;
    return xdrrec_endofrecord(x, FALSE) != 0;
}

// Marks the channel broken and hands the code back, so that a caller can fail in one return
// expression. The prologues test the mark before they touch the stream.
int XDR_fail(XDR* x, int code) {
    xdrTransport(x)->broken = 1;
    return code;
}

// ---- The channel object ------------------------------------------------------------------

XDR* XDR_create(int* socket, int send_size, int receive_size) {
    if (socket == nullptr || send_size < 0 || receive_size < 0 || send_size > (1 << 24) ||
        receive_size > (1 << 24))
        return nullptr;
    // The zeroed block gives the defaults: release 0, server side, not broken, no converters.
    XdrChannel* c = static_cast<XdrChannel*>(ZES_calloc(1, sizeof(XdrChannel)));
    if (c == nullptr)
        return nullptr;
    // The caller's variable is kept by address: the record stream passes it to XDR_readn and
    // XDR_writen, which read the descriptor from it at each call, as XDR_data_waiting does.
    c->t.socket = socket;
    c->t.fd = *socket;
    c->t.wire_limit = 64u * 1024u * 1024u;
    // The conversion buffer exists from the start, so that no text path
    // meets a missing buffer.
    c->t.cnv_buf = static_cast<char*>(ZES_calloc(1, 4096 + 1));
    if (c->t.cnv_buf == nullptr) {
        ZES_free(c);
        return nullptr;
    }
    c->t.cnv_buf_size = 4096;
    c->t.text.current = 1;
    c->t.text.encode = xcTextEncode;
    c->t.text.decode = xcTextDecode;
    c->t.text.ctx = c;
    xdrrec_create(&c->xdr, static_cast<u_int>(send_size), static_cast<u_int>(receive_size), socket,
                  XDR_readn, XDR_writen);
    // xdrrec_create returns nothing. A null x_private, left from the zeroed block, is the sign
    // that it could not allocate its buffers.
    if (c->xdr.x_private == nullptr) {
        ZES_free(c->t.cnv_buf);
        ZES_free(c);
        return nullptr;
    }
    ZES_xdr_set_text(&c->xdr, &c->t.text);
    c->xdr.x_op = XDR_DECODE;
    // A record stream must be skipped once before its first decode. A new one has no unread
    // fragment, so this does not wait on the socket; it just makes the next read expect a record
    // header.
    XDR_flush_xdrin(&c->xdr);
    return &c->xdr;
}

void XDR_destroy(XDR* x, int flush) {
    if (x == nullptr)
        return;
    // The flush must come before the buffers are released, and it is left out on a broken channel,
    // whose stream can no longer be relied on. The descriptor itself is not closed here.
    if (flush && !xdrTransport(x)->broken)
        XDR_flush(x);
    XdrChannel* c = reinterpret_cast<XdrChannel*>(x);
    ZES_free(c->t.cnv_buf);
    xdr_destroy(&c->xdr);
    ZES_free(c);
}

int XDR_flush(XDR* x) {
    if (x == nullptr)
        return -1;
    // While decoding there is no outgoing record, so a flush succeeds without doing anything. This
    // test comes before the broken test, so a broken channel in read mode also answers 0.
    if (x->x_op != XDR_ENCODE)
        return 0;
    XdrTransport* t = xdrTransport(x);
    if (t->broken)
        return -1;
    t->blob_in_progress = 0;
    if (!xdrrec_endofrecord(x, TRUE))
        return XDR_fail(x, -1);
    // The stream leaves encode mode because its record is now closed. If it stayed there, the next
    // write prologue would close a record with nothing in it and the peer would receive an empty
    // one.
    x->x_op = XDR_DECODE;
    return 0;
}

void XDR_flush_xdrin(XDR* x) {
    if (x != nullptr && !xdrrec_skiprecord(x))
        xdrTransport(x)->broken = 1;
}

int XDR_data_waiting(XDR* x) {
    if (x == nullptr)
        return -1;
    int fd = *xdrTransport(x)->socket;
    // FD_SET is defined only for descriptors from 0 to FD_SETSIZE - 1; others would write outside
    // the set.
    if (fd < 0 || fd >= FD_SETSIZE)
        return -1;
    // The zero timeout makes this a poll. The set and the timeout are rebuilt for each try because
    // select may change both. Only the socket is asked: bytes the record stream has already
    // buffered do not count, and a closed peer reports as readable.
    for (;;) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        struct timeval tv = {0, 0};
        int rc = select(fd + 1, &set, nullptr, nullptr, &tv);
        if (rc < 0 && errno == EINTR)
            continue;
        return rc < 0 ? -1 : (rc > 0 ? 1 : 0);
    }
}

LONG XDR_set_release(XDR* x, LONG release) {
    // Only stores the number. XDR_set_converter picks the text routines from it, so the release
    // has to be set before that call; a later change does not select them anew.
    if (x != nullptr)
        xdrTransport(x)->release = release;
    return release;
}
LONG XDR_get_release(XDR* x) {
    return x == nullptr ? 0 : xdrTransport(x)->release;
}
int XDR_set_isclient(XDR* x, int client) {
    if (x != nullptr)
        xdrTransport(x)->isclient = client ? 1 : 0;
    return client;
}
int XDR_get_isclient(XDR* x) {
    return x == nullptr ? 0 : xdrTransport(x)->isclient;
}
void XDR_set_read_mode(XDR* x) {
    // Changes the direction alone: no record is closed, sent or skipped, unlike in the prologues.
    if (x != nullptr)
        x->x_op = XDR_DECODE;
}
void XDR_set_write_mode(XDR* x) {
    if (x != nullptr)
        x->x_op = XDR_ENCODE;
}
void XDR_set_wire_limit(XDR* x, size_t bytes) {
    if (x != nullptr)
        xdrTransport(x)->wire_limit = bytes;
}
size_t XDR_get_wire_limit(XDR* x) {
    return x == nullptr ? 0 : xdrTransport(x)->wire_limit;
}
int XDR_is_broken(XDR* x) {
    // A null stream counts as broken.
    return x == nullptr || xdrTransport(x)->broken ? 1 : 0;
}
void XDR_set_zel30(XDR* x, int zel30) {
    if (x != nullptr)
        xdrTransport(x)->zel30 = zel30 ? 1 : 0;
}

int XDR_set_converter(XDR* x, int client, ZES_CPGCNV* cpg, UConverter* cnv,
                      XDR_COMPRESS_FN compress, XDR_DECOMPRESS_FN decompress) {
    if (x == nullptr)
        return ZE_INVALID_POINTER;
    XdrTransport* t = xdrTransport(x);
    t->cpg = cpg;
    t->cnv = cnv;
    t->compress = compress;
    t->decompress = decompress;
    if (!xcGrowBuffer(t, 4096))
        return ZE_INTERNAL_NOMEM;
    t->isclient = client ? 1 : 0;
    // A client with release 92006 or lower uses the code-page pair; other combinations use the
    // compressing pair. text.current follows a different limit on the server side: a client at
    // 92006 gets 0 and at 92007 gets 1, while a server at 89102 gets 0 and at 89103 gets 1, with
    // the compressing pair in both server cases.
    if (t->isclient && t->release <= 92006) {
        t->to_bytes = XDR_wstring_to_astring;
        t->from_bytes = XDR_wstring_from_astring;
        t->text.current = 0;
    } else {
        t->to_bytes = XDR_compress_wstring;
        t->from_bytes = XDR_decompress_wstring;
        t->text.current = (!t->isclient && t->release <= 89102) ? 0 : 1;
    }
    return 0;
}

int XDR_readn(void* socket, void* buffer, int length) {
    int fd = *static_cast<int*>(socket);
    if (length <= 0)
        return -1;
    for (;;) {
        // A short read is fine, since the record stream asks again for what it lacks. End of file
        // becomes -1 because that is the value the record stream takes as a failure.
        ssize_t n = ::read(fd, buffer, static_cast<size_t>(length));
        if (n < 0 && errno == EINTR)
            continue;
        return n <= 0 ? -1 : static_cast<int>(n);
    }
}

int XDR_writen(void* socket, void* data, int length) {
    int fd = *static_cast<int*>(socket);
    const char* p = static_cast<const char*>(data);
    int left = length;
    while (left > 0) {
        // A vanished peer fails the write instead of raising SIGPIPE.
        ssize_t n = ::send(fd, p, static_cast<size_t>(left), MSG_NOSIGNAL);
        // send works on sockets only; for another kind of descriptor the same bytes go out through
        // write. The loop then continues after partial writes until everything has left, as the
        // record stream expects the full length back.
        if (n < 0 && errno == ENOTSOCK)
            n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        p += n;
        left -= static_cast<int>(n);
    }
    return length;
}

// ---- Text conversions ---------------------------------------------------------------------

int XDR_wstring_to_astring(XDR* x, char* out, int capacity, const WCHAR* src, int* count) {
    // An empty text needs no converter and is counted as 0 bytes here, whereas
    // XDR_compress_wstring counts 1. Callers that send the count level this out.
    if (src == nullptr || src[0] == 0) {
        if (capacity < 1)
            return ZE_STRING_TOO_SMALL;
        out[0] = '\0';
        *count = 0;
        return 0;
    }
    XdrTransport* t = xdrTransport(x);
    if (t->cpg == nullptr)
        return ZE_CODEPAGE_CONVERSION;
    int n = 0;
    // The count is handed back even when the conversion fails, because xcToBuffer uses it to size
    // its second try.
    int rc = ZES_cpgcnv_fromWChars(t->cpg, out, capacity, src, -1, &n);
    *count = n;
    return rc;
}

int XDR_wstring_from_astring(XDR* x, WCHAR* out, int capacity, const char* src, int* count) {
    if (capacity < 1)
        return ZE_STRING_TOO_SMALL;
    // On entry count limits the bytes looked at, and the text ends earlier at a NUL. With a null
    // count the NUL alone ends it. On return count holds the units with the terminator, but 0 for
    // an empty text.
    int available = count != nullptr ? *count : INT_MAX;
    int n = 0;
    while (n < available && src[n] != '\0')
        ++n;
    if (n == 0) {
        out[0] = 0;
        if (count != nullptr)
            *count = 0;
        return 0;
    }
    XdrTransport* t = xdrTransport(x);
    if (t->cpg == nullptr)
        return ZE_CODEPAGE_CONVERSION;
    int units = 0;
    // One unit is held back from the converter so that the terminator written below fits.
    int rc = ZES_cpgcnv_toWChars(t->cpg, out, capacity - 1, src, n, &units);
    if (rc != 0) {
        out[0] = 0;
        return rc;
    }
    out[units] = 0;
    if (count != nullptr)
        *count = units + 1;
    return 0;
}

int XDR_compress_wstring(XDR* x, char* out, int capacity, const WCHAR* src, int* count) {
    if (capacity < 1)
        return ZE_STRING_TOO_SMALL;
    if (src == nullptr || src[0] == 0) {
        out[0] = '\0';
        *count = 1;
        return 0;
    }
    XdrTransport* t = xdrTransport(x);
    if (t->compress == nullptr || t->cnv == nullptr)
        return ZE_CODEPAGE_CONVERSION;
    int n = 0;
    // One byte is held back for the terminator, and the count includes it: 5 compressed bytes give
    // 6. As in the code-page routine, the count is set before the result is tested.
    int rc = t->compress(t->cnv, out, capacity - 1, src, static_cast<int>(ZES_wstrlen(src)), &n);
    *count = n + 1;
    if (rc != 0)
        return rc;
    out[n] = '\0';
    return 0;
}

int XDR_decompress_wstring(XDR* x, WCHAR* out, int capacity, const char* src, int* count) {
    if (capacity < 1)
        return ZE_STRING_TOO_SMALL;
    if (src[0] == '\0') {
        out[0] = 0;
        if (count != nullptr)
            *count = 0;
        return 0;
    }
    int bytes = 0;
    if (count != nullptr) {
        // The received count includes the terminator, which must be there.
        if (*count < 1 || src[*count - 1] != '\0')
            return ZE_CODEPAGE_CONVERSION;
        // The text may end before the count does, since xcFromBuffer adds a terminator of its own.
        // The converter gets only the bytes before the first NUL.
        bytes = static_cast<int>(strnlen(src, static_cast<size_t>(*count)));
    } else {
        bytes = static_cast<int>(std::strlen(src));
    }
    XdrTransport* t = xdrTransport(x);
    if (t->decompress == nullptr || t->cnv == nullptr)
        return ZE_CODEPAGE_CONVERSION;
    int units = 0;
    int rc = t->decompress(t->cnv, out, capacity - 1, src, bytes, &units);
    if (rc != 0) {
        out[0] = 0;
        return rc;
    }
    out[units] = 0;
    if (count != nullptr)
        *count = units + 1;
    return 0;
}

// ---- Texts -----------------------------------------------------------------------------------

namespace {

// The text's bytes into the conversion buffer (count with the terminator).
int xcToBuffer(XDR* x, const WCHAR* text, int* count, bool dynamic) {
    XdrTransport* t = xdrTransport(x);
    if (t->to_bytes == nullptr)
        return ZE_CODEPAGE_CONVERSION;
    size_t units = ZES_wstrlen(text);
    // Keeps the worst-case size below, 4 * units + 4, within an int.
    if (units > static_cast<size_t>((INT_MAX - 16) / 4))
        return ZE_STRING_TOO_SMALL;
    // The first guess is two bytes a unit. Without dynamic the buffer keeps its size, and a text
    // that does not fit is refused before anything is written to the stream.
    if (dynamic && !xcGrowBuffer(t, 2 * static_cast<int>(units) + 1))
        return ZE_INTERNAL_NOMEM;
    int n = 0;
    int rc = t->to_bytes(x, t->cnv_buf, t->cnv_buf_size, text, &n);
    if (rc == ZE_STRING_TOO_SMALL && dynamic) {
        int most = 4 * static_cast<int>(units) + 4;
        // The second try trusts the reported need only if it exceeds the buffer and stays below
        // the worst case. For 3000 units in a buffer of 6001 bytes, a report of 7000 gives 7001,
        // while a report of 5000 gives the full 12004.
        int want = (n > t->cnv_buf_size && n < most) ? n + 1 : most;
        if (!xcGrowBuffer(t, want))
            return ZE_INTERNAL_NOMEM;
        rc = t->to_bytes(x, t->cnv_buf, t->cnv_buf_size, text, &n);
    }
    if (rc != 0)
        return rc;
    // The callers pass n bytes of the buffer to the stream, so a count outside the buffer must not
    // get through.
    if (n < 0 || n > t->cnv_buf_size)
        return ZE_STRING_TOO_SMALL;
    *count = n;
    return 0;
}

// Decoded bytes (count with the terminator) into the caller's units.
int xcFromBuffer(XDR* x, WCHAR* out, size_t capacity, int count) {
    XdrTransport* t = xdrTransport(x);
    if (capacity < 1)
        return ZE_STRING_TOO_SMALL;
    // The peer's bytes may lack a terminator, so one is added and counted. The three bytes "ab"
    // and NUL get a fourth byte and n = 4, and XDR_decompress_wstring still finds 2 bytes of text.
    t->cnv_buf[count] = '\0';
    int n = count + 1;
    // Without a converter only an empty text, which is at most its terminator, can be delivered.
    if (t->from_bytes == nullptr) {
        out[0] = 0;
        return count <= 1 ? 0 : ZE_CODEPAGE_CONVERSION;
    }
    int cap = capacity > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(capacity);
    return t->from_bytes(x, out, cap, t->cnv_buf, &n);
}

} // namespace

int XDR_write_string(XDR* x, const WCHAR* text) {
    if (x == nullptr || !XDR_write_prologue(x))
        return -1;
    int n = 0;
    // Conversion comes before the first byte of the value, so its failure returns the converter's
    // code and does not mark the channel broken.
    int rc = xcToBuffer(x, text, &n, false);
    if (rc != 0)
        return rc;
    XdrTransport* t = xdrTransport(x);
    if (n == 0) { // the code-page form of an empty text
        t->cnv_buf[0] = '\0';
        n = 1;
    }
    int32_t count = n;
    // On the wire this is the count with the terminator, then the bytes padded to a multiple of 4.
    // Five bytes with the terminator take 4 + 8 bytes.
    if (!xdr_int32_t(x, &count) || !xdr_opaque(x, t->cnv_buf, static_cast<u_int>(n)))
        return XDR_fail(x, -1);
    return 0;
}

int XDR_read_string(XDR* x, WCHAR* text, size_t capacity) {
    if (x == nullptr || text == nullptr || !XDR_read_prologue(x))
        return -1;
    XdrTransport* t = xdrTransport(x);
    int32_t n = 0;
    // The count is held against the present buffer, which this reader does not grow. A larger one
    // breaks the channel, because the value cannot be taken from the record.
    if (!xdr_int32_t(x, &n) || n < 0 || n > t->cnv_buf_size ||
        (n > 0 && !xdr_opaque(x, t->cnv_buf, static_cast<u_int>(n))))
        return XDR_fail(x, -1);
    int rc = 0;
    if (n == 0)
        text[0] = 0;
    else
        rc = xcFromBuffer(x, text, capacity, n);
    // The record is finished even when the conversion failed, so the next read starts at a new
    // record and the caller still gets the conversion's code.
    if (!XDR_read_epilogue(x))
        return XDR_fail(x, -1);
    return rc;
}

int XDR_write_string_91(XDR* x, const WCHAR* text) {
    if (x == nullptr || !XDR_write_prologue(x))
        return -1;
    int n = 0;
    int rc = xcToBuffer(x, text, &n, false);
    if (rc != 0)
        return rc;
    XdrTransport* t = xdrTransport(x);
    char* p = t->cnv_buf;
    // xdr_string measures the text with strlen, so the buffer must end in a NUL whichever
    // converter filled it. This form carries the length without the terminator, unlike
    // XDR_write_string.
    t->cnv_buf[n < t->cnv_buf_size ? n : t->cnv_buf_size] = '\0';
    if (!xdr_string(x, &p, XDRMEM_ASTRING_MAX))
        return XDR_fail(x, -1);
    return 0;
}

int XDR_read_string_91(XDR* x, WCHAR* text, size_t capacity) {
    if (x == nullptr || text == nullptr || !XDR_read_prologue(x))
        return -1;
    XdrTransport* t = xdrTransport(x);
    // xdr_string decodes into the block p points to; a null p would make it allocate one.
    char* p = t->cnv_buf;
    // At most the buffer's bytes and the terminator.
    if (!xdr_string(x, &p, static_cast<u_int>(t->cnv_buf_size < 4096 ? t->cnv_buf_size : 4096)))
        return XDR_fail(x, -1);
    int n = static_cast<int>(std::strlen(t->cnv_buf));
    int rc = 0;
    if (n == 0)
        text[0] = 0;
    else
        rc = xcFromBuffer(x, text, capacity, n + 1);
    if (!XDR_read_epilogue(x))
        return XDR_fail(x, -1);
    return rc;
}

int XDR_write_dynamic_string(XDR* x, const WCHAR* text) {
    if (x == nullptr || !XDR_write_prologue(x))
        return -1;
    XdrTransport* t = xdrTransport(x);
    int32_t count = 0;
    // Null and empty stay distinct on the wire: null is a count of 0 with no bytes, empty is a
    // count of 1 and a NUL. XDR_read_dynamic_string gives back a null pointer for the first and an
    // allocated empty text for the second.
    if (text == nullptr)
        return xdr_int32_t(x, &count) ? 0 : XDR_fail(x, -1);
    int n = 0;
    int rc = xcToBuffer(x, text, &n, true);
    if (rc != 0)
        return rc;
    if (n == 0) {
        t->cnv_buf[0] = '\0';
        n = 1;
    }
    count = n;
    if (!xdr_int32_t(x, &count) || !xdr_opaque(x, t->cnv_buf, static_cast<u_int>(n)))
        return XDR_fail(x, -1);
    return 0;
}

namespace {
// A received text of n bytes (terminator included) into a new array.
int xcDynamicResult(XDR* x, int n, WCHAR** text) {
    XdrTransport* t = xdrTransport(x);
    // Room for one unit per received byte and one more. The wire limit is applied again to this
    // size, as the units take more memory than the bytes that were already checked.
    size_t units = static_cast<size_t>(n) + 1;
    if (units * sizeof(WCHAR) > t->wire_limit)
        return XDR_fail(x, -1);
    WCHAR* out = static_cast<WCHAR*>(ZES_calloc(units, sizeof(WCHAR)));
    if (out == nullptr)
        return ZE_INTERNAL_NOMEM;
    int rc = xcFromBuffer(x, out, units, n);
    // The caller receives the array only after a successful conversion, and then owns it.
    if (rc != 0) {
        ZES_free(out);
        return rc;
    }
    *text = out;
    return 0;
}
} // namespace

int XDR_read_dynamic_string(XDR* x, WCHAR** text) {
    if (x == nullptr || text == nullptr || !XDR_read_prologue(x))
        return -1;
    *text = nullptr;
    XdrTransport* t = xdrTransport(x);
    int32_t n = 0;
    if (!xdr_int32_t(x, &n) || n < 0 || static_cast<size_t>(n) > t->wire_limit || n > INT_MAX - 16)
        return XDR_fail(x, -1);
    int rc = 0;
    if (n > 0) {
        if (!xcGrowBuffer(t, n))
            return ZE_INTERNAL_NOMEM;
        if (!xdr_opaque(x, t->cnv_buf, static_cast<u_int>(n)))
            return XDR_fail(x, -1);
        rc = xcDynamicResult(x, n, text);
    }
    // A record that cannot be finished makes the whole read fail, so the text already built is
    // released and the caller is left with null.
    if (!XDR_read_epilogue(x)) {
        ZES_free(*text);
        *text = nullptr;
        return XDR_fail(x, -1);
    }
    return rc;
}

int XDR_write_dynamic_string_91(XDR* x, const WCHAR* text) {
    if (x == nullptr || !XDR_write_prologue(x))
        return -1;
    XdrTransport* t = xdrTransport(x);
    int32_t count = 0;
    if (text == nullptr)
        return xdr_int32_t(x, &count) ? 0 : XDR_fail(x, -1);
    int n = 0;
    int rc = xcToBuffer(x, text, &n, true);
    if (rc != 0)
        return rc;
    t->cnv_buf[n < t->cnv_buf_size ? n : t->cnv_buf_size] = '\0';
    u_int bytes = static_cast<u_int>(std::strlen(t->cnv_buf));
    // Two lengths go out: the count with the terminator, then the XDR string's own length without
    // it. For "abc" that is 4, 3, three bytes and one of padding, 12 bytes in all. An empty text
    // gives 1 and 0, so it needs no special case even if the converter counted 0 bytes.
    count = static_cast<int32_t>(bytes) + 1;
    char* p = t->cnv_buf;
    if (!xdr_int32_t(x, &count) || !xdr_string(x, &p, static_cast<u_int>(count)))
        return XDR_fail(x, -1);
    return 0;
}

int XDR_read_dynamic_string_91(XDR* x, WCHAR** text) {
    if (x == nullptr || text == nullptr || !XDR_read_prologue(x))
        return -1;
    *text = nullptr;
    XdrTransport* t = xdrTransport(x);
    int32_t n = 0;
    if (!xdr_int32_t(x, &n) || n < 0 || static_cast<size_t>(n) > t->wire_limit || n > INT_MAX - 16)
        return XDR_fail(x, -1);
    int rc = 0;
    if (n > 0) {
        // The string may have n bytes, its count with the terminator is then n + 1, and
        // xcFromBuffer writes at that index. For n = 5000 the buffer is at least 5001 with one
        // spare byte, and index 5001 is that spare byte.
        if (!xcGrowBuffer(t, n + 1))
            return ZE_INTERNAL_NOMEM;
        char* p = t->cnv_buf;
        if (!xdr_string(x, &p, static_cast<u_int>(n)))
            return XDR_fail(x, -1);
        rc = xcDynamicResult(x, static_cast<int>(std::strlen(t->cnv_buf)) + 1, text);
    }
    if (!XDR_read_epilogue(x)) {
        ZES_free(*text);
        *text = nullptr;
        return XDR_fail(x, -1);
    }
    return rc;
}

int XDR_write_astring(XDR* x, const char* text) {
    if (x == nullptr || !XDR_write_prologue(x))
        return -1;
    return XDRMEM_write_astring(x, text) == 0 ? 0 : XDR_fail(x, -1);
}

int XDR_read_astring(XDR* x, char* text, size_t capacity) {
    if (x == nullptr || text == nullptr || capacity < 1 || !XDR_read_prologue(x))
        return -1;
    char* p = text;
    // One byte of the caller's room is kept for the terminator, and the length is also held to the
    // limit of the XDR string form.
    u_int most = capacity - 1 > static_cast<size_t>(XDRMEM_ASTRING_MAX)
                     ? static_cast<u_int>(XDRMEM_ASTRING_MAX)
                     : static_cast<u_int>(capacity - 1);
    // On failure the text is emptied so that the caller does not see a partly decoded one.
    if (!xdr_string(x, &p, most) || !XDR_read_epilogue(x)) {
        text[0] = '\0';
        return XDR_fail(x, -1);
    }
    return 0;
}

int XDR_write_dynamic_astring(XDR* x, const char* text) {
    if (x == nullptr || !XDR_write_prologue(x))
        return -1;
    size_t len = text == nullptr ? 0 : std::strlen(text);
    // Keeps the length with its terminator within the 32-bit count.
    if (len >= static_cast<size_t>(INT_MAX))
        return -1;
    // A null text has count 0 and no string after it; an empty one has count 1 and a string of
    // length 0.
    int32_t count = text == nullptr ? 0 : static_cast<int32_t>(len) + 1;
    char* p = const_cast<char*>(text);
    if (!xdr_int32_t(x, &count) || (count > 0 && !xdr_string(x, &p, static_cast<u_int>(count))))
        return XDR_fail(x, -1);
    return 0;
}

int XDR_read_dynamic_astring(XDR* x, char** text) {
    if (x == nullptr || text == nullptr || !XDR_read_prologue(x))
        return -1;
    *text = nullptr;
    XdrTransport* t = xdrTransport(x);
    int32_t n = 0;
    if (!xdr_int32_t(x, &n) || n < 0 || static_cast<size_t>(n) > t->wire_limit)
        return XDR_fail(x, -1);
    if (n > 0) {
        char* block = static_cast<char*>(ZES_calloc(static_cast<size_t>(n) + 1, 1));
        if (block == nullptr)
            return ZE_INTERNAL_NOMEM;
        // At most L - 1 bytes of text: the block keeps its terminator.
        char* p = block;
        // The count includes the terminator: 4 admits at most 3 bytes of text in a zeroed block of
        // 5, and 1 admits only the empty text.
        if (!xdr_string(x, &p, static_cast<u_int>(n - 1 > 0 ? n - 1 : 0))) {
            ZES_free(block);
            return XDR_fail(x, -1);
        }
        *text = block;
    }
    if (!XDR_read_epilogue(x)) {
        ZES_free(*text);
        *text = nullptr;
        return XDR_fail(x, -1);
    }
    return 0;
}

// ---- Large objects -----------------------------------------------------------------------------

namespace {
bool xcBlobPrologue(XDR* x) {
    XdrTransport* t = xdrTransport(x);
    if (t->broken)
        return false;
    // The first segment closes the previous value's record and opens a new one. Later segments
    // must not do that, or the object would be split over several records; they only turn the
    // direction back if a read came between.
    if (!t->blob_in_progress)
        return XDR_write_prologue(x);
    if (x->x_op == XDR_DECODE)
        x->x_op = XDR_ENCODE;
    return true;
}
} // namespace

int XDR_write_blob_seg(XDR* x, const void* data, LONG* size, LONG* flag) {
    if (x == nullptr || size == nullptr || flag == nullptr || *size < 0 ||
        (*size > 0 && data == nullptr) || !xcBlobPrologue(x))
        return -1;
    int32_t s = *size;
    int32_t f = *flag;
    // The segment's bytes go out raw, without padding after each segment. The padding comes once,
    // from XDR_write_blob_end.
    if (!xdr_int32_t(x, &s) || !xdr_int32_t(x, &f) ||
        (s > 0 &&
         !XDR_PUTBYTES(x, static_cast<char*>(const_cast<void*>(data)), static_cast<u_int>(s))))
        return XDR_fail(x, -1);
    // Set after the prologue, which clears the mark when it closes a record. From here the next
    // segment joins this record.
    xdrTransport(x)->blob_in_progress = 1;
    return 0;
}

int XDR_read_blob_seg(XDR* x, void* buffer, LONG capacity, LONG* size, LONG* flag) {
    if (x == nullptr || !XDR_read_prologue(x))
        return -1;
    // With a null size the call is only the read prologue: it sends pending output and turns the
    // stream to reading.
    if (size == nullptr)
        return 0;
    int32_t s = 0;
    int32_t f = 0;
    // No record is skipped before or after a segment, so successive calls walk through one record
    // until XDR_read_blob_end finishes it.
    if (!xdr_int32_t(x, &s) || !xdr_int32_t(x, &f))
        return XDR_fail(x, -1);
    // The caller's buffer bounds what is stored.
    if (s < 0 || s > capacity || (s > 0 && buffer == nullptr))
        return XDR_fail(x, -1);
    if (s > 0 && !XDR_GETBYTES(x, static_cast<char*>(buffer), static_cast<u_int>(s)))
        return XDR_fail(x, -1);
    *size = s;
    if (flag != nullptr)
        *flag = f;
    return 0;
}

int XDR_write_blob_end(XDR* x, LONG total, LONG flush) {
    if (x == nullptr || total < 0 || !xcBlobPrologue(x))
        return -1;
    char zeros[4] = {};
    // total is the length of the whole object, not of the last segment. A total of 10 gives 2
    // bytes of padding and 8 gives none; the outer remainder turns 4 into 0.
    u_int pad = (4u - static_cast<u_int>(total) % 4u) % 4u;
    if (pad > 0 && !XDR_PUTBYTES(x, zeros, pad))
        return XDR_fail(x, -1);
    // Without flush the record stays open and stays marked as a large object, so another segment
    // would still be added to it.
    if (flush) {
        if (XDR_flush(x) != 0)
            return -1;
        xdrTransport(x)->blob_in_progress = 0;
    }
    return 0;
}

int XDR_read_blob_end(XDR* x, LONG total, LONG skip) {
    if (x == nullptr || total < 0 || !XDR_read_prologue(x))
        return -1;
    char drop[4];
    // The same sum as in XDR_write_blob_end, so both sides must use the same total or the reader
    // loses its place in the record.
    u_int pad = (4u - static_cast<u_int>(total) % 4u) % 4u;
    if (pad > 0 && !XDR_GETBYTES(x, drop, pad))
        return XDR_fail(x, -1);
    // skip drops the rest of the record; without it further reads continue right after the
    // padding.
    if (skip && !XDR_read_epilogue(x))
        return XDR_fail(x, -1);
    return 0;
}

XDR* ZES_xdr_channel_create(int* socket) {
    return XDR_create(socket, 4096, 8192);
}
