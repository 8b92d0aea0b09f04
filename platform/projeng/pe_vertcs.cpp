// Vertical coordinate systems: heights and depths by code or text.
#include <cstring>
#include <memory>
#include <string>

#include "pe_internal.h"

using namespace projeng;

namespace {

// Vertical systems are built from a database code or from WKT text, and both routes end in one
// builder that fills a handle with code, name, text and axis unit factor. The accessors then read
// those stored fields without asking the engine again. Work that may throw runs inside a guard
// that turns an exception into a fallback value, so none crosses the C boundary.
template <class F> auto peVcsGuarded(F f, decltype(f()) fallback) noexcept -> decltype(f()) {
    try {
        return f();
    } catch (...) {
        return fallback;
    }
}

bool peIsVertCs(const pe_object* o) {
    return isKind(o, Kind::VertCs);
}

// A handle of an engine vertical system; null for any other object.
pe_object* peVcsBuild(PJ_CONTEXT* ctx, PJ* crs, int code) {
    if (!crs || proj_get_type(crs) != PJ_TYPE_VERTICAL_CRS)
        return nullptr;
    const char* wkt = proj_as_wkt(ctx, crs, kPrjFileWkt, nullptr);
    // An empty result counts as a failure too, so the second WKT1 dialect is tried before the text
    // is left empty.
    if (!wkt || !*wkt)
        wkt = proj_as_wkt(ctx, crs, PJ_WKT1_GDAL, nullptr);
    auto o = std::make_unique<pe_object>(Kind::VertCs);
    // The text route passes -1, so its code comes from the engine; a factory code such as 5703 is
    // kept as given.
    o->code = code > 0 ? code : engineCode(ctx, crs);
    const char* name = proj_get_name(crs);
    o->name = name ? name : "";
    // Copied here because PROJ owns the string and the caller's PjPtr destroys crs soon after.
    o->text = wkt ? wkt : "";
    o->value = 1.0;
    PjPtr cs(proj_crs_get_coordinate_system(ctx, crs));
    // Starting at 0 keeps the 1.0 default unless the axis reports a positive factor, for example
    // 0.3048 for a foot.
    double factor = 0;
    if (cs &&
        proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, nullptr, &factor, nullptr,
                              nullptr, nullptr) &&
        factor > 0)
        o->value = factor;
    return o.release();
}

} // namespace

extern "C" {

PE_VERTCS pe_factory_vertcs(int code) {
    return peVcsGuarded(
        [&]() -> pe_object* {
            if (code <= 0)
                return nullptr;
            PJ_CONTEXT* ctx = threadContext();
            if (!ctx)
                return nullptr;
            PjPtr p(fromDatabase(ctx, code, PJ_CATEGORY_CRS));
            return peVcsBuild(ctx, p.get(), code);
        },
        nullptr);
}

PE_VERTCS pe_vertcs_from_string(const char* text) {
    return peVcsGuarded(
        [&]() -> pe_object* {
            if (!text)
                return nullptr;
            // Scanning one byte past the limit tells an overlong text from one of exactly
            // kMaxTextLen, without reading further.
            size_t len = strnlen(text, kMaxTextLen + 1);
            if (len == 0 || len > kMaxTextLen || !shallowEnough(text, len))
                return nullptr;
            PJ_CONTEXT* ctx = threadContext();
            if (!ctx)
                return nullptr;
            const char* options[] = {"STRICT=NO", nullptr};
            PjPtr p(proj_create_from_wkt(ctx, text, options, nullptr, nullptr));
            return peVcsBuild(ctx, p.get(), -1);
        },
        nullptr);
}

PE_VERTCS pe_vertcs_clone(PE_VERTCS vcs) {
    if (!peIsVertCs(vcs))
        return nullptr;
    return peVcsGuarded(
        [&]() -> pe_object* {
            auto c = std::make_unique<pe_object>(Kind::VertCs);
            c->code = vcs->code;
            c->name = vcs->name;
            c->text = vcs->text;
            c->value = vcs->value;
            return c.release();
        },
        nullptr);
}

void pe_vertcs_del(PE_VERTCS vcs) {
    // Handles belonging to a parent are left for that parent to free.
    if (!peIsVertCs(vcs) || vcs->part)
        return;
    vcs->magic = 0;
    delete vcs;
}

int pe_vertcs_p(PE_OBJECT obj) {
    return peIsVertCs(obj) ? 1 : 0;
}

int pe_vertcs_to_string(PE_VERTCS vcs, char* buf) {
    return textOut(vcs, peIsVertCs(vcs), buf);
}

char* pe_vertcs_name(PE_VERTCS vcs, char* buf) {
    return nameOut(vcs, peIsVertCs(vcs), buf);
}

double pe_vertcs_unit_factor(PE_VERTCS vcs) {
    return peIsVertCs(vcs) ? vcs->value : 0.0;
}

} // extern "C"
