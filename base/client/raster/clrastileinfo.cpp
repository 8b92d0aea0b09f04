// Raster tile descriptions: one tile of one band (band id, pixel-type word,
// row, column, level) and the pixel data it points at but does not own.
#include "clrasrec_int.h"
#include "zelalloc.h"
#include "zelrasterapi.h"

namespace {

const char kRtTag[4] = {'T', 'i', 'E', 0};
const char kRtFreedTag[4] = {'e', 'I', 't', 0};

int rtOk(const ZE_RASTILEINFO* t) {
    return clrasrec::enter([&] { return ZES_rastertile_info_ok(t); });
}

template <class T> int rtOut(const ZE_RASTILEINFO* t, const T* out) {
    const int rc = rtOk(t);
    return rc != 0 ? rc : out == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0;
}

} // namespace

int ZES_rastertile_info_ok(const ZE_RASTILEINFO* t) {
    return t != nullptr && std::memcmp(t->tag, kRtTag, 4) == 0
               ? 0
               : static_cast<int>(ZE_RASTILEINFO_NOT_INIT);
}

void ZES_initialize_rastileinfo(ZE_RASTILEINFO* t) {
    std::memset(t, 0, sizeof *t);
    std::memcpy(t->tag, kRtTag, 4);
}

int ZE_rastileinfo_create_API(ZE_RASTILEINFO** out) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    const int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    auto* t = static_cast<ZE_RASTILEINFO*>(ZES_calloc(1, sizeof(ZE_RASTILEINFO)));
    if (t == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_initialize_rastileinfo(t);
    *out = t;
    return 0;
}

void ZE_rastileinfo_free_API(ZE_RASTILEINFO* t) {
    if (t == nullptr)
        return;
    std::memcpy(t->tag, kRtFreedTag, 4);
    ZES_free(t);
}

int ZE_rastileinfo_get_band_id_API(const ZE_RASTILEINFO* t, LONG* id) {
    const int rc = rtOut(t, id);
    if (rc == 0)
        *id = t->band_id;
    return rc;
}

int ZE_rastileinfo_set_band_id_API(ZE_RASTILEINFO* t, LONG id) {
    int rc = rtOk(t);
    if (rc == 0 && id < 0)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0)
        t->band_id = id;
    return rc;
}

int ZE_rastileinfo_get_rowcol_API(const ZE_RASTILEINFO* t, LONG* row, LONG* column) {
    int rc = rtOut(t, row);
    if (rc == 0 && column == nullptr)
        rc = ZE_INVALID_POINTER;
    if (rc == 0) {
        *row = t->row;
        *column = t->column;
    }
    return rc;
}

int ZE_rastileinfo_set_rowcol_API(ZE_RASTILEINFO* t, LONG row, LONG column) {
    int rc = rtOk(t);
    if (rc == 0 && (row <= 0 || column <= 0))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0) {
        t->row = row;
        t->column = column;
    }
    return rc;
}

int ZE_rastileinfo_get_level_API(const ZE_RASTILEINFO* t, LONG* level) {
    const int rc = rtOut(t, level);
    if (rc == 0)
        *level = t->level;
    return rc;
}

int ZE_rastileinfo_set_level_API(ZE_RASTILEINFO* t, LONG level) {
    int rc = rtOk(t);
    if (rc == 0 && level < 0)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0)
        t->level = level;
    return rc;
}

int ZE_rastileinfo_get_pixel_data_API(const ZE_RASTILEINFO* t, void** pixels, LONG* length) {
    int rc = rtOut(t, pixels);
    if (rc == 0 && length == nullptr)
        rc = ZE_INVALID_POINTER;
    if (rc == 0) {
        *length = t->length;
        *pixels = t->length != 0 ? t->pixels : nullptr;
    }
    return rc;
}

int ZE_rastileinfo_set_pixel_data_API(ZE_RASTILEINFO* t, void* pixels, LONG length) {
    int rc = rtOk(t);
    if (rc == 0 && pixels == nullptr)
        rc = ZE_INVALID_POINTER;
    if (rc == 0 && length <= 0)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0) {
        t->pixels = pixels;
        t->length = length;
    }
    return rc;
}
