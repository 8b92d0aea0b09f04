/*
 * Creates, probes and deletes the tables that make up one metadata catalogue, and adds users to
 * it. The table names come from the caller's fixed-size catalogue record. Creation builds the main
 * table first, then the relationships, the users with the root row, and last the two tables for
 * deletions. It stops at the first error and leaves what it has made so far, which deletion copes
 * with by passing over missing tables. No state is kept between calls: all of it lives in the
 * engine, and the helpers free the engine objects they make before they return.
 */
#include "ORUmd92.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The bytes of the longest user name in UTF-8.
const size_t kUserNameBytes = 4 * ORU_MD_USER_NAME_LEN;

// The engine's own binary shape storage.
const LONG kBinaryStorage = 0x1000000;

// The record is one flat block, so slot 3 starts at byte 3 * 160 = 480. The length is bounded by
// the slot, so a name that fills all 160 bytes without a NUL does not run on into the next slot.
// An unused slot that starts with NUL gives an empty string.
std::string slot(const char* catalogue, int index) {
    const char* name = catalogue + index * ORU_MD_SLOT_SIZE;
    return std::string(name, strnlen(name, ORU_MD_SLOT_SIZE));
}

// Each byte becomes one UTF-16 unit with no UTF-8 decoding, which holds only while names stay
// ASCII.
std::u16string wide(const std::string& text) {
    // Table and column names are plain ASCII.
    return std::u16string(text.begin(), text.end());
}

// Builds one column definition for ZE_table_create. The struct is zeroed first so that members not
// set here, such as the decimal digits, reach the engine as 0. The row-id type is none even for id
// columns, because registerRowId gives a column that role once the table exists.
ZE_COLUMN_DEF column(const char* name, LONG type, LONG size, BOOL nulls = 1) {
    ZE_COLUMN_DEF def;
    std::memset(&def, 0, sizeof def);
    std::snprintf(def.column_name, sizeof def.column_name, "%s", name);
    def.zel_type = type;
    def.size = size;
    def.nulls_allowed = nulls;
    def.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    return def;
}

// A brace-enclosed identifier of 38 characters from the system's random
// source.
bool newUuid(std::string& out) {
    // These 16 bytes are the whole identifier; only the version and variant bits are overwritten
    // below.
    unsigned char bytes[16];
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = read(fd, bytes, sizeof bytes);
    // Closed before the result is looked at, so the descriptor is released on the failing path
    // too. A short read counts as failure and leaves the output untouched.
    close(fd);
    if (got != static_cast<ssize_t>(sizeof bytes))
        return false;
    // Marks the value as a random (version 4) UUID with the standard variant. A byte 6 of 0xAB
    // becomes 0x4B, and a byte 8 of 0xFF becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // 32 hex digits, 4 hyphens, 2 braces and the closing NUL make 39.
    char text[39];
    std::snprintf(
        text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
        bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    out = text;
    return true;
}

// Makes `rowId` the table's row-id column maintained by the engine.
int registerRowId(ZE_CONNECTION c, const std::string& table, const char* rowId) {
    ZE_REGINFO* reg = nullptr;
    int rc = ZE_reginfo_create(&reg);
    if (rc != 0)
        return rc;
    // The table's present registration is loaded first and then altered, so this step needs a
    // table the engine can already give registration info for.
    rc = ZE_registration_get_info(c, table.c_str(), reg);
    if (rc == 0)
        rc = ZE_reginfo_set_rowid_column(reg, rowId, ZE_REGINFO_ROWID_BY_ENGINE);
    if (rc == 0)
        rc = ZE_registration_alter(c, reg);
    // Reached on success and failure alike once the info exists, so a failed step above does not
    // leak it.
    ZE_reginfo_free(reg);
    return rc;
}

// Creates a table whose row-id column `rowId` the engine maintains.
int createTable(ZE_CONNECTION c, const std::string& table, const ZE_COLUMN_DEF* defs, SHORT count,
                const char* rowId, const char* keyword) {
    const int rc = ZE_table_create(c, table.c_str(), count, defs, keyword);
    // If the registration fails, the new table stays in place and the caller gets the code.
    return rc != 0 ? rc : registerRowId(c, table, rowId);
}

// Adds the spatial column "Footprint" to an existing table as an engine layer. Each step runs only
// while rc is 0, so the first failure's code survives to the single exit, where the objects are
// freed.
int createFootprint(ZE_CONNECTION c, const std::string& table, const char* keyword) {
    ZE_COORDREF ref = nullptr;
    int rc = ZE_coordref_create(&ref);
    if (rc != 0)
        return rc;
    const ZE_ENVELOPE world = {-180.0, -90.0, 180.0, 90.0};
    rc = ZE_coordref_set_xy_by_envelope(ref, &world);
    if (rc == 0)
        rc = ZE_coordref_set_by_id(ref, 4035);
    // Starts as null so that the exit below can tell whether there is a layer description to free
    // when an earlier step failed.
    ZE_LAYERINFO layer = nullptr;
    if (rc == 0)
        rc = ZE_layerinfo_create(ref, &layer);
    if (rc == 0)
        rc = ZE_layerinfo_set_spatial_column(layer, table.c_str(), "Footprint");
    // Footprints are areas, possibly of several parts, or empty shapes.
    if (rc == 0)
        rc = ZE_layerinfo_set_shape_types(layer, ZE_EFLAG_NIL | ZE_EFLAG_AREA | ZE_EFLAG_MULTIPART);
    if (rc == 0)
        rc = ZE_layerinfo_set_storage_type(layer, kBinaryStorage);
    if (rc == 0)
        rc = ZE_layerinfo_set_grid_sizes(layer, 10.0, 0.0, 0.0);
    if (rc == 0)
        rc = ZE_layerinfo_set_envelope(layer, &world);
    // A null or empty keyword is not passed on; the description then stays as it was created.
    if (rc == 0 && keyword && *keyword)
        rc = ZE_layerinfo_set_creation_keyword(layer, keyword);
    if (rc == 0)
        rc = ZE_layer_create(c, layer, 0, 0);
    if (layer)
        ZE_layerinfo_free(layer);
    ZE_coordref_free(ref);
    return rc;
}

// Adds the column "XML" to an existing table, with the same cleanup and keyword rule as
// createFootprint.
int createXmlColumn(ZE_CONNECTION c, const std::string& table, const char* keyword) {
    ZE_XMLCOLUMNINFO info = nullptr;
    int rc = ZE_xmlcolumninfo_create(&info);
    if (rc != 0)
        return rc;
    rc = ZE_xmlcolumninfo_set_xml_column(info, table.c_str(), "XML");
    if (rc == 0 && keyword && *keyword)
        rc = ZE_xmlcolumninfo_set_creation_keyword(info, keyword);
    if (rc == 0)
        rc = ZE_xmlcolumn_create(c, info);
    ZE_xmlcolumninfo_free(info);
    return rc;
}

// Adds the user `name` to the users table `users` and gives the id the
// engine chose for it.
int insertUser(ZE_CONNECTION c, const std::string& users, const char* name, LONG* id) {
    ZE_STREAM s = nullptr;
    int rc = ZE_stream_create(c, &s);
    if (rc != 0)
        return rc;
    // UserID is named but gets no value, so the engine assigns it. Stream columns count from 1,
    // which makes UserName column 1.
    const char* columns[] = {"UserName", "UserID"};
    rc = ZE_stream_insert_table(s, users.c_str(), 2, columns);
    if (rc == 0)
        rc = ZE_stream_set_string(s, 1, name);
    if (rc == 0)
        rc = ZE_stream_execute(s);
    // The id is asked of the stream that did the insert, so this must come before the stream is
    // freed. Callers that do not need the id pass null.
    if (rc == 0 && id)
        rc = ZE_stream_last_inserted_row_id(s, id);
    ZE_stream_free(s);
    return rc;
}

// The root belongs to the user the catalogue is created by, which gets
// a row of the users table: rows of owners that the users table does
// not hold are never served.
int insertRoot(ZE_CONNECTION c, const std::string& table, const std::string& users) {
    CHAR user[ZE_NAME_LEN + 1] = {0};
    int rc = ZE_connection_get_user_name(c, user);
    if (rc != 0)
        return rc;
    LONG owner = 0;
    // The user's row comes first because its new id becomes the root's Owner. If a later step
    // fails, that row stays.
    rc = insertUser(c, users, user, &owner);
    if (rc != 0)
        return rc;

    std::string doc, collection;
    if (!newUuid(doc) || !newUuid(collection))
        return ZE_FAILURE;
    ZE_STREAM s = nullptr;
    rc = ZE_stream_create(c, &s);
    if (rc != 0)
        return rc;
    // The row-id column is named and left unset: the engine gives the id.
    const char* columns[] = {"DocUUID",    "CollectionUUID", "DatasetName", "Owner",
                             "UpdateDate", "NumChildren",    "NumSiblings", "Relevance",
                             "Private",    "Folder",         "RefCount",    "IndexStatus",
                             "DocID"};
    rc = ZE_stream_insert_table(s, table.c_str(), 13, columns);
    // These fill columns 4 to 12 in order: values[0] is Owner, values[1] the time in seconds since
    // the epoch, and values[6] = 2 lands in column 10, Folder. A change to the column list must be
    // matched here.
    const LONG values[] = {owner, static_cast<LONG>(std::time(nullptr)), 0, 0, 0, 0, 2, 0, 0};
    if (rc == 0)
        rc = ZE_stream_set_uuid(s, 1, doc.c_str());
    if (rc == 0)
        rc = ZE_stream_set_uuid(s, 2, collection.c_str());
    if (rc == 0)
        rc = ZE_stream_set_string(s, 3, "Root");
    for (SHORT i = 0; rc == 0 && i < 9; ++i)
        rc = ZE_stream_set_integer(s, static_cast<SHORT>(4 + i), &values[i]);
    if (rc == 0)
        rc = ZE_stream_execute(s);
    ZE_stream_free(s);
    return rc;
}

} // namespace

// Existence is tested by asking for the table's description. Errors other than a missing table
// come back unchanged, so a nonzero answer does not by itself mean that the table is absent.
int ORUS_metadatacat_exist(ZE_CONNECTION connection, const char* catalogue) {
    if (!connection || !catalogue)
        return ZE_INVALID_POINTER;
    SHORT count = 0;
    ZE_COLUMN_DEF* defs = nullptr;
    const std::string main(catalogue, strnlen(catalogue, ORU_MD_SLOT_SIZE));
    const int rc = ZE_table_describe(connection, main.c_str(), &count, &defs);
    if (rc == 0)
        ZE_table_free_descriptions(defs);
    return rc;
}

// The steps are not undone on error: a failure halfway leaves the earlier tables, and
// ORU_metadatacat_delete can be called to clear them.
int ORU_metadatacat_create(ZE_CONNECTION connection, const char* catalogue, const char* keyword,
                           bool compress) {
    (void)compress; // the engine's XML columns keep their documents as they come
    if (!connection || !catalogue)
        return ZE_INVALID_POINTER;
    const std::string main = slot(catalogue, ORU_MD_SLOT_MAIN);
    // The Footprint and XML columns are absent here because their own helpers add them. DocID and
    // DocUUID are the two columns that refuse NULL.
    const ZE_COLUMN_DEF mainDefs[] = {
        column("DocID", ZE_INT32_TYPE, 10, 0),        column("DocUUID", ZE_UUID_TYPE, 38, 0),
        column("CollectionUUID", ZE_UUID_TYPE, 38),   column("DatasetName", ZE_STRING_TYPE, 255),
        column("Owner", ZE_INT32_TYPE, 10),           column("UpdateDate", ZE_INT32_TYPE, 10),
        column("Onlink", ZE_STRING_TYPE, 255),        column("Server", ZE_STRING_TYPE, 255),
        column("Service", ZE_STRING_TYPE, 255),       column("ServiceType", ZE_STRING_TYPE, 1),
        column("NumChildren", ZE_INT32_TYPE, 10),     column("NumSiblings", ZE_INT32_TYPE, 10),
        column("Relevance", ZE_INT32_TYPE, 10),       column("Private", ZE_INT32_TYPE, 10),
        column("Folder", ZE_INT32_TYPE, 10),          column("RefCount", ZE_INT32_TYPE, 10),
        column("IndexStatus", ZE_INT32_TYPE, 10),     column("Thumbnail", ZE_BLOB_TYPE, 0),
        column("FootprintArea", ZE_FLOAT64_TYPE, 38),
    };
    // The layer and the XML column register the table; its row-id column
    // is set after them.
    int rc = ZE_table_create(connection, main.c_str(),
                             static_cast<SHORT>(sizeof mainDefs / sizeof mainDefs[0]), mainDefs,
                             keyword);
    if (rc == 0)
        rc = createFootprint(connection, main, keyword);
    if (rc == 0)
        rc = createXmlColumn(connection, main, keyword);
    if (rc == 0)
        rc = registerRowId(connection, main, "DocID");
    if (rc != 0)
        return rc;

    const ZE_COLUMN_DEF relDefs[] = {
        column("FromDocUUID", ZE_UUID_TYPE, 38),
        column("ToDocUUID", ZE_UUID_TYPE, 38),
        column("Relationship", ZE_INT32_TYPE, 10),
        column("RID", ZE_INT32_TYPE, 10, 0),
    };
    // The column counts of this and the later tables are written as literals, so they must be
    // changed together with their arrays.
    rc = createTable(connection, slot(catalogue, ORU_MD_SLOT_RELATIONSHIPS), relDefs, 4, "RID",
                     keyword);
    if (rc != 0)
        return rc;
    // The name column is sized in bytes, 4 * 64 = 256, to hold 64 characters of the longest UTF-8
    // form.
    const ZE_COLUMN_DEF userDefs[] = {
        column("UserID", ZE_INT32_TYPE, 10, 0),
        column("UserName", ZE_STRING_TYPE, kUserNameBytes),
    };
    const std::string users = slot(catalogue, ORU_MD_SLOT_USERS);
    rc = createTable(connection, users, userDefs, 2, "UserID", keyword);
    // The root needs both tables: its row goes into the main one and its owner into the users
    // table just made.
    if (rc == 0)
        rc = insertRoot(connection, main, users);
    if (rc != 0)
        return rc;
    const ZE_COLUMN_DEF delDefs[] = {
        column("DocUUID", ZE_UUID_TYPE, 38),     column("CollectionUUID", ZE_UUID_TYPE, 38),
        column("UpdateDate", ZE_INT32_TYPE, 10), column("Private", ZE_INT32_TYPE, 10),
        column("DID", ZE_INT32_TYPE, 10, 0),
    };
    rc = createTable(connection, slot(catalogue, ORU_MD_SLOT_DELETED), delDefs, 5, "DID", keyword);
    if (rc != 0)
        return rc;
    const ZE_COLUMN_DEF delRelDefs[] = {
        column("FromDocUUID", ZE_UUID_TYPE, 38),
        column("ToDocUUID", ZE_UUID_TYPE, 38),
        column("Relationship", ZE_INT32_TYPE, 10),
        column("DRID", ZE_INT32_TYPE, 10, 0),
    };
    return createTable(connection, slot(catalogue, ORU_MD_SLOT_DELETED_RELATIONSHIPS), delRelDefs,
                       4, "DRID", keyword);
}

int ORU_metadatacat_delete(ZE_CONNECTION connection, const char* catalogue) {
    if (!connection || !catalogue)
        return ZE_INVALID_POINTER;
    // The main table goes last. If an earlier deletion fails, ORUS_metadatacat_exist still finds
    // the catalogue and the deletion can be called again.
    const int slots[] = {ORU_MD_SLOT_DELETED_RELATIONSHIPS, ORU_MD_SLOT_DELETED, ORU_MD_SLOT_USERS,
                         ORU_MD_SLOT_RELATIONSHIPS, ORU_MD_SLOT_MAIN};
    // Stays at this code until one table is really deleted. With only the main table present, four
    // misses keep it and the last deletion turns it to 0; a later miss never turns it back.
    int result = ZE_TABLE_NOEXIST;
    for (int index : slots) {
        const std::string table = slot(catalogue, index);
        if (table.empty())
            continue;
        if (index == ORU_MD_SLOT_MAIN) {
            // The layer and the XML column go with their catalogue rows
            // first; a half-made table may lack either.
            ZE_layer_delete(connection, table.c_str(), "Footprint");
            ZE_xmlcolumn_deleteW(connection, wide(table).c_str(), u"XML");
        }
        const int rc = ZE_table_delete(connection, table.c_str());
        if (rc == 0) {
            if (result == ZE_TABLE_NOEXIST)
                result = 0;
        } else if (rc != ZE_TABLE_NOEXIST) {
            // An error other than a missing table ends the loop, leaving the remaining tables
            // alone.
            return rc;
        }
    }
    return result;
}

int ORU_metadata_add_user(ZE_CONNECTION connection, const char* catalogue, long id,
                          const char* name) {
    if (!connection || !catalogue || !name)
        return ZE_INVALID_POINTER;
    // A known id ends the call before the name's length is checked or the engine is asked.
    if (id > 0)
        return 0;
    // The limit counts bytes, not characters: 256 bytes pass and 257 are refused.
    if (std::strlen(name) > kUserNameBytes)
        return ZE_INVALID_PARAM_VALUE;
    return insertUser(connection, slot(catalogue, ORU_MD_SLOT_USERS), name, nullptr);
}
