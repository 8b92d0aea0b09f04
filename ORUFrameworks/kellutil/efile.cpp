/*
 * Reads and writes one file through a descriptor, switching to a read-only memory map that slides
 * over the file when Open finds mapping possible. Whether m_view is set decides the path: with a
 * view, Seek2 and Read work from m_position, m_viewOffset and m_cursor, while without one they use
 * the descriptor's own offset. Seek2 replaces the view when the bytes asked for lie outside it,
 * and Read calls it for the same purpose. Close ends either mode and may also remove the file. The
 * view size limit is shared by all instances.
 */
#include "efile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "kellfilertns.h"
#include "kellhandleio.h"

long EFile::m_maxFileViewSize = 1048576;

EFile::EFile(const COruUString& path) : m_path(path) {}

// An open source leaves errNotOpen in the copy, so GetLastError() shows that the open state was
// not carried over.
EFile::EFile(const EFile& other) : m_path(other.m_path) {
    m_position = 0;
    m_lastError = other.IsOpen() ? errNotOpen : errNone;
}

EFile::~EFile() {
    Close();
}

bool EFile::Exists() {
    return veloru_fileExists(m_path);
}

bool EFile::Delete() {
    return veloru_deleteFile(m_path) == 0;
}

// Sizes round up to whole steps: 65537 becomes (65537 + 65535) / 65536 = 2 steps, or 131072. Near
// LONG_MAX the sum would overflow, so the largest whole multiple is used instead. A stored 0 makes
// Open skip mapping.
void EFile::SetMaxFileViewSize(long size) {
    if (size < 1) {
        m_maxFileViewSize = 0;
        return;
    }
    const long step = 65536;
    m_maxFileViewSize =
        size > LONG_MAX - step ? (LONG_MAX / step) * step : (size + step - 1) / step * step;
}

bool EFile::mapView(unsigned long offset, unsigned long size) {
    const unsigned long page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
    // mmap accepts only page-aligned file offsets, so the view starts at the page boundary at or
    // below the offset and grows by the difference. With 4096-byte pages, offset 5000 and size 100
    // map 1004 bytes from 4096. The caller must then set m_cursor, since the view may begin before
    // the wanted byte.
    unsigned long aligned = offset / page * page;
    size += offset - aligned;
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, m_fd, static_cast<off_t>(aligned));
    if (p == MAP_FAILED) {
        m_view = m_cursor = nullptr;
        m_viewSize = 0;
        return false;
    }
    m_view = static_cast<unsigned char*>(p);
    m_viewOffset = aligned;
    m_viewSize = size;
    return true;
}

// Pointers obtained from GetRecordBuffer() become invalid here, so callers must fetch them again
// after a seek or read that slides the view.
void EFile::unmapView() {
    if (m_view)
        munmap(m_view, m_viewSize);
    m_view = m_cursor = nullptr;
    m_viewSize = 0;
    m_viewOffset = 0;
}

bool EFile::Open(int readOnly, int shareMode, int noMapping, int noMapping2, int deleteOnClose) {
    // Closing first applies the previous delete-on-close flag before the new one overwrites it.
    Close();
    m_readOnly = readOnly;
    m_shareMode = shareMode;
    m_noMapping = noMapping;
    m_deleteOnClose = deleteOnClose;
    m_lastError = errNone;
    m_fd = veloru_open(m_path, readOnly ? O_RDONLY : O_RDWR);
    if (m_fd < 0) {
        m_fd = -1;
        m_lastError = errOpen;
        return false;
    }
    m_position = 0;
    if (readOnly && !noMapping && !noMapping2 && m_maxFileViewSize != 0) {
        long len = veloru_handleSize(m_fd);
        if (len > 0) {
            // The length is taken once here and bounds later seeks and reads in the mapped view.
            m_length = static_cast<unsigned long>(len);
            unsigned long size = std::min(m_length, static_cast<unsigned long>(m_maxFileViewSize));
            if (mapView(0, size))
                m_cursor = m_view;
        }
        // An empty file (or one that cannot be mapped) stays open unmapped.
    }
    return true;
}

bool EFile::Create(int, int deleteOnClose) {
    Close();
    m_fd = veloru_open(m_path, O_RDWR | O_CREAT);
    if (m_fd < 0) {
        m_fd = -1;
        m_lastError = errCreate;
        return false;
    }
    m_readOnly = 0;
    m_noMapping = 0;
    m_position = 0;
    m_deleteOnClose = deleteOnClose;
    m_lastError = errNone;
    return true;
}

void EFile::Close() {
    // A file that is not open returns here, so repeated calls do nothing and a failed Open never
    // triggers the deletion below.
    if (m_fd < 0)
        return;
    unmapView();
    veloru_close(m_fd);
    m_fd = -1;
    m_position = static_cast<unsigned long>(-1);
    if (m_deleteOnClose)
        veloru_deleteFile(m_path);
}

unsigned long EFile::GetLength() {
    if (m_fd < 0)
        return static_cast<unsigned long>(-1);
    return static_cast<unsigned long>(veloru_handleSize(m_fd));
}

bool EFile::SetLength(int length) {
    if (m_view) {
        m_lastError = errMapped;
        return false;
    }
    if (m_fd < 0) {
        m_lastError = errNotOpen;
        return false;
    }
    if (veloru_lseek(m_fd, length, SEEK_SET) < 0) {
        m_lastError = errSeek;
        return false;
    }
    m_lastError = errNone;
    return true;
}

bool EFile::Seek2(unsigned long offset, unsigned long needed, MoveMethod method) {
    if (method == begin)
        m_position = offset;
    else if (method == current)
        m_position = m_position + offset;
    else
        m_position = (m_view ? m_length : GetLength()) + offset;

    if (m_view) {
        // Subtracting from m_length avoids the overflow that m_position + needed could have. A
        // position equal to the length is refused even when needed is 0.
        if (m_position >= m_length || needed > m_length - m_position) {
            m_lastError = errSeek;
            return false;
        }
        if (m_position >= m_viewOffset && m_position - m_viewOffset <= m_viewSize &&
            needed <= m_viewSize - (m_position - m_viewOffset)) {
            m_cursor = m_view + (m_position - m_viewOffset);
            m_lastError = errNone;
            return true;
        }
        // Slide the view: it starts at the position and ends at the end of
        // the file at the latest, but always holds the bytes asked for.
        unmapView();
        unsigned long size =
            std::min(static_cast<unsigned long>(m_maxFileViewSize), m_length - m_position);
        // A request larger than the view limit still gets a view that holds it whole. For a
        // 3000000-byte file with the default limit, seeking to 2500000 asks for 500000 bytes; with
        // 4096-byte pages the view starts at 2498560 and the cursor 1440 bytes into it.
        size = std::max(size, needed);
        if (!mapView(m_position, size)) {
            m_lastError = errSeek;
            return false;
        }
        m_cursor = m_view + (m_position - m_viewOffset);
        m_lastError = errNone;
        return true;
    }

    if (m_fd < 0) {
        m_lastError = errNotOpen;
        return false;
    }
    int whence = method == begin ? SEEK_SET : method == current ? SEEK_CUR : SEEK_END;
    if (lseek(m_fd, static_cast<off_t>(offset), whence) < 0) {
        m_lastError = errSeek;
        return false;
    }
    m_lastError = errNone;
    return true;
}

unsigned long EFile::Read(void* buffer, unsigned long count) {
    if (!m_view) {
        if (m_fd < 0) {
            m_lastError = errNotOpen;
            return 0;
        }
        unsigned char* out = static_cast<unsigned char*>(buffer);
        unsigned long got = 0;
        while (got < count) {
            ssize_t r = read(m_fd, out + got, count - got);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            got += static_cast<unsigned long>(r);
        }
        // Without a view a short read returns 0, even though some bytes may have reached the
        // buffer and the descriptor has moved on. The mapped path below returns the partial count
        // instead.
        if (got != count) {
            m_lastError = errShortRead;
            return 0;
        }
        m_lastError = errNone;
        return count;
    }
    // A position at or past the end gives 0 rather than wrapping around in the unsigned
    // subtraction.
    unsigned long left = m_position < m_length ? m_length - m_position : 0;
    unsigned long n = std::min(count, left);
    if (n > 0) {
        unsigned long inView = m_position - m_viewOffset;
        if (m_position < m_viewOffset || inView > m_viewSize || n > m_viewSize - inView) {
            if (!Seek2(m_position, n, begin))
                return 0;
        } else {
            m_cursor = m_view + inView;
        }
        std::copy(m_cursor, m_cursor + n, static_cast<unsigned char*>(buffer));
        m_cursor += n;
        m_position += n;
    }
    m_lastError = n == count ? errNone : errShortRead;
    return n;
}

unsigned long EFile::Write(const void* buffer, unsigned long count) {
    if (m_view) {
        m_lastError = errMapped;
        return 0;
    }
    if (m_fd < 0) {
        m_lastError = errNotOpen;
        return 0;
    }
    const unsigned char* in = static_cast<const unsigned char*>(buffer);
    unsigned long done = 0;
    // write may accept only part of the data, so the loop continues from the first unwritten byte
    // and retries when a signal interrupts it.
    while (done < count) {
        ssize_t w = write(m_fd, in + done, count - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += static_cast<unsigned long>(w);
    }
    m_lastError = done == count ? errNone : errShortWrite;
    return done;
}

bool EFile::GetLastWriteTime(unsigned long& low, unsigned long& high) {
    low = 0;
    high = 0;
    if (m_fd < 0)
        return false;
    // The whole time value goes into low, so high stays 0; -1 marks a failed query.
    long t = veloru_handleTime(m_fd);
    if (t == -1)
        return false;
    low = static_cast<unsigned long>(t);
    return true;
}
