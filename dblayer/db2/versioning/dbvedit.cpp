// Versioned updates and deletes in an edit state (see dbvedit.h): the rows
// are read through the state's lineage with the state of their versions,
// then changed in the adds table or given a new version and a delete mark.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "dbcatalog_cache.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dbdelete.h"
#include "dbdelete_table.h"
#include "dberror.h"
#include "dbfeat.h"
#include "dbget_layer.h"
#include "dblog.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbquery.h"
#include "dbrascol_io.h"
#include "dbraster.h"
#include "dbraster_io.h"
#include "dbstate_select.h"
#include "dbstate_select_lineage.h"
#include "dbstate_select_std.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbtrans.h"
#include "dbupdate.h"
#include "dbvedit.h"
#include "dbxml_io.h"
#include "zel_schema.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr LONG kVxRegLayer = 0x4;
constexpr LONG kVxRegMultiversion = 0x8;
constexpr LONG kVxRegRaster = 0x40;
constexpr LONG kVxRegXml = 0x2000;
constexpr int kVxNoRowIdColumn = -186;
constexpr int kVxNameSyntax = -42;
constexpr int32_t kVxMaxIds = 1000000;

enum VxMode { kVxWhere = 0, kVxSingleRow = 1, kVxRowByRow = 2, kVxOrdered = 3 };

// A selected row: its id, the state of its version, and the ids its
// version holds in the columns of documents and rasters (0 for NULL).
struct VxRow {
    int32_t first = 0;
    int64_t second = 0;
    std::vector<int32_t> held;
};
typedef std::vector<VxRow> VxRows;

std::u16string vxNum(int64_t v) {
    const std::string n = std::to_string(v);
    return std::u16string(n.begin(), n.end());
}

// Case-blind search of an ASCII name in a text.
size_t vxFind(const std::u16string& text, const std::u16string& what, size_t from) {
    if (what.empty() || text.size() < what.size())
        return std::u16string::npos;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (size_t i = from; i + what.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < what.size() && lower(text[i + k]) == lower(what[k]))
            ++k;
        if (k == what.size())
            return i;
    }
    return std::u16string::npos;
}

// The table qualifiers of the clause (database.owner.table, owner.table,
// table, each directly followed by a period) become name's last part; the
// last part of a qualified name becomes the whole name.
std::u16string vxRewrite(const ZE_REGINFO* reg, const std::u16string& where,
                         const std::u16string& name) {
    const size_t dot = name.rfind(u'.');
    const std::u16string shortName = dot == std::u16string::npos ? name : name.substr(dot + 1);
    std::vector<std::pair<std::u16string, std::u16string>> passes;
    const std::u16string owner = reg->owner, table = reg->table, db = reg->database;
    if (!db.empty())
        passes.push_back({db + u"." + owner + u"." + table, shortName});
    passes.push_back({owner + u"." + table, shortName});
    passes.push_back({table, shortName});
    if (dot != std::u16string::npos)
        passes.push_back({shortName, name});
    std::u16string text = where;
    for (const auto& [pattern, repl] : passes) {
        std::u16string out;
        size_t at = 0, hit;
        while ((hit = vxFind(text, pattern, at)) != std::u16string::npos) {
            if (hit + pattern.size() < text.size() && text[hit + pattern.size()] == u'.') {
                out += text.substr(at, hit - at) + repl;
            } else {
                out += text.substr(at, hit - at + pattern.size());
            }
            at = hit + pattern.size();
        }
        text = out + text.substr(at);
    }
    return text;
}

// A DBMS failure of a statement: its diagnostic on the stream; -51 (or the
// lost connection's -409).
int vxFail(_DB_StreamRecord* s, DB_CLI_DEF* def, int rc, const char* who) {
    db_cli_set_xerr(s->conn, def);
    db_cli_set_stream_err(def, s);
    ZES_print_zelerr(s->conn->error_log, 0, "ODBC error in %s()\n", who);
    return rc == DB_CLI_ERR_LOST ? rc : DB_CLI_ERR_DBMS;
}

// One statement of the caller's text, run once: 0 or vxFail's code.
int vxRun(_DB_StreamRecord* s, const std::u16string& text, const char* who) {
    DB_CLI_DEF def;
    db_cli_init(s->conn, &def);
    int rc = db_cli_prepare_stmt(&def, text.c_str());
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == DB_CLI_NO_ROWS || rc == 1)
        rc = 0;
    if (rc != 0)
        rc = vxFail(s, &def, rc, who);
    db_cli_free(&def);
    return rc;
}

// The three table names of a registration (owner.table as the layer forms
// them): business, adds, deletes.
struct VxNames {
    WCHAR business[DB_NAME_OUT_UNITS];
    WCHAR adds[DB_NAME_OUT_UNITS];
    WCHAR deletes[DB_NAME_OUT_UNITS];
    std::u16string alias;
};

void vxMakeNames(_DB_StreamRecord* s, const ZE_REGINFO* reg, VxNames* n) {
    const WCHAR* db = reg->database[0] != 0 ? reg->database : nullptr;
    DB_table_make_name(db, reg->owner, reg->table, n->business);
    db_make_adds_table_name(s->conn, int(reg->id), db, reg->owner, n->adds);
    db_make_deletes_table_name(s->conn, int(reg->id), db, reg->owner, n->deletes);
    n->alias = u"V__" + vxNum(reg->id);
}

// What the edits of this file take: a multiversion registration with a
// row-id column whose names are identifiers.
int vxCheckRegistration(const ZE_REGINFO* reg) {
    if ((reg->flags & kVxRegMultiversion) == 0 || reg->id <= 0)
        return ZE_INVALID_POINTER;
    if (reg->rowid_column[0] == 0)
        return kVxNoRowIdColumn;
    if (db_query_check_name(reg->rowid_column, 0) != 0 || db_query_check_name(reg->owner, 0) != 0 ||
        db_query_check_name(reg->table, 0) != 0)
        return kVxNameSyntax;
    return 0;
}

// The business table's column names (identifiers only): 0, -42, or the
// describe's code.
int vxTableColumns(_DB_StreamRecord* s, const ZE_REGINFO* reg, const WCHAR* business,
                   std::vector<std::u16string>* out) {
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc = db_table_describe_in_work(s->conn, business, reg, &count, &defs);
    for (int16_t i = 0; rc == 0 && i < count; ++i) {
        if (db_query_check_name(defs[i].column_name, 0) != 0)
            rc = kVxNameSyntax;
        else
            out->push_back(defs[i].column_name);
    }
    std::free(defs);
    if (rc == 0 && out->empty())
        rc = ZE_TABLE_NOEXIST;
    return rc;
}

// The columns of a registration whose values name stored objects: its XML
// columns (documents), then its raster column (rasters).
struct VxObjects {
    std::vector<std::u16string> columns;
    std::vector<int32_t> xml_column_ids;
    int32_t raster_column_id = 0; // 0: no raster column
    size_t xmlCount() const { return xml_column_ids.size(); }
    // The place of a column among them (case-blind), or -1.
    int find(const WCHAR* name) const {
        for (size_t k = 0; k < columns.size(); ++k)
            if (ZES_wstrcasecmp(columns[k].c_str(), name) == 0)
                return int(k);
        return -1;
    }
};

int vxObjects(_DB_StreamRecord* s, const ZE_REGINFO* reg, VxObjects* out) {
    *out = VxObjects{};
    if ((reg->flags & kVxRegXml) != 0) {
        int32_t n = 0;
        const DB_XmlCacheEntry** entries = nullptr;
        int rc = db_xml_cache_table(s->conn, reg, &n, &entries);
        for (int32_t i = 0; rc == 0 && i < n; ++i) {
            if (db_query_check_name(entries[i]->column, 0) != 0) {
                rc = kVxNameSyntax;
                break;
            }
            out->columns.push_back(entries[i]->column);
            out->xml_column_ids.push_back(entries[i]->column_id);
        }
        std::free(entries);
        if (rc != 0) {
            db_copy_dberrno_to_stream(s->conn, s);
            return rc;
        }
    }
    if ((reg->flags & kVxRegRaster) != 0) {
        ZE_RASCOLINFO rascol{};
        const int rc = db_registration_rastercolumn(s->conn, reg, &rascol);
        if (rc != 0) {
            db_copy_dberrno_to_stream(s->conn, s);
            return rc;
        }
        if (db_query_check_name(rascol.column, 0) != 0)
            return kVxNameSyntax;
        out->columns.push_back(rascol.column);
        out->raster_column_id = int32_t(rascol.id);
    }
    return 0;
}

// The rows of the business and adds tables whose column holds value: 0
// with *count, or vxFail's code.
int vxHolders(_DB_StreamRecord* s, const VxNames& n, const std::u16string& column, int32_t value,
              int32_t* count) {
    const std::u16string text = u"SELECT COUNT(*) FROM (SELECT " + column + u" FROM " + n.business +
                                u" WHERE " + column + u" = ? UNION ALL SELECT " + column +
                                u" FROM " + n.adds + u" WHERE " + column + u" = ?) h";
    *count = 0;
    int32_t p = value;
    DB_CLI_DEF def;
    db_cli_init(s->conn, &def);
    int rc = db_cli_prepare_stmt(&def, text.c_str());
    for (int i = 0; rc == 0 && i < 2; ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &p, 0, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, count, sizeof *count, nullptr);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc != 0 && rc != ZE_OUT_OF_SVMEM)
        rc = vxFail(s, &def, rc, "S_count_holders");
    db_cli_free(&def);
    return rc;
}

// The documents and rasters that versions gave up: each goes when no row
// of the business or adds table holds it any more.
int vxDropUnheld(_DB_StreamRecord* s, const ZE_REGINFO* reg, const VxNames& n,
                 const VxObjects& objects, const std::vector<std::vector<int32_t>>& given_up) {
    _DB_ConnectionRecord* conn = s->conn;
    for (const std::vector<int32_t>& held : given_up) {
        for (size_t k = 0; k < held.size() && k < objects.columns.size(); ++k) {
            if (held[k] <= 0)
                continue;
            int32_t users = 0;
            int rc = vxHolders(s, n, objects.columns[k], held[k], &users);
            if (rc != 0)
                return rc;
            if (users > 0)
                continue;
            if (k < objects.xmlCount()) {
                const DB_XmlCacheEntry* e = nullptr;
                rc = db_xml_cache_get(conn, reg->database, reg->owner, reg->table,
                                      objects.columns[k].c_str(), &e);
                const LONG id = held[k];
                if (rc == 0)
                    rc = db_xml_delete_documents(conn, e, &id, 1);
            } else {
                rc = DB_raster_def_delete(conn, objects.raster_column_id, held[k], 0);
            }
            if (rc != 0) {
                db_copy_dberrno_to_stream(conn, s);
                return rc;
            }
        }
    }
    return 0;
}

// The selection of the rows an edit touches, as a statement over the state
// of the selection: "SELECT V__n.ID, V__n.ZEL_STATE_ID FROM <state-select
// clause> [WHERE cond] [ORDER BY V__n.ID]". The state-select markers are
// bound on the statement; *next_marker is the number of the next one.
struct VxSelect {
    DB_CLI_DEF def;
    bool made = false;
    int32_t row = 0;
    int64_t state = 0;
    SQLLEN ind[2] = {0, 0};
    // The values of the object columns selected after the two.
    std::vector<int32_t> held;
    std::vector<SQLLEN> held_ind;
    int32_t next_marker = 1;
    int32_t client_marker = 0; // the first of the client's markers in the condition (0: none)
    // The copy of the caller's selection that the statement was made for.
    _DB_StateSelect sel{};
    _DB_StateSelectTable entry{};
    std::vector<std::u16string> columns;
    std::vector<WCHAR*> column_ptrs;
    std::u16string table, rowid, alias;
};

int vxPrepareSelect(_DB_StreamRecord* s, const ZE_REGINFO* reg, const VxNames& names,
                    const std::vector<std::u16string>& columns, const _DB_StateSelect* state,
                    const std::u16string& condition, bool ordered, VxSelect* x,
                    bool client_markers = false, const std::vector<std::u16string>& objects = {}) {
    db_cli_init(s->conn, &x->def);
    x->made = true;
    x->columns = columns;
    x->columns.push_back(u"ZEL_STATE_ID");
    x->column_ptrs.clear();
    for (std::u16string& c : x->columns)
        x->column_ptrs.push_back(&c[0]);
    x->table = names.business;
    x->rowid = reg->rowid_column;
    x->alias = names.alias;
    x->entry = _DB_StateSelectTable{};
    x->entry.table_name = &x->table[0];
    x->entry.registration_id = int32_t(reg->id);
    x->entry.row_id_column = &x->rowid[0];
    x->entry.columns = x->column_ptrs.data();
    x->entry.column_count = int16_t(x->column_ptrs.size());
    x->entry.alias = &x->alias[0];
    x->sel = *state;
    x->sel.tables = &x->entry;
    x->sel.table_count = 1;
    x->sel.layer_table_index = 0;
    WCHAR* clause = nullptr;
    int rc = db_make_state_select_clause(s->conn, nullptr, &x->sel, nullptr, names.business,
                                         reg->owner, 0, 0, &clause, nullptr, nullptr, nullptr);
    if (rc != 0) {
        std::free(clause);
        return rc;
    }
    std::u16string text =
        u"SELECT " + names.alias + u"." + x->rowid + u"," + names.alias + u".ZEL_STATE_ID";
    for (const std::u16string& c : objects)
        text += u"," + names.alias + u"." + c;
    text += u" FROM " + std::u16string(clause);
    std::free(clause);
    if (!condition.empty())
        text += u" WHERE " + condition;
    if (ordered)
        text += u" ORDER BY " + names.alias + u"." + x->rowid;
    ZES_print_zelerr(s->conn->error_log, 0, "SQL = %U\n", text.c_str());
    rc = db_cli_prepare_stmt(&x->def, text.c_str());
    x->next_marker = 1;
    if (rc == 0)
        rc = db_bind_state_select_params_no_stream(s->conn, int32_t(reg->id), x->def.hstmt, &x->sel,
                                                   nullptr, nullptr, &x->next_marker);
    // The client's dynamic parameters stand in its clause, behind the
    // filter's markers; each execution binds their values again.
    if (rc == 0 && client_markers && s->param_count > 0) {
        x->client_marker = x->next_marker;
        rc = db_stream_bind_parameter_values(s, &x->def, x->client_marker);
        if (rc != 0)
            return rc;
        x->next_marker += s->param_count;
    }
    if (rc == 0)
        rc = db_cli_define_by_pos(&x->def, SQL_C_SLONG, &x->row, sizeof x->row, &x->ind[0]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&x->def, SQL_C_SBIGINT, &x->state, sizeof x->state, &x->ind[1]);
    x->held.assign(objects.size(), 0);
    x->held_ind.assign(objects.size(), 0);
    for (size_t k = 0; rc == 0 && k < objects.size(); ++k)
        rc = db_cli_define_by_pos(&x->def, SQL_C_SLONG, &x->held[k], sizeof x->held[k],
                                  &x->held_ind[k]);
    if (rc != 0 && rc != ZE_OUT_OF_SVMEM && rc != ZE_INVALID_POINTER)
        rc = vxFail(s, &x->def, rc, "S_select_state_rows");
    return rc;
}

// Runs the prepared selection and appends its rows.
int vxFetchAll(_DB_StreamRecord* s, VxSelect* x, VxRows* out) {
    if (x->client_marker > 0) {
        const int bound = db_stream_bind_parameter_values(s, &x->def, x->client_marker);
        if (bound != 0)
            return bound;
    }
    int rc = db_cli_execute_stmt(&x->def, 1);
    while (rc == 0 || rc == 1) {
        rc = db_cli_fetch(&x->def);
        if (rc == 0 || rc == 1) {
            VxRow r;
            r.first = x->row;
            r.second = x->state;
            for (size_t k = 0; k < x->held.size(); ++k)
                r.held.push_back(x->held_ind[k] == SQL_NULL_DATA || x->held[k] < 0 ? 0
                                                                                   : x->held[k]);
            out->push_back(std::move(r));
        }
    }
    db_cli_close(&x->def);
    if (rc == DB_CLI_END_OF_ROWS || rc == DB_CLI_NO_ROWS)
        return 0;
    return vxFail(s, &x->def, rc, "S_select_state_rows");
}

void vxFreeSelect(VxSelect* x) {
    if (x->made)
        db_cli_free(&x->def);
    x->made = false;
}

// "<alias>.<rowid> IN (i,j,...)" over ids[from, to).
std::u16string vxIdList(const std::u16string& qualified_rowid, const int32_t* ids, size_t from,
                        size_t to) {
    std::u16string t = qualified_rowid + u" IN (";
    for (size_t i = from; i < to; ++i)
        t += (i > from ? u"," : u"") + vxNum(ids[i]);
    return t + u")";
}

// ---- Updates ------------------------------------------------------------------------

struct VxUpdate {
    int mode = kVxWhere;
    ZE_REGINFO reg{};
    std::vector<ZE_COLUMN_DEFW> defs; // as given
    std::u16string where;             // the checked client clause (empty: none)
    int32_t row_id = 0;               // single-row mode
    std::vector<int32_t> ids;         // ordered mode, ascending, once each
    VxNames names{};
    std::vector<std::u16string> table_columns;
    bool ready = false;
    // The registration's document and raster columns, and for each update
    // column its place among them (-1: none of them).
    VxObjects objects;
    std::vector<int> object_of;
    std::vector<int32_t> object_values; // per update column: the id written

    VxSelect select; // where, single-row and row modes: prepared once
    int32_t expected = 0;
    VxRows ordered_rows;
    size_t ordered_pos = 0;
    bool ordered_read = false;

    _DB_StreamRecord* in_place = nullptr; // UPDATE A<n> ... WHERE ID = ? AND ZEL_STATE_ID = ?
    int64_t match_state = 0;
    std::vector<int16_t> ind;
    std::vector<void*> vals;
    int32_t row_value = 0;

    DB_CLI_DEF copy_base{}, copy_adds{}, mark{};
    bool copy_base_ready = false, copy_adds_ready = false, mark_ready = false;
    int32_t bind_row = 0;
    int64_t bind_state = 0, bind_edit = 0;
};

void vxUpdateRelease(_DB_StreamRecord*, void* record) {
    auto* u = static_cast<VxUpdate*>(record);
    vxFreeSelect(&u->select);
    if (u->in_place != nullptr) {
        DB_stream_close(u->in_place, 1, 1);
        DB_stream_free_record(u->in_place);
    }
    if (u->copy_base_ready)
        db_cli_free(&u->copy_base);
    if (u->copy_adds_ready)
        db_cli_free(&u->copy_adds);
    if (u->mark_ready)
        db_cli_free(&u->mark);
    delete u;
}

VxUpdate* vxUpdateOf(_DB_StreamRecord* s) {
    return s->versioned_update.release == vxUpdateRelease
               ? static_cast<VxUpdate*>(s->versioned_update.record)
               : nullptr;
}

// The set-up shared by every mode: checks and the context. 0, -65, -66,
// -42, -186, -343 (no XML column of the table), -83 (a shape without a
// layer, a raster that is not the table's raster column, two of them), -12.
int vxUpdateSetUp(_DB_StreamRecord* s, const ZE_REGINFO* reg, int16_t count,
                  const ZE_COLUMN_DEFW* defs, int mode, VxUpdate** out) {
    if (s == nullptr || s->conn == nullptr || reg == nullptr || defs == nullptr)
        return ZE_INVALID_POINTER;
    DB_stream_clear_xerr(s);
    if (s->versioned_update.record != nullptr && s->versioned_update.release != nullptr)
        s->versioned_update.release(s, s->versioned_update.record);
    s->versioned_update.record = nullptr;
    s->versioned_update.release = nullptr;
    const bool rowid_last = mode == kVxRowByRow || mode == kVxOrdered;
    if (count < (rowid_last ? 2 : 1))
        return ZE_INVALID_PARAM_VALUE;
    int rc = vxCheckRegistration(reg);
    if (rc != 0)
        return rc;
    for (int16_t i = 0; i < count; ++i) {
        const LONG t = defs[i].zel_type;
        if ((t == ZE_SHAPE_TYPE && (reg->flags & kVxRegLayer) == 0) ||
            (t == ZE_RASTER_TYPE && (reg->flags & kVxRegRaster) == 0))
            return DB_VEDIT_NOT_SERVED;
        if (t == ZE_XML_TYPE && (reg->flags & kVxRegXml) == 0)
            return DB_XML_COLUMN_NOT_FOUND;
        if (db_query_check_name(defs[i].column_name, 0) != 0)
            return kVxNameSyntax;
    }
    VxObjects objects;
    rc = vxObjects(s, reg, &objects);
    if (rc != 0)
        return rc;
    std::vector<int> object_of(size_t(count), -1);
    bool raster = false;
    for (int16_t i = 0; i < count; ++i) {
        const LONG t = defs[i].zel_type;
        if (t != ZE_XML_TYPE && t != ZE_RASTER_TYPE)
            continue;
        const int k = objects.find(defs[i].column_name);
        const bool is_xml = k >= 0 && size_t(k) < objects.xmlCount();
        if (t == ZE_XML_TYPE && !is_xml)
            return DB_XML_COLUMN_NOT_FOUND;
        // One raster column a table: the table's own, once.
        if (t == ZE_RASTER_TYPE && (k < 0 || is_xml || raster))
            return DB_VEDIT_NOT_SERVED;
        raster = raster || t == ZE_RASTER_TYPE;
        object_of[size_t(i)] = k;
    }
    auto* u = new VxUpdate();
    u->mode = mode;
    u->reg = *reg;
    u->defs.assign(defs, defs + count);
    u->objects = std::move(objects);
    u->object_of = std::move(object_of);
    u->object_values.assign(size_t(count), 0);
    if (rowid_last)
        ZES_wstrncpy(u->defs.back().column_name, reg->rowid_column, ZE_MAX_COLUMN_LEN - 1);
    vxMakeNames(s, reg, &u->names);
    s->versioned_update.record = u;
    s->versioned_update.release = vxUpdateRelease;
    ZES_wstrncpy(s->attr.table, reg->table, DB_STREAM_NAME_UNITS - 1);
    ZES_wstrncpy(s->attr.owner, reg->owner, DB_STREAM_NAME_UNITS - 1);
    ZES_wstrncpy(s->attr.database, reg->database, DB_STREAM_NAME_UNITS - 1);
    *out = u;
    // An updated raster: the stream takes the raster column (the user's
    // update right on it checked) and the insert of the new raster's tiles.
    if (raster && mode != kVxOrdered) {
        std::vector<WCHAR*> names;
        for (ZE_COLUMN_DEFW& d : u->defs)
            names.push_back(d.column_name);
        constexpr int32_t kRasterUpdateAccess = 4;
        rc = db_raster_column_init(s, count, names.data(), u->names.business, reg,
                                   kRasterUpdateAccess);
        if (rc == 0 && s->raster_column[0] != 0)
            rc = db_raster_edit_setup(s);
    }
    return rc;
}

// The in-place update of A<n>: a row stream over the adds table whose row
// is named by its row id and the edit state.
int vxInPlaceStream(_DB_StreamRecord* s, VxUpdate* u) {
    const bool rowid_last = u->mode == kVxRowByRow || u->mode == kVxOrdered;
    std::vector<ZE_COLUMN_DEFW> defs = u->defs;
    if (!rowid_last) {
        ZE_COLUMN_DEFW id{};
        ZES_wstrncpy(id.column_name, u->reg.rowid_column, ZE_MAX_COLUMN_LEN - 1);
        id.zel_type = ZE_INT32_TYPE;
        id.size = 4;
        defs.push_back(id);
    }
    // Documents and rasters: the adds row holds their ids.
    for (ZE_COLUMN_DEFW& d : defs)
        if (d.zel_type == ZE_XML_TYPE || d.zel_type == ZE_RASTER_TYPE) {
            d.zel_type = ZE_INT32_TYPE;
            d.size = 4;
        }
    std::vector<WCHAR*> names;
    for (ZE_COLUMN_DEFW& d : defs)
        names.push_back(d.column_name);
    ZE_REGINFO adds = u->reg;
    adds.flags &= ~(kVxRegLayer | kVxRegRaster | kVxRegXml);
    db_parse_table_name(s->conn, u->names.adds, s->user, adds.database, adds.owner, adds.table);
    int rc = DB_stream_init(&u->in_place, s->conn, s->user, s->name, &s->spec);
    if (rc != 0)
        return rc;
    const int16_t n = int16_t(defs.size());
    rc = DB_stream_init_set_row(u->in_place, &adds, -1, n, names.data());
    // A shape goes into the adds table's spatial column as the layer's.
    bool shape = false;
    for (const ZE_COLUMN_DEFW& d : defs)
        shape = shape || d.zel_type == ZE_SHAPE_TYPE;
    if (rc == 0 && shape)
        rc = db_update_stream_layer_of(u->in_place, u->names.business, n, names.data());
    // The stream is bound to the layer: the extent its versions' shapes
    // cover grows the layer's when the stream ends.
    if (rc == 0 && shape && s->layer == nullptr && u->in_place->layer != nullptr)
        db_stream_set_layer(s, u->in_place->layer);
    if (rc == 0)
        rc = DB_stream_init_update_buffer(u->in_place, n, defs.data());
    if (rc == 0)
        rc = db_update_stream_match_state(u->in_place, &u->match_state);
    if (rc != 0)
        s->xerr = u->in_place->xerr;
    return rc;
}

// The version (row id, edit state) of A<n> set to the client's values.
int vxUpdateInPlace(_DB_StreamRecord* s, VxUpdate* u, const int16_t* indicators, void** values,
                    int32_t row_id) {
    int rc = 0;
    if (u->in_place == nullptr) {
        rc = vxInPlaceStream(s, u);
        if (rc != 0)
            return rc == -999 ? ZE_OUT_OF_SVMEM : rc;
    }
    const bool rowid_last = u->mode == kVxRowByRow || u->mode == kVxOrdered;
    const size_t n = u->defs.size();
    u->ind.assign(indicators, indicators + n);
    u->vals.assign(values, values + n);
    // Documents and rasters go in as the ids the version holds.
    for (size_t i = 0; i < n; ++i)
        if (u->object_of[i] >= 0) {
            u->ind[i] = u->object_values[i] > 0 ? 2 : 1;
            u->vals[i] = &u->object_values[i];
        }
    if (!rowid_last) {
        u->row_value = row_id;
        u->ind.push_back(2);
        u->vals.push_back(&u->row_value);
    }
    rc = DB_stream_execute_update_row(u->in_place, u->ind.data(), u->vals.data(), 1,
                                      u->reg.rowid_column, 0);
    // The shapes the adds update wrote count toward the stream's extent.
    if (rc == 0)
        db_layer_merge_extent(s, u->in_place);
    if (rc != 0 && rc != DB_NO_ROWS_UPDATED)
        s->xerr = u->in_place->xerr;
    return rc == -999 ? ZE_OUT_OF_SVMEM : rc;
}

// A prepared statement of the copies and marks, its markers bound to the
// context's words.
int vxPrepareBound(_DB_StreamRecord* s, VxUpdate* u, DB_CLI_DEF* def, bool* ready,
                   const std::u16string& text, const std::vector<int>& kinds) {
    db_cli_init(s->conn, def);
    *ready = true;
    int rc = db_cli_prepare_stmt(def, text.c_str());
    for (int k : kinds) {
        if (rc != 0)
            break;
        if (k == 0)
            rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &u->bind_row, 0, nullptr);
        else
            rc = db_cli_bind_by_pos(def, SQL_C_SBIGINT, SQL_BIGINT, 0,
                                    k == 1 ? &u->bind_state : &u->bind_edit, 0, nullptr);
    }
    if (rc != 0 && rc != ZE_OUT_OF_SVMEM) {
        rc = vxFail(s, def, rc, "S_init_new_version");
        db_cli_free(def);
        *ready = false;
    }
    return rc;
}

int vxExecBound(_DB_StreamRecord* s, DB_CLI_DEF* def) {
    int rc = db_cli_execute_stmt(def, 1);
    if (rc == 1)
        rc = 0;
    if (rc != 0)
        rc = vxFail(s, def, rc, "S_insert_new_version");
    db_cli_close(def);
    return rc;
}

// A version of an ancestor state: copied into A<n> for the edit state and
// marked deleted in D<n>.
int vxNewVersion(_DB_StreamRecord* s, VxUpdate* u, int32_t row_id, int64_t version, int64_t edit) {
    const std::u16string& rid = u->reg.rowid_column;
    std::u16string cols;
    for (const std::u16string& c : u->table_columns)
        cols += (cols.empty() ? u"" : u",") + c;
    int rc = 0;
    DB_CLI_DEF* copy = version == 0 ? &u->copy_base : &u->copy_adds;
    bool* ready = version == 0 ? &u->copy_base_ready : &u->copy_adds_ready;
    if (!*ready) {
        std::u16string text = std::u16string(u"INSERT INTO ") + u->names.adds + u" (" + cols +
                              u",ZEL_STATE_ID) SELECT " + cols + u",CAST(? AS BIGINT) FROM ";
        if (version == 0)
            rc = vxPrepareBound(s, u, copy, ready,
                                text + u->names.business + u" WHERE " + rid + u" = ?", {2, 0});
        else
            rc = vxPrepareBound(
                s, u, copy, ready,
                text + u->names.adds + u" WHERE " + rid + u" = ? AND ZEL_STATE_ID = ?", {2, 0, 1});
    }
    if (rc == 0 && !u->mark_ready)
        rc = vxPrepareBound(s, u, &u->mark, &u->mark_ready,
                            std::u16string(u"INSERT INTO ") + u->names.deletes +
                                u" (ZEL_DELETES_ROW_ID,ZEL_STATE_ID,DELETED_AT) VALUES (?,?,?)",
                            {0, 1, 2});
    u->bind_row = row_id;
    u->bind_state = version;
    u->bind_edit = edit;
    if (rc == 0)
        rc = vxExecBound(s, copy);
    if (rc == 0)
        rc = vxExecBound(s, &u->mark);
    return rc;
}

// The document of an XML value for the version of a row: the version's
// own document (one that no other row or version holds) is changed in
// place, any other value is stored under a new id. *id: the id the
// version holds after. 0; a tag conflict is no failure (the document
// stored and marked, the conflict on the stream); -340 (nothing stored),
// -65, or the failure, on the stream.
int vxDocument(_DB_StreamRecord* s, VxUpdate* u, size_t k, const ZE_XMLDOC* doc, int32_t held,
               bool own, int32_t* id) {
    _DB_ConnectionRecord* conn = s->conn;
    const std::u16string& column = u->objects.columns[k];
    if (doc->length < 0 || (doc->length > 0 && doc->data == nullptr))
        return ZE_INVALID_POINTER;
    int32_t users = 0;
    int rc = own && held > 0 ? vxHolders(s, u->names, column, held, &users) : 0;
    if (rc != 0)
        return rc;
    const DB_XmlCacheEntry* e = nullptr;
    rc = db_xml_cache_get(conn, u->reg.database, u->reg.owner, u->reg.table, column.c_str(), &e);
    if (rc == 0 && own && held > 0 && users == 1) {
        *id = held;
        rc = db_xml_replace_document(conn, e, held, doc->data, doc->length);
        // The version's document is gone: it is stored again under its id.
        if (rc == DB_CLI_NO_ROWS)
            rc = db_xml_store_document(conn, e, held, doc->data, doc->length);
    } else if (rc == 0) {
        const int fresh = db_table_get_xml_id_range(conn, u->reg.id, column.c_str(), 1);
        if (fresh <= 0)
            return fresh < 0 ? fresh : DB_CLI_ERR_DBMS;
        *id = fresh;
        // The server's id range may have read the cache again.
        rc =
            db_xml_cache_get(conn, u->reg.database, u->reg.owner, u->reg.table, column.c_str(), &e);
        if (rc == 0)
            rc = db_xml_store_document(conn, e, fresh, doc->data, doc->length);
    }
    if (rc == DB_XML_TAG_CONFLICT) {
        if (s->xerr.zel_error == 0 && s->xerr.err_msg1[0] == 0)
            db_copy_dberrno_to_stream(conn, s);
        rc = 0;
    }
    if (rc != 0 && rc != ZE_INVALID_POINTER)
        db_copy_dberrno_to_stream(conn, s);
    return rc;
}

// The ids the version's document and raster columns take (object_values),
// the documents stored first; *given_up: what the version held and gives
// up.
int vxObjectValues(_DB_StreamRecord* s, VxUpdate* u, const int16_t* indicators, void** values,
                   const VxRow& row, int64_t edit, std::vector<int32_t>* given_up) {
    given_up->assign(u->objects.columns.size(), 0);
    const bool own = row.second == edit;
    for (size_t i = 0; i < u->object_of.size(); ++i) {
        const int k = u->object_of[i];
        if (k < 0)
            continue;
        const int32_t held = size_t(k) < row.held.size() ? row.held[size_t(k)] : 0;
        const bool null = indicators[i] == 1 || values[i] == nullptr;
        int32_t& value = u->object_values[i];
        value = 0;
        if (size_t(k) < u->objects.xmlCount()) {
            if (!null) {
                const int rc = vxDocument(s, u, size_t(k), static_cast<const ZE_XMLDOC*>(values[i]),
                                          held, own, &value);
                if (rc != 0)
                    return rc;
            }
        } else if (!null) {
            // The raster id the server gave, else the one the row holds.
            value = *static_cast<const int32_t*>(values[i]);
            if (value <= 0)
                value = held;
        }
        if (held > 0 && held != value)
            (*given_up)[size_t(k)] = held;
    }
    return 0;
}

// One selected row: in place, or a new version first. The documents and
// rasters the version gives up go when no other row or version holds them.
int vxUpdateRow(_DB_StreamRecord* s, VxUpdate* u, const int16_t* indicators, void** values,
                const VxRow& row, int64_t edit) {
    u->match_state = edit;
    std::vector<int32_t> given_up;
    int rc = vxObjectValues(s, u, indicators, values, row, edit, &given_up);
    if (rc == 0 && row.second != edit)
        rc = vxNewVersion(s, u, row.first, row.second, edit);
    if (rc == 0)
        rc = vxUpdateInPlace(s, u, indicators, values, row.first);
    if (rc == 0)
        rc = vxDropUnheld(s, &u->reg, u->names, u->objects, {given_up});
    if (rc == 0 && row.second != edit)
        rc = db_commit_versioned_update(s->conn);
    return rc;
}

// The row id of the row's last value, by its type (*out unchanged for a
// type that names none).
void vxRowIdOf(const VxUpdate* u, const int16_t* indicators, void* const* values, int32_t* out) {
    const size_t last = u->defs.size() - 1;
    const void* v = values[last];
    if (v == nullptr || (indicators != nullptr && indicators[last] == 1))
        return;
    switch (u->defs[last].zel_type) {
    case ZE_INT16_TYPE:
        *out = *static_cast<const int16_t*>(v);
        break;
    case ZE_INT32_TYPE:
        *out = *static_cast<const int32_t*>(v);
        break;
    case ZE_FLOAT32_TYPE:
        *out = int32_t(*static_cast<const float*>(v));
        break;
    case ZE_FLOAT64_TYPE:
        *out = int32_t(*static_cast<const double*>(v));
        break;
    case ZE_INT64_TYPE:
        *out = int32_t(uint32_t(uint64_t(*static_cast<const int64_t*>(v))));
        break;
    default:
        break;
    }
}

void vxExpectedId(VxUpdate* u, const int16_t* indicators, void** values) {
    vxRowIdOf(u, indicators, values, &u->expected);
}

// The condition of the update's rows (where-clause, single-row and row
// modes; the row mode's row id a marker).
std::u16string vxCondition(const VxUpdate* u, const ZE_REGINFO* reg) {
    const std::u16string qualified = u->names.alias + u"." + std::u16string(reg->rowid_column);
    if (u->mode == kVxWhere && !u->where.empty())
        return u"(" + vxRewrite(reg, u->where, u->names.alias) + u")";
    if (u->mode == kVxSingleRow)
        return qualified + u" = " + vxNum(u->row_id);
    if (u->mode == kVxRowByRow)
        return qualified + u" = ?";
    return u"";
}

// The names, the table's columns and the set-up's clause tried against the
// adds table.
int vxUpdateLists(_DB_StreamRecord* s, VxUpdate* u) {
    if (u->ready)
        return 0;
    int rc = vxTableColumns(s, &u->reg, u->names.business, &u->table_columns);
    if (rc == 0)
        u->ready = true;
    return rc;
}

int vxExecuteUpdate(_DB_StreamRecord* s, VxUpdate* u, const ZE_REGINFO* reg,
                    const _DB_StateSelect* sel, const int16_t* indicators, void** values,
                    int32_t log_fd) {
    int rc = vxUpdateLists(s, u);
    if (rc != 0)
        return rc;
    const int64_t edit = sel->source_state_id;
    const std::u16string qualified = u->names.alias + u"." + std::u16string(reg->rowid_column);
    if (u->mode == kVxRowByRow || u->mode == kVxOrdered)
        vxExpectedId(u, indicators, values);
    VxRows rows;
    if (u->mode == kVxOrdered) {
        if (!u->ordered_read) {
            for (size_t at = 0; rc == 0 && at < u->ids.size(); at += DB_VEDIT_IDS_PER_TEXT) {
                const size_t to = std::min(u->ids.size(), at + size_t(DB_VEDIT_IDS_PER_TEXT));
                VxSelect x;
                rc = vxPrepareSelect(s, reg, u->names, u->table_columns, sel,
                                     vxIdList(qualified, u->ids.data(), at, to), true, &x, false,
                                     u->objects.columns);
                if (rc == 0)
                    rc = vxFetchAll(s, &x, &u->ordered_rows);
                vxFreeSelect(&x);
            }
            if (rc != 0) {
                u->ordered_rows.clear();
                return rc;
            }
            u->ordered_read = true;
        }
        if (u->ordered_pos >= u->ordered_rows.size())
            return 0;
        const auto row = u->ordered_rows[u->ordered_pos++];
        if (row.first != u->expected) {
            ZES_print_zelerr(s->conn->error_log, 0,
                             "In DB_stream_execute_update_state(), performing an ordered update "
                             "on %U\n*** Expected row id %d, received row id %d ***\n",
                             u->names.business, int(u->expected), int(row.first));
            return DB_VEDIT_ROW_NOT_EXPECTED;
        }
        rows.push_back(row);
    } else {
        if (!u->select.made) {
            rc = vxPrepareSelect(s, reg, u->names, u->table_columns, sel, vxCondition(u, reg),
                                 false, &u->select, u->mode == kVxWhere, u->objects.columns);
            if (rc == 0 && u->mode == kVxRowByRow) {
                db_cli_set_bind_pos(&u->select.def, u->select.next_marker);
                rc = db_cli_bind_by_pos(&u->select.def, SQL_C_SLONG, SQL_INTEGER, 0, &u->expected,
                                        0, nullptr);
                if (rc != 0)
                    rc = vxFail(s, &u->select.def, rc, "DB_stream_execute_update_state");
            }
            if (rc != 0) {
                vxFreeSelect(&u->select);
                return rc;
            }
        }
        rc = vxFetchAll(s, &u->select, &rows);
        if (rc != 0)
            return rc;
    }
    for (const VxRow& row : rows) {
        rc = vxUpdateRow(s, u, indicators, values, row, edit);
        // The row's id to the log file (a layer's feature id is its row id).
        const LONG id = row.first;
        if (rc == 0 && log_fd > 0 && (rc = DB_log_add_id_list(s->conn, log_fd, &id, 1)) != 0)
            db_copy_dberrno_to_stream(s->conn, s);
        if (rc != 0)
            return rc;
        ++s->rows_done;
    }
    if (u->mode == kVxWhere || u->mode == kVxSingleRow) {
        s->executed = 1;
        return rows.empty() ? DB_NO_ROWS_UPDATED : 0;
    }
    return 0;
}

// ---- Deletes ------------------------------------------------------------------------

// The pending marks into D<n> and the pending versions out of A<n>, one
// statement each per batch.
int vxFlushMarks(_DB_StreamRecord* s, const VxNames& n, VxRows* marks, int64_t edit) {
    if (marks->empty())
        return 0;
    std::u16string text = std::u16string(u"INSERT INTO ") + n.deletes +
                          u" (ZEL_DELETES_ROW_ID,ZEL_STATE_ID,DELETED_AT) VALUES ";
    for (size_t i = 0; i < marks->size(); ++i)
        text += (i > 0 ? u"," : u"") + std::u16string(u"(") + vxNum((*marks)[i].first) + u"," +
                vxNum((*marks)[i].second) + u"," + vxNum(edit) + u")";
    marks->clear();
    return vxRun(s, text, "S_stream_delete_state_where");
}

int vxDeleteFromAdds(_DB_StreamRecord* s, const ZE_REGINFO* reg, const VxNames& n, VxRows* pairs) {
    if (pairs->empty())
        return 0;
    std::u16string text = std::u16string(u"DELETE FROM ") + n.adds + u" WHERE (" +
                          reg->rowid_column + u",ZEL_STATE_ID) IN (VALUES ";
    for (size_t i = 0; i < pairs->size(); ++i)
        text += (i > 0 ? u", " : u"") + std::u16string(u"( ") + vxNum((*pairs)[i].first) + u" , " +
                vxNum((*pairs)[i].second) + u" ) ";
    text += u") ";
    pairs->clear();
    return vxRun(s, text, "S_delete_from_adds");
}

// One pass: the rows that the state sees and the condition selects (the
// client's clause and, or, an id list) are deleted in the edit state. The
// rows selected, or a negative code.
int vxDeletePass(_DB_StreamRecord* s, const ZE_REGINFO* reg, const WCHAR* where, const int32_t* ids,
                 size_t id_from, size_t id_to, const _DB_StateSelect* sel) {
    VxNames n{};
    vxMakeNames(s, reg, &n);
    std::vector<std::u16string> columns;
    int rc = vxTableColumns(s, reg, n.business, &columns);
    if (rc != 0)
        return rc;
    std::u16string condition;
    const WCHAR* clause = db_leftjust_where_clause(where);
    if (clause != nullptr)
        condition = u"(" + vxRewrite(reg, clause, n.alias) + u")";
    if (ids != nullptr) {
        const std::u16string list =
            vxIdList(n.alias + u"." + std::u16string(reg->rowid_column), ids, id_from, id_to);
        condition = condition.empty() ? list : condition + u" AND " + list;
    }
    VxObjects objects;
    rc = vxObjects(s, reg, &objects);
    if (rc != 0)
        return rc;
    VxSelect x;
    VxRows rows;
    rc = vxPrepareSelect(s, reg, n, columns, sel, condition, false, &x, clause != nullptr,
                         objects.columns);
    if (rc == 0)
        rc = vxFetchAll(s, &x, &rows);
    vxFreeSelect(&x);
    if (rc != 0)
        return rc;
    const int64_t edit = sel->source_state_id;
    VxRows marks, pairs;
    // The documents and rasters of the versions removed from A<n>.
    std::vector<std::vector<int32_t>> given_up;
    for (size_t i = 0; rc == 0 && i < rows.size(); ++i) {
        if (rows[i].second != edit) {
            marks.push_back(rows[i]);
            if (marks.size() == DB_VEDIT_MARKS_PER_INSERT)
                rc = vxFlushMarks(s, n, &marks, edit);
        } else {
            if (!objects.columns.empty())
                given_up.push_back(rows[i].held);
            pairs.push_back(rows[i]);
            if (pairs.size() == DB_VEDIT_IDS_PER_TEXT)
                rc = vxDeleteFromAdds(s, reg, n, &pairs);
        }
    }
    if (rc == 0)
        rc = vxFlushMarks(s, n, &marks, edit);
    if (rc == 0)
        rc = vxDeleteFromAdds(s, reg, n, &pairs);
    if (rc == 0)
        rc = vxDropUnheld(s, reg, n, objects, given_up);
    if (rc != 0)
        return rc;
    return rows.size() > size_t(0x7fffffff) ? 0x7fffffff : int(rows.size());
}

// The checks of every versioned edit's entry.
int vxEntryChecks(_DB_StreamRecord* s, const ZE_REGINFO* reg, const _DB_StateSelect* sel) {
    if (s == nullptr || s->conn == nullptr || reg == nullptr || sel == nullptr ||
        sel->source_state_id <= 0)
        return ZE_INVALID_POINTER;
    DB_stream_clear_xerr(s);
    return vxCheckRegistration(reg);
}

int vxDeleteResult(int pass) {
    return pass < 0 ? pass : pass == 0 ? DB_NO_ROWS_DELETED : 0;
}

} // namespace

int db_vedit_update_shape_column(_DB_StreamRecord* s, const ZE_REGINFO** reg) {
    const VxUpdate* u = s != nullptr ? vxUpdateOf(s) : nullptr;
    if (reg != nullptr)
        *reg = u != nullptr ? &u->reg : nullptr;
    if (u == nullptr)
        return -1;
    for (size_t i = u->defs.size(); i-- > 0;)
        if (u->defs[i].zel_type == ZE_SHAPE_TYPE)
            return int(i);
    return -1;
}

int DB_stream_update_state_init(_DB_StreamRecord* s, const ZE_REGINFO* reg, int16_t count,
                                const ZE_COLUMN_DEFW* defs, const WCHAR* where) try {
    VxUpdate* u = nullptr;
    int rc = vxUpdateSetUp(s, reg, count, defs, kVxWhere, &u);
    const WCHAR* clause = rc == 0 ? db_leftjust_where_clause(where) : nullptr;
    if (clause != nullptr && db_query_check_clause(clause) != 0)
        rc = kVxNameSyntax;
    if (rc == 0 && clause != nullptr) {
        // A clause that does not read the adds table is refused now.
        u->where = clause;
        const std::u16string text = std::u16string(u"SELECT ") + u->defs[0].column_name +
                                    u" FROM " + u->names.adds + u" WHERE " +
                                    vxRewrite(reg, u->where, u->names.adds);
        DB_CLI_DEF def;
        db_cli_init(s->conn, &def);
        rc = db_cli_prepare_stmt(&def, text.c_str());
        if (rc != 0 && rc != ZE_OUT_OF_SVMEM)
            rc = vxFail(s, &def, rc, "DB_stream_update_state_init");
        db_cli_free(&def);
    }
    if (rc != 0 && s != nullptr && vxUpdateOf(s) != nullptr) {
        vxUpdateRelease(s, s->versioned_update.record);
        s->versioned_update.record = nullptr;
        s->versioned_update.release = nullptr;
    }
    return rc;
} catch (const std::bad_alloc&) {
    return ZE_OUT_OF_SVMEM;
}

int DB_stream_set_row_state_init(_DB_StreamRecord* s, const ZE_REGINFO* reg, int16_t count,
                                 const ZE_COLUMN_DEFW* defs, int32_t row_id) try {
    VxUpdate* u = nullptr;
    const int rc = vxUpdateSetUp(s, reg, count, defs, kVxSingleRow, &u);
    if (rc == 0)
        u->row_id = row_id;
    return rc;
} catch (const std::bad_alloc&) {
    return ZE_OUT_OF_SVMEM;
}

int DB_stream_update_row_state_init(_DB_StreamRecord* s, const ZE_REGINFO* reg, int16_t count,
                                    const ZE_COLUMN_DEFW* defs) try {
    VxUpdate* u = nullptr;
    return vxUpdateSetUp(s, reg, count, defs, kVxRowByRow, &u);
} catch (const std::bad_alloc&) {
    return ZE_OUT_OF_SVMEM;
}

int DB_stream_update_ordered_state_init(_DB_StreamRecord* s, const ZE_REGINFO* reg,
                                        const int32_t* ids, int32_t id_count, int16_t count,
                                        const ZE_COLUMN_DEFW* defs, const _DB_StateSelect*) try {
    if (ids == nullptr)
        return ZE_INVALID_POINTER;
    if (id_count <= 0 || id_count > kVxMaxIds)
        return ZE_INVALID_PARAM_VALUE;
    VxUpdate* u = nullptr;
    const int rc = vxUpdateSetUp(s, reg, count, defs, kVxOrdered, &u);
    if (rc == 0) {
        u->ids.assign(ids, ids + id_count);
        std::sort(u->ids.begin(), u->ids.end());
        u->ids.erase(std::unique(u->ids.begin(), u->ids.end()), u->ids.end());
    }
    return rc;
} catch (const std::bad_alloc&) {
    return ZE_OUT_OF_SVMEM;
}

int DB_stream_execute_update_state(_DB_StreamRecord* s, const ZE_REGINFO* reg,
                                   const _DB_StateSelect* sel, const int16_t* indicators,
                                   void** values, int32_t log_fd) try {
    int rc = vxEntryChecks(s, reg, sel);
    if (rc != 0)
        return rc;
    VxUpdate* u = vxUpdateOf(s);
    if (u == nullptr || indicators == nullptr || values == nullptr || u->reg.id != reg->id)
        return ZE_INVALID_POINTER;
    // The log file holds the ids of the rows of the stream's last execution
    // of a clause: an earlier execution's ids leave it first. A descriptor
    // that names no open log file changes nothing.
    if (log_fd > 0) {
        _ZE_LogFile open_log;
        if ((rc = DB_log_get_by_fdes(s->conn, log_fd, &open_log)) != 0)
            return rc;
    }
    if (log_fd > 0 && s->executed && (rc = db_log_delete_ids(s->conn, log_fd)) != 0) {
        db_copy_dberrno_to_stream(s->conn, s);
        return rc;
    }
    return vxExecuteUpdate(s, u, reg, sel, indicators, values, log_fd);
} catch (const std::bad_alloc&) {
    return ZE_OUT_OF_SVMEM;
}

int DB_stream_delete_state_where(_DB_StreamRecord* s, const ZE_REGINFO* reg, const WCHAR* where,
                                 const _DB_StateSelect* sel) try {
    int rc = vxEntryChecks(s, reg, sel);
    const WCHAR* clause = db_leftjust_where_clause(where);
    if (rc == 0 && clause != nullptr && db_query_check_clause(clause) != 0)
        rc = kVxNameSyntax;
    if (rc != 0)
        return rc;
    return vxDeleteResult(vxDeletePass(s, reg, where, nullptr, 0, 0, sel));
} catch (const std::bad_alloc&) {
    return ZE_OUT_OF_SVMEM;
}

int DB_stream_delete_state_by_ids(_DB_StreamRecord* s, const ZE_REGINFO* reg, const int32_t* ids,
                                  int32_t count, const _DB_StateSelect* sel) try {
    int rc = vxEntryChecks(s, reg, sel);
    if (rc != 0)
        return rc;
    if (ids == nullptr)
        return ZE_INVALID_POINTER;
    if (count <= 0 || count > kVxMaxIds)
        return ZE_INVALID_PARAM_VALUE;
    int64_t total = 0;
    for (int32_t at = 0; at < count; at += DB_VEDIT_IDS_PER_TEXT) {
        const int32_t to = std::min(count, at + int32_t(DB_VEDIT_IDS_PER_TEXT));
        const int pass = vxDeletePass(s, reg, nullptr, ids, size_t(at), size_t(to), sel);
        if (pass < 0)
            return pass;
        total += pass;
    }
    return total == 0 ? DB_NO_ROWS_DELETED : 0;
} catch (const std::bad_alloc&) {
    return ZE_OUT_OF_SVMEM;
}

int DB_stream_execute_delete_state(_DB_StreamRecord* s, const ZE_REGINFO* reg,
                                   const _DB_StateSelect* sel) try {
    int rc = vxEntryChecks(s, reg, sel);
    if (rc != 0)
        return rc;
    const WCHAR* table = nullptr;
    const WCHAR* where = nullptr;
    rc = db_delete_stream_target(s, &table, &where);
    if (rc != 0)
        return rc;
    if (where != nullptr && db_query_check_clause(where) != 0)
        return kVxNameSyntax;
    rc = vxDeleteResult(vxDeletePass(s, reg, where, nullptr, 0, 0, sel));
    s->executed = 1;
    return rc;
} catch (const std::bad_alloc&) {
    return ZE_OUT_OF_SVMEM;
}

int db_vedit_update_of(_DB_StreamRecord* s) {
    return s != nullptr && vxUpdateOf(s) != nullptr ? 1 : 0;
}

int db_vedit_query_raster_id(_DB_StreamRecord* s, const ZE_REGINFO* reg, const _DB_StateSelect* sel,
                             const STREAM_ROW* row, LONG* raster_id) try {
    if (s == nullptr || s->conn == nullptr || reg == nullptr || raster_id == nullptr)
        return ZE_INVALID_POINTER;
    *raster_id = 0;
    VxUpdate* u = vxUpdateOf(s);
    if (u == nullptr)
        return ZE_INVALID_POINTER; // neither a plain nor a versioned update set-up
    if (sel == nullptr || sel->source_state_id <= 0 || u->reg.id != reg->id ||
        s->raster_column[0] == 0 || u->objects.raster_column_id == 0 || u->mode == kVxOrdered)
        return ZE_INVALID_POINTER;
    int rc = vxUpdateLists(s, u);
    if (rc != 0)
        return rc;
    const std::u16string raster = u->objects.columns.back();
    // A selection without its lineage text (the server's edit state): the
    // lineage read by the state's lineage name.
    _DB_StateSelect own = *sel;
    WCHAR* lineage = nullptr;
    struct FreedText {
        WCHAR** p;
        ~FreedText() { std::free(*p); }
    } freed_text{&lineage};
    if (own.source_lineage == nullptr) {
        ZE_STATEINFO info{};
        info.state_id = sel->source_state_id;
        info.lineage_name = sel->source_lineage_name;
        rc = DB_state_lineage_string(s->conn, &info, nullptr, reg->id, &lineage, 0, 0,
                                     DB_LINEAGE_TEXT_ONLY);
        if (rc != 0)
            return rc;
        own = _DB_StateSelect{};
        own.select_type = DB_SELECT_STANDARD;
        own.source_state_id = sel->source_state_id;
        own.source_lineage_name = sel->source_lineage_name;
        own.source_lineage = lineage;
        own.layer_table_index = -1;
    }
    sel = &own;
    VxSelect x;
    struct Freed {
        VxSelect* x;
        ~Freed() { vxFreeSelect(x); }
    } freed{&x};
    rc = vxPrepareSelect(s, reg, u->names, u->table_columns, sel, vxCondition(u, reg), false, &x,
                         u->mode == kVxWhere, {raster});
    // Row mode: the row the row's last value names.
    int32_t row_id = 0;
    if (rc == 0 && u->mode == kVxRowByRow) {
        if (row == nullptr || row->values == nullptr || row->num_columns != int16_t(u->defs.size()))
            return ZE_INVALID_POINTER;
        vxRowIdOf(u, row->indicators, row->values, &row_id);
        db_cli_set_bind_pos(&x.def, x.next_marker);
        rc = db_cli_bind_by_pos(&x.def, SQL_C_SLONG, SQL_INTEGER, 0, &row_id, 0, nullptr);
        if (rc != 0)
            rc = vxFail(s, &x.def, rc, "DB_stream_query_raster_id");
    }
    VxRows rows;
    if (rc == 0)
        rc = vxFetchAll(s, &x, &rows);
    if (rc != 0) {
        ZES_print_zelerr(s->conn->error_log, 0, "DB_stream_query_raster_id Error (%d)\n", rc);
        return rc;
    }
    // No row: no raster (the update then finds no row either).
    if (rows.empty())
        return 0;
    // One raster is written for one row.
    if (rows.size() > 1) {
        ZES_print_zelerr(s->conn->error_log, 0,
                         "DB_stream_query_raster_id: selection not unique.\n");
        return DB_RASTER_SELECTION_NOT_UNIQUE;
    }
    const int32_t held = rows[0].held.empty() ? 0 : rows[0].held[0];
    if (held <= 0)
        return 0;
    // A raster that an older version or another row holds stays theirs:
    // the edit state's version gets a raster of its own (id 0: a new one).
    int32_t users = 0;
    if (rows[0].second == sel->source_state_id &&
        (rc = vxHolders(s, u->names, raster, held, &users)) != 0)
        return rc;
    *raster_id = rows[0].second == sel->source_state_id && users == 1 ? held : 0;
    return 0;
} catch (const std::bad_alloc&) {
    return ZE_OUT_OF_SVMEM;
}
