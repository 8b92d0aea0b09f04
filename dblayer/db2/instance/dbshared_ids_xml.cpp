// XML document ids of a table's XML column, drawn from the registration's
// generator (id type 1000 plus the XML column id) in blocks whose ids not yet
// handed out stay in the server's handle; the column's generator restarted
// above the documents it holds.
#include <cstdlib>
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
// Ids a draw takes from the generator.
constexpr int32_t kXmlBlock = 400;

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

SM_XmlRange* xmlRange(SharedStateHandle* h, int32_t registration_id, const WCHAR* column) {
    for (SM_XmlRange* e = h->xml_ranges; e != nullptr; e = e->next_entry)
        if (e->registration_id == registration_id && ZES_wstrcasecmp(e->column, column) == 0)
            return e;
    return nullptr;
}

} // namespace

void SM_xml_ranges_give_back(SharedStateHandle* h, int32_t registration_id, const WCHAR* column) {
    if (h == nullptr)
        return;
    SM_XmlRange** at = &h->xml_ranges;
    while (*at != nullptr) {
        SM_XmlRange* e = *at;
        if (column != nullptr &&
            (e->registration_id != registration_id || ZES_wstrcasecmp(e->column, column) != 0)) {
            at = &e->next_entry;
            continue;
        }
        if (e->left > 0 && h->connection != nullptr)
            DBS_generator_return_range(h->connection, DB_ID_TYPE_XML + e->column_id, e->table,
                                       e->left, e->next);
        *at = e->next_entry;
        std::free(e);
    }
}

int SM_xml_get_id_range(SharedStateHandle* h, const ZE_REGINFO* registration,
                        const WCHAR* column_name, int32_t count) {
    if (h == nullptr || h->connection == nullptr || registration == nullptr ||
        column_name == nullptr)
        return ZE_INVALID_POINTER;
    // A count of 0 or more takes the next id of the range; a negative count
    // asks for it without taking it.
    SM_XmlRange* e = xmlRange(h, registration->id, column_name);
    if (e != nullptr && e->left > 0) {
        if (count < 0)
            return e->next;
        --e->left;
        return e->next++;
    }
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
        h->connection, DB_ID_TYPE_XML + x.column_id, table, count < 0 ? 0 : kXmlBlock, 0, 0};
    rc = DBS_generator_get_range(&range);
    if (rc != 0)
        return rc;
    if (count < 0 || range.obtained <= 1)
        return range.first;
    // The rest of the block stays with this server (all of it goes to the
    // caller's one id when no entry can be made: the rest is not reused).
    if (e == nullptr) {
        e = static_cast<SM_XmlRange*>(std::calloc(1, sizeof *e));
        if (e == nullptr)
            return range.first;
        e->registration_id = registration->id;
        ZES_wstrncpy(e->column, column_name, 32);
        e->next_entry = h->xml_ranges;
        h->xml_ranges = e;
    }
    e->column_id = x.column_id;
    ZES_wstrncpy(e->table, table, DB_NAME_OUT_UNITS - 1);
    e->next = range.first + 1;
    e->left = range.obtained - 1;
    return range.first;
}

int SM_xml_set_id_start(SharedStateHandle* h, const ZE_REGINFO* registration,
                        const WCHAR* column_name, int32_t column_id, int32_t start) {
    if (h == nullptr || h->connection == nullptr || registration == nullptr || column_id <= 0)
        return ZE_INVALID_POINTER;
    // The ids drawn before go; the restart decides the next ones.
    for (SM_XmlRange* e = h->xml_ranges; e != nullptr; e = e->next_entry)
        if (e->registration_id == registration->id && e->column_id == column_id)
            e->left = 0;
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
