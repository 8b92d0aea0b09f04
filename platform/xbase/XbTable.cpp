/*
 * Reads .dbf tables record by record and writes new ones, with positioned reads and writes on a
 * file descriptor. Opening a table parses and checks its header; a move to a record then makes
 * sure that a block in memory holds it and copies it into one record buffer, which the field
 * accessors read. The writer needs create(), append() and close() in that order: the header goes
 * out first with a count of zero and is rewritten with the real count at the end. In both classes
 * field offsets count from the byte after the deletion flag.
 */
#include "XbTable.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xb {

namespace {

// Records are read in blocks: large ones while a table is walked in order,
// small ones where a walk jumps (records found through an index, reads of
// single records).
constexpr size_t kBlockBytes = 64 * 1024;
constexpr size_t kJumpBlockBytes = 4 * 1024;

uint16_t le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// The casts come before the shifts: p[3] would otherwise be promoted to int, and a byte of 0x80 or
// more shifted by 24 does not fit one.
uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Loops because pread may deliver fewer bytes than asked for. A result of 0 is the end of the file
// and counts as failure, so true means that all `len` bytes are in `buf`. The offset is passed on
// each call, so the descriptor's own position is neither used nor moved.
bool readFully(int fd, void* buf, size_t len, off_t at) {
    char* p = static_cast<char*>(buf);
    while (len > 0) {
        ssize_t n = pread(fd, p, len, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        len -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

bool writeFully(int fd, const void* buf, size_t len, off_t at) {
    const char* p = static_cast<const char*>(buf);
    while (len > 0) {
        ssize_t n = pwrite(fd, p, len, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        len -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

// Only a to z change, whatever the locale, so the bytes of a UTF-8 name outside ASCII pass through
// as they are.
std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

XbTable::XbTable() = default;

XbTable::~XbTable() {
    close();
}

int XbTable::open(const std::string& path, const std::string& alias) {
    close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return XB_ERR_OPEN;
    m_fd = fd;
    m_path = path;
    if (alias.empty()) {
        // "/data/cities.dbf" gives "CITIES". Only the last extension is cut ("a.b.dbf" gives
        // "A.B"), and a name whose only dot comes first keeps it. An alias passed in is taken as
        // it is, without upper-casing.
        size_t slash = path.find_last_of('/');
        std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        size_t dot = base.find_last_of('.');
        if (dot != std::string::npos && dot > 0)
            base.erase(dot);
        m_alias = upperAscii(base);
    } else {
        m_alias = alias;
    }
    int rc = readHeader();
    if (rc != XB_OK) {
        // Drops the descriptor and any fields parsed so far, so isOpen() is false after a failed
        // open.
        close();
        return rc;
    }
    return XB_OK;
}

int XbTable::readHeader() {
    struct stat st;
    if (fstat(m_fd, &st) != 0)
        return XB_ERR_OPEN;
    m_mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    m_fileSize = fileSize;
    if (fileSize < 32)
        return XB_ERR_FORMAT;
    // The 32 header bytes and, in the same read, the field descriptors of
    // any table whose header fits the first 4 KB.
    unsigned char first[4096];
    const size_t firstBytes = static_cast<size_t>(std::min<uint64_t>(fileSize, sizeof first));
    if (!readFully(m_fd, first, firstBytes, 0))
        return XB_ERR_OPEN;
    const unsigned char* h = first;
    m_version = h[0];
    m_recCount = le32(h + 4);
    m_headerLength = le16(h + 8);
    m_recLength = le16(h + 10);
    m_flags = h[28];
    m_ldid = h[29];
    // A header length of at least 33 keeps `desc` below from being empty, and one within the file
    // size keeps the descriptors inside the file. A record length of at least 1 also keeps
    // loadBlock() from dividing by zero.
    if (m_headerLength < 33 || m_recLength < 1 || m_headerLength > fileSize)
        return XB_ERR_FORMAT;

    std::vector<unsigned char> desc(m_headerLength - 32u);
    if (m_headerLength <= firstBytes)
        std::memcpy(desc.data(), first + 32, desc.size());
    else if (!readFully(m_fd, desc.data(), desc.size(), 32))
        return XB_ERR_OPEN;
    m_fields.clear();
    uint32_t offset = 0;
    // A header length of 97 leaves 65 bytes here: descriptors at 0 and 32, and at 64 the size test
    // ends the loop. That test comes first so that desc[i] is read only inside the buffer.
    for (size_t i = 0; i + 32 <= desc.size() && desc[i] != 0x0D; i += 32) {
        const unsigned char* d = desc.data() + i;
        XbField f;
        size_t n = 0;
        // A name may fill its slot without a zero byte, so the count stops at 11.
        while (n < 11 && d[n] != 0)
            ++n;
        f.name.assign(reinterpret_cast<const char*>(d), n);
        while (!f.name.empty() && f.name.back() == ' ')
            f.name.pop_back();
        f.type = static_cast<char>(d[11]);
        if (f.type >= 'a' && f.type <= 'z')
            f.type = static_cast<char>(f.type - 'a' + 'A');
        f.length = d[16];
        f.decimals = d[17];
        f.offset = offset;
        offset += f.length;
        m_fields.push_back(f);
    }
    if (m_fields.empty())
        return XB_ERR_FORMAT;
    // Every field must lie inside the record.
    if (1u + offset > m_recLength)
        return XB_ERR_FORMAT;
    // Computed in 64 bits: 70,000 records of 65,000 bytes are 4,550,000,000 bytes, which would
    // wrap in 32. Bytes after the last record, such as an end mark, are accepted.
    const uint64_t need =
        static_cast<uint64_t>(m_headerLength) + static_cast<uint64_t>(m_recCount) * m_recLength;
    if (need > fileSize)
        return XB_ERR_TRUNCATED;
    m_record.assign(m_recLength, ' ');
    // Position 0 means that no record has been read: eof() is true, and skip() goes to record 1 if
    // there is one. The block count of 0 set below makes the first go() load a block.
    m_recno = 0;
    m_blank = false;
    m_blockFirst = m_blockCount = 0;
    return XB_OK;
}

void XbTable::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_fields.clear();
    m_record.clear();
    m_block.reset();
    m_blockRoom = 0;
    m_blockFirst = m_blockCount = 0;
    m_recCount = 0;
    m_recno = 0;
}

// When two fields share a name, the first one wins.
int XbTable::fieldIndex(const std::string& name) const {
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (equalsIgnoreCase(m_fields[i].name, name))
            return static_cast<int>(i);
    return -1;
}

// Needs 1 <= recno <= m_recCount, which go() has checked; otherwise the count of remaining records
// would wrap. The buffer is replaced only when a block needs more room than any before it.
int XbTable::loadBlock(uint32_t recno, size_t bytes) {
    // With records of 100 bytes, 4 KB hold 40 of them and 64 KB hold 655. A record longer than
    // `bytes` still gets a block of its own.
    uint32_t perBlock = static_cast<uint32_t>(bytes / m_recLength);
    if (perBlock == 0)
        perBlock = 1;
    uint32_t count = m_recCount - recno + 1;
    if (count > perBlock)
        count = perBlock;
    const size_t need = static_cast<size_t>(count) * m_recLength;
    if (need > m_blockRoom) {
        m_block.reset(new char[need]);
        m_blockRoom = need;
    }
    off_t at = static_cast<off_t>(m_headerLength) + static_cast<off_t>(recno - 1) * m_recLength;
    if (!readFully(m_fd, m_block.get(), need, at)) {
        // A failed read may have overwritten part of the old block, so the block is marked empty
        // and the next go() has to load again.
        m_blockCount = 0;
        return XB_ERR_OPEN;
    }
    m_blockFirst = recno;
    m_blockCount = count;
    return XB_OK;
}

// Past the end, and for record 0, the buffer is blanked and the position set after the last
// record; only the result code differs. If a block cannot be loaded, the former position and
// record bytes stay.
int XbTable::go(uint32_t recno) {
    if (m_fd < 0)
        return XB_ERR_OPEN;
    m_blank = false;
    if (recno == 0 || recno > m_recCount) {
        m_recno = m_recCount + 1;
        std::fill(m_record.begin(), m_record.end(), ' ');
        return recno == 0 ? XB_ERR_RANGE : XB_EOF;
    }
    if (recno < m_blockFirst || recno >= m_blockFirst + m_blockCount) {
        // The record right after the block continues a walk in order.
        const bool next = m_blockCount > 0 && recno == m_blockFirst + m_blockCount;
        // With records of 100 bytes, the first go(1) loads records 1 to 40 as a jump; go(41) then
        // continues the walk and loads 41 to 695.
        int rc = loadBlock(recno, next ? kBlockBytes : kJumpBlockBytes);
        if (rc != XB_OK)
            return rc;
    }
    std::memcpy(m_record.data(),
                m_block.get() + static_cast<size_t>(recno - m_blockFirst) * m_recLength,
                m_recLength);
    m_recno = recno;
    return XB_OK;
}

int XbTable::top() {
    if (m_recCount == 0) {
        // Position 1 lies past a count of 0, so eof() is true for an empty table.
        m_recno = 1;
        blank();
        return XB_EOF;
    }
    return go(1);
}

void XbTable::gotoEnd() {
    m_recno = m_recCount + 1; // 0 after 2^32 - 1 records: eof() as well
    std::fill(m_record.begin(), m_record.end(), ' ');
    m_blank = false;
}

// At the end, repeated calls stay there and return XB_EOF again.
int XbTable::skip() {
    if (m_recno > m_recCount)
        return XB_EOF;
    return go(m_recno + 1);
}

// Leaves m_recno alone, so a later skip() goes on from the same position; the next successful go()
// fills the buffer again.
void XbTable::blank() {
    std::fill(m_record.begin(), m_record.end(), ' ');
    m_blank = true;
}

// The index is not checked: it must lie between 0 and fieldCount() - 1. Leading blanks stay, so a
// right-aligned number keeps its padding.
std::string XbTable::fieldString(int index) const {
    const XbField& f = m_fields[index];
    const char* p = fieldData(index);
    size_t n = f.length;
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return std::string(p, n);
}

double XbTable::fieldNumber(int index) const {
    const XbField& f = m_fields[index];
    char buf[256];
    size_t n = f.length < sizeof buf - 1 ? f.length : sizeof buf - 1;
    // Fields stand side by side in the record without a terminator: "12" followed by a field "34"
    // would read as 1234. The copy ends the text at the field's edge, and 256 bytes hold the
    // longest field (255) and the zero.
    std::memcpy(buf, fieldData(index), n);
    buf[n] = 0;
    char* end = nullptr;
    // Takes the number at the front and ignores what follows: "12abc" gives 12 here, while
    // fieldNumberValue() refuses it.
    double v = std::strtod(buf, &end);
    if (end == buf)
        return 0.0;
    return v;
}

bool XbTable::fieldNumberValue(int index, double& value) const {
    return numberFieldValue(fieldData(index), m_fields[index].length, value);
}

namespace {

// Exact powers of ten: a whole number below 2^53 divided by one of them is
// the correctly rounded value of the decimal, as strtod gives it.
const double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common field, [-]digits[.digits] then blanks with at most 15 digits,
// read without strtod; false (nothing set) for every other text.
bool plainDecimal(const char* p, const char* end, double& value) {
    // "56.80" gives whole = 5680 and decimals = 2, so 5680 / 100 = 56.8 with a single rounding.
    // "1e5" stops at the e and is left to strtod.
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    uint64_t whole = 0;
    int digits = 0, decimals = 0;
    bool point = false, any = false;
    for (; p < end && *p; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            // Fifteen digits stay below 2^53, so `whole` converts to double exactly, and
            // `decimals` stays within kExactTens. Leading zeros count as digits too.
            if (++digits > 15)
                return false;
            whole = whole * 10 + static_cast<uint64_t>(c - '0');
            any = true;
            if (point)
                ++decimals;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any)
        return false;
    for (; p < end && *p; ++p)
        if (*p != ' ')
            return false;
    double v = static_cast<double>(whole);
    if (decimals > 0)
        v /= kExactTens[decimals];
    value = negative ? -v : v;
    return true;
}

} // namespace

bool numberFieldValue(const char* data, size_t length, double& value) {
    // Set first, so a caller that ignores a false result reads 0.
    value = 0.0;
    char buf[256];
    const size_t n = length < sizeof buf - 1 ? length : sizeof buf - 1;
    const char* p = data;
    const char* end = data + n;
    while (p < end && *p == ' ')
        ++p;
    if (p == end || !*p || *p == '*')
        return false;
    if (plainDecimal(p, end, value))
        return true;
    std::memcpy(buf, data, n);
    buf[n] = 0;
    // The copy starts at `data`, not at the first nonblank, so p moves to the same distance inside
    // `buf`.
    p = buf + (p - data);
    char* stop = nullptr;
    double v = std::strtod(p, &stop);
    // strtod also accepts "inf" and "nan", and returns infinity for "1e999"; none of these count
    // as a value.
    if (stop == p || !std::isfinite(v))
        return false;
    // Only blanks may follow the number.
    for (const char* q = stop; *q; ++q)
        if (*q != ' ')
            return false;
    value = v;
    return true;
}

// ---------------------------------------------------------------------------

XbTableWriter::XbTableWriter() = default;

// A write error found here is lost, so callers that need the result must call close() themselves.
XbTableWriter::~XbTableWriter() {
    if (m_fd >= 0)
        close();
}

int XbTableWriter::create(const std::string& path, const std::vector<XbField>& fields,
                          uint8_t ldid) {
    if (m_fd >= 0 || fields.empty() || fields.size() > 255)
        return XB_ERR_ARGS;
    uint32_t len = 1;
    m_fields = fields;
    for (XbField& f : m_fields) {
        // At most 10 bytes of name leave a zero byte in the 11-byte slot of the descriptor.
        if (f.name.empty() || f.name.size() > 10 || f.length == 0)
            return XB_ERR_ARGS;
        // `len` includes the deletion flag and the offset does not: lengths 20, 2 and 9 get
        // offsets 0, 20 and 22, and a record of 32 bytes.
        f.offset = len - 1;
        len += f.length;
    }
    if (len > 0xFFFF)
        return XB_ERR_ARGS;
    m_recLength = static_cast<uint16_t>(len);
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return XB_ERR_OPEN;
    m_path = path;
    m_count = 0;
    m_ldid = ldid;
    m_failed = false;
    if (writeHeader() != XB_OK) {
        // The descriptor stays open here; close() releases it and reports the failure through
        // m_failed.
        m_failed = true;
        return XB_ERR_WRITE;
    }
    return XB_OK;
}

// Runs from create() with a count of 0 and again from close() with the final count. Its length
// depends only on the number of fields, so the second call overwrites the first header exactly and
// leaves the records alone.
int XbTableWriter::writeHeader() {
    const size_t headerLength = 32 + 32 * m_fields.size() + 1;
    std::vector<unsigned char> h(headerLength, 0);
    h[0] = 0x03;
    time_t now = time(nullptr);
    struct tm tmv;
    gmtime_r(&now, &tmv);
    h[1] = static_cast<unsigned char>(tmv.tm_year); // years since 1900
    h[2] = static_cast<unsigned char>(tmv.tm_mon + 1);
    h[3] = static_cast<unsigned char>(tmv.tm_mday);
    put32(h.data() + 4, m_count);
    put16(h.data() + 8, static_cast<uint16_t>(headerLength));
    put16(h.data() + 10, m_recLength);
    h[29] = m_ldid;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        unsigned char* d = h.data() + 32 + 32 * i;
        std::memcpy(d, m_fields[i].name.data(), m_fields[i].name.size());
        d[11] = static_cast<unsigned char>(m_fields[i].type);
        d[16] = m_fields[i].length;
        d[17] = m_fields[i].decimals;
    }
    h[headerLength - 1] = 0x0D;
    return writeFully(m_fd, h.data(), h.size(), 0) ? XB_OK : XB_ERR_WRITE;
}

int XbTableWriter::append(const std::vector<std::string>& values, bool deleted) {
    if (m_fd < 0 || values.size() != m_fields.size())
        return XB_ERR_ARGS;
    // The header stores the count in 32 bits; one more record would wrap it to 0.
    if (m_count == 0xFFFFFFFFu)
        return XB_ERR_RANGE;
    m_buf.assign(m_recLength, ' ');
    m_buf[0] = deleted ? '*' : ' ';
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const XbField& f = m_fields[i];
        const std::string& v = values[i];
        // "15" in a numeric field of 9 becomes seven blanks and "15". A value that is too long
        // keeps its first bytes, in numeric fields as well.
        size_t n = v.size() < f.length ? v.size() : f.length;
        char* dst = m_buf.data() + 1 + f.offset;
        bool right = f.type == 'N' || f.type == 'F';
        if (right)
            std::memcpy(dst + (f.length - n), v.data(), n);
        else
            std::memcpy(dst, v.data(), n);
    }
    const size_t headerLength = 32 + 32 * m_fields.size() + 1;
    off_t at = static_cast<off_t>(headerLength) + static_cast<off_t>(m_count) * m_recLength;
    if (!writeFully(m_fd, m_buf.data(), m_buf.size(), at)) {
        // m_count stays as it was, so another append() writes to the same place, but close() will
        // still report the failure.
        m_failed = true;
        return XB_ERR_WRITE;
    }
    ++m_count;
    return XB_OK;
}

int XbTableWriter::close() {
    if (m_fd < 0)
        return XB_ERR_ARGS;
    int rc = m_failed ? XB_ERR_WRITE : XB_OK;
    // After a failed append() the final header is skipped, so the one on disk keeps the count of 0
    // that create() wrote.
    if (rc == XB_OK) {
        const size_t headerLength = 32 + 32 * m_fields.size() + 1;
        const char eofMark = 0x1A;
        off_t at = static_cast<off_t>(headerLength) + static_cast<off_t>(m_count) * m_recLength;
        if (writeHeader() != XB_OK || !writeFully(m_fd, &eofMark, 1, at))
            rc = XB_ERR_WRITE;
    }
    // Closing can itself report a delayed write error, so its result counts too.
    if (::close(m_fd) != 0)
        rc = XB_ERR_WRITE;
    m_fd = -1;
    return rc;
}

} // namespace xb
