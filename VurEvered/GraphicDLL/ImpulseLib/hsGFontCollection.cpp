/*
 * Reads the directory of a font collection once, in the constructor, and afterwards serves chunks
 * of the file to the faces. The length and offsets taken there stay fixed, and later requests are
 * checked against that length. Chunks come from the stream while it is open and no bytes are held;
 * otherwise GetData loads the whole file and they are copied from memory.
 */
#include "hsGFontCollection.h"

#include <cstring>

#include "COruUString.h"
#include "hsGBytes.h"
#include "kellstreamio.h"

hsGFontCollection::hsGFontCollection(const std::u16string& path) : m_path(path) {
    if (!Open())
        return;
    long len = -1;
    if (veloru_fseek(m_file, 0, 2) == 0)
        len = veloru_ftell(m_file);
    if (len >= 0 && len <= kMaxFileSize) {
        m_length = len;
        uint8_t head[12];
        if (len >= 12 && GetChunk(0, 12, head) && !std::memcmp(head, "ttcf", 4)) {
            const uint32_t count = hsGBe32(head + 8);
            // One 4-byte offset per font must fit after the header, and each
            // font needs at least its 12-byte offset table.
            if (count > 0 && uint64_t(count) * 4 + 12 <= uint64_t(len)) {
                // With 2 fonts the check asks for 2 * 4 + 12 = 20 bytes, and the 8 bytes of
                // offsets are read from byte 12.
                std::vector<uint8_t> offs(size_t(count) * 4);
                if (GetChunk(12, uint32_t(offs.size()), offs.data())) {
                    for (uint32_t i = 0; i < count; ++i) {
                        const uint32_t o = hsGBe32(&offs[size_t(i) * 4]);
                        if (uint64_t(o) + 12 <= uint64_t(len))
                            m_offsets.push_back(o);
                        else {
                            // One bad offset rejects the whole collection, so Count gives 0 rather
                            // than a partial list.
                            m_offsets.clear();
                            break;
                        }
                    }
                }
            }
        }
    }
    Close();
}

hsGFontCollection::~hsGFontCollection() {
    Close();
}

bool hsGFontCollection::Open() {
    if (m_file || m_data)
        return true;
    COruUString p(m_path.c_str(), int(m_path.size()));
    m_file = veloru_fopen(p, "rb");
    return m_file != nullptr;
}

void hsGFontCollection::Close() {
    if (m_file) {
        veloru_fclose(m_file);
        m_file = nullptr;
    }
}

hsGFont::Data hsGFontCollection::GetData() {
    if (!m_data && m_length >= 0) {
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        // A file whose size has changed since the constructor is refused, because the offsets were
        // checked against the old length.
        if (hsReadWholeFile(m_path, kMaxFileSize, *bytes) && long(bytes->size()) == m_length)
            m_data = bytes;
    }
    return m_data;
}

bool hsGFontCollection::GetChunk(uint32_t offset, uint32_t length, void* dst) {
    // A negative length is ruled out before the cast, which would turn -1 into a huge limit.
    if (!dst || m_length < 0 || uint64_t(offset) + length > uint64_t(m_length))
        return false;
    if (m_file && !m_data)
        return veloru_fseek(m_file, long(offset), 0) == 0 &&
               (length == 0 || veloru_fread(dst, 1, length, m_file) == long(length));
    hsGFont::Data d = GetData();
    if (!d)
        return false;
    std::memcpy(dst, d->data() + offset, length);
    return true;
}
