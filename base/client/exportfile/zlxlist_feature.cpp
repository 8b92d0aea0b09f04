// The listing of a feature: its id, kind, points, envelope, height and
// measure ranges, length or perimeter and area, annotation text and the
// table of its points with the distance from each point to the one before.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "zellayer.h"
#include "zellist.h"
#include "zelshape.h"
#include "zelshapeapi.h"
#include "zlxfile_handle.h"
#include "zlxlist.h"

namespace {

enum { kLfZ = 0x10000, kLfM = 0x80000, kLfAnno = 0x200000, kLfCad = 0x400000 };

bool lfLine(LONG entity) {
    return entity == 2 || entity == 4 || entity == 258 || entity == 260;
}

bool lfArea(LONG entity) {
    return entity == 8 || entity == 264;
}

// The listing of a shape: as a feature of a layer (with its annotation
// text), or as a plain shape (noting the heights and measures that the
// flags leave out).
void lfList(FILE* f, ZE_SHAPE shape, LONG flags, bool feature) {
    const bool with_z = (flags & kLfZ) != 0, with_m = (flags & kLfM) != 0;
    LONG parts = 0, subparts = 0, points = 0, type = 0;
    int rc = ZE_shape_get_num_parts_API(shape, &parts, &subparts);
    if (rc != 0) {
        std::fprintf(f, "Error (%d): Cannot get the number of parts for the feature\n", rc);
        return;
    }
    if (ZE_shape_get_num_points_API(shape, 0, 0, &points) != 0) {
        std::fprintf(f, "Cannot get the number of points for the feature\n");
        return;
    }
    if (ZE_shape_get_type_API(shape, &type) != 0) {
        std::fprintf(f, "Cannot get the feature type\n");
        return;
    }
    ZE_ENVELOPE e = {};
    if (points > 0 && ZE_shape_get_extent_API(shape, 0, &e) != 0) {
        std::fprintf(f, "Cannot get the feature extent\n");
        return;
    }
    std::fprintf(f, "Feature ID            ........... %-9d\n", static_cast<int>(shape->fid));
    std::fprintf(f, "Feature Entity Type   ........... %s\n", ZES_decode_entity(shape->entity));
    if (points <= 0) {
        std::fputc('\n', f);
        return;
    }
    std::fprintf(f, "Number of Points      ........... %-5d\n", static_cast<int>(points));
    if (e.minx > e.maxx || e.miny > e.maxy) {
        std::fprintf(f, "Feature Envelope      ........... <EMPTY>\n");
    } else {
        std::fprintf(f, "Feature Envelope MinX ........... %15.5f %s\n", e.minx, "");
        std::fprintf(f, "                 MinY ........... %15.5f %s\n", e.miny, "");
        std::fprintf(f, "                 MaxX ........... %15.5f %s\n", e.maxx, "");
        std::fprintf(f, "                 MaxY ........... %15.5f %s\n", e.maxy, "");
    }
    const bool has_z = with_z && ZE_shape_is_3D_API(shape);
    const bool has_m = with_m && ZE_shape_is_measured_API(shape);
    if (!feature && !with_z && ZE_shape_is_3D_API(shape))
        std::fprintf(f, "                 Z-array is not NULL \n");
    LFLOAT low = 0, high = 0;
    if (has_z) {
        if (ZE_shape_get_Zrange_API(shape, 0, &low, &high) != 0) {
            std::fprintf(f, "Cannot get the Z coordinate value\n");
            return;
        }
        std::fprintf(f, "                 MinZ ........... %15.5f\n", low);
        std::fprintf(f, "                 MzxZ ........... %15.5f\n", high);
    }
    if (has_m) {
        if (ZE_shape_get_Mrange_API(shape, 0, &low, &high) != 0) {
            std::fprintf(f, "Cannot get the measure value\n");
            return;
        }
        std::fprintf(f, "                 MinM ........... %15.5f\n", low);
        std::fprintf(f, "                 MaxM ........... %15.5f\n", high);
    }
    if (!feature && !with_m && ZE_shape_is_measured_API(shape))
        std::fprintf(f, "                 Measured array is not NULL \n");
    LFLOAT length = 0;
    if (ZE_shape_get_length_API(shape, 0, &length) != 0) {
        std::fprintf(f, "Cannot get the length or perimeter\n");
        return;
    }
    const LONG entity = shape->entity;
    if (lfLine(entity)) {
        std::fprintf(f, "Line Length           ........... %15.5f %s \n", length, "");
    } else if (lfArea(entity)) {
        LFLOAT area = 0;
        if (ZE_shape_get_area_API(shape, 0, &area) != 0) {
            std::fprintf(f, "Cannot get the area of the feature\n");
            return;
        }
        std::fprintf(f, "Polygon Perimeter     ........... %15.5f %s \n", length, "");
        std::fprintf(f, "Polygon Area          ........... %15.5f sq. %s\n", area, "");
    }
    if (feature && shape->anno != nullptr && shape->anno->text[0] != 0)
        std::fprintf(f, "Anno Text             %s\n", SSTR(shape->anno->text));
    const std::string rule =
        std::string(48 + (has_z ? 15 : 0) + (has_m ? 15 : 0), '-') + "---------------\n";
    const std::string title = std::string("Point          X                Y               ") +
                              (has_z ? "Z              " : "") + (has_m ? "M              " : "") +
                              "2D Distance \n";
    std::fprintf(f, "%s%s%s", rule.c_str(), title.c_str(), rule.c_str());
    std::vector<ZE_POINT> pts(static_cast<size_t>(points));
    std::vector<LFLOAT> z(has_z ? static_cast<size_t>(points) : 0);
    std::vector<LFLOAT> m(has_m ? static_cast<size_t>(points) : 0);
    std::vector<LONG> offsets(static_cast<size_t>(parts > 0 ? parts : 1));
    rc =
        ZE_shape_get_all_points_API(shape, ZE_DEFAULT_ROTATION, offsets.data(), nullptr, pts.data(),
                                    has_z ? z.data() : nullptr, has_m ? m.data() : nullptr);
    if (rc != 0) {
        std::fprintf(f, "Fail to get points. rc=%d\n", rc);
        return;
    }
    for (LONG i = 0; i < points; ++i) {
        const size_t k = static_cast<size_t>(i);
        std::fprintf(f, "%5u  %15.5f  %15.5f", static_cast<unsigned>(i + 1), pts[k].x, pts[k].y);
        if (has_z)
            std::fprintf(f, "  %15.5f", z[k]);
        if (has_m)
            std::fprintf(f, "  %15.5f", m[k]);
        if (i > 0)
            std::fprintf(f, "  %15.3f\n",
                         std::hypot(pts[k].x - pts[k - 1].x, pts[k].y - pts[k - 1].y));
        else
            std::fputc('\n', f);
    }
    std::fputc('\n', f);
}

} // namespace

void ZES_list_feature(ZE_SHAPE shape, const _ZE_LayerRecord* layer) {
    if (shape != nullptr)
        lfList(ZES_list_get_file_ptr(), shape,
               layer != nullptr ? static_cast<LONG>(layer->eflags) : 0, true);
}

void ZES_list_SgShape(FILE* stream, SgShapeRec* sg, LONG entity_flags) {
    if (sg == nullptr)
        return;
    FILE* f = stream != nullptr ? stream : stderr;
    ZE_SHAPE shape = nullptr;
    if (ZES_shape_create(nullptr, &shape) != 0)
        return;
    const int rc = ZES_shape_from_sg(sg, shape);
    if (rc != 0)
        std::fprintf(f, "Error (%d): Cannot get the number of parts for the feature\n",
                     ZES_map_shape_error_to_client(rc));
    else
        lfList(f, shape, entity_flags, false);
    ZES_shape_free(shape);
}

void ZES_list_ZeShape(FILE* stream, ZE_SHAPE shape, LONG entity_flags) {
    if (shape == nullptr)
        return;
    FILE* f = stream != nullptr ? stream : stderr;
    lfList(f, shape, entity_flags, false);
    const _ZE_AnnoRecord* anno = shape->anno;
    if ((entity_flags & kLfAnno) != 0 && anno != nullptr) {
        std::fprintf(f, "Anno Text:              %s\n", SSTR(anno->text));
        std::fprintf(f, "  Level:                %d \n", static_cast<int>(anno->level));
        std::fprintf(f, "  Symbol:               %d \n", static_cast<int>(anno->symbol));
        std::fprintf(f, "  Justification:        %d \n", static_cast<int>(anno->justification));
        std::fprintf(f, "  Height:               %.3lf \n", anno->height);
        std::fprintf(f, "  Gap Ratio:            %.3lf \n", anno->gap_ratio);
        std::fprintf(f, "  X_offset:             %.3lf \n", anno->x_offset);
        std::fprintf(f, "  Y_offset:             %.3lf \n", anno->y_offset);
        if (const ZE_ANNO_ALIGNMENT* a = anno->alignment) {
            std::fprintf(f, "Anno Alignment: \n");
            std::fprintf(f, "  Align:                %d \n", static_cast<int>(a->value));
            std::fprintf(f, "  tlSkip:               %d \n", static_cast<int>(a->alignment));
            if (a->alignment > 0) {
                const int n = a->alignment < 20 ? static_cast<int>(a->alignment) : 20;
                std::fprintf(f, "  tskip[]:");
                for (int i = 0; i < n; ++i)
                    std::fprintf(f, "%3d ", a->first[i]);
                std::fprintf(f, "\n  tapos[]:");
                for (int i = 0; i < n; ++i)
                    std::fprintf(f, "%3d ", a->second[i]);
                std::fprintf(f, "\n");
            }
            std::fprintf(f, "  X_user:               %.3lf \n", a->doubles[0]);
            std::fprintf(f, "  Y_user:               %.3lf \n", a->doubles[1]);
        }
        if (anno->leader_line != nullptr) {
            std::fprintf(f, "Anno Leader Line: \n");
            lfList(f, anno->leader_line, entity_flags, false);
        }
        if (anno->placement != nullptr) {
            std::fprintf(f, "Anno Placement: \n");
            lfList(f, anno->placement, entity_flags, false);
        }
    } else if (anno != nullptr) {
        std::fprintf(f, "                 Anno record is not NULL \n");
    }
    const _ZE_CadRecord* cad = shape->cad;
    if ((entity_flags & kLfCad) != 0 && cad != nullptr && cad->length > 0) {
        std::fprintf(f, "CAD data: \n");
        ZE_list_hex_buffer(f, cad->data, cad->length, 25, "     ");
    } else if ((entity_flags & kLfCad) == 0 && cad != nullptr && cad->length > 0) {
        std::fprintf(f, "                 CAD record is not NULL \n");
    }
    std::fflush(f);
}
