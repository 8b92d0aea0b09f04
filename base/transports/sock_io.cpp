// The socket transport: buffering, the byte pipe, text conversion and the
// byte forms of plain values.
#include <errno.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelsock.h"
#include "zeltransport.h"
#include "zelwstr.h"

namespace {

// Rounds up to a multiple of 8: 8 stays 8 and 13 becomes 16.
int soRound8(int n) {
    return (n + 7) & ~7;
}

// The bytes gathered and not sent yet. Without a write buffer both pointers are null and the
// answer is 0.
int soUsed(const SO_SOCKET* so) {
    return static_cast<int>(so->wbuf_fill - so->wbuf_base);
}

// The code-page pair.
int soWstringToAstring(SO_SOCKET* so, char* out, int capacity, const WCHAR* src, int* length) {
    // An empty text needs no converter: it becomes the terminator alone, with length 1.
    if (src == nullptr || src[0] == 0) {
        if (capacity < 1)
            return ZE_STRING_TOO_SMALL;
        out[0] = '\0';
        *length = 1;
        return 0;
    }
    if (so->cpg_converter == nullptr)
        return ZE_CODEPAGE_CONVERSION;
    int n = 0;
    // A too-small answer may come with an n that is no larger than capacity and so says nothing
    // about the need. Capacity is then reported as the length, which SO_encode_to_buffer reads as
    // "size unknown" and answers by growing to the largest size.
    int rc = ZES_cpgcnv_fromWChars(so->cpg_converter, out, capacity, src, -1, &n);
    *length = rc == ZE_STRING_TOO_SMALL && n <= capacity ? capacity : n;
    return rc;
}

int soTerminatedLength(const char* src, int length) {
    // The received bytes end with their terminator; a text without one is not
    // a text of this protocol.
    if (length < 1 || src[length - 1] != '\0')
        return -1;
    return static_cast<int>(std::strlen(src));
}

// length is the received byte count on the way in and the count of units on the way out, both with
// the terminator. strlen decides where the text ends, so in this pair a zero byte inside the text
// cuts it there.
int soWstringFromAstring(SO_SOCKET* so, WCHAR* out, int capacity, const char* src, int* length) {
    if (capacity < 1)
        return ZE_STRING_TOO_SMALL;
    int n = soTerminatedLength(src, *length);
    if (n < 0)
        return ZE_CODEPAGE_CONVERSION;
    if (n == 0) {
        out[0] = 0;
        *length = 1;
        return 0;
    }
    if (so->cpg_converter == nullptr)
        return ZE_CODEPAGE_CONVERSION;
    int units = 0;
    // The converter is offered one unit less than capacity, which keeps a place for the
    // terminator. On failure out is emptied, so no half-converted text is left.
    int rc = ZES_cpgcnv_toWChars(so->cpg_converter, out, capacity - 1, src, n, &units);
    if (rc != 0) {
        out[0] = 0;
        return rc;
    }
    out[units] = 0;
    *length = units + 1;
    return 0;
}

int soUcnvEncode(UConverter* cnv, char* out, int capacity, const WCHAR* src, int* length) {
    if (src == nullptr || src[0] == 0) {
        if (capacity < 1)
            return ZE_STRING_TOO_SMALL;
        out[0] = '\0';
        *length = 1;
        return 0;
    }
    if (cnv == nullptr)
        return ZE_CODEPAGE_CONVERSION;
    // A text that is not empty needs at least one byte and its terminator, so the smallest useful
    // size is reported without asking the converter.
    if (capacity < 2) {
        *length = 2;
        return ZE_STRING_TOO_SMALL;
    }
    int n = 0;
    // The converter gets one byte less than capacity, for the terminator. *length is set before rc
    // is looked at, so a too-small answer also passes on the size the converter reported, plus
    // one.
    int rc =
        ZES_ucnv_fromWChars(cnv, out, capacity - 1, src, static_cast<int>(ZES_wstrlen(src)), &n);
    *length = n + 1;
    if (rc != 0)
        return rc;
    out[n] = '\0';
    return 0;
}

int soUcnvDecode(UConverter* cnv, WCHAR* out, int capacity, const char* src, int* length) {
    if (capacity < 1)
        return ZE_STRING_TOO_SMALL;
    // Converter bytes (SCSU) may hold zero bytes inside the text: every byte
    // before the final terminator is the text's.
    if (soTerminatedLength(src, *length) < 0)
        return ZE_CODEPAGE_CONVERSION;
    // Taken from the received count and not from strlen, so that zero bytes inside the text reach
    // the converter.
    int n = *length - 1;
    if (n == 0) {
        out[0] = 0;
        *length = 0;
        return 0;
    }
    if (cnv == nullptr)
        return ZE_CODEPAGE_CONVERSION;
    int units = 0;
    int rc = ZES_ucnv_toWChars(cnv, out, capacity - 1, src, n, &units);
    if (rc != 0) {
        out[0] = 0;
        *length = units + 1;
        return rc;
    }
    out[units] = 0;
    *length = units + 1;
    return 0;
}

// The converter pair.
int soCompressWstring(SO_SOCKET* so, char* out, int capacity, const WCHAR* src, int* length) {
    return soUcnvEncode(so->ucnv_handle, out, capacity, src, length);
}

int soDecompressWstring(SO_SOCKET* so, WCHAR* out, int capacity, const char* src, int* length) {
    return soUcnvDecode(so->ucnv_handle, out, capacity, src, length);
}

// Opened at the first text that needs it and kept until SO_destroy or a new charset name. A null
// result is not remembered as a failure: the next text tries again, and until then a text that is
// not empty gets ZE_CODEPAGE_CONVERSION.
UConverter* soFallback(SO_SOCKET* so) {
    if (so->fallback_ucnv == nullptr) {
        int code = 0;
        so->fallback_ucnv =
            ZES_ucnv_open(so->fallback_charset[0] != '\0' ? so->fallback_charset : nullptr, &code);
    }
    return so->fallback_ucnv;
}

// Counts above what a text of this size can convert to (4 bytes a unit) are
// refused before any buffer grows.
const int kSoMaxTextUnits = (INT_MAX - 16) / 4;

} // namespace

// Takes the descriptor's value once, so a later change of the caller's variable is not seen. Each
// size may be at most 16777216, which keeps the sum of both well inside an int. Buffers are made
// only when both sizes are above 0; otherwise the codec works unbuffered.
SO_SOCKET* SO_create(int* socket, int write_size, int read_size, ZE_ERRLOG* log) {
    if (socket == nullptr || write_size < 0 || read_size < 0 || write_size > (1 << 24) ||
        read_size > (1 << 24))
        return nullptr;
    SO_SOCKET* so = static_cast<SO_SOCKET*>(ZES_calloc(1, sizeof(SO_SOCKET)));
    if (so == nullptr)
        return nullptr;
    so->fd = *socket;
    so->errlog = log;
    int domain = 0;
    socklen_t length = sizeof domain;
    // Only a Unix-domain socket sets this flag, which makes reads poll before they read. For a
    // descriptor that is no socket, or for -1, getsockopt fails and the flag stays 0.
    so->wait_readable =
        getsockopt(so->fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) == 0 && domain == AF_UNIX;
    so->wire_limit = CH_DEFAULT_WIRE_LIMIT;
    if (write_size > 0 && read_size > 0) {
        // Both buffers share one block, the read part first. Sizes of 1000 and 500 give r = 1000
        // and w = 504, with the write part starting at byte 1000. SO_destroy frees the block
        // through rbuf_base with the sum of the sizes, so these fields must keep their values.
        int r = soRound8(read_size);
        int w = soRound8(write_size);
        unsigned char* block =
            static_cast<unsigned char*>(ZES_buffer_alloc(static_cast<size_t>(r + w)));
        if (block == nullptr) {
            ZES_free(so);
            return nullptr;
        }
        so->rbuf_base = block;
        so->rbuf_size = r;
        so->wbuf_base = block + r;
        so->wbuf_size = w;
    }
    so->rbuf_next = so->rbuf_end = so->rbuf_base;
    so->wbuf_fill = so->wbuf_base;
    return so;
}

// Sends what is still gathered before the buffers go; a failure there can no longer be reported.
// The descriptor is not closed, and the two converters given to SO_set_converter are not freed:
// they stay with their owner.
void SO_destroy(SO_SOCKET* so) {
    if (so == nullptr)
        return;
    SO_flush(so);
    if (so->rbuf_size + so->wbuf_size > 0)
        ZES_buffer_free(so->rbuf_base, static_cast<size_t>(so->rbuf_size + so->wbuf_size));
    ZES_free(so->cnv_buf);
    ZES_ucnv_close(so->fallback_ucnv);
    ZES_free(so);
}

// Once set, the mark makes SO_writen and SO_readn refuse. After a partial transfer or a bad count
// nobody knows where the next value starts, so going on would read bytes of one value as another.
int SO_fail(SO_SOCKET* so) {
    if (so != nullptr)
        so->broken = 1;
    return -1;
}

// A null reader cancels the one that was waiting, and the owner is dropped with it.
int SO_set_pending_reader(SO_SOCKET* so, int (*reader)(void* owner), void* owner) {
    if (so == nullptr || so->carrier.read != nullptr)
        return -1;
    so->pending_reader = reader;
    so->pending_owner = reader != nullptr ? owner : nullptr;
    return 0;
}

// With nothing gathered the answer is 0, even on a broken codec; the mark matters only when bytes
// would have to go out.
int SO_flush(SO_SOCKET* so) {
    if (so == nullptr)
        return -1;
    int used = soUsed(so);
    if (used <= 0)
        return 0;
    if (so->broken)
        return -1;
    // Counted before the write, so that places taken by SO_write_mark lose their validity even
    // when the write fails halfway.
    ++so->sends;
    if (CH_writen(so->fd, so->wbuf_base, static_cast<size_t>(used)) != used)
        return SO_fail(so);
    so->wbuf_fill = so->wbuf_base;
    return 0;
}

// Gathers bytes in the write buffer and sends when it is full. With a buffer of 16 holding 10, a
// write of 20 puts 6 in, sends the 16 and keeps the other 14. A write of 40 puts 6 in, sends, and
// then passes the remaining 34 directly to the descriptor, because they exceed the empty buffer.
long SO_writen(SO_SOCKET* so, const void* bytes, size_t count) {
    if (so == nullptr || so->broken)
        return -1;
    if (so->carrier.write != nullptr) {
        // A carrier has no gathering: each call hands its bytes on at once and counts as a send.
        ++so->sends;
        return so->carrier.write(so->carrier.pipe, bytes, count) == static_cast<long>(count)
                   ? static_cast<long>(count)
                   : SO_fail(so);
    }
    const unsigned char* src = static_cast<const unsigned char*>(bytes);
    size_t left = count;
    while (left > 0) {
        size_t room = static_cast<size_t>(so->wbuf_size - soUsed(so));
        if (so->wbuf_size > 0 && left <= room) {
            std::memcpy(so->wbuf_fill, src, left);
            so->wbuf_fill += left;
            src += left;
            left = 0;
        } else if (so->wbuf_size > 0 && soUsed(so) > 0) {
            std::memcpy(so->wbuf_fill, src, room);
            so->wbuf_fill += room;
            src += room;
            left -= room;
        } else {
            // Reached only when nothing is gathered, so bytes sent directly cannot overtake
            // earlier ones.
            ++so->sends;
            if (CH_writen(so->fd, src, left) != static_cast<long>(left))
                return SO_fail(so);
            left = 0;
        }
        // A buffer that is exactly full is sent at once. This keeps room above 0 at the start of
        // the next turn, so the branch that tops up the buffer always makes progress.
        if (so->wbuf_size > 0 && soUsed(so) == so->wbuf_size && SO_flush(so) != 0)
            return -1;
    }
    return static_cast<long>(count);
}

long S_SO_smart_read(int fd, void* dest, size_t minimum, size_t maximum, ZE_ERRLOG* log) {
    return SO_smart_read_waiting(fd, dest, minimum, maximum, log, 0);
}

// Waits for at least minimum bytes but accepts up to maximum, so a buffer can be filled ahead with
// few calls. With 4 and 100, a first read of 3 and a second of 60 give the answer 63. An answer
// below minimum means the input ended, and -1 an error.
long SO_smart_read_waiting(int fd, void* dest, size_t minimum, size_t maximum, ZE_ERRLOG* log,
                           int wait_readable) {
    unsigned char* p = static_cast<unsigned char*>(dest);
    size_t total = 0;
    while (total < minimum) {
        if (wait_readable) {
            // A hang-up or an error shows as readable: the read reports it.
            pollfd w{fd, POLLIN, 0};
            // Only an interruption repeats the wait. Any other outcome goes on to read, which
            // reports the state of the descriptor itself.
            if (poll(&w, 1, -1) < 0 && errno == EINTR)
                continue;
        }
        ssize_t r = read(fd, p + total, maximum - total);
        if (r > 0) {
            total += static_cast<size_t>(r);
            continue;
        }
        if (r == 0)
            break;
        if (errno == EINTR) {
            if (total >= minimum)
                break;
            continue;
        }
        int err = errno;
        if (err != EPIPE && err != ECONNRESET) {
            ZES_print_zelerr(log, 0,
                             "fdes = %d, addr = %p, minBytes = %d, maxBytes = %d\nremaining %d, "
                             "totRead %d, totRead %d, errno = %d\n",
                             fd, static_cast<void*>(p + total), static_cast<int>(minimum),
                             static_cast<int>(maximum), static_cast<int>(minimum - total),
                             static_cast<int>(total), static_cast<int>(r), err);
            errno = err;
            std::perror("READ");
        }
        return -1;
    }
    return static_cast<long>(total);
}

// Serves count bytes from the read buffer and fetches what is missing. Anything less than the full
// count marks the codec broken, so a caller sees either count or -1.
long SO_readn(SO_SOCKET* so, void* dest, size_t count) {
    if (so == nullptr || so->broken)
        return -1;
    // The reader is cleared before it is called, because it may read from this same codec and
    // would otherwise be called again from inside itself. Its answer is not used; only a codec it
    // has broken stops this read.
    if (so->pending_reader != nullptr) {
        int (*reader)(void*) = so->pending_reader;
        so->pending_reader = nullptr;
        reader(so->pending_owner);
        if (so->broken)
            return -1;
    }
    if (so->carrier.read != nullptr)
        return so->carrier.read(so->carrier.pipe, dest, count) == static_cast<long>(count)
                   ? static_cast<long>(count)
                   : SO_fail(so);
    unsigned char* out = static_cast<unsigned char*>(dest);
    size_t want = count;
    size_t unread = static_cast<size_t>(so->rbuf_end - so->rbuf_next);
    // What was gathered goes out before the peer is waited for.
    if (soUsed(so) > 0 && (unread < want || so->gather_answers == 0))
        SO_flush(so);
    if (unread < want) {
        // Traced with a read buffer of 100 whose last 30 unread bytes end at position 90, and 50
        // bytes wanted: need is 20 but only 10 are free behind the data. The 30 are copied out and
        // the buffer starts afresh, then at least 20 and up to 100 bytes are read into it, and the
        // copy at the end delivers the last 20.
        size_t need = want - unread;
        while (need > 0) {
            size_t free_room = static_cast<size_t>(so->rbuf_base + so->rbuf_size - so->rbuf_end);
            if (so->rbuf_size > 0 && free_room >= need) {
                // Asks for the missing bytes but lets the read fill all the free room, so that
                // following small values need no system call.
                long r = SO_smart_read_waiting(so->fd, so->rbuf_end, need, free_room, so->errlog,
                                               so->wait_readable);
                if (r < static_cast<long>(need)) {
                    if (r > 0)
                        so->rbuf_end += r;
                    return SO_fail(so);
                }
                so->rbuf_end += r;
                need = 0;
            } else if (so->rbuf_next < so->rbuf_end) {
                size_t n = static_cast<size_t>(so->rbuf_end - so->rbuf_next);
                // need stays as it is, because the unread bytes were already taken off when it was
                // computed. Only want shrinks, and both then name the same remainder.
                std::memcpy(out, so->rbuf_next, n);
                out += n;
                want -= n;
                so->rbuf_next = so->rbuf_end = so->rbuf_base;
            } else {
                // The remainder is larger than the whole read buffer, or there is none. It is read
                // straight into the caller's memory behind the part already copied, and with
                // exactly need as the maximum, so no byte of the next value is taken.
                long r =
                    SO_smart_read_waiting(so->fd, out, need, need, so->errlog, so->wait_readable);
                if (r < static_cast<long>(need))
                    return SO_fail(so);
                return static_cast<long>(count);
            }
        }
    }
    std::memcpy(out, so->rbuf_next, want);
    so->rbuf_next += want;
    // An emptied buffer goes back to its start, which gives the next read the full room.
    if (so->rbuf_next == so->rbuf_end)
        so->rbuf_next = so->rbuf_end = so->rbuf_base;
    return static_cast<long>(count);
}

// When on, gathered bytes may stay in the write buffer as long as reads are served from the read
// buffer. As soon as bytes must come from the peer they are sent all the same, otherwise both ends
// could wait for each other.
void SO_set_gather_answers(SO_SOCKET* so, int on) {
    if (so != nullptr)
        so->gather_answers = on != 0 ? 1 : 0;
}

int SO_write_mark(const SO_SOCKET* so, size_t* offset, unsigned long* sends, uintptr_t form[2]) {
    if (so == nullptr || so->broken || so->carrier.write != nullptr || so->wbuf_size <= 0 ||
        SO_uses_codepage(so))
        return -1;
    *offset = static_cast<size_t>(soUsed(so));
    *sends = so->sends;
    // The text function and the converter handle together identify the conversion. A caller can
    // compare these two words with those of another mark to see whether texts are still converted
    // the same way.
    form[0] = reinterpret_cast<uintptr_t>(so->encode_string_fn);
    form[1] = reinterpret_cast<uintptr_t>(so->ucnv_handle);
    return 0;
}

// An unchanged count of sends proves that the buffer was not emptied in between, so offset still
// points to the same bytes. A mark at 100 with 140 bytes gathered now gives the pointer to byte
// 100 and the count 40.
long SO_written_since(const SO_SOCKET* so, size_t offset, unsigned long sends,
                      const unsigned char** bytes) {
    if (so == nullptr || so->broken || so->sends != sends ||
        static_cast<size_t>(soUsed(so)) < offset)
        return -1;
    *bytes = so->wbuf_base + offset;
    return static_cast<long>(static_cast<size_t>(soUsed(so)) - offset);
}

// Looks only at bytes already in the read buffer. Bytes that still wait in the descriptor are seen
// by SO_data_waiting, which in turn knows nothing of this buffer.
int SO_input_buffered(const SO_SOCKET* so) {
    return so != nullptr && so->carrier.read == nullptr && so->rbuf_next < so->rbuf_end ? 1 : 0;
}

// Asks without waiting, as the timeout is zero. The set and the timeout are built anew on each
// turn, because select may change both.
int SO_data_waiting(int* socket) {
    if (socket == nullptr)
        return -1;
    for (;;) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(*socket, &set);
        struct timeval tv = {0, 0};
        int r = select(*socket + 1, &set, nullptr, nullptr, &tv);
        if (r < 0 && errno == EINTR)
            continue;
        return r;
    }
}

// Only grows, and replaces pointer and size together after the allocation worked, so a failure
// leaves the earlier buffer in use. Growing can move the buffer, so a pointer into it must not be
// kept across this call.
int S_resize_cnv_buffer(SO_SOCKET* so, int size) {
    if (size <= so->cnv_buf_size)
        return 0;
    char* b = static_cast<char*>(ZES_realloc(so->cnv_buf, static_cast<size_t>(size)));
    if (b == nullptr)
        return ZE_INTERNAL_NOMEM;
    so->cnv_buf = b;
    so->cnv_buf_size = size;
    return 0;
}

// Chooses the text functions from the side and the peer's release as they are now, so
// SO_set_release has to come first. A client with a peer release of 92006 gets the code-page pair,
// one with 92007 the converter pair, and the server side gets the converter pair for any release.
// Changing the release or side later does not change the pair.
int SO_set_converter(SO_SOCKET* so, int isclient, ZES_CPGCNV* cpg, UConverter* ucnv) {
    so->cpg_converter = cpg;
    so->ucnv_handle = ucnv;
    so->isclient = isclient;
    if (S_resize_cnv_buffer(so, 1024) != 0)
        return ZE_INTERNAL_NOMEM;
    if (isclient && so->peer_release <= 92006) {
        so->encode_string_fn = soWstringToAstring;
        so->decode_string_fn = soWstringFromAstring;
    } else {
        so->encode_string_fn = soCompressWstring;
        so->decode_string_fn = soDecompressWstring;
    }
    // Allows the short path in SO_decode. It holds only for the converter pair, with a converter
    // that reports printable ASCII bytes as standing for themselves.
    so->decode_ascii_as_is = so->decode_string_fn == soDecompressWstring && ucnv != nullptr &&
                             ZES_ucnv_printable_ascii_as_is(ucnv);
    return 0;
}

void SO_set_release(SO_SOCKET* so, LONG release) {
    so->peer_release = release;
}

void SO_set_isclient(SO_SOCKET* so, int isclient) {
    so->isclient = isclient;
}

// A name longer than the field is cut. The open fallback converter is closed and its pointer
// cleared, so the next text that needs it opens one for the new name.
void SO_set_fallback_charset(SO_SOCKET* so, const char* charset) {
    std::snprintf(so->fallback_charset, sizeof so->fallback_charset, "%s",
                  charset == nullptr ? "" : charset);
    ZES_ucnv_close(so->fallback_ucnv);
    so->fallback_ucnv = nullptr;
}

int SO_uses_codepage(const SO_SOCKET* so) {
    return so->encode_string_fn == soWstringToAstring;
}

int SO_encode(SO_SOCKET* so, char* out, int capacity, const WCHAR* src, int* length) {
    // Until SO_set_converter has chosen a pair, texts go through the fallback converter, in
    // SO_decode as well.
    if (so->encode_string_fn != nullptr)
        return so->encode_string_fn(so, out, capacity, src, length);
    return soUcnvEncode(soFallback(so), out, capacity, src, length);
}

int SO_decode(SO_SOCKET* so, WCHAR* out, int capacity, const char* src, int* length) {
    // A text of printable ASCII bytes and its terminator, shorter than out,
    // widened as the converter would give it.
    if (so->decode_ascii_as_is && *length > 1 && *length < capacity) {
        // *length needs no change on this path: each byte gives one unit, so the received count
        // with its terminator is also the count of units. Three letters and a zero byte arrive
        // with length 4 and leave with length 4.
        const int n = *length - 1;
        const auto* b = reinterpret_cast<const unsigned char*>(src);
        int i = 0;
        for (; i < n; ++i) {
            const unsigned char c = b[i];
            // One control byte or one byte from 0x7f up sends the whole text to the converter. The
            // units already written do no harm, since that conversion starts again from the
            // beginning of out.
            if (c < 0x20 || c >= 0x7f)
                break;
            out[i] = c;
        }
        if (i == n && b[n] == '\0') {
            out[n] = 0;
            return 0;
        }
    }
    if (so->decode_string_fn != nullptr)
        return so->decode_string_fn(so, out, capacity, src, length);
    return soUcnvDecode(soFallback(so), out, capacity, src, length);
}

// The converted bytes stay in cnv_buf and are valid only until the next text uses that buffer, so
// the caller must send or copy them first.
int SO_encode_to_buffer(SO_SOCKET* so, const WCHAR* src, int* length) {
    size_t units = ZES_wstrlen(src);
    // The limit keeps 4 * units + 4, computed below, inside an int.
    if (units > static_cast<size_t>(kSoMaxTextUnits))
        return ZE_STRING_TOO_SMALL;
    // The first try allows two bytes a unit and the terminator, with 1024 as the least: 600 units
    // give 1201, while 100 units give 1024.
    int first = 2 * static_cast<int>(units) + 1;
    if (S_resize_cnv_buffer(so, first < 1024 ? 1024 : first) != 0)
        return ZE_INTERNAL_NOMEM;
    int n = 0;
    int rc = SO_encode(so, so->cnv_buf, so->cnv_buf_size, src, &n);
    if (rc == ZE_STRING_TOO_SMALL) {
        // Grow once: to the size the converter asked for, or to the most any
        // code page needs when it could not tell.
        int most = 4 * static_cast<int>(units) + 4;
        // For 1000 units and a buffer of 2001, most is 4004. If the converter reports 2500, the
        // buffer grows to 2501; if it reports 2001 or less, the need is unknown and the buffer
        // grows to 4004. The second result is final.
        int want = (n > so->cnv_buf_size && n < most) ? n + 1 : most;
        if (S_resize_cnv_buffer(so, want) != 0)
            return ZE_INTERNAL_NOMEM;
        rc = SO_encode(so, so->cnv_buf, so->cnv_buf_size, src, &n);
    }
    if (rc != 0)
        return rc;
    *length = n;
    return 0;
}

// ---- Values -------------------------------------------------------------------

namespace {
// A value's bytes into the write buffer when they fit with room to spare,
// else through SO_writen (which sends a buffer that fills up, and writes
// through a carrier). The bytes and the moments they are sent are the same
// either way.
int soPut(SO_SOCKET* so, const void* b, size_t n) {
    // The comparison is strict on purpose: a value that would fill the buffer exactly goes to
    // SO_writen, which sends a full buffer at once. With 4 bytes free, 2 are only copied, while 4
    // take the longer way. Without a buffer the room is 0, so nothing qualifies here.
    if (so != nullptr && so->carrier.write == nullptr && !so->broken &&
        n < static_cast<size_t>(so->wbuf_size - soUsed(so))) {
        std::memcpy(so->wbuf_fill, b, n);
        so->wbuf_fill += n;
        return 0;
    }
    return SO_writen(so, b, n) == static_cast<long>(n) ? 0 : -1;
}
// A value's bytes from the read buffer when it holds them and nothing
// waits to be read or sent first, else through SO_readn.
int soGet(SO_SOCKET* so, void* b, size_t n) {
    // These conditions must match the steps of SO_readn. A waiting reader, a carrier, a broken
    // codec or gathered bytes that have to go out first all need the longer way, and a null codec
    // gets its -1 there.
    if (so != nullptr && so->carrier.read == nullptr && so->pending_reader == nullptr &&
        !so->broken && (soUsed(so) == 0 || so->gather_answers != 0) &&
        static_cast<size_t>(so->rbuf_end - so->rbuf_next) >= n) {
        std::memcpy(b, so->rbuf_next, n);
        so->rbuf_next += n;
        if (so->rbuf_next == so->rbuf_end)
            so->rbuf_next = so->rbuf_end = so->rbuf_base;
        return 0;
    }
    return SO_readn(so, b, n) == static_cast<long>(n) ? 0 : -1;
}
// Reads a count that must lie within 0 to limit; a count outside breaks the
// channel.
int soGetCount(SO_SOCKET* so, LONG* n, size_t limit) {
    if (SO_read_long(so, n) != 0)
        return -1;
    // The sign is tested before the cast, since a negative count would turn into a huge unsigned
    // one. The codec is broken because, without a usable count, the start of the next value cannot
    // be found.
    if (*n < 0 || static_cast<size_t>(*n) > limit)
        return SO_fail(so);
    return 0;
}
} // namespace

int SO_write_long(SO_SOCKET* so, LONG v) {
    unsigned char b[4];
    zwPutU32(b, static_cast<uint32_t>(v));
    return soPut(so, b, 4);
}
int SO_read_long(SO_SOCKET* so, LONG* v) {
    unsigned char b[4];
    if (soGet(so, b, 4) != 0)
        return -1;
    *v = static_cast<LONG>(zwGetU32(b));
    return 0;
}
// The casts keep the bit pattern, so the unsigned value shares the four-byte form of the signed
// one and SO_read_ulong turns it back.
int SO_write_ulong(SO_SOCKET* so, ULONG v) {
    return SO_write_long(so, static_cast<LONG>(v));
}
int SO_read_ulong(SO_SOCKET* so, ULONG* v) {
    LONG t = 0;
    if (SO_read_long(so, &t) != 0)
        return -1;
    *v = static_cast<ULONG>(t);
    return 0;
}
int SO_write_short(SO_SOCKET* so, SHORT v) {
    unsigned char b[2];
    zwPutU16(b, static_cast<uint16_t>(v));
    return soPut(so, b, 2);
}
int SO_read_short(SO_SOCKET* so, SHORT* v) {
    unsigned char b[2];
    if (soGet(so, b, 2) != 0)
        return -1;
    *v = static_cast<SHORT>(zwGetU16(b));
    return 0;
}
int SO_write_uint64(SO_SOCKET* so, uint64_t v) {
    unsigned char b[8];
    zwPutU64(b, v);
    return soPut(so, b, 8);
}
int SO_read_uint64(SO_SOCKET* so, uint64_t* v) {
    unsigned char b[8];
    if (soGet(so, b, 8) != 0)
        return -1;
    *v = zwGetU64(b);
    return 0;
}
// Travels as the unsigned value with the same bits: -1 goes as eight bytes of 0xFF, and
// SO_read_int64 casts it back.
int SO_write_int64(SO_SOCKET* so, ZE_INT64 v) {
    return SO_write_uint64(so, static_cast<uint64_t>(v));
}
int SO_read_int64(SO_SOCKET* so, ZE_INT64* v) {
    uint64_t t = 0;
    if (SO_read_uint64(so, &t) != 0)
        return -1;
    *v = static_cast<ZE_INT64>(t);
    return 0;
}
int SO_write_float(SO_SOCKET* so, FLOAT v) {
    unsigned char b[4];
    zwPutF32(b, v);
    return soPut(so, b, 4);
}
int SO_read_float(SO_SOCKET* so, FLOAT* v) {
    unsigned char b[4];
    if (soGet(so, b, 4) != 0)
        return -1;
    *v = zwGetF32(b);
    return 0;
}
int SO_write_lfloat(SO_SOCKET* so, LFLOAT v) {
    unsigned char b[8];
    zwPutF64(b, v);
    return soPut(so, b, 8);
}
int SO_read_lfloat(SO_SOCKET* so, LFLOAT* v) {
    unsigned char b[8];
    if (soGet(so, b, 8) != 0)
        return -1;
    *v = zwGetF64(b);
    return 0;
}
// Sends the bytes without a count, so the reader must already know the length. Bad arguments are
// refused before anything is written, which leaves the stream in step and the codec usable.
int SO_write_block(SO_SOCKET* so, const void* bytes, LONG length) {
    if (length < 0 || (length > 0 && bytes == nullptr))
        return -1;
    return soPut(so, bytes, static_cast<size_t>(length));
}
int SO_read_block(SO_SOCKET* so, void* bytes, LONG length) {
    if (length < 0 || (length > 0 && bytes == nullptr))
        return -1;
    return soGet(so, bytes, static_cast<size_t>(length));
}
// Consumes a value that cannot be stored, so that the next read starts at the right place. 1300
// bytes go as 512, 512 and 276.
int SO_skip(SO_SOCKET* so, size_t n) {
    unsigned char scratch[512];
    while (n > 0) {
        size_t take = n < sizeof scratch ? n : sizeof scratch;
        if (soGet(so, scratch, take) != 0)
            return -1;
        n -= take;
    }
    return 0;
}

int SO_write_string(SO_SOCKET* so, const WCHAR* text) {
    if (text == nullptr || text[0] == 0)
        return SO_write_long(so, 0);
    int n = 0;
    // Converted before anything is sent, because the count in front is that of the converted
    // bytes. A text that fails to convert therefore leaves no trace in the stream, and the codec
    // can still be used.
    int rc = SO_encode_to_buffer(so, text, &n);
    if (rc != 0)
        return rc;
    if (SO_write_long(so, n) != 0)
        return -1;
    return soPut(so, so->cnv_buf, static_cast<size_t>(n));
}

int SO_write_dynamic_string(SO_SOCKET* so, const WCHAR* text) {
    return SO_write_string(so, text);
}

namespace {
// Reads a counted converted text into the conversion buffer; *n is its byte
// count (0 for an empty text).
int soReadConverted(SO_SOCKET* so, LONG* n) {
    // The count is checked against wire_limit before any memory is asked for, so the peer's count
    // cannot demand more than that.
    if (soGetCount(so, n, so->wire_limit) != 0)
        return -1;
    if (*n == 0)
        return 0;
    // The extra byte is for the zero added behind the received bytes. If the buffer cannot grow,
    // the text is skipped so that the following value can still be read.
    if (S_resize_cnv_buffer(so, *n + 1) != 0) {
        SO_skip(so, static_cast<size_t>(*n));
        return ZE_INTERNAL_NOMEM;
    }
    if (soGet(so, so->cnv_buf, static_cast<size_t>(*n)) != 0)
        return -1;
    so->cnv_buf[*n] = '\0';
    return 0;
}
} // namespace

// The whole text is taken from the stream before it is decoded, so one that does not convert or
// does not fit gives an error and an empty text but leaves the codec usable.
int SO_read_string(SO_SOCKET* so, WCHAR* text, size_t capacity) {
    if (text == nullptr || capacity == 0)
        return -1;
    text[0] = 0;
    LONG n = 0;
    int rc = soReadConverted(so, &n);
    if (rc != 0 || n == 0)
        return rc;
    int length = n;
    int cap = capacity > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(capacity);
    rc = SO_decode(so, text, cap, so->cnv_buf, &length);
    if (rc != 0)
        text[0] = 0;
    return rc;
}

// On success the caller owns *text, which comes from ZES_calloc. An empty text answers 0 with
// *text null, so a caller must be ready for null after success.
int SO_read_dynamic_string(SO_SOCKET* so, WCHAR** text) {
    if (text == nullptr)
        return -1;
    *text = nullptr;
    LONG n = 0;
    int rc = soReadConverted(so, &n);
    if (rc != 0 || n == 0)
        return rc;
    // One byte never decodes to more than two units.
    int cap = n + 1;
    // Tries room for one unit a byte first, which is enough for most texts, and then the upper
    // bound: for 10 bytes, 11 units and then 22. Only a too-small answer leads to the second try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        WCHAR* t = static_cast<WCHAR*>(ZES_calloc(static_cast<size_t>(cap), sizeof(WCHAR)));
        if (t == nullptr)
            return ZE_INTERNAL_NOMEM;
        // Set anew on each turn, because a decoder may have overwritten it during the failed try.
        int length = n;
        rc = SO_decode(so, t, cap, so->cnv_buf, &length);
        if (rc == 0) {
            *text = t;
            return 0;
        }
        ZES_free(t);
        if (rc != ZE_STRING_TOO_SMALL)
            return rc;
        cap = 2 * n + 2;
    }
    return rc;
}

// The bytes are sent as they are, with no conversion. The count includes the terminator, and the
// length check keeps len + 1 within an int.
int SO_write_astring(SO_SOCKET* so, const char* text) {
    size_t len = text == nullptr ? 0 : std::strlen(text);
    if (len == 0)
        return SO_write_long(so, 0);
    if (len >= static_cast<size_t>(INT_MAX))
        return -1;
    if (SO_write_long(so, static_cast<LONG>(len + 1)) != 0)
        return -1;
    return soPut(so, text, len + 1);
}

int SO_read_astring(SO_SOCKET* so, char* text, size_t capacity) {
    if (text == nullptr || capacity == 0)
        return -1;
    text[0] = '\0';
    LONG n = 0;
    if (soGetCount(so, &n, so->wire_limit) != 0)
        return -1;
    if (n == 0)
        return 0;
    // The bytes are consumed although they do not fit, so ZE_STRING_TOO_SMALL leaves the stream at
    // the next value. A -1 from the skip means the stream itself failed.
    if (static_cast<size_t>(n) > capacity) {
        if (SO_skip(so, static_cast<size_t>(n)) != 0)
            return -1;
        return ZE_STRING_TOO_SMALL;
    }
    if (soGet(so, text, static_cast<size_t>(n)) != 0) {
        text[0] = '\0';
        return -1;
    }
    // Replaces the last received byte, so the text is terminated even if the peer sent no zero.
    text[n - 1] = '\0';
    return 0;
}

int SO_write_dynamic_astring(SO_SOCKET* so, const char* text) {
    return SO_write_astring(so, text);
}

int SO_read_dynamic_astring(SO_SOCKET* so, char** text) {
    if (text == nullptr)
        return -1;
    *text = nullptr;
    LONG n = 0;
    if (SO_read_long(so, &n) != 0)
        return -1;
    return SO_read_dynamic_astring_counted(so, n, text);
}

// For a caller that has already read the count; the limits of soGetCount are therefore applied
// here again. On success the caller owns *text, which stays null for a count of 0.
int SO_read_dynamic_astring_counted(SO_SOCKET* so, LONG n, char** text) {
    if (text == nullptr)
        return -1;
    *text = nullptr;
    if (n < 0 || static_cast<size_t>(n) > so->wire_limit)
        return SO_fail(so);
    if (n == 0)
        return 0;
    char* t = static_cast<char*>(ZES_calloc(static_cast<size_t>(n), 1));
    // The text is skipped even though it cannot be kept, so running out of memory does not put the
    // stream out of step.
    if (t == nullptr) {
        SO_skip(so, static_cast<size_t>(n));
        return ZE_INTERNAL_NOMEM;
    }
    if (soGet(so, t, static_cast<size_t>(n)) != 0) {
        ZES_free(t);
        return -1;
    }
    t[n - 1] = '\0';
    *text = t;
    return 0;
}

int SO_write_short_array(SO_SOCKET* so, SHORT count, const SHORT* values) {
    if (SO_write_short(so, count) != 0)
        return -1;
    for (SHORT i = 0; i < count; ++i)
        if (SO_write_short(so, values[i]) != 0)
            return -1;
    return 0;
}

// The count is stored before the capacity is checked, so after ZE_STRING_TOO_SMALL the caller
// knows the size needed. With a capacity of 3 and 5 values sent, *count is 5, the 10 bytes are
// skipped and values stays untouched.
int SO_read_short_array(SO_SOCKET* so, SHORT* count, SHORT* values, int capacity) {
    SHORT n = 0;
    if (SO_read_short(so, &n) != 0)
        return -1;
    if (n < 0)
        return SO_fail(so);
    *count = n;
    if (n > capacity) {
        if (SO_skip(so, 2 * static_cast<size_t>(n)) != 0)
            return -1;
        return ZE_STRING_TOO_SMALL;
    }
    for (SHORT i = 0; i < n; ++i)
        if (SO_read_short(so, &values[i]) != 0)
            return -1;
    return 0;
}
