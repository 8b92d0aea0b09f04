/*
 * Writes or reads one pair of files at a time. Writing goes create, appendRecord or writeRecord,
 * then close: records go straight to the main file while their offsets and lengths gather in
 * memory, and close builds the whole index from them. Reading goes openRead, then readRecord or
 * readRecordInPlace: openRead settles header position and byte order and loads the index into the
 * same two vectors, so later reads need only the main file. Offsets and lengths count 16-bit words
 * on disk and bytes in memory.
 */
#include "CShpRecordFile.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "CShpFilePool.h"
#include "CShpFileReader.h"
#include "shpbytes.h"

namespace {

// Covers the four codes that create can produce.
bool isFileCode(int32_t code) {
    return code >= 9991 && code <= 9994;
}

// Copied bytewise because p need not be aligned for an int32_t.
int32_t hostInt(const unsigned char* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Leaves the file position just behind the data, which appendRecord and writeRecord rely on when
// they write the content with a plain fwrite after the head.
bool writeAt(std::FILE* f, int64_t offset, const void* data, size_t bytes) {
    if (!f || std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    return bytes == 0 || std::fwrite(data, 1, bytes, f) == bytes;
}

} // namespace

CShpRecordFile::~CShpRecordFile() {
    close();
}

std::string CShpRecordFile::indexPath(const std::string& mainPath) {
    std::string p = mainPath;
    if (p.empty())
        return p;
    // "w001.adf" gives "w00x.adf" and "roads.shp" gives "roads.shx"; a name as short as "ab.adf"
    // takes the other branch and gives "ab.adx".
    if (p.size() > 6 && p.compare(p.size() - 4, 4, ".adf") == 0)
        p[p.size() - 5] = 'x';
    else
        p[p.size() - 1] = 'x';
    return p;
}

// Depends on m_bigEndian, so openRead must settle the layout before its first call.
int32_t CShpRecordFile::getInt(const unsigned char* p) const {
    return m_bigEndian ? shpGetI32BE(p) : hostInt(p);
}

// A reader that reports no error after a failed read still gives a nonzero code, so callers don't
// take the failure for success.
int CShpRecordFile::readFail(CShpFileReader* reader) const {
    int err = CShpFileReader::getError(reader);
    return err ? err : ERR_OPEN;
}

int CShpRecordFile::create(const std::string& path, int32_t version, int indexed, int fixedSize) {
    close();
    m_path = path;
    m_mainOut = std::fopen(path.c_str(), "wb");
    m_indexOut = m_mainOut ? std::fopen(indexPath(path).c_str(), "wb") : nullptr;
    // The index is opened only after the main file, so m_indexOut is null here and only the main
    // file may need closing.
    if (!m_mainOut || !m_indexOut) {
        if (m_mainOut)
            std::fclose(m_mainOut);
        m_mainOut = nullptr;
        ::unlink(path.c_str());
        return 0;
    }
    m_writing = 1;
    m_writeFailed = false;
    std::memset(m_header, 0, sizeof m_header);
    // An indexed file with records of varying size gets 9991 + 2 + 1 = 9994.
    m_fileCode = 9991 + (indexed ? 2 : 0) + (fixedSize ? 0 : 1);
    m_version = version;
    shpPutI32BE(m_header, m_fileCode);
    shpPutI32BE(m_header + 4, version);
    // openRead loads the index only when this field is 0.
    shpPutI32BE(m_header + 8, 0);
    m_bigEndian = true;
    m_headerOffset = 0;
    m_recordCount = 0;
    m_offsets.clear();
    m_lengths.clear();
    m_writeEnd = HEADER_SIZE;
    // Headers now; rewritten with their lengths at close.
    if (!writeAt(m_mainOut, 0, m_header, HEADER_SIZE) ||
        !writeAt(m_indexOut, 0, m_header, HEADER_SIZE))
        m_writeFailed = true;
    // A failed header write still returns 1; m_writeFailed carries it to close, which then returns
    // -1.
    return 1;
}

// Shorter input is padded with zeros and longer input is cut. Only memory changes here, so call it
// after create, which clears the header, and before close.
void CShpRecordFile::setUserArea(const unsigned char* bytes, int length) {
    std::memset(m_header + USER_AREA_OFFSET, 0, USER_AREA_SIZE);
    if (bytes && length > 0)
        std::memcpy(m_header + USER_AREA_OFFSET, bytes,
                    size_t(std::min<int>(length, USER_AREA_SIZE)));
}

// An odd length is refused because the file stores lengths in 16-bit words.
int CShpRecordFile::appendRecord(const void* data, int length) {
    if (!m_writing || length < 0 || (length & 1) || (length > 0 && !data))
        return -1;
    unsigned char head[8];
    int a = m_recordCount;
    // Callers count records from 0, the file from 1.
    shpPutI32BE(head, a + 1);
    shpPutI32BE(head + 4, length / 2);
    if (!writeAt(m_mainOut, m_writeEnd, head, 8) ||
        (length > 0 && std::fwrite(data, 1, size_t(length), m_mainOut) != size_t(length))) {
        // The end and the count stay as they were, so a further append starts at the same place,
        // but close will report the failure.
        m_writeFailed = true;
        return -1;
    }
    m_offsets.push_back(m_writeEnd);
    m_lengths.push_back(length);
    // A first record of 20 bytes has its head at 100 and stores the length 10; the next head
    // starts at 128.
    m_writeEnd += 8 + length;
    ++m_recordCount;
    return a;
}

// The record is overwritten in place, so another length would run into the next record or leave a
// gap.
int CShpRecordFile::writeRecord(int a, const void* data, int length) {
    if (!m_writing || a < 0 || a >= m_recordCount || length != m_lengths[size_t(a)] ||
        (length > 0 && !data))
        return 0;
    unsigned char head[8];
    shpPutI32BE(head, a + 1);
    shpPutI32BE(head + 4, length / 2);
    if (!writeAt(m_mainOut, m_offsets[size_t(a)], head, 8) ||
        (length > 0 && std::fwrite(data, 1, size_t(length), m_mainOut) != size_t(length))) {
        m_writeFailed = true;
        return 0;
    }
    return 1;
}

// When reading or idle it returns 0 and just lets go of what is held. The file code, version and
// user area can still be asked for afterwards; the record count becomes 0.
int CShpRecordFile::close() {
    int rc = 0;
    if (m_writing) {
        unsigned char header[HEADER_SIZE];
        std::memcpy(header, m_header, HEADER_SIZE);
        // The length includes the header: one record of 20 bytes gives 128 / 2 = 64 here, and 108
        // / 2 = 54 for the index below.
        shpPutI32BE(header + 24, static_cast<int32_t>(m_writeEnd / 2));
        if (!writeAt(m_mainOut, 0, header, HEADER_SIZE))
            m_writeFailed = true;
        int64_t indexEnd = HEADER_SIZE + 8 * int64_t(m_recordCount);
        shpPutI32BE(header + 24, static_cast<int32_t>(indexEnd / 2));
        std::vector<unsigned char> index(static_cast<size_t>(indexEnd), 0);
        std::memcpy(index.data(), header, HEADER_SIZE);
        for (int a = 0; a < m_recordCount; ++a) {
            shpPutI32BE(&index[HEADER_SIZE + 8 * size_t(a)],
                        static_cast<int32_t>(m_offsets[size_t(a)] / 2));
            shpPutI32BE(&index[HEADER_SIZE + 8 * size_t(a) + 4],
                        static_cast<int32_t>(m_lengths[size_t(a)] / 2));
        }
        if (!writeAt(m_indexOut, 0, index.data(), index.size()))
            m_writeFailed = true;
        // fclose writes out what is still buffered, so a write error may first show here.
        if (std::fclose(m_mainOut) != 0)
            m_writeFailed = true;
        if (std::fclose(m_indexOut) != 0)
            m_writeFailed = true;
        m_mainOut = m_indexOut = nullptr;
        m_writing = 0;
        rc = m_writeFailed ? -1 : 0;
    }
    if (m_main) {
        g_ShpFilePool.close(m_main);
        m_main = nullptr;
    }
    m_recordCount = 0;
    m_offsets.clear();
    m_lengths.clear();
    return rc;
}

void CShpRecordFile::remove(const std::string& path) {
    ::unlink(path.c_str());
    ::unlink(indexPath(path).c_str());
}

int CShpRecordFile::openRead(const std::string& path, int mode, int withIndex, int checkChanges) {
    close();
    m_path = path;
    m_main = g_ShpFilePool.open(path.c_str(), "r", checkChanges);
    if (!m_main)
        return ERR_OPEN;
    m_mainSize = CShpFileReader::getLength(m_main);
    // Room for the 256-byte preamble and the file code behind it. A shorter file fills only the
    // front, and the rest stays zero.
    unsigned char probe[260] = {};
    int64_t probeBytes = std::min<int64_t>(m_mainSize, sizeof probe);
    if (probeBytes < HEADER_SIZE || !m_main->readAt(0, probe, probeBytes)) {
        // The error is fetched before close gives the reader back.
        int err = m_main->error() ? m_main->error() : ERR_FORMAT;
        close();
        return err;
    }
    // Native layout: a 256-byte preamble, integers in host order.
    uint16_t first;
    std::memcpy(&first, probe, sizeof first);
    if (probeBytes >= 260 && first == 1024 && isFileCode(hostInt(probe + 256))) {
        m_headerOffset = 256;
        m_bigEndian = false;
    } else if (isFileCode(shpGetI32BE(probe))) {
        m_headerOffset = 0;
        m_bigEndian = true;
    } else {
        close();
        return ERR_FORMAT;
    }
    // Checked again because a native file can pass the probe with 260 bytes yet needs 356 to hold
    // its header.
    if (m_headerOffset + HEADER_SIZE > m_mainSize ||
        !m_main->readAt(m_headerOffset, m_header, HEADER_SIZE)) {
        int err = m_main->error() ? m_main->error() : ERR_FORMAT;
        close();
        return err;
    }
    m_fileCode = getInt(m_header);
    m_version = getInt(m_header + 4);
    // Widened before doubling, so a large word count cannot overflow.
    int64_t declared = int64_t(getInt(m_header + 24)) * 2;
    if (declared < HEADER_SIZE || m_headerOffset + declared > m_mainSize) {
        close();
        return ERR_FORMAT;
    }
    // Records past the declared end are never read.
    m_mainSize = m_headerOffset + declared;
    int fixed = getInt(m_header + 8);
    // Without the index only the record right behind the header can be reached, and its length
    // comes from its own head.
    m_recordCount = 1;
    if (withIndex && fixed == 0) {
        CShpFileReader* idx = g_ShpFilePool.open(indexPath(path).c_str(), "r", checkChanges);
        if (!idx) {
            close();
            return ERR_OPEN;
        }
        int64_t idxSize = CShpFileReader::getLength(idx);
        unsigned char ih[HEADER_SIZE];
        int rc = 0;
        if (m_headerOffset + HEADER_SIZE > idxSize || !idx->readAt(m_headerOffset, ih, HEADER_SIZE))
            rc = idx->error() ? idx->error() : ERR_FORMAT;
        // Read in the main file's byte order and at its header offset, so both files must share
        // one layout.
        int64_t idxBytes = rc ? 0 : int64_t(getInt(ih + 24)) * 2;
        if (!rc && (getInt(ih) != m_fileCode || idxBytes < HEADER_SIZE ||
                    m_headerOffset + idxBytes > idxSize))
            rc = ERR_FORMAT;
        // Bytes after the last full entry are ignored: an index of 108 to 115 bytes has one entry.
        int64_t count = rc ? 0 : (idxBytes - HEADER_SIZE) / 8;
        std::vector<unsigned char> entries;
        if (!rc && count > 0) {
            entries.resize(size_t(count) * 8);
            if (!idx->readAt(m_headerOffset + HEADER_SIZE, entries.data(), count * 8))
                rc = idx->error() ? idx->error() : ERR_FORMAT;
        }
        // Given back before rc is looked at, so success and failure both release it.
        g_ShpFilePool.close(idx);
        if (rc) {
            close();
            return rc;
        }
        m_recordCount = static_cast<int>(count);
        m_offsets.resize(size_t(count));
        m_lengths.resize(size_t(count));
        for (int64_t a = 0; a < count; ++a) {
            // Stored offsets don't count the preamble: in the native layout an entry of 50 means
            // byte 256 + 100 = 356.
            int64_t off = m_headerOffset + int64_t(getInt(&entries[size_t(a) * 8])) * 2;
            int64_t len = int64_t(getInt(&entries[size_t(a) * 8 + 4])) * 2;
            // The first record is taken to follow the header directly, whatever its entry says.
            if (a == 0)
                off = m_headerOffset + HEADER_SIZE;
            // An entry that does not fit the main file is kept as unreadable.
            if (off < m_headerOffset + HEADER_SIZE || len < 0 || off > m_mainSize - 8 - len)
                len = -1;
            // Unreadable entries keep their place so that the records after them keep their
            // numbers.
            m_offsets[size_t(a)] = off;
            m_lengths[size_t(a)] = len;
        }
    }
    (void)mode;
    return 0;
}

int64_t CShpRecordFile::getRecordSize(int a) const {
    if (a < 0 || size_t(a) >= m_lengths.size())
        return -1;
    return m_lengths[size_t(a)];
}

const unsigned char* CShpRecordFile::readRecordInPlace(int a, int64_t& length, int& error) {
    length = 0;
    error = 0;
    if (!m_main || a < 0 || a >= m_recordCount) {
        error = ERR_RANGE;
        return nullptr;
    }
    int64_t offset;
    // -1 means that no index was loaded and the length must come from the record's head.
    int64_t expect = -1;
    if (a < int(m_offsets.size())) {
        offset = m_offsets[size_t(a)];
        expect = m_lengths[size_t(a)];
        if (expect < 0) {
            error = ERR_RANGE;
            return nullptr;
        }
    } else {
        offset = m_headerOffset + HEADER_SIZE;
    }
    if (offset > m_mainSize - 8) {
        error = ERR_RANGE;
        return nullptr;
    }
    // With the index the record header and content come in one read.
    int64_t first = expect >= 0 ? 8 + expect : 8;
    // The buffer only grows, so its size says nothing about the current record's length.
    if (m_buffer.size() < size_t(first))
        m_buffer.resize(size_t(first));
    if (!m_main->readAt(offset, m_buffer.data(), first)) {
        error = readFail(m_main);
        return nullptr;
    }
    int64_t len = int64_t(getInt(m_buffer.data() + 4)) * 2;
    // length and error are both still 0, so only the non-null pointer tells this from a failure.
    if (len <= 0)
        return m_buffer.data() + 8; // an empty record
    if (expect >= 0) {
        if (len != expect) {
            error = ERR_FORMAT;
            return nullptr;
        }
    } else {
        // This length comes from the record itself, so it is checked before the buffer grows to
        // fit it.
        if (len > m_mainSize - offset - 8) {
            error = ERR_RANGE;
            return nullptr;
        }
        if (m_buffer.size() < size_t(8 + len))
            m_buffer.resize(size_t(8 + len));
        if (!m_main->readAt(offset + 8, m_buffer.data() + 8, len)) {
            error = readFail(m_main);
            return nullptr;
        }
    }
    length = len;
    return m_buffer.data() + 8;
}

// Failure is told by the null pointer, and it empties content.
int CShpRecordFile::readRecord(int a, std::vector<unsigned char>& content) {
    int64_t length = 0;
    int error = 0;
    const unsigned char* p = readRecordInPlace(a, length, error);
    if (!p) {
        content.clear();
        return error;
    }
    content.assign(p, p + length);
    return 0;
}
