// The select statement of a layer or table query: the select list, the from
// and where clauses and the client's by clause joined into one text.
//
// The texts are allocated once per query, sized from the query's counts and
// the lengths of the client's texts, and written through fixed SQL string
// builders over them: a piece that would not fit fails instead of running
// past the buffer.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dberror.h"
#include "dblayer_io.h"
#include "dblog_io.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbspat_io.h"
#include "dbstate_select.h"
#include "dbstgeom_feat.h"
#include "dbstream.h"
#include "dbutil.h"
#include "dbvquery.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zeldb_catalog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

// Per-column, per-table and fixed room of the three texts (units).
enum {
    SELECT_PER_COLUMN = 262,
    SELECT_FIXED = 279,
    FROM_PER_TABLE = 228,
    FROM_FIXED = 7,
    FROM_KEYSET = 256,
    WHERE_EMPTY = 10,
    WHERE_PER_TABLE = 10,
    WHERE_PER_BIND = 7, // " ?" grows to " :i32767" at most
    WHERE_FIXED = 10,
    WHERE_KEYSET = 128,
    FROM_LOGFILE = 232,
    WHERE_LOGFILE = 341,
};

size_t wlen(const WCHAR* s) {
    return s != nullptr ? ZES_wstrlen(s) : 0;
}

// A text of `units` units (terminator included) with a fixed builder over
// it; null without memory.
WCHAR* newText(size_t units, SQLStringBuilder* builder) {
    WCHAR* text = static_cast<WCHAR*>(std::calloc(units + 1, sizeof(WCHAR)));
    if (text != nullptr)
        db_SQLstring_init_fixed(builder, text, static_cast<uint32_t>((units + 1) * sizeof(WCHAR)));
    return text;
}

// An append that fails keeps its code: 0, -12 or -250.
struct Writer {
    SQLStringBuilder* b;
    int rc = 0;
    Writer& operator<<(const char* s) {
        if (rc == 0)
            rc = db_SQLstring_concat(b, s);
        return *this;
    }
    Writer& operator<<(const WCHAR* s) {
        if (rc == 0)
            rc = db_SQLstring_concatW(b, s);
        return *this;
    }
};

// The last ", " (or ",") of a list becomes blank.
void blankLastComma(WCHAR* text) {
    WCHAR* comma = ZES_wstrrchr(text, u',');
    if (comma != nullptr) {
        bool tail = true;
        for (WCHAR* p = comma + 1; *p != 0; ++p)
            if (*p != u' ')
                tail = false;
        if (tail)
            *comma = u' ';
    }
}

// The first blank or tab of a construct's table outside a quoted name (the
// end of the name), or npos.
size_t nameEnd(const std::u16string& t) {
    bool quoted = false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == u'"')
            quoted = !quoted;
        else if (!quoted && (t[i] == u' ' || t[i] == u'\t'))
            return i;
    }
    return std::u16string::npos;
}

// The name of a construct's table without its alias.
std::u16string lookupName(const WCHAR* table) {
    std::u16string t = table != nullptr ? table : u"";
    const size_t end = nameEnd(t);
    return end == std::u16string::npos ? t : t.substr(0, end);
}

// The alias of a construct's table (the name after the blanks), or empty.
std::u16string tableAlias(const WCHAR* table) {
    std::u16string t = table != nullptr ? table : u"";
    const size_t end = nameEnd(t);
    if (end == std::u16string::npos)
        return std::u16string();
    const size_t start = t.find_first_not_of(u" \t", end);
    if (start == std::u16string::npos)
        return std::u16string();
    const size_t stop = nameEnd(t.substr(start));
    return t.substr(start, stop);
}

void freeText(WCHAR*& text) {
    std::free(text);
    text = nullptr;
}

// The client's where clause without its leading blanks and tabs and its
// own leading keyword WHERE.
const WCHAR* clientWhere(const WCHAR* where) {
    if (where == nullptr)
        return u"";
    while (*where == u' ' || *where == u'\t')
        ++where;
    if (ZES_wstrncasecmp(where, u"where", 5) == 0 &&
        (where[5] == u' ' || where[5] == u'\t' || where[5] == u'\n' || where[5] == u'(')) {
        where += 5;
        while (*where == u' ' || *where == u'\t' || *where == u'\n')
            ++where;
    }
    return where;
}

bool isBlankText(const WCHAR* s) {
    if (s == nullptr)
        return true;
    for (; *s != 0; ++s)
        if (*s != u' ' && *s != u'\t' && *s != u'\n' && *s != u'\r')
            return false;
    return true;
}

// The versioned entry of a construct's table, or -1.
int32_t versionedEntry(_DB_StreamRecord* stream, const _DB_StateSelect* state, const WCHAR* name) {
    if (!db_state_select_is_versioned(state))
        return -1;
    WCHAR owner[DB_OWNER_UNITS] = {0};
    WCHAR table[DB_TABLE_UNITS] = {0};
    const std::u16string bare = lookupName(name);
    if (DB_table_parse_name(stream->conn, bare.c_str(), nullptr, owner, table) != 0)
        return -1;
    return db_state_select_entry_of(stream->conn, state, owner, table);
}

// A condition with the shape attributes of an ST_GEOMETRY or SDO_GEOMETRY
// layer reached as the query can reach them: through the layer's table, or
// as the columns of its versioned subquery. The layer is the stream's, else
// that of the query's one table (looked up only for a condition that names
// a shape attribute).
std::u16string shapeAttributesReached(_DB_StreamRecord* stream, const ZE_SQL_CONSTRUCTW* construct,
                                      const _DB_StateSelect* state, const std::u16string& where) {
    const _ZE_LayerRecord* layer = stream->layer;
    if (layer == nullptr && construct != nullptr && construct->num_tables == 1) {
        std::u16string upper = where;
        for (char16_t& c : upper)
            c = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        bool names = false;
        for (const char16_t* a :
             {u".NUMOFPTS", u".ENTITY", u".EMIN", u".EMAX", u"_MEASURE", u".AREA", u".LEN"})
            names = names || upper.find(a) != std::u16string::npos;
        if (!names)
            return where;
        _ZE_LayerRecord* found = nullptr;
        const std::u16string name = lookupName(construct->tables[0]);
        if (DB_layer_get_info_by_table_name(stream->conn, stream, name.c_str(), nullptr, nullptr,
                                            &found) == 0)
            layer = found;
        db_clear_zel_error(stream->conn);
    }
    if (layer == nullptr)
        return where;
    std::u16string alias;
    if (db_state_select_is_versioned(state)) {
        const int32_t entry =
            db_state_select_entry_of(stream->conn, state, layer->owner, layer->table);
        if (entry < 0 || state->tables[entry].alias == nullptr)
            return where;
        alias = state->tables[entry].alias;
    }
    return db_spatialtype_parse_where_clause(layer, where, alias);
}

// The state-select subqueries of the construct's versioned tables, by
// table (empty for a table that is not versioned): 0 or the failure.
int versionSources(_DB_StreamRecord* stream, const ZE_SQL_CONSTRUCTW* construct,
                   const _DB_StateSelect* state, std::vector<std::u16string>* out) {
    out->assign(static_cast<size_t>(construct->num_tables), std::u16string());
    if (!db_state_select_is_versioned(state))
        return 0;
    // A key set on a versioned table restricts the rows inside its subquery.
    stream->keyset_table_index = -1;
    if (stream->keyset != nullptr && stream->keyset_id > 0) {
        WCHAR owner[DB_OWNER_UNITS] = {0};
        WCHAR table[DB_TABLE_UNITS] = {0};
        WCHAR column[DB_OWNER_UNITS] = {0};
        const ZE_KEYSET_PARAMS* k = stream->keyset;
        const int prc =
            k->target_table[0] != 0
                ? DB_table_parse_name(stream->conn, k->target_table, nullptr, owner, table)
                : db_parse_column_name(stream->conn, k->target_column, stream->conn->session_user,
                                       nullptr, owner, table, column);
        if (prc == 0 && table[0] != 0)
            stream->keyset_table_index =
                db_state_select_entry_of(stream->conn, state, owner, table);
    }
    for (LONG i = 0; i < construct->num_tables; ++i) {
        const int32_t entry = versionedEntry(stream, state, construct->tables[i]);
        if (entry < 0)
            continue;
        // The lineage texts with bind names for the query's one table, or
        // for the layer's.
        bool lineages = construct->num_tables == 1;
        if (!lineages && stream->layer != nullptr) {
            WCHAR owner[DB_OWNER_UNITS] = {0};
            WCHAR table[DB_TABLE_UNITS] = {0};
            DB_table_parse_name(stream->conn, lookupName(construct->tables[i]).c_str(), nullptr,
                                owner, table);
            lineages = ZES_wstrcasecmp(owner, stream->layer->owner) == 0 &&
                       ZES_wstrcasecmp(table, stream->layer->table) == 0;
        }
        WCHAR* text = nullptr;
        const int rc = S_make_version_table_source(stream, state, entry, lineages, nullptr, &text);
        if (rc == 0)
            (*out)[static_cast<size_t>(i)] = text != nullptr ? text : u"";
        std::free(text);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// A client's text with its references to versioned tables naming their
// subqueries' aliases (the text as it is when nothing is versioned).
int versionedText(_DB_StreamRecord* stream, const _DB_StateSelect* state, const WCHAR* text,
                  std::u16string* out) {
    *out = text != nullptr ? text : u"";
    if (!db_state_select_is_versioned(state) || out->empty())
        return 0;
    WCHAR* copy = static_cast<WCHAR*>(std::malloc((out->size() + 1) * sizeof(WCHAR)));
    if (copy == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(copy, out->c_str(), (out->size() + 1) * sizeof(WCHAR));
    const int rc = db_parse_user_clause(stream->conn, &copy, state, stream->conn->session_user);
    if (rc == 0)
        *out = copy;
    std::free(copy);
    return rc;
}

enum {
    DB_ROWLOCK_LOCK_ON_FETCH = 0x01,
    DB_ROWLOCK_UNLOCK_ON_FETCH = 0x08,
    DB_ROWLOCK_RETURN_MINE = 0x20,
    DB_ROWLOCK_RETURN_OTHERS = 0x40,
    DB_ROWLOCK_RETURN_UNLOCKED = 0x80,
    DB_ROWLOCK_RETURN_ANY = 0xE0,
    ROWLOCK_FILTER_UNITS = 591 + 592 + 542,
};

// The row-lock filter's room: its texts, the names three times each and
// the user name with every quote doubled.
size_t rowLockFilterUnits(const _DB_StreamRecord* stream) {
    const WCHAR* user = stream->conn != nullptr ? stream->conn->session_user : u"";
    return ROWLOCK_FILTER_UNITS +
           3 * (wlen(stream->rowlock_table) + wlen(stream->rowlock_queried_table) +
                wlen(stream->rowlock_rowid_column)) +
           4 * wlen(user);
}

// True when owner.table names the locked table.
bool lockedTableNamed(const _DB_StreamRecord* stream, const WCHAR* owner, const WCHAR* table) {
    std::u16string name = owner != nullptr ? owner : u"";
    name += u".";
    name += table != nullptr ? table : u"";
    return ZES_wstrcasecmp(name.c_str(), stream->rowlock_queried_table) == 0;
}

// The rows kept by their lock state: locked by the current user (0x20), by
// others (0x40), by anybody (both), or by nobody (0x80); the user's name is
// a literal with its quotes doubled.
void writeRowLockFilter(const _DB_StreamRecord* stream, bool after_condition, Writer& w) {
    const int mask = stream->rowlock_mask;
    const WCHAR* lock_table = stream->rowlock_table;
    const WCHAR* table = stream->rowlock_queried_table;
    const WCHAR* rowid = stream->rowlock_rowid_column;
    std::u16string user = stream->conn != nullptr ? stream->conn->session_user : u"";
    for (size_t at = user.find(u'\''); at != std::u16string::npos; at = user.find(u'\'', at + 2))
        user.insert(at, 1, u'\'');
    w << (after_condition ? " AND (" : " WHERE (");
    bool condition = false;
    if ((mask & DB_ROWLOCK_RETURN_MINE) && (mask & DB_ROWLOCK_RETURN_OTHERS)) {
        w << " (EXISTS (SELECT row_id FROM " << lock_table << " WHERE row_id = " << table << "."
          << rowid << "))";
        condition = true;
    } else {
        if (mask & DB_ROWLOCK_RETURN_MINE) {
            w << " (EXISTS (SELECT row_id FROM " << lock_table << " WHERE row_id = " << table << "."
              << rowid << " AND user_name = '" << user.c_str() << "'))";
            condition = true;
        }
        if (mask & DB_ROWLOCK_RETURN_OTHERS) {
            w << (condition ? " OR" : "") << " (EXISTS (SELECT row_id FROM " << lock_table
              << " WHERE row_id = " << table << "." << rowid << " AND user_name <> '"
              << user.c_str() << "'))";
            condition = true;
        }
    }
    if (mask & DB_ROWLOCK_RETURN_UNLOCKED)
        w << (condition ? " OR" : "") << " (NOT EXISTS (SELECT row_id FROM " << lock_table
          << " WHERE row_id = " << table << "." << rowid << "))";
    w << " )";
}

// The room of the "*" of a log-file query over several tables, which lists
// each table's columns.
size_t logStarUnits(const ZE_SQL_CONSTRUCTW* construct, const _ZE_LogFile* log_file) {
    return log_file != nullptr && construct->num_tables > 1
               ? static_cast<size_t>(construct->num_tables) * FROM_PER_TABLE
               : 0;
}

} // namespace

// ---- Columns ----------------------------------------------------------------------------

int S_compare_column_to_zel_names(_DB_ConnectionRecord*, const WCHAR* table, const WCHAR* column,
                                  int, const WCHAR* alias, SQLStringBuilder* select) {
    static const char16_t* const kFeatureNames[] = {
        u"FID", u"AREA", u"LEN", u"ENTITY", u"POINTS", u"NUMOFPTS", u"SP_FID", u"GX", u"GY"};
    const WCHAR* qualifier = alias != nullptr && alias[0] != 0 ? alias : table;
    Writer w{select};
    const size_t n = wlen(column);
    if (n > 0) {
        for (const char16_t* name : kFeatureNames) {
            if (n <= ZES_wstrlen(name) &&
                ZES_wstrncasecmp(column, name, static_cast<int>(n)) == 0) {
                w << qualifier << u"." << column << ", ";
                return w.rc;
            }
        }
    }
    if (n == 1 && column[0] == u'*')
        w << qualifier << ".*, ";
    else
        w << column << ", ";
    return w.rc;
}

int S_make_select_statement(_DB_StreamRecord* stream, long column_count, WCHAR** columns,
                            const ZE_SQL_CONSTRUCTW* construct, const _DB_StateSelect* state,
                            int* shape_selected, int, WCHAR*, long, WCHAR*, WCHAR*, WCHAR*, int,
                            const _ZE_LayerRecord*, const _ZE_LogFile* log_file) {
    if (stream == nullptr || stream->select_text == nullptr || construct == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = stream->conn;
    // The select text was sized by the caller; write it anew.
    const size_t units = SELECT_FIXED + static_cast<size_t>(column_count) * SELECT_PER_COLUMN +
                         logStarUnits(construct, log_file);
    SQLStringBuilder b;
    db_SQLstring_init_fixed(&b, stream->select_text,
                            static_cast<uint32_t>((units + 1) * sizeof(WCHAR)));
    Writer w{&b};
    w << "SELECT ";
    if (shape_selected != nullptr)
        *shape_selected = 0;
    // Locks taken or released on fetch need the row id of each row.
    const bool rowid_wanted =
        stream->rowlock_names_set != 0 &&
        (stream->rowlock_mask & (DB_ROWLOCK_LOCK_ON_FETCH | DB_ROWLOCK_UNLOCK_ON_FETCH)) != 0;
    bool rowid_present = false;
    for (long i = 0; i < column_count && w.rc == 0; ++i) {
        const WCHAR* column = columns[i];
        WCHAR owner[DB_OWNER_UNITS] = {0};
        WCHAR table[DB_TABLE_UNITS] = {0};
        WCHAR name[DB_OWNER_UNITS] = {0};
        db_parse_column_name(conn, column, conn != nullptr ? conn->session_user : u"", nullptr,
                             owner, table, name);
        // The row-id pseudo column names a layer's row id: the table road
        // has no layer to give one.
        if (ZES_wstrcmp(name, u"ZE_ROW_ID") == 0)
            return DB_ROW_ID_UNRESOLVED;
        if (rowid_wanted && ZES_wstrcasecmp(name, stream->rowlock_rowid_column) == 0 &&
            (table[0] == 0 || lockedTableNamed(stream, owner, table)))
            rowid_present = true;
        if (construct->num_tables > 1 && log_file != nullptr && ZES_wstrcmp(column, u"*") == 0) {
            // Every column of the query's tables, not those of the log
            // file's rows.
            for (LONG t = 0; t < construct->num_tables; ++t) {
                WCHAR o[DB_OWNER_UNITS] = {0};
                WCHAR n[DB_TABLE_UNITS] = {0};
                DB_table_parse_name(conn, lookupName(construct->tables[t]).c_str(), nullptr, o, n);
                const int32_t entry = versionedEntry(stream, state, construct->tables[t]);
                if (entry >= 0)
                    w << state->tables[entry].alias << ".*, ";
                else
                    w << o << "." << n << ".*, ";
            }
        } else if (construct->num_tables > 1 || table[0] != 0) {
            // A versioned table's columns are its subquery's.
            std::u16string named;
            const int rc = versionedText(stream, state, column, &named);
            if (rc != 0)
                return rc;
            w << named.c_str() << ", ";
        } else {
            const std::u16string first = lookupName(construct->tables[0]);
            std::u16string alias = tableAlias(construct->tables[0]);
            const int32_t entry = versionedEntry(stream, state, construct->tables[0]);
            if (entry >= 0)
                alias = state->tables[entry].alias;
            const int rc =
                S_compare_column_to_zel_names(conn, first.c_str(), column, 0, alias.c_str(), &b);
            if (rc != 0)
                return rc == DB_SQLSTRING_TOO_LONG ? ZE_OUT_OF_SVMEM : rc;
        }
    }
    if (rowid_wanted && !rowid_present)
        w << stream->rowlock_rowid_column << ", ";
    if (w.rc != 0)
        return w.rc == DB_SQLSTRING_TOO_LONG ? ZE_OUT_OF_SVMEM : w.rc;
    stream->selects_spatial_column = 0;
    db_set_query_plan(stream);
    blankLastComma(stream->select_text);
    return 0;
}

// ---- The rows of a log file -------------------------------------------------------------

namespace {

// Whether the selection restricts the log file's rows inside the subquery
// of the versioned table the log file belongs to (the query then joins
// nothing of its own for it).
bool logInSelection(const _DB_StateSelect* state, const _ZE_LogFile* log) {
    if (log == nullptr || !db_state_select_is_versioned(state) || state->log_file == nullptr ||
        state->log_file->registration_id != log->registration_id)
        return false;
    for (int32_t i = 0; i < state->table_count; ++i)
        if (state->tables[i].registration_id == log->registration_id)
            return true;
    return false;
}

// The bounds of the from element of a log file's rows.
constexpr char16_t kLogElementStart[] = u" (SELECT DISTINCT zel_row_id FROM ";
constexpr char16_t kLogElementEnd[] = u" ) LF_,";

// The log file's data table as the query reads it: the shared one of the
// log file's owner (its data owner, else the owner its name gives).
std::u16string logDataTable(_DB_ConnectionRecord* conn, const _ZE_LogFile* log) {
    WCHAR owner[DB_OWNER_UNITS] = {0};
    WCHAR name[DB_TABLE_UNITS] = {0};
    if (log->logfile_data_owner[0] != 0)
        ZES_wstrncpy(owner, log->logfile_data_owner, DB_OWNER_UNITS - 1);
    else if (DB_table_parse_name(conn, log->logfile_name, nullptr, owner, name) != 0)
        ZES_wstrncpy(owner, conn->session_user, DB_OWNER_UNITS - 1);
    WCHAR data[DB_NAME_OUT_UNITS] = {0};
    db_make_logfile_data_table_name(conn, log, owner, data);
    return data;
}

// The from element of the log file's ids: " (SELECT DISTINCT zel_row_id
// FROM <data> [WHERE <data>.logfile_data_id = :lf_data_id ]) LF_,". A data
// table of its own holds this log file's ids alone; otherwise the data id
// is left pending on the connection for the statement's binds.
std::u16string logFromElement(_DB_ConnectionRecord* conn, const _ZE_LogFile* log) {
    const std::u16string data = logDataTable(conn, log);
    std::u16string text = kLogElementStart + data + u" ";
    if ((log->flags & DB_LOG_FLAG_STANDALONE) == 0) {
        text += u" WHERE " + data + u".logfile_data_id = :lf_data_id ";
        conn->lf_data_bind_pending = 1;
        conn->lf_data_id = log->logfile_data_id;
    }
    return text + kLogElementEnd;
}

// The column of the log file's target its ids are joined to, qualified as
// the query names the table (the alias of a versioned table's subquery):
// a layer's feature ids in its spatial column (the log file's own, else the
// layer's), a table's row ids in its registered row-id column, the third
// kind's in its target column.
std::u16string logJoinColumn(_DB_StreamRecord* stream, const _DB_StateSelect* state,
                             const _ZE_LogFile* log) {
    WCHAR owner[DB_OWNER_UNITS] = {0};
    WCHAR table[DB_TABLE_UNITS] = {0};
    DB_table_parse_name(stream->conn, log->table_name, nullptr, owner, table);
    std::u16string qualified = std::u16string(owner) + u"." + table;
    const int32_t entry = db_state_select_entry_of(stream->conn, state, owner, table);
    if (entry >= 0 && state->tables[entry].alias != nullptr)
        qualified = state->tables[entry].alias;
    const WCHAR* column = log->registration.rowid_column;
    // A layer keeping its shapes in the rows has no feature ids: its log
    // holds the row ids.
    _ZE_LayerRecord* layer = stream->layer;
    if ((log->flags & DB_LOG_FLAG_LAYER) != 0 && layer == nullptr && log->layer_id > 0 &&
        DB_layer_get_info(stream->conn, nullptr, log->layer_id, &layer) != 0) {
        layer = nullptr;
        db_clear_zel_error(stream->conn);
    }
    const bool in_rows = (log->flags & DB_LOG_FLAG_LAYER) != 0 && layer != nullptr &&
                         (layer->eflags & (DB_LAYER_STORAGE_SQLTYPE | DB_LAYER_STORAGE_SDO)) != 0 &&
                         column[0] != 0;
    if ((log->flags & (DB_LOG_FLAG_LAYER | DB_LOG_FLAG_COLUMN)) != 0 && !in_rows) {
        if (log->spatial_column[0] != 0)
            column = log->spatial_column;
        else if (stream->layer != nullptr)
            column = stream->layer->spatial_column;
    }
    return qualified + u"." + column;
}

} // namespace

int db_stream_check_log_file(_DB_StreamRecord* stream, const _ZE_LogFile* log) {
    if (stream == nullptr || log == nullptr)
        return ZE_INVALID_POINTER;
    const ZE_SQL_CONSTRUCTW* construct = stream->queryinfo->construct;
    WCHAR owner[DB_OWNER_UNITS] = {0};
    WCHAR table[DB_TABLE_UNITS] = {0};
    if (DB_table_parse_name(stream->conn, log->table_name, nullptr, owner, table) != 0)
        return DB_LOG_TABLE_MISMATCH;
    bool found = false;
    for (LONG i = 0; i < construct->num_tables && !found; ++i) {
        WCHAR o[DB_OWNER_UNITS] = {0};
        WCHAR t[DB_TABLE_UNITS] = {0};
        found = DB_table_parse_name(stream->conn, lookupName(construct->tables[i]).c_str(), nullptr,
                                    o, t) == 0 &&
                ZES_wstrcasecmp(o, owner) == 0 && ZES_wstrcasecmp(t, table) == 0;
    }
    if (!found)
        return DB_LOG_TABLE_MISMATCH;
    // The names the statement gives the log file's target must be names.
    const WCHAR* column = log->registration.rowid_column;
    if ((log->flags & (DB_LOG_FLAG_LAYER | DB_LOG_FLAG_COLUMN)) != 0 && log->spatial_column[0] != 0)
        column = log->spatial_column;
    if ((column[0] != 0 && db_check_query_name(column, 1) != 0) ||
        db_check_query_table(log->table_name) != 0)
        return DB_SQL_SYNTAX;
    if ((log->flags & (DB_LOG_FLAG_LAYER | DB_LOG_FLAG_COLUMN)) == 0 && column[0] == 0)
        return DB_LOG_NO_ROW_ID;
    return 0;
}

void db_from_text_log_element(const WCHAR* from_text, const WCHAR** element, size_t* units) {
    *element = from_text;
    *units = 0;
    const std::u16string text = from_text != nullptr ? from_text : u"";
    const std::u16string start = std::u16string(u"FROM ") + kLogElementStart;
    if (text.compare(0, start.size(), start) != 0)
        return;
    const size_t end = text.find(kLogElementEnd);
    if (end == std::u16string::npos)
        return;
    *element = from_text + 5;
    *units = end + std::char_traits<char16_t>::length(kLogElementEnd) - 5;
}

// ---- From and where ----------------------------------------------------------------------

int S_make_from_clause(_DB_StreamRecord* stream, const ZE_SQL_CONSTRUCTW* construct,
                       const _DB_StateSelect* state, int, WCHAR*, _ZE_LogFile* log_file,
                       WCHAR* from_text, long) {
    if (stream == nullptr || construct == nullptr || from_text == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = stream->conn;
    // A versioned table is read through its state-select subquery.
    std::vector<std::u16string> sources;
    const int vrc = versionSources(stream, construct, state, &sources);
    if (vrc != 0)
        return vrc;
    size_t units = FROM_FIXED + static_cast<size_t>(construct->num_tables) * FROM_PER_TABLE;
    for (const std::u16string& v : sources)
        units += v.size() + 2;
    if (stream->keyset != nullptr && stream->keyset_id > 0)
        units += FROM_KEYSET;
    const std::u16string log = log_file != nullptr && !logInSelection(state, log_file)
                                   ? logFromElement(conn, log_file)
                                   : std::u16string();
    units += log.empty() ? 0 : FROM_LOGFILE + log.size();
    SQLStringBuilder b;
    db_SQLstring_init_fixed(&b, from_text, static_cast<uint32_t>((units + 1) * sizeof(WCHAR)));
    Writer w{&b};
    w << "FROM ";
    stream->feature_table_in_from = 0;
    w << log.c_str();
    if (stream->keyset != nullptr && stream->keyset_id > 0 && stream->keyset_table_index < 0) {
        WCHAR keyset_table[DB_NAME_OUT_UNITS] = {0};
        db_make_keyset_table_name(conn, nullptr, keyset_table);
        w << " (SELECT " << stream->keyset->keyset_column << " FROM " << keyset_table
          << " WHERE keyset_id = :keyset_id) KS,";
    }
    for (LONG i = 0; i < construct->num_tables && w.rc == 0; ++i) {
        WCHAR owner[DB_OWNER_UNITS] = {0};
        WCHAR table[DB_TABLE_UNITS] = {0};
        const std::u16string& source = sources[static_cast<size_t>(i)];
        if (!source.empty()) {
            w << " " << source.c_str() << ",";
            continue;
        }
        // The layer's feature table, named as F<n> or by the spatial
        // column's name, is listed under the spatial column's name, which
        // the condition qualifies its columns with (SHAPE.FID).
        WCHAR feature[DB_NAME_OUT_UNITS] = {0};
        if (db_stream_names_feature_table(stream, construct->tables[i], feature,
                                          DB_NAME_OUT_UNITS)) {
            w << " " << feature << " " << stream->layer->spatial_column << ",";
            stream->feature_table_in_from = 1;
            continue;
        }
        DB_table_parse_name(conn, construct->tables[i], nullptr, owner, table);
        w << " " << owner << "." << table << ",";
    }
    if (w.rc != 0)
        return w.rc == DB_SQLSTRING_TOO_LONG ? ZE_OUT_OF_SVMEM : w.rc;
    blankLastComma(from_text);
    return 0;
}

std::u16string db_query_table_alias(const WCHAR* table) {
    return tableAlias(table);
}

bool db_stream_names_feature_table(_DB_StreamRecord* stream, const WCHAR* name, WCHAR* feature,
                                   int units) {
    const _ZE_LayerRecord* layer = stream != nullptr ? stream->layer : nullptr;
    if (layer == nullptr || name == nullptr ||
        !db_layer_storage_is_engine(db_layer_storage_of_flags(layer->eflags)) ||
        db_make_feature_table_name(stream->conn, layer->layer_id, feature, units) != 0)
        return false;
    const std::u16string bare = lookupName(name);
    if (tableAlias(name).empty() && ZES_wstrcasecmp(bare.c_str(), layer->spatial_column) == 0)
        return true;
    WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
    WCHAR fowner[DB_OWNER_UNITS] = {0}, ftable[DB_TABLE_UNITS] = {0};
    return DB_table_parse_name(stream->conn, bare.c_str(), nullptr, owner, table) == 0 &&
           DB_table_parse_name(stream->conn, feature, nullptr, fowner, ftable) == 0 &&
           ZES_wstrcasecmp(owner, fowner) == 0 && ZES_wstrcasecmp(table, ftable) == 0;
}

int db_regenerate_from_clause(_DB_StreamRecord* stream, const ZE_SQL_CONSTRUCTW* construct,
                              const _DB_StateSelect* state, int log_query, WCHAR* log_owner,
                              _ZE_LogFile* log_file, WCHAR* from_text, void*,
                              long add_feature_table) {
    return S_make_from_clause(stream, construct, state, log_query, log_owner, log_file, from_text,
                              add_feature_table);
}

int S_make_where_clause(_DB_StreamRecord* stream, const ZE_SQL_CONSTRUCTW* construct,
                        const _DB_StateSelect* state, _ZE_LogFile* log_file, int row_lock_filter) {
    if (stream == nullptr || construct == nullptr || stream->where_text == nullptr)
        return ZE_INVALID_POINTER;
    // A versioned query's condition names the subqueries' aliases.
    std::u16string named;
    int vrc = versionedText(stream, state, clientWhere(construct->where), &named);
    if (vrc != 0)
        return vrc;
    // An ST_GEOMETRY layer's shape attributes are reached through its table
    // or its versioned subquery.
    named = shapeAttributesReached(stream, construct, state, named);
    const WCHAR* where = named.c_str();
    const int params = stream->queryinfo != nullptr ? stream->queryinfo->num_parameters : 0;
    size_t units = WHERE_EMPTY;
    if (!isBlankText(where))
        units = static_cast<size_t>(params) * WHERE_PER_BIND + wlen(where) +
                static_cast<size_t>(construct->num_tables) * WHERE_PER_TABLE + WHERE_FIXED;
    if (stream->keyset != nullptr && stream->keyset_id > 0)
        units += WHERE_KEYSET;
    if (row_lock_filter)
        units += rowLockFilterUnits(stream);
    const std::u16string log = log_file != nullptr && !logInSelection(state, log_file)
                                   ? logJoinColumn(stream, state, log_file)
                                   : std::u16string();
    units += log.empty() ? 0 : WHERE_LOGFILE + log.size();
    SQLStringBuilder b;
    db_SQLstring_init_fixed(&b, stream->where_text,
                            static_cast<uint32_t>((units + 1) * sizeof(WCHAR)));
    Writer w{&b};
    if (!isBlankText(where)) {
        // The client's condition stays inside its own parentheses: it must
        // not be able to leave them.
        int rc = db_check_user_clause(where);
        if (rc != 0)
            return rc;
        // Each marker of the condition names one of the query's parameters,
        // in order: a marker without a parameter, or a parameter without a
        // marker, could not be bound.
        if (db_bind_parameter_check(where) != params)
            return ZE_INVALID_PARAM_VALUE;
        WCHAR* converted = nullptr;
        if (params > 0 && (rc = db_stream_check_input_binds(stream, where, &converted)) != 0)
            return rc;
        w << (params > 0 ? " where (" : " WHERE (") << (converted != nullptr ? converted : where)
          << ")";
        std::free(converted);
    } else if (params > 0) {
        return ZE_INVALID_PARAM_VALUE; // parameters without a condition to take them
    }
    if (!log.empty())
        w << (b.used > 0 ? " AND " : " WHERE ") << " (LF_.zel_row_id = " << log.c_str() << ")";
    if (stream->keyset != nullptr && stream->keyset_id > 0 && stream->keyset_table_index < 0) {
        w << (b.used > 0 ? " AND " : " WHERE ") << " (KS." << stream->keyset->keyset_column << " = "
          << stream->keyset->target_column << ") ";
    }
    if (row_lock_filter)
        writeRowLockFilter(stream, b.used > 0, w);
    if (w.rc != 0)
        return w.rc == DB_SQLSTRING_TOO_LONG ? ZE_OUT_OF_SVMEM : w.rc;
    return 0;
}

// ---- The entity condition --------------------------------------------------------------

int S_get_binary_entity_string(long mask, const WCHAR* entity_column, char* condition) {
    static const struct {
        long bit;
        int value;
    } kTypes[] = {{0x2, 1}, {0x4, 2}, {0x8, 4}, {0x10, 8}};
    const long kMultipart = 0x40000;
    if (condition == nullptr)
        return ZE_INVALID_POINTER;
    condition[0] = '\0';
    std::string column;
    for (const WCHAR* p = entity_column; p != nullptr && *p != 0; ++p)
        column += static_cast<char>(*p < 0x80 ? *p : '?');
    std::string text;
    auto add = [&](int value) {
        if (text.empty())
            text = column + " = " + std::to_string(value) + " ";
        else
            text += "OR " + column + " = " + std::to_string(value) + " ";
    };
    for (const auto& t : kTypes) {
        if (!(mask & t.bit))
            continue;
        add(t.value);
        if (mask & kMultipart)
            add(t.value + 256);
    }
    std::memcpy(condition, text.c_str(), text.size() + 1);
    return 0;
}

int db_get_entity_type_string(_DB_StreamRecord* stream, char* condition) {
    if (stream == nullptr || stream->queryinfo == nullptr)
        return ZE_INVALID_POINTER;
    if (condition != nullptr)
        condition[0] = '\0';
    if (static_cast<long>(stream->queryinfo->entity_type) <= 0 ||
        stream->queryinfo->entity_type > 0x7FFFFFFF)
        return 0;
    // The condition is on a layer's feature table: a stream without a layer
    // has none to name.
    if (stream->layer == nullptr)
        return DB_NO_LAYER;
    return 0;
}

// ---- The statement ---------------------------------------------------------------------------

namespace {

// Whether a column of the query names the stream's layer's shape column.
bool namesShapeColumn(_DB_StreamRecord* stream, const WCHAR* column) {
    const _ZE_LayerRecord* layer = stream->layer;
    WCHAR owner[DB_OWNER_UNITS] = {0};
    WCHAR table[DB_TABLE_UNITS] = {0};
    WCHAR name[DB_OWNER_UNITS] = {0};
    if (layer == nullptr ||
        db_parse_column_name(stream->conn, column, layer->owner, nullptr, owner, table, name) != 0)
        return false;
    return ZES_wstrcasecmp(name, layer->spatial_column) == 0 &&
           (table[0] == 0 || (ZES_wstrcasecmp(table, layer->table) == 0 &&
                              ZES_wstrcasecmp(owner, layer->owner) == 0));
}

// Plan 2: asked for by the query, for a layer whose features the engine
// keeps in F<n> (no annotation text) and whose shape column the query
// selects, before any spatial filter.
bool joinPlan(_DB_StreamRecord* stream, const _ZE_LayerRecord* union_layer) {
    const _ZE_QueryInfo* q = stream->queryinfo;
    const _ZE_LayerRecord* layer = stream->layer;
    if (q->query_type != ZE_QUERYTYPE_JFA || layer == nullptr || union_layer != nullptr ||
        stream->spatial_constraints > 0 || stream->filter_count > 0 ||
        (layer->eflags & DB_LAYER_ANNOTATION) != 0 ||
        !db_layer_storage_is_engine(db_layer_storage_of_flags(layer->eflags)))
        return false;
    for (LONG i = 0; i < q->num_columns; ++i)
        if (namesShapeColumn(stream, q->columns[i]))
            return true;
    return false;
}

// The layer's table as the statement names it: the alias of its versioned
// subquery or of the query's table, else owner.table; empty when the query
// does not read it.
std::u16string layerReference(_DB_StreamRecord* stream, const _DB_StateSelect* state) {
    const _ZE_LayerRecord* layer = stream->layer;
    const ZE_SQL_CONSTRUCTW* construct = stream->queryinfo->construct;
    for (LONG i = 0; i < construct->num_tables; ++i) {
        WCHAR owner[DB_OWNER_UNITS] = {0};
        WCHAR table[DB_TABLE_UNITS] = {0};
        const std::u16string name = lookupName(construct->tables[i]);
        if (DB_table_parse_name(stream->conn, name.c_str(), nullptr, owner, table) != 0 ||
            ZES_wstrcasecmp(owner, layer->owner) != 0 || ZES_wstrcasecmp(table, layer->table) != 0)
            continue;
        const int32_t entry = versionedEntry(stream, state, construct->tables[i]);
        if (entry >= 0)
            return state->tables[entry].alias;
        const std::u16string alias = tableAlias(construct->tables[i]);
        return alias.empty() ? std::u16string(owner) + u"." + table : alias;
    }
    return std::u16string();
}

} // namespace

int db_query_feature_join(_DB_StreamRecord* stream, std::u16string* select, std::u16string* from,
                          std::u16string* where) {
    select->clear();
    from->clear();
    where->clear();
    if (stream == nullptr || stream->layer == nullptr || stream->queryinfo == nullptr)
        return 0;
    const std::u16string reference =
        layerReference(stream, static_cast<const _DB_StateSelect*>(stream->state_select));
    if (reference.empty())
        return 0;
    WCHAR feature[DB_NAME_OUT_UNITS] = {0};
    const int rc = db_make_feature_table_name(stream->conn, stream->layer->layer_id, feature,
                                              DB_NAME_OUT_UNITS);
    if (rc != 0)
        return rc;
    const std::u16string col = stream->layer->spatial_column;
    *select = u", " + col + u".fid," + col + u".numofpts," + col + u".entity," + col + u".points," +
              col + u".rowid ";
    *from = u", " + std::u16string(feature) + u" " + col;
    *where = (isBlankText(stream->where_text) ? u" WHERE " : u" AND ") + col + u".FID(+) = " +
             reference + u"." + col;
    return 0;
}

int db_query_named_text(_DB_StreamRecord* stream, const WCHAR* text, WCHAR** out) {
    if (stream == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    *out = nullptr;
    std::u16string named;
    const int rc =
        isBlankText(text)
            ? 0
            : versionedText(stream, static_cast<const _DB_StateSelect*>(stream->state_select), text,
                            &named);
    if (rc != 0)
        return rc;
    SQLStringBuilder unused;
    WCHAR* copy = newText(named.size(), &unused);
    if (copy == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(copy, named.c_str(), (named.size() + 1) * sizeof(WCHAR));
    *out = copy;
    return 0;
}

int S_make_sql_stmt(_DB_StreamRecord* stream, const _DB_StateSelect* state, _ZE_LogFile* log_file,
                    WCHAR** statement, int* shape_selected, const _ZE_LayerRecord* union_layer) {
    if (stream == nullptr || stream->queryinfo == nullptr || statement == nullptr)
        return ZE_INVALID_POINTER;
    *statement = nullptr;
    const _ZE_QueryInfo* q = stream->queryinfo;
    const ZE_SQL_CONSTRUCTW* construct = q->construct;
    if (construct == nullptr || construct->num_tables < 1 || construct->tables == nullptr ||
        q->num_columns < 1 || q->columns == nullptr)
        return ZE_INVALID_PARAM_VALUE;

    // What the client wrote goes into the statement only when it fits the
    // place it is given.
    for (LONG i = 0; i < construct->num_tables; ++i)
        if (db_check_query_table(construct->tables[i]) != 0)
            return DB_SQL_SYNTAX;
    for (LONG i = 0; i < q->num_columns; ++i)
        if (db_check_query_column(q->columns[i]) != 0)
            return DB_SQL_SYNTAX;
    if (db_check_by_clause(q->by_clause) != 0)
        return DB_SQL_SYNTAX;
    if (stream->keyset != nullptr && stream->keyset_id > 0 &&
        (db_check_query_name(stream->keyset->keyset_column, 1) != 0 ||
         db_check_query_name(stream->keyset->target_column, 3) != 0))
        return DB_SQL_SYNTAX;

    // The entity condition needs a layer; -20 (none among the tables) is
    // not an error here.
    char entity[256];
    int rc = db_get_entity_type_string(stream, entity);
    if (rc != 0 && rc != DB_NO_LAYER)
        return rc;

    freeText(stream->select_text);
    freeText(stream->from_text);
    freeText(stream->where_text);
    stream->keyset_table_index = -1; // the key set joins the whole query
    SQLStringBuilder unused;
    size_t select_units = SELECT_FIXED + static_cast<size_t>(q->num_columns) * SELECT_PER_COLUMN +
                          logStarUnits(construct, log_file);
    size_t from_units =
        FROM_FIXED + static_cast<size_t>(construct->num_tables) * FROM_PER_TABLE + FROM_KEYSET;
    if (log_file != nullptr && !logInSelection(state, log_file))
        from_units += FROM_LOGFILE + logFromElement(stream->conn, log_file).size();
    // A versioned query: its tables' subqueries, and the client's texts
    // naming their aliases.
    const bool versioned = db_state_select_is_versioned(state);
    std::u16string namedWhere, namedBy;
    if (versioned) {
        std::vector<std::u16string> sources;
        rc = versionSources(stream, construct, state, &sources);
        if (rc == 0)
            rc = versionedText(stream, state, clientWhere(construct->where), &namedWhere);
        if (rc == 0)
            rc = versionedText(stream, state, q->by_clause, &namedBy);
        if (rc != 0)
            return rc;
        for (const std::u16string& v : sources)
            from_units += v.size() + 2;
    }
    const WCHAR* where = versioned ? namedWhere.c_str() : clientWhere(construct->where);
    // The rows a query returns by their lock state: wanted unless the mask
    // asks for all of them or for none.
    const int lock_bits = stream->rowlock_mask & DB_ROWLOCK_RETURN_ANY;
    const int row_lock_filter =
        stream->rowlock_names_set != 0 && lock_bits != 0 && lock_bits != DB_ROWLOCK_RETURN_ANY;
    size_t where_units = WHERE_EMPTY + WHERE_KEYSET;
    if (log_file != nullptr && !logInSelection(state, log_file))
        where_units += WHERE_LOGFILE + logJoinColumn(stream, state, log_file).size();
    if (row_lock_filter)
        where_units += rowLockFilterUnits(stream);
    if (!isBlankText(where))
        where_units += static_cast<size_t>(q->num_parameters) * WHERE_PER_BIND + wlen(where) +
                       static_cast<size_t>(construct->num_tables) * WHERE_PER_TABLE + WHERE_FIXED;
    // (An ST_GEOMETRY layer's attribute references grow by its table's name
    // or its subquery's alias.)
    if (!isBlankText(where)) {
        const size_t reached = shapeAttributesReached(stream, construct, state, where).size();
        where_units += reached > wlen(where) ? reached - wlen(where) : 0;
    }
    stream->select_text = newText(select_units, &unused);
    stream->from_text = newText(from_units, &unused);
    stream->where_text = newText(where_units, &unused);
    if (stream->select_text == nullptr || stream->from_text == nullptr ||
        stream->where_text == nullptr)
        return ZE_OUT_OF_SVMEM;

    rc = S_make_select_statement(stream, q->num_columns, q->columns, construct, state,
                                 shape_selected, 0, nullptr, 0, nullptr, nullptr, nullptr, 0,
                                 union_layer, log_file);
    if (rc == 0)
        rc = S_make_from_clause(stream, construct, state, 0, nullptr, log_file, stream->from_text,
                                0);
    if (rc == 0)
        rc = S_make_where_clause(stream, construct, state, log_file, row_lock_filter);
    if (rc != 0)
        return rc;

    const WCHAR* by = versioned ? namedBy.c_str() : q->by_clause;
    const bool has_by = !isBlankText(by);
    // Plan 2: the statement joins the feature table under the shape
    // column's name (outer: a row without a feature keeps its row) and
    // selects its columns after the query's.
    std::u16string joinSelect, joinFrom, joinWhere;
    if (joinPlan(stream, union_layer)) {
        rc = db_query_feature_join(stream, &joinSelect, &joinFrom, &joinWhere);
        if (rc != 0)
            return rc;
        if (!joinSelect.empty())
            stream->query_plan = ZE_QUERYTYPE_JFA;
    } else if (stream->feature_table_joined != 0) {
        // The condition names the feature rows' columns: the feature table
        // is joined the same way, its columns not selected. (The search
        // statements join it themselves and take the condition as it is.)
        rc = db_query_feature_join(stream, &joinSelect, &joinFrom, &joinWhere);
        if (rc != 0)
            return rc;
        joinSelect.clear();
    }
    // A feature table the query lists itself is there already under that
    // name.
    if (stream->feature_table_in_from != 0)
        joinFrom.clear();
    // The row ids the blob statements of long binary columns read their
    // values by follow the caller's columns (before plan 2's feature
    // columns).
    const WCHAR* blobSelect =
        stream->blob_select_extra != nullptr ? stream->blob_select_extra : u"";
    const size_t total = wlen(stream->select_text) + wlen(stream->from_text) +
                         wlen(stream->where_text) + (has_by ? 1 + wlen(by) : 0) +
                         joinSelect.size() + joinFrom.size() + joinWhere.size() + wlen(blobSelect);
    SQLStringBuilder b;
    WCHAR* text = newText(total, &b);
    if (text == nullptr)
        return ZE_OUT_OF_SVMEM;
    Writer w{&b};
    w << stream->select_text << blobSelect << joinSelect.c_str() << stream->from_text
      << joinFrom.c_str() << stream->where_text << joinWhere.c_str();
    if (has_by)
        w << " " << by;
    if (w.rc != 0) {
        std::free(text);
        return ZE_OUT_OF_SVMEM;
    }
    // The whole statement is one fragment too: a name or text that shifted
    // the quotes or parentheses of what follows it is caught here. (The
    // statements built here carry no hints or comments of their own; the
    // subqueries of versioned tables do, and are ours: the client's texts
    // around them are checked without them.)
    std::u16string checked;
    if (versioned) {
        checked = std::u16string(stream->select_text) + u" " + stream->where_text;
        if (has_by)
            checked += std::u16string(u" ") + by;
    }
    if (db_check_user_clause(versioned ? checked.c_str() : text) != 0) {
        std::free(text);
        return DB_SQL_SYNTAX;
    }
    *statement = text;
    return 0;
}
