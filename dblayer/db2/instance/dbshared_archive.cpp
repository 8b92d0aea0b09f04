// The shared state's archive look-up: the archive definitions this server
// read, kept while the archives' stamp stands, and the archiving time.
#include <cstdlib>
#include <cstring>

#include "dbarchive.h"
#include "dbconn.h"
#include "dblastmod.h"
#include "dbname.h"
#include "dbshared.h"
#include "zel_errors.h"
#include "zeldb_access.h"
#include "zeldb_instance.h"
#include "zelwstr.h"

struct SM_ArchiveEntry {
    _ZE_ArchiveInfo archive;
    SM_ArchiveEntry* next;
};

namespace {

// The registration flags of an archiving table and of its history table.
enum { kArchivingTable = 0x40000, kHistoryTable = 0x100000 };

// True when the given name (owner defaulting to the current user) names the
// cached full name.
bool sameTable(_DB_ConnectionRecord* conn, const WCHAR* given, const WCHAR* cached) {
    WCHAR database[DB_DATABASE_UNITS + 1] = {0}, owner[DB_OWNER_UNITS + 1] = {0},
                                       table[DB_TABLE_UNITS + 1] = {0};
    if (db_parse_table_name(conn, cached, conn->current_user, database, owner, table) != 0)
        return false;
    return db_equal_table_names(conn, given, database[0] != 0 ? database : nullptr, owner, table) ==
           1;
}

} // namespace

void sm_archive_cache_clear(SharedStateHandle* h) {
    if (h == nullptr)
        return;
    while (h->archive_cache != nullptr) {
        SM_ArchiveEntry* e = h->archive_cache;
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
    // Another server's change of the archives empties the cache.
    const int32_t stamp = SM_archive_time_last_modified(h);
    if (stamp != h->archive_cache_stamp) {
        sm_archive_cache_clear(h);
        h->archive_cache_stamp = stamp;
    }
    const bool by_archiving = archiving_table != nullptr;
    const WCHAR* name = by_archiving ? archiving_table : history_table;
    for (SM_ArchiveEntry* e = h->archive_cache; e != nullptr; e = e->next) {
        const WCHAR* cached = by_archiving ? e->archive.archiving_table : e->archive.history_table;
        if (sameTable(conn, name, cached)) {
            *archive_out = e->archive;
            return 0;
        }
    }
    WCHAR database[DB_DATABASE_UNITS + 1] = {0}, owner[DB_OWNER_UNITS + 1] = {0},
                                       table[DB_TABLE_UNITS + 1] = {0};
    int rc = db_parse_table_name(conn, name, conn->current_user, database, owner, table);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    rc = SM_registration_find(h, database[0] != 0 ? database : nullptr, owner, table, &reg);
    if (rc != 0)
        return rc;
    if ((reg.flags & (by_archiving ? kArchivingTable : kHistoryTable)) == 0)
        return DB_ARCHIVE_ERR_NOT_ENABLED;
    _ZE_ArchiveInfo found;
    std::memset(&found, 0, sizeof found);
    rc = by_archiving ? DB_archive_get_info(conn, reg.id, -1, &found)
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

// The database's time, written as the archives' stamp: the time an
// archiving operation carries.
int SM_archive_get_time(SharedStateHandle* h, int32_t* time_out) {
    if (h == nullptr || time_out == nullptr)
        return ZE_INVALID_POINTER;
    LONG now = 0;
    int rc = DB_dbms_current_time(h->connection, &now);
    if (rc != 0)
        return rc;
    *time_out = static_cast<int32_t>(now);
    int32_t stamp = *time_out;
    return DBS_table_time_last_modified_set(h->connection, u"ZEL.ZEL_ARCHIVES", &stamp);
}
