// Query descriptions: what a query asks for, built in client memory and
// sent with the query (the channel's query-info record).
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "zelalloc.h"
#include "zelchanl.h"
#include "zeldata_int.h"
#include "zeldataapi.h"
#include "zelutil.h"

namespace {

const char kQiFreed[] = "eUq";

void qiFreeList(LONG* count, WCHAR*** a, WCHAR*** b, WCHAR*** c) {
    for (LONG i = 0; i < *count; ++i) {
        if (a != nullptr && *a != nullptr)
            ZES_free((*a)[i]);
        if (b != nullptr && *b != nullptr)
            ZES_free((*b)[i]);
        if (c != nullptr && *c != nullptr)
            ZES_free((*c)[i]);
    }
    for (WCHAR*** p : {a, b, c})
        if (p != nullptr) {
            ZES_free(*p);
            *p = nullptr;
        }
    *count = 0;
}

void qiFreeDocProps(_ZE_QueryInfo* q) {
    qiFreeList(&q->num_doc_properties, nullptr, &q->doc_tables, &q->doc_columns);
    ZES_free(q->doc_property);
    q->doc_property = nullptr;
}

int qiCheck(const _ZE_QueryInfo* q) {
    int rc = zdStarted();
    if (rc != 0)
        return rc;
    return ZES_query_info_ok(q);
}

// The check of the list getters, whose count reads 0 after any failure.
int qiListCheck(const _ZE_QueryInfo* q, LONG* n) {
    if (n != nullptr)
        *n = 0;
    return qiCheck(q);
}

// Grows three parallel text arrays by one entry; -13 with the count
// unchanged when one cannot grow.
int qiGrow3(LONG count, WCHAR*** a, WCHAR*** b, WCHAR*** c) {
    for (WCHAR*** p : {a, b, c}) {
        WCHAR** g =
            static_cast<WCHAR**>(ZES_realloc(*p, sizeof(WCHAR*) * static_cast<size_t>(count + 1)));
        if (g == nullptr)
            return ZE_OUT_OF_CLMEM;
        g[count] = nullptr;
        *p = g;
    }
    return 0;
}

// The index of the entry for table and column, or -1.
LONG qiFind(LONG count, WCHAR** tables, WCHAR** columns, const WCHAR* t, const WCHAR* c) {
    for (LONG i = 0; i < count; ++i)
        if (ZES_wstrcmp(tables[i], t) == 0 && ZES_wstrcmp(columns[i], c) == 0)
            return i;
    return -1;
}

int qiCheckTableColumn(const WCHAR* table, const WCHAR* column) {
    if (table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    size_t t = zdLen(table), c = zdLen(column);
    if (t == 0 || t > 226 || c == 0 || c >= 260)
        return ZE_INVALID_PARAM_VALUE;
    return 0;
}

// Column-sized slots of the caller's text kind, filled from held UTF-16 texts
// (narrow slots through the default code page).
int qiAllocSlots(WCHAR*** a, LONG k) {
    return ZES_allocate_wstring_array(a, k, ZE_QUERYINFO_COLUMN_UNITS);
}
int qiAllocSlots(char*** a, LONG k) {
    return ZES_allocate_string_array(a, k, ZE_QUERYINFO_COLUMN_UNITS);
}
int qiPutSlot(WCHAR* slot, const WCHAR* text) {
    zdCopyField(slot, text, ZE_QUERYINFO_COLUMN_UNITS);
    return 0;
}
int qiPutSlot(char* slot, const WCHAR* text) {
    return zdNarrow(text, slot, ZE_QUERYINFO_COLUMN_UNITS);
}

// Hands out a copy of k held texts as one block the caller frees (none, and
// a null block, when k is 0).
template <typename C> int qiHandOutTexts(LONG k, WCHAR* const* held, LONG* n, C*** out) {
    if (n == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    *n = 0;
    *out = nullptr;
    if (k <= 0)
        return 0;
    C** a = nullptr;
    if (qiAllocSlots(&a, k) != 0)
        return ZE_OUT_OF_CLMEM;
    int rc = 0;
    for (LONG i = 0; i < k && rc == 0; ++i)
        rc = qiPutSlot(a[i], held[i]);
    if (rc != 0) {
        ZES_free(a);
        return rc;
    }
    *n = k;
    *out = a;
    return 0;
}

} // namespace

// ---- Internal operations -----------------------------------------------------

int ZES_query_info_is_prepared(const _ZE_QueryInfo* q) {
    if (ZES_query_info_ok(q) != 0 || q->num_columns < 1 || q->columns == nullptr ||
        q->construct == nullptr || q->construct->num_tables < 1 || q->construct->tables == nullptr)
        return 0;
    for (LONG i = 0; i < q->num_columns; ++i)
        if (q->columns[i] == nullptr || q->columns[i][0] == 0)
            return 0;
    for (LONG i = 0; i < q->construct->num_tables; ++i)
        if (q->construct->tables[i] == nullptr || q->construct->tables[i][0] == 0)
            return 0;
    return 1;
}

void ZES_construct_free(ZE_SQL_CONSTRUCTW* c) {
    if (c == nullptr)
        return;
    CH_free_construct(c);
    ZES_free(c);
}

void ZES_queryinfo_clear(_ZE_QueryInfo* q) {
    if (q == nullptr)
        return;
    ZES_free(q->columns);
    q->columns = nullptr;
    q->num_columns = 0;
    ZES_construct_free(q->construct);
    q->construct = nullptr;
    for (WCHAR** t : {&q->groupby, &q->having, &q->orderby, &q->logfile, &q->by_clause}) {
        ZES_free(*t);
        *t = nullptr;
    }
    ZES_free(q->hints);
    q->hints = nullptr;
    q->num_hints = 0;
    ZES_free(q->keyset);
    q->keyset = nullptr;
    for (LONG i = 0; q->select_info.columns != nullptr && i < q->select_info.num_columns; ++i)
        ZES_free(q->select_info.columns[i].name);
    ZES_free(q->select_info.columns);
    q->select_info.columns = nullptr;
    q->select_info.num_columns = 0;
    ZES_queryfrom_release(&q->from_info);
    ZES_querywhere_release(&q->where_info);
    qiFreeList(&q->num_xpath_exprs, &q->xpath_exprs, &q->xpath_tables, &q->xpath_columns);
    qiFreeDocProps(q);
    ZES_free(q->param_types);
    ZES_free(q->param_values);
    q->param_types = nullptr;
    q->param_values = nullptr;
    q->num_parameters = 0;
}

// ---- Life cycle ------------------------------------------------------------------

int ZE_queryinfo_create_API(ZE_QUERYINFO* out) {
    int rc = zdStarted();
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_QueryInfo* q = static_cast<_ZE_QueryInfo*>(ZES_malloc(sizeof(_ZE_QueryInfo)));
    if (q == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_initialize_queryinfo(q);
    *out = q;
    return 0;
}

void ZE_queryinfo_free_API(ZE_QUERYINFO q) {
    if (ZES_query_info_ok(q) != 0)
        return;
    ZES_queryinfo_clear(q);
    zdSetTag(q, kQiFreed);
    ZES_free(q);
}

int ZE_queryinfo_duplicate_API(ZE_QUERYINFO src, ZE_QUERYINFO tgt) {
    int rc = qiCheck(src);
    if (rc == 0)
        rc = ZES_query_info_ok(tgt);
    if (rc != 0)
        return rc;
    rc = ZE_queryinfo_set_columnsW(tgt, src->num_columns, src->columns);
    if (rc == 0)
        rc = ZES_queryinfo_set_construct(tgt, src->construct);
    if (rc != 0)
        return rc;
    tgt->query_type = src->query_type;
    tgt->entity_type = src->entity_type;
    tgt->num_hints = src->num_hints;
    rc = ZE_queryinfo_set_by_clauseW(tgt, src->by_clause);
    if (rc == 0)
        rc = ZE_queryinfo_set_logfileW(tgt, src->logfile);
    if (rc != 0)
        return rc;
    qiFreeList(&tgt->num_xpath_exprs, &tgt->xpath_exprs, &tgt->xpath_tables, &tgt->xpath_columns);
    for (LONG i = 0; i < src->num_xpath_exprs && rc == 0; ++i)
        rc = ZE_queryinfo_set_xpath_constraintW(tgt, src->xpath_tables[i], src->xpath_columns[i],
                                                src->xpath_exprs[i]);
    if (rc != 0)
        return rc;
    qiFreeDocProps(tgt);
    for (LONG i = 0; i < src->num_doc_properties && rc == 0; ++i)
        rc = ZE_queryinfo_set_xml_doc_propertyW(tgt, src->doc_tables[i], src->doc_columns[i],
                                                src->doc_property[i]);
    return rc;
}

// ---- Columns ------------------------------------------------------------------------

int ZE_queryinfo_set_columnsW_API(ZE_QUERYINFO q, LONG n, WCHAR** columns) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    ZES_free(q->columns);
    q->columns = nullptr;
    q->num_columns = 0;
    if (n <= 0)
        return 0;
    if (columns == nullptr)
        return ZE_INVALID_POINTER;
    for (LONG i = 0; i < n; ++i) {
        if (columns[i] == nullptr)
            return ZE_INVALID_POINTER;
        // Longer names than a slot holds are refused rather than cut.
        size_t len = zdLen(columns[i]);
        if (len == 0 || len >= ZE_QUERYINFO_COLUMN_UNITS)
            return ZE_INVALID_PARAM_VALUE;
    }
    WCHAR** a = nullptr;
    if (ZES_allocate_wstring_array(&a, n, ZE_QUERYINFO_COLUMN_UNITS) != 0)
        return ZE_OUT_OF_CLMEM;
    for (LONG i = 0; i < n; ++i)
        zdCopyField(a[i], columns[i], ZE_QUERYINFO_COLUMN_UNITS);
    q->columns = a;
    q->num_columns = n;
    return 0;
}

int ZE_queryinfo_set_columns_API(ZE_QUERYINFO q, LONG n, CHAR** columns) {
    int rc = qiCheck(q);
    if (rc != 0 || n <= 0)
        return rc;
    if (columns == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR** a = nullptr;
    if (ZES_allocate_wstring_array(&a, n, ZE_QUERYINFO_COLUMN_UNITS) != 0)
        return ZE_OUT_OF_CLMEM;
    for (LONG i = 0; i < n && rc == 0; ++i) {
        if (columns[i] == nullptr)
            rc = ZE_INVALID_POINTER;
        else if (columns[i][0] == '\0' || std::strlen(columns[i]) > ZE_QUERYINFO_COLUMN_UNITS)
            rc = ZE_INVALID_PARAM_VALUE;
        else if ((rc = ZES_toWChars(a[i], columns[i], nullptr, ZE_QUERYINFO_COLUMN_UNITS,
                                    nullptr)) == ZE_INTERNAL_NOMEM)
            rc = ZE_OUT_OF_CLMEM;
    }
    if (rc == 0)
        rc = ZE_queryinfo_set_columnsW(q, n, a);
    ZES_free(a);
    return rc;
}

int ZE_queryinfo_get_columnsW_API(ZE_QUERYINFO q, LONG* n, WCHAR*** columns) {
    int rc = qiListCheck(q, n);
    return rc != 0 ? rc : qiHandOutTexts(q->num_columns, q->columns, n, columns);
}

namespace {

// A narrow list handed out from the wide one a traced call handed out (so
// the call is traced once, as the wide one); the wide list is freed.
int qiNarrowList(int (*wide_call)(ZE_QUERYINFO, LONG*, WCHAR***), ZE_QUERYINFO q, LONG* n,
                 CHAR*** out) {
    if (n != nullptr)
        *n = 0;
    LONG k = 0;
    WCHAR** wide = nullptr;
    int rc = wide_call(q, &k, out == nullptr ? nullptr : &wide);
    if (rc == 0)
        rc = qiHandOutTexts(k, wide, n, out);
    ZES_free(wide);
    return rc;
}

} // namespace

int ZE_queryinfo_get_columns_API(ZE_QUERYINFO q, LONG* n, CHAR*** columns) {
    return qiNarrowList(ZE_queryinfo_get_columnsW, q, n, columns);
}

void ZE_queryinfo_free_columns_API(LONG, CHAR** columns) {
    ZES_free(columns);
}
void ZE_queryinfo_free_columnsW_API(LONG, WCHAR** columns) {
    ZES_free(columns);
}

// ---- Tables and where clause ----------------------------------------------------------

int ZE_queryinfo_set_tablesW_API(ZE_QUERYINFO q, LONG n, WCHAR** tables, WCHAR** aliases) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    if (n <= 0)
        return ZE_INVALID_PARAM_VALUE;
    if (tables == nullptr)
        return ZE_INVALID_POINTER;
    // The held where clause moves into the new construct.
    WCHAR* where = nullptr;
    if (q->construct != nullptr) {
        where = q->construct->where;
        q->construct->where = nullptr;
        ZES_construct_free(q->construct);
        q->construct = nullptr;
    }
    for (LONG i = 0; i < n && rc == 0; ++i) {
        if (tables[i] == nullptr)
            rc = ZE_INVALID_POINTER;
        else if (tables[i][0] == 0)
            rc = ZE_INVALID_PARAM_VALUE;
        else {
            // Name, blank and alias must fit the entry's slot.
            size_t len = zdLen(tables[i]);
            if (aliases != nullptr && aliases[i] != nullptr && aliases[i][0] != 0)
                len += 1 + zdLen(aliases[i]);
            if (len >= ZE_QUERYINFO_TABLE_UNITS)
                rc = ZE_INVALID_PARAM_VALUE;
        }
    }
    ZE_SQL_CONSTRUCTW* c = nullptr;
    if (rc == 0)
        rc = ZES_construct_alloc(n, &c);
    if (rc != 0) {
        ZES_free(where);
        return rc;
    }
    for (LONG i = 0; i < n; ++i) {
        WCHAR* slot = c->tables[i];
        zdCopyField(slot, tables[i], ZE_QUERYINFO_TABLE_UNITS);
        if (aliases != nullptr && aliases[i] != nullptr && aliases[i][0] != 0) {
            size_t at = zdLen(slot);
            slot[at] = u' ';
            zdCopyField(slot + at + 1, aliases[i],
                        ZE_QUERYINFO_TABLE_UNITS - static_cast<int>(at) - 1);
        }
    }
    c->where = where;
    q->construct = c;
    return 0;
}

int ZE_queryinfo_set_tables_API(ZE_QUERYINFO q, LONG n, CHAR** tables, CHAR** aliases) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    if (n <= 0)
        return ZE_INVALID_PARAM_VALUE;
    if (tables == nullptr)
        return ZE_INVALID_POINTER;
    std::vector<std::vector<WCHAR>> t, a;
    std::vector<WCHAR*> tp, ap;
    try {
        t.resize(static_cast<size_t>(n));
        a.resize(static_cast<size_t>(n));
        tp.resize(static_cast<size_t>(n));
        ap.assign(static_cast<size_t>(n), nullptr);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_CLMEM;
    }
    for (LONG i = 0; i < n; ++i) {
        if (tables[i] == nullptr)
            return ZE_INVALID_POINTER;
        size_t len = std::strlen(tables[i]);
        if (len == 0 || len > 226)
            return ZE_INVALID_PARAM_VALUE;
        if ((rc = zdWiden(tables[i], t[i], 226)) != 0)
            return rc;
        tp[i] = t[i].data();
        if (aliases != nullptr && aliases[i] != nullptr && aliases[i][0] != '\0') {
            if ((rc = zdWiden(aliases[i], a[i], 161)) != 0)
                return rc;
            ap[i] = a[i].data();
        }
    }
    return ZE_queryinfo_set_tablesW(q, n, tp.data(), ap.data());
}

int ZE_queryinfo_get_tablesW_API(ZE_QUERYINFO q, LONG* n, WCHAR*** tables) {
    int rc = qiListCheck(q, n);
    if (rc != 0)
        return rc;
    const ZE_SQL_CONSTRUCTW* c = q->construct;
    return qiHandOutTexts(c == nullptr ? 0 : c->num_tables, c == nullptr ? nullptr : c->tables, n,
                          tables);
}

void ZE_queryinfo_free_tables_API(LONG, CHAR** tables) {
    ZES_free(tables);
}
void ZE_queryinfo_free_tablesW_API(LONG, WCHAR** tables) {
    ZES_free(tables);
}

int ZE_queryinfo_set_where_clauseW_API(ZE_QUERYINFO q, const WCHAR* where) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    if (q->construct == nullptr && (rc = ZES_construct_alloc(1, &q->construct)) != 0)
        return rc;
    return zdReplace(&q->construct->where, where);
}

int ZE_queryinfo_set_where_clause_API(ZE_QUERYINFO q, const CHAR* where) {
    if (where == nullptr)
        return ZE_queryinfo_set_where_clauseW(q, nullptr);
    std::vector<WCHAR> w;
    int rc = zdWiden(where, w);
    return rc != 0 ? rc : ZE_queryinfo_set_where_clauseW(q, w.data());
}

int ZE_queryinfo_get_where_clauseW_API(ZE_QUERYINFO q, const WCHAR** where) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    if (where == nullptr)
        return ZE_INVALID_POINTER;
    *where =
        (q->construct != nullptr && q->construct->where != nullptr) ? q->construct->where : u"";
    return 0;
}

int ZE_queryinfo_get_where_clause_API(ZE_QUERYINFO q, CHAR* where, int capacity) {
    const WCHAR* w = nullptr;
    int rc = ZE_queryinfo_get_where_clauseW(q, where == nullptr ? nullptr : &w);
    return rc != 0 ? rc : zdNarrow(w, where, capacity);
}

int ZES_queryinfo_set_construct(ZE_QUERYINFO q, const ZE_SQL_CONSTRUCTW* c) {
    if (c == nullptr)
        return ZE_INVALID_POINTER;
    int rc = ZE_queryinfo_set_tablesW_API(q, c->num_tables, c->tables, nullptr);
    if (rc == 0 && c->where != nullptr)
        rc = ZE_queryinfo_set_where_clauseW_API(q, c->where);
    return rc;
}

// ---- Other texts and values ------------------------------------------------------------

int ZE_queryinfo_set_by_clauseW_API(ZE_QUERYINFO q, const WCHAR* by) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    ZES_free(q->by_clause);
    q->by_clause = nullptr;
    if (by == nullptr)
        return 0;
    size_t n = zdLen(by);
    WCHAR* t = static_cast<WCHAR*>(ZES_malloc((n + 2) * sizeof(WCHAR)));
    if (t == nullptr)
        return ZE_OUT_OF_CLMEM;
    t[0] = u' ';
    std::memcpy(t + 1, by, (n + 1) * sizeof(WCHAR));
    q->by_clause = t;
    return 0;
}

int ZE_queryinfo_set_by_clause_API(ZE_QUERYINFO q, const CHAR* by) {
    if (by == nullptr)
        return qiCheck(q);
    std::vector<WCHAR> w;
    int rc = zdWiden(by, w);
    return rc != 0 ? rc : ZE_queryinfo_set_by_clauseW(q, w.data());
}

int ZE_queryinfo_get_by_clauseW_API(ZE_QUERYINFO q, const WCHAR** by) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    if (by == nullptr)
        return ZE_INVALID_POINTER;
    *by = q->by_clause != nullptr ? q->by_clause : u"";
    return 0;
}

int ZE_queryinfo_set_query_type_API(ZE_QUERYINFO q, LONG t) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    if (t < ZE_QUERYTYPE_ATTRIBUTE_FIRST || t > ZE_QUERYTYPE_V3)
        return ZE_INVALID_QUERY_TYPE;
    q->query_type = t;
    return 0;
}

int ZE_queryinfo_get_query_type_API(ZE_QUERYINFO q, LONG* t) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    if (t == nullptr)
        return ZE_INVALID_POINTER;
    *t = q->query_type;
    return 0;
}

int ZE_queryinfo_set_entity_type_API(ZE_QUERYINFO q, LONG mask) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    if (mask != 0 && (static_cast<ULONG>(mask) & 0x1fu) == 0)
        return ZE_INVALID_ENTITY_TYPE;
    q->entity_type = static_cast<ULONG>(mask);
    return 0;
}

int ZE_queryinfo_get_entity_type_API(ZE_QUERYINFO q, LONG* mask) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    if (mask == nullptr)
        return ZE_INVALID_POINTER;
    *mask = static_cast<LONG>(q->entity_type);
    return 0;
}

int ZE_queryinfo_set_logfileW_API(ZE_QUERYINFO q, const WCHAR* logfile) {
    int rc = qiCheck(q);
    return rc != 0 ? rc : zdReplace(&q->logfile, logfile);
}

int ZE_queryinfo_set_logfile_API(ZE_QUERYINFO q, const CHAR* logfile) {
    if (logfile == nullptr)
        return ZE_queryinfo_set_logfileW(q, nullptr);
    std::vector<WCHAR> w;
    int rc = zdWiden(logfile, w, 226);
    return rc != 0 ? rc : ZE_queryinfo_set_logfileW(q, w.data());
}

int ZE_queryinfo_get_logfileW_API(ZE_QUERYINFO q, const WCHAR** logfile) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    if (logfile == nullptr)
        return ZE_INVALID_POINTER;
    *logfile = q->logfile != nullptr ? q->logfile : u"";
    return 0;
}

int ZE_queryinfo_set_keyset_parametersW_API(ZE_QUERYINFO q, LONG id, const WCHAR* keyset_column,
                                            const WCHAR* target_table, const WCHAR* target_column) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    if (id <= 0)
        return ZE_INVALID_PARAM_VALUE;
    if (keyset_column == nullptr || target_table == nullptr || target_column == nullptr)
        return ZE_INVALID_POINTER;
    if (zdLen(keyset_column) >= ZE_KEYSET_COLUMN_UNITS ||
        zdLen(target_table) >= ZE_KEYSET_TABLE_UNITS ||
        zdLen(target_column) >= ZE_KEYSET_TARGET_UNITS)
        return ZE_INVALID_PARAM_VALUE;
    // A new block replaces a held one.
    ZE_KEYSET_PARAMS* k = static_cast<ZE_KEYSET_PARAMS*>(ZES_calloc(1, sizeof *k));
    if (k == nullptr)
        return ZE_OUT_OF_CLMEM;
    k->keyset_id = id;
    zdCopyField(k->keyset_column, keyset_column, ZE_KEYSET_COLUMN_UNITS);
    zdCopyField(k->target_table, target_table, ZE_KEYSET_TABLE_UNITS);
    zdCopyField(k->target_column, target_column, ZE_KEYSET_TARGET_UNITS);
    ZES_free(q->keyset);
    q->keyset = k;
    return 0;
}

int ZE_queryinfo_set_xpath_constraintW_API(ZE_QUERYINFO q, const WCHAR* table, const WCHAR* column,
                                           const WCHAR* xpath) {
    int rc = qiCheck(q);
    if (rc == 0)
        rc = qiCheckTableColumn(table, column);
    if (rc != 0)
        return rc;
    LONG i = qiFind(q->num_xpath_exprs, q->xpath_tables, q->xpath_columns, table, column);
    bool empty = xpath == nullptr || xpath[0] == 0;
    if (i >= 0 && !empty)
        return zdReplace(&q->xpath_exprs[i], xpath);
    if (i >= 0) {
        ZES_free(q->xpath_exprs[i]);
        ZES_free(q->xpath_tables[i]);
        ZES_free(q->xpath_columns[i]);
        for (LONG k = i; k + 1 < q->num_xpath_exprs; ++k) {
            q->xpath_exprs[k] = q->xpath_exprs[k + 1];
            q->xpath_tables[k] = q->xpath_tables[k + 1];
            q->xpath_columns[k] = q->xpath_columns[k + 1];
        }
        --q->num_xpath_exprs;
        return 0;
    }
    if (empty)
        return 0;
    WCHAR* e = ZES_wstrdup(xpath);
    WCHAR* t = ZES_wstrdup(table);
    WCHAR* c = ZES_wstrdup(column);
    if (e == nullptr || t == nullptr || c == nullptr ||
        qiGrow3(q->num_xpath_exprs, &q->xpath_exprs, &q->xpath_tables, &q->xpath_columns) != 0) {
        ZES_free(e);
        ZES_free(t);
        ZES_free(c);
        return ZE_OUT_OF_CLMEM;
    }
    LONG n = q->num_xpath_exprs++;
    q->xpath_exprs[n] = e;
    q->xpath_tables[n] = t;
    q->xpath_columns[n] = c;
    return 0;
}

int ZE_queryinfo_set_xml_doc_propertyW_API(ZE_QUERYINFO q, const WCHAR* table, const WCHAR* column,
                                           LONG value) {
    int rc = qiCheck(q);
    if (rc == 0)
        rc = qiCheckTableColumn(table, column);
    if (rc != 0)
        return rc;
    if (value != 0 && value != 1)
        return ZE_INVALID_PARAM_VALUE;
    LONG i = qiFind(q->num_doc_properties, q->doc_tables, q->doc_columns, table, column);
    if (i >= 0 && value == 1) {
        q->doc_property[i] = 1;
        return 0;
    }
    if (i >= 0) {
        ZES_free(q->doc_tables[i]);
        ZES_free(q->doc_columns[i]);
        for (LONG k = i; k + 1 < q->num_doc_properties; ++k) {
            q->doc_property[k] = q->doc_property[k + 1];
            q->doc_tables[k] = q->doc_tables[k + 1];
            q->doc_columns[k] = q->doc_columns[k + 1];
        }
        --q->num_doc_properties;
        return 0;
    }
    if (value == 0)
        return 0;
    LONG n = q->num_doc_properties;
    LONG* v = static_cast<LONG*>(ZES_realloc(q->doc_property, sizeof(LONG) * (n + 1)));
    if (v == nullptr)
        return ZE_OUT_OF_CLMEM;
    q->doc_property = v;
    WCHAR** unused = nullptr;
    WCHAR* t = ZES_wstrdup(table);
    WCHAR* c = ZES_wstrdup(column);
    // Two text arrays grow; the third slot of the helper is a scratch array.
    int grown = qiGrow3(n, &q->doc_tables, &q->doc_columns, &unused);
    ZES_free(unused);
    if (t == nullptr || c == nullptr || grown != 0) {
        ZES_free(t);
        ZES_free(c);
        return ZE_OUT_OF_CLMEM;
    }
    q->doc_property[n] = 1;
    q->doc_tables[n] = t;
    q->doc_columns[n] = c;
    q->num_doc_properties = n + 1;
    return 0;
}

int ZE_queryinfo_set_dynamic_bindW_API(ZE_QUERYINFO q, SHORT position, LONG zel_type, LONG length,
                                       void* data, SHORT* indicator) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    if (position <= 0)
        return ZE_INVALID_PARAM_VALUE;
    if (indicator == nullptr)
        return ZE_INVALID_POINTER;
    if (zel_type == ZE_BLOB_TYPE || zel_type == ZE_SHAPE_TYPE || zel_type == ZE_RASTER_TYPE ||
        zel_type == ZE_XML_TYPE || zel_type == ZE_CLOB_TYPE || zel_type == ZE_NCLOB_TYPE)
        return ZE_INVALID_COLUMN_TYPE;
    rc = ZES_grow_parameters(&q->num_parameters, &q->param_types, &q->param_values, position);
    if (rc != 0)
        return rc;
    q->param_types[position - 1] = ZE_INPUT_DESC{zel_type, length};
    q->param_values[position - 1] = ZE_PARAM_VALUE{data, nullptr, indicator, 0};
    return 0;
}

int ZE_queryinfo_set_dynamic_bind_API(ZE_QUERYINFO q, SHORT position, LONG zel_type, LONG length,
                                      void* data, SHORT* indicator) {
    int rc = ZE_queryinfo_set_dynamic_bindW(q, position, zel_type, length, data, indicator);
    if (rc == 0)
        q->param_values[position - 1].narrow = 1;
    return rc;
}

// ---- Select, from and where parts ---------------------------------------------------------

int ZE_queryinfo_set_select_API(ZE_QUERYINFO q, ZE_QUERYSELECT select) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    if (select != nullptr && !zdTagIs(select, "QuS"))
        return ZE_QUERYSELECT_NOT_INIT;
    _ZE_QuerySelect& s = q->select_info;
    for (LONG i = 0; s.columns != nullptr && i < s.num_columns; ++i)
        ZES_free(s.columns[i].name);
    ZES_free(s.columns);
    s.columns = nullptr;
    s.num_columns = 0;
    if (select == nullptr || select->num_columns <= 0)
        return 0;
    s.columns = static_cast<ZE_QUERYSELECT_ENTRY*>(
        ZES_calloc(static_cast<size_t>(select->num_columns), sizeof(ZE_QUERYSELECT_ENTRY)));
    if (s.columns == nullptr)
        return ZE_OUT_OF_CLMEM;
    for (LONG i = 0; i < select->num_columns; ++i) {
        std::memcpy(s.columns[i].tag, select->columns[i].tag, 4);
        if ((rc = zdReplace(&s.columns[i].name, select->columns[i].name)) != 0)
            return rc;
        s.num_columns = i + 1;
    }
    return 0;
}

int ZE_queryinfo_set_from_API(ZE_QUERYINFO q, ZE_QUERYFROM from) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    if (from != nullptr && !zdTagIs(from, "QuF"))
        return ZE_QUERYFROM_NOT_INIT;
    ZES_queryfrom_release(&q->from_info);
    if (from == nullptr)
        return 0;
    q->from_info.join_mode = from->join_mode;
    if (from->num_elements <= 0)
        return 0;
    q->from_info.joins = static_cast<ZE_QUERYJOIN*>(
        ZES_calloc(static_cast<size_t>(from->num_elements), sizeof(ZE_QUERYJOIN)));
    if (q->from_info.joins == nullptr)
        return ZE_OUT_OF_CLMEM;
    for (LONG i = 0; i < from->num_elements; ++i) {
        const ZE_QUERYJOIN& s = from->joins[i];
        ZE_QUERYJOIN& d = q->from_info.joins[i];
        q->from_info.num_elements = i + 1;
        d.join_type = s.join_type;
        d.constraint_type = s.constraint_type;
        for (auto side : {&ZE_QUERYJOIN::left, &ZE_QUERYJOIN::right}) {
            if (s.*side == nullptr)
                continue;
            d.*side = static_cast<_ZE_QueryTable*>(ZES_malloc(sizeof(_ZE_QueryTable)));
            if (d.*side == nullptr)
                return ZE_OUT_OF_CLMEM;
            std::memcpy(d.*side, s.*side, sizeof(_ZE_QueryTable));
        }
        if ((rc = zdReplace(&d.constraint_spec, s.constraint_spec)) != 0)
            return rc;
    }
    return 0;
}

int ZE_queryinfo_set_where_API(ZE_QUERYINFO q, ZE_QUERYWHERE where) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    if (where != nullptr && !zdTagIs(where, "QuW"))
        return ZE_QUERYWHERE_NOT_INIT;
    ZES_querywhere_release(&q->where_info);
    if (where == nullptr || where->num_constraints <= 0)
        return 0;
    size_t n = static_cast<size_t>(where->num_constraints);
    q->where_info.constraints =
        static_cast<ZE_QUERYCONSTRAINT*>(ZES_malloc(n * sizeof(ZE_QUERYCONSTRAINT)));
    if (q->where_info.constraints == nullptr)
        return ZE_OUT_OF_CLMEM;
    std::memcpy(q->where_info.constraints, where->constraints, n * sizeof(ZE_QUERYCONSTRAINT));
    for (size_t i = 0; i < n; ++i) {
        q->where_info.num_constraints = static_cast<LONG>(i + 1);
        if ((rc = ZES_query_constraint_own(&q->where_info.constraints[i])) != 0) {
            // Entries after this one still point at the source's parts:
            // they are not the description's.
            return rc;
        }
    }
    return 0;
}

int ZE_queryinfo_set_groupbyW_API(ZE_QUERYINFO q, const WCHAR* text) {
    int rc = qiCheck(q);
    return rc != 0 ? rc : zdReplace(&q->groupby, text);
}
int ZE_queryinfo_set_havingW_API(ZE_QUERYINFO q, const WCHAR* text) {
    int rc = qiCheck(q);
    return rc != 0 ? rc : zdReplace(&q->having, text);
}
int ZE_queryinfo_set_orderbyW_API(ZE_QUERYINFO q, const WCHAR* text) {
    int rc = qiCheck(q);
    return rc != 0 ? rc : zdReplace(&q->orderby, text);
}

// ---- Narrow forms ---------------------------------------------------------------------

int ZE_queryinfo_get_tables_API(ZE_QUERYINFO q, LONG* n, CHAR*** tables) {
    return qiNarrowList(ZE_queryinfo_get_tablesW, q, n, tables);
}

int ZE_queryinfo_get_by_clause_API(ZE_QUERYINFO q, CHAR* by_clause, int capacity) {
    const WCHAR* w = nullptr;
    int rc = ZE_queryinfo_get_by_clauseW(q, by_clause == nullptr ? nullptr : &w);
    return rc != 0 ? rc : zdNarrow(w, by_clause, capacity);
}

int ZE_queryinfo_get_logfile_API(ZE_QUERYINFO q, CHAR* logfile) {
    const WCHAR* w = nullptr;
    int rc = ZE_queryinfo_get_logfileW(q, logfile == nullptr ? nullptr : &w);
    return rc != 0 ? rc : zdNarrow(w, logfile, 226);
}

int ZE_queryinfo_set_keyset_parameters_API(ZE_QUERYINFO q, LONG keyset_id,
                                           const CHAR* keyset_column, const CHAR* target_table,
                                           const CHAR* target_column) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    if (keyset_id == 0) {
        ZES_free(q->keyset);
        q->keyset = nullptr;
        return 0;
    }
    if (keyset_column == nullptr || target_table == nullptr || target_column == nullptr)
        return ZE_INVALID_POINTER;
    std::vector<WCHAR> c, t, tc;
    if ((rc = zdWiden(keyset_column, c, ZE_KEYSET_COLUMN_UNITS)) != 0 ||
        (rc = zdWiden(target_table, t, ZE_KEYSET_TABLE_UNITS)) != 0 ||
        (rc = zdWiden(target_column, tc, ZE_KEYSET_COLUMN_UNITS)) != 0)
        return rc;
    return ZE_queryinfo_set_keyset_parametersW(q, keyset_id, c.data(), t.data(), tc.data());
}

namespace {
// Widens the table and column of an XPath or document-property call (the
// wide form checks them).
int qiWidenPair(const CHAR* table, const CHAR* column, std::vector<WCHAR>& t,
                std::vector<WCHAR>& c) {
    if (table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    int rc = zdWiden(table, t);
    return rc != 0 ? rc : zdWiden(column, c);
}
} // namespace

int ZE_queryinfo_set_xpath_constraint_API(ZE_QUERYINFO q, const CHAR* table, const CHAR* column,
                                          const CHAR* xpath) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    std::vector<WCHAR> t, c, x;
    if ((rc = qiWidenPair(table, column, t, c)) != 0)
        return rc;
    if (xpath != nullptr && (rc = zdWiden(xpath, x)) != 0)
        return rc;
    return ZE_queryinfo_set_xpath_constraintW(q, t.data(), c.data(),
                                              xpath == nullptr ? nullptr : x.data());
}

int ZE_queryinfo_set_xml_doc_property_API(ZE_QUERYINFO q, const CHAR* table, const CHAR* column,
                                          LONG doc_property) {
    int rc = qiCheck(q);
    if (rc != 0)
        return rc;
    std::vector<WCHAR> t, c;
    if ((rc = qiWidenPair(table, column, t, c)) != 0)
        return rc;
    return ZE_queryinfo_set_xml_doc_propertyW(q, t.data(), c.data(), doc_property);
}

namespace {
int qiSetNarrowText(ZE_QUERYINFO q, const CHAR* text, int (*wide)(ZE_QUERYINFO, const WCHAR*)) {
    if (text == nullptr)
        return wide(q, nullptr);
    std::vector<WCHAR> w;
    int rc = zdWiden(text, w);
    return rc != 0 ? rc : wide(q, w.data());
}
} // namespace

int ZE_queryinfo_set_groupby_API(ZE_QUERYINFO q, const CHAR* text) {
    return qiSetNarrowText(q, text, ZE_queryinfo_set_groupbyW);
}
int ZE_queryinfo_set_having_API(ZE_QUERYINFO q, const CHAR* text) {
    return qiSetNarrowText(q, text, ZE_queryinfo_set_havingW);
}
int ZE_queryinfo_set_orderby_API(ZE_QUERYINFO q, const CHAR* text) {
    return qiSetNarrowText(q, text, ZE_queryinfo_set_orderbyW);
}
