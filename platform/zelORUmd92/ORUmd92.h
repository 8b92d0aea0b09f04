#pragma once

// The metadata support library: a catalogue's tables in an engine instance.
// Every call answers 0 or a negative engine code. `catalogue` is the
// catalogue record: 33 consecutive name slots of 160 bytes, each a
// NUL-terminated table name; slot 0 names the main table, 2 the
// relationships, 3 the users, 8 the deleted documents and 9 the deleted
// relationships.

#include "zel.h"

enum { ORU_MD_CATALOGUE_SLOTS = 33, ORU_MD_SLOT_SIZE = 160 };
enum {
    ORU_MD_SLOT_MAIN = 0,
    ORU_MD_SLOT_RELATIONSHIPS = 2,
    ORU_MD_SLOT_USERS = 3,
    ORU_MD_SLOT_TAGS = 6,
    ORU_MD_SLOT_DELETED = 8,
    ORU_MD_SLOT_DELETED_RELATIONSHIPS = 9,
};
// The longest user name the users table holds.
enum { ORU_MD_USER_NAME_LEN = 64 };

extern "C" {
// 0 when the main table exists (only slot 0 is read, so a caller may pass
// the main table's name alone); else the engine's code (-37 when it is
// missing).
int ORUS_metadatacat_exist(ZE_CONNECTION connection, const char* catalogue);
// Creates the tables: the main table with its engine layer "Footprint" and
// XML column "XML" and one root row (Folder 2) owned by the connection's
// user, who gets a row of the users table, and the relationship, user,
// deleted-document and deleted-relationship tables. `keyword` is the storage
// keyword; `compress` is accepted for the XML column.
int ORU_metadatacat_create(ZE_CONNECTION connection, const char* catalogue, const char* keyword,
                           bool compress);
// Deletes every table of the catalogue; tables that do not exist are
// passed over. -37 when none of them existed.
int ORU_metadatacat_delete(ZE_CONNECTION connection, const char* catalogue);
// Makes sure the users table has a row for `name` (at most 64 characters,
// 256 bytes): a
// user with a known id (above 0) is there already; otherwise a row is added
// unless one of that name exists.
int ORU_metadata_add_user(ZE_CONNECTION connection, const char* catalogue, long id,
                          const char* name);

// A publish record: the values of one document row. Texts are copied; the
// footprint shape and the XML document are the caller's and must live until
// the record is published.
typedef struct ORU_MetadataInfoRecord* ORU_METADATAINFO;
int ORU_metadatainfo_create(ORU_METADATAINFO* record);
void ORU_metadatainfo_free(ORU_METADATAINFO record);
int ORU_metadatainfo_set_doc_uuid(ORU_METADATAINFO record, const char* value);
int ORU_metadatainfo_set_collection_uuid(ORU_METADATAINFO record, const char* value);
int ORU_metadatainfo_set_datasetname(ORU_METADATAINFO record, const char* value);
int ORU_metadatainfo_set_onlink(ORU_METADATAINFO record, const char* value);
int ORU_metadatainfo_set_server(ORU_METADATAINFO record, const char* value);
int ORU_metadatainfo_set_service(ORU_METADATAINFO record, const char* value);
int ORU_metadatainfo_set_service_type(ORU_METADATAINFO record, const char* value);
int ORU_metadatainfo_set_owner(ORU_METADATAINFO record, const long* value);
int ORU_metadatainfo_set_update_date(ORU_METADATAINFO record, const long* value);
int ORU_metadatainfo_set_num_children(ORU_METADATAINFO record, const long* value);
int ORU_metadatainfo_set_num_siblings(ORU_METADATAINFO record, const long* value);
int ORU_metadatainfo_set_relevance(ORU_METADATAINFO record, const long* value);
int ORU_metadatainfo_set_private(ORU_METADATAINFO record, const long* value);
int ORU_metadatainfo_set_folder(ORU_METADATAINFO record, const long* value);
int ORU_metadatainfo_set_reference_count(ORU_METADATAINFO record, const long* value);
int ORU_metadatainfo_set_footprint(ORU_METADATAINFO record, const ZE_SHAPE* shape);
int ORU_metadatainfo_set_xmldoc(ORU_METADATAINFO record, const ZE_XMLDOCHANDLE* doc);
// The thumbnail's bytes are copied.
int ORU_metadatainfo_set_thumbnail(ORU_METADATAINFO record, const ZE_BLOB_INFO* blob);
// Writes the record's row into the main table (the engine gives its DocID);
// the document UUID is required.
int ORU_metadata_publish(ZE_CONNECTION connection, const char* catalogue, ORU_METADATAINFO record);
// Sets the thumbnail of the row of the record's document UUID from the
// record (none: no thumbnail).
int ORUS_metadata_alter(ZE_CONNECTION connection, const char* catalogue, ORU_METADATAINFO record);
}
