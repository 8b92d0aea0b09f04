// The row buffers of an export record: the value holders of the columns,
// the shape and XML document they share with the options object, and the
// release of large values between records.
#include <cstring>
#include <ctime>

#include "shapegeom.h"
#include "zelalloc.h"
#include "zellayer.h"
#include "zelrasterapi.h"
#include "zelrow.h"
#include "zelshape.h"
#include "zlxcodec.h"
#include "zlxcodes.h"
#include "zlxfile_handle.h"

namespace {

enum {
    kZbFeatureBytes = 20000,
    kZbPresent = 2,
    kZbAnnotation = 0x200000,
    kZbCad = 0x400000,
    kZbHolderExists = -6,
};

// The bytes of a holder of the type (0: shares the object's own record).
size_t zbHolderBytes(const ZE_COLUMN_DEFW& d, bool* shared) {
    *shared = false;
    const size_t text = (static_cast<size_t>(d.size > 0 ? d.size : 0) + 3) * sizeof(WCHAR);
    switch (d.zel_type) {
    case ZE_INT16_TYPE:
        return sizeof(SHORT);
    case ZE_INT32_TYPE:
    case ZE_FLOAT32_TYPE:
        return 4;
    case ZE_FLOAT64_TYPE:
    case ZE_INT64_TYPE:
        return 8;
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE:
        return text;
    case ZE_BLOB_TYPE:
    case ZE_CLOB_TYPE:
    case ZE_NCLOB_TYPE:
        return sizeof(ZE_BLOB_INFO);
    case ZE_DATE_TYPE:
        return sizeof(struct tm);
    case ZE_UUID_TYPE:
        return 40 * sizeof(WCHAR);
    case ZE_XML_TYPE:
        return sizeof(ZE_XMLDOC);
    case ZE_SHAPE_TYPE:
    case ZE_RASTER_TYPE:
        *shared = true;
        return 0;
    default:
        return 0;
    }
}

// The index of the layer's spatial column among the file's columns.
int zbSpatialIndex(const ZE_ZLXINFO* o) {
    for (SHORT i = 0; i < o->num_columns; ++i)
        if (o->column_defs[i].zel_type == ZE_SHAPE_TYPE)
            return i;
    return -1;
}

} // namespace

int S_attr_data_space_alloc(ZE_ZLXINFO* o) {
    if (o->values == nullptr || o->column_defs == nullptr)
        return ZLX_E_POINTER;
    int result = 0;
    for (SHORT i = 0; i < o->num_columns; ++i) {
        const ZE_COLUMN_DEFW& d = o->column_defs[i];
        if (d.zel_type <= 0 || d.zel_type > ZE_NCLOB_TYPE)
            return ZLX_E_COLUMN_TYPE;
        if (o->values[i] != nullptr) {
            result = kZbHolderExists;
            continue;
        }
        bool shared = false;
        const size_t bytes = zbHolderBytes(d, &shared);
        if (shared) {
            o->values[i] = d.zel_type == ZE_SHAPE_TYPE ? static_cast<void*>(o->shape)
                                                       : static_cast<void*>(o->rasterattr);
            continue;
        }
        o->values[i] = ZES_calloc(1, bytes);
        if (o->values[i] == nullptr)
            return ZLX_E_NOMEM;
    }
    return result;
}

void S_attr_data_space_alter(ZE_ZLXINFO* o, int mode) {
    if (o->values == nullptr || o->column_defs == nullptr)
        return;
    for (SHORT i = 0; i < o->num_columns; ++i) {
        const LONG type = o->column_defs[i].zel_type;
        if (type == ZE_SHAPE_TYPE || type == ZE_RASTER_TYPE)
            continue;
        if (mode == 1 && o->values[i] != nullptr) {
            if (type == ZE_BLOB_TYPE || type == ZE_CLOB_TYPE || type == ZE_NCLOB_TYPE)
                ZES_free(static_cast<ZE_BLOB_INFO*>(o->values[i])->blob_buffer);
            else if (type == ZE_XML_TYPE)
                ZES_free(static_cast<ZE_XMLDOC*>(o->values[i])->data);
            ZES_free(o->values[i]);
        }
        o->values[i] = nullptr;
    }
}

int ZE_zlxfile_alloc_feature(ZE_ZLXINFO* o) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    ZE_zlxfile_print_debug(nullptr, "In ZE_zlxfile_alloc_feature ()... \n");
    const bool had_columns = o->column_defs != nullptr && o->num_columns > 0;
    if (o->num_columns > 0) {
        const size_t n = static_cast<size_t>(o->num_columns);
        if (o->column_defs == nullptr) {
            o->column_defs = static_cast<ZE_COLUMN_DEFW*>(ZES_calloc(n, sizeof(ZE_COLUMN_DEFW)));
            if (o->column_defs == nullptr)
                return ZLX_E_NOMEM;
        }
        if (o->values == nullptr) {
            o->values = static_cast<void**>(ZES_calloc(n, sizeof(void*)));
            if (o->values == nullptr)
                return ZLX_E_NOMEM;
        }
        if (o->indicators == nullptr) {
            o->indicators = static_cast<SHORT*>(ZES_calloc(n, sizeof(SHORT)));
            if (o->indicators == nullptr)
                return ZLX_E_NOMEM;
            for (size_t i = 0; i < n; ++i)
                o->indicators[i] = kZbPresent;
        }
    }
    if (o->has_layer && o->layer != nullptr) {
        if (o->layer->coordref == nullptr && SgCoordRefCreate(&o->layer->coordref) != 0)
            return ZLX_E_NOMEM;
        if (o->shape == nullptr) {
            rc = ZES_shape_create(o->layer->coordref, &o->shape);
            if (rc != 0)
                return ZLX_E_NOMEM;
            const ULONG flags = o->layer->eflags;
            if ((flags & kZbAnnotation) != 0 && ZES_anno_create(&o->shape->anno) != 0)
                return ZLX_E_NOMEM;
            if ((flags & kZbCad) != 0 && ZES_cad_create(&o->shape->cad) != 0)
                return ZLX_E_NOMEM;
            rc =
                ZES_comp_feature_alloc_by_size(o->shape, static_cast<LONG>(flags), kZbFeatureBytes);
            if (rc != 0)
                return ZLX_E_NOMEM;
        }
        if (o->spatial_col_file < 0)
            o->spatial_col_file = zbSpatialIndex(o);
    }
    if (o->has_raster && o->rasterattr == nullptr) {
        // The raster column's holder is the object's raster value, with a
        // tile record for writing.
        if (o->rascol != nullptr && o->rascol->coordref == nullptr &&
            SgCoordRefCreate(&o->rascol->coordref) != 0)
            return ZLX_E_NOMEM;
        auto* a = static_cast<ZE_RASTERATTR*>(ZES_calloc(1, sizeof(ZE_RASTERATTR)));
        if (a == nullptr)
            return ZLX_E_NOMEM;
        const bool reading = ZES_zlxfile_XDR_is_decode(o) != 0;
        rc = ZES_initialize_rasterattr(a, reading ? 1 : 0);
        if (rc != 0) {
            ZES_free(a);
            return rc;
        }
        if (reading)
            a->import_mode = 1;
        o->rasterattr = a;
        if (o->tile == nullptr) {
            o->tile = static_cast<ZE_RASTILEINFO*>(ZES_calloc(1, sizeof(ZE_RASTILEINFO)));
            if (o->tile == nullptr)
                return ZLX_E_NOMEM;
            ZES_initialize_rastileinfo(o->tile);
        }
    }
    if (o->has_xml && o->xmldoc == nullptr) {
        // The XML column's holder is the object's document.
        for (SHORT i = 0; o->values != nullptr && i < o->num_columns; ++i)
            if (o->column_defs[i].zel_type == ZE_XML_TYPE && o->values[i] == nullptr) {
                o->values[i] = ZES_calloc(1, sizeof(ZE_XMLDOC));
                if (o->values[i] == nullptr)
                    return ZLX_E_NOMEM;
                o->xmldoc = static_cast<ZE_XMLDOC*>(o->values[i]);
                break;
            }
    }
    if (had_columns) {
        rc = S_attr_data_space_alloc(o);
        if (rc == kZbHolderExists)
            rc = 0;
    }
    return rc;
}

int ZE_zlxfile_free_blob_buffers(ZE_ZLXINFO* o) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (o->values == nullptr || o->column_defs == nullptr)
        return 0;
    for (SHORT i = 0; i < o->num_columns; ++i) {
        const LONG type = o->column_defs[i].zel_type;
        if (o->values[i] == nullptr ||
            (type != ZE_BLOB_TYPE && type != ZE_CLOB_TYPE && type != ZE_NCLOB_TYPE))
            continue;
        auto* b = static_cast<ZE_BLOB_INFO*>(o->values[i]);
        ZES_free(b->blob_buffer);
        b->blob_buffer = nullptr;
        b->blob_length = 0;
    }
    return 0;
}
