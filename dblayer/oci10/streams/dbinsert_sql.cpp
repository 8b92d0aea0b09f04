// The SQL texts of the edit streams (see dbinsert_sql.h).

#include "dbinsert_sql.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbconn.h"
#include "dbfeat.h"
#include "dbinsert.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dbstgeom_feat.h"
#include "dbstream.h"
#include "dbvalue.h"
#include "sql_string.h"
#include "zeldb_catalog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelrecords.h"
#include "zelwstr.h"

namespace {

// A pooled SQL string of the connection, given back at the end of scope.
class PooledSql {
  public:
    // A failed fetch is not reported here: s_ stays null, the appends below do nothing, and take()
    // returns -12. The generators can therefore chain pieces without testing each one.
    explicit PooledSql(_DB_ConnectionRecord* conn) : conn_(conn) {
        if (db_get_SQLstring(conn, &s_) != 0)
            s_ = nullptr;
    }
    // Runs on each way out of a generator, early returns and exceptions included, so the pooled
    // string goes back to the connection that lent it. The connection must outlive this object.
    ~PooledSql() {
        if (s_)
            db_release_SQLstring(conn_, s_);
    }
    // A copy would release the same pooled string a second time.
    PooledSql(const PooledSql&) = delete;
    PooledSql& operator=(const PooledSql&) = delete;

    bool ok() const { return s_ != nullptr && rc_ == 0; }
    // The first failure is kept in rc_ and later pieces are skipped, so a text with a gap in the
    // middle cannot be taken.
    PooledSql& a(const char* piece) {
        if (s_ && rc_ == 0)
            rc_ = db_SQLstring_concat(s_, piece);
        return *this;
    }
    PooledSql& w(const WCHAR* piece) {
        if (s_ && rc_ == 0)
            rc_ = db_SQLstring_concatW(s_, piece);
        return *this;
    }
    PooledSql& n(int value) {
        // A 32-bit int needs at most 12 characters: a sign, ten digits and the terminator.
        char text[16];
        std::snprintf(text, sizeof text, "%d", value);
        return a(text);
    }
    PooledSql& eol() {
        if (s_ && rc_ == 0)
            rc_ = db_SQLstring_eol(s_);
        return *this;
    }
    // The text as a new allocation: 0 or -12.
    int take(WCHAR** out) {
        *out = nullptr;
        // Whatever code an append failed with, the caller sees -12 and a null *out.
        if (!ok())
            return DB_ERR_NO_MEMORY;
        *out = ZES_wstrdup(s_->text ? s_->text : u"");
        return *out ? 0 : DB_ERR_NO_MEMORY;
    }

  private:
    _DB_ConnectionRecord* conn_;
    SQLStringBuilder* s_ = nullptr;
    int rc_ = 0;
};

// Only upper-case letters count as regular. Oracle folds unquoted names to upper case, so a name
// such as Shape must be quoted to keep its spelling. Digits, _, $ and # are accepted except as the
// first unit.
bool isRegularUnit(WCHAR c, bool first) {
    if (c >= u'A' && c <= u'Z')
        return true;
    if (first)
        return false;
    return (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' || c == u'#';
}

// An already delimited name: "..." with no quote inside.
bool isDelimited(const WCHAR* name, size_t len) {
    // Two quotes alone hold no name, so the shortest delimited name has three units.
    if (len < 3 || name[0] != u'"' || name[len - 1] != u'"')
        return false;
    for (size_t i = 1; i + 1 < len; ++i)
        if (name[i] == u'"')
            return false;
    return true;
}

DB_EditStream* editOf(_DB_StreamRecord* stream) {
    return stream ? stream->edit : nullptr;
}

// Upper-cases ASCII letters outside string literals and delimited names.
void upperOutsideQuotes(std::u16string& text) {
    WCHAR quote = 0;
    for (auto& c : text) {
        if (quote) {
            // A doubled quote needs no special case: in 'it''s' the second quote closes the
            // literal and the third opens it again before any other unit is read.
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c >= u'a' && c <= u'z')
            c = WCHAR(c - u'a' + u'A');
    }
}

// Whether text[pos] lies inside a string literal or a delimited name.
std::u16string quoteMask(const std::u16string& text) {
    // One mask unit per text unit, '1' for quoted. The opening and closing quotes are marked too,
    // so a match cannot start on either of them.
    std::u16string mask(text.size(), u'0');
    WCHAR quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        WCHAR c = text[i];
        if (quote) {
            mask[i] = u'1';
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            mask[i] = u'1';
        }
    }
    return mask;
}

// An ST_GEOMETRY layer's table in an UPDATE: named by its table name as
// its alias (through which the shape's points are returned).
bool stAlias(_DB_StreamRecord* stream, const DB_EditStream* e, PooledSql& sql) {
    // The result tells the caller two things: that the alias was written, and that the shape is to
    // be bound as :st1. Call it directly after the table name, because it appends at the current
    // end of the text.
    if (!e->st_shape || !stream->layer)
        return false;
    sql.a(" ").w(stream->layer->table);
    return true;
}

// " RETURNING alias.S.points INTO :points_out": the points locators of the
// ST_GEOMETRY values the statement wrote.
void stReturning(_DB_StreamRecord* stream, PooledSql& sql) {
    // Reads stream->layer without a test. Callers come here only after checking the layer
    // themselves or after stAlias() returned true.
    sql.a(" RETURNING ")
        .w(stream->layer->table)
        .a(".")
        .w(stream->layer->spatial_column)
        .a(".points INTO :points_out");
}

} // namespace

int db_edit_is_held_back_type(int32_t dbms_type) {
    return dbms_type == DB_TYPE_LONG_RAW || dbms_type == DB_TYPE_BLOB || dbms_type == DB_TYPE_CLOB;
}

// capacity counts WCHAR units including the terminator. AREA is copied as it is, Shape becomes
// "Shape", and a"b becomes "a""b". A name already delimited is copied unchanged, so quoting is not
// applied twice.
int db_edit_identifier(const WCHAR* name, WCHAR* out, int capacity) {
    if (!name || !out || capacity < 1)
        return DB_ERR_NO_MEMORY;
    size_t len = ZES_wstrlen(name);
    bool regular = len > 0;
    for (size_t i = 0; i < len && regular; ++i)
        regular = isRegularUnit(name[i], i == 0);
    std::u16string text;
    if (regular || isDelimited(name, len)) {
        text.assign(name, len);
    } else {
        text.push_back(u'"');
        for (size_t i = 0; i < len; ++i) {
            // Inside a delimited name a quote is written as two, otherwise it would end the name
            // early.
            if (name[i] == u'"')
                text.push_back(u'"');
            text.push_back(name[i]);
        }
        text.push_back(u'"');
    }
    // A name that does not fit is refused, not cut, since a shortened name could be that of
    // another column. out is left as an empty string.
    if (text.size() + 1 > size_t(capacity)) {
        out[0] = 0;
        return DB_ERR_NO_MEMORY;
    }
    std::memcpy(out, text.data(), text.size() * sizeof(WCHAR));
    out[text.size()] = 0;
    return 0;
}

// Builds the column list and the value list in two matching passes: ordinary columns, then the
// state id, then the held-back ones. For ID, DOC (a CLOB) and NAME it gives (ID,NAME,DOC) VALUES (
// :a1, :a2, :a3) with lob_numbers {0,3,0}. With a state id, ZEL_STATE_ID and :s1 stand before DOC
// and :a3.
int S_generate_insert_stmt(_DB_StreamRecord* stream, const WCHAR* table, const WCHAR* alias,
                           int column_count, const WCHAR* const* names, int64_t state_id,
                           const int32_t* dbms_types, int32_t* lob_numbers, WCHAR** out) {
    try {
        *out = nullptr;
        PooledSql sql(stream->conn);
        const bool versioned = state_id > 0;
        // Without dbms_types no column is held back and all keep their row order.
        auto heldBack = [&](int i) {
            return dbms_types != nullptr && db_edit_is_held_back_type(dbms_types[i]);
        };
        sql.a("INSERT INTO ").w(table).eol();
        // The alias gives the versioned target the layer's table name, which is the name the
        // RETURNING clause uses.
        if (versioned)
            sql.a(" ").w(alias ? alias : u"").a(" (").eol();
        else
            sql.a(" (").eol();
        // Column list: the held-back columns come last.
        bool any = false;
        for (int i = 0; i < column_count; ++i) {
            if (heldBack(i))
                continue;
            if (any)
                sql.a(",");
            sql.w(names[i]);
            any = true;
        }
        // The state id stands between the two groups here and in VALUES below. Moving it in one
        // list alone would shift the values against their columns.
        if (versioned) {
            sql.a(",ZEL_STATE_ID").eol();
            any = true;
        }
        for (int i = 0; i < column_count; ++i) {
            if (!heldBack(i))
                continue;
            if (any)
                sql.a(",");
            sql.w(names[i]);
            any = true;
        }
        sql.a(") VALUES (").eol();
        int k = 0;
        for (int i = 0; i < column_count; ++i) {
            // Cleared before the skip, so ordinary columns end with 0; the last loop then fills in
            // the held-back ones.
            if (lob_numbers)
                lob_numbers[i] = 0;
            if (heldBack(i))
                continue;
            if (k > 0)
                sql.a(",");
            const DB_EditStream* e = stream->edit;
            // An object placeholder has its own name but still uses up a number. ID, SHAPE, NAME
            // gives :a1, :st1, :a3, so a column's number stays its place among the ordinary
            // columns.
            if (e && e->sdo_shape && i == e->shape_column) {
                sql.a(" :sdo1"); // the shape's SDO_GEOMETRY object
                ++k;
            } else if (e && e->st_shape && i == e->shape_column) {
                sql.a(" :st1"); // the shape's ST_GEOMETRY object
                ++k;
            } else {
                sql.a(" :a").n(++k);
            }
        }
        bool anyValue = k > 0;
        if (versioned) {
            sql.a(",:s1");
            anyValue = true;
        }
        int held = 0;
        for (int i = 0; i < column_count; ++i) {
            if (!heldBack(i))
                continue;
            // Held-back numbers start at column_count, which the ordinary ones cannot reach once a
            // column is held back. With four columns, two of them LOBs, the ordinary ones take :a1
            // and :a2 and the LOBs :a4 and :a5; :a3 is not used.
            int number = column_count + held++;
            if (lob_numbers)
                lob_numbers[i] = number;
            if (anyValue)
                sql.a(", ");
            sql.a(":a").n(number);
            anyValue = true;
        }
        sql.a(")").eol();
        // An ST_GEOMETRY shape's points locator comes back from the insert.
        const DB_EditStream* e = stream->edit;
        if (e && e->st_shape && stream->layer)
            stReturning(stream, sql);
        return sql.take(out);
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

int db_edit_xml_masked(const DB_EditStream* e, const int32_t* xml_mask, int column) {
    if (!e || !e->defs || !xml_mask || column < 0 || column >= e->column_count ||
        e->defs[column].zel_type != ZE_XML_TYPE)
        return 0;
    // The mask is indexed by the position among XML columns, not by column. For ID, XML, NAME,
    // XML, column 3 reads xml_mask[1].
    int ordinal = 0;
    for (int i = 0; i < column; ++i)
        if (e->defs[i].zel_type == ZE_XML_TYPE)
            ++ordinal;
    return xml_mask[ordinal] != 0 ? 1 : 0;
}

namespace {

// The UPDATE by the where clause, or (Join) the same SET list for the rows
// the clause selects through the layer's feature table, which takes the
// spatial column's name as its alias, or (RowId) for the one row a ROWID
// bound as ":zel_row" names.
enum class UpdateRows { Where, Join, RowId };

// The three forms share the SET list and differ only in the condition after it. Join reads
// stream->layer without a test, so its caller has to check the layer first.
int genUpdate(_DB_StreamRecord* stream, WCHAR** out, int* shape_updated, UpdateRows rows) {
    const bool join = rows == UpdateRows::Join;
    try {
        *out = nullptr;
        if (shape_updated)
            *shape_updated = 0;
        DB_EditStream* e = editOf(stream);
        if (!e)
            return DB_ERR_NO_MEMORY;
        PooledSql sql(stream->conn);
        sql.a("UPDATE ").w(e->target);
        const bool st = stAlias(stream, e, sql);
        sql.a(" SET ").eol();
        bool any = false, st_value = false;
        for (int i = 0; i < e->column_count; ++i) {
            const DB_EditColumn& c = e->columns[i];
            // A non-zero indicator means null. The value area must hold the row before the text is
            // made, and the text fits only rows whose shape is null or not null in the same way.
            const bool shape_null =
                i == e->shape_column && stream->values && stream->values->inds[i] != 0;
            // A shape kept in a feature table keeps its feature id: the
            // feature writer gives the rows their shape.
            if (i == e->shape_column && !shape_null && db_feature_edit_active(stream))
                continue;
            // The documents' writer sets the ids of XML columns; the mask
            // names those this statement sets.
            if (e->defs && e->defs[i].zel_type == ZE_XML_TYPE &&
                !db_edit_xml_masked(e, e->xml_mask, i))
                continue;
            if (any)
                sql.a(",").eol();
            any = true;
            sql.w(c.name).a(" = ");
            // A null shape gets no placeholder, so there is nothing to bind for it, and
            // shape_updated stays 0.
            if (shape_null) {
                sql.a("NULL");
                continue;
            }
            if (i == e->shape_column && shape_updated)
                *shape_updated = 1;
            if (i == e->shape_column && st) {
                sql.a(":st1"); // the shape's ST_GEOMETRY object
                st_value = true;
                continue;
            }
            if (i == e->shape_column && e->sdo_shape) {
                sql.a(":sdo1"); // the shape's SDO_GEOMETRY object
                continue;
            }
            // The number is the column's position, not a count of placeholders. When column 2 is
            // left out the text has :a1 and :a3, and binding by position still works.
            sql.a(":a").n(i + 1);
        }
        // An empty clause counts as none. In the Where form no condition is then written and the
        // UPDATE covers all rows of the table.
        const bool has_where = e->where && e->where[0] != 0;
        if (join) {
            WCHAR feature[DB_NAME_OUT_UNITS] = {0};
            const int rc = db_make_feature_table_name(stream->conn, stream->layer->layer_id,
                                                      feature, DB_NAME_OUT_UNITS);
            // This code is passed on as it is, so the Join form can return something other than 0
            // or -12.
            if (rc != 0)
                return rc;
            const WCHAR* t = e->target;
            const WCHAR* s = stream->layer->spatial_column;
            // With target T, spatial column S and feature table F this reads WHERE ROWID IN
            // (SELECT T.ROWID FROM T, F S WHERE T.S = S.FID. The subquery is needed because the
            // user's clause names feature columns that the updated table does not have.
            sql.a(" WHERE ROWID IN (SELECT ").w(t).a(".ROWID FROM ").w(t).a(", ").w(feature);
            sql.a(" ").w(s).a(" WHERE ").w(t).a(".").w(s).a(" = ").w(s).a(".FID");
            // The parentheses keep an OR in the clause from bypassing the join condition: A = 1 OR
            // B = 2 must apply only to joined pairs.
            if (has_where)
                sql.a(" AND (").w(e->where).a(")");
            sql.a(")").eol();
        } else if (rows == UpdateRows::RowId) {
            sql.a(" WHERE ROWID = :zel_row").eol();
        } else if (has_where) {
            sql.a(" WHERE (").w(e->where).a(")").eol();
        }
        // Only a statement that binds :st1 returns a locator; a shape set to NULL has no points to
        // write.
        if (st_value)
            stReturning(stream, sql);
        return sql.take(out);
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

} // namespace

int S_gen_update_table_stmt(_DB_StreamRecord* stream, WCHAR** out, int* shape_updated) {
    return genUpdate(stream, out, shape_updated, UpdateRows::Where);
}

int S_gen_update_table_rowid_stmt(_DB_StreamRecord* stream, WCHAR** out, int* shape_updated) {
    return genUpdate(stream, out, shape_updated, UpdateRows::RowId);
}

// Returning 0 does not mean a statement exists: the caller has to test *out. When nothing is made,
// shape_updated is left untouched.
int S_gen_update_table_join_stmt(_DB_StreamRecord* stream, WCHAR** out, int* shape_updated) {
    if (out != nullptr)
        *out = nullptr;
    if (stream->layer == nullptr || stream->layer->layer_id <= 0)
        return 0;
    const int32_t kind = db_layer_storage_of_flags(stream->layer->eflags);
    if (kind == DB_LAYER_STORAGE_SQLTYPE || kind == DB_LAYER_STORAGE_SDO) {
        // A layer of a spatial type: the shapes' attributes reached through
        // the table; a clause that names none makes nothing.
        DB_EditStream* e = editOf(stream);
        if (e == nullptr || e->where == nullptr || e->where[0] == 0)
            return 0;
        try {
            std::u16string reached =
                db_spatialtype_parse_where_clause(stream->layer, e->where, u"");
            // An unchanged clause names no shape attribute, so the ordinary UPDATE already serves
            // it.
            if (reached == e->where)
                return 0;
            // genUpdate() reads the clause from the edit, so the rewritten one is lent to it for
            // this call. The old pointer must be restored before reached goes out of scope, or
            // e->where would dangle. genUpdate() catches its own exceptions, so the restoring line
            // is reached.
            WCHAR* const kept = e->where;
            e->where = &reached[0];
            const int rc = genUpdate(stream, out, shape_updated, UpdateRows::Where);
            e->where = kept;
            return rc;
        } catch (...) {
            return DB_ERR_NO_MEMORY;
        }
    }
    if (!db_layer_storage_is_engine(kind))
        return 0;
    return genUpdate(stream, out, shape_updated, UpdateRows::Join);
}

// The last column of the edit is the row id and goes into the condition instead of the SET list.
// NAME, SHAPE, ID with a plain shape gives SET NAME = :a1,SHAPE = :a2 WHERE ID = :a3, and
// versioned adds ZEL_STATE_ID = :a4. Leaving the shape out does not renumber the others.
int S_gen_update_table_row_stmt(_DB_StreamRecord* stream, int with_shape, const int32_t* xml_mask,
                                int versioned, WCHAR** out, const WCHAR* row_id_column) {
    try {
        *out = nullptr;
        DB_EditStream* e = editOf(stream);
        if (!e || e->column_count < 1)
            return DB_ERR_NO_MEMORY;
        const int n = e->column_count;
        PooledSql sql(stream->conn);
        sql.a("UPDATE ").w(e->target);
        const bool st = stAlias(stream, e, sql);
        sql.a(" SET ");
        bool any = false, st_value = false;
        for (int i = 0; i < n - 1; ++i) {
            if (i == e->shape_column && !with_shape)
                continue;
            // The mask is the caller's argument here, not the edit's own xml_mask that genUpdate()
            // uses.
            if (e->defs && e->defs[i].zel_type == ZE_XML_TYPE &&
                !db_edit_xml_masked(e, xml_mask, i))
                continue;
            if (any)
                sql.a(",");
            any = true;
            sql.w(e->columns[i].name).a(" = ");
            // An ST_GEOMETRY shape: its object, or NULL.
            if (i == e->shape_column && st) {
                // Only the two object types write a literal NULL. Any other shape keeps its :a
                // placeholder even when its value is null.
                const bool null = stream->values && stream->values->inds[i] != 0;
                sql.a(null ? "NULL" : ":st1");
                st_value = st_value || !null;
                continue;
            }
            // An SDO_GEOMETRY shape: its object, or NULL.
            if (i == e->shape_column && e->sdo_shape) {
                const bool null = stream->values && stream->values->inds[i] != 0;
                sql.a(null ? "NULL" : ":sdo1");
                continue;
            }
            sql.a(":a").n(i + 1);
        }
        sql.a(" WHERE ").w(row_id_column).a(" = :a").n(n);
        if (versioned)
            sql.a(" AND ZEL_STATE_ID = :a").n(n + 1);
        if (st_value)
            stReturning(stream, sql);
        return sql.take(out);
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

// Replaces one spelling of the table per pass, longest first, so GIS.ROADS. is taken whole before
// ROADS. is looked for. Missing arguments mean there is nothing to rewrite, and 0 is returned.
int S_parse_where_clause(_DB_StreamRecord* stream, const ZE_REGINFO* reginfo, WCHAR** where_clause,
                         const WCHAR* new_table) {
    (void)stream;
    try {
        if (!where_clause || !*where_clause || !reginfo || !new_table)
            return 0;
        // All work is done on a copy, so a failure leaves the caller's clause as it was.
        std::u16string clause(*where_clause);
        upperOutsideQuotes(clause);
        std::u16string table(new_table);
        size_t dot = table.rfind(u'.');
        std::u16string last = dot == std::u16string::npos ? table : table.substr(dot + 1);
        auto upper = [](std::u16string s) {
            upperOutsideQuotes(s);
            return s;
        };
        std::u16string d = upper(reginfo->database), o = upper(reginfo->owner),
                       nm = upper(reginfo->table);
        std::u16string patterns[4];
        int count = 0;
        if (!d.empty())
            patterns[count++] = d + u"." + o + u"." + nm;
        patterns[count++] = o + u"." + nm;
        patterns[count++] = nm;
        // An extra last pass for a new table with an owner. For OWN.A5, the earlier passes turn
        // GIS.ROADS.ID into A5.ID, and this one widens it to OWN.A5.ID. An A5. the user wrote is
        // widened as well.
        if (dot != std::u16string::npos)
            patterns[count++] = last;
        bool changed = false;
        for (int p = 0; p < count; ++p) {
            const std::u16string& pat = patterns[p];
            if (pat.empty())
                continue;
            const std::u16string& repl =
                (dot != std::u16string::npos && p == count - 1) ? table : last;
            // Made anew for each pass, because a replacement changes the length and moves the
            // quoted parts.
            std::u16string mask = quoteMask(clause);
            std::u16string result;
            size_t i = 0;
            while (i < clause.size()) {
                // The dot after the name is required, so ROADS_OLD.ID and a bare ROADS are left
                // alone. The length test comes before clause[i + pat.size()] is read.
                bool hit = clause.compare(i, pat.size(), pat) == 0 && mask[i] == u'0' &&
                           i + pat.size() < clause.size() && clause[i + pat.size()] == u'.';
                // A reference starts a name: the unit before it is not part of one.
                if (hit && i > 0) {
                    // Keeps MYROADS.ID and X.ROADS.ID from matching ROADS. It also stops the last
                    // pass from widening a name that already has its owner.
                    WCHAR b = clause[i - 1];
                    if (isRegularUnit(b, false) || b == u'.' || b == u'"')
                        hit = false;
                }
                if (hit) {
                    result += repl;
                    i += pat.size();
                    changed = true;
                } else {
                    result.push_back(clause[i++]);
                }
            }
            clause.swap(result);
        }
        // With no reference rewritten the caller keeps the original text, including its lower-case
        // letters.
        if (!changed)
            return 0;
        // Allocated with malloc() because the text it replaces is released with free(), and the
        // new one may be replaced the same way later.
        WCHAR* text = static_cast<WCHAR*>(std::malloc((clause.size() + 1) * sizeof(WCHAR)));
        if (!text)
            return DB_ERR_NO_MEMORY;
        std::memcpy(text, clause.data(), clause.size() * sizeof(WCHAR));
        text[clause.size()] = 0;
        // The old text is freed only once the new one is complete, so -12 leaves a usable clause
        // behind. Other pointers to the old text are invalid from here on.
        std::free(*where_clause);
        *where_clause = text;
        return 0;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}
