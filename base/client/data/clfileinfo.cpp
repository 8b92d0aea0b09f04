// Flat-file descriptions in client memory: create, copy, free, the name,
// the kind with its shape-type letters, the layer description, the format
// version and the column definitions.
#include <cstring>

#include "cllayer.h"
#include "zelalloc.h"
#include "zelcheck.h"
#include "zelconn.h"
#include "zelerror.h"
#include "zelfileapi.h"
#include "zellist.h"

namespace {

const char kFiLive[4] = {'E', 'x', 'F', 0};
const char kFiFreed[4] = {'f', 'E', 'r', 0};

enum {
    kFiNameChars = ZE_FILEINFO_NAME_UNITS - 1,         // 511
    kFiLetterChars = ZE_FILEINFO_FEAT_CLASS_UNITS - 1, // 127
    kFiExportVersion = 3,
    // What a layer's shape types do not carry of the letters: Z values,
    // measures, annotation and CAD data.
    kFiLayerExtras = 0x10000 | 0x80000 | 0x200000 | 0x400000,
};

// A description call's checks: an open connection, then a live description.
int fiEnter(const _ZE_FileInfo* f) {
    const int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_fileinfo_ok(f);
}

size_t fiLength(const WCHAR* text, size_t max) {
    size_t n = 0;
    while (n <= max && text[n] != 0)
        ++n;
    return n;
}

// The letters as flags into the record's layer: the shape types through
// the layer's own call, the rest beside them.
int fiTakeLetters(_ZE_FileInfo* f, const char* letters) {
    LONG flags = 0;
    int rc = ZES_encode_eflags(letters, &flags);
    if (rc != 0)
        return rc;
    rc = ZE_layerinfo_set_shape_types_API(&f->layer, flags & ZE_LAYER_SHAPE_TYPES);
    if (rc != 0)
        return rc;
    f->layer.eflags = (f->layer.eflags & ~static_cast<ULONG>(kFiLayerExtras)) |
                      (static_cast<ULONG>(flags) & kFiLayerExtras);
    f->lyr_eflags = static_cast<ULONG>(flags);
    return 0;
}

} // namespace

int ZES_fileinfo_type_code(LONG file_type) {
    switch (file_type) {
    case ZE_FILEINFO_OBJECT_TYPE_EXPORT_FMT:
        return 0;
    case ZE_FILEINFO_OBJECT_TYPE_SHAPEFILE:
    case ZE_FILEINFO_OBJECT_TYPE_COVERAGE:
        return ZE_NOT_IMPLEMENTED_YET;
    default:
        return ZE_FILEINFO_BAD_TYPE;
    }
}

int ZES_fileinfo_ok(const _ZE_FileInfo* f) {
    return f != nullptr && std::memcmp(f->tag, kFiLive, 4) == 0
               ? 0
               : static_cast<int>(ZE_FILEINFO_NOT_INIT);
}

int ZES_initialize_fileinfo(_ZE_FileInfo* f) {
    std::memset(f, 0, sizeof *f);
    std::memcpy(f->tag, kFiLive, 4);
    return ZES_initialize_layerinfo(&f->layer);
}

// ---- Life cycle ----------------------------------------------------------------------

int ZE_fileinfo_create_API(ZE_FILEINFO* out) {
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    auto* f = static_cast<_ZE_FileInfo*>(ZES_malloc(sizeof(_ZE_FileInfo)));
    if (f == nullptr)
        return ZE_OUT_OF_CLMEM;
    rc = ZES_initialize_fileinfo(f);
    if (rc != 0) {
        ZES_free(f);
        return rc;
    }
    *out = f;
    return 0;
}

void ZE_fileinfo_free_API(ZE_FILEINFO f) {
    // Only a live description: one freed already is left alone.
    if (ZES_fileinfo_ok(f) != 0)
        return;
    std::memcpy(f->tag, kFiFreed, 4);
    ZES_free(f->column_defs);
    f->column_defs = nullptr;
    // The open file stays the program's; the layer's reference goes with
    // the record that holds it.
    if (f->layer.coordref != nullptr)
        SgCoordRefFree(f->layer.coordref);
    if (f->layer.secondary_coordref != nullptr)
        SgCoordRefFree(f->layer.secondary_coordref);
    f->layer.coordref = nullptr;
    f->layer.secondary_coordref = nullptr;
    ZES_free(f);
}

int ZE_fileinfo_duplicate_API(ZE_FILEINFO src, ZE_FILEINFO tgt) {
    int rc = fiEnter(src);
    if (rc == 0)
        rc = ZES_fileinfo_ok(tgt);
    if (rc != 0)
        return rc;
    if (src == tgt)
        return 0;
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    if (src->num_columns > 0 && src->column_defs != nullptr) {
        rc = ZES_column_def_duplicate(src->num_columns, src->column_defs, &count, &defs);
        if (rc != 0)
            return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
    }
    // The target's layer keeps its own reference, which takes a copy of the
    // source's.
    rc = ZE_layerinfo_duplicate_API(&src->layer, &tgt->layer);
    if (rc != 0) {
        ZES_free(defs);
        return rc;
    }
    ZES_free(tgt->column_defs);
    const _ZE_LayerRecord layer = tgt->layer;
    std::memcpy(tgt, src, sizeof *tgt);
    tgt->layer = layer;
    tgt->num_columns = count;
    tgt->column_defs = defs;
    tgt->extfile_handle = nullptr;
    return 0;
}

// ---- Name ------------------------------------------------------------------------------

int ZE_fileinfo_set_nameW_API(ZE_FILEINFO f, const WCHAR* name) {
    int rc = fiEnter(f);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = fiLength(name, kFiNameChars);
    if (n > kFiNameChars)
        return ZE_INVALID_PARAM_VALUE;
    std::memset(f->name, 0, sizeof f->name);
    std::memcpy(f->name, name, n * sizeof(WCHAR));
    return 0;
}

int ZE_fileinfo_get_nameW_API(ZE_FILEINFO f, WCHAR* name) {
    int rc = fiEnter(f);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = fiLength(f->name, kFiNameChars);
    std::memcpy(name, f->name, n * sizeof(WCHAR));
    name[n] = 0;
    return 0;
}

// ---- Kind ------------------------------------------------------------------------------

int ZE_fileinfo_set_typeW_API(ZE_FILEINFO f, LONG file_type, const WCHAR* feat_class) {
    int rc = fiEnter(f);
    if (rc != 0)
        return rc;
    char letters[ZE_FILEINFO_FEAT_CLASS_UNITS] = {0};
    if (feat_class != nullptr) {
        const size_t n = fiLength(feat_class, kFiLetterChars);
        if (n > kFiLetterChars)
            return ZE_INVALID_PARAM_VALUE;
        for (size_t i = 0; i < n; ++i) {
            // Only ASCII letters name shape types.
            if (feat_class[i] > 0x7f)
                return ZE_INVALID_PARAM_VALUE;
            letters[i] = static_cast<char>(feat_class[i]);
        }
    }
    if (f->file_type != 0 && f->file_type != file_type)
        return ZE_LAYER_ANNO_CAD_FIXED;
    rc = ZES_fileinfo_type_code(file_type);
    if (rc != 0)
        return rc;
    if (letters[0] != 0) {
        rc = fiTakeLetters(f, letters);
        if (rc != 0)
            return rc;
        std::memcpy(f->feat_class, letters, sizeof f->feat_class);
    }
    f->file_version = kFiExportVersion;
    f->file_type = file_type;
    return 0;
}

int ZE_fileinfo_get_typeW_API(ZE_FILEINFO f, LONG* file_type, WCHAR* feat_class) {
    int rc = fiEnter(f);
    if (rc != 0)
        return rc;
    if (file_type == nullptr || feat_class == nullptr)
        return ZE_INVALID_POINTER;
    *file_type = 0;
    feat_class[0] = 0;
    rc = ZES_fileinfo_type_code(f->file_type);
    if (rc != 0)
        return rc;
    *file_type = f->file_type;
    size_t i = 0;
    for (; i < kFiLetterChars && f->feat_class[i] != 0; ++i)
        feat_class[i] = static_cast<unsigned char>(f->feat_class[i]);
    feat_class[i] = 0;
    return 0;
}

// ---- Layer -----------------------------------------------------------------------------

int ZE_fileinfo_set_layerinfo_API(ZE_FILEINFO f, ZE_LAYERINFO layer) {
    int rc = fiEnter(f);
    if (rc != 0)
        return rc;
    if (layer == nullptr)
        return ZE_INVALID_POINTER;
    rc = ZE_layerinfo_duplicate_API(layer, &f->layer);
    if (rc != 0)
        return rc;
    if (f->file_type == ZE_FILEINFO_OBJECT_TYPE_EXPORT_FMT && f->lyr_eflags != 0) {
        rc = ZE_layerinfo_set_shape_types_API(
            &f->layer, static_cast<LONG>(f->lyr_eflags & ZE_LAYER_SHAPE_TYPES));
        f->layer.eflags = (f->layer.eflags & ~static_cast<ULONG>(kFiLayerExtras)) |
                          (f->lyr_eflags & kFiLayerExtras);
    }
    return rc;
}

int ZE_fileinfo_get_layerinfo_API(ZE_FILEINFO f, ZE_LAYERINFO layer) {
    int rc = fiEnter(f);
    if (rc != 0)
        return rc;
    if (layer == nullptr)
        return ZE_INVALID_POINTER;
    return ZE_layerinfo_duplicate_API(&f->layer, layer);
}

// ---- Version and columns -----------------------------------------------------------------

int ZES_fileinfo_set_version(_ZE_FileInfo* f, LONG version) {
    int rc = ZES_fileinfo_ok(f);
    if (rc != 0)
        return rc;
    switch (f->file_type) {
    case ZE_FILEINFO_OBJECT_TYPE_EXPORT_FMT:
        if (version == 0 || version == kFiExportVersion) {
            f->file_version = kFiExportVersion;
            return 0;
        }
        return version == 2 ? static_cast<int>(ZE_FILEINFO_BAD_TYPE)
                            : static_cast<int>(ZE_INVALID_PARAM_VALUE);
    case ZE_FILEINFO_OBJECT_TYPE_SHAPEFILE:
    case ZE_FILEINFO_OBJECT_TYPE_COVERAGE:
        return version == 0 ? 0 : static_cast<int>(ZE_FILEINFO_BAD_TYPE);
    default:
        return ZE_FILEINFO_BAD_TYPE;
    }
}

int ZES_fileinfo_get_version(const _ZE_FileInfo* f, LONG* version) {
    int rc = ZES_fileinfo_ok(f);
    if (rc != 0)
        return rc;
    if (version == nullptr)
        return ZE_INVALID_POINTER;
    rc = ZES_fileinfo_type_code(f->file_type);
    if (rc != 0)
        return rc;
    *version = f->file_version;
    return 0;
}

int ZES_fileinfo_set_column_def(_ZE_FileInfo* f, SHORT num_columns,
                                const ZE_COLUMN_DEFW* column_defs) {
    int rc = ZES_fileinfo_ok(f);
    if (rc != 0)
        return rc;
    if (num_columns <= 0)
        return ZE_INVALID_PARAM_VALUE;
    if (column_defs == nullptr)
        return ZE_INVALID_POINTER;
    rc = ZES_verify_column_def(num_columns, column_defs);
    if (rc != 0)
        return rc;
    SHORT count = 0;
    ZE_COLUMN_DEFW* copy = nullptr;
    rc = ZES_column_def_duplicate(num_columns, column_defs, &count, &copy);
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
    for (SHORT i = 0; i < count; ++i)
        copy[i].row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    ZES_free(f->column_defs);
    f->column_defs = copy;
    f->num_columns = count;
    return 0;
}

int ZES_fileinfo_get_column_def(const _ZE_FileInfo* f, SHORT* num_columns,
                                ZE_COLUMN_DEFW** column_defs) {
    int rc = ZES_fileinfo_ok(f);
    if (rc != 0)
        return rc;
    if (num_columns == nullptr || column_defs == nullptr)
        return ZE_INVALID_POINTER;
    if (f->name[0] == 0)
        return ZE_FILEINFO_NOT_INIT;
    if (f->num_columns <= 0 || f->column_defs == nullptr)
        return ZE_ATTR_NOEXIST;
    rc = ZES_column_def_duplicate(f->num_columns, f->column_defs, num_columns, column_defs);
    return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
}
