// Storage keywords and the DBTUNE table: reading a keyword into the
// connection's caches with its fallbacks, the system-table storage and the
// compress rollback segment, and the listing, writing (through the stored
// package dbtune_util), deleting and upgrading of the table's rows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dbconn.h"
#include "dblayer_config.h"
#include "dboci.h"
#include "dbs_systables.h"
#include "dbsvr_config.h"
#include "dbtune_list.h"
#include "zelalloc.h"
#include "zelconfig.h"
#include "zeldbtune.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace dbttab {

// Oracle's "no data found". A fetch can return it together with a last, partly filled batch, so
// the loops below handle the rows before they stop on it.
const int kNoData = 1403;

// A name cut to 32 units and upper-cased.
void upperName(_DB_ConnectionRecord* conn, WCHAR* out, const WCHAR* in) {
    // The output must have room for DBTUNE_NAME_UNITS units. A null input gives an empty name,
    // which callers take to mean that no name was asked for.
    out[0] = 0;
    if (in != nullptr)
        ZES_wstrncpy(out, in, DBTUNE_NAME_UNITS - 1);
    // Ends the name whatever the copy left behind, so at most DBTUNE_NAME_UNITS - 1 units are
    // kept.
    out[DBTUNE_NAME_UNITS - 1] = 0;
    UPPERCASE(conn, out, DBTUNE_NAME_UNITS);
}

// A statement descriptor freed with the scope.
struct Stmt {
    DB_SDA_DEF sda;
    // The two counts size the descriptor's bind and define sides, so they have to match the bind
    // and define calls made on it afterwards.
    Stmt(_DB_ConnectionRecord* conn, int binds, int defines) {
        std::memset(&sda, 0, sizeof sda);
        db_sda_init(conn, &sda);
        sda.nbnd_cols = binds;
        sda.ndfn_cols = defines;
    }
    ~Stmt() { db_sda_free(&sda); }
    // A copy would make two destructors free the same descriptor.
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
};

// Creates the zeroed caches on first use and returns null when memory runs out. The connection
// owns them until db_dbtune_config_free.
DbtuneConfigCaches* caches(_DB_ConnectionRecord* conn) {
    if (conn->dbtune_config == nullptr)
        conn->dbtune_config =
            static_cast<DbtuneConfigCaches*>(ZES_calloc(1, sizeof(DbtuneConfigCaches)));
    return conn->dbtune_config;
}

// Frees a name array and its first n names (the list function frees
// nothing for a count of 0).
void freeNames(WCHAR** names, int n) {
    if (n > 0)
        ZES_dbtune_free_keyword_list(names, n);
    else
        ZES_free(names);
}

// The fetch arrays of a DBTUNE read: keyword and parameter-name columns of
// 64 bytes a row, the value column of valueBytes a row and `indicators`
// indicators, all zeroed; freed when the object goes.
struct FetchBuffers {
    // A failed allocation is not reported here, so the caller must test complete() before using
    // the arrays. The 64 bytes are 32 two-byte units, which is why the readers step through names
    // by r * 32.
    FetchBuffers(size_t rows, size_t valueBytes, size_t indicators)
        : keywords(static_cast<WCHAR*>(ZES_calloc(rows, 64))),
          params(static_cast<WCHAR*>(ZES_calloc(rows, 64))),
          values(static_cast<WCHAR*>(ZES_calloc(rows, valueBytes))),
          ind(static_cast<int16_t*>(ZES_calloc(indicators, sizeof(int16_t)))) {}
    // The object owns four raw arrays, so a copy would free them twice.
    FetchBuffers(const FetchBuffers&) = delete;
    FetchBuffers& operator=(const FetchBuffers&) = delete;
    ~FetchBuffers() {
        ZES_free(keywords);
        ZES_free(params);
        ZES_free(values);
        ZES_free(ind);
    }
    // Whether every array was had.
    bool complete() const {
        // One missing array is enough to give up; the destructor still releases the ones that were
        // had.
        return keywords != nullptr && params != nullptr && values != nullptr && ind != nullptr;
    }

    WCHAR* keywords;
    WCHAR* params;
    WCHAR* values;
    int16_t* ind;
};

// Reads the rows of a keyword and of the default keyword into the set
// (long: 8000-character strings 40 rows at a time; short: 2048 characters
// 100 rows at a time).
int readRows(_DB_ConnectionRecord* conn, DBTUNE_KEYWORD_INFO* info, const WCHAR* keyword,
             const char* defaultKeyword, bool longText) {
    // The sizes trade row count against string length: 40 rows of 16002 bytes take 640,080 bytes,
    // 100 rows of 4096 take 409,600. The odd 2 bytes in 16002 are the terminator after 8000 units.
    const int rows = longText ? 40 : 100;
    const int valueBytes = longText ? 16002 : 4096;
    WCHAR upper[DBTUNE_NAME_UNITS], def[DBTUNE_NAME_UNITS];
    upperName(conn, upper, keyword);
    // Copies up to and including the terminator. The default keyword must be shorter than the
    // array, as "DEFAULTS" and "LOGFILE_DEFAULTS" are.
    for (int i = 0; i < DBTUNE_NAME_UNITS; ++i) {
        def[i] = static_cast<WCHAR>(defaultKeyword[i]);
        if (defaultKeyword[i] == 0)
            break;
    }
    std::u16string owner(conn->instance_owner);
    std::u16string head =
        db_ascii_widen("SELECT keyword, parameter_name, config_string FROM ") + owner;
    std::u16string sql;
    bool bindKeyword = true, bindDefault = true;
    // Without a keyword, the default keyword's rows alone are read. If the keyword is itself the
    // default, one condition is enough; otherwise both are fetched in one query and told apart row
    // by row below.
    if (upper[0] == 0) {
        sql = head +
              db_ascii_widen(".dbtune where keyword = :default_keyword ORDER BY parameter_name");
        bindKeyword = false;
    } else if (ZES_wstrcmp(upper, def) == 0) {
        sql = head + db_ascii_widen(".dbtune where keyword = :upper_lyr_keyword");
        bindDefault = false;
    } else {
        sql =
            head + db_ascii_widen(
                       ".dbtune where keyword = :upper_lyr_keyword  OR keyword = :default_keyword");
    }

    // The fetch arrays.
    FetchBuffers b(rows, valueBytes, 3 * rows);
    if (!b.complete())
        return ZE_OUT_OF_SVMEM;

    // The bind count follows the query chosen above, 1 or 2, and the three defines are the
    // selected columns.
    Stmt q(conn, (bindKeyword ? 1 : 0) + (bindDefault ? 1 : 0), 3);
    int rc = db_sda_prepare_stmt(&q.sda, sql.c_str());
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&q.sda));
        return rc;
    }
    int brc = 0;
    if (bindKeyword)
        brc = db_sda_bind_by_name(&q.sda, ":upper_lyr_keyword", upper, sizeof upper,
                                  oradrv::ext::STR, nullptr, nullptr);
    if (brc == 0 && bindDefault)
        brc = db_sda_bind_by_name(&q.sda, ":default_keyword", def, sizeof def, oradrv::ext::STR,
                                  nullptr, nullptr);
    // The indicators lie in three blocks of `rows` entries, one per column: keywords from 0,
    // parameter names from rows, values from 2 * rows.
    if (brc == 0)
        brc = db_sda_define_by_pos(&q.sda, 1, b.keywords, 64, oradrv::ext::STR, b.ind, nullptr,
                                   nullptr);
    if (brc == 0)
        brc = db_sda_define_by_pos(&q.sda, 2, b.params, 64, oradrv::ext::STR, b.ind + rows, nullptr,
                                   nullptr);
    if (brc == 0)
        brc = db_sda_define_by_pos(&q.sda, 3, b.values, valueBytes, oradrv::ext::STR,
                                   b.ind + 2 * rows, nullptr, nullptr);
    if (brc != 0) {
        dberr(conn, db_sda_oci_error(&q.sda));
        return ZE_DBMS_ERROR;
    }

    // Placed after prepare, bind and define, so a failure in those returns before the set is
    // initialised.
    rc = S_init_dbtune(info);
    if (rc != 0)
        return rc;
    info->found = 0;
    info->keyword[0] = 0;
    bool anyRow = false;
    rc = db_sda_execute_and_fetch(&q.sda, rows);
    int seen = 0;
    for (;;) {
        // Reaching the end of the rows is not an error; the batch that came with it is still to be
        // handled.
        if (rc != 0 && rc != kNoData) {
            dberr(conn, db_sda_oci_error(&q.sda));
            return rc;
        }
        // The row count is cumulative, so the size of this batch is total - seen. With 95 rows in
        // batches of 40, the totals 40, 80 and 95 give 40, 40 and 15 rows.
        int total = db_sda_get_rpc(&q.sda);
        for (int r = 0; r < total - seen && r < rows; ++r) {
            anyRow = true;
            const WCHAR* rowKeyword = b.keywords + r * 32;
            const WCHAR* param = b.params + r * 32;
            // An indicator of -1 marks a NULL column, whose buffer holds nothing of use, so an
            // empty string stands in. The step is in units: 16002 bytes make 8001.
            const WCHAR* value = b.ind[2 * rows + r] == -1 ? u"" : b.values + r * (valueBytes / 2);
            // Rows of the requested keyword fill the value slots and the default keyword's rows
            // fill the default slots, so both stay available per parameter. A request for the
            // default keyword itself fills the value slots.
            int slot = DBTUNE_SLOT_DEFAULT;
            if (upper[0] != 0 && ZES_wstrcasecmp(rowKeyword, upper) == 0) {
                info->found = 1;
                ZES_wstrncpy(info->keyword, upper, DBTUNE_NAME_UNITS - 1);
                slot = DBTUNE_SLOT_VALUE;
            }
            _DB_DbtuneFailedRow failed;
            int src = S_set_config_str(slot, rowKeyword, param, value, info, &failed);
            // A row with an unknown parameter name is logged and skipped, so it cannot block the
            // rest of the keyword. Other errors end the read.
            if (src == DB_DBTUNE_BAD_PARAMETER) {
                ZES_print_zelerr(conn->error_log, 0,
                                 "Warning: Invalid dbtune Parameter found in dbtune "
                                 "table:\n\tConfig keyword: %s\n\tParameter name: %s\n",
                                 db_ascii_narrow(rowKeyword).c_str(),
                                 db_ascii_narrow(param).c_str());
                if (value[0] != 0)
                    ZES_print_zelerr(conn->error_log, 0, "\tConfig String : %s\n",
                                     db_ascii_narrow(value).c_str());
            } else if (src != 0) {
                return src;
            }
        }
        seen = total;
        // Tested after the rows, since the last batch arrives together with this code.
        if (rc == kNoData)
            break;
        rc = db_sda_fetch(&q.sda, rows);
    }
    // Just default rows came back: the set takes the default keyword's name, while found stays 0
    // to tell the caller that its own keyword is absent. With no rows at all the name stays empty.
    if (anyRow && !info->found)
        ZES_wstrncpy(info->keyword, def, DBTUNE_NAME_UNITS - 1);
    return 0;
}

int readKeyword(_DB_ConnectionRecord* conn, DBTUNE_KEYWORD_INFO* info, const WCHAR* keyword,
                const char* defaultKeyword) {
    // Answers a repeated request from the cache, ignoring case. No row is read then, so later
    // changes to the table are not seen through a hit. An empty or null keyword goes to the table
    // again on each call.
    if (info->params != nullptr && keyword != nullptr && keyword[0] != 0 &&
        ZES_wstrcasecmp(info->keyword, keyword) == 0) {
        info->found = 1;
        return 0;
    }
    // Cleared before reading, so the name of the previous keyword cannot match while the set is
    // being replaced.
    info->found = 0;
    info->keyword[0] = 0;
    try {
        int rc = readRows(conn, info, keyword, defaultKeyword, true);
        // A failure of the long form for any reason leads to a second attempt with the short form,
        // whose result is the one returned.
        if (rc != 0)
            rc = readRows(conn, info, keyword, defaultKeyword, false);
        if (rc != 0) {
            // A part-read keyword is not kept for the next read.
            info->found = 0;
            info->keyword[0] = 0;
        }
        return rc;
    } catch (const std::bad_alloc&) {
        // An exception can come in the middle of a read too, so the name is cleared here for the
        // same reason.
        info->found = 0;
        info->keyword[0] = 0;
        return ZE_OUT_OF_SVMEM;
    }
}

} // namespace dbttab

// ---- Readers ---------------------------------------------------------------------------

int db_read_layer_config(_DB_ConnectionRecord* conn, const WCHAR* keyword,
                         DBTUNE_KEYWORD_INFO** info) {
    if (conn == nullptr || info == nullptr)
        return ZE_INVALID_POINTER;
    // The caller receives a pointer into this cache and must not free it. The next read with
    // another keyword overwrites the contents, and db_dbtune_config_free ends its life. A return
    // of 0 with found at 0 means that defaults were used.
    DbtuneConfigCaches* c = dbttab::caches(conn);
    if (c == nullptr)
        return ZE_OUT_OF_SVMEM;
    *info = &c->layer_config;
    return dbttab::readKeyword(conn, &c->layer_config, keyword, "DEFAULTS");
}

int db_read_logfile_config(_DB_ConnectionRecord* conn, const WCHAR* keyword,
                           DBTUNE_KEYWORD_INFO** info) {
    if (conn == nullptr || info == nullptr)
        return ZE_INVALID_POINTER;
    // Log files have their own cache entry, so reading one of their keywords does not displace the
    // layer keyword.
    DbtuneConfigCaches* c = dbttab::caches(conn);
    if (c == nullptr)
        return ZE_OUT_OF_SVMEM;
    *info = &c->logfile_config;
    int rc = dbttab::readKeyword(conn, &c->logfile_config, keyword, "LOGFILE_DEFAULTS");
    // For log files, falling back to the default keyword counts as success. An exact comparison
    // will do, because readRows stores the name in upper case.
    if (rc == 0 && ZES_wstrcmp(c->logfile_config.keyword, u"LOGFILE_DEFAULTS") == 0)
        c->logfile_config.found = 1;
    return rc;
}

int db_read_raster_config(_DB_ConnectionRecord* conn, const WCHAR* keyword,
                          DBTUNE_KEYWORD_INFO** info) {
    if (conn == nullptr || info == nullptr)
        return ZE_INVALID_POINTER;
    // Rasters have no implicit keyword. This returns before *info is written, so the caller's
    // pointer is unchanged.
    if (keyword == nullptr || keyword[0] == 0)
        return DB_DBTUNE_NO_KEYWORD;
    DbtuneConfigCaches* c = dbttab::caches(conn);
    if (c == nullptr)
        return ZE_OUT_OF_SVMEM;
    *info = &c->raster_config;
    int rc = dbttab::readKeyword(conn, &c->raster_config, keyword, "DEFAULTS");
    // The read worked but brought default rows or none, which is an error for rasters. *info
    // already points to the set at this point.
    if (rc == 0 && !c->raster_config.found)
        return DB_DBTUNE_KEYWORD_UNKNOWN;
    return rc;
}

void db_dbtune_config_free(_DB_ConnectionRecord* conn) {
    if (conn == nullptr || conn->dbtune_config == nullptr)
        return;
    // The contents go before the structure that holds them. Pointers handed out by the readers
    // above are invalid afterwards.
    db_dbtune_free(&conn->dbtune_config->layer_config);
    db_dbtune_free(&conn->dbtune_config->logfile_config);
    db_dbtune_free(&conn->dbtune_config->raster_config);
    ZES_free(conn->dbtune_config);
    // Back to null, so that a later read creates new caches and a second call here does nothing.
    conn->dbtune_config = nullptr;
}

int DB_read_system_tab_storage_config(_DB_ConnectionRecord* conn, const WCHAR* keyword,
                                      _DB_SystemStorageConfig* config) {
    if (conn == nullptr || config == nullptr)
        return ZE_INVALID_POINTER;
    // Zeroed first, so a keyword that is not found returns 0 with the marker at 0 and empty
    // values.
    std::memset(config, 0, sizeof *config);
    int rc = DB_instance_dbtune_table_exists(conn);
    // ZE_INVALID_COLUMN_TYPE is let through as well: the table is still read when the check
    // reports that code.
    if (rc == 0 || rc == ZE_INVALID_COLUMN_TYPE) {
        DBTUNE_KEYWORD_INFO* info = nullptr;
        rc = db_read_layer_config(conn, keyword, &info);
        if (rc == 0 && info->found) {
            config->marker = 100;
            // The order here fixes the position of each text in config->values, so it must match
            // what readers of that array expect. Thirteen ids are listed; a larger
            // ZE_DBTUNE_SYSTABLES would leave zeros at the end.
            const int32_t ids[ZE_DBTUNE_SYSTABLES] = {
                DBTUNE_B_STORAGE,
                DBTUNE_B_INDEX_USER,
                DBTUNE_B_INDEX_ROWID,
                DBTUNE_STATES_TABLE,
                DBTUNE_STATES_INDEX,
                DBTUNE_STATE_LINEAGES_TABLE,
                DBTUNE_STATE_LINEAGES_INDEX,
                DBTUNE_VERSIONS_TABLE,
                DBTUNE_VERSIONS_INDEX,
                DBTUNE_MVTABLES_MODIFIED_TABLE,
                DBTUNE_MVTABLES_MODIFIED_INDEX,
                DBTUNE_XML_INDEX_TAGS_TABLE,
                DBTUNE_XML_INDEX_TAGS_INDEX,
            };
            // The texts are copied out of the cache, so config stays usable after another keyword
            // is read.
            for (int i = 0; i < ZE_DBTUNE_SYSTABLES; ++i)
                ZES_wstrncpy(config->values[i], db_get_dbtune_str_param(info, ids[i]),
                             ZE_DBTUNE_VALUE_MAX);
        }
        return rc;
    }
    // Without a table, the storage settings come from the dbtune.zel file under ZELHOME instead.
    if (rc == ZE_TABLE_NOEXIST) {
        const char* home = ZES_getenv("ZELHOME");
        // Without the variable there is no file to try, so the table's own error code is returned.
        if (home == nullptr) {
            std::fprintf(stderr, "WARNING: ZELHOME environment variable not found.\n");
            return ZE_TABLE_NOEXIST;
        }
        try {
            std::u16string path = db_ascii_widen(home) + db_ascii_widen("/etc/dbtune.zel");
            rc = ZES_dbtuneFile_read_sysconfig(keyword, path.c_str(), config);
            if (rc != 0)
                ZES_print_zelerr(conn->error_log, 0,
                                 "ERROR: (%d) Unable to read system table storage config from "
                                 "%s\n",
                                 rc, db_ascii_narrow(path.c_str()).c_str());
            return rc;
        } catch (const std::bad_alloc&) {
            return ZE_OUT_OF_SVMEM;
        }
    }
    // Any other result of the existence check is logged and passed on, without trying the file.
    ZES_print_zelerr(conn->error_log, 0,
                     "DB_read_system_tab_storage_config() ERROR: Reading dbtune table (%d)\n", rc);
    return rc;
}

int db_read_compress_config(_DB_ConnectionRecord* conn, _DB_CompressConfig* config) {
    if (conn == nullptr || config == nullptr)
        return ZE_INVALID_POINTER;
    // With no matching row the call still returns 0, and found stays 0; callers must look at it
    // before using the segment name.
    std::memset(config, 0, sizeof *config);
    int rc = DB_instance_dbtune_table_exists(conn);
    // Stricter than the system-table reader: each nonzero code ends the call, and no file is
    // tried.
    if (rc != 0)
        return rc;
    ZE_DBTUNEKEYWORD** list = nullptr;
    int count = 0;
    // Both names are given, so the rows wanted belong to one keyword, and the first record is the
    // one to look at.
    rc = DB_dbtune_get_list(conn, u"DEFAULTS", u"COMPRESS_ROLLBACK_SEGMENT", &list, &count);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "db_read_compress_config ()                             Parameter read "
                         "ERROR: %d\n",
                         rc);
        return rc;
    }
    if (count > 0 && list[0]->num_parameters > 0) {
        ZES_wstrncpy(config->rollback_segment, list[0]->parameters[0].value, DBTUNE_NAME_UNITS - 1);
        config->found = 1;
    }
    // The list can be allocated and still have a count of 0, when no row matched; 1 is passed
    // then, so it is released too. A null list goes with 0.
    ZES_dbtunekeywordinfo_free_list(list, list != nullptr ? (count > 0 ? count : 1) : 0);
    return 0;
}

// ---- Listing ---------------------------------------------------------------------------

int DB_dbtune_get_keywords(_DB_ConnectionRecord* conn, WCHAR*** keywords, int* count) {
    // On success the caller owns the array and the names in it. The outputs are cleared right
    // after this check, so a later failure leaves null and 0.
    if (conn == nullptr || keywords == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *keywords = nullptr;
    *count = 0;
    enum { kRows = 100 };
    // Rows of 32 units follow one another without gaps, so the define call can use sizeof
    // names[0], 64 bytes, as the width of a column entry.
    WCHAR names[kRows][32];
    int16_t ind[kRows];
    try {
        std::u16string sql = db_ascii_widen("SELECT UNIQUE keyword FROM ") +
                             std::u16string(conn->instance_owner) + db_ascii_widen(".dbtune");
        dbttab::Stmt q(conn, 0, 1);
        int rc = db_sda_prepare_stmt(&q.sda, sql.c_str());
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&q.sda));
            return rc;
        }
        rc = db_sda_define_by_pos(&q.sda, 1, names, sizeof names[0], oradrv::ext::STR, ind, nullptr,
                                  nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&q.sda));
            return ZE_DBMS_ERROR;
        }
        WCHAR** out = nullptr;
        // n counts the names stored, seen the rows reported so far; they are kept apart because
        // the cleanup must cover stored names alone.
        int n = 0, seen = 0;
        rc = db_sda_execute_and_fetch(&q.sda, kRows);
        for (;;) {
            if (rc != 0 && rc != dbttab::kNoData) {
                dberr(conn, db_sda_oci_error(&q.sda));
                dbttab::freeNames(out, n);
                return rc;
            }
            int total = db_sda_get_rpc(&q.sda);
            int got = total - seen;
            if (got > 0) {
                // Grows by exactly the new batch. The result goes into a separate pointer because
                // a failed realloc leaves the old array valid, and it still has to be freed.
                WCHAR** grown = static_cast<WCHAR**>(
                    ZES_realloc(out, sizeof(WCHAR*) * static_cast<size_t>(n + got)));
                if (grown == nullptr) {
                    dbttab::freeNames(out, n);
                    return ZE_OUT_OF_SVMEM;
                }
                out = grown;
                for (int r = 0; r < got && r < kRows; ++r) {
                    out[n] = ZES_wstrdup(names[r]);
                    if (out[n] == nullptr) {
                        dbttab::freeNames(out, n);
                        return ZE_OUT_OF_SVMEM;
                    }
                    // Counted after the copy succeeded, so freeNames does not reach an unfilled
                    // entry.
                    ++n;
                }
            }
            seen = total;
            if (rc == dbttab::kNoData)
                break;
            rc = db_sda_fetch(&q.sda, kRows);
        }
        *keywords = out;
        *count = n;
        // An empty table is a success with a null array and a count of 0.
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_dbtune_get_list(_DB_ConnectionRecord* conn, const WCHAR* keyword, const WCHAR* parameter,
                       ZE_DBTUNEKEYWORD*** list, int* count) {
    // Without a keyword the whole table is listed. A returned list belongs to the caller, who
    // releases it with ZES_dbtunekeywordinfo_free_list.
    if (conn == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    *count = 0;
    WCHAR key[DBTUNE_NAME_UNITS], param[DBTUNE_NAME_UNITS];
    dbttab::upperName(conn, key, keyword);
    dbttab::upperName(conn, param, parameter);

    // One record is enough for a named keyword. For the whole table the distinct keywords are
    // counted first; their names are not needed and go at once.
    int size = 1;
    if (key[0] == 0) {
        WCHAR** names = nullptr;
        int rc = DB_dbtune_get_keywords(conn, &names, &size);
        ZES_dbtune_free_keyword_list(names, size);
        // An empty table ends here with 0, a null list and a count of 0.
        if (rc != 0 || size == 0)
            return rc;
    }
    ZE_DBTUNEKEYWORD** out = db_dbtune_list_allocate(size);
    if (out == nullptr)
        return ZE_OUT_OF_CLMEM;
    // The count given to the free calls in this function is the size rounded up to an even number:
    // 1 gives 2, 4 stays 4, 5 gives 6.
    int records = (size + 1) & ~1;

    enum { kRows = 40, kValueBytes = 16002 };
    try {
        std::u16string owner(conn->instance_owner);
        std::u16string sql;
        int binds = 0;
        // The parameter filter applies only together with a keyword; without one, the last branch
        // ignores it and reads the whole table.
        if (key[0] != 0 && param[0] != 0) {
            sql = db_ascii_widen("SELECT keyword, parameter_name, config_string FROM   ") + owner +
                  db_ascii_widen(
                      ".dbtune WHERE  keyword = :keyword  AND parameter_name = :parameter_name");
            binds = 2;
        } else if (key[0] != 0) {
            sql = db_ascii_widen("SELECT keyword, parameter_name, config_string FROM   ") + owner +
                  db_ascii_widen(".dbtune WHERE  keyword = :keyword");
            binds = 1;
        } else {
            // The order is essential: a new record starts where the keyword changes, so scattered
            // rows would give one keyword several records.
            sql = db_ascii_widen("SELECT keyword, parameter_name, config_string FROM ") + owner +
                  db_ascii_widen(".dbtune order by keyword");
        }
        // One indicator per row is enough, since just the value column is defined with them.
        dbttab::FetchBuffers b(kRows, kValueBytes, kRows);
        // Common exit for failures once the records exist: releases them, clears the outputs and
        // hands the code through.
        auto fail = [&](int rc) {
            ZES_dbtunekeywordinfo_free_list(out, records);
            *list = nullptr;
            *count = 0;
            return rc;
        };
        if (!b.complete())
            return fail(ZE_OUT_OF_SVMEM);
        dbttab::Stmt q(conn, binds, 3);
        int rc = db_sda_prepare_stmt(&q.sda, sql.c_str());
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&q.sda));
            return fail(rc);
        }
        if (binds >= 1)
            rc = db_sda_bind_by_name(&q.sda, ":keyword", key, sizeof key, oradrv::ext::STR, nullptr,
                                     nullptr);
        // The second placeholder is present only in the two-condition query; binding it for
        // another query would fail.
        if (rc == 0 && binds == 2)
            rc = db_sda_bind_by_name(&q.sda, ":parameter_name", param, sizeof param,
                                     oradrv::ext::STR, nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_define_by_pos(&q.sda, 1, b.keywords, 64, oradrv::ext::STR, nullptr, nullptr,
                                      nullptr);
        if (rc == 0)
            rc = db_sda_define_by_pos(&q.sda, 2, b.params, 64, oradrv::ext::STR, nullptr, nullptr,
                                      nullptr);
        if (rc == 0)
            rc = db_sda_define_by_pos(&q.sda, 3, b.values, kValueBytes, oradrv::ext::STR, b.ind,
                                      nullptr, nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&q.sda));
            return fail(ZE_DBMS_ERROR);
        }
        int n = 0, seen = 0;
        rc = db_sda_execute_and_fetch(&q.sda, kRows);
        for (;;) {
            if (rc != 0 && rc != dbttab::kNoData) {
                dberr(conn, db_sda_oci_error(&q.sda));
                return fail(rc);
            }
            int total = db_sda_get_rpc(&q.sda);
            for (int r = 0; r < total - seen && r < kRows; ++r) {
                const WCHAR* rowKeyword = b.keywords + r * 32;
                // Compares with the record filled last. The test for n == 0 must come first, as
                // there is no earlier record then.
                if (n == 0 || ZES_wstrcasecmp(out[n - 1]->name, rowKeyword) != 0) {
                    // More keywords than were counted (rows added since):
                    // the listing stops at the records it has.
                    if (n == size)
                        break;
                    ZES_wstrncpy(out[n]->name, rowKeyword, ZE_DBTUNE_NAME_LEN - 1);
                    ++n;
                }
                // A NULL configuration string is listed as an empty one; the parameter itself
                // still appears.
                const WCHAR* value = b.ind[r] == -1 ? u"" : b.values + r * (kValueBytes / 2);
                if (db_dbtune_list_append(out[n - 1], b.params + r * 32, value) != 0)
                    return fail(ZE_OUT_OF_SVMEM);
            }
            seen = total;
            if (rc == dbttab::kNoData)
                break;
            rc = db_sda_fetch(&q.sda, kRows);
        }
        *list = out;
        *count = n;
        // The count is that of records filled and can be below the number allocated. For a keyword
        // without rows it is 0 beside a non-null list, which the caller must still free.
        return 0;
    } catch (const std::bad_alloc&) {
        // The outputs are still null and 0 here, because they are assigned after the last step
        // that can throw.
        ZES_dbtunekeywordinfo_free_list(out, records);
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Writing ---------------------------------------------------------------------------

namespace dbttab {

// One row through a prepared insert, update or delete block (S_bind_execute).
int bindExecute(_DB_ConnectionRecord* conn, DB_SDA_DEF* stmt, const WCHAR* keyword,
                const WCHAR* parameter, const WCHAR* config, bool withString, const char* procedure,
                _DB_DbtuneFailedRow* failed) {
    // Returns 0 only if the call ran and the procedure reported no error. The bound buffers are
    // locals of this call, so a statement used for several rows is bound anew for each.
    WCHAR key[DBTUNE_NAME_UNITS], param[DBTUNE_NAME_UNITS];
    upperName(conn, key, keyword);
    upperName(conn, param, parameter);
    const WCHAR* text = config != nullptr ? config : u"";
    size_t textLen = ZES_wstrlen(text);
    // Longer strings are cut to 8000 units without a message, the length that the long form of the
    // table read can take back.
    if (textLen > 8000)
        textLen = 8000;
    std::u16string value(text, textLen);
    int32_t sqlCode = 0;
    WCHAR error[512] = {0};
    uint16_t errorLen = sizeof error;
    // An empty string is sent as NULL through the indicator, which is how Oracle stores an empty
    // string anyway. The readers turn it back into an empty one.
    int16_t errorInd = 0, valueInd = value.empty() ? -1 : 0;

    // Records the row for the caller on both failure paths. It uses the names in upper case and
    // the uncut text, limited by the size of the field; a null record is ignored.
    auto fill = [&]() {
        if (failed == nullptr)
            return;
        std::memset(failed, 0, sizeof *failed);
        ZES_wstrncpy(failed->keyword, key, DBTUNE_NAME_UNITS - 1);
        ZES_wstrncpy(failed->parameter, param, DBTUNE_NAME_UNITS - 1);
        ZES_wstrncpy(failed->config_string, text, DBTUNE_FAILED_STRING_UNITS - 1);
    };

    int rc = db_sda_bind_by_name(stmt, ":key", key, sizeof key, oradrv::ext::STR, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(stmt, ":param_name", param, sizeof param, oradrv::ext::STR,
                                 nullptr, nullptr);
    // The delete block has no :config_str placeholder, so binding one would fail. That makes five
    // binds for insert and update and four for delete.
    if (rc == 0 && withString)
        rc = db_sda_bind_by_name(stmt, ":config_str", &value[0],
                                 static_cast<int32_t>((value.size() + 1) * sizeof(WCHAR)),
                                 oradrv::ext::STR, &valueInd, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(stmt, ":sql_code", &sqlCode, sizeof sqlCode, oradrv::ext::INT,
                                 nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(stmt, ":error_string", error, sizeof error, oradrv::ext::STR,
                                 &errorInd, &errorLen);
    if (rc == 0)
        rc = db_sda_execute_stmt(stmt, 1, DB_EXEC_DEFAULT);
    // Covers failures of binding or of the call itself. Errors raised inside the procedure do not
    // show here, because the block catches them.
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(stmt));
        fill();
        return ZE_DBMS_ERROR;
    }
    // The block's own result: its exception handler puts SQLCODE here, so a successful execute
    // alone does not mean that the row was written.
    if (sqlCode == 0)
        return 0;
    std::u16string message =
        db_ascii_widen("Error executing stored procedure ") + db_ascii_widen(procedure);
    // Oracle error 1401, an inserted value too large for its column, gets the code -41 of its own.
    // SQLCODE gives exceptions as negative numbers, and both signs are accepted.
    int other = (sqlCode == 1401 || sqlCode == -1401) ? -41 : ZE_DBMS_ERROR;
    // If the message came back NULL, its length is passed as 0 so that the buffer is not read as
    // text.
    rc = db_package_call_result(conn, sqlCode, error, errorInd == -1 ? 0 : errorLen,
                                message.c_str(), other);
    fill();
    return rc;
}

std::u16string block(_DB_ConnectionRecord* conn, const char* procedure, bool withString) {
    std::u16string owner(conn->instance_owner);
    return db_ascii_widen("BEGIN /* VelZEL plsql */ ") + owner + db_ascii_widen(".dbtune_util.") +
           db_ascii_widen(procedure) +
           db_ascii_widen(withString ? " (:key,:param_name,:config_str); :sql_code := "
                                     : " (:key,:param_name); :sql_code := ") +
           owner +
           db_ascii_widen(".zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
                          ":error_string := SQLERRM; END;");
}

int prepareBlock(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, const std::u16string& text,
                 const char* who) {
    int rc = db_sda_prepare_stmt(sda, text.c_str());
    if (rc == 0)
        return 0;
    int32_t oracle = db_sda_oci_error(sda).code;
    // Oracle reports 3114 when not connected and 1092 when the instance was terminated. Both
    // become -69, which is also left in the connection's error record, since no further statement
    // can work.
    if (oracle == 3114 || oracle == 1092) {
        conn->xerr.zel_error = -69;
        return -69;
    }
    ZES_print_zelerr(conn->error_log, 0, "%s OCI oparse error.\n", who);
    return rc;
}

// Writes one keyword of the set (S_insert_dbtuneTab_data).
int insertKeyword(_DB_ConnectionRecord* conn, const WCHAR* keyword, bool migrating, int alter,
                  DBTUNE_KEYWORD_SET* set, _DB_DbtuneFailedRow* failed, bool warn) {
    std::u16string schema(conn->instance_owner);
    std::string procedure = db_ascii_narrow(schema.c_str()) + ".dbtune_util.insert_dbtune";
    // This name, with its padding, goes just into the error message that bindExecute composes; the
    // statements get theirs from block().
    procedure = std::string(46, ' ') + procedure;
    // Both statements are prepared once and reused for all parameters of the keyword. The update
    // serves rows that the insert could not add.
    Stmt ins(conn, 5, 0), upd(conn, 5, 0);
    int rc =
        prepareBlock(conn, &ins.sda, block(conn, "insert_dbtune", true), "S_insert_dbtuneTab_data");
    if (rc == 0)
        rc = prepareBlock(conn, &upd.sda, block(conn, "update_dbtune", true),
                          "S_insert_dbtuneTab_data");
    if (rc != 0)
        return rc;
    WCHAR upper[DBTUNE_NAME_UNITS];
    upperName(conn, upper, keyword);
    DBTUNE_KEYWORD_INFO* info = nullptr;
    for (int i = 0; i < set->count; ++i)
        if (ZES_wstrcasecmp(set->keywords[i].keyword, upper) == 0)
            info = &set->keywords[i];
    // A keyword that is not in the set is no error; there is nothing to write.
    if (info == nullptr)
        return 0;
    // When altering, -1 switches off the filling-in of built-in parameters, so just the parameters
    // that were set are written.
    int builtin = alter ? -1 : db_dbtune_builtin_position(upper);
    for (int i = 0; i < DBTUNE_PARAM_COUNT; ++i) {
        DBTUNE_PARAM_ENTRY& e = info->params[i];
        // Obsolete parameters are not stored. DB_dbtune_insert has had their content composed into
        // the current ones before it calls this.
        if (e.obsolete)
            continue;
        // A set value wins over a set default. When migrating, neither is used, so the parameter
        // falls to the built-in check below.
        bool fromValue = e.value_set && !migrating;
        bool fromDefault = !fromValue && e.default_set && !migrating;
        if (!fromValue && !fromDefault) {
            // Nothing was set: the parameter is written only if the keyword is built in and
            // includes it. When migrating, a parameter marked as present is skipped and a missing
            // one gets its default.
            if (builtin < 0 || !db_dbtune_builtin_has_param(builtin, e.id))
                continue;
            if (migrating && e.value_set)
                continue; // the table has the row
            if (warn)
                ZES_print_zelerr(conn->error_log, 0,
                                 "WARNING: Config parameter \"%s\" not found in keyword \"%s\". "
                                 "\n\t Inserting the default values.\n",
                                 db_ascii_narrow(e.name).c_str(), db_ascii_narrow(upper).c_str());
        }
        std::u16string text;
        // Unless the value slot was chosen, the text comes from the default slot, even if that
        // slot is not marked as set; this is how missing built-in parameters get their text.
        if (e.kind == DBTUNE_KIND_TEXT) {
            const WCHAR* s = fromValue ? e.value_str : e.default_str;
            text = s != nullptr ? s : u"";
        } else {
            double v = fromValue ? e.value_num : e.default_num;
            char number[64];
            std::string n = db_ascii_narrow(e.name);
            // Bounds and tolerances need their fraction: 0.0005 is written as "0.000500". Other
            // numbers lose it, so 10.0 becomes "10". rfind with position 0 tests for a prefix.
            if (n.rfind("SDO_UB_", 0) == 0 || n.rfind("SDO_LB_", 0) == 0 ||
                n.rfind("SDO_TOLERANCE_", 0) == 0)
                std::snprintf(number, sizeof number, "%f", v);
            else
                std::snprintf(number, sizeof number, "%d", static_cast<int>(v));
            text = db_ascii_widen(number);
        }
        // Tries the insert first and turns to the update on any failure, the usual one being that
        // the row exists already.
        rc = bindExecute(conn, &ins.sda, upper, e.name, text.c_str(), true, procedure.c_str(),
                         failed);
        if (rc != 0) {
            // The failed insert is no final result, so its row record and the connection's error
            // are cleared before the update. What remains afterwards describes the update.
            if (failed != nullptr)
                std::memset(failed, 0, sizeof *failed);
            db_clear_zel_error(conn);
            rc = bindExecute(conn, &upd.sda, upper, e.name, text.c_str(), true, procedure.c_str(),
                             failed);
        }
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "Error insert/update following data into DBTUNE table:\n\tConfig "
                             "keyword: %s\n\tParameter name: %s\n\tConfig String : %s\n",
                             db_ascii_narrow(upper).c_str(), db_ascii_narrow(e.name).c_str(),
                             db_ascii_narrow(text.c_str()).c_str());
            // Ends the whole open transaction, so uncommitted rows written earlier in the same run
            // are undone along with this one.
            db_transaction_rollback(conn);
            return rc;
        }
    }
    // Nothing is committed here; the callers commit once, after their last keyword.
    return 0;
}

} // namespace dbttab

int S_insert_dbtuneTab_data(_DB_ConnectionRecord* conn, const WCHAR* keyword, int migrating,
                            int alter, DBTUNE_KEYWORD_SET* set, _DB_DbtuneFailedRow* failed,
                            int warn) {
    if (conn == nullptr || keyword == nullptr || set == nullptr)
        return ZE_INVALID_POINTER;
    // Turns an exception from the string work into a return code. The row being written at that
    // moment is not recorded in failed.
    try {
        return dbttab::insertKeyword(conn, keyword, migrating != 0, alter, set, failed, warn != 0);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_dbtune_insert(_DB_ConnectionRecord* conn, ZE_DBTUNEKEYWORD** list, int count, int alter,
                     _DB_DbtuneFailedRow* failed) {
    // A null list is allowed with a count of 0; if alter is not set, the call then writes just the
    // built-in keywords.
    if (conn == nullptr || (list == nullptr && count > 0))
        return ZE_INVALID_POINTER;
    DBTUNE_KEYWORD_SET set{0, nullptr};
    // Releases the set on each way out of the function, including the early returns in the loops
    // and an exception.
    struct Free {
        DBTUNE_KEYWORD_SET* s;
        ~Free() { db_dbtune_set_free(s); }
    } guard{&set};
    try {
        for (int k = 0; k < count; ++k) {
            ZE_DBTUNEKEYWORD* rec = list[k];
            if (rec == nullptr)
                continue;
            int pos = db_dbtune_set_add(&set, rec->name);
            if (pos < 0)
                return pos;
            DBTUNE_KEYWORD_INFO* info = &set.keywords[pos];
            // The DEFAULTS record fills default slots and the others fill value slots, the same
            // split that readRows makes. insertKeyword writes from either.
            int slot = ZES_wstrcasecmp(rec->name, u"DEFAULTS") == 0 ? DBTUNE_SLOT_DEFAULT
                                                                    : DBTUNE_SLOT_VALUE;
            for (int p = 0; p < rec->num_parameters; ++p) {
                const ZE_DBTUNEPARAM& param = rec->parameters[p];
                int rc = S_set_config_str(slot, rec->name, param.name, param.value, info, failed);
                // Stricter than readRows, which skips such a row: an unknown parameter in the
                // request ends the call, with the failed row passed back.
                if (rc == DB_DBTUNE_BAD_PARAMETER) {
                    ZES_print_zelerr(conn->error_log, 0,
                                     "Error Invalid dbtune Parameter found in dbtune "
                                     "file:\n\tConfig keyword: %s\n\tParameter name: %s\n",
                                     db_ascii_narrow(rec->name).c_str(),
                                     db_ascii_narrow(param.name).c_str());
                    if (param.value != nullptr && param.value[0] != 0)
                        ZES_print_zelerr(conn->error_log, 0, "\tConfig String : %s\n",
                                         db_ascii_narrow(param.value).c_str());
                    return rc;
                }
                if (rc != 0)
                    return rc;
            }
            // Has to come after the record's last parameter and before the write. Only then is it
            // known which targets the record sets itself, and the write skips obsolete entries.
            int rc = db_dbtune_convert_obsolete(info);
            if (rc == 0)
                rc = S_insert_dbtuneTab_data(conn, rec->name, 0, alter, &set, failed, 0);
            if (rc != 0)
                return rc;
        }
        // A full load also writes the built-in keywords that the records lacked, with their
        // default values and a logged warning for each such parameter.
        if (!alter) {
            for (int b = 0; b < DBTUNE_BUILTIN_KEYWORDS; ++b) {
                WCHAR name[DBTUNE_NAME_UNITS] = {0};
                const char* builtin = db_dbtune_builtin_keyword(b);
                // Stops one unit short of the end, so the zeroed array keeps its terminator.
                for (int i = 0; builtin[i] != 0 && i < DBTUNE_NAME_UNITS - 1; ++i)
                    name[i] = static_cast<WCHAR>(builtin[i]);
                int before = set.count;
                int pos = db_dbtune_set_add(&set, name);
                if (pos < 0)
                    return pos;
                // Adding a name that is already in the set does not raise the count, so an
                // unchanged count shows that the keyword was written above.
                if (set.count == before)
                    continue; // the records had it
                int rc = S_insert_dbtuneTab_data(conn, name, 0, 0, &set, failed, 1);
                if (rc != 0)
                    return rc;
            }
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    // One commit for the whole request, after the last keyword has been written.
    return db_transaction_commit(conn);
}

int DB_dbtune_delete_data(_DB_ConnectionRecord* conn, const WCHAR* keyword,
                          const WCHAR* parameter) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // An empty keyword is refused before anything reaches the database. A null parameter is
    // allowed and goes to delete_dbtune as an empty name.
    if (keyword == nullptr || keyword[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    try {
        // Four binds: the two names, the result code and the error text.
        dbttab::Stmt del(conn, 4, 0);
        int rc = dbttab::prepareBlock(conn, &del.sda, dbttab::block(conn, "delete_dbtune", false),
                                      "DB_dbtune_delete_data");
        if (rc != 0)
            return rc;
        std::string procedure =
            db_ascii_narrow(conn->instance_owner) + std::string(".dbtune_util.delete_dbtune");
        // No failed row is recorded, and no commit is issued here, unlike in DB_dbtune_insert.
        return dbttab::bindExecute(conn, &del.sda, keyword, parameter, nullptr, false,
                                   procedure.c_str(), nullptr);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Upgrading -------------------------------------------------------------------------

int DB_dbtune_table_migrate(_DB_ConnectionRecord* conn, _DB_SystemStorageConfig* /*config*/,
                            _DB_DbtuneFailedRow* failed) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    std::u16string owner(conn->instance_owner);
    DBTUNE_KEYWORD_SET set{0, nullptr};
    struct Free {
        DBTUNE_KEYWORD_SET* s;
        ~Free() { db_dbtune_set_free(s); }
    } guard{&set};
    try {
        // 1-2. The configuration string becomes a character LOB.
        {
            dbttab::Stmt d(conn, 0, 1);
            std::u16string sql =
                db_ascii_widen("SELECT config_string FROM ") + owner + db_ascii_widen(".dbtune");
            int rc = db_sda_prepare_stmt(&d.sda, sql.c_str());
            DB_COLUMN_PARAMS column;
            std::memset(&column, 0, sizeof column);
            // Describes the select list without fetching, since only the column's type matters.
            if (rc == 0)
                rc = db_sda_describe_params(&d.sda, &column, 1);
            // Oracle error 942 says that the table or view does not exist, which callers get as a
            // code of its own.
            if (rc == 942)
                return ZE_TABLE_NOEXIST;
            // Positive codes come from Oracle and are translated; negative ones are already the
            // program's own.
            if (rc != 0)
                return rc > 0 ? db_oci_error_to_zel(rc) : rc;
            // A column that is a character LOB already skips the conversion, so the upgrade can be
            // run again on a converted table.
            if (column.type != oradrv::ext::CLOB) {
                // Oracle cannot change a character column to a LOB in place, so a new column is
                // added, filled, and renamed once the old one is dropped. The copy must come
                // before the drop or the strings are lost.
                const std::u16string steps[4] = {
                    db_ascii_widen(" ALTER TABLE ") + owner +
                        db_ascii_widen(".dbtune ADD              (config_string_tmp  NCLOB NULL)"),
                    db_ascii_widen("UPDATE ") + owner +
                        db_ascii_widen(
                            ".dbtune set config_string_tmp =              config_string"),
                    db_ascii_widen(" ALTER TABLE ") + owner +
                        db_ascii_widen(".dbtune DROP (config_string)"),
                    db_ascii_widen(" ALTER TABLE ") + owner +
                        db_ascii_widen(".dbtune RENAME COLUMN              config_string_tmp TO "
                                       "config_string"),
                };
                for (int i = 0; i < 4; ++i) {
                    int src = db_execute_ddlsql(conn, steps[i].c_str(), 0, i == 1 ? 1 : 3);
                    // Oracle error 1430 says that the column exists already, as after an earlier
                    // run that stopped past the first step. The work goes on, and the update fills
                    // the column again.
                    if (src == 1430 && i == 0)
                        continue;
                    if (src != 0)
                        return src > 0 ? db_oci_error_to_zel(src) : src;
                }
            }
        }
        // 3. Retired rows.
        std::u16string retire =
            db_ascii_widen("DELETE FROM ") + owner +
            db_ascii_widen(".dbtune WHERE parameter_name LIKE 'XML_TAGS_%' OR "
                           "parameter_name = 'UI_TERRAINS_TEXT' OR keyword LIKE  "
                           "'ORU_METADATA%'");
        // The result is not used: failing to delete retired rows does not stop the upgrade.
        db_execute_ddlsql(conn, retire.c_str(), 0, 2);

        // 4-5. Built-in keywords get the parameters they lack.
        enum { kRows = 100 };
        WCHAR keywords[kRows][32], params[kRows][32];
        dbttab::Stmt q(conn, 0, 2);
        // The order keeps the rows of one keyword together, so that a change of keyword means the
        // previous one is complete.
        std::u16string sql = db_ascii_widen("SELECT keyword, parameter_name FROM ") + owner +
                             db_ascii_widen(".dbtune order by keyword");
        int rc = db_sda_prepare_stmt(&q.sda, sql.c_str());
        if (rc == 0)
            rc = db_sda_define_by_pos(&q.sda, 1, keywords, sizeof keywords[0], oradrv::ext::STR,
                                      nullptr, nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_define_by_pos(&q.sda, 2, params, sizeof params[0], oradrv::ext::STR,
                                      nullptr, nullptr, nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&q.sda));
            return rc;
        }
        // Empty at the start, so the first row counts as a change of keyword; finishKeyword does
        // nothing then, as currentPos is still -1.
        WCHAR current[DBTUNE_NAME_UNITS] = {0};
        int currentPos = -1; // position in the set of the current built-in keyword
        bool seenBuiltin[DBTUNE_BUILTIN_KEYWORDS] = {};
        // Writes the parameters that the current built-in keyword lacks, using the marks set by
        // the row loop. Resetting the position means a second call cannot write them twice.
        auto finishKeyword = [&]() -> int {
            if (currentPos < 0)
                return 0;
            int r = S_insert_dbtuneTab_data(conn, current, 1, 0, &set, failed, 1);
            currentPos = -1;
            return r;
        };
        int seen = 0;
        // Rows are inserted into the same table while this query is open. Oracle's read
        // consistency keeps them out of its result, so they do not come back in later batches.
        rc = db_sda_execute_and_fetch(&q.sda, kRows);
        for (;;) {
            if (rc != 0 && rc != dbttab::kNoData) {
                dberr(conn, db_sda_oci_error(&q.sda));
                return rc;
            }
            int total = db_sda_get_rpc(&q.sda);
            for (int r = 0; r < total - seen && r < kRows; ++r) {
                if (ZES_wstrcmp(keywords[r], current) != 0) {
                    int frc = finishKeyword();
                    if (frc != 0)
                        return frc;
                    ZES_wstrncpy(current, keywords[r], DBTUNE_NAME_UNITS - 1);
                    int b = db_dbtune_builtin_position(current);
                    // For keywords that are not built in, the position stays -1, so their rows are
                    // passed over and nothing is added to them.
                    if (b >= 0) {
                        seenBuiltin[b] = true;
                        currentPos = db_dbtune_set_add(&set, current);
                        if (currentPos < 0)
                            return currentPos;
                    }
                }
                if (currentPos >= 0) {
                    DBTUNE_PARAM_ENTRY* e =
                        db_dbtune_find_param(&set.keywords[currentPos], params[r]);
                    // A mark that the row exists, not a loaded value. insertKeyword, when
                    // migrating, tests the flag and does not read the value behind it. Unknown
                    // parameter names are ignored.
                    if (e != nullptr)
                        e->value_set = 1;
                }
            }
            seen = total;
            if (rc == dbttab::kNoData)
                break;
            rc = db_sda_fetch(&q.sda, kRows);
        }
        // The last keyword has no following row to complete it, so it is finished here.
        rc = finishKeyword();
        if (rc != 0)
            return rc;
        // These keywords have no row in the table. Nothing in their sets is marked as present, so
        // their built-in parameters are all written with defaults.
        for (int b = 0; b < DBTUNE_BUILTIN_KEYWORDS; ++b) {
            if (seenBuiltin[b])
                continue;
            WCHAR name[DBTUNE_NAME_UNITS] = {0};
            const char* builtin = db_dbtune_builtin_keyword(b);
            for (int i = 0; builtin[i] != 0 && i < DBTUNE_NAME_UNITS - 1; ++i)
                name[i] = static_cast<WCHAR>(builtin[i]);
            if (db_dbtune_set_add(&set, name) < 0)
                return ZE_OUT_OF_SVMEM;
            rc = S_insert_dbtuneTab_data(conn, name, 1, 0, &set, failed, 1);
            if (rc != 0)
                return rc;
        }
        // 6. The data dictionary's attribute binary is a BLOB.
        std::u16string blob =
            db_ascii_widen("UPDATE ") + owner +
            db_ascii_widen(".dbtune SET config_string = 'BLOB' WHERE keyword = "
                           "'DATA_DICTIONARY' and parameter_name = 'ATTRIBUTE_BINARY'");
        int urc = db_execute_ddlsql(conn, blob.c_str(), 0, 2);
        // A failure here is logged as a warning and the upgrade goes on to its commit.
        if (urc != 0)
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_dbtune_table_migrate ()::\n\t Warning: Unable to update "
                             "ATTRIBUTE_BINARY value for 'DATA_DICTIONARY' to BLOB: %d\n",
                             urc);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    // Makes the row changes permanent. The column conversion does not depend on it, since Oracle
    // commits around each ALTER TABLE and a rollback could not undo it.
    return db_transaction_commit(conn);
}
