// The export file handle: creating a file for writing and opening one for
// reading around an options object, the header and the records in the
// form the file's release asks for, the release of a file, deleting a file
// or a volume set, and closing.
#include <sys/stat.h>

#include <cstring>

#include "clinsert_int.h"
#include "shapegeom.h"
#include "zel_file.h"
#include "zelalloc.h"
#include "zelconninfo.h"
#include "zellayer.h"
#include "zelrow.h"
#include "zelshape.h"
#include "zelstorage.h"
#include "zelutil.h"
#include "zlxcodec.h"
#include "zlxcodes.h"
#include "zlxfile_handle.h"
#include "zlxinfo.h"
#include "zlxvol.h"

namespace {

enum {
    kZhStreamSize = 0x10000,
    kZhProbeStreamSize = -2048,
    kZhSmallestVolume = 28,
    kZhNull = 1,    // the indicator of a NULL value
    kZhPresent = 2, // the indicator of a present value
};

// A release record without a volume object: the file's first header.
int zhProbe(const char* name, ZLXVERSION* version, int* multi) {
    ZE_ZLXINFO* o = nullptr;
    int rc = ZE_zlxinfo_create(&o);
    if (rc != 0)
        return rc;
    o->messages = ZES_zlxfile_message_stream();
    ZLXVOLINFO* vol = nullptr;
    rc = ZLXVOLINFO_create(&vol, name, 0, ZLX_IOMODE_READ, kZhProbeStreamSize, o);
    if (vol != nullptr) {
        if (version != nullptr)
            *version = vol->version;
        if (multi != nullptr)
            *multi = vol->multi_volume;
        ZLXVOL_close(vol);
    }
    if (rc != 0)
        std::fprintf(ZES_zlxfile_message_stream(), "Error in ZLXVOLINFO_create. rc %d\n", rc);
    ZE_zlxinfo_free(o);
    return rc;
}

} // namespace

// ---- Names ------------------------------------------------------------------------------

int ZE_zlxfile_delete(const char* name) {
    if (name == nullptr)
        return ZLX_E_POINTER;
    if (name[0] == 0)
        return ZLX_E_PARAM;
    if (std::strcmp(name, "-") == 0)
        return 0;
    if (!ZE_zlxfile_exist(name))
        return ZE_NO_FILE;
    const size_t n = std::strlen(name);
    if (n > 4 && std::strcmp(name + n - 4, ".000") == 0 && n < ZLX_NAME_LEN) {
        int multi = 0;
        const int rc = zhProbe(name, nullptr, &multi);
        if (rc != 0)
            return rc;
        if (multi) {
            char base[ZLX_NAME_LEN];
            std::memcpy(base, name, n - 4);
            base[n - 4] = 0;
            char volume[ZLX_FOUND_NAME_SIZE + 16];
            struct stat info;
            for (int i = 0;; ++i) {
                std::snprintf(volume, sizeof volume, "%s.%3.3d", base, i);
                if (ZES_lfstat(volume, &info) != 0)
                    return 0;
                if (ZES_lfunlink(volume) != 0)
                    return ZLX_E_FAILURE;
            }
        }
    }
    return ZES_lfunlink(name) == 0 ? 0 : static_cast<int>(ZLX_E_FAILURE);
}

int ZE_zlxfile_release_info(const char* name, ZLXVERSION* out) {
    if (name == nullptr || out == nullptr)
        return ZLX_E_POINTER;
    if (name[0] == 0 || std::strcmp(name, "-") == 0)
        return ZLX_E_PARAM;
    char found[ZLX_FOUND_NAME_SIZE];
    if (!ZE_zlxfile_find(name, found))
        return ZE_NO_FILE;
    return zhProbe(found, out, nullptr);
}

// ---- Create, open, close -------------------------------------------------------------------

int ZE_zlxfile_create_handle(ZE_ZLXINFO* o, const char* name, int release, int variant) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (name == nullptr || name[0] == 0 || std::strlen(name) >= ZLX_NAME_LEN)
        return ZLX_E_PARAM;
    if (o->volume_size != 0 && ((o->volume_size + 3) & ~int64_t{3}) <= kZhSmallestVolume)
        return ZLX_E_PARAM;
    if (variant == 0)
        variant = ZLX_VARIANT_FINAL;
    if (std::strcmp(ZES_zlxfile_decode_variant(variant), "Invalid_variant_code") == 0)
        return ZLX_E_PARAM;
    bool index_order = false;
    if (release == 302) {
        if (variant == ZLX_VARIANT_SPATIAL_INDEX_ORDER) {
            index_order = true;
            variant = ZLX_VARIANT_FINAL;
        }
    } else if (release == 812 || release == 900 || release >= 920) {
        if (variant != ZLX_VARIANT_FINAL)
            return ZLX_E_PARAM;
    } else {
        return ZLX_E_PARAM;
    }
    ZLXVERSION version;
    rc = ZES_zlxversion_make(&version, release, variant);
    if (rc != 0)
        return rc;
    if (index_order)
        ZE_zlxinfo_set_spatial_idxord(o, 1);
    version.flags = static_cast<unsigned char>((version.flags & ~1u) | (o->spatial_idxord ? 1 : 0));
    const bool standard = std::strcmp(name, "-") == 0;
    if (standard) {
        o->std_stream = stdout;
        o->messages = stderr;
    } else {
        char found[ZLX_FOUND_NAME_SIZE];
        const bool exists = o->volume_size != 0 ? ZE_zlxfile_find_by_ext(name, "000", found) == 1
                                                : ZE_zlxfile_exist(name) == 1;
        if (exists)
            return ZE_FILE_EXISTS;
        rc = ZE_zlxinfo_set_filename(o, name);
        if (rc != 0)
            return rc;
        o->messages = stdout;
    }
    ZE_zlxfile_set_message_stream(o->messages);
    ZLXVOLINFO* vol = nullptr;
    rc = ZLXVOLINFO_create(&vol, name, o->volume_size, ZLX_IOMODE_WRITE, kZhStreamSize, o);
    if (rc == 0)
        rc = ZLXVOLINFO_set_zlxversion(vol, &version);
    if (rc != 0) {
        // Nothing is on disk yet: the half-built state goes.
        if (vol != nullptr)
            ZLXVOL_close(vol);
        ZES_free(o->file_name);
        o->file_name = nullptr;
        o->std_stream = nullptr;
        return rc;
    }
    o->version = version;
    o->vol = vol;
    return 0;
}

int ZE_zlxfile_open_handle(ZE_ZLXINFO* o, const char* name, int version[3], int* variant) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZLX_E_POINTER;
    if (name[0] == 0)
        return ZLX_E_PARAM;
    char found[ZLX_FOUND_NAME_SIZE];
    if (std::strcmp(name, "-") == 0) {
        std::strcpy(found, name);
        o->std_stream = stdin;
    } else {
        if (!ZE_zlxfile_find(name, found))
            return ZE_NO_FILE;
        rc = ZE_zlxinfo_set_filename(o, found);
        if (rc != 0)
            return rc;
    }
    o->messages = stdout;
    ZE_zlxfile_set_message_stream(o->messages);
    ZLXVOLINFO* vol = nullptr;
    rc = ZLXVOLINFO_create(&vol, found, 0, ZLX_IOMODE_READ, kZhStreamSize, o);
    if (vol != nullptr) {
        o->version = vol->version;
        o->spatial_idxord = (vol->version.flags & 1) != 0 ? 1 : 0;
        if (version != nullptr) {
            version[0] = vol->version.major;
            version[1] = vol->version.minor;
            version[2] = vol->version.patch < 0 ? 0 : vol->version.patch;
        }
        if (variant != nullptr)
            *variant = vol->version.variant;
    }
    if (rc != 0) {
        if (vol != nullptr)
            ZLXVOL_close(vol);
        return rc;
    }
    o->vol = vol;
    return 0;
}

int ZE_zlxfile_close_handle(ZE_ZLXINFO* o) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    ZE_zlxfile_free_blob_buffers(o);
    if (o->vol != nullptr) {
        rc = ZLXVOL_close(o->vol);
        o->vol = nullptr;
    }
    ZE_zlxinfo_free(o);
    return rc;
}

// ---- Header ------------------------------------------------------------------------------

int ZE_zlxfile_write_header(ZE_ZLXINFO* o) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (!ZES_zlxfile_XDR_is_encode(o))
        return ZLX_E_FAILURE;
    ZE_zlxinfo_set_error(o, 0, 0, nullptr, nullptr);
    _ZE_LayerRecord* layer = o->layer;
    const bool extent =
        o->where_clause != nullptr && o->has_layer && layer != nullptr && o->connection != nullptr;
    const ZE_ENVELOPE before = layer != nullptr ? layer->envelope : ZE_ENVELOPE{};
    if (extent) {
        // The extent of the rows the clause selects goes into the header.
        WCHAR* tables[1] = {layer->table};
        ZE_SQL_CONSTRUCTW construct = {1, tables, o->where_clause};
        ZE_ENVELOPE e = {};
        LFLOAT minz = 0, maxz = 0;
        rc = ZE_layer_calculate_extentW(o->connection, layer->table, layer->spatial_column, FALSE,
                                        &e, &minz, &maxz, &construct);
        if (rc != 0) {
            ZE_zlxinfo_set_error(o, rc, 0, nullptr, nullptr);
            return -1010;
        }
        layer->envelope = e;
    }
    rc = ZES_zlxfile_XDR_write_header(o);
    if (extent && before.minx <= before.maxx && before.miny <= before.maxy)
        layer->envelope = before;
    return rc;
}

int ZE_zlxfile_read_header(ZE_ZLXINFO* o) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (!ZES_zlxfile_XDR_is_decode(o))
        return ZLX_E_FAILURE;
    return ZES_zlxfile_XDR_read_header(o);
}

// ---- Records -------------------------------------------------------------------------------

int S_check_dates_value_for_write(ZE_ZLXINFO* o) {
    if (!o->dates_listed) {
        int count = 0;
        for (SHORT i = 0; i < o->num_columns; ++i)
            count += o->column_defs[i].zel_type == ZE_DATE_TYPE ? 1 : 0;
        if (count > 0) {
            o->date_indices =
                static_cast<int*>(ZES_calloc(static_cast<size_t>(count), sizeof(int)));
            if (o->date_indices == nullptr)
                return ZLX_E_NOMEM;
        }
        o->num_dates = 0;
        for (SHORT i = 0; i < o->num_columns; ++i)
            if (o->column_defs[i].zel_type == ZE_DATE_TYPE)
                o->date_indices[o->num_dates++] = i;
        o->dates_listed = 1;
    }
    for (int k = 0; k < o->num_dates; ++k) {
        const int i = o->date_indices[k];
        const auto* t = static_cast<const struct tm*>(o->values[i]);
        if (o->indicators[i] == kZhPresent && t != nullptr && S_ZLX_date_is_null(t))
            o->indicators[i] = kZhNull;
    }
    return 0;
}

int ZE_zlxfile_write_record(ZE_ZLXINFO* o) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (o->values == nullptr || o->indicators == nullptr)
        return ZLX_E_POINTER;
    ZE_SHAPE shape = o->shape;
    const int c = o->spatial_col_file;
    if (o->has_layer && shape != nullptr && c >= 0 && c < o->num_columns &&
        o->indicators[c] != kZhNull) {
        const LONG allowed = static_cast<LONG>(o->layer->eflags);
        LONG flags = ZES_shape_content_flags(shape) & allowed;
        rc = ZES_verify_allowable_features(o->connection, shape, allowed);
        if (rc != 0 && !(rc == -35 && shape->entity == 0))
            return rc;
        if (shape->coordref != nullptr) {
            int32_t precision = 0;
            if (SgCoordRefGetPrecision(shape->coordref, &precision) == 0 && precision == 64)
                flags |= ZE_EFLAG_HIGH_PRECISION;
        }
        rc = ZES_comp_feature_alloc(shape, shape->numofpts, flags, 0);
        if (rc == 0)
            rc = ZES_feature_compress(shape, flags);
        if (rc != 0)
            return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZLX_E_NOMEM) : rc;
    }
    rc = S_check_dates_value_for_write(o);
    if (rc != 0)
        return rc;
    return ZES_zlxfile_XDR_write_record(o, shape, o->num_columns, o->column_defs, o->indicators,
                                        o->values);
}

namespace {

// Whether the first 3.0 record of the process is still to be read.
bool zhFirst30Record = true;

} // namespace

int ZES_zlxfile30_read_record(ZE_ZLXINFO* o) {
    if (!zhFirst30Record)
        return ZES_zlxfile_XDR_read_record(o, o->shape, o->num_columns, o->column_defs,
                                           &o->indicators, o->values);
    bool has_date = false;
    for (SHORT i = 0; i < o->num_columns; ++i)
        has_date = has_date || o->column_defs[i].zel_type == ZE_DATE_TYPE;
    const ZLXVERSION& v = o->version;
    const bool retry = (v.major == 3 && v.minor == 0 && v.patch == 0) ||
                       (v.major == 3 && v.minor == 0 && (v.patch == 1 || v.patch == 2) &&
                        v.variant != ZLX_VARIANT_FINAL && has_date);
    int volume = 0;
    int64_t at = 0;
    const bool placed = retry && ZLXVOL_getpos(o->vol, &volume, &at) == 0 && volume == 0;
    FILE* messages = ZES_zlxfile_message_stream();
    int rc = ZES_zlxfile_XDR_read_record(o, o->shape, o->num_columns, o->column_defs,
                                         &o->indicators, o->values);
    bool again = false;
    if (rc != 0 && rc != ZLX_E_FINISHED && placed) {
        std::fprintf(messages, "*** WARNING ***  May be reading older version of export file.\n");
        again = true;
        rc = ZLXVOL_setpos(o->vol, volume, at);
        if (rc == 0)
            rc = ZES_zlxfile_XDR_read_record(o, o->shape, o->num_columns, o->column_defs,
                                             &o->indicators, o->values);
    }
    if (rc == 0) {
        zhFirst30Record = false;
        if (again)
            std::fputc('\n', messages);
    } else if (again) {
        std::fprintf(messages, "Error in reading record...\n\n");
    }
    return rc;
}

int ZE_zlxfile_read_record(ZE_ZLXINFO* o) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (!ZES_zlxfile_XDR_is_decode(o))
        return ZLX_E_FAILURE;
    if (o->values == nullptr || o->indicators == nullptr)
        return ZLX_E_POINTER;
    rc = o->version.release >= 810
             ? ZES_zlxfile_XDR_read_record(o, o->shape, o->num_columns, o->column_defs,
                                           &o->indicators, o->values)
             : ZES_zlxfile30_read_record(o);
    const int c = o->spatial_col_file;
    if (rc == 0 && o->has_layer && o->shape != nullptr && c >= 0 && c < o->num_columns &&
        o->indicators[c] != kZhNull && o->shape->comp != nullptr)
        rc = ZES_feature_uncompress(0, o->shape, o->layer);
    return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZLX_E_NOMEM) : rc;
}
