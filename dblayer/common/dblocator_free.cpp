// The locator records a layer hands the server: their properties and lists
// freed alike on both databases.
#include <cstdlib>

#include "zelalloc.h"
#include "zeldb_catalog.h"

void DB_locator_free_properties(ZE_LOCATORINFO_REC* locator) {
    if (locator == nullptr)
        return;
    ZES_free(locator->properties);
    ZES_free(locator->values);
    locator->properties = nullptr;
    locator->values = nullptr;
    locator->num_properties = 0;
}

void DB_locator_free_list(ZE_LOCATORINFO_REC* list, LONG count) {
    if (list == nullptr)
        return;
    for (LONG i = 0; i < count; ++i)
        DB_locator_free_properties(&list[i]);
    std::free(list);
}
