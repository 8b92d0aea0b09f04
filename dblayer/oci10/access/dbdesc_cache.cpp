// The describe cache of a connection.
#include "dbdesc_cache.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbcoldesc.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dbmisc_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbutil.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

// Oracle external type codes of the described and derived columns.
enum {
    // These codes and the engine's column types further down share numbers: 8 is kDcLong here but
    // kDcShape there, and 12 is kDcDate here but kDcUuid there. A value has to be compared with
    // the enum it came from; the compiler won't catch a mix-up, because both are passed around as
    // plain integers.
    kDcVarchar = 1,
    kDcNumber = 2,
    kDcInteger = 3,
    kDcFloat = 4,
    kDcString = 5,
    kDcVarnum = 6,
    kDcLong = 8,
    kDcDate = 12,
    kDcRaw = 23,
    kDcLongRaw = 24,
    kDcLongRawFlag = 0x8,    // registered column flag: the column is a LONG RAW
    kDcLongRawPiece = 60000, // its first piece, fetched with the row
    kDcChar = 96,
    kDcBinaryFloat = 100,
    kDcBinaryDouble = 101,
    kDcClob = 112,
    kDcBlob = 113,
    kDcTimestamp = 180,
    kDcTimestampTz = 181,
    kDcTimestampLtz = 231,
};

// The engine's column types.
enum {
    // Compared with the column_type of registered columns and copied unchanged into zel_type, so
    // these values have to stay equal to the ones the registry stores.
    kDcInt16 = 1,
    kDcInt32 = 2,
    kDcFloat32 = 3,
    kDcFloat64 = 4,
    kDcZString = 5,
    kDcZBlob = 6,
    kDcZDate = 7,
    kDcShape = 8,
    kDcRaster = 9,
    kDcXml = 10,
    kDcInt64 = 11,
    kDcUuid = 12,
    kDcZClob = 13,
    kDcNString = 14,
    kDcNClob = 15,
};

// The DBMS's object types among the registered columns.
enum {
    // Used as a define type, not as an engine type. The flags below it are tested only together
    // with the matching column_type, because the same flag bits are not looked at for other
    // columns.
    kDcNamedType = 108,             // an object of a named type
    kDcStGeometryFlag = 0x8000,     // registered shape column flag: ST_GEOMETRY
    kDcDbmsSpatialFlag = 0x20000,   //   SDO_GEOMETRY or SDO_TOPO_GEOMETRY
    kDcRasterTypeFlag = 0x10000000, // registered raster column flag: the DBMS's raster type
};

// Counts 32 hex digits, 4 hyphens and 2 braces, without the terminator; the define size adds one
// for that.
enum { kDcUuidTextUnits = 38 }; // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"

// A null text is copied as an empty one, so a null result can only mean that memory ran out, and
// callers test it for just that. The caller frees the copy.
WCHAR* dcDup(const WCHAR* s) {
    return ZES_wstrdup(s != nullptr ? s : u"");
}

// Position 0 is a real column, so "none" has to be -1 and zeroed memory alone would be wrong.
// Every entry that is created or cleared passes through here, and so does an entry about to be
// described.
void dcResetPositions(_DB_DescribeListRecord* e) {
    e->row_id_index = -1;
    e->row_id_name[0] = 0;
    e->spatial_index = -1;
    e->raster_index = -1;
    for (int32_t& p : e->positions)
        p = -1;
    e->unregistered_table_index = -1;
}

// Frees everything the entry holds and empties it; `next` is kept.
void dcClearEntry(_DB_DescribeListRecord* e) {
    // A null entry is accepted. The memory of the entry itself is not freed: slot heads are reused
    // after this, and one caller's entry lives on the stack.
    if (e == nullptr)
        return;
    // Saved because the memset below wipes the whole record; without it, clearing a slot head
    // would lose the rest of its list.
    _DB_DescribeListRecord* next = e->next;
    std::free(e->reg_ids);
    // The texts must go before the array that points to them, and while item_count still tells how
    // many there are.
    if (e->items != nullptr)
        for (int32_t i = 0; i < e->item_count; ++i)
            std::free(e->items[i]);
    std::free(e->items);
    std::free(e->column_defs);
    std::free(e->define_sizes);
    std::free(e->dbms_types);
    std::free(e->unregistered_table_name);
    std::free(e->xml_indexes);
    std::free(e->properties);
    // Nulls every pointer just freed, so clearing the same entry twice does no harm, and makes the
    // entry count as empty for dcEntryEmpty.
    std::memset(e, 0, sizeof *e);
    e->next = next;
    dcResetPositions(e);
}

// The result is zeroed except for its positions, so it counts as empty until a build copies items
// into it. Null means out of memory.
_DB_DescribeListRecord* dcNewEntry() {
    auto* e = static_cast<_DB_DescribeListRecord*>(std::calloc(1, sizeof(_DB_DescribeListRecord)));
    if (e != nullptr)
        dcResetPositions(e);
    return e;
}

// The item array is the mark of a filled entry. A slot head exists even when its slot is free, so
// its address says nothing about whether it describes a select.
bool dcEntryEmpty(const _DB_DescribeListRecord* e) {
    return e->items == nullptr;
}

// Item texts compare as DBMS names: ignoring case unless quoted.
bool dcSameItem(const WCHAR* a, const WCHAR* b) {
    // Lengths are compared first, so the usual mismatch ends here without a scan for quotes.
    if (ZES_wstrlen(a) != ZES_wstrlen(b))
        return false;
    // A quote in either text makes the whole comparison exact: roads.name equals ROADS.NAME, but
    // "Name" does not equal "NAME".
    if (ZES_wstrchr(a, u'"') != nullptr || ZES_wstrchr(b, u'"') != nullptr)
        return ZES_wstrcmp(a, b) == 0;
    return ZES_wstrcasecmp(a, b) == 0;
}

// True for a single item such as * or T.*, judged by its first asterisk. COUNT(*) is not one,
// since its asterisk follows a parenthesis, and neither is A*B.
bool dcIsStarSelect(const DB_DescribeQuery* q) {
    if (q->item_count != 1 || q->items[0] == nullptr)
        return false;
    const WCHAR* item = q->items[0];
    const WCHAR* star = ZES_wstrchr(item, u'*');
    return star != nullptr && (star == item || star[-1] == u'.');
}

// Only looks for both parentheses, so a bracketed expression such as (A+B) counts as well as a
// real call.
bool dcHasFunction(const WCHAR* item) {
    return ZES_wstrchr(item, u'(') != nullptr && ZES_wstrchr(item, u')') != nullptr;
}

// The described column list being built, committed to the entry at the end.
struct DcColumns {
    // The three vectors are parallel: index i of each belongs to the same select column, so code
    // that adds a column must push to all of them.
    std::vector<ZE_COLUMN_DEFW> defs;
    std::vector<int32_t> sizes;
    std::vector<int32_t> types;
};

// Replaces the entry's column arrays with copies of the built list. The old arrays are freed only
// once all three new ones exist, so running out of memory leaves the entry as it was. The
// extra_count of the entry must be set before the call, because define_count is derived from it.
int dcCommitColumns(_DB_DescribeListRecord* e, const DcColumns& c) {
    const size_t n = c.defs.size();
    // One element more than needed keeps the request from being of size zero, for which calloc may
    // return null and look like a failure.
    auto* defs = static_cast<ZE_COLUMN_DEFW*>(std::calloc(n + 1, sizeof(ZE_COLUMN_DEFW)));
    auto* sizes = static_cast<int32_t*>(std::calloc(n + 1, sizeof(int32_t)));
    auto* types = static_cast<int32_t*>(std::calloc(n + 1, sizeof(int32_t)));
    if (defs == nullptr || sizes == nullptr || types == nullptr) {
        std::free(defs);
        std::free(sizes);
        std::free(types);
        return ZE_OUT_OF_SVMEM;
    }
    if (n > 0) {
        std::memcpy(defs, c.defs.data(), n * sizeof(ZE_COLUMN_DEFW));
        std::memcpy(sizes, c.sizes.data(), n * sizeof(int32_t));
        std::memcpy(types, c.types.data(), n * sizeof(int32_t));
    }
    std::free(e->column_defs);
    std::free(e->define_sizes);
    std::free(e->dbms_types);
    e->column_defs = defs;
    e->define_sizes = sizes;
    e->dbms_types = types;
    e->column_def_count = static_cast<int32_t>(n);
    // Select columns plus the extra defines: 5 columns with 3 extra ones give 8.
    e->define_count = static_cast<int32_t>(n) + e->extra_count;
    return 0;
}

// Replaces any earlier copy, because an entry whose registry description was given up gets its
// items copied a second time. On failure the entry is left with no items and so counts as empty.
int dcCopyItems(_DB_DescribeListRecord* e, const DB_DescribeQuery* q) {
    if (e->items != nullptr)
        for (int32_t i = 0; i < e->item_count; ++i)
            std::free(e->items[i]);
    std::free(e->items);
    e->items = nullptr;
    e->item_count = 0;
    auto** items =
        static_cast<WCHAR**>(std::calloc(static_cast<size_t>(q->item_count), sizeof(WCHAR*)));
    if (items == nullptr)
        return ZE_OUT_OF_SVMEM;
    for (int32_t i = 0; i < q->item_count; ++i) {
        items[i] = dcDup(q->items[i]);
        if (items[i] == nullptr) {
            // Only the texts before i were made, so only those are freed.
            for (int32_t j = 0; j < i; ++j)
                std::free(items[j]);
            std::free(items);
            return ZE_OUT_OF_SVMEM;
        }
    }
    e->items = items;
    e->item_count = q->item_count;
    // Compares each pair once, ignoring case even for quoted items. The selects A,B,a and "A","a"
    // both set the flag. It is only ever added here, so the entry must start with clear flags.
    for (int32_t i = 0; i < q->item_count; ++i)
        for (int32_t j = i + 1; j < q->item_count; ++j)
            if (ZES_wstrcasecmp(q->items[i], q->items[j]) == 0)
                e->flags |= DB_DESC_DUPLICATE_NAMES;
    return 0;
}

// Keeps one id per table, in the order of the query. The count is set together with the array, so
// code that loops up to table_count may index reg_ids without a null test.
int dcCopyRegIds(_DB_DescribeListRecord* e, const int32_t* reg_ids, int32_t count) {
    std::free(e->reg_ids);
    e->reg_ids = static_cast<int32_t*>(std::calloc(static_cast<size_t>(count), sizeof(int32_t)));
    if (e->reg_ids == nullptr) {
        e->table_count = 0;
        return ZE_OUT_OF_SVMEM;
    }
    std::memcpy(e->reg_ids, reg_ids, static_cast<size_t>(count) * sizeof(int32_t));
    e->table_count = count;
    return 0;
}

// The DBMS define type and size of a registered column.
void dcDefineOfRegistered(const ZE_COLUMNINFO& c, int32_t* type, int32_t* size) {
    // A shape or raster column of one of the DBMS's object types is
    // fetched as the object the DBMS describes (no width of its own).
    const bool object =
        (c.column_type == kDcShape && (c.flags & (kDcStGeometryFlag | kDcDbmsSpatialFlag)) != 0) ||
        (c.column_type == kDcRaster && (c.flags & kDcRasterTypeFlag) != 0);
    // Must come before the switch, which would treat such a raster column as a plain id of 4 bytes
    // and send such a shape column to the default case.
    if (object) {
        *type = kDcNamedType;
        *size = 0;
        return;
    }
    // Sizes of strings are in bytes of two-byte characters with the terminator: a registered size
    // of 10 gives 2 * (10 + 1) = 22. The id text of kDcUuid is given in characters instead, 38 + 1
    // = 39. Types not named here are fetched as a number of 22 bytes.
    switch (c.column_type) {
    case kDcInt16:
    case kDcInt32:
    case kDcRaster: // the raster's id in the row
        *type = kDcInteger;
        *size = 4;
        break;
    case kDcInt64:
        *type = kDcVarnum;
        *size = 22;
        break;
    case kDcFloat32:
    case kDcFloat64:
        *type = kDcFloat;
        *size = 8;
        break;
    case kDcZDate:
        *type = kDcDate;
        *size = 7;
        break;
    case kDcZBlob:
        // A LONG RAW column (registered with the long-raw flag) is fetched
        // in pieces like the DBMS describes it; a BLOB through its locator.
        if ((c.flags & kDcLongRawFlag) != 0) {
            *type = kDcLongRaw;
            *size = kDcLongRawPiece;
        } else {
            // (A large object's pieces are read 60000 bytes at a time, as
            // the DBMS describes it.)
            *type = kDcBlob;
            *size = kDcLongRawPiece;
        }
        break;
    case kDcZClob:
    case kDcNClob:
        *type = kDcClob;
        *size = kDcLongRawPiece;
        break;
    case kDcUuid:
        // The text with its terminator, in characters like every string.
        *type = kDcString;
        *size = kDcUuidTextUnits + 1;
        break;
    case kDcZString:
    case kDcNString:
        *type = kDcString;
        *size = 2 * (c.size + 1);
        break;
    default:
        *type = kDcVarnum;
        *size = 22;
        break;
    }
}

// S_copy_column_def: the engine definition of a registered column.
ZE_COLUMN_DEFW dcDefOfRegistered(const ZE_COLUMNINFO& c) {
    // Value-initialised, so fields not set below are zero. The name is cut to fit and the
    // terminator written by hand, so it is ended even when the copy fills the buffer.
    ZE_COLUMN_DEFW d{};
    ZES_wstrncpy(d.column_name, c.column, ZE_MAX_COLUMN_LEN - 1);
    d.column_name[ZE_MAX_COLUMN_LEN - 1] = 0;
    d.zel_type = c.column_type;
    d.size = c.size;
    d.decimal_digits = static_cast<SHORT>(c.decimal_digits);
    d.nulls_allowed = (c.flags & DB_REGCOL_NULLS_ALLOWED) != 0 ? 1 : 0;
    // Three outcomes: 1 for a row id column that also has the engine flag, 2 for one without it, 3
    // for a column that is no row id. The engine flag alone changes nothing.
    if ((c.flags & DB_REGCOL_ROW_ID) != 0)
        d.row_id_type = (c.flags & DB_REGCOL_ENGINE_ROW_ID) != 0 ? 1 : 2;
    else
        d.row_id_type = 3;
    return d;
}

// S_set_column_properties for the column at `position`.
int dcSetProperties(_DB_DescribeListRecord* e, const ZE_COLUMNINFO& c, int32_t position) {
    if (c.column_type == kDcShape)
        e->spatial_index = position;
    else if (c.column_type == kDcRaster)
        e->raster_index = position;
    else if (c.column_type == kDcXml) {
        // Grows by one element at a time. The result goes through a local pointer, because a
        // failed realloc leaves the old list alive and the entry must still be able to free it.
        auto* x = static_cast<int32_t*>(
            std::realloc(e->xml_indexes, sizeof(int32_t) * static_cast<size_t>(e->xml_count + 1)));
        if (x == nullptr)
            return ZE_OUT_OF_SVMEM;
        e->xml_indexes = x;
        e->xml_indexes[e->xml_count++] = position;
    }
    if ((c.flags & DB_REGCOL_ROW_ID) != 0) {
        // Set when the row id turns up at a second place. Selecting it at positions 1 and 3 sets
        // the flag and leaves row_id_index at 3.
        if (e->row_id_index >= 0 && e->row_id_index != position)
            e->flags |= DB_DESC_ROWID_MOVED;
        e->row_id_index = position;
        ZES_wsprintf(e->row_id_name, DB_DESC_ROWID_NAME_UNITS, "%U.%U.%U", c.owner, c.table,
                     c.column);
        e->flags |= DB_DESC_ROWID_FROM_REGISTRY;
    }
    return 0;
}

// Declared ahead of its body because the destructor of DcRegistry compares the cache's reader with
// it.
int dcReadRegistry(void* context, _DB_ConnectionRecord* conn, int32_t reg_id,
                   ZE_COLUMNINFO** columns, int32_t* count);

// The registered columns of one read. The connection's own reader lends
// the cache's spare array (a read that a definition makes on every box
// then copies the list without allocating), which goes back to the cache
// afterwards; a read made meanwhile gets an array of its own. Another
// reader's array is freed.
struct DcRegistry {
    // Tied to one cache and not copyable, since two owners would hand back or free the same array
    // twice. Pointers into columns, such as the shape name the callers keep, are good only while
    // this object lives.
    _DB_DescribeCacheRecord* cache;
    ZE_COLUMNINFO* columns = nullptr;
    int32_t count = 0;
    explicit DcRegistry(_DB_DescribeCacheRecord* c) : cache(c) {}
    DcRegistry(const DcRegistry&) = delete;
    DcRegistry& operator=(const DcRegistry&) = delete;
    // Meant for one call per object: a second one would overwrite the array pointer. The result
    // code is the reader's own, passed on unchanged.
    int read(int32_t reg_id) {
        return cache->registry_read(cache->registry_context, cache->connection, reg_id, &columns,
                                    &count);
    }
    ~DcRegistry() {
        // The array goes back only if it came from the connection's own reader and the spare place
        // is vacant. When a nested read has already given its array back, this one is freed
        // instead.
        if (columns != nullptr && cache->registry_read == &dcReadRegistry &&
            cache->spare_columns == nullptr) {
            cache->spare_columns = columns;
            // The count is the only size known here. The array may be larger, but a capacity
            // stated too low merely makes a later read grow it sooner.
            cache->spare_capacity = count;
            return;
        }
        std::free(columns);
    }
};

// S_set_column_def_and_properties: 0, -1 (the DBMS must describe) or a code.
int dcDescribeFromRegistry(_DB_DescribeCacheRecord* cache, _DB_DescribeListRecord* e,
                           const DB_DescribeQuery* q) {
    if (cache->registry_read == nullptr || q->table_count != 1)
        return -1;
    DcRegistry reg(cache);
    int rc = reg.read(e->reg_ids[0]);
    if (rc != 0)
        return rc;
    for (int32_t i = 0; i < q->item_count; ++i)
        if (dcHasFunction(q->items[i]))
            e->flags |= DB_DESC_FUNCTION_ITEM;
    rc = dcCopyItems(e, q);
    if (rc != 0)
        return rc;

    // The table's shape column, whose attributes an item may name through it.
    const WCHAR* shape = nullptr;
    for (int32_t k = 0; k < reg.count && shape == nullptr; ++k)
        if (reg.columns[k].column_type == kDcShape)
            shape = reg.columns[k].column;

    // Registry positions in column order; -1 for a column of the engine's own
    // (a shape attribute, the row id, the state id), whose definition is
    // made here.
    std::vector<int32_t> used;
    // Holds the definitions for the -1 places of used, in the same order, so the merge below can
    // take them one after another.
    DcColumns own;
    const bool required = (e->flags & DB_DESC_REQUIRED_PROPERTIES) != 0;
    // A lone star is handled apart because only this case sets DB_DESC_ALL_COLUMNS. A star among
    // other items expands to the same columns inside the loop, without the flag.
    if (dcIsStarSelect(q)) {
        for (int32_t k = 0; k < reg.count; ++k)
            used.push_back(k);
        e->flags |= DB_DESC_ALL_COLUMNS;
    } else {
        for (int32_t i = 0; i < q->item_count; ++i) {
            WCHAR owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS], column[DB_OWNER_UNITS];
            // Splits the item into parts. For a shape attribute such as SHAPE.X, the name of the
            // shape column ends up in the table part, which the first test below relies on.
            db_parse_column_name(cache->connection, q->items[i], cache->current_user, nullptr,
                                 owner, table, column);
            if (ZES_wstrcmp(column, u"*") == 0) {
                for (int32_t k = 0; k < reg.count; ++k)
                    used.push_back(k);
                continue;
            }
            ZE_COLUMN_DEFW d{};
            int32_t size = 0, type = 0;
            // The position passed is the number of columns so far, not the item index: for the
            // items *,SHAPE.X on a table of 5 registered columns it is 5, not 1. If the call
            // refuses the attribute, the item falls through to the tests below.
            if (shape != nullptr && table[0] != 0 && ZES_wstrcasecmp(table, shape) == 0 &&
                db_describe_pseudo_shape_columns(e, column, static_cast<int32_t>(used.size()),
                                                 &d) == 0) {
                db_pseudo_shape_column_plan(column, &size, &type);
            } else if (table[0] == 0 &&
                       (ZES_wstrcasecmp(column, u"ZE_ROW_ID") == 0 ||
                        (required && ZES_wstrcasecmp(column, u"ZEL_STATE_ID") == 0))) {
                ZES_wstrncpy(d.column_name, column, ZE_MAX_COLUMN_LEN - 1);
                db_set_zel_col_info(cache->connection, column, &d, &size, &type);
            } else {
                int32_t found = -1;
                // Takes the first registered column of that name, ignoring case.
                for (int32_t k = 0; k < reg.count && found < 0; ++k)
                    if (ZES_wstrcasecmp(reg.columns[k].column, column) == 0)
                        found = k;
                if (found < 0)
                    return -1; // not a registered column: the DBMS describes it
                // Registered columns are only noted by index here; their definitions are made in
                // the merge, once the positions have been reset.
                used.push_back(found);
                continue;
            }
            used.push_back(-1);
            own.defs.push_back(d);
            own.sizes.push_back(size);
            own.types.push_back(type);
        }
    }
    DcColumns cols;
    // The item loop handed the entry to db_describe_pseudo_shape_columns, so these two places may
    // already carry an answer. They are saved over the reset, which has to happen before
    // dcSetProperties records the registered columns.
    const int32_t pseudo_area = e->positions[0], pseudo_len = e->positions[1];
    dcResetPositions(e);
    e->positions[0] = pseudo_area;
    e->positions[1] = pseudo_len;
    std::free(e->xml_indexes);
    e->xml_indexes = nullptr;
    e->xml_count = 0;
    size_t next_own = 0;
    // Merges both sources in select order. With used = {2, -1, 0} the result is registry column 2,
    // then own definition 0, then registry column 0.
    for (size_t p = 0; p < used.size(); ++p) {
        if (used[p] < 0) {
            cols.defs.push_back(own.defs[next_own]);
            cols.sizes.push_back(own.sizes[next_own]);
            cols.types.push_back(own.types[next_own]);
            ++next_own;
            continue;
        }
        const ZE_COLUMNINFO& c = reg.columns[used[p]];
        cols.defs.push_back(dcDefOfRegistered(c));
        int32_t type = 0, size = 0;
        dcDefineOfRegistered(c, &type, &size);
        cols.types.push_back(type);
        cols.sizes.push_back(size);
        rc = dcSetProperties(e, c, static_cast<int32_t>(p));
        if (rc != 0)
            return rc;
    }
    // Noted on the entry because the same items with another where clause may need a different
    // description; db_check_desc_properties compares this flag with later queries.
    if (shape != nullptr && q->where != nullptr && q->where[0] != 0 &&
        db_check_for_aliased_feature_columns(cache->connection, shape, q->where))
        e->flags |= DB_DESC_ALIASED_FEATURE_COLUMNS;
    // The define columns the registered types of the select need beyond it.
    std::vector<ZE_COLUMNINFO> selected;
    // The engine's own columns have no registry record and are left out, so they add no extra
    // defines.
    for (int32_t k : used)
        if (k >= 0)
            selected.push_back(reg.columns[k]);
    // The null type list makes the count go by the registered flags. It has to precede the commit,
    // which adds extra_count into define_count.
    e->extra_count = db_get_num_cols_from_dbms_types(cache->connection, nullptr, 0, selected.data(),
                                                     static_cast<int32_t>(selected.size()),
                                                     e->reg_ids, e->table_count);
    return dcCommitColumns(e, cols);
}

// The pseudo-column rewriting of a select item: ZE_ROW_ID of a table with
// a layer reads the layer's feature id (the spatial column; the
// registration's row-id column for a spatial type), under its own name.
std::u16string dcRewrittenItem(_DB_DescribeCacheRecord* cache, const DB_DescribeQuery* q,
                               const WCHAR* item) {
    // Only the bare name is rewritten. Any other item comes back as it was written.
    if (ZES_wstrcasecmp(item, u"ZE_ROW_ID") != 0)
        return item;
    _ZE_LayerRecord* layer = nullptr;
    if (DB_layer_get_info_by_table_name(cache->connection, nullptr, q->tables[0], nullptr,
                                        cache->current_user, &layer) != 0 ||
        layer == nullptr) {
        // A table without a layer is an ordinary case, so the error left by the failed lookup is
        // removed and the item kept.
        db_clear_zel_error(cache->connection);
        return item;
    }
    std::u16string column = layer->spatial_column;
    // For these storage kinds the spatial column is not used as the id, so the registration has to
    // be looked up as well. If it is not found or names no row id column, the item stays
    // unchanged.
    if ((layer->eflags &
         (DB_LAYER_STORAGE_SQLTYPE | DB_LAYER_STORAGE_SDO | DB_LAYER_STORAGE_TOPO)) != 0) {
        WCHAR table[DB_NAME_OUT_UNITS];
        ZES_wsprintf(table, DB_NAME_OUT_UNITS, "%U.%U", layer->owner, layer->table);
        ZE_REGINFO reg{};
        if (db_registration_find_by_name(cache->connection, table, &reg) != 0 ||
            reg.rowid_column[0] == 0) {
            db_clear_zel_error(cache->connection);
            return item;
        }
        column = reg.rowid_column;
    }
    // The original item becomes the alias, so the described column keeps the requested name. Layer
    // table ROADS of GIS with column SHAPE gives GIS.ROADS.SHAPE ZE_ROW_ID.
    return std::u16string(layer->owner) + u"." + layer->table + u"." + column + u" " + item;
}

// The select the DBMS describes: items and tables with full names; extra
// (may be empty) is added to the from list.
std::u16string dcDescribeText(_DB_DescribeCacheRecord* cache, const DB_DescribeQuery* q,
                              const std::u16string& extra) {
    std::u16string sql = u"SELECT ";
    for (int32_t i = 0; i < q->item_count; ++i) {
        if (i > 0)
            sql += u",";
        WCHAR owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS], column[DB_OWNER_UNITS],
            function[DB_OWNER_UNITS];
        db_parse_column_with_aggregate(cache->connection, q->items[i], cache->current_user, nullptr,
                                       owner, table, column, function);
        std::u16string text;
        // A column qualified by its table gets the table's full name, to match the from list
        // below, which has full names and no aliases. Other items go through dcRewrittenItem.
        if (table[0] != 0 && !dcHasFunction(column)) {
            WCHAR full[DB_NAME_OUT_UNITS];
            db_get_user_table_name(owner, table, full);
            text = std::u16string(full) + u"." + column;
        } else {
            text = dcRewrittenItem(cache, q, q->items[i]);
        }
        if (function[0] != 0)
            text = std::u16string(function) + u"(" + text + u")";
        sql += text;
    }
    sql += u" FROM ";
    for (int32_t t = 0; t < q->table_count; ++t) {
        if (t > 0)
            sql += u",";
        WCHAR owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS], full[DB_NAME_OUT_UNITS];
        db_parse_table_name(cache->connection, q->tables[t], cache->current_user, nullptr, owner,
                            table);
        db_get_user_table_name(owner, table, full);
        sql += full;
    }
    // Appended directly after the last table, so a text passed in has to bring its own leading
    // comma, as dcFeatureTableItem's does.
    sql += extra;
    // The where clause takes part in the describe, so one that names columns of a table absent
    // from the from list makes it fail. That is what the retries with a feature table are for.
    if (q->where != nullptr && q->where[0] != 0) {
        sql += u" WHERE ";
        sql += q->where;
    }
    return sql;
}

// The from-list item of the feature table of the query's table t when it
// holds a layer of binary storage: ",<owner>.F<id> <join name>"; else empty.
std::u16string dcFeatureTableItem(_DB_DescribeCacheRecord* cache, const DB_DescribeQuery* q,
                                  int32_t t) {
    // The empty text stands for a failed lookup, a table without a layer and a layer of other
    // storage alike; the caller just goes on to the next table.
    _ZE_LayerRecord* layer = nullptr;
    if (DB_layer_get_info_by_table_name(cache->connection, nullptr, q->tables[t], nullptr,
                                        cache->current_user, &layer) != 0 ||
        layer == nullptr || (layer->eflags & DB_LAYER_STORAGE_BINARY) == 0) {
        db_clear_zel_error(cache->connection);
        return std::u16string();
    }
    WCHAR item[DB_NAME_OUT_UNITS + 48];
    WCHAR alias[ZE_LAYER_NAME_LEN];
    ZES_wsprintf(item, DB_NAME_OUT_UNITS + 48, ",%U.F%d %U", layer->owner,
                 static_cast<int>(layer->layer_id), DB_get_feature_identifier(layer, alias));
    return item;
}

// Goes through the engine's printer because the messages use %U for UTF-16 text, which the
// standard printf family does not read that way.
void dcToStderr(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    S_puterr(stderr, format, ap, 1);
    va_end(ap);
}

// Ties the statement to a scope, so each early return of dcDescribeSql releases it. Its init needs
// the connection, which therefore has to outlive it.
struct DcStatement {
    DB_SDA_DEF sda{};
    explicit DcStatement(_DB_ConnectionRecord* conn) { db_sda_init(conn, &sda); }
    ~DcStatement() { db_sda_free(&sda); }
};

// One describe of a text: 0 with its columns, a positive Oracle code (the
// statement's error recorded on the connection) or an engine code.
int dcDescribeSql(_DB_ConnectionRecord* conn, const std::u16string& sql, DcColumns* cols) {
    DcStatement st(conn);
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc != 0)
        return rc;
    DB_COLUMN_PARAMS p;
    // The first column is described before the loop because the column count is read from the
    // statement only after this call. Positions start at 1, and the loop asks again only from the
    // second one on.
    rc = db_sda_describe_params(&st.sda, &p, 1);
    const int32_t count = rc == 0 ? st.sda.ndfn_cols : 0;
    for (int32_t pos = 1; rc == 0 && pos <= count; ++pos) {
        if (pos > 1)
            rc = db_sda_describe_params(&st.sda, &p, pos);
        if (rc != 0)
            break;
        // The definition and fetch plan the stream's own describe of the
        // column gives (db_describe_select).
        ZE_COLUMN_DEFW d{};
        d.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
        int32_t bytes = 0, type = 0;
        rc = db_map_dbms_to_zel_type(conn, &p, &d, &bytes, &type);
        // A mapping failure is returned as it is, without the statement's Oracle error, since the
        // statement itself did not fail. The columns mapped before it remain in cols.
        if (rc != 0)
            return rc;
        cols->defs.push_back(d);
        cols->sizes.push_back(bytes);
        cols->types.push_back(type);
    }
    // Has to happen before the return, because the error handle belongs to the statement that the
    // destructor frees.
    if (rc > 0)
        dberr(conn, db_sda_oci_error(&st.sda));
    return rc;
}

// S_dbms_describe_stmt: the text of the query, then, while it fails, with
// the feature table of each next layer of the query added to its from list.
int dcDescribeByDbms(_DB_DescribeCacheRecord* cache, _DB_DescribeListRecord* e,
                     const DB_DescribeQuery* q, int join) {
    _DB_ConnectionRecord* conn = cache->connection;
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    std::u16string sql = dcDescribeText(cache, q, std::u16string());
    ZES_print_zelerr(conn->error_log, 1, "   Described (desc_cache) SQL << %U >>\n", sql.c_str());
    DcColumns cols;
    int rc = dcDescribeSql(conn, sql, &cols);
    // Each retry adds the feature table of one query table only, not all of them together. The
    // loop ends at the first success. If none succeeds, rc still holds the code of the first
    // describe, and that is what the caller gets.
    for (int32_t t = 0; rc != 0 && t < q->table_count; ++t) {
        const std::u16string feature = dcFeatureTableItem(cache, q, t);
        if (feature.empty())
            continue;
        sql = dcDescribeText(cache, q, feature);
        // A failed describe may have pushed some columns already; without a fresh list they would
        // stand in front of the new ones.
        cols = DcColumns();
        const int retry = dcDescribeSql(conn, sql, &cols);
        if (retry == 0) {
            dcToStderr("   Described (F-table) SQL << %U >>\n", sql.c_str());
            DB_instance_clear_xerr(conn); // the first describe's failure
            rc = 0;
        }
    }
    // Positive codes are Oracle's and are translated; the others are engine codes already.
    if (rc != 0)
        return rc > 0 ? db_oci_error_to_zel(rc) : rc;
    // Index 0 counts one-table selects, index 1 joins. Both are printed when the cache is freed.
    // Failed describes are not counted.
    ++cache->dbms_described[join ? 1 : 0];
    // Here the count goes by the DBMS types, as no registered columns are at hand. The
    // registration ids are still passed, for the tables that add a column of their own.
    e->extra_count = db_get_num_cols_from_dbms_types(conn, cols.types.data(),
                                                     static_cast<int32_t>(cols.types.size()),
                                                     nullptr, 0, e->reg_ids, e->table_count);
    dcResetPositions(e);
    return dcCommitColumns(e, cols);
}

// S_set_describe_list_info.
int dcBuildEntry(_DB_DescribeCacheRecord* cache, _DB_DescribeListRecord* e, const int32_t* reg_ids,
                 const DB_DescribeQuery* q, int flags) {
    dcResetPositions(e);
    int rc = dcCopyRegIds(e, reg_ids, q->table_count);
    if (rc != 0)
        return rc;
    // Set before the registry is tried, because it decides whether ZEL_STATE_ID is accepted as a
    // column of the engine.
    if ((flags & DB_DESC_ASK_REQUIRED_PROPERTIES) != 0)
        e->flags |= DB_DESC_REQUIRED_PROPERTIES;
    rc = dcDescribeFromRegistry(cache, e, q);
    if (rc != -1)
        return rc;
    // Needed even though the registry attempt copies the items too: that attempt can give up
    // before it gets to them, for example when the cache has no reader.
    rc = dcCopyItems(e, q);
    if (rc != 0)
        return rc;
    return dcDescribeByDbms(cache, e, q, 0);
}

// S_add_join_to_describe_cache (the entry is given).
int dcBuildJoin(_DB_DescribeCacheRecord* cache, _DB_DescribeListRecord* e, const int32_t* reg_ids,
                const DB_DescribeQuery* q, int flags) {
    dcResetPositions(e);
    int rc = dcCopyRegIds(e, reg_ids, q->table_count);
    if (rc != 0)
        return rc;
    for (int32_t t = 0; t < q->table_count; ++t) {
        // The id -1 stands for a table without a registration. A copy of its name is kept; if the
        // query has two such tables, the last name stays and the earlier copy is freed.
        if (reg_ids[t] == -1) {
            e->unregistered_table_index = t;
            std::free(e->unregistered_table_name);
            e->unregistered_table_name = dcDup(q->tables[t]);
            if (e->unregistered_table_name == nullptr)
                return ZE_OUT_OF_SVMEM;
            e->flags |= DB_DESC_KEYSET_JOIN;
        }
    }
    rc = dcCopyItems(e, q);
    if (rc != 0)
        return rc;
    if ((flags & DB_DESC_ASK_REQUIRED_PROPERTIES) != 0)
        e->flags |= DB_DESC_REQUIRED_PROPERTIES;
    return dcDescribeByDbms(cache, e, q, 1);
}

// Adds DB_DESC_CACHE_STEP slots. The array may move, so a slot reference taken before this call
// must not be used after it; pointers to entries stay good, since heads are allocated one by one.
int dcGrow(_DB_DescribeCacheRecord* cache) {
    const int32_t capacity = cache->capacity + DB_DESC_CACHE_STEP;
    auto* slots = static_cast<DB_DescribeCacheSlot*>(
        std::realloc(cache->slots, sizeof(DB_DescribeCacheSlot) * static_cast<size_t>(capacity)));
    if (slots == nullptr)
        return ZE_OUT_OF_SVMEM;
    // Stored at once, because the old block may be gone even if a head allocation below fails. The
    // capacity is raised only at the end, so until then the new slots are not looked at.
    cache->slots = slots;
    for (int32_t i = cache->capacity; i < capacity; ++i) {
        slots[i] = DB_DescribeCacheSlot{};
        // Every slot below the capacity owns a head, free slots included, so loops over the list
        // can start at the head without a null test.
        slots[i].head = dcNewEntry();
        if (slots[i].head == nullptr) {
            for (int32_t j = cache->capacity; j < i; ++j)
                std::free(slots[j].head);
            return ZE_OUT_OF_SVMEM;
        }
    }
    cache->capacity = capacity;
    return 0;
}

// S_get_next_cache_pos: a free slot, growing the cache when none is.
int dcNextFreeSlot(_DB_DescribeCacheRecord* cache, int32_t* pos) {
    for (int32_t i = 0; i < cache->capacity; ++i) {
        // Zero marks a free slot, which works because the scan accepts only positive ids for the
        // first table. The slot is not claimed here: it stays free until the caller writes its
        // reg_id. The used count is the highest slot ever handed out plus one, not the number of
        // filled slots.
        if (cache->slots[i].reg_id == 0) {
            if (i >= cache->used)
                cache->used = i + 1;
            *pos = i;
            return 0;
        }
    }
    // Reached only when every slot is filled, so used equals the old capacity and the slot
    // returned below is the first new one.
    const int rc = dcGrow(cache);
    if (rc != 0)
        return rc;
    *pos = cache->used++;
    return 0;
}

// Decides whether a stored description serves the query. The id of the first table is not
// compared, as the caller found the slot by it. Items must agree in number and order, so A,B does
// not serve B,A.
bool dcEntryMatches(_DB_DescribeCacheRecord* cache, const _DB_DescribeListRecord* e,
                    const int32_t* reg_ids, const DB_DescribeQuery* q, int flags) {
    if (dcEntryEmpty(e) || e->item_count != q->item_count)
        return false;
    if (q->table_count > 1 || e->table_count > 1) {
        if (e->table_count != q->table_count)
            return false;
        for (int32_t t = 1; t < q->table_count; ++t)
            if (e->reg_ids[t] != reg_ids[t])
                return false;
    }
    // Works one way only: an entry built with the required properties also serves a query that
    // doesn't ask for them, but not the reverse.
    if ((flags & DB_DESC_ASK_REQUIRED_PROPERTIES) != 0 &&
        (e->flags & DB_DESC_REQUIRED_PROPERTIES) == 0)
        return false;
    for (int32_t i = 0; i < q->item_count; ++i)
        if (!dcSameItem(e->items[i], q->items[i]))
            return false;
    // Comes last because it may read the registry, while the tests above only touch memory.
    return db_check_desc_properties(cache, q, e) == 1;
}

// Frees all entries behind the head and clears the head for reuse, which makes the slot free.
// Returns how many descriptions were dropped. Entry pointers handed out earlier from this slot
// must not be used afterwards.
int dcEmptySlot(DB_DescribeCacheSlot& slot) {
    int removed = 0;
    _DB_DescribeListRecord* e = slot.head->next;
    while (e != nullptr) {
        _DB_DescribeListRecord* next = e->next;
        dcClearEntry(e);
        std::free(e);
        ++removed;
        e = next;
    }
    // Counted before the head is cleared, since clearing removes the items that show it was
    // filled.
    if (!dcEntryEmpty(slot.head))
        ++removed;
    // Has to be set by hand, as dcClearEntry keeps the link and it would point to freed entries.
    slot.head->next = nullptr;
    dcClearEntry(slot.head);
    slot.reg_id = 0;
    slot.hits = 0;
    slot.statements = 0;
    return removed;
}

// The column-registry read of the connection's own cache (its context):
// the registration by id, its registered columns by name, into the cache's
// spare array.
int dcReadRegistry(void* context, _DB_ConnectionRecord* conn, int32_t reg_id,
                   ZE_COLUMNINFO** columns, int32_t* count) {
    *columns = nullptr;
    *count = 0;
    ZE_REGINFO reg{};
    int rc = db_registration_find_by_id(conn, reg_id, &reg);
    if (rc != 0)
        return rc;
    WCHAR table[DB_NAME_OUT_UNITS];
    ZES_wsprintf(table, DB_NAME_OUT_UNITS, "%U.%U", reg.owner, reg.table);
    auto* cache = static_cast<_DB_DescribeCacheRecord*>(context);
    // The spare array is taken out of the cache before the read. A nested read then finds none and
    // gets its own array, instead of overwriting the list being filled here.
    ZE_COLUMNINFO* lent = cache->spare_columns;
    int32_t capacity = cache->spare_capacity;
    cache->spare_columns = nullptr;
    cache->spare_capacity = 0;
    rc = db_get_reg_cols_into(conn, table, &lent, &capacity, count);
    if (rc == 0) {
        *columns = lent;
        return 0;
    }
    *count = 0;
    // On failure the array, which the call may have replaced, returns to the cache; the caller
    // sees a null list and so would neither free nor return it.
    cache->spare_columns = lent;
    cache->spare_capacity = lent != nullptr ? capacity : 0;
    return rc;
}

} // namespace

// Counts the define columns a select needs beyond its own. A type list takes precedence over the
// registered columns; when both are null only the registrations count. For example, the types LBI,
// CLOB and a number give 3 + 1 + 0 = 4, and a multiversion table among the ids makes it 5.
int32_t db_get_num_cols_from_dbms_types(_DB_ConnectionRecord* conn, const int32_t* dbms_types,
                                        int32_t type_count, const ZE_COLUMNINFO* columns,
                                        int32_t column_count, const int32_t* reg_ids,
                                        int32_t table_count) {
    int32_t extra = 0;
    if (dbms_types != nullptr) {
        for (int32_t i = 0; i < type_count; ++i) {
            if (dbms_types[i] == oradrv::ext::LBI || dbms_types[i] == oradrv::ext::NTY)
                extra += 3;
            else if (dbms_types[i] == oradrv::ext::BLOB || dbms_types[i] == oradrv::ext::CLOB)
                extra += 1;
        }
    } else if (columns != nullptr) {
        for (int32_t i = 0; i < column_count; ++i) {
            // The first matching test decides, so the order matters: a column with both 0x8000 and
            // 0x100000 adds 1, not 3.
            const LONG flags = columns[i].flags;
            if (flags & 0x8)
                extra += 3;
            else if (flags & (0x10 | 0x20))
                extra += 1;
            else if (flags & 0x20000)
                extra += 3;
            else if (flags & 0x8000)
                extra += 1;
            else if (flags & 0x100000)
                extra += 2;
        }
    }
    // Registrations are an instance's: none to read without one.
    const bool instance = conn != nullptr && conn->instance_owner[0] != 0;
    for (int32_t t = 0; instance && reg_ids != nullptr && t < table_count; ++t) {
        // Ids of -1 or 0 have no registration to look up.
        if (reg_ids[t] <= 0)
            continue;
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        if (db_registration_find_by_id(conn, reg_ids[t], &reg) != 0) {
            // A registration that can't be read adds nothing and does not fail the describe, so
            // its error must not stay on the connection.
            db_clear_zel_error(conn);
            continue;
        }
        if (reg.flags & DB_REG_MULTIVERSION)
            ++extra;
    }
    return extra;
}

int db_check_for_aliased_feature_columns(_DB_ConnectionRecord*, const WCHAR* spatial_column,
                                         const WCHAR* where) {
    if (spatial_column == nullptr || spatial_column[0] == 0 || where == nullptr)
        return 0;
    // A plain text search that minds case. With the column SHAPE, the clause SHAPE.X > 5 gives 1,
    // while ROADS.SHAPE IS NULL gives 0, as no dot follows the name there.
    const std::u16string alias = std::u16string(spatial_column) + u".";
    return std::u16string(where).find(alias) != std::u16string::npos ? 1 : 0;
}

// Returns 1 if the entry fits the query's where clause. The items are not looked at;
// dcEntryMatches has compared them before calling.
int db_check_desc_properties(_DB_DescribeCacheRecord* cache, const DB_DescribeQuery* query,
                             const _DB_DescribeListRecord* described) {
    if (cache == nullptr || query == nullptr || described == nullptr)
        return 0;
    const bool where = query->where != nullptr && query->where[0] != 0;
    const bool aliased = (described->flags & DB_DESC_ALIASED_FEATURE_COLUMNS) != 0;
    // Without a where clause the registered columns decide nothing.
    if (!where)
        return aliased ? 0 : 1;
    // Placed after the test for a missing where clause, so the frequent simple queries cost no
    // registry read.
    DcRegistry reg(cache);
    const int rc = cache->registry_read == nullptr || described->table_count < 1
                       ? -1
                       : reg.read(described->reg_ids[0]);
    // Without the registered columns the entry is judged as one of a table
    // without a shape column (it then never refers to aliased feature
    // columns), so that an entry stays usable rather than being described
    // again for every query.
    const WCHAR* shape = nullptr;
    for (int32_t k = 0; rc == 0 && k < reg.count && shape == nullptr; ++k)
        if (reg.columns[k].column_type == kDcShape)
            shape = reg.columns[k].column;
    // The entry fits if it was built for the same kind of clause: both refer to attributes through
    // the shape column, or neither does.
    if (shape != nullptr && where)
        return aliased == (db_check_for_aliased_feature_columns(cache->connection, shape,
                                                                query->where) != 0)
                   ? 1
                   : 0;
    return where || !aliased ? 1 : 0;
}

// Overwrites the record without freeing anything, so it is for new or already freed caches. The
// user name is borrowed from the connection, which has to outlive the cache. No registry reader is
// set; until one is, selects are described by the DBMS.
int db_describe_cache_init(_DB_DescribeCacheRecord* cache, _DB_ConnectionRecord* conn) {
    if (cache == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(cache, 0, sizeof *cache);
    cache->connection = conn;
    cache->current_user = conn != nullptr ? conn->session_user : u"";
    const char* check = std::getenv("ZELDESCCHECK");
    // The value is copied because the text returned by getenv may change with later changes to the
    // environment. An unset or empty variable leaves check_file null.
    if (check != nullptr && check[0] != 0 && (cache->check_file = strdup(check)) == nullptr)
        return ZE_OUT_OF_SVMEM;
    const int rc = dcGrow(cache);
    if (rc != 0) {
        std::free(cache->check_file);
        cache->check_file = nullptr;
    }
    return rc;
}

// Finds or builds the description of a query. The slot is chosen by the id of the first table, and
// its entries are compared one by one; without a match a new entry is built. Returns 0 with an
// entry the cache still owns, an error code, or -1 for a query it cannot take. The output is null
// unless the result is 0.
int db_describe_cache_scan(_DB_DescribeCacheRecord* cache, const int32_t* reg_ids,
                           const DB_DescribeQuery* q, int flags,
                           _DB_DescribeListRecord** entry_out) {
    if (entry_out != nullptr)
        *entry_out = nullptr;
    if (cache == nullptr || cache->slots == nullptr || reg_ids == nullptr || q == nullptr ||
        entry_out == nullptr)
        return ZE_INVALID_POINTER;
    // The first table needs a real registration, because its id becomes the key of the slot. The
    // other tables may have -1, meaning not registered.
    if (q->item_count < 1 || q->table_count < 1 || q->items == nullptr || q->tables == nullptr ||
        reg_ids[0] <= 0)
        return -1;
    for (int32_t i = 0; i < q->item_count; ++i)
        if (q->items[i] == nullptr)
            return -1;
    for (int32_t t = 0; t < q->table_count; ++t)
        if (q->tables[t] == nullptr || reg_ids[t] == 0 || reg_ids[t] < -1)
            return -1;
    const bool join = q->table_count > 1;

    for (int32_t s = cache->used - 1; s >= 0; --s) {
        DB_DescribeCacheSlot& slot = cache->slots[s];
        if (slot.reg_id != reg_ids[0])
            continue;
        _DB_DescribeListRecord* last = nullptr;
        // Walks from the head to the tail. When nothing matches, last is the tail, and it is never
        // null because each slot has a head.
        for (_DB_DescribeListRecord* e = slot.head; e != nullptr; e = e->next) {
            if (dcEntryMatches(cache, e, reg_ids, q, flags)) {
                e->in_use = 1;
                ++slot.hits;
                *entry_out = e;
                return 0;
            }
            last = e;
        }
        _DB_DescribeListRecord* e = dcNewEntry();
        if (e == nullptr)
            return ZE_OUT_OF_SVMEM;
        last->next = e;
        const int rc = join ? dcBuildJoin(cache, e, reg_ids, q, flags)
                            : dcBuildEntry(cache, e, reg_ids, q, flags);
        // The failed entry is unlinked before it is freed; otherwise the next scan would follow a
        // dangling link. The slot's earlier entries are untouched.
        if (rc != 0) {
            last->next = nullptr;
            dcClearEntry(e);
            std::free(e);
            return rc;
        }
        // A newly built entry counts as a statement, not as a hit; hits grow only when a stored
        // entry is found.
        ++cache->selects_cached;
        if (join)
            ++cache->joins_cached;
        ++slot.statements;
        e->in_use = 1;
        *entry_out = e;
        return 0;
    }

    int32_t pos = 0;
    int rc = dcNextFreeSlot(cache, &pos);
    if (rc != 0)
        return rc;
    // Taken only now, since finding a free slot may have moved the slot array.
    DB_DescribeCacheSlot& slot = cache->slots[pos];
    rc = join ? dcBuildJoin(cache, slot.head, reg_ids, q, flags)
              : dcBuildEntry(cache, slot.head, reg_ids, q, flags);
    // The slot's id is still 0, so after a failed build the slot stays free and only its head has
    // to be emptied.
    if (rc != 0) {
        dcClearEntry(slot.head);
        return rc;
    }
    // Claims the slot, and is done only after success so that no id ever points to a half-built
    // head.
    slot.reg_id = reg_ids[0];
    ++cache->selects_cached;
    if (join)
        ++cache->joins_cached;
    ++slot.statements;
    slot.head->in_use = 1;
    *entry_out = slot.head;
    return 0;
}

namespace {
// What the blob statements of the entry's queries noted on it (not part of
// its description).
constexpr int32_t kBlobStatementFlags = DB_DESC_BLOB_ROWIDS | DB_DESC_BLOB_ROWID_COLUMN | 0x10;
} // namespace

// Checks whether an entry still says what the registry says, by describing the same query again
// into a temporary entry and comparing the two. It applies to one-table entries; joins get 0. A
// failed registry read also gives 0.
int db_describe_cache_registry_agrees(_DB_DescribeCacheRecord* cache, const DB_DescribeQuery* query,
                                      const _DB_DescribeListRecord* described) {
    if (cache == nullptr || query == nullptr || described == nullptr ||
        described->table_count != 1 || described->reg_ids == nullptr || query->table_count != 1)
        return 0;
    _DB_DescribeListRecord fresh{};
    dcResetPositions(&fresh);
    // Carried over because it affects which items the registry can describe, and because the flags
    // are compared below.
    fresh.flags = described->flags & DB_DESC_REQUIRED_PROPERTIES;
    int rc = dcCopyRegIds(&fresh, described->reg_ids, 1);
    if (rc == 0)
        rc = dcDescribeFromRegistry(cache, &fresh, query);
    if (rc == -1) {
        // An item the registered columns do not describe (a function or an
        // expression): the entry is the DBMS's describe of the select, kept
        // until the table's registration changes.
        dcClearEntry(&fresh);
        return 1;
    }
    const size_t n = static_cast<size_t>(described->column_def_count);
    // The counts are compared before the loop runs, and this matters: it indexes the fresh arrays
    // with the stored entry's count, which is in range only if both are equal and the rebuild
    // succeeded.
    bool same = rc == 0 && fresh.column_def_count == described->column_def_count &&
                fresh.extra_count == described->extra_count &&
                fresh.define_count == described->define_count &&
                fresh.flags == (described->flags & ~kBlobStatementFlags) &&
                fresh.row_id_index == described->row_id_index &&
                fresh.spatial_index == described->spatial_index &&
                fresh.raster_index == described->raster_index &&
                fresh.xml_count == described->xml_count &&
                std::memcmp(fresh.positions, described->positions, sizeof fresh.positions) == 0;
    for (size_t i = 0; same && i < n; ++i) {
        const ZE_COLUMN_DEFW& a = fresh.column_defs[i];
        const ZE_COLUMN_DEFW& b = described->column_defs[i];
        same = ZES_wstrcmp(a.column_name, b.column_name) == 0 && a.zel_type == b.zel_type &&
               a.size == b.size && a.decimal_digits == b.decimal_digits &&
               a.nulls_allowed == b.nulls_allowed && a.row_id_type == b.row_id_type &&
               fresh.define_sizes[i] == described->define_sizes[i] &&
               fresh.dbms_types[i] == described->dbms_types[i];
    }
    // Frees what the temporary entry holds; the record itself is on the stack.
    dcClearEntry(&fresh);
    return same ? 1 : 0;
}

// Remembers a positive answer under the caller's stamp, to spare the registry read. After an
// agreement under stamp 7, a call with 7 returns 1 at once, while one with 8 checks again. The
// stamp 0 is never answered from memory.
int db_describe_cache_registry_agrees_under(_DB_DescribeCacheRecord* cache,
                                            const DB_DescribeQuery* query,
                                            _DB_DescribeListRecord* described, int32_t stamp) {
    if (cache == nullptr || query == nullptr || described == nullptr)
        return 0;
    // (Items that match the entry's without regard to case may describe
    // other column names: only the entry's own texts keep an answer.)
    bool own = query->item_count == described->item_count && described->items != nullptr;
    for (int32_t i = 0; own && i < query->item_count; ++i)
        own = ZES_wstrcmp(query->items[i], described->items[i]) == 0;
    if (own && stamp != 0 && described->agreed_stamp == stamp)
        return 1;
    const int agrees = db_describe_cache_registry_agrees(cache, query, described);
    // A disagreement, or a query with differently written items, wipes the remembered stamp, so
    // the next call does the full check.
    described->agreed_stamp = agrees == 1 && own ? stamp : 0;
    return agrees;
}

// Drops what depends on one registration. That includes slots of other tables that hold a join
// with it: if slot 5 has a join of 5 and 9, removing 9 empties slot 5 whole, its one-table selects
// too.
int db_describe_cache_remove_reg_id(_DB_DescribeCacheRecord* cache, int32_t reg_id) {
    if (cache == nullptr || cache->slots == nullptr)
        return ZE_INVALID_POINTER;
    ZE_ERRLOG* log = cache->connection != nullptr ? cache->connection->error_log : nullptr;
    for (int32_t s = cache->used - 1; s >= 0; --s) {
        DB_DescribeCacheSlot& slot = cache->slots[s];
        if (slot.reg_id == 0)
            continue;
        const bool own = slot.reg_id == reg_id;
        bool joined = false;
        // Starts at table 1, as table 0 is the slot's own id and is covered by the comparison
        // above.
        for (_DB_DescribeListRecord* e = slot.head; e != nullptr && !own && !joined; e = e->next)
            for (int32_t t = 1; t < e->table_count && !joined; ++t)
                joined = e->reg_ids[t] == reg_id;
        if (!own && !joined)
            continue;
        // Kept for the log, because emptying the slot sets its id to 0.
        const int32_t id = slot.reg_id;
        const int removed = dcEmptySlot(slot);
        if (own)
            ZES_print_zelerr(log, 1, "\nDescribe Cache Remove Table Reg [%d]   \t   Selects[%d]\n",
                             id, removed);
        else
            ZES_print_zelerr(log, 1,
                             "\nDescribe Cache Remove Table Reg [%d] joined with Table Reg [%d]  "
                             "\t   Selects[%d]\n",
                             id, reg_id, removed);
    }
    return 0;
}

// Logs the statistics, then releases everything except the record itself. The numbers are printed
// first because emptying the slots resets them. A second call does nothing, since the record ends
// up zeroed.
void db_describe_cache_free(_DB_DescribeCacheRecord* cache, ZE_ERRLOG* log) {
    if (cache == nullptr || cache->slots == nullptr)
        return;
    ZES_print_zelerr(log, 1, "\nDescribe Cache...\n");
    ZES_print_zelerr(log, 1, "\n\tCache Size............................. %d\n", cache->capacity);
    ZES_print_zelerr(log, 1, "\n\tNumber of Table Objects Cached          (%d)\n", cache->used);
    ZES_print_zelerr(log, 1, "\n\tNumber of Selects Cached                (%d)\n",
                     cache->selects_cached);
    ZES_print_zelerr(log, 1, "\n\tNumber of Joins Cached (DBMS-described) (%d)\n",
                     cache->joins_cached);
    ZES_print_zelerr(log, 1,
                     "\n\t\t\t\tCached     Cached\n\t\t\t\t Hits    Statements\n\t\t\t       "
                     "---------------------\n");
    for (int32_t s = 0; s < cache->used; ++s) {
        const DB_DescribeCacheSlot& slot = cache->slots[s];
        if (slot.reg_id != 0)
            ZES_print_zelerr(log, 1, "\n\tTable Reg [%d]   \t   %d         %d\n", slot.reg_id,
                             slot.hits, slot.statements);
    }
    // Runs to the capacity rather than to used, because slots that were never filled own a head
    // too.
    for (int32_t s = 0; s < cache->capacity; ++s) {
        DB_DescribeCacheSlot& slot = cache->slots[s];
        dcEmptySlot(slot);
        std::free(slot.head);
    }
    std::free(cache->slots);
    std::free(cache->spare_columns);
    cache->spare_columns = nullptr;
    cache->spare_capacity = 0;
    std::free(cache->check_file);
    cache->check_file = nullptr;
    ZES_print_zelerr(log, 1, "\n");
    ZES_print_zelerr(log, 1, "    SELECT's DBMS Described: [%d][%d]\n\n", cache->dbms_described[0],
                     cache->dbms_described[1]);
    // Comes after the last log line, which still reads the describe counters from the record.
    std::memset(cache, 0, sizeof *cache);
}

// Gives the connection its cache. Calling it again is harmless: an existing cache is kept as it
// is. The cache is attached only when complete, so a failure leaves the connection without one.
int db_describe_cache_open(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (conn->describe_cache != nullptr)
        return 0;
    auto* cache =
        static_cast<_DB_DescribeCacheRecord*>(std::calloc(1, sizeof(_DB_DescribeCacheRecord)));
    if (cache == nullptr)
        return ZE_OUT_OF_SVMEM;
    const int rc = db_describe_cache_init(cache, conn);
    if (rc != 0) {
        std::free(cache);
        return rc;
    }
    // Set after the init, which zeroes the record. The context is the cache itself, because
    // dcReadRegistry borrows the spare array from it.
    cache->registry_read = &dcReadRegistry;
    cache->registry_context = cache;
    conn->describe_cache = cache;
    return 0;
}

// Takes the cache off the connection, so that a later open starts with an empty one. Any entry
// obtained from a scan is invalid after this.
void db_describe_cache_close(_DB_ConnectionRecord* conn, ZE_ERRLOG* error_log) {
    if (conn == nullptr || conn->describe_cache == nullptr)
        return;
    db_describe_cache_free(conn->describe_cache, error_log);
    std::free(conn->describe_cache);
    conn->describe_cache = nullptr;
}

// Recognises keyset tables by name. The two uses of -1 differ: as the result it means the table is
// not one and the output is untouched, while in reg_id_out it marks a keyset table as
// unregistered, the form the scan accepts for joined tables.
int db_desc_cache_verify_tables(_DB_DescribeCacheRecord*, const WCHAR* table_name,
                                int32_t* reg_id_out) {
    if (table_name == nullptr || reg_id_out == nullptr)
        return -1;
    // The table part of owner.table.
    const WCHAR* dot = ZES_dstrrchr(table_name, u'.', u'"', u'"');
    const WCHAR* table = dot != nullptr ? dot + 1 : table_name;
    // Compares the first seven characters and minds case: GIS.KEYSET_12 is accepted,
    // GIS.MYKEYSET_12 is not.
    if (ZES_wstrncmp(table, u"KEYSET_", 7) != 0)
        return -1;
    *reg_id_out = -1;
    return 0;
}
