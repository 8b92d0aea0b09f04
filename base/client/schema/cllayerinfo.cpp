// Layer descriptions: the record's set-up, copy and free, and each of its
// properties read and set. Everything here is local to the record.
#include <cstring>
#include <ctime>

#include "cllayer.h"
#include "zelalloc.h"
#include "zelcheck.h"
#include "zelerror.h"
#include "zelshapeapi.h"
#include "zelwstr.h"

namespace {

const char kLayerTag[4] = {'L', 'a', 'Y', 0};
const char kFreedTag[4] = {'y', 'A', 'l', 0};

int liMap(int rc) {
    return rc == 0 ? 0 : ZES_map_shape_error_to_client(rc);
}

// The two checks every call begins with.
int liEnter(const _ZE_LayerRecord* l) {
    int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_layer_info_ok(l);
}

template <class F> int liCall(ZE_LAYERINFO l, F f) {
    int rc = liEnter(l);
    return rc != 0 ? rc : f(*l);
}

// A predicate: 1 or 0, 0 when a check fails.
template <class F> int liIs(ZE_LAYERINFO l, F f) {
    return liEnter(l) == 0 && f(*l) ? 1 : 0;
}

// A boolean setter of one bit of a flag word.
int liSetBit(ZE_LAYERINFO l, BOOL value, ULONG _ZE_LayerRecord::*word, ULONG bit) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        if (value != 0 && value != 1)
            return static_cast<int>(ZE_INVALID_PARAM_VALUE);
        if (value)
            r.*word |= bit;
        else
            r.*word &= ~bit;
        return 0;
    });
}

// A stored time as local calendar time; nothing set gives a zeroed one.
void liDate(LONG stored, struct tm* out) {
    std::memset(out, 0, sizeof *out);
    if (stored <= 0)
        return;
    time_t t = stored;
    localtime_r(&t, out);
}

bool liActive(ZE_COORDREF ref) {
    return ref != nullptr && ZES_coordref_is_active(ref) == 1;
}

// The layer's precision follows its coordinate reference's.
int liFollowPrecision(_ZE_LayerRecord& r, ZE_COORDREF ref) {
    int32_t precision = 0;
    int rc = SgCoordRefGetPrecision(ref, &precision);
    if (rc != 0)
        return liMap(rc);
    if (precision == 0) {
        r.eflags &= ~static_cast<ULONG>(ZE_LAYER_HIGH_PRECISION);
        r.layer_flags |= ZE_LAYER_PRECISION_DEFAULT;
    } else if (precision == 32) {
        r.eflags &= ~static_cast<ULONG>(ZE_LAYER_HIGH_PRECISION);
        r.layer_flags &= ~static_cast<ULONG>(ZE_LAYER_PRECISION_DEFAULT);
    } else if (precision == 64) {
        r.eflags |= ZE_LAYER_HIGH_PRECISION;
        r.layer_flags &= ~static_cast<ULONG>(ZE_LAYER_PRECISION_DEFAULT);
    }
    return 0;
}

// The grid slots stored after their check: positive sizes against the
// layer's reference, else the kinds none, automatic and R-tree.
int liSetGrid(_ZE_LayerRecord& r, LFLOAT g1, LFLOAT g2, LFLOAT g3) {
    if (g1 > 0) {
        int rc = ZES_verify_grid_sizes(r.coordref, g1, g2, g3);
        if (rc != 0)
            return rc;
    } else if (g1 != 0 && g1 != -1 && g1 != -2) {
        return ZE_INDEX_TYPE;
    }
    r.grid[0] = g1;
    r.grid[1] = g2;
    r.grid[2] = g3;
    return 0;
}

size_t liLen(const WCHAR* s, size_t max) {
    size_t n = 0;
    while (n <= max && s[n] != 0)
        ++n;
    return n;
}

void liCopy(WCHAR* to, const WCHAR* from, size_t units) {
    std::memset(to, 0, units * sizeof(WCHAR));
    ZES_wstrncpy(to, from, static_cast<int>(units) - 1);
}

} // namespace

int ZES_initialize_layerinfo(_ZE_LayerRecord* l) {
    if (l == nullptr)
        return ZE_INVALID_POINTER;
    if (ZES_layer_info_ok(l) == 0) {
        // A valid record owns both its references.
        if (l->coordref != nullptr)
            SgCoordRefFree(l->coordref);
        if (l->secondary_coordref != nullptr)
            SgCoordRefFree(l->secondary_coordref);
        l->coordref = nullptr;
    }
    l->envelope.minx = l->envelope.miny = ZE_LAYER_EMPTY_MIN;
    l->envelope.maxx = l->envelope.maxy = ZE_LAYER_EMPTY_MAX;
    l->zmextent.zmin = l->zmextent.mmin = ZE_LAYER_EMPTY_MIN;
    l->zmextent.zmax = l->zmextent.mmax = ZE_LAYER_EMPTY_MAX;
    l->minimum_id = 1;
    l->grid[0] = l->grid[1] = l->grid[2] = 0;
    l->layer_flags |= ZE_LAYER_PRECISION_DEFAULT;
    l->secondary_coordref = nullptr;
    ZE_COORDREF ref = nullptr;
    int rc = SgCoordRefCreate(&ref);
    if (rc != 0)
        return liMap(rc);
    l->coordref = ref;
    std::memcpy(l->tag, kLayerTag, 4);
    return 0;
}

int ZE_layerinfo_create_API(ZE_COORDREF coordref, ZE_LAYERINFO* layer) {
    if (layer != nullptr)
        *layer = nullptr;
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (layer == nullptr)
        return ZE_INVALID_POINTER;
    if (coordref != nullptr && !liActive(coordref))
        return ZE_INVALID_COORDREF;
    auto* r = static_cast<_ZE_LayerRecord*>(ZES_calloc(1, sizeof(_ZE_LayerRecord)));
    if (r == nullptr)
        return ZE_OUT_OF_CLMEM;
    *layer = r;
    rc = ZES_initialize_layerinfo(r);
    if (rc != 0 || coordref == nullptr)
        return rc;
    rc = SgCoordRefDuplicate(coordref, r->coordref);
    if (rc != 0)
        return liMap(rc);
    return liFollowPrecision(*r, coordref);
}

int ZE_layerinfo_duplicate_API(ZE_LAYERINFO src, ZE_LAYERINFO tgt) {
    int rc = liEnter(src);
    if (rc == 0)
        rc = ZES_layer_info_ok(tgt);
    if (rc != 0)
        return rc;
    // The target gets copies of both references and lets its old ones go:
    // no two records ever share a reference.
    ZE_COORDREF ref = nullptr, secondary = nullptr;
    rc = SgCoordRefCreate(&ref);
    if (rc == 0)
        rc = SgCoordRefDuplicate(src->coordref, ref);
    if (rc == 0 && src->secondary_coordref != nullptr && (rc = SgCoordRefCreate(&secondary)) == 0)
        rc = SgCoordRefDuplicate(src->secondary_coordref, secondary);
    if (rc != 0) {
        if (ref != nullptr)
            SgCoordRefFree(ref);
        if (secondary != nullptr)
            SgCoordRefFree(secondary);
        return liMap(rc);
    }
    if (tgt->coordref != nullptr)
        SgCoordRefFree(tgt->coordref);
    if (tgt->secondary_coordref != nullptr)
        SgCoordRefFree(tgt->secondary_coordref);
    std::memcpy(tgt, src, sizeof *tgt);
    tgt->coordref = ref;
    tgt->secondary_coordref = secondary;
    return 0;
}

void ZE_layerinfo_free_API(ZE_LAYERINFO layer) {
    if (layer == nullptr)
        return;
    if (layer->coordref != nullptr)
        SgCoordRefFree(layer->coordref);
    if (layer->secondary_coordref != nullptr)
        SgCoordRefFree(layer->secondary_coordref);
    layer->coordref = nullptr;
    layer->secondary_coordref = nullptr;
    std::memcpy(layer->tag, kFreedTag, 4);
    ZES_free(layer);
}

// ---- Accessors --------------------------------------------------------------------------

#define LI_OUT(ptr)                                                                                \
    if ((ptr) == nullptr)                                                                          \
    return static_cast<int>(ZE_INVALID_POINTER)

int ZE_layerinfo_get_id_API(ZE_LAYERINFO l, LONG* id) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(id);
        *id = r.layer_id;
        return 0;
    });
}

int ZE_layerinfo_get_access_API(ZE_LAYERINFO l, LONG* privileges) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(privileges);
        *privileges = r.privileges;
        return 0;
    });
}

int ZE_layerinfo_get_minimum_id_API(ZE_LAYERINFO l, ULONG* minimum_id) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(minimum_id);
        *minimum_id = r.minimum_id;
        return 0;
    });
}

int ZE_layerinfo_set_minimum_id_API(ZE_LAYERINFO l, ULONG minimum_id) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        if (minimum_id == 0)
            return static_cast<int>(ZE_INVALID_PARAM_VALUE);
        r.minimum_id = minimum_id;
        return 0;
    });
}

int ZE_layerinfo_get_array_size_API(ZE_LAYERINFO l, LONG* size, struct tm* date) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(size);
        LI_OUT(date);
        *size = r.optimal_array_size;
        liDate(r.last_calculated_date, date);
        return 0;
    });
}

int ZE_layerinfo_set_array_size_API(ZE_LAYERINFO l, LONG size) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        if (size < 0)
            return static_cast<int>(ZE_INVALID_PARAM_VALUE);
        r.optimal_array_size = size;
        return 0;
    });
}

int ZE_layerinfo_get_creation_date_API(ZE_LAYERINFO l, struct tm* date) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(date);
        liDate(r.creation_date, date);
        return 0;
    });
}

int ZE_layerinfo_get_descriptionW_API(ZE_LAYERINFO l, WCHAR* description) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(description);
        liCopy(description, r.description, ZE_LAYER_DESCRIPTION_LEN);
        return 0;
    });
}

int ZE_layerinfo_set_descriptionW_API(ZE_LAYERINFO l, const WCHAR* description) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(description);
        if (liLen(description, ZE_LAYER_DESCRIPTION_LEN) >= ZE_LAYER_DESCRIPTION_LEN)
            return static_cast<int>(ZE_INVALID_PARAM_VALUE);
        liCopy(r.description, description, ZE_LAYER_DESCRIPTION_LEN);
        return 0;
    });
}

int ZE_layerinfo_get_creation_keywordW_API(ZE_LAYERINFO l, WCHAR* keyword) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(keyword);
        liCopy(keyword, r.config_keyword, ZE_LAYER_NAME_LEN);
        return 0;
    });
}

int ZE_layerinfo_set_creation_keywordW_API(ZE_LAYERINFO l, const WCHAR* keyword) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(keyword);
        if (liLen(keyword, ZE_LAYER_NAME_LEN) >= ZE_LAYER_NAME_LEN)
            return static_cast<int>(ZE_INVALID_LAYER_KEYWORD);
        liCopy(r.config_keyword, keyword, ZE_LAYER_NAME_LEN);
        return 0;
    });
}

int ZE_layerinfo_get_envelope_API(ZE_LAYERINFO l, ZE_ENVELOPE* envelope) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(envelope);
        *envelope = r.envelope;
        return 0;
    });
}

int ZE_layerinfo_set_envelope_API(ZE_LAYERINFO l, const ZE_ENVELOPE* envelope) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(envelope);
        r.envelope = *envelope;
        return 0;
    });
}

int ZE_layerinfo_get_Zrange_API(ZE_LAYERINFO l, LFLOAT* zmin, LFLOAT* zmax) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(zmin);
        LI_OUT(zmax);
        *zmin = r.zmextent.zmin;
        *zmax = r.zmextent.zmax;
        return 0;
    });
}

int ZE_layerinfo_set_Zrange_API(ZE_LAYERINFO l, LFLOAT zmin, LFLOAT zmax) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        // A range whose maximum is below its minimum (or not a number) is
        // not stored.
        if (zmin <= zmax) {
            r.zmextent.zmin = zmin;
            r.zmextent.zmax = zmax;
        }
        return 0;
    });
}

int ZE_layerinfo_get_Mrange_API(ZE_LAYERINFO l, LFLOAT* mmin, LFLOAT* mmax) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(mmin);
        LI_OUT(mmax);
        *mmin = r.zmextent.mmin;
        *mmax = r.zmextent.mmax;
        return 0;
    });
}

int ZE_layerinfo_set_Mrange_API(ZE_LAYERINFO l, LFLOAT mmin, LFLOAT mmax) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        if (mmin <= mmax) {
            r.zmextent.mmin = mmin;
            r.zmextent.mmax = mmax;
        }
        return 0;
    });
}

int ZE_layerinfo_get_grid_sizes_API(ZE_LAYERINFO l, LFLOAT* g1, LFLOAT* g2, LFLOAT* g3) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(g1);
        LI_OUT(g2);
        LI_OUT(g3);
        *g1 = r.grid[0];
        *g2 = r.grid[1];
        *g3 = r.grid[2];
        return 0;
    });
}

int ZE_layerinfo_set_grid_sizes_API(ZE_LAYERINFO l, LFLOAT g1, LFLOAT g2, LFLOAT g3) {
    return liCall(l, [&](_ZE_LayerRecord& r) { return liSetGrid(r, g1, g2, g3); });
}

int ZE_layerinfo_get_spatial_index_API(ZE_LAYERINFO l, LONG* kind, LFLOAT* p1, LFLOAT* p2,
                                       LFLOAT* p3) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(kind);
        LI_OUT(p1);
        LI_OUT(p2);
        LI_OUT(p3);
        int rc = ZES_layerinfo_get_spatial_index(&r, kind, p1, p2, p3, 0);
        if (rc != 0) {
            *kind = ZE_SPATIALINDEX_INVALID;
            *p1 = *p2 = *p3 = 0;
            return static_cast<int>(ZE_INDEX_TYPE);
        }
        return 0;
    });
}

int ZE_layerinfo_set_spatial_index_API(ZE_LAYERINFO l, LONG kind, LFLOAT p1, LFLOAT p2, LFLOAT p3) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        if (kind < ZE_SPATIALINDEX_HYBRID || kind > ZE_SPATIALINDEX_GRID)
            return static_cast<int>(ZE_INDEX_TYPE);
        LFLOAT g[3] = {0, 0, 0};
        int rc = ZES_spatial_index_params_to_array(kind, p1, p2, p3, &g[0], &g[1], &g[2]);
        return rc != 0 ? static_cast<int>(ZE_INDEX_TYPE) : liSetGrid(r, g[0], g[1], g[2]);
    });
}

int ZE_layerinfo_get_shape_types_API(ZE_LAYERINFO l, LONG* types) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(types);
        *types = static_cast<LONG>(r.eflags & ZE_LAYER_SHAPE_TYPES);
        return 0;
    });
}

int ZE_layerinfo_set_shape_types_API(ZE_LAYERINFO l, LONG types) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        const ULONG t = static_cast<ULONG>(types);
        if ((t & ~static_cast<ULONG>(ZE_LAYER_SHAPE_TYPES)) != 0 || (t & ZE_LAYER_SHAPE_BASIC) == 0)
            return static_cast<int>(ZE_INVALID_ENTITY_TYPE_MASK);
        r.eflags = (r.eflags & ~static_cast<ULONG>(ZE_LAYER_SHAPE_TYPES)) | t;
        return 0;
    });
}

int ZE_layerinfo_get_storage_type_API(ZE_LAYERINFO l, LONG* storage) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(storage);
        for (ULONG bit = ZE_LAYER_STORAGE_BINARY; bit <= ZE_LAYER_STORAGE_LOB; bit <<= 1)
            if ((r.eflags & bit) != 0) {
                *storage = static_cast<LONG>(bit);
                return 0;
            }
        return static_cast<int>(ZE_INVALID_LAYER_STORAGE);
    });
}

int ZE_layerinfo_set_storage_type_API(ZE_LAYERINFO l, LONG storage) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        const ULONG s = static_cast<ULONG>(storage);
        if ((s & ~static_cast<ULONG>(ZE_LAYER_STORAGE_MASK)) != 0 || s == 0 || (s & (s - 1)) != 0)
            return static_cast<int>(ZE_INVALID_LAYER_STORAGE);
        r.eflags = (r.eflags & ~static_cast<ULONG>(ZE_LAYER_STORAGE_MASK)) | s;
        return 0;
    });
}

int ZE_layerinfo_get_vlbtype_API(ZE_LAYERINFO l, UCHAR* vlbtype) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(vlbtype);
        *vlbtype = static_cast<UCHAR>((r.eflags >> 8) & 0xFF);
        return 0;
    });
}

int ZE_layerinfo_set_vlbtype_API(ZE_LAYERINFO l, UCHAR vlbtype) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        if (vlbtype > 1)
            return static_cast<int>(ZE_INVALID_PARAM_VALUE);
        r.eflags = (r.eflags & ~0xFF00u) | (static_cast<ULONG>(vlbtype) << 8);
        return 0;
    });
}

// The table text: "database:" (a database reported with a leading blank)
// or "database.", then "owner." (unless empty or blank-led), then the table.
int ZE_layerinfo_get_spatial_columnW_API(ZE_LAYERINFO l, WCHAR* table, WCHAR* column) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(table);
        LI_OUT(column);
        liCopy(column, r.spatial_column, ZE_LAYER_NAME_LEN);
        WCHAR out[ZE_LAYER_QUALIFIED_UNITS] = {0};
        size_t n = 0;
        auto put = [&](const WCHAR* s, size_t max) {
            for (size_t i = 0; i < max && s[i] != 0 && n + 1 < ZE_LAYER_QUALIFIED_UNITS; ++i)
                out[n++] = s[i];
        };
        const WCHAR dot[] = u".", colon[] = u":";
        if (r.database[0] != 0) {
            if (r.database[0] == u' ') {
                put(r.database + 1, ZE_LAYER_NAME_LEN - 1);
                put(colon, 1);
            } else {
                put(r.database, ZE_LAYER_NAME_LEN);
                put(dot, 1);
            }
        }
        if (r.owner[0] != 0 && r.owner[0] != u' ') {
            put(r.owner, ZE_LAYER_NAME_LEN);
            put(dot, 1);
        }
        put(r.table, ZE_LAYER_TABLE_LEN);
        std::memcpy(table, out, (n + 1) * sizeof(WCHAR));
        return 0;
    });
}

int ZE_layerinfo_set_spatial_columnW_API(ZE_LAYERINFO l, const WCHAR* table, const WCHAR* column) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        LI_OUT(table);
        LI_OUT(column);
        size_t nc = liLen(column, ZE_LAYER_NAME_LEN), nt = liLen(table, ZE_LAYER_TABLE_LEN);
        // The record keeps a table text of up to 159 units and a column of
        // up to 31: longer ones are refused rather than cut.
        if (nc == 0 || nc >= ZE_LAYER_NAME_LEN || nt == 0 || nt >= ZE_LAYER_TABLE_LEN)
            return static_cast<int>(ZE_INVALID_PARAM_VALUE);
        if (ZES_wstrcasecmp(table, column) == 0)
            return static_cast<int>(ZE_INVALID_SPATIAL_COLUMN);
        liCopy(r.table, table, ZE_LAYER_TABLE_LEN);
        liCopy(r.spatial_column, column, ZE_LAYER_NAME_LEN);
        return 0;
    });
}

int ZE_layerinfo_get_coordref_API(ZE_LAYERINFO l, ZE_COORDREF coordref) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        if (!liActive(coordref))
            return static_cast<int>(ZE_INVALID_COORDREF);
        return liMap(SgCoordRefDuplicate(r.coordref, coordref));
    });
}

int ZE_layerinfo_set_coordref_API(ZE_LAYERINFO l, ZE_COORDREF coordref) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        if (!liActive(coordref))
            return static_cast<int>(ZE_INVALID_COORDREF);
        if (r.grid[0] > 0) {
            int rc = ZES_verify_grid_sizes(coordref, r.grid[0], r.grid[1], r.grid[2]);
            if (rc != 0)
                return rc;
        }
        int rc = SgCoordRefDuplicate(coordref, r.coordref);
        return rc != 0 ? liMap(rc) : liFollowPrecision(r, r.coordref);
    });
}

int ZE_layerinfo_get_secondary_coordref_API(ZE_LAYERINFO l, ZE_COORDREF coordref) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        if (!liActive(coordref))
            return static_cast<int>(ZE_INVALID_COORDREF);
        if ((r.layer_flags & ZE_LAYER_PRECISION_MIXED) == 0 || r.secondary_coordref == nullptr)
            return static_cast<int>(ZE_NO_COORDREF);
        return liMap(SgCoordRefDuplicate(r.secondary_coordref, coordref));
    });
}

int ZE_layerinfo_set_high_precision_API(ZE_CONNECTION, ZE_LAYERINFO l, ZE_COORDREF coordref) {
    return liCall(l, [&](_ZE_LayerRecord& r) {
        if (!liActive(coordref))
            return static_cast<int>(ZE_INVALID_COORDREF);
        if ((r.eflags & ZE_LAYER_HIGH_PRECISION) != 0 ||
            (r.layer_flags & (ZE_LAYER_PRECISION_DEFAULT | ZE_LAYER_PRECISION_MIXED)) != 0)
            return static_cast<int>(ZE_COORDREF_PRECISION);
        int32_t mine = 0, given = 0;
        int rc = SgCoordRefGetPrecision(r.coordref, &mine);
        if (rc == 0)
            rc = SgCoordRefGetPrecision(coordref, &given);
        if (rc != 0)
            return liMap(rc);
        if (mine != 32 || given != 64 || r.secondary_coordref != nullptr)
            return static_cast<int>(ZE_COORDREF_PRECISION);
        // The high reference must be able to stand in for the layer's.
        rc = SgCoordrefHighBasicCompatible(r.coordref, coordref);
        if (rc != 0)
            return liMap(rc);
        if ((r.eflags &
             (ZE_LAYER_STORAGE_BINARY | ZE_LAYER_STORAGE_EXTERNAL | ZE_LAYER_STORAGE_LOB)) == 0)
            return static_cast<int>(ZE_INVALID_LAYER_STORAGE);
        ZE_COORDREF high = nullptr;
        rc = SgCoordRefCreate(&high);
        if (rc == 0 && (rc = SgCoordRefDuplicate(coordref, high)) == 0)
            rc = SgCoordRefSetSrId(high, 0);
        if (rc != 0) {
            if (high != nullptr)
                SgCoordRefFree(high);
            return liMap(rc);
        }
        r.secondary_coordref = r.coordref;
        r.coordref = high;
        r.layer_flags |= ZE_LAYER_PRECISION_MIXED;
        r.eflags |= ZE_LAYER_HIGH_PRECISION;
        return 0;
    });
}

// ---- Predicates and boolean setters ---------------------------------------------------------

namespace {
bool liEflag(const _ZE_LayerRecord& r, ULONG bit) {
    return (r.eflags & bit) != 0;
}
} // namespace

#define LI_PREDICATE(name, expr)                                                                   \
    int name(ZE_LAYERINFO l) {                                                                     \
        return liIs(l, [&](const _ZE_LayerRecord& r) { return (expr); });                          \
    }
LI_PREDICATE(ZE_layerinfo_is_3D_API, liEflag(r, ZE_LAYER_3D))
LI_PREDICATE(ZE_layerinfo_is_measured_API, liEflag(r, ZE_LAYER_MEASURED))
LI_PREDICATE(ZE_layerinfo_is_in_load_mode_API, liEflag(r, ZE_LAYER_LOAD_MODE))
LI_PREDICATE(ZE_layerinfo_has_anno_API, liEflag(r, ZE_LAYER_ANNO))
LI_PREDICATE(ZE_layerinfo_has_cad_API, liEflag(r, ZE_LAYER_CAD))
LI_PREDICATE(ZE_layerinfo_has_autolocking_API, !liEflag(r, ZE_LAYER_AUTOLOCK_OFF))
LI_PREDICATE(ZE_layerinfo_has_spatial_index_API, !liEflag(r, ZE_LAYER_NO_INDEX_FLAG))
LI_PREDICATE(ZE_layerinfo_has_vlbtype_API, (r.eflags & 0xFF00) != 0)
LI_PREDICATE(ZE_layerinfo_has_sparse_grids_API, (r.layer_flags & ZE_LAYER_SPARSE_GRID) != 0)
LI_PREDICATE(ZE_layerinfo_is_storage_zelbinary_API, liEflag(r, ZE_LAYER_STORAGE_BINARY))
LI_PREDICATE(ZE_layerinfo_is_storage_wkb_API, liEflag(r, ZE_LAYER_STORAGE_WKB))
LI_PREDICATE(ZE_layerinfo_is_storage_sql_API, liEflag(r, ZE_LAYER_STORAGE_SQL))
LI_PREDICATE(ZE_layerinfo_is_storage_external_API, liEflag(r, ZE_LAYER_STORAGE_EXTERNAL))
LI_PREDICATE(ZE_layerinfo_is_storage_lob_API, liEflag(r, ZE_LAYER_STORAGE_LOB))
LI_PREDICATE(ZE_layerinfo_is_storage_normalized_API, false)
#undef LI_PREDICATE

int ZE_layerinfo_set_3D_API(ZE_LAYERINFO l, BOOL value) {
    return liSetBit(l, value, &_ZE_LayerRecord::eflags, ZE_LAYER_3D);
}
int ZE_layerinfo_set_measured_API(ZE_LAYERINFO l, BOOL value) {
    return liSetBit(l, value, &_ZE_LayerRecord::eflags, ZE_LAYER_MEASURED);
}
int ZE_layerinfo_set_load_mode_API(ZE_LAYERINFO l, BOOL value) {
    return liSetBit(l, value, &_ZE_LayerRecord::eflags, ZE_LAYER_LOAD_MODE);
}
int ZE_layerinfo_set_anno_API(ZE_LAYERINFO l, BOOL value) {
    return liSetBit(l, value, &_ZE_LayerRecord::eflags, ZE_LAYER_ANNO);
}
int ZE_layerinfo_set_cad_API(ZE_LAYERINFO l, BOOL value) {
    return liSetBit(l, value, &_ZE_LayerRecord::eflags, ZE_LAYER_CAD);
}
int ZE_layerinfo_set_sparse_grids_API(ZE_LAYERINFO l, BOOL value) {
    return liSetBit(l, value, &_ZE_LayerRecord::layer_flags, ZE_LAYER_SPARSE_GRID);
}
int ZE_layerinfo_set_autolocking_API(ZE_LAYERINFO l, BOOL value) {
    // Autolocking on clears the "off" bit.
    if (value == 0 || value == 1)
        value = value ? 0 : 1;
    else
        value = 2;
    return liSetBit(l, value, &_ZE_LayerRecord::eflags, ZE_LAYER_AUTOLOCK_OFF);
}
