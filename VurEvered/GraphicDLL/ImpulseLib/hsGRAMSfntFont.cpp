/*
 * Keeps a whole font in one shared, read-only byte vector, filled once in the constructor, and
 * answers the base class's chunk requests from it after a bounds check.
 */
#include "hsGRAMSfntFont.h"

#include <cstring>

#include "hsGBufferSfntFont.h"
#include "kellutil.h"

hsGRAMSfntFont::hsGRAMSfntFont(long length, const void* data, bool owns, uint32_t type) {
    m_type = type;
    // A negative length, or null data with a length above zero, leaves m_data null: GetDataLength
    // then gives -1 and chunk requests fail.
    if (length >= 0 && (data || length == 0)) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_data = std::make_shared<const std::vector<uint8_t>>(p, p + length);
    }
    if (owns)
        oruDelete(const_cast<void*>(data));
}

hsGRAMSfntFont::~hsGRAMSfntFont() = default;

hsGRAMSfntFont* hsGRAMSfntFont::FileToRAM(const std::u16string& path, uint32_t type) {
    std::vector<uint8_t> bytes;
    if (!hsReadWholeFile(path, hsGBufferSfntFont::kMaxFileSize, bytes))
        return nullptr;
    return new hsGRAMSfntFont(long(bytes.size()), bytes.data(), false, type);
}

const uint8_t* hsGRAMSfntFont::ChunkPointer(uint32_t offset, uint32_t length) const {
    // The sum is taken in 64 bits so that it cannot wrap: offset 0xFFFFFFF0 with length 0x20 is
    // refused instead of passing as 0x10.
    if (!m_data || uint64_t(offset) + length > m_data->size())
        return nullptr; // "bad offset+length"
    return m_data->data() + offset;
}

bool hsGRAMSfntFont::GetChunk(uint32_t offset, uint32_t length, void* dst) {
    const uint8_t* p = ChunkPointer(offset, length);
    if (!p || !dst)
        return false;
    std::memcpy(dst, p, length);
    return true;
}
