// Sequences, largest ids and row counts.
#include "dbs_sequence.h"
#include "dbenv_flags.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "dbcache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbsvr_config.h"
#include "sql_string.h"
#include "zelalloc.h"
#include "zelconfig.h"
#include "zeldb_catalog.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace dbsseq {

const int kNoData = 1403;

std::u16string owner(_DB_ConnectionRecord* conn) {
    return std::u16string(conn->instance_owner);
}

// Runs a one-row query whose single column is an unsigned (or signed)
// 32-bit number, with the text binds given: the statement layer's result
// (0, 1403, or an engine code), the DBMS error recorded on -51.
struct OneRow {
    DB_SDA_DEF sda;
    int16_t ind = 0;
    explicit OneRow(_DB_ConnectionRecord* conn) {
        std::memset(&sda, 0, sizeof sda);
        db_sda_init(conn, &sda);
    }
    ~OneRow() { db_sda_free(&sda); }
    OneRow(const OneRow&) = delete;
    OneRow& operator=(const OneRow&) = delete;
};

// The owner part of a qualified name (the connection's user when there is
// none), without quote delimiters, and the name part.
int splitName(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* ownerOut, WCHAR* seqOut) {
    WCHAR database[DB_NAME_UNITS + 1] = {0};
    int rc = DB_table_parse_name(conn, name, database, ownerOut, seqOut);
    if (rc != 0)
        return rc;
    db_strip_delimiters(ownerOut);
    db_strip_delimiters(seqOut);
    return 0;
}

} // namespace dbsseq

// ---- Sequences -------------------------------------------------------------------------

int DBS_sequence_create(_DB_ConnectionRecord* conn, const WCHAR* name, uint32_t start,
                        int32_t increment, uint32_t maximum, int cycle, int cache) {
    if (conn == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    SQLStringBuilder sql;
    std::memset(&sql, 0, sizeof sql);
    sql.growable = 1;
    sql.pretty = db_env_pretty_sql() ? 1 : 0;
    char number[32];
    int rc = db_SQLstring_concat(&sql, "CREATE SEQUENCE ");
    if (rc == 0)
        rc = db_SQLstring_concatW(&sql, name);
    if (rc == 0)
        rc = db_SQLstring_addline(&sql, " ", nullptr);
    std::snprintf(number, sizeof number, "%d", increment);
    if (rc == 0)
        rc = db_SQLstring_addline(&sql, "INCREMENT BY ", number, " ", nullptr);
    std::snprintf(number, sizeof number, "%u", start);
    if (rc == 0)
        rc = db_SQLstring_addline(&sql, "START WITH ", number, " ", nullptr);
    if (rc == 0 && maximum != static_cast<uint32_t>(DBS_SEQUENCE_NO_MAXIMUM)) {
        std::snprintf(number, sizeof number, "%u", maximum);
        rc = db_SQLstring_addline(&sql, "MAXVALUE ", number, " ", nullptr);
    }
    if (rc == 0)
        rc = db_SQLstring_addline(&sql, cycle ? "CYCLE " : "NOCYCLE ", nullptr);
    if (rc == 0 && cache == DBS_SEQUENCE_NOCACHE)
        rc = db_SQLstring_addline(&sql, "NOCACHE ", nullptr);
    else if (rc == 0 && cache != DBS_SEQUENCE_DEFAULT_CACHE) {
        std::snprintf(number, sizeof number, "%d", cache);
        rc = db_SQLstring_addline(&sql, "CACHE ", number, " ", nullptr);
    }
    if (rc != 0) {
        ZES_free(sql.text);
        return rc;
    }
    rc = db_execute_ddlsql(conn, sql.text, 0, 3);
    if (rc == 955) {
        ZES_free(sql.text);
        return DBS_SEQUENCE_EXISTS;
    }
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "SQL: <%s>\n", db_ascii_narrow(sql.text).c_str());
        ZES_free(sql.text);
        return ZE_DBMS_ERROR;
    }
    ZES_free(sql.text);

    // Everybody may read the sequence: granted directly by its owner, or
    // through a procedure that runs with the other owner's rights.
    WCHAR database[DB_NAME_UNITS + 1] = {0}, seqOwner[DB_NAME_UNITS + 3] = {0},
                                   seq[DB_TABLE_UNITS] = {0}, user[DB_NAME_UNITS + 3] = {0};
    rc = DB_table_parse_name(conn, name, database, seqOwner, seq);
    if (rc != 0)
        return rc;
    DB_instance_get_current_user(conn, user);
    try {
        std::u16string nameText(name);
        if (ZES_wstrcmp(seqOwner, user) == 0) {
            std::u16string grant =
                db_ascii_widen("GRANT SELECT ON ") + nameText + db_ascii_widen(" TO PUBLIC");
            rc = db_execute_ddlsql(conn, grant.c_str(), 1, 3);
            return rc;
        }
        std::u16string proc = std::u16string(seqOwner) + db_ascii_widen(".gs2p_") + seq;
        const std::u16string steps[3] = {
            db_ascii_widen("CREATE PROCEDURE ") + proc +
                db_ascii_widen(" IS BEGIN /* VelZEL plsql */ EXECUTE IMMEDIATE 'GRANT SELECT ON ") +
                seq + db_ascii_widen(" TO PUBLIC'; END;"),
            db_ascii_widen("BEGIN /* VelZEL plsql */ ") + proc + db_ascii_widen("; END;"),
            db_ascii_widen("DROP PROCEDURE ") + proc,
        };
        for (const std::u16string& step : steps) {
            rc = db_execute_ddlsql(conn, step.c_str(), 1, 3);
            if (rc != 0)
                return rc;
        }
        return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DBS_sequence_delete(_DB_ConnectionRecord* conn, const WCHAR* name) {
    if (conn == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    try {
        std::u16string sql = db_ascii_widen("DROP SEQUENCE ") + name;
        int rc = db_execute_ddlsql(conn, sql.c_str(), 0, 3);
        if (rc == 0)
            return 0;
        if (rc == 1031)
            return -25;
        if (rc == 2289)
            return ZE_TABLE_NOEXIST;
        return ZE_DBMS_ERROR;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace dbsseq {

// "SELECT name.<what> FROM dual" with the value fetched unsigned: 0, 1403,
// the DBMS code 2289 / 8002 as the statement's status, or an engine code.
int sequenceValue(_DB_ConnectionRecord* conn, const WCHAR* name, const char* what, bool fetch,
                  uint32_t* value, int32_t* oracle, DB_OCI_ERROR* error) {
    *oracle = 0;
    std::u16string sql =
        db_ascii_widen("SELECT ") + name + db_ascii_widen(what) + db_ascii_widen(" FROM dual");
    OneRow q(conn);
    q.sda.ndfn_cols = fetch ? 1 : 0;
    int rc = db_sda_prepare_stmt(&q.sda, sql.c_str());
    if (rc != 0) {
        *oracle = db_sda_oci_error(&q.sda).code;
        if (error)
            *error = db_sda_oci_error(&q.sda);
        return rc;
    }
    uint32_t v = 0;
    if (fetch) {
        rc = db_sda_define_by_pos(&q.sda, 1, &v, sizeof v, oradrv::ext::UIN, &q.ind, nullptr,
                                  nullptr);
        if (rc != 0)
            return rc;
    }
    rc = fetch ? db_sda_execute_and_fetch(&q.sda, 1)
               : db_sda_execute_stmt(&q.sda, 0, DB_EXEC_DEFAULT);
    if (rc != 0) {
        *oracle = db_sda_oci_error(&q.sda).code;
        if (error)
            *error = db_sda_oci_error(&q.sda);
    }
    if (value != nullptr)
        *value = v;
    return rc;
}

} // namespace dbsseq

int DBS_sequence_exists(_DB_ConnectionRecord* conn, const WCHAR* name) {
    if (conn == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    try {
        int32_t oracle = 0;
        int rc = dbsseq::sequenceValue(conn, name, ".currval", false, nullptr, &oracle, nullptr);
        if (rc == 0 || oracle == 8002)
            return 0;
        if (oracle == 2289)
            return DBS_SEQUENCE_NOT_FOUND;
        return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DBS_sequence_get_currval(_DB_ConnectionRecord* conn, const WCHAR* name, uint32_t* value) {
    if (conn == nullptr || name == nullptr || value == nullptr)
        return ZE_INVALID_POINTER;
    try {
        int32_t oracle = 0;
        DB_OCI_ERROR error{};
        int rc = dbsseq::sequenceValue(conn, name, ".CURRVAL", true, value, &oracle, &error);
        if (rc == 0)
            return 0;
        if (oracle == 2289)
            return DBS_SEQUENCE_NOT_FOUND;
        if (oracle == 8002)
            return S_sequence_get_last_number(conn, name, value);
        dberr(conn, error);
        return ZE_DBMS_ERROR;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DBS_sequence_get_nextval(_DB_ConnectionRecord* conn, const WCHAR* name, uint32_t* value) {
    if (conn == nullptr || name == nullptr || value == nullptr)
        return ZE_INVALID_POINTER;
    try {
        int32_t oracle = 0;
        DB_OCI_ERROR error{};
        int rc = dbsseq::sequenceValue(conn, name, ".NEXTVAL", true, value, &oracle, &error);
        if (rc == 0)
            return 0;
        if (oracle == 2289)
            return DBS_SEQUENCE_NOT_FOUND;
        dberr(conn, error);
        return ZE_DBMS_ERROR;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace dbsseq {

// The binds of the catalogue queries on all_sequences.
struct CatalogueBinds {
    WCHAR owner[DB_NAME_UNITS + 3];
    WCHAR sequence[DB_TABLE_UNITS];
    int32_t value;
    int16_t ind;
};

int bindCatalogue(DB_SDA_DEF* sda, CatalogueBinds* b) {
    int rc = db_sda_bind_by_name(sda, ":owner", b->owner, sizeof b->owner, oradrv::ext::STR,
                                 nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(sda, ":sequence", b->sequence, sizeof b->sequence,
                                 oradrv::ext::STR, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 1, &b->value, sizeof b->value, oradrv::ext::INT, &b->ind,
                                  nullptr, nullptr);
    return rc;
}

} // namespace dbsseq

int S_sequence_get_last_number(_DB_ConnectionRecord* conn, const WCHAR* name, uint32_t* value) {
    if (conn == nullptr || name == nullptr || value == nullptr)
        return ZE_INVALID_POINTER;
    db_clear_zel_error(conn);
    dbsseq::CatalogueBinds b;
    std::memset(&b, 0, sizeof b);
    int rc = dbsseq::splitName(conn, name, b.owner, b.sequence);
    if (rc != 0)
        return rc;
    dbsseq::OneRow q(conn);
    q.sda.nbnd_cols = 2;
    q.sda.ndfn_cols = 1;
    rc = db_sda_prepare_stmt(&q.sda, u"SELECT last_number FROM   all_sequences WHERE  "
                                     u"sequence_owner = :owner AND sequence_name = :sequence");
    if (rc == 0)
        rc = dbsseq::bindCatalogue(&q.sda, &b);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&q.sda, 1);
    if (rc == dbsseq::kNoData || (rc == 0 && b.ind == -1))
        return DBS_SEQUENCE_NOT_FOUND;
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&q.sda));
        return ZE_DBMS_ERROR;
    }
    *value = static_cast<uint32_t>(b.value);
    return 0;
}

int DBS_sequence_get_increment(_DB_ConnectionRecord* conn, const WCHAR* name, int32_t* increment) {
    if (conn == nullptr || name == nullptr || increment == nullptr)
        return ZE_INVALID_POINTER;
    *increment = 0;
    CachedStatementSlot* slot = &conn->cache.fixed[DB_CUR_SELECT_SEQUENCE_INCREMENT];
    if (!slot->in_use) {
        if (slot->bind_buffer == nullptr) {
            slot->bind_buffer = ZES_calloc(1, sizeof(dbsseq::CatalogueBinds));
            if (slot->bind_buffer == nullptr)
                return ZE_OUT_OF_SVMEM;
        }
        db_sda_init(conn, &slot->sda);
        slot->sda.nbnd_cols = 2;
        slot->sda.ndfn_cols = 1;
        int rc = db_sda_prepare_stmt(
            &slot->sda, u"SELECT  /* OVIN VLM_9 */ increment_by FROM   all_sequences "
                        u"WHERE  sequence_owner = :owner AND sequence_name = :sequence");
        if (rc == 0)
            rc = dbsseq::bindCatalogue(&slot->sda,
                                       static_cast<dbsseq::CatalogueBinds*>(slot->bind_buffer));
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&slot->sda));
            db_sda_free(&slot->sda);
            return ZE_DBMS_ERROR;
        }
        slot->in_use = 1;
        ++conn->cache.cursors_used;
    }
    ++slot->hits;
    auto* b = static_cast<dbsseq::CatalogueBinds*>(slot->bind_buffer);
    std::memset(b, 0, sizeof *b);
    int rc = dbsseq::splitName(conn, name, b->owner, b->sequence);
    if (rc != 0)
        return rc;
    rc = db_sda_execute_and_fetch(&slot->sda, 1);
    int result = 0;
    if (rc == dbsseq::kNoData || (rc == 0 && b->ind == -1)) {
        result = DBS_SEQUENCE_NOT_FOUND;
    } else if (rc != 0) {
        dberr(conn, db_sda_oci_error(&slot->sda));
        result = ZE_DBMS_ERROR;
    } else {
        *increment = b->value;
    }
    db_cache_check_max_cursors(conn, slot);
    return result;
}

int DBS_sequence_set_increment(_DB_ConnectionRecord* conn, const WCHAR* name, int32_t increment) {
    int32_t current = 0;
    int rc = DBS_sequence_get_increment(conn, name, &current);
    if (rc != 0)
        return rc;
    if (current == increment)
        return 0;
    try {
        char number[32];
        std::snprintf(number, sizeof number, "%d", increment);
        std::u16string sql = db_ascii_widen("ALTER SEQUENCE ") + name +
                             db_ascii_widen(" INCREMENT BY ") + db_ascii_widen(number);
        if (increment == 1)
            sql += db_ascii_widen(" NOCACHE");
        return db_execute_ddlsql(conn, sql.c_str(), 1, 3);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DBS_sequence_reset(_DB_ConnectionRecord* conn, const WCHAR* name, uint32_t start,
                       int32_t increment, uint32_t maximum, int cycle, int cache) {
    int rc = DBS_sequence_delete(conn, name);
    if (rc != 0 && rc != ZE_TABLE_NOEXIST)
        return rc;
    return DBS_sequence_create(conn, name, start, increment, maximum, cycle, cache);
}

// ---- Sequence names ------------------------------------------------------------------

int DBS_layer_make_sequence_name(_DB_ConnectionRecord*, const WCHAR* owner, uint32_t layer_id,
                                 WCHAR* out) {
    if (owner == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    return ZES_wsprintf(out, DBS_SEQUENCE_NAME_UNITS, "%U.I%u", owner, layer_id) < 0 ? -393 : 0;
}

int DBS_registered_table_make_sequence_name(_DB_ConnectionRecord*, const WCHAR* owner,
                                            uint32_t registration_id, WCHAR* out) {
    if (owner == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    return ZES_wsprintf(out, DBS_SEQUENCE_NAME_UNITS, "%U.R%u", owner, registration_id) < 0 ? -393
                                                                                            : 0;
}

int DBS_rastercolumn_make_sequence_name(_DB_ConnectionRecord*, const WCHAR* owner,
                                        uint32_t rastercolumn_id, int kind, WCHAR* out) {
    if (owner == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    out[0] = 0;
    const char* format = kind == DBS_RASTER_IDS ? "%U.ZEL_RID_%u"
                         : kind == DBS_BAND_IDS ? "%U.ZEL_BID_%u"
                                                : nullptr;
    if (format == nullptr)
        return 0;
    return ZES_wsprintf(out, DBS_SEQUENCE_NAME_UNITS, format, owner, rastercolumn_id) < 0 ? -393
                                                                                          : 0;
}

// ---- Largest ids and row counts --------------------------------------------------------

namespace dbsseq {

// Runs a prepared one-column query into value: 0 (NULL gives 0), another
// statement-layer code as it is, -51 with the DBMS error recorded.
int fetchNumber(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, int32_t* value) {
    int16_t ind = 0;
    int32_t v = 0;
    int rc = db_sda_define_by_pos(sda, 1, &v, sizeof v, oradrv::ext::INT, &ind, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(sda, 1);
    if (rc == kNoData)
        rc = 0;
    if (rc == ZE_DBMS_ERROR)
        dberr(conn, db_sda_oci_error(sda));
    *value = rc == 0 && ind != -1 ? v : 0;
    return rc;
}

// A fixed statement kept in its slot: "SELECT MAX(...) FROM <owner>.<table>".
int cachedMax(_DB_ConnectionRecord* conn, int slotIndex, const char* column, const char* table,
              int32_t* max_out) {
    CachedStatementSlot* slot = &conn->cache.fixed[slotIndex];
    if (!slot->in_use) {
        std::u16string sql = db_ascii_widen("SELECT MAX(") + db_ascii_widen(column) +
                             db_ascii_widen(") FROM ") + owner(conn) + db_ascii_widen(".") +
                             db_ascii_widen(table);
        db_sda_init(conn, &slot->sda);
        slot->sda.ndfn_cols = 1;
        int rc = db_sda_prepare_stmt(&slot->sda, sql.c_str());
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&slot->sda));
            db_sda_free(&slot->sda);
            return rc;
        }
        slot->in_use = 1;
        ++conn->cache.cursors_used;
    }
    ++slot->hits;
    int rc = fetchNumber(conn, &slot->sda, max_out);
    db_cache_check_max_cursors(conn, slot);
    return rc;
}

} // namespace dbsseq

int DBS_table_get_max_id(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                         int32_t* max_out) {
    if (conn == nullptr || table == nullptr || column == nullptr || max_out == nullptr)
        return ZE_INVALID_POINTER;
    *max_out = 0;
    db_clear_zel_error(conn);
    if (ZES_wstrcasecmp(table, u"LAYERS") == 0)
        return S_cached_get_max_layer_id(conn, max_out);
    try {
        std::u16string sql =
            db_ascii_widen("SELECT MAX(") + column + db_ascii_widen(") FROM ") + table;
        dbsseq::OneRow q(conn);
        q.sda.ndfn_cols = 1;
        int rc = db_sda_prepare_stmt(&q.sda, sql.c_str());
        if (rc != 0)
            return rc;
        return dbsseq::fetchNumber(conn, &q.sda, max_out);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int S_cached_get_max_layer_id(_DB_ConnectionRecord* conn, int32_t* max_out) {
    if (conn == nullptr || max_out == nullptr)
        return ZE_INVALID_POINTER;
    try {
        return dbsseq::cachedMax(conn, DB_CUR_SELECT_MAX_LAYER_ID, "layer_id", "LAYERS", max_out);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DBS_registry_table_get_max_id(_DB_ConnectionRecord* conn, int32_t* max_out) {
    if (conn == nullptr || max_out == nullptr)
        return ZE_INVALID_POINTER;
    db_clear_zel_error(conn);
    try {
        int rc = dbsseq::cachedMax(conn, DB_CUR_MAX_REGISTRATION_ID, "registration_id",
                                   "TABLE_REGISTRY", max_out);
        return rc == 0 ? 0 : ZE_DBMS_ERROR;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int S_check_rowcount_table_cursors(_DB_ConnectionRecord* conn, const WCHAR* table,
                                   DB_RowCountCursor** node_out) {
    if (conn == nullptr || table == nullptr || node_out == nullptr)
        return ZE_INVALID_POINTER;
    *node_out = nullptr;
    static const char* const kKept[] = {"TABLE_REGISTRY", "LAYERS", "PROCESS_INFORMATION"};
    for (const char* kept : kKept) {
        std::u16string name = dbsseq::owner(conn) + db_ascii_widen(".") + db_ascii_widen(kept);
        if (name != table)
            continue;
        *node_out = db_cache_row_count_get(conn, table);
        return *node_out != nullptr ? 0 : ZE_OUT_OF_SVMEM;
    }
    return 0;
}

int DBS_table_get_row_count(_DB_ConnectionRecord* conn, const WCHAR* table, uint32_t* count_out) {
    if (conn == nullptr || table == nullptr || count_out == nullptr)
        return ZE_INVALID_POINTER;
    db_clear_zel_error(conn);
    *count_out = 0;
    try {
        DB_RowCountCursor* node = nullptr;
        int rc = S_check_rowcount_table_cursors(conn, table, &node);
        if (rc != 0)
            return rc;
        std::u16string sql = db_ascii_widen("SELECT COUNT(*) FROM ") + table;
        DB_SDA_DEF local;
        std::memset(&local, 0, sizeof local);
        DB_SDA_DEF* sda = node != nullptr ? &node->sda : &local;
        bool prepared = node != nullptr && node->hits > 0;
        if (!prepared) {
            db_sda_init(conn, sda);
            sda->ndfn_cols = 1;
            rc = db_sda_prepare_stmt(sda, sql.c_str());
            if (rc != 0) {
                db_sda_free(sda);
                return rc;
            }
            if (node != nullptr)
                ++conn->cache.cursors_used;
        }
        if (node != nullptr)
            ++node->hits;
        int16_t ind = 0;
        uint32_t count = 0;
        rc = db_sda_define_by_pos(sda, 1, &count, sizeof count, oradrv::ext::UIN, &ind, nullptr,
                                  nullptr);
        if (rc == 0)
            rc = db_sda_execute_and_fetch(sda, 1);
        if (rc == ZE_DBMS_ERROR) {
            dberr(conn, db_sda_oci_error(sda));
            db_sda_free(sda);
            if (node != nullptr) {
                node->hits = 0;
                --conn->cache.cursors_used;
            }
            return ZE_DBMS_ERROR;
        }
        if (node == nullptr) {
            db_sda_free(sda);
            *count_out = rc == 0 ? count : 0;
            return rc;
        }
        *count_out = rc == 0 ? count : 0;
        int32_t inUse = 1;
        db_cache_check_max_cursors_by_sda(conn, sda, &node->hits, &inUse);
        if (!inUse)
            node->hits = 0;
        return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// A layer's feature ids come from its sequence "owner.I<layer id>"; a
// missing one is made starting after the larger of the largest id its
// feature table holds and the layer's minimum id less one (another server
// making it first is as good).
int DBS_layer_draw_feature_id(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                              uint32_t* id) {
    if (conn == nullptr || layer == nullptr || id == nullptr)
        return ZE_INVALID_POINTER;
    constexpr int kDbmsError = -51;
    WCHAR name[DBS_SEQUENCE_NAME_UNITS] = {0};
    int rc = DBS_layer_make_sequence_name(conn, layer->owner,
                                          static_cast<uint32_t>(layer->layer_id), name);
    if (rc != 0)
        return rc;
    rc = DBS_sequence_get_nextval(conn, name, id);
    if (rc == DBS_SEQUENCE_NOT_FOUND) {
        WCHAR features[300] = {0};
        rc = db_make_feature_table_name(conn, layer->layer_id, features, 300);
        int32_t largest = 0;
        if (rc == 0)
            rc = DBS_table_get_max_id(conn, features, u"fid", &largest);
        if (rc != 0)
            return rc;
        int64_t start = static_cast<int64_t>(layer->minimum_id > 0 ? layer->minimum_id : 1);
        if (static_cast<int64_t>(largest) + 1 > start)
            start = static_cast<int64_t>(largest) + 1;
        if (start > INT32_MAX)
            return kDbmsError;
        rc = DBS_sequence_create(conn, name, static_cast<uint32_t>(start), 1, INT32_MAX, 0,
                                 DBS_SEQUENCE_DEFAULT_CACHE);
        if (rc != 0 && rc != DBS_SEQUENCE_EXISTS)
            return rc;
        rc = DBS_sequence_get_nextval(conn, name, id);
    }
    if (rc != 0)
        return rc == DBS_SEQUENCE_NOT_FOUND ? kDbmsError : rc;
    return *id > static_cast<uint32_t>(INT32_MAX) ? kDbmsError : 0;
}
