// The XDR channel's typed operations: composite values and the records of
// the engine's calls in the forms each peer release reads (single values
// and arrays of them are the transports', xdr_values.cpp).
// Each operation is one record: the write prologue before it, the read
// prologue and epilogue around it.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "xdr_chanl.h"
#include "xdr_chanl_impl.h"
#include "xdr_records_route.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcheck.h"
#include "zeldataxdr.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecords_io.h"
#include "zelshape.h"
#include "zelshapewire.h"
#include "zelsock.h"
#include "zelwstr.h"
#include "zelxdrrec.h"

namespace {
bool xoCoordref(XDR* x, SG_COORDREF ref, int form) {
    switch (form) {
    case XDR_CREF_91:
        return xdr_COORDREF_91(x, ref) != 0;
    case XDR_CREF_83:
        return xdr_COORDREF_83(x, ref) != 0;
    case XDR_CREF_30:
        return xdr_COORDREF_30(x, ref) != 0;
    default:
        return xdr_COORDREF(x, ref) != 0;
    }
}
} // namespace

int XDR_read_coordref(XDR* x, SG_COORDREF ref, int form) {
    if (ref == nullptr)
        return -1;
    return xoRead(x, [&] { return xoCoordref(x, ref, form) ? 0 : -1; });
}
int XDR_write_coordref(XDR* x, SG_COORDREF ref, int form) {
    if (ref == nullptr)
        return ZE_INVALID_COORDREF;
    return xoWrite(x, [&] { return xoCoordref(x, ref, form); });
}

// ---- Raster constraints --------------------------------------------------------------------

int XDR_write_rasconstraint(XDR* x, const ZE_RASCONSTRAINT* c) {
    if (c == nullptr || c->band_count < 0 || (c->band_count > 0 && c->bands == nullptr))
        return -1;
    return xoWrite(x, [&] {
        int32_t level = c->level, n = c->band_count;
        if (!xdr_int32_t(x, &level) || !xdr_int32_t(x, &n))
            return false;
        for (int32_t i = 0; i < n; ++i) {
            int32_t b = c->bands[i];
            if (!xdr_int32_t(x, &b))
                return false;
        }
        int given = c->envelope_given != 0;
        if (!xdr_int(x, &given))
            return false;
        if (given) {
            int32_t e[4] = {c->min_column, c->min_row, c->max_column, c->max_row};
            for (int32_t& v : e)
                if (!xdr_int32_t(x, &v))
                    return false;
        }
        int32_t interleave = c->interleave;
        return xdr_int32_t(x, &interleave) != 0;
    });
}

int XDR_read_rasconstraint(XDR* x, ZE_RASCONSTRAINT** out) {
    if (out == nullptr)
        return -1;
    *out = nullptr;
    return xoRead(x, [&] {
        int32_t level = 0, n = 0;
        if (!xdr_int32_t(x, &level) || !xdr_int32_t(x, &n) || n < 0 ||
            static_cast<size_t>(n) * sizeof(LONG) > xdrTransport(x)->wire_limit)
            return -1;
        ZE_RASCONSTRAINT* c = static_cast<ZE_RASCONSTRAINT*>(ZES_calloc(1, sizeof *c));
        if (c == nullptr)
            return static_cast<int>(ZE_INTERNAL_NOMEM);
        std::memcpy(c->tag, "FtR", 4);
        c->level = level;
        if (n > 0) {
            c->bands = static_cast<LONG*>(ZES_calloc(static_cast<size_t>(n), sizeof(LONG)));
            if (c->bands == nullptr) {
                ZES_free(c);
                return static_cast<int>(ZE_INTERNAL_NOMEM);
            }
        }
        c->band_count = n;
        bool ok = true;
        for (int32_t i = 0; ok && i < n; ++i) {
            int32_t b = 0;
            ok = xdr_int32_t(x, &b) != 0;
            c->bands[i] = b;
        }
        int given = 0;
        ok = ok && xdr_int(x, &given);
        int32_t e[4] = {};
        if (ok && given)
            for (int32_t& v : e)
                ok = ok && xdr_int32_t(x, &v);
        int32_t interleave = 0;
        ok = ok && xdr_int32_t(x, &interleave);
        if (!ok) {
            ZES_rasconstraint_free(c);
            return -1;
        }
        c->envelope_given = given != 0;
        c->min_column = e[0];
        c->min_row = e[1];
        c->max_column = e[2];
        c->max_row = e[3];
        c->interleave = interleave;
        *out = c;
        return 0;
    });
}

// ---- Records ------------------------------------------------------------------------------------

namespace {

// The coordinate-reference form that goes with a record form of a kind.
int xoCrefForm(XDR* x, int kind, int form) {
    XdrTransport* t = xdrTransport(x);
    if (t->zel30 && (kind == ZR_LAYER || form != 0))
        return XDR_CREF_30;
    if (form == 0)
        return XDR_CREF_CURRENT;
    if (kind == ZR_LAYER)
        return form == 1 ? XDR_CREF_91 : XDR_CREF_83;
    return t->release > 89000 ? XDR_CREF_91 : XDR_CREF_83;
}

int xoEnsure(SG_COORDREF* ref) {
    if (*ref != nullptr)
        return 0;
    int rc = SgCoordRefCreate(ref);
    return rc == 0 ? 0 : ZES_map_shape_error_to_zel(rc);
}

// One record of a kind in a form, in the stream's direction.
bool xoRecord(XDR* x, int kind, int form, void* r) {
    XdrTransport* t = xdrTransport(x);
    const bool older = form != 0;
    switch (kind) {
    case ZR_REGISTRATION:
        return older ? xdr_REGISTRATION_91(x, static_cast<ZE_REGINFO*>(r))
                     : xdr_REGISTRATION(x, static_cast<ZE_REGINFO*>(r));
    case ZR_METADATA:
        return older ? xdr_METADATA_811(x, static_cast<ZE_METADATAINFO*>(r))
                     : xdr_METADATA(x, static_cast<ZE_METADATAINFO*>(r));
    case ZR_REGISTERED_COLUMN:
        return xdr_REGISTERED_COLUMN(x, static_cast<ZE_COLUMNINFO*>(r));
    case ZR_VERSION:
        return older ? xdr_VERSION_91(x, static_cast<ZE_VERSIONINFO*>(r))
                     : xdr_VERSION(x, static_cast<ZE_VERSIONINFO*>(r));
    case ZR_STATE:
        if (form == 2)
            return xdr_STATE_811(x, static_cast<ZE_STATEINFO*>(r));
        if (form == 1) {
            ZE_STATEINFO* s = static_cast<ZE_STATEINFO*>(r);
            if (!xdr_STATE_91(x, s))
                return false;
            // The 9.1 form's lineage name is its own state.
            if (x->x_op == XDR_DECODE)
                s->lineage_name = s->state_id;
            return true;
        }
        return xdr_STATE(x, static_cast<ZE_STATEINFO*>(r));
    case ZR_STATECOMPRESSINFO: {
        ZE_STATECOMPRESSINFO* s = static_cast<ZE_STATECOMPRESSINFO*>(r);
        bool_t direct = s->direct_connect != 0;
        bool ok = xdr_int64_t(x, &s->engine_id) && xdr_int64_t(x, &s->server_id) &&
                  xdr_bool(x, &direct) && xdr_int64_t(x, &s->start_time) &&
                  xdr_int64_t(x, &s->start_count) && xdr_int64_t(x, &s->end_time) &&
                  xdr_int64_t(x, &s->end_count) && xoText(x, s->status, 20);
        s->direct_connect = direct ? 1 : 0;
        return ok;
    }
    case ZR_LAYER_LOCK:
        return xdr_ZE_LAYER_LOCKS(x, static_cast<ZE_LAYER_LOCKS*>(r));
    case ZR_TABLE_LOCK:
        return xdr_ZE_TABLE_LOCK(x, static_cast<ZE_TABLE_LOCK*>(r));
    case ZR_VERSION_LOCK:
        return xdr_ZE_VERSION_LOCK(x, static_cast<ZE_VERSION_LOCK*>(r));
    case ZR_OBJECT_LOCK:
        return xdr_ZE_OBJECT_LOCK(x, static_cast<ZE_OBJECTLOCKINFO*>(r));
    case ZR_INSTANCE_LAYER_LOCK:
        return xdr_ZE_INSTANCE_LOCK(x, static_cast<ZE_INSTANCE_LOCK*>(r));
    case ZR_INSTANCE_TABLE_LOCK:
        return xdr_ZE_INSTANCE_TABLE_LOCK(x, static_cast<ZE_INSTANCE_TABLE_LOCK*>(r));
    case ZR_INSTANCE_VERSION_LOCK:
        return xdr_ZE_INSTANCE_VERSION_LOCK(x, static_cast<ZE_INSTANCE_VERSION_LOCK*>(r));
    case ZR_INSTANCE_STATE_LOCK:
        return older ? xdr_ZE_INSTANCE_STATE_LOCK_91(x, static_cast<ZE_INSTANCE_STATE_LOCK*>(r))
                     : xdr_ZE_INSTANCE_STATE_LOCK(x, static_cast<ZE_INSTANCE_STATE_LOCK*>(r));
    case ZR_INSTANCE_USER:
        return xdr_ZE_INSTANCE_USER(x, static_cast<ZE_INSTANCE_USER*>(r));
    case ZR_INSTANCE_STATS:
        return xdr_ZE_INSTANCE_STATS(x, static_cast<ZE_INSTANCE_STATS*>(r));
    case ZR_INSTANCE:
        return xdr_ZE_INSTANCE(x, static_cast<ZE_INSTANCEINFO*>(r));
    case ZR_INSTANCE_STATUS:
        return older ? xdr_ZE_INSTANCE_STATUS_83(x, static_cast<ZE_INSTANCE_STATUS*>(r))
                     : xdr_ZE_INSTANCE_STATUS(x, static_cast<ZE_INSTANCE_STATUS*>(r));
    case ZR_LAYER_STATS:
        return xdr_LAYER_STATS(x, static_cast<ZE_LAYER_STATS*>(r));
    case ZR_SI_STATS:
        return xdr_S_INDEX_STATS(x, static_cast<ZE_SI_STATS*>(r));
    case ZR_RASTER:
        return xdr_RASTER(x, static_cast<ZE_RASTERINFO*>(r));
    case ZR_RASTERBAND:
        return xdr_RASTERBAND(x, static_cast<ZE_RASBANDINFO*>(r));
    case ZR_RASTERATTR:
        return older ? xdr_RASTERATTR_82(x, static_cast<ZE_RASTERATTR*>(r))
                     : xdr_RASTERATTR(x, static_cast<ZE_RASTERATTR*>(r));
    case ZR_LAYER: {
        _ZE_LayerRecord* l = static_cast<_ZE_LayerRecord*>(r);
        if (t->zel30)
            return xdr_LAYER_30(x, l);
        if (form == 1)
            return xdr_LAYER_91(x, l);
        if (form == 2)
            return xdr_LAYER_82(x, l);
        return xdr_LAYER(x, l);
    }
    case ZR_SPATIALREF: {
        ZE_SPATIALREFINFO* s = static_cast<ZE_SPATIALREFINFO*>(r);
        if (!older)
            return xdr_ZE_SPATIALREF(x, s);
        return t->release > 89000 ? xdr_ZE_SPATIALREF_91(x, s) : xdr_ZE_SPATIALREF_83(x, s);
    }
    case ZR_RASTERCOLUMN:
        return older ? xdr_RASTERCOLUMN_PRE_92(x, static_cast<ZE_RASCOLINFO*>(r))
                     : xdr_RASTERCOLUMN(x, static_cast<ZE_RASCOLINFO*>(r));
    default:
        return false;
    }
}

// What follows a record: the references of layers and raster columns.
int xoAfter(XDR* x, int kind, int form, void* r) {
    int cref = xoCrefForm(x, kind, form);
    if (kind == ZR_LAYER) {
        _ZE_LayerRecord* l = static_cast<_ZE_LayerRecord*>(r);
        if (x->x_op == XDR_ENCODE) {
            if (l->coordref == nullptr)
                return ZE_INVALID_COORDREF;
            if (!xoCoordref(x, l->coordref, cref))
                return -1;
            bool second = form == 0 && !xdrTransport(x)->zel30 &&
                          l->secondary_coordref != nullptr &&
                          (l->layer_flags & ZE_LAYER_PRECISION_MIXED) != 0;
            if (second) {
                unsigned char image[ZES_COORDREF_IMAGE_MAX];
                ZES_pack_coordref(image, l->secondary_coordref);
                second = (zwGetU32(image + 124) & 16) == 0;
            }
            return second && !xoCoordref(x, l->secondary_coordref, cref) ? -1 : 0;
        }
        int rc = xoEnsure(&l->coordref);
        if (rc != 0)
            return rc;
        if (!xoCoordref(x, l->coordref, cref))
            return -1;
        if (form != 0 || xdrTransport(x)->zel30) {
            if (form == 2 || xdrTransport(x)->zel30) {
                l->zmextent.zmin = l->zmextent.mmin = 9.999e35;
                l->zmextent.zmax = l->zmextent.mmax = -9.999e35;
            }
            if (l->secondary_coordref != nullptr)
                SgCoordRefFree(l->secondary_coordref);
            l->secondary_coordref = nullptr;
            return 0;
        }
        if ((l->layer_flags & 16) != 0) {
            l->layer_flags &= ~16u;
            if ((rc = xoEnsure(&l->secondary_coordref)) != 0)
                return rc;
            if (!xoCoordref(x, l->secondary_coordref, cref))
                return -1;
        }
        return 0;
    }
    if (kind == ZR_RASTERCOLUMN) {
        ZE_RASCOLINFO* c = static_cast<ZE_RASCOLINFO*>(r);
        int32_t flag = x->x_op == XDR_ENCODE ? (c->coordref != nullptr ? 1 : 0) : 0;
        if (!xdr_int32_t(x, &flag))
            return -1;
        if (x->x_op == XDR_ENCODE)
            return flag && !xoCoordref(x, c->coordref, cref) ? -1 : 0;
        if (!flag) {
            if (c->coordref != nullptr)
                SgCoordRefFree(c->coordref);
            c->coordref = nullptr;
            return 0;
        }
        int rc = xoEnsure(&c->coordref);
        if (rc != 0)
            return rc;
        return xoCoordref(x, c->coordref, cref) ? 0 : -1;
    }
    return 0;
}

// The lineages of states after their records.
bool xoWriteLineages(XDR* x, const ZE_STATEINFO* s, LONG n) {
    for (LONG i = 0; i < n; ++i) {
        int32_t bytes = 0;
        if (s[i].lineage != nullptr) {
            LONG v = 0;
            const unsigned char* after =
                ZES_decode_varLONG_bounded(s[i].lineage, s[i].lineage + 5, &v);
            if (after != nullptr && v >= 0 && v <= INT_MAX - 5)
                bytes = v + static_cast<int32_t>(after - s[i].lineage);
        }
        if (!xdr_int32_t(x, &bytes) ||
            (bytes > 0 &&
             !xdr_opaque(x, reinterpret_cast<char*>(s[i].lineage), static_cast<u_int>(bytes))))
            return false;
    }
    return true;
}

int xoReadLineages(XDR* x, ZE_STATEINFO* s, LONG n) {
    for (LONG i = 0; i < n; ++i)
        s[i].lineage = nullptr;
    for (LONG i = 0; i < n; ++i) {
        int32_t bytes = 0;
        int rc = 0;
        if (!xdr_int32_t(x, &bytes) ||
            static_cast<size_t>(bytes < 0 ? 0 : bytes) > xdrTransport(x)->wire_limit) {
            rc = -1;
        } else if (bytes > 0) {
            s[i].lineage = static_cast<unsigned char*>(ZES_malloc(static_cast<size_t>(bytes)));
            if (s[i].lineage == nullptr)
                rc = ZE_INTERNAL_NOMEM;
            else if (!xdr_opaque(x, reinterpret_cast<char*>(s[i].lineage),
                                 static_cast<u_int>(bytes)))
                rc = -1;
            // The block is exactly its own leading count and the bytes it
            // counts: its readers trust that count.
            else if (!ZES_lineage_block_ok(s[i].lineage, static_cast<size_t>(bytes)))
                rc = -1;
        }
        if (rc != 0) {
            ZES_free_state_lineages(s, i + 1);
            return rc;
        }
    }
    return 0;
}

} // namespace

int XDR_write_records(XDR* x, int kind, int form, const void* records, LONG count, size_t stride,
                      int count_width) {
    if (x == nullptr || kind < 0 || kind >= ZR_KIND_COUNT || count < 0 ||
        (count > 0 && records == nullptr))
        return -1;
    if (!XDR_write_prologue(x))
        return -1;
    if (count_width != 0) {
        int32_t n = count;
        if (!xdr_int32_t(x, &n))
            return XDR_fail(x, -1);
    } else if (count != 1) {
        return -1;
    }
    const unsigned char* base = static_cast<const unsigned char*>(records);
    // Encoding reads the records only; the codecs take them as they are.
    for (LONG i = 0; i < count; ++i) {
        void* r = const_cast<unsigned char*>(base + stride * static_cast<size_t>(i));
        if (kind == ZR_LAYER && static_cast<_ZE_LayerRecord*>(r)->coordref == nullptr)
            return ZE_INVALID_COORDREF;
        if (!xoRecord(x, kind, form, r))
            return XDR_fail(x, -1);
    }
    for (LONG i = 0; i < count; ++i) {
        int rc = xoAfter(x, kind, form, const_cast<unsigned char*>(base + stride * i));
        if (rc != 0)
            return rc == -1 ? XDR_fail(x, -1) : rc;
    }
    if (kind == ZR_STATE && !xoWriteLineages(x, static_cast<const ZE_STATEINFO*>(records), count))
        return XDR_fail(x, -1);
    return 0;
}

int XDR_read_records(XDR* x, int kind, int form, void* records, LONG capacity, LONG* count,
                     size_t stride, int count_width) {
    if (x == nullptr || kind < 0 || kind >= ZR_KIND_COUNT || capacity < 1 || records == nullptr)
        return -1;
    return xoRead(x, [&] {
        LONG n = 1;
        if (count_width != 0) {
            int32_t got = 0;
            if (!xdr_int32_t(x, &got))
                return -1;
            // More than the caller's array holds is refused before decoding.
            if (got > capacity)
                return -1;
            n = got < 0 ? 0 : got;
        }
        unsigned char* base = static_cast<unsigned char*>(records);
        for (LONG i = 0; i < n; ++i)
            if (!xoRecord(x, kind, form, base + stride * static_cast<size_t>(i)))
                return -1;
        for (LONG i = 0; i < n; ++i) {
            int rc = xoAfter(x, kind, form, base + stride * static_cast<size_t>(i));
            if (rc != 0)
                return rc;
        }
        if (kind == ZR_STATE) {
            int rc = xoReadLineages(x, static_cast<ZE_STATEINFO*>(records), n);
            if (rc != 0)
                return rc;
        }
        if (count != nullptr)
            *count = n;
        return 0;
    });
}

int XDRMEM_feature(_ZE_ShapeRecord* s, XDR* x) {
    if (s == nullptr || x == nullptr)
        return -1;
    ZE_INT64* pts = s->pts;
    ZE_INT64* z = s->z;
    ZE_INT64* m = s->m;
    LONG kept_n = s->numofpts;
    u_int pos = xdr_getpos(x);
    ZES_XDR_FEATURE f = {s, 0, 0, 0, 0};
    bool ok = xdr_FEATURE_STRUCT(x, &f) != 0;
    if (ok && s->numofpts > 0) {
        // The arrays must hold the announced points.
        ok = pts != nullptr && s->numofpts <= s->pts_capacity && xdr_FEATURE_XYPTS(x, s);
        if (ok && f.has_z)
            ok = xdr_FEATURE_ZPTS(x, s);
        else if (ok && z != nullptr && x->x_op == XDR_DECODE)
            std::memset(z, 0, sizeof(ZE_INT64) * static_cast<size_t>(s->numofpts));
        if (ok && f.has_m)
            ok = xdr_FEATURE_MVALS(x, s);
        else if (ok && m != nullptr && x->x_op == XDR_DECODE)
            std::memset(m, 0, sizeof(ZE_INT64) * static_cast<size_t>(s->numofpts));
    }
    s->pts = pts;
    s->z = z;
    s->m = m;
    if (!ok) {
        if (x->x_op == XDR_DECODE)
            s->numofpts = kept_n;
        xdr_setpos(x, pos);
        return -1;
    }
    return 0;
}
