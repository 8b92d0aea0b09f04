// Client-side record helpers: SQL constructs, column and index definitions
// and string arrays copied between the narrow and the UTF-16 forms, bind
// records, envelope and shape-type checks, and UUID lists.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zelalloc.h"
#include "zelconninfo.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

int ccNoMem(int rc) {
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

// Narrow text into a wide buffer of capacity units.
int ccToWide(ZES_CPGCNV* cnv, WCHAR* out, int capacity, const char* text) {
    int n = 0;
    int rc = cnv != nullptr ? ZES_cpgcnv_toWChars(cnv, out, capacity, text, -1, &n)
                            : ZES_toWChars(out, text, nullptr, capacity, &n);
    if (rc != 0)
        out[0] = 0;
    return ccNoMem(rc);
}

// Wide text into a narrow buffer of capacity bytes.
int ccToNarrow(ZES_CPGCNV* cnv, char* out, int capacity, const WCHAR* text) {
    int n = 0;
    int rc = cnv != nullptr ? ZES_cpgcnv_fromWChars(cnv, out, capacity, text, -1, &n)
                            : ZES_fromWChars(out, text, nullptr, capacity, &n);
    if (rc != 0)
        out[0] = '\0';
    return ccNoMem(rc);
}

int ccCharCount(const char* s) {
    return static_cast<int>(std::strlen(s));
}

int ccUnitCount(const WCHAR* s) {
    return static_cast<int>(ZES_wstrlen(s));
}

} // namespace

int ZE_sql_construct_allocA_API(LONG num_tables, ZE_SQL_CONSTRUCT** construct) {
    if (ZES_any_connections() != 0)
        return ZE_NOT_STARTED;
    if (construct == nullptr)
        return ZE_INVALID_POINTER;
    ZE_SQL_CONSTRUCT* c = static_cast<ZE_SQL_CONSTRUCT*>(ZES_calloc(1, sizeof *c));
    if (c == nullptr)
        return ZE_OUT_OF_CLMEM;
    if (num_tables > 0 &&
        ZES_allocate_string_array(&c->tables, num_tables, ZE_MAX_TABLE_NAME_LEN) != 0) {
        ZES_free(c);
        return ZE_OUT_OF_CLMEM;
    }
    c->num_tables = num_tables > 0 ? num_tables : 0;
    *construct = c;
    return 0;
}

int ZE_sql_construct_allocW_API(LONG num_tables, ZE_SQL_CONSTRUCTW** construct) {
    if (ZES_any_connections() != 0)
        return ZE_NOT_STARTED;
    if (construct == nullptr)
        return ZE_INVALID_POINTER;
    ZE_SQL_CONSTRUCTW* c = static_cast<ZE_SQL_CONSTRUCTW*>(ZES_calloc(1, sizeof *c));
    if (c == nullptr)
        return ZE_OUT_OF_CLMEM;
    if (num_tables > 0 &&
        ZES_allocate_wstring_array(&c->tables, num_tables, ZE_MAX_TABLE_NAME_LEN) != 0) {
        ZES_free(c);
        return ZE_OUT_OF_CLMEM;
    }
    c->num_tables = num_tables > 0 ? num_tables : 0;
    *construct = c;
    return 0;
}

void ZE_sql_construct_free_API(ZE_SQL_CONSTRUCT* c) {
    if (c == nullptr)
        return;
    ZES_free(c->tables);
    ZES_free(c);
}

void ZE_sql_construct_freeW_API(ZE_SQL_CONSTRUCTW* c) {
    if (c == nullptr)
        return;
    ZES_free(c->tables);
    ZES_free(c);
}

void ZES_free_sql_construct_w(ZE_SQL_CONSTRUCTW* c) {
    if (c == nullptr)
        return;
    ZES_free(c->where);
    ZE_sql_construct_freeW(c);
}

int ZES_alloc_copy_sql_construct_w(ZES_CPGCNV* cnv, const ZE_SQL_CONSTRUCT* narrow,
                                   ZE_SQL_CONSTRUCTW** wide) {
    if (narrow == nullptr || wide == nullptr)
        return ZE_INVALID_POINTER;
    *wide = nullptr;
    for (LONG i = 0; i < narrow->num_tables; ++i) {
        if (narrow->tables == nullptr || narrow->tables[i] == nullptr)
            return ZE_INVALID_POINTER;
        if (narrow->tables[i][0] == '\0')
            return ZE_INVALID_PARAM_VALUE;
    }
    ZE_SQL_CONSTRUCTW* c = static_cast<ZE_SQL_CONSTRUCTW*>(ZES_calloc(1, sizeof *c));
    if (c == nullptr)
        return ZE_OUT_OF_CLMEM;
    int rc = 0;
    if (narrow->num_tables > 0) {
        if (ZES_allocate_wstring_array(&c->tables, narrow->num_tables, ZE_MAX_TABLE_NAME_LEN) != 0)
            rc = ZE_OUT_OF_CLMEM;
        c->num_tables = narrow->num_tables;
        for (LONG i = 0; rc == 0 && i < narrow->num_tables; ++i)
            rc = ccToWide(cnv, c->tables[i], ZE_MAX_TABLE_NAME_LEN, narrow->tables[i]);
    }
    if (rc == 0 && narrow->where != nullptr) {
        size_t n = std::strlen(narrow->where) + 1;
        c->where = static_cast<WCHAR*>(ZES_calloc(n, sizeof(WCHAR)));
        rc = c->where == nullptr ? ZE_OUT_OF_CLMEM
                                 : ccToWide(cnv, c->where, static_cast<int>(n), narrow->where);
    }
    if (rc != 0) {
        ZES_free_sql_construct_w(c);
        return rc;
    }
    *wide = c;
    return 0;
}

int ZES_alloc_copy_column_defs_w(ZES_CPGCNV* cnv, int count, const ZE_COLUMN_DEF* defs,
                                 ZE_COLUMN_DEFW** copies) {
    if (defs == nullptr || copies == nullptr)
        return ZE_INVALID_POINTER;
    *copies = nullptr;
    if (count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    ZE_COLUMN_DEFW* out =
        static_cast<ZE_COLUMN_DEFW*>(ZES_calloc(static_cast<size_t>(count), sizeof *out));
    if (out == nullptr)
        return ZE_OUT_OF_CLMEM;
    for (int i = 0; i < count; ++i) {
        char name[ZE_MAX_COLUMN_LEN + 1];
        std::memcpy(name, defs[i].column_name, ZE_MAX_COLUMN_LEN);
        name[ZE_MAX_COLUMN_LEN] = '\0';
        int n = ccCharCount(name);
        int rc = (n < 1 || n > ZE_MAX_COLUMN_LEN) ? ZE_INVALID_COLUMN_DEF : 0;
        WCHAR wide[ZE_MAX_COLUMN_LEN + 1];
        if (rc == 0)
            rc = ccToWide(cnv, wide, ZE_MAX_COLUMN_LEN + 1, name);
        if (rc == 0 && ccUnitCount(wide) > ZE_MAX_COLUMN_LEN - 1)
            rc = ZE_INVALID_COLUMN_DEF;
        if (rc != 0) {
            ZES_free(out);
            return rc;
        }
        ZES_wstrcpy(out[i].column_name, wide);
        out[i].zel_type = defs[i].zel_type;
        out[i].size = defs[i].size;
        out[i].decimal_digits = defs[i].decimal_digits;
        out[i].nulls_allowed = defs[i].nulls_allowed;
        out[i].row_id_type = defs[i].row_id_type;
    }
    *copies = out;
    return 0;
}

int ZES_alloc_copy_column_defs_a(ZES_CPGCNV* cnv, int count, const ZE_COLUMN_DEFW* defs,
                                 ZE_COLUMN_DEF** copies) {
    if (defs == nullptr || copies == nullptr)
        return ZE_INVALID_POINTER;
    *copies = nullptr;
    if (count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    ZE_COLUMN_DEF* out =
        static_cast<ZE_COLUMN_DEF*>(ZES_calloc(static_cast<size_t>(count), sizeof *out));
    if (out == nullptr)
        return ZE_OUT_OF_CLMEM;
    for (int i = 0; i < count; ++i) {
        WCHAR name[ZE_MAX_COLUMN_LEN + 1];
        std::memcpy(name, defs[i].column_name, sizeof defs[i].column_name);
        name[ZE_MAX_COLUMN_LEN] = 0;
        int n = ccUnitCount(name);
        int rc = (n < 1 || n > ZE_MAX_COLUMN_LEN) ? ZE_INVALID_COLUMN_DEF : 0;
        char narrow[4 * ZE_MAX_COLUMN_LEN + 4];
        if (rc == 0)
            rc = ccToNarrow(cnv, narrow, sizeof narrow, name);
        if (rc == 0 && ccCharCount(narrow) > ZE_MAX_COLUMN_LEN - 1)
            rc = ZE_INVALID_COLUMN_DEF;
        if (rc != 0) {
            ZES_free(out);
            return rc;
        }
        std::strcpy(out[i].column_name, narrow);
        out[i].zel_type = defs[i].zel_type;
        out[i].size = defs[i].size;
        out[i].decimal_digits = defs[i].decimal_digits;
        out[i].nulls_allowed = defs[i].nulls_allowed;
        out[i].row_id_type = defs[i].row_id_type;
    }
    *copies = out;
    return 0;
}

void ZES_free_index_defs_w(int count, ZE_INDEX_DEFW* defs) {
    if (defs == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        ZES_free(defs[i].column_name);
        ZES_free(defs[i].ascending);
    }
    ZES_free(defs);
}

void ZES_free_index_defs_a(int count, ZE_INDEX_DEF* defs) {
    if (defs == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        ZES_free(defs[i].column_name);
        ZES_free(defs[i].ascending);
    }
    ZES_free(defs);
}

int ZES_alloc_copy_index_defs_w(ZES_CPGCNV* cnv, int count, const ZE_INDEX_DEF* defs,
                                ZE_INDEX_DEFW** copies) {
    if (defs == nullptr || copies == nullptr)
        return ZE_INVALID_POINTER;
    *copies = nullptr;
    if (count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    ZE_INDEX_DEFW* out =
        static_cast<ZE_INDEX_DEFW*>(ZES_calloc(static_cast<size_t>(count), sizeof *out));
    if (out == nullptr)
        return ZE_OUT_OF_CLMEM;
    int rc = 0;
    for (int i = 0; i < count && rc == 0; ++i) {
        const ZE_INDEX_DEF& d = defs[i];
        char name[ZE_INDEX_NAME_LEN + 1];
        std::memcpy(name, d.index_name, ZE_INDEX_NAME_LEN);
        name[ZE_INDEX_NAME_LEN] = '\0';
        int n = ccCharCount(name);
        if (n < 1 || n > ZE_INDEX_NAME_LEN - 1 || d.num_columns < 1) {
            rc = ZE_INVALID_PARAM_VALUE;
            break;
        }
        rc = ccToWide(cnv, out[i].index_name, ZE_INDEX_NAME_LEN, name);
        if (rc != 0)
            break;
        out[i].num_columns = d.num_columns;
        out[i].unique = d.unique;
        rc = ZES_alloc_copy_wstring_array(cnv, d.num_columns, d.column_name,
                                          ZE_INDEX_COLUMN_LEN - 1, &out[i].column_name);
        if (rc != 0)
            break;
        out[i].ascending =
            static_cast<BOOL*>(ZES_calloc(static_cast<size_t>(d.num_columns), sizeof(BOOL)));
        if (out[i].ascending == nullptr) {
            rc = ZE_OUT_OF_CLMEM;
            break;
        }
        if (d.ascending != nullptr)
            std::memcpy(out[i].ascending, d.ascending,
                        sizeof(BOOL) * static_cast<size_t>(d.num_columns));
    }
    if (rc != 0) {
        ZES_free_index_defs_w(count, out);
        return ccNoMem(rc);
    }
    *copies = out;
    return 0;
}

int ZES_alloc_copy_index_defs_a(ZES_CPGCNV* cnv, int count, const ZE_INDEX_DEFW* defs,
                                ZE_INDEX_DEF** copies) {
    if (defs == nullptr || copies == nullptr)
        return ZE_INVALID_POINTER;
    *copies = nullptr;
    if (count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    ZE_INDEX_DEF* out =
        static_cast<ZE_INDEX_DEF*>(ZES_calloc(static_cast<size_t>(count), sizeof *out));
    if (out == nullptr)
        return ZE_OUT_OF_CLMEM;
    int rc = 0;
    for (int i = 0; i < count && rc == 0; ++i) {
        const ZE_INDEX_DEFW& d = defs[i];
        WCHAR name[ZE_INDEX_NAME_LEN + 1];
        std::memcpy(name, d.index_name, sizeof d.index_name);
        name[ZE_INDEX_NAME_LEN] = 0;
        int n = ccUnitCount(name);
        if (n < 1 || n > ZE_INDEX_NAME_LEN - 1 || d.num_columns < 1) {
            rc = ZE_INVALID_PARAM_VALUE;
            break;
        }
        rc = ccToNarrow(cnv, out[i].index_name, ZE_INDEX_NAME_LEN, name);
        if (rc != 0)
            break;
        out[i].num_columns = d.num_columns;
        out[i].unique = d.unique;
        rc = ZES_alloc_copy_astring_array(cnv, d.num_columns, d.column_name,
                                          ZE_INDEX_COLUMN_LEN - 1, &out[i].column_name);
        if (rc != 0)
            break;
        out[i].ascending =
            static_cast<BOOL*>(ZES_calloc(static_cast<size_t>(d.num_columns), sizeof(BOOL)));
        if (out[i].ascending == nullptr) {
            rc = ZE_OUT_OF_CLMEM;
            break;
        }
        if (d.ascending != nullptr)
            std::memcpy(out[i].ascending, d.ascending,
                        sizeof(BOOL) * static_cast<size_t>(d.num_columns));
    }
    if (rc != 0) {
        ZES_free_index_defs_a(count, out);
        return ccNoMem(rc);
    }
    *copies = out;
    return 0;
}

int ZES_alloc_copy_wstring_array(ZES_CPGCNV* cnv, int count, const CHAR* const* strings, int size,
                                 WCHAR*** array) {
    if (strings == nullptr || array == nullptr)
        return ZE_INVALID_POINTER;
    *array = nullptr;
    for (int i = 0; i < count; ++i) {
        if (strings[i] == nullptr)
            return ZE_INVALID_POINTER;
        int n = ccCharCount(strings[i]);
        if (n < 1 || n > size)
            return ZE_INVALID_PARAM_VALUE;
    }
    WCHAR** out = nullptr;
    int rc = ZES_allocate_wstring_array(&out, count, size + 1);
    if (rc != 0)
        return rc == -1 ? ZE_OUT_OF_CLMEM : rc;
    for (int i = 0; i < count; ++i) {
        rc = ccToWide(cnv, out[i], size + 1, strings[i]);
        if (rc != 0) {
            ZES_free(out);
            return rc;
        }
    }
    *array = out;
    return 0;
}

int ZES_alloc_copy_astring_array(ZES_CPGCNV* cnv, int count, const WCHAR* const* strings, int size,
                                 CHAR*** array) {
    if (strings == nullptr || array == nullptr)
        return ZE_INVALID_POINTER;
    *array = nullptr;
    for (int i = 0; i < count; ++i) {
        if (strings[i] == nullptr)
            return ZE_INVALID_POINTER;
        int n = ccUnitCount(strings[i]);
        if (n < 1 || n > size)
            return ZE_INVALID_PARAM_VALUE;
    }
    CHAR** out = nullptr;
    int rc = ZES_allocate_string_array(&out, count, size + 1);
    if (rc != 0)
        return rc == -1 ? ZE_OUT_OF_CLMEM : rc;
    for (int i = 0; i < count; ++i) {
        rc = ccToNarrow(cnv, out[i], size + 1, strings[i]);
        if (rc != 0) {
            ZES_free(out);
            return rc;
        }
    }
    *array = out;
    return 0;
}

int ZES_alloc_copy_wstring(ZES_CPGCNV* cnv, const CHAR* text, WCHAR** copy) {
    if (text == nullptr || copy == nullptr)
        return ZE_INVALID_POINTER;
    int len = ccCharCount(text);
    if (*copy != nullptr)
        return ccToWide(cnv, *copy, 2 * len + 1, text);
    WCHAR* out = static_cast<WCHAR*>(ZES_calloc(static_cast<size_t>(len) + 1, sizeof(WCHAR)));
    if (out == nullptr)
        return ZE_OUT_OF_CLMEM;
    int n = 0;
    int rc = cnv != nullptr ? ZES_cpgcnv_toWChars(cnv, out, len + 1, text, -1, &n)
                            : ZES_toWChars(out, text, nullptr, len + 1, &n);
    if (rc == ZE_STRING_TOO_SMALL && n > len + 1) {
        WCHAR* grown =
            static_cast<WCHAR*>(ZES_realloc(out, sizeof(WCHAR) * static_cast<size_t>(n)));
        if (grown == nullptr) {
            ZES_free(out);
            return ZE_OUT_OF_CLMEM;
        }
        out = grown;
        rc = ccToWide(cnv, out, n, text);
    }
    if (rc != 0) {
        ZES_free(out);
        return ccNoMem(rc);
    }
    *copy = out;
    return 0;
}

int ZES_alloc_copy_astring(ZES_CPGCNV* cnv, const WCHAR* text, CHAR** copy) {
    if (text == nullptr || copy == nullptr)
        return ZE_INVALID_POINTER;
    int len = ccUnitCount(text);
    if (*copy != nullptr)
        return ccToNarrow(cnv, *copy, 2 * len + 1, text);
    CHAR* out = static_cast<CHAR*>(ZES_calloc(static_cast<size_t>(len) + 1, 1));
    if (out == nullptr)
        return ZE_OUT_OF_CLMEM;
    int n = 0;
    int rc = cnv != nullptr ? ZES_cpgcnv_fromWChars(cnv, out, len + 1, text, -1, &n)
                            : ZES_fromWChars(out, text, nullptr, len + 1, &n);
    if (rc == ZE_STRING_TOO_SMALL) {
        // A multi-byte code page: as much room as the text can need.
        int room = n > len + 1 ? n : 4 * len + 4;
        CHAR* grown = static_cast<CHAR*>(ZES_realloc(out, static_cast<size_t>(room)));
        if (grown == nullptr) {
            ZES_free(out);
            return ZE_OUT_OF_CLMEM;
        }
        out = grown;
        rc = ccToNarrow(cnv, out, room, text);
    }
    if (rc != 0) {
        ZES_free(out);
        return ccNoMem(rc);
    }
    *copy = out;
    return 0;
}

void ZES_init_column_bind_info(int count, ZES_COLUMN_BIND* binds) {
    for (int i = 0; binds != nullptr && i < count; ++i) {
        binds[i].state = 0;
        binds[i].data = nullptr;
        binds[i].indicator = nullptr;
    }
}

int ZES_validate_envelope(const ZE_SYSTEM_ENVELOPE* e) {
    if (e == nullptr)
        return ZE_INVALID_POINTER;
    return (e->minx > e->maxx || e->miny > e->maxy) ? ZE_INVALID_ENVELOPE : 0;
}

int ZES_validate_ze_envelope(const ZE_ENVELOPE* e) {
    if (e == nullptr)
        return ZE_INVALID_POINTER;
    return (e->minx > e->maxx || e->miny > e->maxy) ? ZE_INVALID_ENVELOPE : 0;
}

int ZES_verify_allowable_entity(LONG entity, int has_z, int has_m, int has_annotation,
                                LONG cad_length, LONG mask) {
    LONG own = 0;
    switch (entity) {
    case 0:
        own = ZE_MASK_NIL;
        break;
    case 1:
        own = ZE_MASK_POINT;
        break;
    case 2:
        own = ZE_MASK_LINE;
        break;
    case 4:
        own = ZE_MASK_SIMPLE_LINE;
        break;
    case 8:
        own = ZE_MASK_AREA;
        break;
    case 257:
        own = ZE_MASK_POINT | ZE_MASK_MULTIPART;
        break;
    case 258:
        own = ZE_MASK_LINE | ZE_MASK_MULTIPART;
        break;
    case 260:
        own = ZE_MASK_SIMPLE_LINE | ZE_MASK_MULTIPART;
        break;
    case 264:
        own = ZE_MASK_AREA | ZE_MASK_MULTIPART;
        break;
    default:
        return -29;
    }
    bool allowed = (mask & own) == own;
    // A simple line is a line too.
    if (!allowed && entity == 4)
        allowed = (mask & ZE_MASK_LINE) == ZE_MASK_LINE;
    if (!allowed && entity == 260)
        allowed = (mask & (ZE_MASK_LINE | ZE_MASK_MULTIPART)) == (ZE_MASK_LINE | ZE_MASK_MULTIPART);
    if (!allowed)
        return -35;
    if ((has_z && !(mask & ZE_MASK_3D)) || (has_m && !(mask & ZE_MASK_MEASURED)) ||
        (has_annotation && !(mask & ZE_MASK_ANNOTATION)) ||
        (cad_length > 0 && !(mask & ZE_MASK_CAD)))
        return -35;
    return 0;
}

int ZE_uuidgenerator_create_API(ZE_UUIDGENERATOR* generator) {
    if (generator == nullptr)
        return ZE_INVALID_POINTER;
    int rc = ZES_UUID_create_generator(generator);
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

void ZE_uuidgenerator_free_API(ZE_UUIDGENERATOR generator) {
    if (ZES_UUID_generator_ok(generator))
        ZES_UUID_free_generator(generator);
}

namespace {

// count UUIDs as texts into one block of count slots of 40 units (chars).
template <typename T> int ccUuidList(ZE_UUIDGENERATOR g, LONG count, T*** list) {
    if (g == nullptr || list == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    if (!ZES_UUID_generator_ok(g) || count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    ZES_UUID local[100];
    std::vector<ZES_UUID> many;
    ZES_UUID* uuids = local;
    if (count > 100) {
        many.resize(static_cast<size_t>(count));
        uuids = many.data();
    }
    LONG have = 0;
    while (have < count) {
        int made = 0;
        int rc = ZES_UUID_generate(g, static_cast<int>(count - have), uuids + have, &made);
        if (rc != 0)
            return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
        have += made;
    }
    T** out = nullptr;
    int rc = 0;
    if constexpr (sizeof(T) == 1)
        rc = ZES_allocate_string_array(&out, count, 40);
    else
        rc = ZES_allocate_wstring_array(&out, count, 40);
    if (rc != 0)
        return ZE_OUT_OF_CLMEM;
    for (LONG i = 0; i < count; ++i) {
        char text[ZES_UUID_STRING_LEN + 1];
        ZES_UUID_to_string(&uuids[i], text);
        for (int k = 0; k <= ZES_UUID_STRING_LEN; ++k)
            out[i][k] = static_cast<T>(static_cast<unsigned char>(text[k]));
    }
    *list = out;
    return 0;
}

} // namespace

int ZE_uuidgenerator_get_uuidsA_API(ZE_UUIDGENERATOR generator, LONG count, CHAR*** list) {
    return ccUuidList<CHAR>(generator, count, list);
}

int ZE_uuidgenerator_get_uuidsW_API(ZE_UUIDGENERATOR generator, LONG count, WCHAR*** list) {
    return ccUuidList<WCHAR>(generator, count, list);
}

void ZE_uuidgenerator_free_uuids_API(CHAR** list, LONG) {
    ZES_free(list);
}

void ZE_uuidgenerator_free_uuidsW_API(WCHAR** list, LONG) {
    ZES_free(list);
}

int ZES_verify_allowable_features(_ZE_ClientRecord*, ZE_SHAPE shape, LONG mask) {
    if (shape == nullptr)
        return ZE_INVALID_POINTER;
    LONG cad = shape->cad != nullptr ? shape->cad->length : 0;
    return ZES_verify_allowable_entity(shape->entity, shape->z != nullptr, shape->m != nullptr,
                                       shape->anno != nullptr, cad, mask);
}
