// The entity mask of a layer in its text and bit forms (current and older
// vocabulary), the geometry type a mask implies, and the checks and
// clean-up of a shape against the mask of its layer.
#include <cstring>

#include "zelalloc.h"
#include "zelshape.h"
#include "zescolumns.h"
#include "zlxcodes.h"

namespace {

struct ZeLetter {
    char letter;
    LONG bit;
};

// The written order of the letters (the storage letters are read only).
const ZeLetter kLetters[] = {
    {'n', ZES_EMASK_NIL},
    {'p', ZES_EMASK_POINT},
    {'s', ZES_EMASK_LINE},
    {'l', ZES_EMASK_SIMPLE_LINE},
    {'a', ZES_EMASK_AREA},
    {'A', ZES_EMASK_ANNOTATION},
    {'c', ZES_EMASK_CAD},
    {'3', ZES_EMASK_3D},
    {'+', ZES_EMASK_MULTIPART},
    {'M', ZES_EMASK_MEASURES},
    {'B', ZES_EMASK_STORAGE_BINARY},
    {'W', ZES_EMASK_STORAGE_WKB},
    {'Q', ZES_EMASK_STORAGE_SQL},
    {'S', ZES_EMASK_STORAGE_EXTERNAL},
};
const int kWrittenLetters = 10;

const ZeLetter kLetters21[] = {
    {'p', 0x1},           {'s', 0x2},  {'l', 0x4},  {'r', 0x8},
    {'P', 0x10},          {'D', 0x20}, {'C', 0x40}, {'3', ZES_EMASK21_3D},
    {'N', ZES_EMASK21_N},
};

// The shape entity types and the mask bits each needs.
enum {
    kNil = 0,
    kPoint = 1,
    kLine = 2,
    kSimpleLine = 4,
    kArea = 8,
    kMulti = 0x100,
};

} // namespace

LONG ZES_decode_entity_mask(const char* text) {
    if (text == nullptr)
        return 0;
    LONG flags = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        bool known = false;
        for (const ZeLetter& l : kLetters)
            if (l.letter == *p) {
                flags |= l.bit;
                known = true;
                break;
            }
        if (!known)
            return 0;
    }
    return flags;
}

int ZES_encode_emask(LONG flags, char* text_out) {
    if (text_out == nullptr)
        return ZLX_E_POINTER;
    char* p = text_out;
    for (int i = 0; i < kWrittenLetters; ++i)
        if (flags & kLetters[i].bit)
            *p++ = kLetters[i].letter;
    *p = '\0';
    return 0;
}

int ZES_encode21_emask(LONG flags, char* text_out) {
    if (text_out == nullptr)
        return ZLX_E_POINTER;
    if (flags & ZES_EMASK21_N)
        flags &= 0x4 | 0x8 | ZES_EMASK21_3D | ZES_EMASK21_N;
    char* p = text_out;
    for (const ZeLetter& l : kLetters21)
        if (flags & l.bit)
            *p++ = l.letter;
    *p = '\0';
    return 0;
}

const char* ZES_decode21_entity_str(LONG type) {
    static const char* const kNames[] = {"Point        ", "Spaghetti    ", "Line String  ",
                                         "Ring         ", "Polygon      ", "Donut Polygon",
                                         "Point Cluster"};
    if (type >= 1 && type <= 7)
        return kNames[type - 1];
    return "Unknown Type";
}

int ZES_eflags_to_geo_type(LONG flags, LONG* geometry_type) {
    if (geometry_type == nullptr)
        return ZLX_E_POINTER;
    bool point = flags & ZES_EMASK_POINT;
    bool line = flags & (ZES_EMASK_LINE | ZES_EMASK_SIMPLE_LINE);
    bool area = flags & ZES_EMASK_AREA;
    bool multi = flags & ZES_EMASK_MULTIPART;
    int kinds = (point ? 1 : 0) + (line ? 1 : 0) + (area ? 1 : 0);
    if (kinds != 1)
        *geometry_type = ZE_GEOMETRY_TYPE;
    else if (point)
        *geometry_type = multi ? ZE_MULTIPOINT_TYPE : ZE_POINT_TYPE;
    else if (line)
        *geometry_type = multi ? ZE_MULTILINESTRING_TYPE : ZE_LINESTRING_TYPE;
    else
        *geometry_type = multi ? ZE_MULTIPOLYGON_TYPE : ZE_POLYGON_TYPE;
    return 0;
}

int ZES_invalid_feature(int code) {
    return code == -27 || code == -82 || (code >= -155 && code <= -147) ? 1 : 0;
}

int ZES_verify_shape_features(const _ZE_ShapeRecord* shape, LONG layer, char* text_out) {
    if (shape == nullptr)
        return ZLX_E_POINTER;
    LONG need = 0;
    switch (shape->entity) {
    case kNil:
        need = ZES_EMASK_NIL;
        break;
    case kPoint:
        need = ZES_EMASK_POINT;
        break;
    case kLine:
        need = ZES_EMASK_LINE;
        break;
    case kSimpleLine:
        need = ZES_EMASK_SIMPLE_LINE;
        break;
    case kArea:
        need = ZES_EMASK_AREA;
        break;
    case kMulti | kPoint:
        need = ZES_EMASK_MULTIPART | ZES_EMASK_POINT;
        break;
    case kMulti | kLine:
        need = ZES_EMASK_MULTIPART | ZES_EMASK_LINE;
        break;
    case kMulti | kSimpleLine:
        need = ZES_EMASK_MULTIPART | ZES_EMASK_SIMPLE_LINE;
        break;
    case kMulti | kArea:
        need = ZES_EMASK_MULTIPART | ZES_EMASK_AREA;
        break;
    default:
        return ZLX_E_ENTITY_TYPE;
    }
    int rc = 0;
    char text[64] = {};
    if ((layer & need) != need) {
        rc = ZLX_E_ENTITY_NOT_ALLOWED;
        switch (shape->entity) {
        case kLine:
            std::strcat(text, "Line,");
            break;
        case kSimpleLine:
            if (layer & ZES_EMASK_LINE)
                rc = 0;
            else
                std::strcat(text, "SimpleLine,");
            break;
        case kMulti | kSimpleLine:
            if ((layer & (ZES_EMASK_MULTIPART | ZES_EMASK_LINE)) ==
                (ZES_EMASK_MULTIPART | ZES_EMASK_LINE))
                rc = 0;
            else
                std::strcat(text, "MultiSimpleLine,");
            break;
        case kMulti | kLine:
            std::strcat(text, "MultiLine,");
            break;
        default:
            break;
        }
    }
    auto add = [&](const char* what) {
        std::strcat(text, what);
        rc = ZLX_E_ENTITY_NOT_ALLOWED;
    };
    if (shape->z != nullptr && !(layer & ZES_EMASK_3D))
        add("3D,");
    if (shape->m != nullptr && !(layer & ZES_EMASK_MEASURES))
        add("Measure,");
    if (shape->anno != nullptr && !(layer & ZES_EMASK_ANNOTATION))
        add("Anno,");
    if (shape->cad != nullptr && shape->cad->length != 0 && !(layer & ZES_EMASK_CAD))
        add("CAD,");
    size_t n = std::strlen(text);
    if (n > 0) {
        text[n - 1] = '\0';
        if (text_out != nullptr)
            std::strcpy(text_out, text);
    }
    return rc;
}

int ZES_shape_reset(_ZE_ShapeRecord* shape, LONG layer) {
    if (shape == nullptr)
        return 0;
    if (!(layer & ZES_EMASK_3D) && shape->z != nullptr) {
        ZES_free(shape->z);
        shape->z = nullptr;
    }
    if (!(layer & ZES_EMASK_MEASURES) && shape->m != nullptr) {
        ZES_free(shape->m);
        shape->m = nullptr;
    }
    if (!(layer & ZES_EMASK_ANNOTATION) && shape->anno != nullptr) {
        ZES_anno_free(shape->anno);
        shape->anno = nullptr;
    }
    if (!(layer & ZES_EMASK_CAD) && shape->cad != nullptr && shape->cad->length != 0) {
        ZES_cad_free(shape->cad);
        shape->cad = nullptr;
    }
    return 0;
}
