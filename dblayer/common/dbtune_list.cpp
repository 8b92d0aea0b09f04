// The keyword list of a storage-keyword read: see dbtune_list.h.
#include "dbtune_list.h"

#include <cstring>

#include "zel_errors.h"
#include "zelalloc.h"
#include "zelwstr.h"

ZE_DBTUNEKEYWORD** db_dbtune_list_allocate(int count) {
    size_t records = count > 0 ? (static_cast<size_t>(count) + 1) & ~static_cast<size_t>(1) : 2;
    char* block = static_cast<char*>(
        ZES_calloc(1, records * sizeof(ZE_DBTUNEKEYWORD*) + records * sizeof(ZE_DBTUNEKEYWORD)));
    if (block == nullptr)
        return nullptr;
    auto** list = reinterpret_cast<ZE_DBTUNEKEYWORD**>(block);
    auto* recs = reinterpret_cast<ZE_DBTUNEKEYWORD*>(block + records * sizeof(ZE_DBTUNEKEYWORD*));
    for (size_t i = 0; i < records; ++i)
        list[i] = &recs[i];
    return list;
}

int db_dbtune_list_append(ZE_DBTUNEKEYWORD* keyword, const WCHAR* name, const WCHAR* value) {
    WCHAR* copy = ZES_wstrdup(value);
    if (copy == nullptr)
        return ZE_OUT_OF_SVMEM;
    auto* grown = static_cast<ZE_DBTUNEPARAM*>(
        ZES_realloc(keyword->parameters,
                    sizeof(ZE_DBTUNEPARAM) * static_cast<size_t>(keyword->num_parameters + 1)));
    if (grown == nullptr) {
        ZES_free(copy);
        return ZE_OUT_OF_SVMEM;
    }
    keyword->parameters = grown;
    ZE_DBTUNEPARAM& p = keyword->parameters[keyword->num_parameters++];
    std::memset(&p, 0, sizeof p);
    ZES_wstrncpy(p.name, name, ZE_DBTUNE_NAME_LEN - 1);
    p.value = copy;
    return 0;
}
