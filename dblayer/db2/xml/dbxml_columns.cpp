// The XML columns of a registered table, from the connection's column cache.
#include <cstdlib>
#include <cstring>

#include "dbcatalog_cache.h"
#include "dbconn.h"
#include "dbxml_io.h"
#include "zeldb_xml.h"

// Hands each XML column of the registration to visit in column-id order; the first nonzero result,
// from the cache lookup or from visit, ends the walk and is returned. With no XML columns visit is
// not called and the result is 0.
int DB_xml_registration_columns(_DB_ConnectionRecord* conn, int32_t registration_id,
                                int (*visit)(const WCHAR* column, int32_t column_id,
                                             int32_t minimum_id, void* argument),
                                void* argument) {
    if (conn == nullptr || visit == nullptr)
        return ZE_INVALID_POINTER;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    reg.id = registration_id;
    int32_t count = 0;
    const DB_XmlCacheEntry** entries = nullptr;
    int rc = db_xml_cache_table(conn, &reg, &count, &entries);
    for (int32_t i = 0; rc == 0 && i < count; ++i)
        rc = visit(entries[i]->column, entries[i]->column_id, entries[i]->minimum_id, argument);
    // Frees the array alone, since the entries belong to the connection's cache; a pointer still
    // null is harmless here.
    std::free(entries);
    return rc;
}
