// Element writers of the version filters.
#include "dbsql_elements.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dblayer_cache.h"
#include "dblog_io.h"
#include "dbname.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbstate_select.h"
#include "dbstate_select_int.h"
#include "dbstream.h"
#include "dbutil.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwire.h"
#include "zelwstr.h"

namespace {

// A carriage return is not in the set, so a text holding one counts as non-empty in
// db_is_string_empty.
bool isWhite(WCHAR c) {
    return c == u' ' || c == u'\n' || c == u'\t';
}

// Starts with the word (any case).
bool startsWith(const WCHAR* text, const char* word) {
    // Only the text is folded to lower case, so the word must be given in lower case. A text
    // shorter than the word fails at its own terminator, which differs from the word's next
    // letter, so nothing past it is read. The text must not be null.
    for (size_t i = 0; word[i] != 0; ++i) {
        WCHAR c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<WCHAR>(c - u'A' + u'a');
        if (c != static_cast<WCHAR>(word[i]))
            return false;
    }
    return true;
}

bool equalNoCase(const WCHAR* a, const WCHAR* b) {
    // A null name equals nothing, not even another null, so callers can pass unset names without a
    // check of their own.
    return a != nullptr && b != nullptr && ZES_wstrcasecmp(a, b) == 0;
}

bool isStateIdName(const WCHAR* name) {
    return equalNoCase(name, u"ZEL_STATE_ID");
}

// The registered columns of a table through the server's callback.
typedef int (*RegisteredColumnsGet)(void* server_ctx, const WCHAR* table, void** list,
                                    SHORT* count);
// The count comes before the list here, the reverse of the order in which the get callback returns
// them.
typedef void (*RegisteredColumnsFree)(SHORT count, void* list);

// ST_GEOMETRY treatment of the stream's layer.
bool stgeomTreatment(const _DB_StreamRecord* stream) {
    // A null stream or one without a layer gives false, so a caller may read stream->layer once
    // this is true. A second fetch switches the treatment off unless the override is set, and
    // spatial fetch mode 1 switches it off regardless of the override.
    return stream != nullptr && stream->layer != nullptr &&
           (stream->layer->eflags & ZE_LAYER_STORAGE_SQL) != 0 && stream->spatial_fetch_mode != 1 &&
           (!stream->second_fetch_mode || stream->fetch_mode_override);
}

// "1 st_<col>$" for alias b, "2 st_<col>$" for any other.
int addStgeomConstant(SQLStringBuilder* sb, const char* alias, const WCHAR* column) {
    // With column SHAPE, alias b gives "1 st_SHAPE$" and alias a gives "2 st_SHAPE$". The
    // differing literal keeps a row of branch b distinct from a row of another branch when a UNION
    // removes duplicates.
    SEL_TRY(db_SQLstring_concat(sb, std::strcmp(alias, "b") == 0 ? "1 st_" : "2 st_"));
    SEL_TRY(db_SQLstring_concatW(sb, column));
    return db_SQLstring_concat(sb, "$");
}

int addQualified(SQLStringBuilder* sb, const char* alias, const WCHAR* column) {
    SEL_TRY(db_SQLstring_concat(sb, alias));
    SEL_TRY(db_SQLstring_concat(sb, "."));
    return db_SQLstring_concatW(sb, column);
}

// One name of the list (steps 1 and 2 of the select list).
int addName(_DB_ConnectionRecord* conn, SQLStringBuilder* sb, const char* alias, const WCHAR* name,
            bool first) {
    // The comma goes in front of an item rather than behind it, so the caller has to track whether
    // something was already written.
    if (!first)
        SEL_TRY(db_SQLstring_concat(sb, ","));
    // Branch b yields the literal 0 under the state id's name, so its rows read as state 0 and the
    // column still lines up with the one of the other branch.
    if (isStateIdName(name) && std::strcmp(alias, "b") == 0) {
        SEL_TRY(db_SQLstring_concat(sb, "0 "));
        return db_SQLstring_concatW(sb, name);
    }
    // Only a name that passes as a column identifier gets the alias. For alias a, NAME becomes
    // "a.NAME", while NULL is written bare, since "a.NULL" would not be a valid expression.
    if (S_is_column_name(conn, name))
        return addQualified(sb, alias, name);
    return db_SQLstring_concatW(sb, name);
}

// The row address and the state id of the branch.
int addRowAddress(SQLStringBuilder* sb, const char* alias) {
    // The comma is unconditional, so at least one select item must already stand in the builder.
    SEL_TRY(db_SQLstring_concat(sb, ","));
    SEL_TRY(db_SQLstring_concat(sb, alias));
    return db_SQLstring_concat(sb, ".rowid union_rowid");
}
int addStateId(SQLStringBuilder* sb, const char* alias) {
    // Branch b gets the constant 0 and branch a its real column. Another alias gets nothing and
    // still reports success, so its list is one item shorter.
    if (std::strcmp(alias, "b") == 0)
        return db_SQLstring_concat(sb, ",0 ZEL_STATE_ID");
    if (std::strcmp(alias, "a") == 0)
        return db_SQLstring_concat(sb, ",a.ZEL_STATE_ID");
    return 0;
}

bool inEntry(const _DB_StateSelectTable* entry, const WCHAR* name) {
    // The search is linear and ignores case. An entry without columns, or a null name, gives
    // false.
    for (int i = 0; i < entry->column_count; ++i)
        if (equalNoCase(entry->columns[i], name))
            return true;
    return false;
}

// Whether a registered column of the table (with the property list: one the
// list describes) asks for the row address: 0/1, or the callback's error.
int registeredRowAddress(_DB_ConnectionRecord* conn, const _DB_StateSelectTable* entry,
                         const DB_SelectPropertyList* plist, bool* wanted) {
    *wanted = false;
    const DB_ServerLink& link = conn->server_link;
    // Without the callback no column can ask for the row address, so this is success with *wanted
    // left false, not an error.
    if (link.CB_registered_column_get_list == nullptr)
        return 0;
    auto get = reinterpret_cast<RegisteredColumnsGet>(link.CB_registered_column_get_list);
    auto release = reinterpret_cast<RegisteredColumnsFree>(link.CB_registered_column_free_list);
    void* list = nullptr;
    SHORT count = 0;
    // The callback fills both list and count, and its error code goes back to the caller
    // unchanged.
    const int rc = get(link.server_ctx, entry->table_name, &list, &count);
    if (rc != 0)
        return rc;
    const auto* cols = static_cast<const ZE_COLUMNINFO*>(list);
    // The loop ends at the first column that settles the answer, and a null list is treated like
    // an empty one.
    for (SHORT k = 0; cols != nullptr && k < count && !*wanted; ++k) {
        if ((cols[k].flags & DB_REGCOL_NEEDS_ROW_ADDRESS) == 0)
            continue;
        // Without a property list one flagged column is enough. With one, the flagged column must
        // also be named in it, because a column that is not selected needs no row address.
        if (plist == nullptr) {
            *wanted = true;
            continue;
        }
        for (int p = 0; p < plist->name_count; ++p)
            if (equalNoCase(plist->names[p], cols[k].column))
                *wanted = true;
    }
    // The list may be released only after the loop, which reads its entries in place. The count is
    // handed back with it.
    if (release != nullptr && list != nullptr)
        release(count, list);
    return 0;
}

// The row address and state id that blob fetches need: written when a
// registered column asks for the row address, or when the caller does.
int addRegisteredRowAddress(_DB_ConnectionRecord* conn, SQLStringBuilder* sb,
                            const _DB_StateSelectTable* entry, const DB_SelectPropertyList* plist,
                            const char* alias, bool asked) {
    // This test comes before the caller's wish: with no registered columns on the entry nothing is
    // written, even when asked is true.
    if (!entry->registered_columns)
        return 0;
    bool wanted = false;
    SEL_TRY(registeredRowAddress(conn, entry, plist, &wanted));
    if (!wanted && !asked)
        return 0;
    // For alias a this gives ",a.rowid union_rowid,a.ZEL_STATE_ID" and for b ",b.rowid
    // union_rowid,0 ZEL_STATE_ID", so both branches keep the same number and order of items.
    SEL_TRY(addRowAddress(sb, alias));
    return addStateId(sb, alias);
}

} // namespace

// Null, a zero-length text and a text of blanks, tabs and newlines all return 1. The callers use
// this to treat a blank where clause as no clause.
int db_is_string_empty(const WCHAR* text) {
    if (text == nullptr)
        return 1;
    for (; *text != 0; ++text)
        if (!isWhite(*text))
            return 0;
    return 1;
}

// Appends in place, so the buffer must have room for the constraint plus five characters, the
// blank and "and ". The statement must already have a where clause, because a condition is joined
// to it with "and". For example, "WHERE x > 1" is added as " and x > 1", and "ORDER BY y" as "
// ORDER BY y".
void DB_sql_append_constraint(WCHAR* statement, const WCHAR* constraint) {
    if (statement == nullptr || db_is_string_empty(constraint))
        return;
    // startsWith compares from the first character, so leading blanks must be gone before the
    // keyword tests. The test above guarantees that the text holds something other than white
    // space.
    while (*constraint == u' ')
        ++constraint;
    ZES_wstrcat(statement, u" ");
    // The constraint's own "where " is dropped by skipping its six characters, since a second
    // WHERE in the same statement would not parse.
    if (startsWith(constraint, "where ")) {
        ZES_wstrcat(statement, u"and ");
        ZES_wstrcat(statement, constraint + 6);
    } else if (startsWith(constraint, "order") || startsWith(constraint, "group") ||
               startsWith(constraint, "union")) {
        // These clauses follow the where condition and cannot be joined to it with "and", so they
        // go in unchanged.
        ZES_wstrcat(statement, constraint);
    } else {
        ZES_wstrcat(statement, u"and ");
        ZES_wstrcat(statement, constraint);
    }
}

int S_is_column_name(_DB_ConnectionRecord* conn, const WCHAR* name) {
    // An empty name and the word null in any case are rejected before the identifier check, so
    // addName writes them without an alias.
    if (name == nullptr || name[0] == 0 || equalNoCase(name, u"null"))
        return 0;
    // DB_check_identifier reports acceptance as 0, hence the inversion to 1 for "is a column".
    return DB_check_identifier(conn, name) == 0 ? 1 : 0;
}

// Decides whether the select list follows the stream's property list (1) or the entry's own
// columns (0). A result of 1 implies that stream and select_plist are not null, and both column
// list writers rely on that before they dereference them.
int S_set_desc_cache_plist(const _DB_StreamRecord* stream) {
    if (stream == nullptr || stream->select_plist == nullptr)
        return 0;
    // One where text with real content is enough to fall back to the entry's columns. A text of
    // white space alone does not count.
    if (!db_is_string_empty(stream->edit_where) || !db_is_string_empty(stream->where) ||
        !db_is_string_empty(stream->state_update_where))
        return 0;
    if (stream->output_log != nullptr)
        return 0;
    if (stream->layer != nullptr && stream->layer->eflags != 0 && stream->spatial_fetch_mode == 1)
        return 0;
    const int unusable = DB_PLIST_NOT_USABLE_1 | DB_PLIST_NOT_USABLE_2 | DB_PLIST_NOT_USABLE_3 |
                         DB_PLIST_NOT_USABLE_4;
    // A single one of the four flags rules the list out.
    return (stream->select_plist->flags & unusable) == 0 ? 1 : 0;
}

// Writes nine attributes of the spatial column and then the row address. For alias a and column
// SHAPE the first item is "a.SHAPE.points as st_points" and the last "a.rowid as st_rowid". A
// non-zero first drops only the leading comma, for a caller that has already written one.
int S_stgeom_add_aliased_attributes(const _DB_StreamRecord*, SQLStringBuilder* sb,
                                    const char* alias, const WCHAR* spatial_column, int first) {
    static const char* const kParts[][2] = {
        {".points as st_points", nullptr}, {".numpts as st_numpts", nullptr},
        {".entity as st_entity", nullptr}, {".minx as st_minx", nullptr},
        {".miny as st_miny", nullptr},     {".maxx as st_maxx", nullptr},
        {".maxy as st_maxy", nullptr},     {".area as st_area$", nullptr},
        {".len as st_len$", nullptr}};
    for (size_t i = 0; i < sizeof kParts / sizeof kParts[0]; ++i) {
        if (i > 0 || !first)
            SEL_TRY(db_SQLstring_concat(sb, ","));
        SEL_TRY(addQualified(sb, alias, spatial_column));
        SEL_TRY(db_SQLstring_concat(sb, kParts[i][0]));
    }
    // No check of first is needed here, as the attributes above have always been written by now.
    SEL_TRY(db_SQLstring_concat(sb, ","));
    SEL_TRY(db_SQLstring_concat(sb, alias));
    return db_SQLstring_concat(sb, ".rowid as st_rowid");
}

int S_add_row_address_items(SQLStringBuilder* sb, const char* alias) {
    const bool base = std::strcmp(alias, "b") == 0;
    SEL_TRY(db_SQLstring_concat(sb, ","));
    SEL_TRY(db_SQLstring_concat(sb, alias));
    SEL_TRY(db_SQLstring_concat(sb, ".rowid union_rowid,"));
    if (!base) {
        SEL_TRY(db_SQLstring_concat(sb, alias));
        SEL_TRY(db_SQLstring_concat(sb, "."));
    }
    return db_SQLstring_concat(sb, base ? "0 ZEL_STATE_ID " : "ZEL_STATE_ID ");
}

// Builds the select list of one branch, named by alias. The branches of a UNION must agree in
// number and order of items, so a change for one alias needs its counterpart in the other. The
// stream may be null, and an entry may have a null columns array if its count is 0.
int S_add_column_list(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                      const _DB_StateSelectTable* entry, const char* alias, int32_t row_address,
                      const WCHAR* spatial_column, const _ZE_LogFile* output_log,
                      SQLStringBuilder* sb) {
    if (conn == nullptr || entry == nullptr || alias == nullptr || sb == nullptr ||
        (entry->columns == nullptr && entry->column_count > 0))
        return ZE_INVALID_POINTER;
    // Both answers are false for a null stream, so the code below touches stream only under one of
    // them or passes it on.
    const bool usePlist = S_set_desc_cache_plist(stream) != 0;
    const bool st = stgeomTreatment(stream);
    const WCHAR* layerColumn = st ? stream->layer->spatial_column : nullptr;
    bool first = true;
    bool spatialWritten = false;
    bool stAttributes = false;

    if (!usePlist) {
        // 1-2. Every name of the entry in order.
        for (int i = 0; i < entry->column_count; ++i) {
            const WCHAR* name = entry->columns[i];
            // layerColumn is null when st is false, and st is tested first.
            if (st && equalNoCase(name, layerColumn)) {
                if (!first)
                    SEL_TRY(db_SQLstring_concat(sb, ","));
                // The spatial column takes two items here, the constant and the shape. For alias a
                // and SHAPE that is "2 st_SHAPE$,a.SHAPE". Its attributes wait until after the
                // loop, so that they follow all the names.
                SEL_TRY(addStgeomConstant(sb, alias, layerColumn));
                // The shape itself under its own name, for a query that
                // reads it by name.
                SEL_TRY(db_SQLstring_concat(sb, ","));
                SEL_TRY(addQualified(sb, alias, layerColumn));
                stAttributes = true;
            } else {
                SEL_TRY(addName(conn, sb, alias, name, first));
            }
            first = false;
        }
        // 3. The row address and state id that blob fetches need.
        SEL_TRY(addRegisteredRowAddress(conn, sb, entry, nullptr, alias, row_address != 0));
        SEL_TRY(db_SQLstring_concat(sb, " "));
        // The 0 makes the attributes start with a comma, which is needed because the constant and
        // the shape already precede them.
        if (stAttributes)
            SEL_TRY(S_stgeom_add_aliased_attributes(stream, sb, alias, layerColumn, 0));
    } else {
        const DB_SelectPropertyList* pl = stream->select_plist;
        // 1-2. The described columns by position.
        for (int p = 0; p < pl->name_count; ++p) {
            // These two are written further down, when the flags ask for them. Writing them here
            // too would give the same column twice.
            if (p == pl->state_id_position || p == pl->row_address_position)
                continue;
            const WCHAR* name = pl->names[p];
            // A name that the entry lacks is skipped without clearing first, so the next item
            // written still gets no stray comma.
            if (!inEntry(entry, name))
                continue;
            if (st && p == pl->spatial_position) {
                if (!first)
                    SEL_TRY(db_SQLstring_concat(sb, ","));
                SEL_TRY(addStgeomConstant(sb, alias, name));
                SEL_TRY(db_SQLstring_concat(sb, ","));
                SEL_TRY(addQualified(sb, alias, name));
                // Unlike the path without a property list, the attributes follow their column at
                // once, before the remaining names.
                SEL_TRY(S_stgeom_add_aliased_attributes(stream, sb, alias, name, 0));
                spatialWritten = true;
            } else {
                // Without the ST_GEOMETRY treatment the spatial column is an ordinary name, yet it
                // still has to count as written or step 4 would add it again.
                SEL_TRY(addName(conn, sb, alias, name, first));
                if (p == pl->spatial_position)
                    spatialWritten = true;
            }
            first = false;
        }
        SEL_TRY(addRegisteredRowAddress(conn, sb, entry, pl, alias, row_address != 0));
        // 4. What the property list adds.
        if (spatial_column != nullptr && !spatialWritten) {
            // An empty name means there is no column to add, so only a separating blank is
            // written.
            if (spatial_column[0] == 0) {
                SEL_TRY(db_SQLstring_concat(sb, " "));
            } else if (st) {
                SEL_TRY(db_SQLstring_concat(sb, ","));
                SEL_TRY(addStgeomConstant(sb, alias, spatial_column));
                SEL_TRY(db_SQLstring_concat(sb, ","));
                // The comma is already in place, so first is 1 here. Passing 0 would put two
                // commas in a row.
                SEL_TRY(S_stgeom_add_aliased_attributes(stream, sb, alias, spatial_column, 1));
            } else {
                SEL_TRY(db_SQLstring_concat(sb, ","));
                SEL_TRY(addQualified(sb, alias, spatial_column));
            }
        }
        if (pl->extra_count > 0) {
            static const int kExtraFlags[3] = {DB_PLIST_EXTRA_1, DB_PLIST_EXTRA_2,
                                               DB_PLIST_EXTRA_3};
            for (int k = 0; k < 3; ++k) {
                const int pos = pl->extra_positions[k];
                // A slot counts only if its flag is set and its position lies inside the name
                // list, which also guards the array access below.
                if ((pl->flags & kExtraFlags[k]) == 0 || pos < 0 || pos >= pl->name_count)
                    continue;
                // If the entry has this column, the loop above has already written it. The check
                // applies to the first slot only.
                if (k == 0 && inEntry(entry, pl->names[pos]))
                    continue;
                SEL_TRY(db_SQLstring_concat(sb, ","));
                SEL_TRY(addQualified(sb, alias, pl->names[pos]));
            }
        }
        if (pl->flags & DB_PLIST_ROW_ADDRESS)
            SEL_TRY(addRowAddress(sb, alias));
        if (pl->flags & DB_SELECT_STATE_ID_FLAG)
            SEL_TRY(addStateId(sb, alias));
        if ((pl->flags & DB_PLIST_STGEOM_COLUMN) && pl->stgeom_position >= 0 &&
            pl->stgeom_position < pl->name_count) {
            const WCHAR* col = pl->names[pl->stgeom_position];
            // These are the fetch modes that stgeomTreatment excludes. They get only the points,
            // for example ",a.SHAPE.points", and no other attributes.
            if (stream->spatial_fetch_mode == 1 ||
                (stream->second_fetch_mode && !stream->fetch_mode_override)) {
                SEL_TRY(db_SQLstring_concat(sb, ","));
                SEL_TRY(addQualified(sb, alias, col));
                SEL_TRY(db_SQLstring_concat(sb, ".points"));
            } else {
                SEL_TRY(S_stgeom_add_aliased_attributes(stream, sb, alias, col, 0));
            }
        }
        SEL_TRY(db_SQLstring_concat(sb, " "));
    }
    // 5. The spatial column of an output log file on a layer's column.
    if (output_log != nullptr && (output_log->flags & DB_LOG_FLAG_COLUMN) != 0 &&
        output_log->spatial_column[0] != 0 && !inEntry(entry, output_log->spatial_column)) {
        // Reached only if the entry does not have the column already, so it cannot appear twice by
        // way of the entry's names.
        SEL_TRY(db_SQLstring_concat(sb, ","));
        SEL_TRY(addQualified(sb, alias, output_log->spatial_column));
        SEL_TRY(db_SQLstring_concat(sb, " "));
    }
    // 6.
    return db_SQLstring_eol(sb);
}

// Sets *sdo to 1 and returns the column name only for a table whose layer uses external storage. A
// table without a layer is a success with *sdo 0 and an empty name. The buffer must hold
// ZE_LAYER_NAME_LEN units.
int S_verify_spatialtype(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t* sdo,
                         WCHAR* spatial_column) {
    if (conn == nullptr || table == nullptr || sdo == nullptr || spatial_column == nullptr)
        return ZE_INVALID_POINTER;
    *sdo = 0;
    // Both outputs are cleared before the first lookup, so they are defined even when a lookup
    // fails.
    spatial_column[0] = 0;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    SEL_TRY(db_registration_find_by_name(conn, table, &reg));
    // Without the registration's layer flag the layer lookup is skipped, so a plain table does not
    // end in an error from it.
    if ((reg.flags & DB_REG_HAS_LAYER) == 0)
        return 0;
    _ZE_LayerRecord* layer = nullptr;
    SEL_TRY(
        DB_layer_get_info_by_table_name(conn, nullptr, table, nullptr, conn->session_user, &layer));
    if (layer != nullptr && (layer->eflags & ZE_LAYER_STORAGE_EXTERNAL) != 0) {
        *sdo = 1;
        ZES_wstrncpy(spatial_column, layer->spatial_column, ZE_LAYER_NAME_LEN - 1);
        // A bounded copy may leave no terminator when the name fills the space, so the last unit
        // is set by hand.
        spatial_column[ZE_LAYER_NAME_LEN - 1] = 0;
    }
    return 0;
}

// A variant of S_add_column_list that replaces some columns with a constant and writes no shape
// attributes. The values sdo and spatial_column have the form that S_verify_spatialtype returns. A
// null stream is allowed and leads to the entry's own columns.
int S_add_column_list_update_nochg(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                   const _DB_StateSelectTable* entry, const char* alias,
                                   int32_t sdo, const WCHAR* spatial_column, SQLStringBuilder* sb) {
    if (conn == nullptr || entry == nullptr || alias == nullptr || sb == nullptr ||
        (entry->columns == nullptr && entry->column_count > 0))
        return ZE_INVALID_POINTER;
    // The constant 1 stands for a value DISTINCT and UNION cannot compare.
    auto constant = [&](const WCHAR* name) {
        // With sdo 0 no column is replaced, and every name goes through addName as usual.
        if (!sdo || name == nullptr)
            return false;
        // This column is replaced whatever the spatial column is called, even if none was passed.
        if (ZES_wstrcasecmp(name, u"ZE_ANNO_CAD_DATA") == 0)
            return true;
        return spatial_column != nullptr && ZES_wstrlen(name) == ZES_wstrlen(spatial_column) &&
               ZES_wstrcasecmp(name, spatial_column) == 0;
    };
    auto addOne = [&](const WCHAR* name, bool first) -> int {
        if (!constant(name))
            return addName(conn, sb, alias, name, first);
        if (!first)
            SEL_TRY(db_SQLstring_concat(sb, ","));
        // The literal is 1 for every alias, unlike addStgeomConstant, so this item never makes two
        // otherwise equal rows differ. For SHAPE the item reads "1 SHAPE", which keeps the column
        // name in the result.
        SEL_TRY(db_SQLstring_concat(sb, "1 "));
        return db_SQLstring_concatW(sb, name);
    };
    const bool usePlist = S_set_desc_cache_plist(stream) != 0;
    const DB_SelectPropertyList* pl = usePlist ? stream->select_plist : nullptr;
    bool first = true;
    if (pl == nullptr) {
        // The flag is cleared in the loop's step, after the body, so only the first column goes
        // without a comma.
        for (int i = 0; i < entry->column_count; ++i, first = false)
            SEL_TRY(addOne(entry->columns[i], first));
    } else {
        for (int p = 0; p < pl->name_count; ++p) {
            if (p == pl->state_id_position || p == pl->row_address_position ||
                !inEntry(entry, pl->names[p]))
                continue;
            SEL_TRY(addOne(pl->names[p], first));
            first = false;
        }
    }
    // The last argument is false, so the row address appears only if a registered column needs it.
    SEL_TRY(addRegisteredRowAddress(conn, sb, entry, pl, alias, false));
    if (pl != nullptr) {
        // Positions are range-checked before use. Only the first two extra slots are handled here,
        // where S_add_column_list handles three.
        const int p8 = pl->extra_positions[0], p20 = pl->extra_positions[1];
        if ((pl->flags & DB_PLIST_EXTRA_1) && p8 >= 0 && p8 < pl->name_count) {
            SEL_TRY(db_SQLstring_concat(sb, ","));
            SEL_TRY(addQualified(sb, alias, pl->names[p8]));
        }
        if ((pl->flags & DB_PLIST_EXTRA_2) && p20 >= 0 && p20 < pl->name_count) {
            // This column becomes the constant 1 regardless of sdo, under its own name.
            SEL_TRY(db_SQLstring_concat(sb, ",1 "));
            SEL_TRY(db_SQLstring_concatW(sb, pl->names[p20]));
        }
        if (pl->flags & DB_PLIST_ROW_ADDRESS)
            SEL_TRY(addRowAddress(sb, alias));
        if (pl->flags & DB_SELECT_STATE_ID_FLAG) {
            // Only the two branches have a state id.
            if (std::strcmp(alias, "a") != 0 && std::strcmp(alias, "b") != 0)
                return 0;
            SEL_TRY(addStateId(sb, alias));
        }
    }
    SEL_TRY(db_SQLstring_concat(sb, " "));
    return db_SQLstring_eol(sb);
}

// ---- Log file -----------------------------------------------------------------

int S_add_logfile_query_expression(_DB_ConnectionRecord* conn, const _ZE_LogFile* log_file,
                                   SQLStringBuilder* sb) {
    // Writes the log file as an inline view named LF for the FROM list. It ends in a comma, so
    // another table must follow. S_add_logfile_where_element supplies the matching join condition.
    if (conn == nullptr || log_file == nullptr || sb == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR data[DB_NAME_OUT_UNITS] = {0};
    WCHAR hint[DB_NAME_OUT_UNITS] = {0};
    db_make_logfile_data_table_name(conn, log_file, conn->session_user, data);
    SEL_TRY(db_make_logdata_table_for_index_hint(conn, log_file, hint));
    SEL_TRY(db_SQLstring_concat(sb, " (SELECT /*+ USE_HASH ("));
    SEL_TRY(db_SQLstring_concatW(sb, hint));
    // DISTINCT keeps an id that is stored twice from doubling the joined rows.
    SEL_TRY(db_SQLstring_addline(sb, ") */ DISTINCT zel_row_id ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "FROM "));
    SEL_TRY(db_SQLstring_concatW(sb, data));
    SEL_TRY(db_SQLstring_addline(sb, " ", nullptr));
    // A stand-alone data table holds this log file's ids only.
    if ((log_file->flags & DB_LOG_FLAG_STANDALONE) == 0) {
        SEL_TRY(db_SQLstring_concat(sb, " WHERE "));
        SEL_TRY(db_SQLstring_concatW(sb, data));
        SEL_TRY(db_SQLstring_addline(sb, ".logfile_data_id = :lf_data_id ", nullptr));
        // The text now holds the placeholder :lf_data_id, so the value is left on the connection
        // for the later bind. There is one such slot per connection, and a second call before the
        // bind would replace the id. A stand-alone table has no placeholder and leaves both fields
        // alone.
        conn->lf_data_bind_pending = 1;
        conn->lf_data_id = log_file->logfile_data_id;
    }
    return db_SQLstring_addline(sb, ") LF,", nullptr);
}

int S_add_logfile_where_element(_DB_ConnectionRecord* conn, const _ZE_LogFile* log_file,
                                const char* alias, SQLStringBuilder* sb) {
    if (conn == nullptr || log_file == nullptr || alias == nullptr || sb == nullptr)
        return ZE_INVALID_POINTER;
    // The id column, or the spatial column of a log file on a layer's
    // feature ids. (A layer whose shapes are a spatial type keeps its ids in
    // the row-id column; such layers are refused in this build.)
    const WCHAR* column = log_file->registration.rowid_column;
    const bool onLayer = (log_file->flags & (DB_LOG_FLAG_LAYER | DB_LOG_FLAG_COLUMN)) != 0;
    // A layer or column log file with an empty spatial column name falls back to the row id
    // column.
    if (onLayer && log_file->spatial_column[0] != 0)
        column = log_file->spatial_column;
    // With alias b and column OBJECTID this gives " LF.zel_row_id = b.OBJECTID AND ". The trailing
    // AND means that a further condition must follow.
    SEL_TRY(db_SQLstring_concat(sb, " LF.zel_row_id = "));
    SEL_TRY(addQualified(sb, alias, column));
    return db_SQLstring_addline(sb, " AND ", nullptr);
}

// ---- Keyset -------------------------------------------------------------------

int S_add_keyset_query_expression(_DB_ConnectionRecord* conn, const ZE_KEYSET_PARAMS* keyset,
                                  SQLStringBuilder* sb) {
    if (conn == nullptr || keyset == nullptr || sb == nullptr)
        return ZE_INVALID_POINTER;
    // Writes the keyset rows as an inline view named KS, again with a closing comma for the next
    // table. The placeholder :keyset_id must be bound before execution, and nothing is noted on
    // the connection for it.
    SEL_TRY(db_SQLstring_concat(sb, " (SELECT "));
    SEL_TRY(db_SQLstring_concatW(sb, keyset->keyset_column));
    SEL_TRY(db_SQLstring_addline(sb, " ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "FROM "));
    SEL_TRY(db_SQLstring_concatW(sb, conn->keyset_table_name));
    SEL_TRY(db_SQLstring_addline(sb, " ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, "WHERE keyset_id = :keyset_id", nullptr));
    return db_SQLstring_addline(sb, ") KS,", nullptr);
}

int S_add_keyset_where_element(_DB_ConnectionRecord* conn, const ZE_KEYSET_PARAMS* keyset,
                               const char* alias, SQLStringBuilder* sb) {
    if (conn == nullptr || keyset == nullptr || alias == nullptr || sb == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR database[DB_OWNER_UNITS], owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS],
        column[DB_OWNER_UNITS];
    // The target may be a qualified name, but in the statement the table is known by its alias.
    // Only the column part is used, and the other parts are parsed and dropped.
    SEL_TRY(db_parse_column_name(conn, keyset->target_column, conn->session_user, database, owner,
                                 table, column));
    // The column after "KS." must be the one that S_add_keyset_query_expression selects, so both
    // read keyset->keyset_column.
    SEL_TRY(db_SQLstring_concat(sb, " KS."));
    SEL_TRY(db_SQLstring_concatW(sb, keyset->keyset_column));
    SEL_TRY(db_SQLstring_concat(sb, " = "));
    SEL_TRY(addQualified(sb, alias, column));
    return db_SQLstring_addline(sb, " AND ", nullptr);
}

// ---- XPath ----------------------------------------------------------------------

namespace {

// The constraints of the stream on the table.
template <typename Each> int forEachXPath(_DB_StreamRecord* stream, const WCHAR* table, Each each) {
    // No stream, no constraints or no table is success without a single call, so callers see
    // *written stay 0.
    if (stream == nullptr || stream->xpath == nullptr || table == nullptr)
        return 0;
    _DB_ConnectionRecord* conn = stream->conn;
    WCHAR owner[DB_OWNER_UNITS] = {0};
    WCHAR bare[DB_TABLE_UNITS] = {0};
    // The table name is split once, before the loop, and the owner found here is also passed to
    // the callback for naming document tables.
    SEL_TRY(db_parse_table_name(conn, table, conn->session_user, nullptr, owner, bare));
    for (int32_t i = 0; i < stream->xpath_count; ++i) {
        const DB_XPathConstraint& x = stream->xpath[i];
        if (x.table == nullptr || !db_equal_table_names(conn, x.table, owner, bare))
            continue;
        // An error from the callback ends the walk and is returned, which leaves the statement
        // partly written.
        SEL_TRY(each(x, owner));
    }
    return 0;
}

// The result log file of a constraint and its data table.
int xpathResult(_DB_ConnectionRecord* conn, const DB_XPathConstraint& x, _ZE_LogFile* log,
                WCHAR* data) {
    // The lookup must come first, because the table name is built from the record it fills.
    SEL_TRY(db_log_get_by_data_id(conn, x.result_data_id, log));
    db_make_logfile_data_table_name(conn, log, conn->session_user, data);
    return 0;
}

int addDecimal(SQLStringBuilder* sb, int32_t value) {
    // Sixteen characters hold every 32-bit value: the longest, -2147483648, takes eleven plus the
    // terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
    return db_SQLstring_concat(sb, digits);
}

} // namespace

// Adds one table per constraint on this table, separated by commas. *written tells the caller
// whether there is anything to separate from its own items. It must pick constraints by the same
// tests as S_add_xpath_where_element, or a condition would name a table absent from the FROM list.
int S_add_xpath_from_element(_DB_StreamRecord* stream, const WCHAR* table, int32_t* written,
                             SQLStringBuilder* sb) {
    if (written == nullptr || sb == nullptr)
        return ZE_INVALID_POINTER;
    *written = 0;
    return forEachXPath(stream, table, [&](const DB_XPathConstraint& x, const WCHAR* owner) {
        // A text predicate takes precedence over a result log file when a constraint has both.
        if (!db_is_string_empty(x.text_predicate)) {
            WCHAR doc[DB_NAME_OUT_UNITS];
            db_make_xmldoc_table_name(x.xml_column_id, owner, doc);
            if (*written)
                SEL_TRY(db_SQLstring_concat(sb, ","));
            SEL_TRY(db_SQLstring_addlineW(sb, doc, nullptr));
        } else if (x.result_data_id >= 1) {
            _ZE_LogFile log{};
            WCHAR data[DB_NAME_OUT_UNITS] = {0};
            SEL_TRY(xpathResult(stream->conn, x, &log, data));
            if (*written)
                SEL_TRY(db_SQLstring_concat(sb, ", "));
            SEL_TRY(db_SQLstring_concatW(sb, data));
            // The alias ends in the XML column id, for example XLF_12 for id 12. The where element
            // builds the same name, so the two must change together.
            SEL_TRY(db_SQLstring_concat(sb, " XLF_"));
            SEL_TRY(addDecimal(sb, x.xml_column_id));
            SEL_TRY(db_SQLstring_addline(sb, " ", nullptr));
        } else {
            // Leaves before *written is set, so a constraint with neither form causes no comma in
            // front of the next one.
            return 0;
        }
        *written = 1;
        return 0;
    });
}

// Writes the join and filter conditions for the tables that S_add_xpath_from_element lists.
// Conditions are joined with AND between them and none is left at the end, so the caller adds its
// own if *written is 1.
int S_add_xpath_where_element(_DB_StreamRecord* stream, const _DB_StateSelectTable* entry,
                              const char* alias, int32_t* written, SQLStringBuilder* sb) {
    if (written == nullptr || sb == nullptr || entry == nullptr || alias == nullptr)
        return ZE_INVALID_POINTER;
    *written = 0;
    return forEachXPath(stream, entry->table_name,
                        [&](const DB_XPathConstraint& x, const WCHAR* owner) {
                            const bool text = !db_is_string_empty(x.text_predicate);
                            // The skip must come before the AND below, or the operator would be
                            // left without a condition.
                            if (!text && x.result_data_id < 1)
                                return 0;
                            if (*written)
                                SEL_TRY(db_SQLstring_concat(sb, " AND "));
                            if (text) {
                                WCHAR doc[DB_NAME_OUT_UNITS];
                                db_make_xmldoc_table_name(x.xml_column_id, owner, doc);
                                // For alias a and column DOC this gives "a.DOC = " and the
                                // document table's ZEL_XML_ID, followed by the predicate. The
                                // document table has no alias, so its full name is repeated here.
                                SEL_TRY(db_SQLstring_concat(sb, "  "));
                                SEL_TRY(addQualified(sb, alias, x.xml_column));
                                SEL_TRY(db_SQLstring_concat(sb, " = "));
                                SEL_TRY(db_SQLstring_concatW(sb, doc));
                                SEL_TRY(db_SQLstring_concat(sb, ".ZEL_XML_ID AND "));
                                SEL_TRY(db_SQLstring_addlineW(sb, x.text_predicate, nullptr));
                            } else {
                                _ZE_LogFile log{};
                                WCHAR data[DB_NAME_OUT_UNITS] = {0};
                                SEL_TRY(xpathResult(stream->conn, x, &log, data));
                                SEL_TRY(addQualified(sb, alias, x.xml_column));
                                // With XML column id 12 and column DOC the condition reads "a.DOC
                                // = XLF_12.zel_row_id".
                                SEL_TRY(db_SQLstring_concat(sb, " = XLF_"));
                                SEL_TRY(addDecimal(sb, x.xml_column_id));
                                SEL_TRY(db_SQLstring_addline(sb, ".zel_row_id", nullptr));
                                // A shared data table holds ids of several log files, so the rows
                                // must be narrowed to this one. The id is written as a number
                                // instead of a placeholder, so several constraints can each have
                                // their own and the connection's lf_data_id stays untouched.
                                if ((log.flags & DB_LOG_FLAG_STANDALONE) == 0) {
                                    SEL_TRY(db_SQLstring_concat(sb, " AND  XLF_"));
                                    SEL_TRY(addDecimal(sb, x.xml_column_id));
                                    SEL_TRY(db_SQLstring_concat(sb, ".logfile_data_id = "));
                                    SEL_TRY(addDecimal(sb, log.logfile_data_id));
                                    SEL_TRY(db_SQLstring_eol(sb));
                                }
                            }
                            *written = 1;
                            return 0;
                        });
}

// ---- Bound collection of row ids ---------------------------------------------------

int S_add_multiset_logfile_query_expression(_DB_ConnectionRecord* conn, SQLStringBuilder* sb) {
    // Turns the bound collection :numtab into an inline view with one column, ID. COLUMN_VALUE is
    // Oracle's name for the element of a scalar collection. The type name is qualified with the
    // instance owner, so it resolves for other users too.
    if (conn == nullptr || sb == nullptr)
        return ZE_INVALID_POINTER;
    SEL_TRY(db_SQLstring_addline(sb, " (select t.column_value as ID from  TABLE (CAST (:numtab AS ",
                                 nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, conn->instance_owner, nullptr));
    // The view is named lf, the same name as the log file's view because unquoted names ignore
    // case. One FROM list can therefore hold only one of the two.
    return db_SQLstring_addline(sb, ".zelnumtab)) t) lf,", nullptr);
}

int S_add_multiset_where_element(_DB_ConnectionRecord* conn, const char* alias,
                                 const WCHAR* row_id_column, SQLStringBuilder* sb) {
    if (conn == nullptr || alias == nullptr || row_id_column == nullptr || sb == nullptr)
        return ZE_INVALID_POINTER;
    // Pairs with the view above through its ID column, for example " LF.id = a.OBJECTID  AND ".
    // That view has no DISTINCT, so an id bound twice returns its row twice. A further condition
    // must follow the AND.
    SEL_TRY(db_SQLstring_concat(sb, " LF.id = "));
    SEL_TRY(addQualified(sb, alias, row_id_column));
    return db_SQLstring_addline(sb, "  AND ", nullptr);
}
