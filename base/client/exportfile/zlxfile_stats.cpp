// Statistics over every record of an export file being read: the shapes of
// its spatial column by kind with their ids, sizes, lengths, areas and
// envelope, the rasters of its raster column, and listings of the records
// on request; the statistics are listed at the end.
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>

#include "shapegeom.h"
#include "zellayer.h"
#include "zelrasstats.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelschema.h"
#include "zelshape.h"
#include "zelshape_int.h"
#include "zelshapeapi.h"
#include "zescolumns.h"
#include "zlxcodec.h"
#include "zlxcodes.h"
#include "zlxfile_handle.h"
#include "zlxlist.h"

namespace {

// The flags of a statistics run.
enum {
    kZfListFeatures = 0x1,
    kZfListAll = 0x2,
    kZfListNoNulls = 0x8,
};
const SHORT kZfNull = 1;

enum {
    kZfNil = 1,
    kZfPoint,
    kZfMultiPoint,
    kZfSpaghetti,
    kZfPasta,
    kZfLinear,
    kZfMultiLine,
    kZfArea,
    kZfMultiArea,
    kZfTotal,
};
enum { kZfMinArea, kZfMaxArea, kZfMinLength, kZfMaxLength, kZfAvgPoints, kZfAvgArea, kZfAvgLength };
enum { kZfMinFid, kZfMaxFid, kZfMinPoints, kZfMaxPoints };

// The count slot of an entity type (0 for a type that is not counted).
int zfSlot(LONG entity) {
    switch (entity) {
    case 0:
        return kZfNil;
    case 1:
        return kZfPoint;
    case 257:
        return kZfMultiPoint;
    case 2:
        return kZfSpaghetti;
    case 258:
        return kZfPasta;
    case 4:
        return kZfLinear;
    case 260:
        return kZfMultiLine;
    case 8:
        return kZfArea;
    case 264:
        return kZfMultiArea;
    default:
        return 0;
    }
}

// A column of the file by name: its index, or -38 with the error stored.
int zfColumn(ZE_ZLXINFO* o, const WCHAR* name, int* index) {
    *index = ZES_get_coldefs_idW(name, o->num_columns, o->column_defs);
    if (*index >= 0)
        return 0;
    char narrow[128] = {0};
    for (int i = 0; name != nullptr && name[i] != 0 && i < 127; ++i)
        narrow[i] = name[i] < 0x80 ? static_cast<char>(name[i]) : '?';
    std::snprintf(o->error_text, sizeof o->error_text, "Spatial Column \"%s\" not found.", narrow);
    o->error_code = ZLX_E_NO_COLUMNS;
    o->error_extended = -1;
    o->error_has_extended = 1;
    return ZLX_E_NO_COLUMNS;
}

struct ZfTotals {
    double points = 0, area = 0, length = 0;
    LONG areas = 0, lines = 0;
};

// One present shape into the statistics: 0, -13 or -27.
int zfShape(ZE_LAYER_STATS* s, ZfTotals* t, ZE_SHAPE shape) {
    const int verified =
        shape->entity == 0 ? 0 : zesQuery(shape, [](SG_SHAPE g) { return SgsShapeVerify(g); });
    if (verified == ZLX_E_NOMEM)
        return ZLX_E_NOMEM;
    if (verified != 0)
        return -27;
    ++s->counts[kZfTotal];
    const LONG fid = static_cast<LONG>(shape->fid);
    if (fid < s->extremes[kZfMinFid])
        s->extremes[kZfMinFid] = fid;
    if (fid > s->extremes[kZfMaxFid])
        s->extremes[kZfMaxFid] = fid;
    const int slot = zfSlot(shape->entity);
    if (slot == 0)
        return 0;
    ++s->counts[slot];
    LONG points = 0;
    ZE_shape_get_num_points_API(shape, 0, 0, &points);
    ZE_ENVELOPE e = {};
    if (points > 0 && ZE_shape_get_extent_API(shape, 0, &e) == 0) {
        ZE_ENVELOPE& le = s->envelope;
        le.minx = e.minx < le.minx ? e.minx : le.minx;
        le.miny = e.miny < le.miny ? e.miny : le.miny;
        le.maxx = e.maxx > le.maxx ? e.maxx : le.maxx;
        le.maxy = e.maxy > le.maxy ? e.maxy : le.maxy;
    }
    if (points < s->extremes[kZfMinPoints])
        s->extremes[kZfMinPoints] = points;
    if (points > s->extremes[kZfMaxPoints])
        s->extremes[kZfMaxPoints] = points;
    t->points += points;
    const bool area = slot == kZfArea || slot == kZfMultiArea;
    const bool line = slot >= kZfSpaghetti && slot <= kZfMultiLine;
    if (area) {
        LFLOAT a = 0;
        ZE_shape_get_area_API(shape, 0, &a);
        s->measures[kZfMinArea] = a < s->measures[kZfMinArea] ? a : s->measures[kZfMinArea];
        s->measures[kZfMaxArea] = a > s->measures[kZfMaxArea] ? a : s->measures[kZfMaxArea];
        t->area += a;
        ++t->areas;
    }
    if (area || line) {
        LFLOAT l = 0;
        ZE_shape_get_length_API(shape, 0, &l);
        s->measures[kZfMinLength] = l < s->measures[kZfMinLength] ? l : s->measures[kZfMinLength];
        s->measures[kZfMaxLength] = l > s->measures[kZfMaxLength] ? l : s->measures[kZfMaxLength];
        t->length += l;
        ++t->lines;
    }
    return 0;
}

// The averages, and the starting values of what nothing set.
void zfFinish(ZE_LAYER_STATS* s, const ZfTotals& t) {
    const LONG n = s->counts[kZfTotal];
    if (n > 0) {
        s->measures[kZfAvgPoints] = t.points / n;
    } else {
        s->extremes[kZfMinFid] = 0;
        s->extremes[kZfMinPoints] = 0;
        s->envelope.minx = s->envelope.miny = 0;
    }
    s->measures[kZfAvgArea] = t.areas > 0 ? t.area / t.areas : 0;
    s->measures[kZfAvgLength] = t.lines > 0 ? t.length / t.lines : 0;
    if (t.areas == 0)
        s->measures[kZfMinArea] = s->measures[kZfMaxArea] = 0;
    if (t.lines == 0)
        s->measures[kZfMinLength] = s->measures[kZfMaxLength] = 0;
    // The shape calls answer in coordinates already: nothing is left to
    // turn from system units.
}

} // namespace

int ZE_zlxfile_get_statistics(ZE_ZLXINFO* o, int flags, ZE_LAYER_STATS* s) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (s == nullptr)
        return ZLX_E_POINTER;
    if (!ZES_zlxfile_XDR_is_decode(o))
        return ZLX_E_FAILURE;
    std::memset(s, 0, sizeof *s);
    s->extremes[kZfMinFid] = INT_MAX;
    s->extremes[kZfMinPoints] = INT_MAX;
    s->envelope.minx = s->envelope.miny = DBL_MAX;
    s->envelope.maxx = s->envelope.maxy = -DBL_MAX;
    s->measures[kZfMinArea] = s->measures[kZfMinLength] = DBL_MAX;
    o->error_code = o->error_extended = o->error_has_extended = 0;
    o->error_text[0] = 0;
    FILE* f = o->messages != nullptr ? o->messages : stderr;
    ZES_list_set_file_ptr(f);

    int shape_col = -1, raster_col = -1, xml_col = -1;
    const bool with_layer = o->has_layer && o->layer != nullptr;
    const bool with_raster = o->has_raster && o->rascol != nullptr;
    const bool with_xml = o->has_xml && o->xmlcol != nullptr;
    if (with_layer && (rc = zfColumn(o, o->layer->spatial_column, &shape_col)) != 0)
        return rc;
    if (with_raster) {
        if ((rc = zfColumn(o, o->rascol->column, &raster_col)) != 0)
            return rc;
        if ((rc = ZES_rascolstats_init(&o->rascol_stats, o->rascol)) != 0)
            return rc;
    }
    if (with_xml && (rc = zfColumn(o, o->xmlcol->column_name, &xml_col)) != 0)
        return rc;
    if ((rc = ZE_zlxfile_alloc_feature(o)) != 0)
        return rc;

    const bool list_all = (flags & kZfListAll) != 0;
    const bool list_some = (flags & (kZfListFeatures | kZfListAll)) != 0;
    const bool list_nulls = list_all && (flags & kZfListNoNulls) == 0;
    ZfTotals totals;
    LONG null_features = 0;
    int end = 0;
    for (int record = 1;; ++record) {
        ZE_zlxfile_free_blob_buffers(o);
        end = ZE_zlxfile_read_record(o);
        if (end != 0)
            break;
        if (shape_col >= 0) {
            if (o->indicators[shape_col] == kZfNull) {
                ++null_features;
                if (list_nulls)
                    std::fprintf(f, "Feature Record:       %d   IS_NULL \n\n", record);
            } else {
                if (list_some) {
                    std::fprintf(f, "Feature Record:       %d \n", record);
                    ZES_list_feature(o->shape, o->layer);
                }
                if ((end = zfShape(s, &totals, o->shape)) != 0)
                    break;
            }
        }
        if (raster_col >= 0) {
            const bool null = o->indicators[raster_col] == kZfNull;
            ZES_rascolstats_update_rasterattr(&o->rascol_stats, o->rasterattr, &o->rasattr_stats,
                                              null ? 1 : 0);
            if (!null && list_all) {
                std::fprintf(f, "RasterAttr Record:    %d \n", record);
                ZES_list_rasterattr(f, o->rasterattr, 1, "");
                std::fprintf(f, " RasterAttr Stats:\n");
                ZES_list_rasterattr_stats(f, &o->rasattr_stats, " ");
                std::fprintf(f, "\n");
            } else if (null && list_nulls) {
                std::fprintf(f, "RasterAttr Record:    %d   IS_NULL \n\n", record);
            }
        }
        if (xml_col >= 0) {
            const bool null = o->indicators[xml_col] == kZfNull;
            if (null && list_nulls) {
                std::fprintf(f, "XML Record:           %d   IS_NULL \n\n", record);
            } else if (!null && list_some && o->values[xml_col] != nullptr) {
                std::fprintf(f, "XML Record:           %d\n", record);
                std::fprintf(f, "%s\n", std::string(63, '-').c_str());
                _ZE_XmlDocRecord doc{};
                std::memcpy(doc.tag, "XdN", 4);
                doc.stored = *static_cast<const ZE_XMLDOC*>(o->values[xml_col]);
                ZES_list_xmldoc(f, &doc, 2, "");
                std::fprintf(f, "\n");
            }
        }
        if ((flags & (kZfListFeatures | kZfListNoNulls)) != 0) {
            std::fprintf(f, "Attribute Record:     %d\n", record);
            ZES_list_attr_data_record(o->num_columns, o->column_defs, o->values, o->indicators);
            std::fprintf(f, "\n");
        }
    }
    int result = 0;
    if (end != ZLX_E_FINISHED) {
        std::fprintf(f, "ZE_zlxfile_get_statistics(): read record error %d\n", end);
        result = end;
    }
    if (with_layer) {
        zfFinish(s, totals);
        if (ZES_list_layer_stats(s, null_features) != 0) {
            std::fprintf(f, "Error in listing layer statistics.");
            return ZLX_E_FAILURE;
        }
    }
    if (with_raster) {
        ZES_rascolstats_calculate(&o->rascol_stats);
        ZES_list_rastercolumn_stats(f, &o->rascol_stats, " ");
    }
    return result;
}
