// XML document ids of a table's XML column, drawn from the registration's
// generator (id type 1000 plus the XML column id), one id a draw; the
// column's generator restarted above the documents it holds.
#include <cstring>

#include "dbconn.h"
#include "dbname.h"
#include "dbs_generator.h"
#include "dbsequence.h"
#include "dbshared.h"
#include "zeldb_instance.h"
#include "zeldb_xml.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

constexpr int kXmlNoColumn = -343;

struct XmlByName {
    const WCHAR* name;
    int32_t column_id;
};

int xmlFindColumn(const WCHAR* column, int32_t column_id, int32_t, void* argument) {
    auto* x = static_cast<XmlByName*>(argument);
    if (x->column_id == 0 && column != nullptr && ZES_wstrcasecmp(column, x->name) == 0)
        x->column_id = column_id;
    return 0;
}

} // namespace

int SM_xml_get_id_range(SharedStateHandle* h, const ZE_REGINFO* registration,
                        const WCHAR* column_name, int32_t count) {
    if (h == nullptr || h->connection == nullptr || registration == nullptr ||
        column_name == nullptr)
        return ZE_INVALID_POINTER;
    XmlByName x{column_name, 0};
    int rc = DB_xml_registration_columns(h->connection, registration->id, xmlFindColumn, &x);
    if (rc != 0)
        return rc;
    if (x.column_id <= 0)
        return kXmlNoColumn;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_id_table_name(registration->id,
                          registration->database[0] != 0 ? registration->database
                                                         : h->connection->current_database,
                          registration->owner, table);
    // A negative count asks for the id the next draw gives, none taken.
    DBS_GeneratorRange range{
        h->connection, DB_ID_TYPE_XML + x.column_id, table, count < 0 ? 0 : 1, 0, 0};
    rc = DBS_generator_get_range(&range);
    return rc != 0 ? rc : range.first;
}

int SM_xml_set_id_start(SharedStateHandle* h, const ZE_REGINFO* registration,
                        const WCHAR* column_name, int32_t column_id, int32_t start) {
    if (h == nullptr || h->connection == nullptr || registration == nullptr || column_id <= 0)
        return ZE_INVALID_POINTER;
    // Above every document the column holds.
    WCHAR docs[DB_NAME_OUT_UNITS];
    ZES_wsprintf(docs, "%U.ZEL_XML_DOC%d", registration->owner, static_cast<int>(column_id));
    int32_t largest = 0;
    int rc = DBS_table_get_max_id(h->connection, docs, "zel_xml_id", &largest);
    if (rc != 0)
        return rc;
    if (largest >= start)
        start = largest + 1;
    const int32_t type = DB_ID_TYPE_XML + column_id;
    rc = DBS_generator_delete(h->connection, type, registration->id);
    if (rc != 0)
        return rc;
    return DBS_generator_create(h->connection, type, registration, start);
}
