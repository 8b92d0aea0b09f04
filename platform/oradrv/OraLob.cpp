// LOB locators: reads, writes and copies of the value a locator holds. The
// sessions store a written value back into the locator's row.

#include <cstring>

#include "OraStmtCore.h"

namespace oradrv {

namespace {

// A value past 1 GiB is refused rather than grown without bound.
constexpr uint64_t kLobMax = uint64_t(1) << 30;

// Session resolves through the session's own setting. Both callers treat whatever is not UTF-16
// here as UTF-8.
bool utf16Of(Charset cs, bool utf16Session) {
    return cs == Charset::Utf16 || (cs == Charset::Session && utf16Session);
}

} // namespace

// Counts in the units that offsets and amounts use: UTF-16 code units for a character LOB, so a
// surrogate pair counts as two, and bytes for a binary one.
uint64_t lobLength(const OraLob& lob) {
    return lob.character ? lob.text.size() : lob.bytes.size();
}

// On entry amount is the number of units wanted, 0 meaning all up to the end; on return it is the
// number delivered. With length 10, offset 4 and amount 0, from is 3 and want becomes 7. A small
// buffer shortens the read and still gives kSuccess, so a caller has to compare amounts to notice.
int lobRead(const OraLob& lob, uint64_t offset, uint64_t& amount, void* buf, uint64_t bufSize,
            Charset charset, bool utf16Session, OraError& err) {
    err = {};
    if (offset == 0) {
        amount = 0;
        err = oraError(22003, "offset 0 is out of range: LOB offsets start at 1");
        return kError;
    }
    if (!buf && bufSize > 0) {
        amount = 0;
        err = oraError(22275, "invalid LOB locator specified");
        return kError;
    }
    const uint64_t len = lobLength(lob);
    const uint64_t from = offset - 1;
    // This test must precede the subtractions below: with from past the end, len - from would wrap
    // to a huge unsigned number.
    if (lob.null || from >= len) {
        amount = 0;
        return kNoData;
    }
    uint64_t want = amount == 0 ? len - from : amount;
    if (want > len - from)
        want = len - from;
    if (!lob.character) {
        if (want > bufSize)
            want = bufSize;
        std::memcpy(buf, lob.bytes.data() + from, want);
        amount = want;
        return kSuccess;
    }
    if (utf16Of(charset, utf16Session)) {
        // Each unit takes two bytes, so an odd last byte of the buffer stays unused: 7 bytes hold
        // 3 units.
        if (want > bufSize / 2)
            want = bufSize / 2;
        std::memcpy(buf, lob.text.data() + from, want * 2);
        amount = want;
        return kSuccess;
    }
    // UTF-8: as many whole characters as the buffer takes.
    uint64_t n = 0, used = 0;
    char* out = static_cast<char*>(buf);
    // n counts UTF-16 units for the caller's amount while used counts bytes of the buffer. A
    // surrogate pair is converted in one piece, because neither half is a character by itself.
    while (n < want) {
        size_t units = 1;
        char16_t u = lob.text[from + n];
        if (u >= 0xD800 && u <= 0xDBFF && from + n + 1 < len)
            units = 2;
        std::string piece = toUtf8(std::u16string_view(lob.text).substr(from + n, units));
        // Stops before a character that does not fit, so the buffer never ends inside a UTF-8
        // sequence.
        if (used + piece.size() > bufSize)
            break;
        std::memcpy(out + used, piece.data(), piece.size());
        used += piece.size();
        n += units;
    }
    amount = n;
    return kSuccess;
}

// Wraps lobRead and tells a cut read from a full one. For a 100-byte BLOB, amount 0 and a 40-byte
// buffer, wanted is 100 and got is 40, so it returns kNeedData with amount 40.
int lobReadOnce(const OraLob& lob, uint32_t offset, uint32_t& amount, void* buf, uint32_t bufSize,
                uint16_t csid, uint8_t csfrm, bool utf16Session, OraError& err) {
    err = {};
    Charset charset = Charset::Session;
    if (lob.character) {
        if (!charsetOfId(csid, charset)) {
            amount = 0;
            err = oraError(12715, "invalid character set specified");
            return kError;
        }
        if (csfrm != (lob.national ? 2 : 1)) {
            amount = 0;
            err = oraError(24806, "LOB form mismatch");
            return kError;
        }
    }
    const uint64_t len = lobLength(lob);
    // Offset 0 must not reach the subtraction; it gives a rest of 0 and lobRead then reports the
    // error.
    const uint64_t rest = offset == 0 || offset > len ? 0 : len - offset + 1;
    const uint64_t wanted = amount == 0 || amount > rest ? rest : amount;
    uint64_t got = wanted;
    const int rc = lobRead(lob, offset, got, buf, bufSize, charset, utf16Session, err);
    amount = rc == kSuccess ? static_cast<uint32_t>(got) : 0;
    if (rc != kSuccess)
        return rc;
    return got < wanted ? kNeedData : kSuccess;
}

void lobCreateTemp(OraLob& lob, bool character) {
    lob = OraLob{};
    lob.character = character;
    lob.temporary = true;
}

// Drops the value and the temporary mark but keeps the kind, so the locator still counts as
// character or binary.
void lobFreeTemp(OraLob& lob) {
    bool character = lob.character;
    lob = OraLob{};
    lob.character = character;
}

// The checks that can refuse the write come before the first change to lob, so a refused write
// leaves the old value whole. An amount of 0 means the whole buffer.
int lobApplyWrite(OraLob& lob, uint64_t offset, uint64_t& amount, const void* buf, uint64_t bufLen,
                  Charset charset, bool utf16Session, OraError& err) {
    err = {};
    if (offset == 0 || offset > kLobMax) {
        amount = 0;
        err = oraError(22003, "LOB offset is out of range");
        return kError;
    }
    if (!buf && bufLen > 0) {
        amount = 0;
        err = oraError(22275, "invalid LOB locator specified");
        return kError;
    }
    const uint64_t from = offset - 1;
    if (!lob.character) {
        uint64_t n = amount == 0 || amount > bufLen ? bufLen : amount;
        if (from + n > kLobMax) {
            amount = 0;
            err = oraError(22925, "operation would exceed maximum size allowed for a LOB value");
            return kError;
        }
        if (lob.bytes.size() < from)
            lob.bytes.resize(from, '\0'); // a gap in a BLOB is zero bytes
        if (lob.bytes.size() < from + n)
            lob.bytes.resize(from + n);
        // buf may be null when bufLen is 0, and memcpy must not be given a null pointer.
        if (n > 0)
            std::memcpy(&lob.bytes[from], buf, n);
        lob.null = false;
        amount = n;
        return kSuccess;
    }
    std::u16string w;
    if (utf16Of(charset, utf16Session)) {
        w.resize(bufLen / 2);
        if (!w.empty())
            std::memcpy(&w[0], buf, w.size() * 2);
    } else {
        w = toUtf16(std::string_view(static_cast<const char*>(buf), bufLen));
    }
    // The amount is in UTF-16 units, so it can be applied only after the conversion.
    if (amount != 0 && amount < w.size())
        w.resize(amount);
    if (from + w.size() > kLobMax) {
        amount = 0;
        err = oraError(22925, "operation would exceed maximum size allowed for a LOB value");
        return kError;
    }
    if (lob.text.size() < from)
        lob.text.resize(from, u' '); // a gap in a CLOB is blanks
    if (lob.text.size() < from + w.size())
        lob.text.resize(from + w.size());
    // Overwrites in place and keeps what follows: "xy" at offset 2 of "ABCDE" gives "AxyDE".
    lob.text.replace(from, w.size(), w);
    lob.null = false;
    amount = w.size();
    return kSuccess;
}

// Here an amount of 0 copies nothing, unlike in reads and writes, though the destination is still
// padded up to dstOffset and marked not null. The source range is first copied to a string, so dst
// and src may be the same LOB.
int lobApplyCopy(OraLob& dst, const OraLob& src, uint64_t amount, uint64_t dstOffset,
                 uint64_t srcOffset, OraError& err) {
    err = {};
    if (dst.character != src.character) {
        err = oraError(22275, "invalid LOB locator specified: the two LOBs are of different kinds");
        return kError;
    }
    if (srcOffset == 0 || dstOffset == 0) {
        err = oraError(22003, "LOB offset is out of range");
        return kError;
    }
    const uint64_t len = lobLength(src);
    const uint64_t from = srcOffset - 1;
    uint64_t n = from >= len ? 0 : len - from;
    if (amount < n)
        n = amount;
    uint64_t done = n;
    if (src.character) {
        // The start is clamped to len because substr throws when it lies past the end.
        std::u16string part = src.text.substr(from < len ? from : len, n);
        return lobApplyWrite(dst, dstOffset, done, part.data(), part.size() * 2, Charset::Utf16,
                             true, err);
    }
    std::string part = src.bytes.substr(from < len ? from : len, n);
    return lobApplyWrite(dst, dstOffset, done, part.data(), part.size(), Charset::Session, false,
                         err);
}

} // namespace oradrv
