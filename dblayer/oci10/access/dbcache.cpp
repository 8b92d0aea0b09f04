#include "dbcache.h"

#include "dbarray.h"

#include <cstdlib>
#include <cstring>

#include "dbsrch_io.h"
#include "dbstream.h"
#include "dbvquery.h"
#include "zelerrlog.h"
#include "zelwstr.h"

namespace dbcache_detail {

// The names of the fixed statements, in DB_FixedCursor order.
const char* const kFixedNames[DB_CUR_COUNT] = {
    "Logfile Delete",
    "ZEL_LOGFILE_DATA Insert",
    "Logfile Insert",
    "Logfile Query",
    "Count Logfile Query",
    "Count ALL_CATALOG Query",
    "Select Time_Last_Modified Query",
    "Update Time_Last_Modified Query",
    "Select Logpool_Table_names Query",
    "Select Logpool_Id_in_use Query",
    "Delete Logpool_by_id Query",
    "Insert Logpool_id Query",
    "Count Session Logfile Query",
    "Update Logfile Name Query",
    "Select Log_Lid_Gen Sequence Query",
    "Session LOGFILE_DATA Insert",
    "Select Sequence Increment",
    "Get Row State base",
    "Get Registration Scan",
    "%U.TABLE_REGISTRY (id) Query",
    "%U.TABLE_REGISTRY (owner:table) Query",
    "%U.COLUMN_REGISTRY (owner:table) Query",
    "%U.VERSIONS (owner:table) Query",
    "%U.VERSIONS (Id) Query",
    "%U.VLB_tables_last_modified (Name) Query",
    "%U.VLB_tables_last_modified (List) Query",
    "Add_table_lock Query",
    "Delete_table_lock Query",
    "New_edit_state Query",
    "Trim_state Query",
    "Change_version_state Query",
    "Add_state_lock Query",
    "Delete_state_lock Query",
    "Rowid_range_from_pipe Query",
    "Rowid_range_return_to_pipe Query",
    "Add_object_lock Query",
    "Del_object_lock Query",
    "ZEL_LOGFILE_DATA Delete",
    "open_state Query",
    "close_state Query",
    "%U.version_util.touch_lineage Query",
    "Autonomous Trans Check_TLM",
    "Delete_state_list Query",
    "Max Registration Id",
    "Get Mod MVTables Scan",
    "Get Mod MVTables By Logfile Scan",
    "Temporary UUID table inserts",
    "Select Tag Id",
    "Get Server Status",
    "Select max layer id",
    "Get pinfo by server id",
    "Read server config",
    "del_mvmod_base Query",
    "Delete all locks by Id",
    "Delete pinfo",
    "check_instance_tlm",
    "get_instance_tlm",
    "ST_GEOM Auth SRID",
    "%U.version_util.flag_mvtable_modified Query",
    "%U.STATE_LOCKS (State Mark) Query",
    "%U.LINEAGES_MODIFIED Query",
};

void printVerbose(_DB_ConnectionRecord* conn, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    ZES_vprint_zelerr(conn ? conn->error_log : nullptr, 1, format, ap);
    va_end(ap);
}

void initSda(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda) {
    db_sda_init(conn, sda);
}

void freeSda(DB_SDA_DEF* sda) {
    if (std::memcmp(sda->tag, "SdA", 4) == 0)
        db_sda_free(sda);
}

void freeEditCursor(DB_EditCursor* c) {
    freeSda(&c->sda);
    std::free(c->bind_buffer);
    c->bind_buffer = nullptr;
    c->in_use = 0;
    c->hits = 0;
}

void printSlotLine(_DB_ConnectionRecord* conn, const char* name, int32_t hits) {
    char format[128];
    std::snprintf(format, sizeof format, "Cached %s Hits: %%d\n", name);
    if (std::strstr(name, "%U"))
        printVerbose(conn, format, conn->instance_owner, hits);
    else
        printVerbose(conn, format, hits);
}

} // namespace dbcache_detail

// ---- Set-up and close ---------------------------------------------------------------

int db_get_sga_parameter(_DB_ConnectionRecord* conn, const WCHAR* name, int32_t* value) {
    WCHAR sql[512];
    ZES_wsprintf(sql,
                 "BEGIN /* VelZEL plsql */   :rval:= "
                 "dbms_utility.get_parameter_value(:nval,:ival,:sval);:sql_code := "
                 "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
                 ":error_string := SQLERRM; END;",
                 conn->instance_owner);
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 6;
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return rc;
    }
    int32_t rval = 0, ival = 0, sql_code = 0;
    WCHAR nval[64] = {};
    ZES_wstrncpy(nval, name, 63);
    WCHAR sval[2000] = {};
    WCHAR error_string[512] = {};
    int16_t svalInd = 0, errInd = 0;
    uint16_t svalLen = sizeof sval, errLen = sizeof error_string;
    uint16_t nvalLen = static_cast<uint16_t>(ZES_wstrlen(nval) * sizeof(WCHAR));
    if ((rc = db_sda_bind_by_name(&sda, ":rval", &rval, 4, oradrv::ext::INT, nullptr, nullptr)) ||
        (rc = db_sda_bind_by_name(&sda, ":nval", nval, sizeof nval, oradrv::ext::CHR, nullptr,
                                  &nvalLen)) ||
        (rc = db_sda_bind_by_name(&sda, ":ival", &ival, 4, oradrv::ext::INT, nullptr, nullptr)) ||
        (rc = db_sda_bind_by_name(&sda, ":sval", sval, sizeof sval, oradrv::ext::CHR, &svalInd,
                                  &svalLen)) ||
        (rc = db_sda_bind_by_name(&sda, ":sql_code", &sql_code, 4, oradrv::ext::INT, nullptr,
                                  nullptr)) ||
        (rc = db_sda_bind_by_name(&sda, ":error_string", error_string, sizeof error_string,
                                  oradrv::ext::CHR, &errInd, &errLen))) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return -51;
    }
    rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
    if (rc != 0 && rc != 1403) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return -51;
    }
    db_sda_free(&sda);
    if (sql_code != 0) {
        if (errInd == -1)
            errLen = 0;
        size_t units = errLen / sizeof(WCHAR);
        if (units >= sizeof error_string / sizeof(WCHAR))
            units = sizeof error_string / sizeof(WCHAR) - 1;
        error_string[units] = 0;
        conn->xerr.zel_error = -51;
        conn->xerr.ext_error = sql_code;
        ZES_wsprintf(conn->xerr.err_msg1, ZE_ERR_MSG1_LEN, "%s%U",
                     "Error executing dbms_utility function ", error_string);
        conn->xerr.err_msg2[0] = 0;
        return -51;
    }
    *value = ival;
    return 0;
}

int db_cache_init(_DB_ConnectionRecord* conn) {
    DB_CursorCaches& c = conn->cache;
    int32_t open_cursors = 0;
    int rc = db_get_sga_parameter(conn, u"open_cursors", &open_cursors);
    if (rc != 0)
        return rc;
    dbcache_detail::printVerbose(conn, "SGA_Param - Open_Cursors: %d\n", open_cursors);
    // 80 %, truncated, in integers (0.8 is not exact in binary).
    c.max_cursors =
        static_cast<int32_t>(static_cast<int64_t>(open_cursors) * DB_OPEN_CURSORS_PERCENT / 100);
    c.cursors_used = 0;
    c.init_flags = 0;
    c.generic_hits = c.generic_misses = c.generic_created = c.generic_entries_used = 0;
    c.generic_flags = 0;

    if (db_buffer_pool_heads_alloc(conn) != 0)
        return -12;

    S_init_connection_cursors(conn);
    c.ptsonly_hits = c.ptsonly_misses = c.ptsonly_cursors = c.ptsonly_entries_used = 0;
    c.ptsonly = static_cast<DB_PtsOnlyEntry*>(
        std::calloc(DB_CACHE_PTSONLY_ENTRIES, sizeof(DB_PtsOnlyEntry)));
    if (!c.ptsonly)
        return -12;
    return 0;
}

int db_cache_free(_DB_ConnectionRecord* conn) {
    DB_CursorCaches& c = conn->cache;
    // The fetch-buffer pools go with every buffer they lent.
    int buffers[4] = {0, 0, 0, 0};
    db_buffer_pools_free(conn, buffers);
    dbcache_detail::printVerbose(conn, "db_cache_free::Attribute buffers        (%d)\n",
                                 buffers[0]);
    dbcache_detail::printVerbose(conn, "db_cache_free::Feature buffers          (%d)\n",
                                 buffers[1]);
    dbcache_detail::printVerbose(conn, "db_cache_free::Spatial Index buffers    (%d)\n",
                                 buffers[2]);
    dbcache_detail::printVerbose(
        conn,
        "db_cache_free::Spatial buffers          (%d)\nMaximum Number of Cursors       "
        "  %d\nNumber of Cursors Used            %d\nSpatial Cursor Cache Hits....... "
        "%d\nSpatial Cursor Cache Misses..... %d\n",
        buffers[3], c.max_cursors, c.cursors_used, c.spatial_hits, c.spatial_misses);
    db_cache_spatial_free_all(conn);
    db_cache_diff_free_all(conn);

    dbcache_detail::printVerbose(
        conn,
        "db_cache_free::Generic cursor cache  \nNumber of Cursors Used            "
        "%d\nGeneric Cursor Cache Hits....... %d\nGeneric Cursor Cache Misses..... "
        "%d\n",
        c.cursors_used, c.generic_hits, c.generic_misses);
    if (c.generic) {
        for (int i = 0; i < DB_CACHE_TABLE_ENTRIES; ++i) {
            DB_GenericEntry& e = c.generic[i];
            if (e.table_id != 0)
                dbcache_detail::printVerbose(
                    conn,
                    "Generic Cursor Index [%d] for Table id %d\nNumber of Active "
                    "Cursors (%d)\n\n",
                    i, e.table_id, e.nodes);
            for (DB_GenericCursor* n = e.head; n;) {
                DB_GenericCursor* next = n->next;
                if (e.table_id != 0 && n->active)
                    dbcache_detail::printVerbose(conn, "Cursor Hits: %d, query_type: %d \n",
                                                 n->hits, n->query_type);
                db_cache_generic_free(n, conn->error_log);
                std::free(n);
                n = next;
            }
            e.head = nullptr;
        }
        std::free(c.generic);
        c.generic = nullptr;
        c.init_flags &= ~DB_CACHE_GENERIC_INIT;
    }

    dbcache_detail::printVerbose(
        conn,
        "db_cache_free::Points only cache \nNumber of Cursors Used            "
        "%d\nPoints only Cursor Cache Hits....... %d\nPoints only Cursor Cache "
        "Misses..... %d\n",
        c.ptsonly_cursors, c.ptsonly_hits, c.ptsonly_misses);
    if (c.ptsonly) {
        for (int i = 0; i < DB_CACHE_PTSONLY_ENTRIES; ++i) {
            DB_PtsOnlyEntry& e = c.ptsonly[i];
            if (e.layer_id == 0)
                continue;
            dbcache_detail::printVerbose(
                conn,
                "Truncated feature buffer Cursor Index [%d] for Layer_id %d\nNumber of "
                "Hits (%d)\n\n",
                i, e.layer_id, e.hits);
            dbcache_detail::freeSda(&e.feature_sda);
            dbcache_detail::freeSda(&e.companion_sda);
        }
        std::free(c.ptsonly);
        c.ptsonly = nullptr;
    }

    S_free_connection_cursors(conn);
    return 0;
}

// ---- Fixed-statement slots -------------------------------------------------------------

const char* db_cache_fixed_cursor_name(int slot) {
    return slot >= 0 && slot < DB_CUR_COUNT ? dbcache_detail::kFixedNames[slot] : "";
}

void S_init_connection_cursors(_DB_ConnectionRecord* conn) {
    for (CachedStatementSlot& s : conn->cache.fixed) {
        s.in_use = 0;
        s.hits = 0;
        std::memset(&s.sda, 0, sizeof s.sda);
        s.bind_buffer = nullptr;
        s.owned = nullptr;
        s.owned_free = nullptr;
        s.traced_text = nullptr;
    }
    conn->cache.row_counts = nullptr;
}

void db_cache_slot_free(_DB_ConnectionRecord* conn, CachedStatementSlot* slot) {
    dbcache_detail::freeSda(&slot->sda);
    std::free(slot->bind_buffer);
    slot->bind_buffer = nullptr;
    if (slot->owned && slot->owned_free)
        slot->owned_free(conn, slot->owned);
    slot->owned = nullptr;
    std::free(slot->traced_text);
    slot->traced_text = nullptr;
    slot->in_use = 0;
    slot->hits = 0;
}

void S_free_connection_cursors(_DB_ConnectionRecord* conn) {
    DB_CursorCaches& c = conn->cache;
    dbcache_detail::printVerbose(conn, "Connection Cursors...\n");
    for (int i = 0; i < DB_CUR_COUNT; ++i) {
        CachedStatementSlot& s = c.fixed[i];
        if (s.in_use)
            dbcache_detail::printSlotLine(conn, dbcache_detail::kFixedNames[i], s.hits);
        if (s.in_use || s.bind_buffer || s.owned || s.traced_text)
            db_cache_slot_free(conn, &s);
        if (i == DB_CUR_AUTONOMOUS_CHECK_TLM) {
            for (DB_RowCountCursor* r = c.row_counts; r;) {
                DB_RowCountCursor* next = r->next;
                dbcache_detail::printVerbose(conn, "Cached Get %U row count(*) Hits: %d\n",
                                             r->table, r->hits);
                dbcache_detail::freeSda(&r->sda);
                std::free(r);
                r = next;
            }
            c.row_counts = nullptr;
        }
    }
}

DB_RowCountCursor* db_cache_row_count_get(_DB_ConnectionRecord* conn, const WCHAR* table) {
    for (DB_RowCountCursor* r = conn->cache.row_counts; r; r = r->next)
        if (ZES_wstrcmp(r->table, table) == 0)
            return r;
    auto* r = static_cast<DB_RowCountCursor*>(std::calloc(1, sizeof(DB_RowCountCursor)));
    if (!r)
        return nullptr;
    ZES_wstrncpy(r->table, table, sizeof r->table / sizeof(WCHAR) - 1);
    dbcache_detail::initSda(conn, &r->sda);
    r->next = conn->cache.row_counts;
    conn->cache.row_counts = r;
    return r;
}

// ---- Budget ------------------------------------------------------------------------------

void db_cache_check_max_cursors(_DB_ConnectionRecord* conn, CachedStatementSlot* slot) {
    db_cache_check_max_cursors_by_sda(conn, &slot->sda, &slot->hits, &slot->in_use);
}

void db_cache_check_max_cursors_by_sda(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, int32_t* hits,
                                       int32_t* in_use) {
    DB_CursorCaches& c = conn->cache;
    if (*in_use && *hits == 1 && c.cursors_used > c.max_cursors) {
        dbcache_detail::freeSda(sda);
        *hits = 0;
        *in_use = 0;
        --c.cursors_used;
    }
}

void db_cache_disable_held_cursor(_DB_ConnectionRecord* conn, CachedStatementSlot* slot) {
    if (!conn->log_cursor_disabled || !slot->in_use)
        return;
    dbcache_detail::freeSda(&slot->sda);
    std::free(slot->bind_buffer);
    slot->bind_buffer = nullptr;
    slot->in_use = 0;
    slot->hits = 0;
    --conn->cache.cursors_used;
}

// ---- Generic cursor cache -------------------------------------------------------------

int db_cache_generic_create(_DB_ConnectionRecord* conn, int index) {
    DB_GenericEntry& e = conn->cache.generic[index];
    if (e.head)
        return 0;
    e.head = static_cast<DB_GenericCursor*>(std::calloc(1, sizeof(DB_GenericCursor)));
    if (!e.head)
        return -12;
    dbcache_detail::initSda(conn, &e.head->sda);
    return 0;
}

int db_cache_generic_initialize(_DB_ConnectionRecord* conn) {
    DB_CursorCaches& c = conn->cache;
    if (c.init_flags & DB_CACHE_GENERIC_INIT)
        return 0;
    c.generic =
        static_cast<DB_GenericEntry*>(std::calloc(DB_CACHE_TABLE_ENTRIES, sizeof(DB_GenericEntry)));
    if (!c.generic)
        return -12;
    c.init_flags |= DB_CACHE_GENERIC_INIT;
    for (int i = 0; i < DB_CACHE_TABLE_ENTRIES; ++i)
        if (db_cache_generic_create(conn, i) != 0)
            return -12; // the entries made so far are freed at close
    return 0;
}

int db_cache_generic_scan_by_id(_DB_ConnectionRecord* conn, int32_t table_id, int32_t query_type,
                                DB_GenericCursor** node) {
    DB_CursorCaches& c = conn->cache;
    *node = nullptr;
    if (c.cursors_used >= c.max_cursors)
        c.generic_flags |= DB_CACHE_GENERIC_FULL;
    else
        c.generic_flags &= ~DB_CACHE_GENERIC_FULL;
    if (!c.generic || table_id == 0)
        return -1;
    for (int i = c.generic_entries_used - 1; i >= 0; --i) {
        DB_GenericEntry& e = c.generic[i];
        if (e.table_id != table_id)
            continue;
        for (DB_GenericCursor* n = e.head; n; n = n->next)
            if (n->active && n->query_type == query_type) {
                ++e.hits;
                ++n->hits;
                ++c.generic_hits;
                if (conn->stmt_trace)
                    ++conn->stmt_trace->cache_hits;
                *node = n;
                return 0;
            }
        return -1;
    }
    return -1;
}

int db_cache_generic_add_by_id(_DB_ConnectionRecord* conn, int32_t table_id, int32_t query_type,
                               DB_GenericCursor** node) {
    DB_CursorCaches& c = conn->cache;
    *node = nullptr;
    if (table_id == 0 || c.cursors_used >= c.max_cursors - 1 ||
        (c.generic_flags & DB_CACHE_GENERIC_FULL))
        return -1;
    if (!(c.init_flags & DB_CACHE_GENERIC_INIT)) {
        int rc = db_cache_generic_initialize(conn);
        if (rc != 0)
            return rc;
    }
    DB_GenericCursor* n = nullptr;
    DB_GenericEntry* entry = nullptr;
    for (int i = 0; i < c.generic_entries_used && !entry; ++i)
        if (c.generic[i].table_id == table_id)
            entry = &c.generic[i];
    if (entry) {
        // The entry's first node is taken when free, else a node is appended.
        DB_GenericCursor* last = entry->head;
        if (last && !last->active && entry->nodes == 0)
            n = last;
        else {
            while (last && last->next)
                last = last->next;
            n = static_cast<DB_GenericCursor*>(std::calloc(1, sizeof(DB_GenericCursor)));
            if (!n)
                return -12;
            dbcache_detail::initSda(conn, &n->sda);
            if (last)
                last->next = n;
            else
                entry->head = n;
        }
    } else {
        if (c.generic_entries_used >= DB_CACHE_TABLE_ENTRIES)
            return -1;
        entry = &c.generic[c.generic_entries_used];
        if (!entry->head && db_cache_generic_create(conn, c.generic_entries_used) != 0)
            return -12;
        ++c.generic_entries_used;
        entry->table_id = table_id;
        n = entry->head;
    }
    ++entry->created;
    ++entry->nodes;
    ++c.generic_created;
    ++c.cursors_used;
    ++c.generic_misses;
    if (conn->stmt_trace) {
        ++conn->stmt_trace->cache_misses;
        ++conn->stmt_trace->cursors_created;
    }
    n->query_type = query_type;
    n->active = 1;
    n->hits = 0;
    *node = n;
    return 0;
}

void db_cache_generic_free(DB_GenericCursor* node, ZE_ERRLOG* /*error_log*/) {
    if (!node)
        return;
    dbcache_detail::freeSda(&node->sda);
    // Types 1-5 bind objects; type 9 (the delete mark) keeps its bind area.
    if (node->object &&
        ((node->query_type >= 1 && node->query_type <= 5) || node->query_type == 9) &&
        node->object_free)
        node->object_free(node->object);
    node->object = nullptr;
    node->active = 0;
}

// ---- Points-only cursor cache -------------------------------------------------------

int db_cache_ptsonly_scan_by_id(_DB_StreamRecord* stream, int32_t layer_id, int* index) {
    *index = -1;
    _DB_ConnectionRecord* conn = stream ? stream->conn : nullptr;
    if (!conn || !conn->cache.ptsonly || layer_id == 0)
        return -1;
    DB_CursorCaches& c = conn->cache;
    for (int i = DB_CACHE_PTSONLY_ENTRIES - 1; i >= 0; --i) {
        DB_PtsOnlyEntry& e = c.ptsonly[i];
        if (e.layer_id != layer_id)
            continue;
        if (!e.ready)
            return -1;
        ++e.hits;
        ++c.ptsonly_hits;
        *index = i;
        return 0;
    }
    return -1;
}

int db_cache_ptsonly_add_by_id(_DB_StreamRecord* stream, int32_t layer_id, int* index) {
    *index = -1;
    _DB_ConnectionRecord* conn = stream ? stream->conn : nullptr;
    if (!conn || !conn->cache.ptsonly || layer_id == 0)
        return -1;
    DB_CursorCaches& c = conn->cache;
    for (int i = 0; i < DB_CACHE_PTSONLY_ENTRIES; ++i) {
        DB_PtsOnlyEntry& e = c.ptsonly[i];
        if (e.layer_id != 0)
            continue;
        e.layer_id = layer_id;
        e.ready = 0;
        e.hits = 0;
        dbcache_detail::initSda(conn, &e.feature_sda);
        dbcache_detail::initSda(conn, &e.companion_sda);
        ++c.cursors_used;
        ++c.ptsonly_entries_used;
        ++c.ptsonly_misses;
        ++c.ptsonly_cursors;
        *index = i;
        return 0;
    }
    return -1;
}

// ---- Versioned edit cache --------------------------------------------------------------

int db_cache_edit_get_by_id(_DB_ConnectionRecord* conn, int32_t registration_id,
                            DB_EditCacheNode** node) {
    DB_EditCacheNode* last = nullptr;
    for (DB_EditCacheNode* n = conn->cache.edit; n; n = n->next) {
        if (n->registration_id == registration_id) {
            *node = n;
            return 0;
        }
        last = n;
    }
    auto* n = static_cast<DB_EditCacheNode*>(std::calloc(1, sizeof(DB_EditCacheNode)));
    if (!n) {
        *node = nullptr;
        return -12;
    }
    n->registration_id = registration_id;
    dbcache_detail::initSda(conn, &n->adds_insert.sda);
    dbcache_detail::initSda(conn, &n->deletes_insert.sda);
    if (last)
        last->next = n;
    else
        conn->cache.edit = n;
    *node = n;
    return 0;
}

int db_cache_edit_alloc_binary(DB_EditCacheNode* node) {
    if (node->binary)
        return 0;
    node->binary = static_cast<DB_EditBinary*>(std::calloc(1, sizeof(DB_EditBinary)));
    return node->binary ? 0 : -12;
}

void db_cache_edit_free(_DB_ConnectionRecord* conn) {
    dbcache_detail::printVerbose(conn,
                                 "Cached Versioned Delta and Spatial Tables Cursor Hits.\n\n");
    for (DB_EditCacheNode* n = conn->cache.edit; n;) {
        DB_EditCacheNode* next = n->next;
        WCHAR line[1024];
        size_t used = 0;
        auto add = [&](const char* format, auto... args) {
            int w = ZES_wsprintf(line + used, sizeof line / sizeof(WCHAR) - used, format, args...);
            if (w > 0)
                used += static_cast<size_t>(w);
        };
        add("Table Reg [%d] ", n->registration_id);
        if (n->adds_insert.in_use)
            add("%s   A%d: %d ", "", n->registration_id, n->adds_insert.hits);
        if (n->deletes_insert.in_use)
            add("%s   D%d: %d Inserts\n", "", n->registration_id, n->deletes_insert.hits);
        if (DB_EditBinary* b = n->binary) {
            if (b->feature_insert.in_use)
                add("%s   \tF# Insert: %d ", "", b->feature_insert.hits);
            if (b->spix_insert.in_use)
                add("%s   S# Insert: %d ", "", b->spix_insert.hits);
            if (b->feature_delete_by_log.in_use)
                add("%s   F# Delete by Logfile: %d ", "", b->feature_delete_by_log.hits);
            if (b->spix_delete_by_log.in_use)
                add("%s   S# Delete by Logfile: %d ", "", b->spix_delete_by_log.hits);
            dbcache_detail::freeEditCursor(&b->feature_insert);
            dbcache_detail::freeEditCursor(&b->spix_insert);
            dbcache_detail::freeEditCursor(&b->feature_delete_by_log);
            dbcache_detail::freeEditCursor(&b->spix_delete_by_log);
            std::free(b);
        }
        dbcache_detail::printVerbose(conn, "%U\n", line);
        dbcache_detail::freeEditCursor(&n->adds_insert);
        dbcache_detail::freeEditCursor(&n->deletes_insert);
        std::free(n);
        n = next;
    }
    conn->cache.edit = nullptr;
}
