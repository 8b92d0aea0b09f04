#include "dbfilter_relation.h"

#include <cstdlib>
#include <cstring>

char* db_filter_relation_text(const ZE_FILTER& f, bool* no_memory) {
    if (no_memory != nullptr)
        *no_memory = false;
    size_t n = 0;
    if (f.cbm_object_code != nullptr)
        n = std::strlen(f.cbm_object_code);
    else if (f.cbm_source != nullptr)
        while (f.cbm_source[n] != 0)
            ++n;
    else
        return nullptr;
    char* t = static_cast<char*>(std::malloc(n + 1));
    if (t == nullptr) {
        if (no_memory != nullptr)
            *no_memory = true;
        return nullptr;
    }
    if (f.cbm_object_code != nullptr)
        std::memcpy(t, f.cbm_object_code, n);
    else
        for (size_t i = 0; i < n; ++i)
            t[i] = f.cbm_source[i] < 128 ? static_cast<char>(f.cbm_source[i]) : '?';
    t[n] = 0;
    return t;
}
