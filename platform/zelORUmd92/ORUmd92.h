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
// XML column "XML" and one root row (Folder 2), and the relationship, user,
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
}
