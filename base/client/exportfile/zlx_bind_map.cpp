// The column side of binding an export file to a table: the key columns a
// delete or update by key matches on, and the mapping of the file's columns
// onto the target table's by name, with the numeric conversions the load
// may make and the strings it shortens.
#include <cstdio>
#include <cstring>

#include "zelalloc.h"
#include "zellayer.h"
#include "zellist.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelwstr.h"
#include "zescolumns.h"
#include "zlxcodes.h"
#include "zlxfile_handle.h"

namespace {

enum {
    kBmConversion = -55,
    kBmTypeMismatch = -206,
    kBmNotFoundExt = -9,
    kBmNotAllowedExt = -10,
    kBmMismatchExt = -8,
};

// The column of defs named like name without regard to case, or -1.
int bmFind(const WCHAR* name, SHORT count, const ZE_COLUMN_DEFW* defs) {
    if (name == nullptr || name[0] == 0 || defs == nullptr || count <= 0)
        return -1;
    WCHAR wanted[ZE_MAX_COLUMN_LEN + 1] = {0};
    ZES_wstrncpy(wanted, name, ZE_MAX_COLUMN_LEN);
    return ZES_get_coldefs_idW(wanted, count, defs);
}

const WCHAR* bmSpatialName(const ZE_ZLXINFO* o) {
    return o->has_layer && o->layer != nullptr ? o->layer->spatial_column : nullptr;
}
const WCHAR* bmRasterName(const ZE_ZLXINFO* o) {
    return o->has_raster && o->rascol != nullptr ? o->rascol->column : nullptr;
}
const WCHAR* bmXmlName(const ZE_ZLXINFO* o) {
    return o->has_xml && o->xmlcol != nullptr ? o->xmlcol->column_name : nullptr;
}

// The name of the type without its "ZE_" prefix.
const char* bmTypeName(LONG type) {
    const char* name = ZES_get_col_type_str(type);
    return std::strncmp(name, "ZE_", 3) == 0 ? name + 3 : name;
}

// How a file column of type `file` enters a target column of type
// `target`: 0 as it is, 1 converted, 2 converted with a warning, -1 not.
int bmNumeric(LONG target, LONG file) {
    auto at = [](LONG t) {
        switch (t) {
        case ZE_INT16_TYPE:
            return 0;
        case ZE_INT32_TYPE:
            return 1;
        case ZE_FLOAT32_TYPE:
            return 2;
        case ZE_FLOAT64_TYPE:
            return 3;
        case ZE_INT64_TYPE:
            return 4;
        default:
            return -1;
        }
    };
    // Rows: target; columns: file (INT16, INT32, FLOAT32, FLOAT64, INT64).
    static const int kTable[5][5] = {
        {0, 1, 2, 2, -1}, {1, 0, 2, 2, -1}, {2, 2, 0, 2, -1}, {1, 1, 1, 0, -1}, {1, 1, 2, 2, 0},
    };
    const int t = at(target), f = at(file);
    return t < 0 || f < 0 ? -1 : kTable[t][f];
}

int bmKeyError(ZE_ZLXINFO* o, int code, int extended, const char* format, const char* name,
               const char* more = nullptr) {
    char text[ZLX_ERROR_TEXT_LEN];
    std::snprintf(text, sizeof text, format, name, more);
    ZE_zlxinfo_set_error(o, code, extended, text, nullptr);
    return code;
}

} // namespace

int S_alloc_xref_info(ZE_ZLXINFO* o) {
    ZES_free(o->colmap);
    ZES_free(o->update_cols);
    o->colmap = o->update_cols = nullptr;
    o->num_colmap = o->num_update_cols = 0;
    if (o->num_columns <= 0)
        return 0;
    const size_t n = static_cast<size_t>(o->num_columns);
    o->colmap = static_cast<ZLX_COLMAP*>(ZES_calloc(n, sizeof(ZLX_COLMAP)));
    o->update_cols = static_cast<ZLX_COLMAP*>(ZES_calloc((n + 1) / 2 * 2, sizeof(ZLX_COLMAP)));
    if (o->colmap == nullptr || o->update_cols == nullptr) {
        ZES_free(o->colmap);
        ZES_free(o->update_cols);
        o->colmap = o->update_cols = nullptr;
        return ZLX_E_NOMEM;
    }
    return 0;
}

int S_verify_key_columns(ZE_ZLXINFO* o, SHORT count, const ZE_COLUMN_DEFW* target,
                         const WCHAR* spatial, const WCHAR* raster, const WCHAR* xml) {
    if (o->num_keys <= 0 || o->keys == nullptr)
        return 0;
    const int file_spatial = bmFind(bmSpatialName(o), o->num_columns, o->column_defs);
    const int file_raster = bmFind(bmRasterName(o), o->num_columns, o->column_defs);
    const int file_xml = bmFind(bmXmlName(o), o->num_columns, o->column_defs);
    const int target_spatial = bmFind(spatial, count, target);
    const int target_raster = bmFind(raster, count, target);
    (void)xml;
    WCHAR database[ZE_LAYER_NAME_LEN] = {0}, owner[ZE_LAYER_NAME_LEN] = {0};
    WCHAR table[ZE_LAYER_TABLE_LEN] = {0}, column[ZE_LAYER_NAME_LEN] = {0};
    int rc = ZE_table_parse_qualified_nameW_API(o->connection, o->table_name, database, owner,
                                                table, column, 0);
    if (rc != 0)
        return rc;
    for (int k = 0; k < o->num_keys; ++k) {
        ZLX_KEYCOL& key = o->keys[k];
        char name[4 * ZLX_COLUMN_NAME_LEN + 4];
        S_zlxbind_narrow(key.name, name, sizeof name);
        const int fi = bmFind(key.name, o->num_columns, o->column_defs);
        if (fi < 0)
            return bmKeyError(o, ZLX_E_NO_COLUMNS, kBmNotFoundExt,
                              "Key column \"%s\" not found in ZELX export.", name);
        if (fi == file_spatial)
            return bmKeyError(o, ZLX_E_FAILURE, kBmNotAllowedExt,
                              "Cannot specify Spatial column \"%s\" on ZELX as key.", name);
        if (fi == file_raster)
            return bmKeyError(o, ZLX_E_FAILURE, kBmNotAllowedExt,
                              "Cannot specify Raster column \"%s\" on ZELX as key.", name);
        if (fi == file_xml)
            return bmKeyError(o, ZLX_E_FAILURE, kBmNotAllowedExt,
                              "Cannot specify XML column \"%s\" on ZELX as key.", name);
        int ti = -1;
        if (o->case_sensitive) {
            WCHAR wanted[ZE_MAX_COLUMN_LEN + 1] = {0};
            ZES_wstrncpy(wanted, key.name, ZE_MAX_COLUMN_LEN);
            ti =
                target != nullptr && count > 0 ? ZES_get_coldefs_idx(wanted, count, target, 1) : -1;
            if (ti < 0 && bmFind(key.name, count, target) >= 0)
                return bmKeyError(o, ZLX_E_NO_COLUMNS, kBmNotFoundExt,
                                  "\nCase sensitive key column \"%s\" not found in target table.",
                                  name);
        } else {
            ti = bmFind(key.name, count, target);
        }
        if (ti < 0)
            return bmKeyError(o, ZLX_E_NO_COLUMNS, kBmNotFoundExt,
                              "Key column \"%s\" not found in target table.", name);
        if (ti == target_spatial)
            return bmKeyError(o, ZLX_E_FAILURE, kBmNotAllowedExt,
                              "Cannot specify Spatial column \"%s\" on target as key.", name);
        if (ti == target_raster)
            return bmKeyError(o, ZLX_E_FAILURE, kBmNotAllowedExt,
                              "Cannot specify Raster column \"%s\" on target as key.", name);
        if (target[ti].zel_type != o->column_defs[fi].zel_type)
            return bmKeyError(o, kBmTypeMismatch, kBmMismatchExt,
                              "Column type mismatch on key column \"%s\".", name);
        if (target[ti].zel_type == ZE_BLOB_TYPE)
            return bmKeyError(o, ZLX_E_FAILURE, kBmNotAllowedExt,
                              "Key column \"%s\" with column type %s not allowed.", name,
                              ZES_get_col_type_str(target[ti].zel_type));
        key.file_index = fi;
        key.target_index = ti;
        rc = ZE_table_make_qualified_nameW_API(o->connection, database, owner, table,
                                               target[ti].column_name, key.qualified);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int S_Attributes_Mapping(ZE_ZLXINFO* o, int operation, const WCHAR* spatial, const WCHAR* raster,
                         const WCHAR* xml, SHORT count, const ZE_COLUMN_DEFW* target,
                         int* no_conversion) {
    *no_conversion = 1;
    // The spatial, raster and XML columns: both sides or neither, of one
    // type.
    struct Pair {
        const WCHAR* file_name;
        const WCHAR* target_name;
        int* file_index;
        int* target_index;
    } pairs[] = {
        {bmSpatialName(o), spatial, &o->spatial_col_file, &o->spatial_col_target},
        {bmRasterName(o), raster, &o->raster_col_file, &o->raster_col_target},
        {bmXmlName(o), xml, &o->xml_col_file, &o->xml_col_target},
    };
    for (Pair& p : pairs) {
        const int fi = bmFind(p.file_name, o->num_columns, o->column_defs);
        const int ti = bmFind(p.target_name, count, target);
        const bool valid =
            (fi < 0 && ti < 0) ||
            (fi >= 0 && ti >= 0 && o->column_defs[fi].zel_type == target[ti].zel_type);
        if (!valid)
            return kBmConversion;
        *p.file_index = fi;
        *p.target_index = ti;
    }
    o->rowid_index = bmFind(o->rowid_column, o->num_columns, o->column_defs);
    int rc = S_alloc_xref_info(o);
    if (rc != 0)
        return rc;
    FILE* note = ZES_zlxfile_message_stream();
    bool truncated = false;
    for (SHORT i = 0; i < o->num_columns; ++i) {
        ZE_COLUMN_DEFW& fd = o->column_defs[i];
        char name[4 * ZLX_COLUMN_NAME_LEN + 4];
        S_zlxbind_narrow(fd.column_name, name, sizeof name);
        const int ti = bmFind(fd.column_name, count, target);
        if (ti < 0) {
            if (operation == 1 || operation == 5)
                std::fprintf(note, "Warning: ZELX's column \"%s\" not found in target table.\n",
                             name);
            continue;
        }
        const ZE_COLUMN_DEFW& td = target[ti];
        if (td.row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL) {
            std::fprintf(note, "ROWID column \"%s\" exists in export file's attribute. Drop\n",
                         name);
            continue;
        }
        if (td.zel_type != fd.zel_type) {
            const int how = bmNumeric(td.zel_type, fd.zel_type);
            if (how <= 0)
                return kBmConversion;
            char tname[4 * ZLX_COLUMN_NAME_LEN + 4];
            S_zlxbind_narrow(td.column_name, tname, sizeof tname);
            std::fprintf(note,
                         how == 2 ? "\"%s\" column of ZE_%s type, input data from ZE_%s (warning)\n"
                                  : "\"%s\" column of ZE_%s type, input data from ZE_%s \n",
                         tname, bmTypeName(td.zel_type), bmTypeName(fd.zel_type));
            *no_conversion = 0;
        } else if ((td.zel_type == ZE_STRING_TYPE || td.zel_type == ZE_NSTRING_TYPE) &&
                   td.size > 0 && td.size < fd.size) {
            if (!truncated) {
                std::fprintf(o->messages, "Truncate STRING type attribute to table column size, "
                                          "may lose information...\n");
                truncated = true;
            }
            if (o->read_limits == nullptr) {
                o->read_limits = static_cast<LONG*>(
                    ZES_calloc(static_cast<size_t>(o->num_columns), sizeof(LONG)));
                if (o->read_limits == nullptr)
                    return ZLX_E_NOMEM;
            }
            std::fprintf(o->messages, " Truncate string type column \"%s\" to size %d from %d\n",
                         name, static_cast<int>(td.size), static_cast<int>(fd.size));
            o->read_limits[i] = fd.size;
            if (fd.size > o->max_read_limit)
                o->max_read_limit = fd.size;
            fd.size = td.size;
        }
        ZLX_COLMAP& m = o->colmap[o->num_colmap++];
        m.file_index = i;
        m.target_index = ti;
        std::memcpy(m.name, fd.column_name, sizeof m.name);
        if (operation == 6 || operation == 7) {
            bool is_key = false;
            for (int k = 0; k < o->num_keys && !is_key; ++k)
                is_key = o->keys[k].file_index == i && o->keys[k].target_index == ti;
            if (!is_key) {
                ZLX_COLMAP& u = o->update_cols[o->num_update_cols++];
                u.file_index = i;
                u.target_index = ti;
                std::memcpy(u.name, td.column_name, sizeof u.name);
            }
        }
    }
    if (o->max_read_limit > 0) {
        ZES_free(o->scratch_text);
        o->scratch_text = static_cast<WCHAR*>(
            ZES_calloc(static_cast<size_t>(o->max_read_limit) + 1, sizeof(WCHAR)));
        if (o->scratch_text == nullptr)
            return ZLX_E_NOMEM;
    }
    if (o->num_colmap == 0) {
        ZES_free(o->colmap);
        o->colmap = nullptr;
    }
    if (o->num_update_cols == 0) {
        ZES_free(o->update_cols);
        o->update_cols = nullptr;
    }
    o->mapping_is_identity = *no_conversion;
    return 0;
}
