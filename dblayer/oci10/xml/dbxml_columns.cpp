// The XML columns of a registered table, from the connection's column cache.
#include "dbconn.h"
#include "dbxml.h"
#include "zeldb_xml.h"

// Refreshes the connection's XML column cache, then walks its linked list and hands each entry of
// the registration to the visitor, stopping at the first nonzero result and returning it. The
// visitor must not free the cache, since e->next is read after it returns.
int DB_xml_registration_columns(_DB_ConnectionRecord* conn, int32_t registration_id,
                                int (*visit)(const WCHAR* column, int32_t column_id,
                                             int32_t minimum_id, void* argument),
                                void* argument) {
    if (conn == nullptr || visit == nullptr)
        return ZE_INVALID_POINTER;
    int rc = db_xml_cache_refresh(conn);
    if (rc != 0)
        return rc;
    for (const DB_XmlColumnEntry* e = *db_get_xml_cache_handle(conn); e != nullptr; e = e->next) {
        if (e->registration_id != registration_id)
            continue;
        rc = visit(e->column, e->column_id, e->minimum_id, argument);
        if (rc != 0)
            return rc;
    }
    return 0;
}
