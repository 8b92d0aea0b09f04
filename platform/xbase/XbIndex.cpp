/*
 * Builds, checks and searches a file of tags, each holding the sorted keys of one table field, so
 * that a comparison can be answered with record numbers. Creation turns fields into byte strings
 * whose byte order is the comparison order and renames a finished temporary file into place.
 * Opening checks the header and directory and matches them with the table, while a tag's data is
 * read and checked at the first lookup that needs it and then shared through a process-wide cache.
 * A lookup makes a key from the value in the same way and finds its range by binary search, so
 * building and searching must use the same text ordering.
 */
#include "XbIndex.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "XbTable.h"

namespace xb {

namespace {

const unsigned char kIndexMagic[8] = {'X', 'B', 'A', 'A', 'X', '\r', '\n', 0x1A};
constexpr uint32_t kIndexVersion = 1;
// Equals the sum of the fixed fields createIndex writes into the header and openIndex reads by
// offset; a field added there changes this size and the layout version.
constexpr uint32_t kIndexHeaderSize = 64;
// Keys of one pass over the table are held in memory up to about this much;
// wider tables are read once per group of tags.
constexpr uint64_t kIndexBuildBudget = 256ull * 1024 * 1024;
// From this many records on, a comparison that holds for more than half of
// them is not answered (walking the table in order is faster).
constexpr size_t kIndexMinRecordsToRestrict = 1000;

// The readers and writers of numbers go byte by byte, lowest byte first, so the file does not
// depend on the host's byte order and any position in a buffer may be read.
uint16_t ixGet16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t ixGet32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t ixGet64(const unsigned char* p) {
    return static_cast<uint64_t>(ixGet32(p)) | (static_cast<uint64_t>(ixGet32(p + 4)) << 32);
}
void ixPut16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void ixPut32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void ixPut64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A checksum against damage (not against intent): 8 bytes at a time.
uint64_t ixChecksum(const unsigned char* p, size_t n) {
    // Stored checksums depend on each step here, so a change makes existing index files fail their
    // check.
    uint64_t h = 0xcbf29ce484222325ull;
    for (; n >= 8; p += 8, n -= 8) {
        h ^= ixGet64(p);
        h *= 0x100000001b3ull;
        // Multiplication carries changes only towards the higher bits; the shift brings them back
        // down, so that the low half, all that the header keeps for the directory, also depends on
        // the high bytes.
        h ^= h >> 29;
    }
    for (; n > 0; ++p, --n) {
        h ^= *p;
        h *= 0x100000001b3ull;
    }
    return h ^ (h >> 32);
}

bool ixReadAt(int fd, void* buf, size_t len, uint64_t at) {
    char* p = static_cast<char*>(buf);
    // pread may deliver less than asked, so the loop goes on from where it stopped. An interrupted
    // call is repeated, and an end of file before `len` bytes counts as a failure.
    while (len > 0) {
        ssize_t n = pread(fd, p, len, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        len -= static_cast<size_t>(n);
        at += static_cast<uint64_t>(n);
    }
    return true;
}

bool ixWriteAt(int fd, const void* buf, size_t len, uint64_t at) {
    const char* p = static_cast<const char*>(buf);
    while (len > 0) {
        ssize_t n = pwrite(fd, p, len, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        len -= static_cast<size_t>(n);
        at += static_cast<uint64_t>(n);
    }
    return true;
}

int64_t ixChangeTime(const struct stat& st) {
    // Modification time in nanoseconds, the unit in which openIndex compares it with the table's
    // openedChangeTime.
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

char ixKeyKind(char fieldType) {
    if (fieldType == 'N' || fieldType == 'F')
        return 'N';
    if (fieldType == 'L')
        return 'L';
    // Text is the fallback for all other field types. Dates belong here too: as CCYYMMDD their
    // text order is their date order.
    return 'C';
}

// The longest key a field gives: 8 bytes for numbers, 1 for logical values,
// and for text more than any sort key of its length needs.
uint64_t ixMaxKeyLength(char kind, const XbField& f) {
    if (kind == 'N')
        return 8;
    if (kind == 'L')
        return 1;
    // createIndex refuses a longer key and openIndex a tag whose keys exceed this on average, so a
    // sort key hook must stay within it: 704 bytes for a field of 20.
    return 32ull * f.length + 64;
}

// 8 bytes whose byte order is the order of the numbers; any NaN sorts last.
void ixNumberKey(double v, std::string& key) {
    // All ones lie above the key of +infinity, which starts with FF F0, so NaN keys form one block
    // at the end that lookupRecords can find.
    uint64_t bits = ~0ull;
    if (!std::isnan(v)) {
        if (v == 0.0)
            v = 0.0; // -0 is 0
        std::memcpy(&bits, &v, sizeof bits);
        // Negative numbers have all bits inverted, because a larger magnitude must sort lower; the
        // others only get the sign bit set, which puts them above. So -1 starts with 40 0F, 1 with
        // BF F0 and 2 with C0 00.
        bits = (bits >> 63) ? ~bits : bits | (1ull << 63);
    }
    key.resize(8);
    for (int i = 0; i < 8; ++i)
        key[static_cast<size_t>(i)] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
}

int ixCompareKeys(const char* a, size_t an, const char* b, size_t bn) {
    // memcmp compares bytes as unsigned, which both the number keys and the sort keys rely on.
    // When one key begins the other the shorter comes first, so "AB" precedes "ABC".
    const int c = std::memcmp(a, b, an < bn ? an : bn);
    if (c != 0)
        return c;
    return an < bn ? -1 : (an > bn ? 1 : 0);
}

// The key of the current record's field.
void ixFieldKey(const XbTable& table, int field, char kind, std::string& key) {
    // Works on the record the table stands on, so the caller must have called go first. For kind
    // 'C' the sortKey hook must be present, which createIndex checks before it reads any record.
    const XbField& f = table.fields()[static_cast<size_t>(field)];
    if (kind == 'N') {
        ixNumberKey(table.fieldNumber(field), key);
    } else if (kind == 'L') {
        const char c = f.length > 0 ? *table.fieldData(field) : ' ';
        // Anything but T or Y in either case gives 'F', blanks included, so a logical tag holds
        // just two different keys, the ones lookupRecords probes with.
        key.assign(1, (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 'T' : 'F');
    } else {
        xbTextHooks().sortKey(table.fieldData(field), f.length, key);
    }
}

// The keys of one tag while it is built. `keys` joins them without separators and ends[i] is where
// the key of record i + 1 stops: "ab" and "c" give "abc" with ends 2 and 3. ixWriteTag fills in
// offset, length and checksum for the directory.
struct IxBuildTag {
    int field;
    char kind;
    std::string keys;
    std::vector<uint32_t> ends; // in record order
    uint64_t offset = 0, length = 0, checksum = 0;
};

// Sorts a tag's keys and writes its data at `at`.
bool ixWriteTag(int fd, IxBuildTag& t, uint64_t at) {
    // Writes three blocks: record numbers in key order, the end of each key, then the key bytes.
    // Keys "b" and "a" of records 1 and 2 become records 2, 1, ends 1, 2 and bytes "ab". Only an
    // array of positions is sorted; the keys stay in place until they are copied out.
    const size_t n = t.ends.size();
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = static_cast<uint32_t>(i);
    const std::string& keys = t.keys;
    const std::vector<uint32_t>& ends = t.ends;
    auto start = [&](uint32_t i) { return i == 0 ? 0u : ends[i - 1]; };
    // A stable sort leaves records with equal keys in ascending record order.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const uint32_t as = start(a), bs = start(b);
        return ixCompareKeys(keys.data() + as, ends[a] - as, keys.data() + bs, ends[b] - bs) < 0;
    });
    std::string data;
    data.reserve(8 * n + keys.size());
    for (uint32_t i : order)
        ixPut32(data, i + 1);
    // The ends are added up anew, since those in `ends` follow the record order and not the sorted
    // order.
    uint32_t end = 0;
    for (uint32_t i : order) {
        end += ends[i] - start(i);
        ixPut32(data, end);
    }
    for (uint32_t i : order)
        data.append(keys, start(i), ends[i] - start(i));
    // `data` now has its own copy. clear alone would keep the capacity, so the buffers are also
    // asked to shrink before the tags that follow are written.
    t.keys.clear();
    t.keys.shrink_to_fit();
    t.ends.clear();
    t.ends.shrink_to_fit();
    t.offset = at;
    t.length = data.size();
    t.checksum = ixChecksum(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return ixWriteAt(fd, data.data(), data.size(), at);
}

// Checked tag data of the process, by index file identity and tag offset,
// most recently used first.
class IxTagCache {
  public:
    using Key = std::array<uint64_t, 7>;
    // A hit moves to the front without copying, and the caller gets a share of the data. Later
    // eviction or clearing therefore does not take it away from an index that uses it.
    std::shared_ptr<const XbIndexTagData> find(const Key& key) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->key == key) {
                m_entries.splice(m_entries.begin(), m_entries, it);
                return it->data;
            }
        }
        return nullptr;
    }
    void add(const Key& key, std::shared_ptr<const XbIndexTagData> data) {
        const uint64_t bytes = data->keys.size() + 8ull * data->records.size() + 64;
        // Data above half the budget, 64 MiB, is not kept, as it would push out too much else. The
        // index that loaded it still holds it.
        if (bytes > kBudget / 2)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_front({key, std::move(data), bytes});
        m_bytes += bytes;
        while (m_bytes > kBudget && m_entries.size() > 1) {
            m_bytes -= m_entries.back().bytes;
            m_entries.pop_back();
        }
    }

    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
        m_bytes = 0;
    }

  private:
    static constexpr uint64_t kBudget = 128ull * 1024 * 1024;
    struct Entry {
        Key key;
        std::shared_ptr<const XbIndexTagData> data;
        uint64_t bytes;
    };
    std::mutex m_mutex;
    std::list<Entry> m_entries;
    uint64_t m_bytes = 0;
};

IxTagCache& ixTagCache() {
    static IxTagCache* cache = new IxTagCache(); // lives as long as the process
    return *cache;
}

// Removes a temporary file that was not renamed.
struct IxTempFile {
    // Owns the temporary file until createIndex resets `fd` and clears `path`; on every earlier
    // exit, exceptions included, the destructor closes and deletes it.
    std::string path;
    int fd = -1;
    ~IxTempFile() {
        if (fd >= 0)
            ::close(fd);
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

} // namespace

XbIndex::XbIndex() = default;

void XbIndex::dropCachedTags() {
    // Drops only the cache's own shares: indexes that have loaded a tag keep it, and others read
    // and check the file again.
    ixTagCache().clear();
}

XbIndex::~XbIndex() {
    close();
}

void XbIndex::close() {
    // May be called repeatedly. Clearing m_tagOfField makes later lookups return false until the
    // next successful open.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_tags.clear();
    m_tagOfField.clear();
}

int XbIndex::createIndex(const std::string& path, XbTable& table,
                         const std::vector<XbIndexTag>& tags, const std::string& textOrder) {
    // Name and text order lengths are limited to 16 bits here; names and expressions are stored
    // with a 16-bit length in front of them.
    if (!table.isOpen() || path.empty() || tags.size() > 0xFFFF || textOrder.size() > 0xFFFF)
        return XB_ERR_ARGS;
    const uint32_t count = table.recordCount();
    std::vector<IxBuildTag> build;
    uint64_t directoryLength = 0;
    for (const XbIndexTag& tag : tags) {
        // The tag's expression must be the name of a field, not a compound expression.
        const int field = table.fieldIndex(tag.expression);
        if (field < 0 || tag.name.empty() || tag.name.size() > 0xFFFF ||
            tag.expression.size() > 0xFFFF)
            return XB_ERR_ARGS;
        const char kind = ixKeyKind(table.fields()[static_cast<size_t>(field)].type);
        if (kind == 'C' && !xbTextHooks().sortKey)
            return XB_ERR_ARGS;
        IxBuildTag b;
        b.field = field;
        b.kind = kind;
        build.push_back(std::move(b));
        // Must match the directory entry written below: two texts with their 2-byte lengths, then
        // 32 fixed bytes. The sum decides where tag data starts, before any of it is written.
        directoryLength += 2 + tag.name.size() + 2 + tag.expression.size() + 4 + 4 + 8 + 8 + 8;
    }
    if (directoryLength > 0xFFFFFFFFull)
        return XB_ERR_ARGS;

    IxTempFile temp;
    {
        // The temporary file lies beside the target, so that the final rename stays within one
        // file system. mkostemp writes the chosen name into the buffer, which is why it is a
        // writable copy with its own terminator.
        std::string pattern = path + ".XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        temp.fd = mkostemp(name.data(), O_CLOEXEC);
        if (temp.fd < 0)
            return XB_ERR_OPEN;
        temp.path = name.data();
    }
    // mkostemp creates the file for its owner alone; this lets others read the index.
    if (fchmod(temp.fd, 0644) != 0)
        return XB_ERR_WRITE;

    // Tag data goes first, behind a gap for the header and directory, because their offsets and
    // checksums are known only afterwards.
    uint64_t at = kIndexHeaderSize + textOrder.size() + directoryLength;
    // Rounds up to a multiple of 8, which openIndex demands of tag offsets: 101 becomes 104.
    at = (at + 7) & ~7ull;
    std::string key;
    size_t next = 0;
    while (next < build.size()) {
        // A group of tags whose keys fit the budget (at least one).
        size_t last = next;
        uint64_t bytes = 0;
        while (last < build.size()) {
            const XbField& f = table.fields()[static_cast<size_t>(build[last].field)];
            // An estimate for one record: 16 bytes of bookkeeping plus the key, with text keys
            // taken as about three times the field. A text field of 20 counts 84 bytes, so with a
            // million records three such tags share a pass and a fourth starts the next one.
            const uint64_t perRecord = 16 + (build[last].kind == 'C' ? 3ull * f.length + 8 : 8);
            if (last > next && bytes + perRecord * count > kIndexBuildBudget)
                break;
            bytes += perRecord * count;
            ++last;
        }
        for (size_t t = next; t < last; ++t)
            build[t].ends.reserve(count);
        // Moves the table's current record and does not put it back, so a caller that needs its
        // position must restore it.
        for (uint32_t r = 1; r <= count && count > 0; ++r) {
            if (table.go(r) != XB_OK)
                return XB_ERR_OPEN;
            for (size_t t = next; t < last; ++t) {
                IxBuildTag& b = build[t];
                ixFieldKey(table, b.field, b.kind, key);
                // Key ends are stored in 32 bits, so the joined keys of a tag may not pass 4 GiB;
                // beyond that the whole creation fails.
                if (key.size() >
                        ixMaxKeyLength(b.kind, table.fields()[static_cast<size_t>(b.field)]) ||
                    b.keys.size() + key.size() > 0xFFFFFFFFull)
                    return XB_ERR_WRITE; // beyond what the format holds
                b.keys += key;
                b.ends.push_back(static_cast<uint32_t>(b.keys.size()));
            }
            // Incrementing the highest record number would wrap to 0 and the loop would never end.
            if (r == 0xFFFFFFFFu)
                break;
        }
        for (size_t t = next; t < last; ++t) {
            if (!ixWriteTag(temp.fd, build[t], at))
                return XB_ERR_WRITE;
            at = (at + build[t].length + 7) & ~7ull;
        }
        next = last;
    }

    // The order and widths here are what openIndex reads by fixed offset, from the tag count at 16
    // to the file size at 56.
    std::string head;
    head.append(reinterpret_cast<const char*>(kIndexMagic), sizeof kIndexMagic);
    ixPut32(head, kIndexVersion);
    ixPut32(head, kIndexHeaderSize);
    ixPut32(head, static_cast<uint32_t>(tags.size()));
    ixPut32(head, count);
    // These describe the table as it was opened; openIndex compares them with the table it is
    // given to tell whether the index still belongs to it.
    ixPut64(head, static_cast<uint64_t>(table.openedChangeTime()));
    ixPut64(head, table.openedFileSize());
    ixPut16(head, table.recordLength());
    ixPut16(head, static_cast<uint16_t>(table.fieldCount()));
    ixPut32(head, static_cast<uint32_t>(textOrder.size()));
    ixPut32(head, static_cast<uint32_t>(directoryLength));
    std::string body = textOrder;
    for (size_t i = 0; i < tags.size(); ++i) {
        const XbField& f = table.fields()[static_cast<size_t>(build[i].field)];
        ixPut16(body, static_cast<uint16_t>(tags[i].name.size()));
        body += tags[i].name;
        ixPut16(body, static_cast<uint16_t>(tags[i].expression.size()));
        body += tags[i].expression;
        body.push_back(build[i].kind);
        body.push_back(f.type);
        body.push_back(static_cast<char>(f.length));
        body.push_back(static_cast<char>(f.decimals));
        ixPut32(body, count);
        ixPut64(body, build[i].offset);
        ixPut64(body, build[i].length);
        ixPut64(body, build[i].checksum);
    }
    // Covers the text order and the directory. Tag data has checksums of its own, so opening need
    // not read it.
    ixPut32(head, static_cast<uint32_t>(ixChecksum(
                      reinterpret_cast<const unsigned char*>(body.data()), body.size())));
    ixPut64(head, at);
    head += body;
    // ftruncate extends the file over the padding after the last tag, so its size equals the one
    // in the header. The data is flushed before the rename, so that the name does not come to
    // stand for contents not yet on disk.
    if (!ixWriteAt(temp.fd, head.data(), head.size(), 0) ||
        ftruncate(temp.fd, static_cast<off_t>(at)) != 0 || fdatasync(temp.fd) != 0)
        return XB_ERR_WRITE;
    const int fd = temp.fd;
    // Given up before closing, so that the destructor does not close the same descriptor number
    // again when close reports an error.
    temp.fd = -1;
    if (::close(fd) != 0)
        return XB_ERR_WRITE;
    // Replaces an existing index in one step: until here the old file at `path` is untouched, and
    // readers that have it open keep the old contents.
    if (::rename(temp.path.c_str(), path.c_str()) != 0)
        return XB_ERR_WRITE;
    temp.path.clear();
    return XB_OK;
}

int XbIndex::openIndex(const std::string& path, const XbTable& table,
                       const std::string& textOrder) {
    if (!table.isOpen())
        return XB_ERR_ARGS;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return XB_ERR_OPEN;
    // Stored at once so that close() releases it on every failure path, also when open() catches
    // an exception.
    m_fd = fd;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close();
        return XB_ERR_OPEN;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    unsigned char h[kIndexHeaderSize];
    // The size test comes before the read, and the recorded size must equal the real one, which
    // catches files cut short or extended.
    if (!S_ISREG(st.st_mode) || size < kIndexHeaderSize || !ixReadAt(fd, h, sizeof h, 0) ||
        std::memcmp(h, kIndexMagic, sizeof kIndexMagic) != 0 || ixGet32(h + 8) != kIndexVersion ||
        ixGet32(h + 12) != kIndexHeaderSize || ixGet64(h + 56) != size) {
        close();
        return XB_ERR_INDEX;
    }
    const uint32_t tagCount = ixGet32(h + 16);
    const uint32_t recordCount = ixGet32(h + 20);
    const int64_t tableTime = static_cast<int64_t>(ixGet64(h + 24));
    const uint64_t tableSize = ixGet64(h + 32);
    const uint16_t recordLength = ixGet16(h + 40);
    const uint16_t fieldCount = ixGet16(h + 42);
    const uint32_t orderLength = ixGet32(h + 44);
    const uint32_t directoryLength = ixGet32(h + 48);
    const uint64_t bodyLength = static_cast<uint64_t>(orderLength) + directoryLength;
    // Bounds both allocations below by the size of the file. The smallest entry takes 36 bytes:
    // two empty texts with 2-byte lengths and 32 fixed bytes.
    if (bodyLength > size - kIndexHeaderSize || tagCount > directoryLength / 36) {
        close();
        return XB_ERR_INDEX;
    }
    std::vector<unsigned char> body(static_cast<size_t>(bodyLength));
    if (!ixReadAt(fd, body.data(), body.size(), kIndexHeaderSize) ||
        static_cast<uint32_t>(ixChecksum(body.data(), body.size())) != ixGet32(h + 52)) {
        close();
        return XB_ERR_INDEX;
    }
    const uint64_t dataStart = kIndexHeaderSize + bodyLength;
    const std::string order(reinterpret_cast<const char*>(body.data()), orderLength);
    size_t pos = orderLength;
    // Reads a text with its length in front. `pos` never passes the end of the body, so comparing
    // what remains cannot wrap as adding to `pos` could.
    auto text = [&](std::string& out) {
        if (body.size() - pos < 2)
            return false;
        const size_t n = ixGet16(body.data() + pos);
        pos += 2;
        if (body.size() - pos < n)
            return false;
        out.assign(reinterpret_cast<const char*>(body.data() + pos), n);
        pos += n;
        return true;
    };
    std::vector<Tag> tags(tagCount);
    std::vector<unsigned char> fieldShape(tagCount * 3u);
    for (uint32_t i = 0; i < tagCount; ++i) {
        Tag& t = tags[i];
        if (!text(t.name) || !text(t.expression) || body.size() - pos < 32) {
            close();
            return XB_ERR_INDEX;
        }
        const unsigned char* e = body.data() + pos;
        pos += 32;
        t.kind = static_cast<char>(e[0]);
        std::memcpy(&fieldShape[i * 3u], e + 1, 3);
        t.count = ixGet32(e + 4);
        t.offset = ixGet64(e + 8);
        t.length = ixGet64(e + 16);
        t.checksum = ixGet64(e + 24);
        const bool kindKnown = t.kind == 'N' || t.kind == 'L' || t.kind == 'C';
        // The order matters: once the offset is known not to exceed the size, size - offset cannot
        // wrap. Each tag must cover all records and have room for its 8 bytes per record, which
        // later subtractions rely on.
        if (!kindKnown || t.offset % 8 != 0 || t.offset < dataStart || t.offset > size ||
            t.length > size - t.offset || t.count != recordCount ||
            static_cast<uint64_t>(t.count) * 8 > t.length) {
            close();
            return XB_ERR_INDEX;
        }
    }
    if (pos != body.size()) {
        close();
        return XB_ERR_INDEX;
    }

    // A sound index; is it one of this state of the table?
    bool fits = ixChangeTime(st) >= table.openedChangeTime() &&
                tableTime == table.openedChangeTime() && tableSize == table.openedFileSize() &&
                recordCount == table.recordCount() && recordLength == table.recordLength() &&
                fieldCount == table.fieldCount() && order == textOrder;
    // -1 marks a field without a tag. When several tags name one field, the first answers its
    // lookups, though the others must fit the table as well.
    m_tagOfField.assign(static_cast<size_t>(table.fieldCount()), -1);
    for (uint32_t i = 0; fits && i < tagCount; ++i) {
        Tag& t = tags[i];
        t.field = table.fieldIndex(t.expression);
        if (t.field < 0) {
            fits = false;
            break;
        }
        const XbField& f = table.fields()[static_cast<size_t>(t.field)];
        const unsigned char* shape = &fieldShape[i * 3u];
        if (ixKeyKind(f.type) != t.kind || static_cast<unsigned char>(f.type) != shape[0] ||
            f.length != shape[1] || f.decimals != shape[2])
            fits = false;
        else if (m_tagOfField[static_cast<size_t>(t.field)] < 0)
            m_tagOfField[static_cast<size_t>(t.field)] = static_cast<int>(i);
    }
    if (!fits) {
        // A sound file made for another state of the table, or with another text order, gets its
        // own code, so that the caller can tell it from a damaged one.
        close();
        return XB_INDEX_STALE;
    }
    // No tag holds longer keys than its field can give.
    for (const Tag& t : tags) {
        const XbField& f = table.fields()[static_cast<size_t>(t.field)];
        // Comes after the staleness test because it needs t.field to be valid. It limits what
        // load() allocates for the tag.
        if (t.length - 8ull * t.count >
            static_cast<uint64_t>(t.count) * ixMaxKeyLength(t.kind, f)) {
            close();
            return XB_ERR_INDEX;
        }
    }
    // Device, inode, time and size tell this file from one renamed over the same path later, so
    // cached tags of the old one are not taken for the new.
    m_identity[0] = static_cast<uint64_t>(st.st_dev);
    m_identity[1] = static_cast<uint64_t>(st.st_ino);
    m_identity[2] = static_cast<uint64_t>(ixChangeTime(st));
    m_identity[3] = size;
    m_tags = std::move(tags);
    return XB_OK;
}

bool XbIndex::load(Tag& t) {
    // The state is 0 before the first attempt, 1 when loaded and -1 after a failure, which is not
    // tried again until the index is reopened. It changes without a lock, so calls on one index
    // object must not overlap.
    if (t.state != 0)
        return t.state > 0;
    // Set in advance, so that each early return and any exception leaves the tag marked as failed.
    t.state = -1;
    // The tag's place, length and checksum are part of the key: a hit is data
    // that was checked against the checksum the file names now.
    const IxTagCache::Key key = {m_identity[0], m_identity[1], m_identity[2], m_identity[3],
                                 t.offset,      t.length,      t.checksum};
    if ((t.data = ixTagCache().find(key))) {
        t.state = 1;
        return true;
    }
    // Offset and length lie inside the file (checked at open).
    std::vector<unsigned char> bytes(static_cast<size_t>(t.length));
    if (!ixReadAt(m_fd, bytes.data(), bytes.size(), t.offset) ||
        ixChecksum(bytes.data(), bytes.size()) != t.checksum)
        return false;
    auto data = std::make_shared<XbIndexTagData>();
    const size_t n = t.count;
    const uint64_t keyBytes = t.length - 8ull * n;
    data->records.resize(n);
    data->ends.resize(n);
    std::vector<bool> seen(n + 1, false);
    uint32_t previous = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = ixGet32(bytes.data() + 4 * i);
        const uint32_t end = ixGet32(bytes.data() + 4 * (n + i));
        // There are n entries, each from 1 to n and none twice, so every record occurs exactly
        // once. Ends that never fall and stay within the keys let later reads go without checks.
        if (r == 0 || r > n || seen[r] || end < previous || end > keyBytes)
            return false;
        seen[r] = true;
        data->records[i] = r;
        data->ends[i] = end;
        previous = end;
    }
    if (previous != keyBytes)
        return false;
    data->keys.assign(reinterpret_cast<const char*>(bytes.data() + 8 * n),
                      static_cast<size_t>(keyBytes));
    const std::vector<uint32_t>& ends = data->ends;
    // Binary search depends on sorted keys, so neighbours are compared once here. The previous key
    // runs from a to b and the current one from b to ends[i].
    for (size_t i = 1; i < n; ++i) {
        const uint32_t a = i > 1 ? ends[i - 2] : 0, b = ends[i - 1];
        if (ixCompareKeys(data->keys.data() + a, b - a, data->keys.data() + b, ends[i] - b) > 0)
            return false;
    }
    ixTagCache().add(key, data);
    t.data = std::move(data);
    t.state = 1;
    return true;
}

bool XbIndex::lookupRecords(int field, XbKeyOp op, const XbValue& value,
                            std::vector<uint32_t>& records) {
    // False means that the index cannot tell, not that nothing matches; an empty result with true
    // means that.
    if (m_fd < 0 || field < 0 || static_cast<size_t>(field) >= m_tagOfField.size() ||
        m_tagOfField[static_cast<size_t>(field)] < 0)
        return false;
    Tag& t = m_tags[static_cast<size_t>(m_tagOfField[static_cast<size_t>(field)])];
    std::string probe;
    if (t.kind == 'N') {
        // A NaN value is refused: it would find only the NaN block, although NaN compares equal to
        // every number.
        if (value.type != XB_NUM || std::isnan(value.num))
            return false;
        ixNumberKey(value.num, probe);
    } else if (t.kind == 'L') {
        // Logical keys support only the test for equality; other comparisons are left to the
        // expression.
        if (value.type != XB_LOG || op != XB_KEY_EQ)
            return false;
        probe.assign(1, value.log ? 'T' : 'F');
    } else {
        if ((value.type != XB_STR && value.type != XB_DATE) || !xbTextHooks().sortKey)
            return false;
        xbTextHooks().sortKey(value.str.data(), value.str.size(), probe);
    }
    if (!load(t))
        return false;

    const XbIndexTagData& d = *t.data;
    const size_t n = d.records.size();
    auto compareAt = [&](size_t i, const std::string& k) {
        const uint32_t s = i == 0 ? 0 : d.ends[i - 1];
        return ixCompareKeys(d.keys.data() + s, d.ends[i] - s, k.data(), k.size());
    };
    // First entry whose key is >= (strict: >) the key.
    auto bound = [&](const std::string& k, bool strict) {
        size_t lo = 0, hi = n;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            const int c = compareAt(mid, k);
            if (c < 0 || (strict && c == 0))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    // Among keys 10, 20, 20, 30 the value 20 gives lower 1 and upper 3. EQ then takes positions 1
    // to 2, LT position 0, LE 0 to 2, GT position 3 and GE 1 to 3.
    const size_t lower = bound(probe, false), upper = bound(probe, true);
    size_t from = 0, to = n;
    switch (op) {
    case XB_KEY_EQ:
        from = lower;
        to = upper;
        break;
    case XB_KEY_LT:
        to = lower;
        break;
    case XB_KEY_LE:
        to = upper;
        break;
    case XB_KEY_GT:
        from = upper;
        break;
    case XB_KEY_GE:
        from = lower;
        break;
    }
    // Most records of a larger table: no restriction worth walking by.
    if (n >= kIndexMinRecordsToRestrict && to - from > n / 2)
        return false;
    records.assign(d.records.begin() + static_cast<std::ptrdiff_t>(from),
                   d.records.begin() + static_cast<std::ptrdiff_t>(to));
    // A field that reads as no number compares equal to every number.
    if (t.kind == 'N' && (op == XB_KEY_EQ || op == XB_KEY_LE)) {
        std::string nan;
        ixNumberKey(std::nan(""), nan);
        // Starting no earlier than `to` keeps a record from being added twice.
        const size_t nanFrom = std::max(bound(nan, false), to);
        records.insert(records.end(), d.records.begin() + static_cast<std::ptrdiff_t>(nanFrom),
                       d.records.end());
    }
    // The range is in key order, while callers are promised ascending record numbers.
    std::sort(records.begin(), records.end());
    return true;
}

// The public entry points: no exception leaves the layer (an allocation
// that fails is a failure like any other).

int XbIndex::create(const std::string& path, XbTable& table, const std::vector<XbIndexTag>& tags,
                    const std::string& textOrder) {
    try {
        return createIndex(path, table, tags, textOrder);
    } catch (...) {
        // The temporary file is removed while the exception unwinds, so an index already at `path`
        // stays as it was.
        return XB_ERR_WRITE;
    }
}

int XbIndex::open(const std::string& path, const XbTable& table, const std::string& textOrder) {
    // Whatever was open before is given up first, even if the new file then fails to open.
    close();
    int rc = XB_ERR_INDEX;
    try {
        rc = openIndex(path, table, textOrder);
    } catch (...) {
        rc = XB_ERR_INDEX;
    }
    if (rc != XB_OK)
        close();
    return rc;
}

bool XbIndex::lookup(int field, XbKeyOp op, const XbValue& value, std::vector<uint32_t>& records) {
    // Cleared before and after a failed attempt, so a partly filled list never reaches the caller
    // along with false.
    records.clear();
    try {
        if (lookupRecords(field, op, value, records))
            return true;
    } catch (...) {
    }
    records.clear();
    return false;
}

} // namespace xb
