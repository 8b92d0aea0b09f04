// The files of flat-file descriptions: creating an export file from a
// description, opening one into it, testing that it exists, closing it,
// describing its columns and listing its header. Only the engine's export
// format is carried out; shapefiles and coverages answer -83.
#include <cstdio>
#include <cstring>

#include "cpgcnv.h"
#include "zel_data.h"
#include "zelalloc.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelfileapi.h"
#include "zellist.h"
#include "zlxfile_handle.h"

namespace {

enum {
    kFcNameBytes = ZE_FILEINFO_NAME_UNITS * 4,
    kFcWriteRelease = 302,
    kFcWriteVariant = 10,
};

// The checks every file call starts with: a live description with a name,
// then its kind (1 goes on, 2 and 3 are not carried out, others unknown).
int fcEnter(const _ZE_FileInfo* f) {
    int rc = ZES_fileinfo_ok(f);
    if (rc != 0)
        return rc;
    if (f->name[0] == 0)
        return ZE_FILEINFO_NOT_INIT;
    return ZES_fileinfo_type_code(f->file_type);
}

int fcCode(int rc) {
    return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
}

// The name in the process's code page.
int fcNameInCodePage(const _ZE_FileInfo* f, char* out) {
    return fcCode(ZES_fromWChars(out, f->name, nullptr, kFcNameBytes, nullptr));
}

// The name narrowed unit by unit (a unit beyond one byte names no file).
int fcNameByUnits(const _ZE_FileInfo* f, char* out) {
    size_t i = 0;
    for (; i < ZE_FILEINFO_NAME_UNITS - 1 && f->name[i] != 0; ++i) {
        if (f->name[i] > 0xff)
            return ZE_INVALID_PARAM_VALUE;
        out[i] = static_cast<char>(f->name[i]);
    }
    out[i] = 0;
    return 0;
}

} // namespace

int ZE_file_createW_API(ZE_FILEINFO f, SHORT num_columns, const ZE_COLUMN_DEFW* column_defs) {
    int rc = ZES_fileinfo_ok(f);
    if (rc != 0)
        return rc;
    if (f->name[0] == 0)
        return ZE_FILEINFO_NOT_INIT;
    if (num_columns > 0) {
        rc = ZES_fileinfo_set_column_def(f, num_columns, column_defs);
        if (rc != 0)
            return rc;
    }
    rc = fcEnter(f);
    if (rc != 0)
        return rc;
    char name[kFcNameBytes];
    rc = fcNameInCodePage(f, name);
    if (rc != 0)
        return rc;
    if (ZE_zlxfile_exist(name))
        return ZE_FILE_EXISTS;
    ZE_ZLXINFO* o = nullptr;
    rc = ZE_zlxinfo_create(&o);
    if (rc != 0)
        return fcCode(rc);
    rc = ZE_zlxinfo_set_layerinfo(o, &f->layer);
    if (rc == 0 && f->num_columns > 0)
        rc = ZE_zlxinfo_set_column_def(o, f->num_columns, f->column_defs);
    if (rc == 0) {
        o->has_layer = 1;
        rc = ZE_zlxfile_create_handle(o, name, kFcWriteRelease, kFcWriteVariant);
    }
    if (rc != 0) {
        ZE_zlxinfo_free(o);
        return fcCode(rc);
    }
    f->extfile_handle = o;
    return ZE_zlxfile_write_header(o);
}

int ZE_file_open_API(ZE_FILEINFO f) {
    int rc = fcEnter(f);
    if (rc != 0)
        return rc;
    char name[ZE_FILEINFO_NAME_UNITS];
    rc = fcNameByUnits(f, name);
    if (rc != 0)
        return rc;
    char found[ZLX_FOUND_NAME_SIZE];
    if (!ZE_zlxfile_find(name, found))
        return ZE_NO_FILE;
    ZE_ZLXINFO* o = nullptr;
    rc = ZE_zlxinfo_create(&o);
    if (rc != 0)
        return fcCode(rc);
    int version[3] = {0, 0, 0};
    int variant = 0;
    rc = ZE_zlxfile_open_handle(o, found, version, &variant);
    if (rc != 0) {
        ZE_zlxinfo_free(o);
        return rc;
    }
    f->file_version = version[0];
    if (version[0] == 8 || version[0] == 2) {
        std::fprintf(stderr, "ZELX %d.x exportfile is not supported. \n", version[0]);
        ZE_zlxfile_close_handle(o);
        return ZE_EXPORTFILE_UNSUPPORTED;
    }
    if (version[0] != 3) {
        ZE_zlxfile_close_handle(o);
        return ZE_FILEINFO_NOT_INIT;
    }
    rc = ZE_zlxfile_read_header(o);
    if (rc != 0) {
        ZE_zlxfile_close_handle(o);
        return rc;
    }
    f->extfile_handle = o;
    rc = ZE_zlxinfo_get_layerinfo(o, &f->layer);
    if (rc != 0)
        return rc;
    f->lyr_eflags = f->layer.eflags;
    std::memset(f->feat_class, 0, sizeof f->feat_class);
    ZES_decode_eflags(static_cast<LONG>(f->lyr_eflags), f->feat_class);
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    rc = ZE_zlxinfo_get_column_def(o, &count, &defs);
    if (rc != 0)
        return fcCode(rc);
    ZES_free(f->column_defs);
    f->column_defs = defs;
    f->num_columns = count;
    return fcCode(ZE_zlxfile_alloc_feature(o));
}

int ZE_file_close_API(ZE_FILEINFO f) {
    int rc = fcEnter(f);
    if (rc != 0)
        return rc;
    auto* o = static_cast<ZE_ZLXINFO*>(f->extfile_handle);
    f->extfile_handle = nullptr;
    return o != nullptr ? ZE_zlxfile_close_handle(o) : 0;
}

int ZE_file_exist_API(ZE_FILEINFO f, LONG* status) {
    if (status == nullptr)
        return 0;
    int rc = fcEnter(f);
    if (rc != 0) {
        *status = rc;
        return 0;
    }
    char name[kFcNameBytes];
    rc = fcNameInCodePage(f, name);
    if (rc != 0) {
        *status = rc;
        return 0;
    }
    if (ZE_zlxfile_exist(name)) {
        *status = ZE_FILE_EXISTS;
        return 1;
    }
    *status = ZE_NO_FILE;
    return 0;
}

int ZE_file_describeW_API(ZE_FILEINFO f, SHORT* num_columns, ZE_COLUMN_DEFW** column_defs) {
    // A failed call leaves the count 0.
    if (num_columns != nullptr)
        *num_columns = 0;
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    return ZES_fileinfo_get_column_def(f, num_columns, column_defs);
}

void ZE_file_free_descriptionsW_API(ZE_COLUMN_DEFW* column_defs) {
    ZES_free(column_defs);
}

int ZES_file_list_header(_ZE_FileInfo* f) {
    int rc = fcEnter(f);
    if (rc != 0)
        return rc;
    auto* o = static_cast<ZE_ZLXINFO*>(f->extfile_handle);
    return o != nullptr ? ZE_zlxfile_list_header(o) : static_cast<int>(ZE_FILEINFO_NOT_INIT);
}

// ---- Narrow forms ----------------------------------------------------------------------------

int ZE_file_create_API(ZE_FILEINFO f, SHORT num_columns, const ZE_COLUMN_DEF* column_defs) {
    ZE_COLUMN_DEFW* wide = nullptr;
    if (num_columns > 0) {
        const int rc =
            fcCode(ZES_alloc_copy_column_defs_w(nullptr, num_columns, column_defs, &wide));
        if (rc != 0)
            return rc;
    }
    const int rc = ZE_file_createW(f, num_columns, wide);
    ZES_free(wide);
    return rc;
}

int ZE_file_describe_API(ZE_FILEINFO f, SHORT* num_columns, ZE_COLUMN_DEF** column_defs) {
    if (num_columns != nullptr)
        *num_columns = 0;
    if (column_defs == nullptr)
        return ZE_INVALID_POINTER;
    *column_defs = nullptr;
    SHORT count = 0;
    ZE_COLUMN_DEFW* wide = nullptr;
    int rc = ZE_file_describeW(f, &count, &wide);
    if (rc != 0)
        return rc;
    rc = fcCode(ZES_alloc_copy_column_defs_a(nullptr, count, wide, column_defs));
    ZE_file_free_descriptionsW(wide);
    if (rc == 0 && num_columns != nullptr)
        *num_columns = count;
    return rc;
}

void ZE_file_free_descriptions_API(ZE_COLUMN_DEF* column_defs) {
    ZES_free(column_defs);
}
