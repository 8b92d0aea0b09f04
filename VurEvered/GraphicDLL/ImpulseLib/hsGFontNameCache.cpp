/*
 * Keeps found names in one list per name kind and searches them in order, so the earliest matching
 * entry answers. Add does not look for duplicates.
 */
#include "hsGFontNameCache.h"

#include "hsUStr.h"

unsigned long hsGFontNameCache::Find(int kind, const UChar* name, int style) const {
    if (kind < 0 || kind > 3 || !name)
        return 0;
    // Styles must be equal: an entry stored under -1 does not answer a search for style 1.
    for (const Entry& e : m_kinds[kind])
        if (e.style == style && hs_stricmp(name, e.name.c_str()) == 0)
            return e.id;
    return 0;
}

const std::u16string* hsGFontNameCache::NameOf(unsigned long id, int kind) const {
    if (kind < 0 || kind > 3)
        return nullptr;
    for (const Entry& e : m_kinds[kind])
        if (e.id == id && e.style == -1)
            return &e.name;
    return nullptr;
}

void hsGFontNameCache::Add(unsigned long id, int kind, const UChar* name, int style) {
    if (kind < 0 || kind > 3 || !name)
        return;
    m_kinds[kind].push_back({id, std::u16string(name, size_t(hs_strlen(name))), style});
}

size_t hsGFontNameCache::Size() const {
    size_t n = 0;
    for (const auto& k : m_kinds)
        n += k.size();
    return n;
}
