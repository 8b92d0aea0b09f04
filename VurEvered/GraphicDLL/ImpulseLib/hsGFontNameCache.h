#pragma once

#include <string>
#include <vector>

#include <unicode/umachine.h>

#include "OruObjectImpl.h"

// Names found before, per name kind: (font id, name, style); style -1 means
// any style. Callers hold the library lock.
class hsGFontNameCache : public COruAllocated {
  public:
    // The id cached for (kind, name ignoring case, style), or 0.
    unsigned long Find(int kind, const UChar* name, int style) const;
    // The name cached for (id, kind) under style -1, or null.
    const std::u16string* NameOf(unsigned long id, int kind) const;
    void Add(unsigned long id, int kind, const UChar* name, int style);
    size_t Size() const;

  private:
    struct Entry {
        unsigned long id;
        std::u16string name;
        int style;
    };
    std::vector<Entry> m_kinds[4];
};
