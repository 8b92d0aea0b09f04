// The shared state's archive look-up: the archive definitions this server
// read, kept while the archives' stamp stands, and the archiving time.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbarchive.h"
#include "dbconn.h"
#include "dbmisc_io.h"
#include "dbname.h"
#include "dbs_tlm.h"
#include "shared.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zelwstr.h"

// Finds the archive definition that belongs to an archiving or a history table, and hands out the
// database's time for archiving. A look-up checks the handle's list first, then goes through the
// table's registration to the database and puts what it found at the head of the list. The entries
// are calloc blocks owned by the handle, so they are released with free and only copies reach
// callers.
struct SM_ArchiveEntry {
    _ZE_ArchiveInfo archive;
    SM_ArchiveEntry* next;
};

namespace {

// 1 when the given name (owner defaulting to the current user) names the
// cached full name.
bool saSameTable(_DB_ConnectionRecord* conn, const WCHAR* given, const WCHAR* cached) {
    WCHAR owner[DB_OWNER_UNITS + 1] = {0}, table[DB_TABLE_UNITS + 1] = {0};
    // The database part of the cached name is dropped here. A name that can't be parsed counts as
    // no match, which only costs the caller a database read.
    if (db_parse_table_name(conn, cached, conn->session_user, nullptr, owner, table) != 0)
        return false;
    return db_equal_table_names(conn, given, owner, table) == 1;
}

} // namespace

void sm_archive_cache_clear(SharedStateHandle* h) {
    if (h == nullptr)
        return;
    while (h->archive_cache != nullptr) {
        SM_ArchiveEntry* e = h->archive_cache;
        // The head moves on before the entry is freed, so the list ends as null and a second call
        // does nothing.
        h->archive_cache = e->next;
        std::free(e);
    }
}

int SM_archive_find(SharedStateHandle* h, const WCHAR* archiving_table, const WCHAR* history_table,
                    _ZE_ArchiveInfo* archive_out) {
    if (h == nullptr || archive_out == nullptr ||
        (archiving_table == nullptr && history_table == nullptr))
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = h->connection;
    // The stamp check first: another server's change empties the cache.
    SM_archive_time_last_modified(h);
    const bool byArchiving = archiving_table != nullptr;
    // When both names are given, the archiving table decides and the history table is ignored.
    const WCHAR* name = byArchiving ? archiving_table : history_table;
    for (SM_ArchiveEntry* e = h->archive_cache; e != nullptr; e = e->next) {
        const WCHAR* cached = byArchiving ? e->archive.archiving_table : e->archive.history_table;
        // An entry holds both names, so a definition first read by its archiving table also
        // answers a later look-up by its history table.
        if (saSameTable(conn, name, cached)) {
            *archive_out = e->archive;
            return 0;
        }
    }
    WCHAR database[DB_OWNER_UNITS + 1] = {0}, owner[DB_OWNER_UNITS + 1] = {0},
                                    table[DB_TABLE_UNITS + 1] = {0};
    int rc = db_parse_table_name(conn, name, conn->session_user, database, owner, table);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    rc = SM_registration_find(h, database, owner, table, &reg);
    if (rc != 0)
        return rc;
    const LONG needed = byArchiving ? DB_REG_ARCHIVING_TABLE : DB_REG_HISTORY_TABLE;
    // The flag must fit the role asked for: a history table passed as archiving_table ends here
    // unless its registration also carries the archiving flag.
    if ((reg.flags & needed) == 0)
        return DB_ARCHIVE_NOT_FOUND;
    _ZE_ArchiveInfo found;
    std::memset(&found, 0, sizeof found);
    std::memcpy(found.tag, "ArC", 4);
    // The id of the side not searched by is passed as -1.
    rc = byArchiving ? DB_archive_get_info(conn, reg.id, -1, &found)
                     : DB_archive_get_info(conn, -1, reg.id, &found);
    if (rc != 0)
        return rc;
    *archive_out = found;
    // Without memory only the caching is lost.
    auto* e = static_cast<SM_ArchiveEntry*>(std::calloc(1, sizeof(SM_ArchiveEntry)));
    if (e != nullptr) {
        e->archive = found;
        e->next = h->archive_cache;
        h->archive_cache = e;
    }
    return 0;
}

int SM_archive_get_time(SharedStateHandle* h, int32_t* time_out) {
    if (h == nullptr || time_out == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = h->connection;
    LONG now = 0;
    int rc = DB_dbms_current_time(conn, &now);
    if (rc != 0)
        return rc;
    *time_out = static_cast<int32_t>(now);
    std::u16string row;
    try {
        row = std::u16string(conn->instance_owner) + u".HISTORICAL_ARCHIVES";
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    // The row gets the same time the caller received. That time is already in time_out if this
    // write fails, so the return code must be checked.
    return DBS_table_time_last_modified_set(conn, row.c_str(), static_cast<int32_t>(now));
}
