/*
 * Serves chunks of a font file straight from an open stream. GetDataLength measures the file,
 * GetChunk checks the request against that length before seeking and reading, and GetData reads
 * the whole file through GetChunk and keeps the bytes. They share one file position: GetDataLength
 * leaves it at the end, so GetChunk must seek again before it reads.
 */
#include "hsGFileSfntFont.h"

#include <cerrno>

#include "hsGBufferSfntFont.h"
#include "kellstreamio.h"

namespace {
inline int osError() {
    return errno != 0 ? errno : -1;
}
} // namespace

hsGFileSfntFont::hsGFileSfntFont(OruFile* file, uint32_t type) : m_file(file) {
    m_type = type;
}

hsGFileSfntFont::~hsGFileSfntFont() {
    if (m_file)
        veloru_fclose(m_file);
}

long hsGFileSfntFont::GetDataLength() {
    if (!m_file) {
        SetError(kOSError, EBADF);
        return -1;
    }
    // Cleared first so that osError reports this call's failure and not a value left by an earlier
    // one.
    errno = 0;
    if (veloru_fseek(m_file, 0, 2) != 0) {
        SetError(kOSError, osError());
        return -1;
    }
    errno = 0;
    const long len = veloru_ftell(m_file);
    if (len < 0) {
        SetError(kOSError, osError());
        return -1;
    }
    return len;
}

bool hsGFileSfntFont::GetChunk(uint32_t offset, uint32_t length, void* dst) {
    if (!dst) {
        SetError(kBadOffsetLength);
        return false;
    }
    const long total = GetDataLength();
    if (total < 0)
        return false;
    // The sum is taken in 64 bits: 0xFFFFFFF0 + 0x20 gives 0x100000010, where 32 bits would wrap
    // to 0x10 and pass.
    if (uint64_t(offset) + length > uint64_t(total)) {
        SetError(kBadOffsetLength);
        return false;
    }
    errno = 0;
    if (veloru_fseek(m_file, long(offset), 0) != 0) {
        SetError(kOSError, osError());
        return false;
    }
    if (length == 0)
        return true;
    errno = 0;
    const long got = veloru_fread(dst, 1, length, m_file);
    if (got != long(length)) {
        // A short read at the end of the file sets no error value.
        SetError(kOSError, got < 0 || veloru_ferror(m_file) ? osError() : -1);
        // Drops the end-of-file and error marks, so the next chunk does not inherit them.
        veloru_clearerr(m_file);
        return false;
    }
    return true;
}

hsGFont::Data hsGFileSfntFont::GetData() {
    if (m_data)
        return m_data;
    const long total = GetDataLength();
    if (total < 0 || total > hsGBufferSfntFont::kMaxFileSize)
        return nullptr;
    auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(total));
    if (total > 0 && !GetChunk(0, uint32_t(total), bytes->data()))
        return nullptr;
    m_data = bytes;
    return m_data;
}
