/*
 * Serves one face of a font collection by passing reads on to the shared collection, whose
 * reference is taken on construction and given back on destruction. Full and family names are
 * answered from cached strings; other names hold the collection open for just the length of the
 * call.
 */
#include "hsGTTCSfntFont.h"

#include <cstring>

#include "hsGFontCollection.h"
#include "hsGFontList.h"

hsGTTCSfntFont::hsGTTCSfntFont(int index, hsGFontCollection* collection)
    : m_index(index), m_collection(collection) {
    m_collection->addRef();
    if (m_collection->Open()) {
        CacheNames();
        m_collection->Close();
    }
}

hsGTTCSfntFont::~hsGTTCSfntFont() {
    m_collection->release();
}

uint32_t hsGTTCSfntFont::DirectoryOffset() const {
    return m_collection->Offset(m_index);
}

bool hsGTTCSfntFont::GetChunk(uint32_t offset, uint32_t length, void* dst) {
    return m_collection->GetChunk(offset, length, dst);
}

long hsGTTCSfntFont::GetDataLength() {
    return m_collection->Length();
}

hsGFont::Data hsGTTCSfntFont::GetData() {
    return m_collection->GetData();
}

int hsGTTCSfntFont::GetName(int kind, UChar* out) {
    if (!out)
        return 0;
    if (kind == hsGFontList::kFullName || kind == hsGFontList::kFamilyName) {
        const std::u16string& s = kind == hsGFontList::kFullName ? m_fullName : m_familyName;
        // The caller's buffer must hold the name and a terminator: a 5-unit name writes 6 units
        // and returns 5.
        std::memcpy(out, s.data(), s.size() * sizeof(UChar));
        out[s.size()] = 0;
        return int(s.size());
    }
    const bool opened = m_collection->Open();
    const int n = SfntGetName(kind, out);
    if (opened)
        m_collection->Close();
    return n;
}

bool hsGTTCSfntFont::MatchName(int kind, const UChar* name, int style) {
    if (!name)
        return false;
    bool answered = false;
    const bool m = CachedMatch(kind, name, style, answered);
    if (answered)
        return m;
    // Only an Open that returned true is paired with a Close, which keeps the two balanced.
    const bool opened = m_collection->Open();
    const bool r = SfntMatchName(kind, name);
    if (opened)
        m_collection->Close();
    return r;
}
