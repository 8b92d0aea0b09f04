/*
 * Serves the names and bytes of one font file. The constructor opens the file, measures it, caches
 * the names and closes it again. Later requests are answered from the cached names, from a file
 * opened just for that lookup, or from the whole file held in shared memory, which takes over once
 * loaded.
 */
#include "hsGBufferSfntFont.h"

#include <cstring>

#include "COruUString.h"
#include "hsGFontList.h"
#include "kellstreamio.h"

hsGBufferSfntFont::hsGBufferSfntFont(const std::u16string& path, uint32_t type) : m_path(path) {
    m_type = type;
    if (!OpenFile())
        return;
    m_opened = true;
    if (veloru_fseek(m_file, 0, 2) == 0) {
        const long len = veloru_ftell(m_file);
        // A failed or oversized measurement leaves the length at -1, which GetData and GetChunk
        // treat as no data.
        if (len >= 0 && len <= kMaxFileSize)
            m_dataLength = len;
    }
    if (m_dataLength >= 0)
        CacheNames();
    CloseFile();
}

hsGBufferSfntFont::~hsGBufferSfntFont() {
    CloseFile();
}

bool hsGBufferSfntFont::OpenFile() {
    if (m_file)
        return true;
    COruUString p(m_path.c_str(), int(m_path.size()));
    m_file = veloru_fopen(p, "rb");
    return m_file != nullptr;
}

void hsGBufferSfntFont::CloseFile() {
    if (m_file) {
        veloru_fclose(m_file);
        m_file = nullptr;
    }
}

hsGFont::Data hsGBufferSfntFont::GetData() {
    if (!m_data && m_dataLength >= 0) {
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        // The bytes are kept only if their count still equals the length measured at construction,
        // since GetChunk checks its ranges against that length.
        if (hsReadWholeFile(m_path, kMaxFileSize, *bytes) && long(bytes->size()) == m_dataLength)
            m_data = bytes;
    }
    return m_data;
}

bool hsGBufferSfntFont::GetChunk(uint32_t offset, uint32_t length, void* dst) {
    // Summed in 64 bits: offset 0xFFFFFFFF plus length 2 would wrap to 1 in 32 bits and pass.
    if (!dst || m_dataLength < 0 || uint64_t(offset) + length > uint64_t(m_dataLength))
        return false;
    // While the file is open, only the requested piece is read; otherwise GetData loads
    // everything.
    if (m_file && !m_data) {
        return veloru_fseek(m_file, long(offset), 0) == 0 &&
               (length == 0 || veloru_fread(dst, 1, length, m_file) == long(length));
    }
    Data d = GetData();
    if (!d)
        return false;
    std::memcpy(dst, d->data() + offset, length);
    return true;
}

int hsGBufferSfntFont::GetName(int kind, UChar* out) {
    if (!out)
        return 0;
    if (kind == hsGFontList::kFullName || kind == hsGFontList::kFamilyName) {
        const std::u16string& s = kind == hsGFontList::kFullName ? m_fullName : m_familyName;
        const size_t n = s.size(); // held names are already cut to a buffer
        std::memcpy(out, s.data(), n * sizeof(UChar));
        out[n] = 0;
        return int(n);
    }
    // An open file lets GetChunk read pieces, so a name lookup need not load the whole font.
    const bool opened = !m_data && OpenFile();
    const int n = SfntGetName(kind, out);
    if (opened)
        CloseFile();
    return n;
}

bool hsGBufferSfntFont::MatchName(int kind, const UChar* name, int style) {
    if (!name)
        return false;
    bool answered = false;
    const bool m = CachedMatch(kind, name, style, answered);
    if (answered)
        return m;
    const bool opened = !m_data && OpenFile();
    const bool r = SfntMatchName(kind, name);
    if (opened)
        CloseFile();
    return r;
}
