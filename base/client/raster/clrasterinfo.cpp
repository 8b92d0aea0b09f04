// Raster descriptions in client memory: a raster's id (the server's), its
// raster column id and a description.
#include "clnarrow_record.h"
#include "clrasrec_int.h"
#include "zelalloc.h"
#include "zelrasterapi.h"

namespace {

const char kRiTag[4] = {'R', 'a', 'T', 0};
const char kRiFreedTag[4] = {'t', 'A', 'r', 0};

int riOk(const ZE_RASTERINFO* r) {
    return clrasrec::enter([&] { return ZES_raster_info_ok(r); });
}

template <class T> int riOut(const ZE_RASTERINFO* r, const T* out) {
    const int rc = riOk(r);
    return rc != 0 ? rc : out == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0;
}

} // namespace

int ZES_raster_info_ok(const ZE_RASTERINFO* r) {
    return r != nullptr && std::memcmp(r->tag, kRiTag, 4) == 0
               ? 0
               : static_cast<int>(ZE_RASTERINFO_NOT_INIT);
}

void ZES_initialize_rasterinfo(ZE_RASTERINFO* r) {
    std::memset(r, 0, sizeof *r);
    std::memcpy(r->tag, kRiTag, 4);
}

int ZE_rasterinfo_create_API(ZE_RASTERINFO** out) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    const int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    auto* r = static_cast<ZE_RASTERINFO*>(ZES_calloc(1, sizeof(ZE_RASTERINFO)));
    if (r == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_initialize_rasterinfo(r);
    *out = r;
    return 0;
}

void ZE_rasterinfo_free_API(ZE_RASTERINFO* r) {
    if (r == nullptr)
        return;
    std::memcpy(r->tag, kRiFreedTag, 4);
    ZES_free(r);
}

int ZE_rasterinfo_duplicate_API(const ZE_RASTERINFO* src, ZE_RASTERINFO* tgt) {
    int rc = riOk(src);
    if (rc == 0)
        rc = ZES_raster_info_ok(tgt);
    if (rc == 0 && src != tgt)
        *tgt = *src;
    return rc;
}

int ZE_rasterinfo_get_raster_id_API(const ZE_RASTERINFO* r, LONG* id) {
    const int rc = riOut(r, id);
    if (rc == 0)
        *id = r->raster_id;
    return rc;
}

int ZE_rasterinfo_get_rascol_id_API(const ZE_RASTERINFO* r, LONG* id) {
    const int rc = riOut(r, id);
    if (rc == 0)
        *id = r->column_id;
    return rc;
}

int ZE_rasterinfo_set_rascol_id_API(ZE_RASTERINFO* r, LONG id) {
    int rc = riOk(r);
    if (rc == 0 && id <= 0)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0)
        r->column_id = id;
    return rc;
}

int ZE_rasterinfo_get_descriptionW_API(const ZE_RASTERINFO* r, WCHAR* text) {
    const int rc = riOut(r, text);
    if (rc == 0)
        clrasrec::copyOut(text, r->description);
    return rc;
}

int ZE_rasterinfo_set_descriptionW_API(ZE_RASTERINFO* r, const WCHAR* text) {
    const int rc = riOk(r);
    return rc != 0 ? rc : clrasrec::copyIn(r->description, text, 0);
}

int ZE_rasterinfo_get_description_API(const ZE_RASTERINFO* r, CHAR* text) {
    return clnarrow::get(text, ZE_RASTER_DESCRIPTION_LEN,
                         [&](WCHAR* wide) { return ZE_rasterinfo_get_descriptionW(r, wide); });
}

int ZE_rasterinfo_set_description_API(ZE_RASTERINFO* r, const CHAR* text) {
    return clnarrow::set(text, 0, ZE_RASTER_DESCRIPTION_LEN, false, [&](const WCHAR* wide) {
        return ZE_rasterinfo_set_descriptionW(r, wide);
    });
}
