/*
 * Serves two kinds of reads on a pooled file. Exact reads at an offset go through a read-ahead
 * window private to the reader, while item reads go straight to the shared file at the reader's
 * position; neither moves what the other uses. Both first compare the file's stamp when the reader
 * was made to check. The length alone is state shared with other readers, so it is touched under
 * the pool's mutex.
 */
#include "CShpFileReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "CShpFilePool.h"
#include "CShpSharedFile.h"

// Looks at the path rather than the open descriptor: after a replacement the descriptor would
// still show the old file, unchanged.
bool CShpFileReader::changed() {
    if (!m_checkChanges)
        return false;
    if (m_error == ERR_CHANGED)
        return true;
    struct stat st;
    bool same = m_shared && ::stat(m_shared->m_path.c_str(), &st) == 0 &&
                uint64_t(st.st_ino) == m_stampIno && uint64_t(st.st_dev) == m_stampDev &&
                int64_t(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec == m_stampTime;
    // The error stays, so later reads fail without another stat, even if the old file is put back.
    if (!same)
        m_error = ERR_CHANGED;
    return !same;
}

bool CShpFileReader::readAt(int64_t offset, void* buffer, int64_t bytes) {
    if (!m_shared || offset < 0 || bytes < 0 || (bytes > 0 && !buffer))
        return false;
    if (changed())
        return false;
    // Comes after the check, so an empty read still reports a change.
    if (bytes == 0)
        return true;
    return readThroughWindow(offset, buffer, bytes);
}

namespace {
constexpr int64_t kShpWindowMax = 64 * 1024;
constexpr int64_t kShpWindowMin = 4 * 1024;
} // namespace

bool CShpFileReader::readThroughWindow(int64_t offset, void* buffer, int64_t bytes) {
    if (m_shared->m_fd < 0)
        return false; // closed by the pool's clear
    // Larger reads leave the window as it is, and what remains is sure to fit its buffer.
    if (bytes > kShpWindowMax / 2)
        return m_shared->readAt(offset, buffer, bytes) == bytes;
    const int64_t end = m_windowStart + m_windowLength;
    if (m_window && offset >= m_windowStart && offset + bytes <= end) {
        std::memcpy(buffer, m_window.get() + (offset - m_windowStart), size_t(bytes));
        return true;
    }
    if (!m_window) {
        m_window.reset(new (std::nothrow) char[kShpWindowMax]);
        if (!m_window)
            return m_shared->readAt(offset, buffer, bytes) == bytes;
    }
    // Forward from (or just past) the window: a full window; else a small
    // one, so that scattered reads do not pay for bytes they skip.
    const bool forward =
        m_windowLength > 0 && offset >= m_windowStart && offset <= end + kShpWindowMax;
    // With no window yet, 100 bytes at 0 fetch 4096. A read at 4096 then counts as forward and
    // asks for 65536, which a 10000-byte file cuts to 5904.
    int64_t want = std::max(bytes, forward ? kShpWindowMax : kShpWindowMin);
    // The window's extra bytes stop at the file's known end (a small file's
    // header is then one read, not a second one that finds the end).
    if (m_openLength >= 0 && want > bytes)
        want = std::max(bytes, std::min(want, m_openLength - offset));
    // Set even when the read falls short, so that the window describes what the buffer now holds.
    m_windowStart = offset;
    m_windowLength = m_shared->readAt(offset, m_window.get(), want);
    if (m_windowLength < bytes)
        return false;
    std::memcpy(buffer, m_window.get(), size_t(bytes));
    return true;
}

int CShpFileReader::read(void* buffer, int itemSize, int count, CShpFileReader* reader) {
    if (!reader || !reader->m_shared || !buffer || itemSize <= 0 || count <= 0)
        return 0;
    if (reader->changed())
        return 0;
    int64_t want = int64_t(itemSize) * int64_t(count);
    int64_t got = reader->m_shared->readAt(reader->m_position, buffer, want);
    // A trailing partial item is not counted: 45 bytes of 8-byte items give 5, and the position
    // grows by 40.
    int items = static_cast<int>(got / itemSize);
    reader->m_position += int64_t(items) * itemSize;
    return items;
}

int CShpFileReader::seek(CShpFileReader* reader, int64_t offset, int whence) {
    if (!reader)
        return -1;
    int64_t pos;
    switch (whence) {
    case 0:
        pos = offset;
        break;
    case 1:
        pos = reader->m_position + offset;
        break;
    case 2: {
        int64_t len = getLength(reader);
        if (len < 0)
            return -1;
        // Counts back from the end, unlike fseek: offset 100 in 1000 bytes gives 900.
        pos = len - offset;
        break;
    }
    default:
        return -1;
    }
    // A refused seek keeps the old position; one past the end is accepted.
    if (pos < 0)
        return -1;
    reader->m_position = pos;
    return 0;
}

int64_t CShpFileReader::getLength(CShpFileReader* reader) {
    if (!reader || !reader->m_shared)
        return -1;
    // The pool renews this length at later opens, under the same mutex.
    OruMutexLock lock(g_ShpFilePool.m_mutex);
    CShpSharedFile* f = reader->m_shared;
    if (f->m_length < 0) {
        struct stat st;
        if (f->m_fd < 0 || ::fstat(f->m_fd, &st) != 0)
            return -1;
        f->m_length = st.st_size;
    }
    return f->m_length;
}

int CShpFileReader::getError(CShpFileReader* reader) {
    return reader ? reader->m_error : g_ShpFilePool.getLastOpenError();
}

int64_t CShpFileReader::getLastWriteTime(CShpFileReader* reader) {
    if (!reader || !reader->m_shared)
        return -1;
    struct stat st;
    if (::stat(reader->m_shared->m_path.c_str(), &st) != 0)
        return -1;
    return int64_t(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

bool CShpFileReader::getLastWriteTime(CShpFileReader* reader, uint32_t& low, uint32_t& high) {
    int64_t t = getLastWriteTime(reader);
    if (t < 0)
        return false;
    // For example, 4294967301 splits into low 5 and high 1.
    low = static_cast<uint32_t>(uint64_t(t));
    high = static_cast<uint32_t>(uint64_t(t) >> 32);
    return true;
}

const char* CShpFileReader::path() const {
    // Points into the shared file's own string, so copy it if it must outlive the reader.
    return m_shared ? m_shared->m_path.c_str() : "";
}

bool CShpFileReader::fileStat(struct stat& st) const {
    return m_shared && m_shared->m_fd >= 0 && ::fstat(m_shared->m_fd, &st) == 0;
}
