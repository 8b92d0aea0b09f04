// The socket binary channel and the start-up link.
#include <errno.h>
#include <signal.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "zelchanl.h"
#include "zelerror.h"
#include "zelwstr.h"

struct ZES_CHANNEL {
    int kind;
    int three_oh;
    int fd;
    LONG release;
    int client;
    CH_CONVERTER converter;
    unsigned char rbuf[4096];
    size_t rpos;
    size_t rlen;
    unsigned char wbuf[8192];
    size_t wlen;
    bool broken;
};

namespace {

// Texts longer than this many units are refused on reading.
const uint32_t kChMaxTextUnits = 1u << 24;

int chFill(ZES_CHANNEL* ch) {
    if (CH_flush(ch) != 0)
        return -1;
    for (;;) {
        ssize_t n = read(ch->fd, ch->rbuf, sizeof ch->rbuf);
        if (n > 0) {
            ch->rpos = 0;
            ch->rlen = static_cast<size_t>(n);
            return 0;
        }
        if (n < 0 && errno == EINTR)
            continue;
        ch->broken = true;
        return -1;
    }
}

int chRead(ZES_CHANNEL* ch, void* out, size_t n) {
    unsigned char* p = static_cast<unsigned char*>(out);
    while (n > 0) {
        if (ch->rpos == ch->rlen && chFill(ch) != 0)
            return -1;
        size_t take = ch->rlen - ch->rpos;
        if (take > n)
            take = n;
        std::memcpy(p, ch->rbuf + ch->rpos, take);
        ch->rpos += take;
        p += take;
        n -= take;
    }
    return 0;
}

int chWrite(ZES_CHANNEL* ch, const void* data, size_t n) {
    if (ch->broken)
        return -1;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        if (ch->wlen == sizeof ch->wbuf && CH_flush(ch) != 0)
            return -1;
        size_t take = sizeof ch->wbuf - ch->wlen;
        if (take > n)
            take = n;
        std::memcpy(ch->wbuf + ch->wlen, p, take);
        ch->wlen += take;
        p += take;
        n -= take;
    }
    return 0;
}

void chPut32(unsigned char* b, uint32_t v) {
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
}

uint32_t chGet32(const unsigned char* b) {
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

int chWriteUnits(ZES_CHANNEL* ch, const WCHAR* text, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        unsigned char b[2] = {static_cast<unsigned char>(text[i] >> 8),
                              static_cast<unsigned char>(text[i])};
        if (chWrite(ch, b, 2) != 0)
            return -1;
    }
    return 0;
}

int chReadUnits(ZES_CHANNEL* ch, WCHAR* text, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        unsigned char b[2];
        if (chRead(ch, b, 2) != 0)
            return -1;
        text[i] = static_cast<WCHAR>((b[0] << 8) | b[1]);
    }
    return 0;
}

// Reads and drops n bytes so that the channel stays in step after a refusal.
int chSkip(ZES_CHANNEL* ch, uint64_t n) {
    unsigned char scratch[256];
    while (n > 0) {
        size_t take = n > sizeof scratch ? sizeof scratch : static_cast<size_t>(n);
        if (chRead(ch, scratch, take) != 0)
            return -1;
        n -= take;
    }
    return 0;
}

} // namespace

ZES_CHANNEL* CH_create(int kind, int three_oh, int* socket, ZE_ERRLOG*) {
    if (kind != CH_KIND_SOCKET || socket == nullptr)
        return nullptr;
    ZES_CHANNEL* ch = new (std::nothrow) ZES_CHANNEL();
    if (ch == nullptr)
        return nullptr;
    ch->kind = kind;
    ch->three_oh = three_oh;
    ch->fd = *socket;
    return ch;
}

void CH_destroy(ZES_CHANNEL* ch) {
    delete ch;
}

int CH_flush(ZES_CHANNEL* ch) {
    if (ch == nullptr)
        return -1;
    if (ch->wlen == 0)
        return 0;
    if (ch->broken)
        return -1;
    if (CH_writen(ch->fd, ch->wbuf, ch->wlen) != static_cast<long>(ch->wlen)) {
        ch->broken = true;
        ch->wlen = 0;
        return -1;
    }
    ch->wlen = 0;
    return 0;
}

int CH_write_command(ZES_CHANNEL* ch, LONG opcode) {
    if (ch == nullptr)
        return -1;
    return CH_write_long(ch, opcode) == 0 ? 0 : -1;
}

void CH_set_release(ZES_CHANNEL* ch, LONG release) {
    if (ch != nullptr)
        ch->release = release;
}

LONG CH_get_release(ZES_CHANNEL* ch) {
    return ch == nullptr ? 0 : ch->release;
}

void CH_set_client_or_server(ZES_CHANNEL* ch, int client) {
    if (ch != nullptr)
        ch->client = client;
}

int CH_set_converter(ZES_CHANNEL* ch, const CH_CONVERTER* converter) {
    if (ch == nullptr || converter == nullptr)
        return ZE_INVALID_POINTER;
    ch->converter = *converter;
    return 0;
}

int CH_write_long(ZES_CHANNEL* ch, LONG value) {
    if (ch == nullptr)
        return -1;
    unsigned char b[4];
    chPut32(b, static_cast<uint32_t>(value));
    return chWrite(ch, b, 4);
}

int CH_read_long(ZES_CHANNEL* ch, LONG* value) {
    if (ch == nullptr || value == nullptr)
        return -1;
    unsigned char b[4];
    if (chRead(ch, b, 4) != 0)
        return -1;
    *value = static_cast<LONG>(chGet32(b));
    return 0;
}

int CH_write_int64(ZES_CHANNEL* ch, ZE_INT64 value) {
    uint64_t v = static_cast<uint64_t>(value);
    if (CH_write_long(ch, static_cast<LONG>(v >> 32)) != 0)
        return -1;
    return CH_write_long(ch, static_cast<LONG>(v & 0xffffffffu));
}

int CH_read_int64(ZES_CHANNEL* ch, ZE_INT64* value) {
    LONG hi = 0, lo = 0;
    if (value == nullptr || CH_read_long(ch, &hi) != 0 || CH_read_long(ch, &lo) != 0)
        return -1;
    *value = static_cast<ZE_INT64>((static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32) |
                                   static_cast<uint32_t>(lo));
    return 0;
}

int CH_write_release_83(ZES_CHANNEL* ch, const ZE_RELEASEW* r) {
    if (ch == nullptr || r == nullptr)
        return -1;
    if (CH_write_long(ch, r->major) || CH_write_long(ch, r->minor) || CH_write_long(ch, r->bug))
        return -1;
    if (chWriteUnits(ch, r->desc, ZE_RELEASE_DESC_LEN) != 0)
        return -1;
    if (CH_write_long(ch, r->release) || CH_write_long(ch, r->reserved))
        return -1;
    return 0;
}

int CH_read_release_83(ZES_CHANNEL* ch, ZE_RELEASEW* r) {
    if (ch == nullptr || r == nullptr)
        return -1;
    if (CH_read_long(ch, &r->major) || CH_read_long(ch, &r->minor) || CH_read_long(ch, &r->bug))
        return -1;
    if (chReadUnits(ch, r->desc, ZE_RELEASE_DESC_LEN) != 0)
        return -1;
    r->desc[ZE_RELEASE_DESC_LEN - 1] = 0;
    if (CH_read_long(ch, &r->release) || CH_read_long(ch, &r->reserved))
        return -1;
    return 0;
}

int CH_write_string(ZES_CHANNEL* ch, const WCHAR* text) {
    uint32_t n = text == nullptr ? 0 : static_cast<uint32_t>(ZES_wstrlen(text));
    if (CH_write_long(ch, static_cast<LONG>(n)) != 0)
        return -1;
    return chWriteUnits(ch, text, n);
}

int CH_read_string(ZES_CHANNEL* ch, WCHAR* text, size_t capacity) {
    LONG n = 0;
    if (text == nullptr || capacity == 0 || CH_read_long(ch, &n) != 0)
        return -1;
    if (n < 0 || static_cast<size_t>(n) >= capacity) {
        text[0] = 0;
        if (n > 0)
            chSkip(ch, 2ull * static_cast<uint32_t>(n));
        return -1;
    }
    if (chReadUnits(ch, text, static_cast<uint32_t>(n)) != 0)
        return -1;
    text[n] = 0;
    return 0;
}

int CH_write_dynamic_string(ZES_CHANNEL* ch, const WCHAR* text) {
    return CH_write_string(ch, text);
}

int CH_read_dynamic_string(ZES_CHANNEL* ch, WCHAR** text) {
    LONG n = 0;
    if (text == nullptr || CH_read_long(ch, &n) != 0)
        return -1;
    *text = nullptr;
    if (n < 0 || static_cast<uint32_t>(n) > kChMaxTextUnits)
        return -1;
    if (n == 0)
        return 0;
    WCHAR* t = static_cast<WCHAR*>(std::malloc(2 * static_cast<size_t>(n) + 2));
    if (t == nullptr) {
        chSkip(ch, 2ull * static_cast<uint32_t>(n));
        return ZE_INTERNAL_NOMEM;
    }
    if (chReadUnits(ch, t, static_cast<uint32_t>(n)) != 0) {
        std::free(t);
        return -1;
    }
    t[n] = 0;
    *text = t;
    return 0;
}

int CH_write_astring(ZES_CHANNEL* ch, const char* text) {
    uint32_t n = text == nullptr ? 0 : static_cast<uint32_t>(std::strlen(text));
    if (CH_write_long(ch, static_cast<LONG>(n)) != 0)
        return -1;
    return chWrite(ch, text, n);
}

int CH_read_astring(ZES_CHANNEL* ch, char* text, size_t capacity) {
    LONG n = 0;
    if (text == nullptr || capacity == 0 || CH_read_long(ch, &n) != 0)
        return -1;
    if (n < 0 || static_cast<size_t>(n) >= capacity) {
        text[0] = '\0';
        if (n > 0)
            chSkip(ch, static_cast<uint32_t>(n));
        return -1;
    }
    if (chRead(ch, text, static_cast<size_t>(n)) != 0)
        return -1;
    text[n] = '\0';
    return 0;
}

long CH_readn(int fd, void* buf, size_t n) {
    size_t done = 0;
    char* p = static_cast<char*>(buf);
    while (done < n) {
        ssize_t r = read(fd, p + done, n - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += static_cast<size_t>(r);
    }
    return static_cast<long>(done);
}

long CH_writen(int fd, const void* buf, size_t n) {
    size_t done = 0;
    const char* p = static_cast<const char*>(buf);
    while (done < n) {
        ssize_t r = write(fd, p + done, n - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += static_cast<size_t>(r);
    }
    return static_cast<long>(done);
}

int LO_write_long(int fd, LONG value) {
    return CH_writen(fd, &value, 4) == 4 ? 0 : -1;
}

int LO_read_long(int fd, LONG* value) {
    if (value == nullptr)
        return -1;
    return CH_readn(fd, value, 4) == 4 ? 0 : -1;
}

int LO_write_string(int fd, const char* text) {
    if (text == nullptr)
        text = "";
    LONG n = static_cast<LONG>(std::strlen(text) + 1);
    if (LO_write_long(fd, n) != 0)
        return -1;
    return CH_writen(fd, text, static_cast<size_t>(n)) == n ? 0 : -1;
}

int LO_read_string(int fd, char* text, size_t capacity) {
    LONG n = 0;
    if (text == nullptr || capacity == 0 || LO_read_long(fd, &n) != 0)
        return -1;
    if (n <= 0 || static_cast<size_t>(n) > capacity)
        return -1;
    if (CH_readn(fd, text, static_cast<size_t>(n)) != n)
        return -1;
    text[n - 1] = '\0';
    return 0;
}

int LO_write_nstring(int fd, const WCHAR* text) {
    LONG n = (text == nullptr || text[0] == 0) ? 0 : static_cast<LONG>(ZES_wstrlen(text) + 1);
    if (LO_write_long(fd, n) != 0)
        return -1;
    if (n == 0)
        return 0;
    return CH_writen(fd, text, 2 * static_cast<size_t>(n)) == 2 * n ? 0 : -1;
}

int LO_read_nstring(int fd, WCHAR* text, size_t capacity) {
    LONG n = 0;
    if (text == nullptr || capacity == 0 || LO_read_long(fd, &n) != 0)
        return -1;
    if (n == 0) {
        text[0] = 0;
        return 0;
    }
    if (n < 0 || static_cast<size_t>(n) > capacity)
        return -1;
    if (CH_readn(fd, text, 2 * static_cast<size_t>(n)) != 2 * n)
        return -1;
    text[n - 1] = 0;
    return 0;
}

int LO_wait_for_client(int fd, int seconds, int pid) {
    for (;;) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        struct timeval tv = {seconds, 0};
        int r = select(fd + 1, &set, nullptr, nullptr, &tv);
        if (r > 0)
            return 1;
        if (r < 0 && errno == EINTR && (pid <= 0 || kill(pid, 0) == 0))
            continue;
        return 0;
    }
}

void LO_close(int fd) {
    if (fd >= 0)
        close(fd);
}
