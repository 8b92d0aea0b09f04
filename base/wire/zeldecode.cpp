// Engine codes as the words the listings and the call trace print.
#include <cstdio>
#include <cstring>
#include <string>

#include "zelerror.h"
#include "zellist.h"

namespace {

struct ZdFlagLetter {
    LONG bit;
    char letter;
};
const ZdFlagLetter kZdFlagLetters[] = {
    {0x1, 'n'},      {0x2, 'p'},      {0x4, 's'},     {0x8, 'l'},     {0x10, 'a'},
    {0x200000, 'A'}, {0x400000, 'c'}, {0x10000, '3'}, {0x40000, '+'}, {0x80000, 'M'},
};

void zdJoin(std::string* out, const char* word) {
    if (!out->empty())
        *out += ", ";
    *out += word;
}

} // namespace

const char* ZES_decode_entity(LONG type) {
    switch (type) {
    case 0:
        return "Nil         ";
    case 1:
        return "Point       ";
    case 2:
        return "Line        ";
    case 4:
        return "Simple Line ";
    case 8:
        return "Area        ";
    case 257:
        return "Multi Point ";
    case 258:
        return "MultiLine   ";
    case 260:
        return "MultiSimpleLine";
    case 264:
        return "Multi Area  ";
    default:
        return "Unknown Type";
    }
}

int ZES_decode_eflags(LONG flags, char* out) {
    int n = 0;
    for (const ZdFlagLetter& f : kZdFlagLetters)
        if (flags & f.bit)
            out[n++] = f.letter;
    out[n] = '\0';
    return n;
}

int ZES_encode_eflags(const char* letters, LONG* flags) {
    if (letters == nullptr || flags == nullptr)
        return ZE_INVALID_POINTER;
    LONG bits = 0;
    for (const char* p = letters; *p != '\0'; ++p) {
        if (*p == 'N')
            continue;
        bool found = false;
        for (const ZdFlagLetter& f : kZdFlagLetters)
            if (f.letter == *p) {
                bits |= f.bit;
                found = true;
            }
        if (!found)
            return ZE_INVALID_PARAM_VALUE;
    }
    *flags = bits;
    return 0;
}

char* ZES_decode_storage_type(LONG flags, char* out) {
    std::string s;
    if (flags & 0x1000000)
        zdJoin(&s, "ZEL_Binary");
    if (flags & 0x10000000)
        zdJoin(&s, "ZEL_LOB");
    if (flags & 0x2000000)
        zdJoin(&s, "WKB");
    if (flags & 0x8000000)
        zdJoin(&s, "Spatial");
    if (flags & 0x4000000)
        zdJoin(&s, (flags & 0x8000000) ? "SQL_External" : "SQL");
    if (s.empty())
        s = "Unknown";
    std::snprintf(out, 64, "%s", s.c_str());
    return out;
}

char* ZES_decode_spatial_index_parameters(LONG type, LFLOAT v1, LFLOAT v2, LFLOAT v3,
                                          LONG layer_flags, int named, char* out) {
    const size_t room = 160;
    char text[room];
    switch (type) {
    case ZE_SPATIALINDEX_GRID:
        if (named) {
            if (v1 > 0) {
                std::snprintf(text, room, "SPIDX_GRID,GRID0=%*.*g", 1, 15, v1);
                if (v2 > 0) {
                    std::string t = text;
                    std::snprintf(text, room, "%s,GRID1=%*.*g", t.c_str(), 1, 15, v2);
                }
                if (v3 > 0) {
                    std::string t = text;
                    std::snprintf(text, room, "%s,GRID2=%*.*g", t.c_str(), 1, 15, v3);
                }
            } else {
                std::snprintf(text, room, "SPIDX_GRID");
            }
        } else {
            std::snprintf(text, room, "SPIDX_GRID,%*.*g", 1, 15, v1);
            for (LFLOAT v : {v2, v3}) {
                if (v > 0) {
                    std::string t = text;
                    std::snprintf(text, room, "%s,%*.*g", t.c_str(), 1, 15, v);
                }
            }
        }
        {
            std::string t = text;
            std::snprintf(text, room, "%s,%s", t.c_str(), (layer_flags & 0x20) ? "SPARSE" : "FULL");
        }
        break;
    case ZE_SPATIALINDEX_AUTOMATIC:
        std::snprintf(text, room, "SPIDX_AUTOMATIC");
        break;
    case ZE_SPATIALINDEX_NONE:
        std::snprintf(text, room, "SPIDX_NONE");
        break;
    case ZE_SPATIALINDEX_RTREE:
        std::snprintf(text, room, "SPIDX_RTREE");
        break;
    case ZE_SPATIALINDEX_FIXED:
        std::snprintf(text, room, named ? "SPIDX_FIXED,SDO_LEVEL=%*.*g" : "SPIDX_FIXED,%*.*g", 1,
                      15, v1);
        break;
    case ZE_SPATIALINDEX_HYBRID:
        std::snprintf(text, room,
                      named ? "SPIDX_HYBRID,SDO_LEVEL=%*.*g,SDO_NUMTILES=%*.*g"
                            : "SPIDX_HYBRID,%*.*g,%*.*g",
                      1, 15, v1, 1, 15, v2);
        break;
    default:
        std::snprintf(text, room, "SPIDX_UNKNOWN");
        break;
    }
    std::memcpy(out, text, room);
    return out;
}

char* ZES_decode_privileges(LONG mask, char* out) {
    std::string s;
    if (mask & 2)
        zdJoin(&s, "SELECT");
    if (mask & 4)
        zdJoin(&s, "UPDATE");
    if (mask & 8)
        zdJoin(&s, "INSERT");
    if (mask & 16)
        zdJoin(&s, "DELETE");
    if (s.empty())
        s = "<None>";
    std::snprintf(out, 40, "%s", s.c_str());
    return out;
}

const char* ZES_get_col_type_str(LONG type) {
    static const char* const names[] = {
        "UNKNOWN",
        "ZE_INT16",
        "ZE_INT32",
        "ZE_FLOAT32",
        "ZE_FLOAT64",
        "ZE_STRING",
        "ZE_BLOB",
        "ZE_DATE",
        "ZE_SHAPE",
        "ZE_RASTER",
        "ZE_XML",
        "ZE_INT64",
        "ZE_UUID",
        "ZE_CLOB",
        "ZE_NSTRING",
        "ZE_NCLOB",
        "",
        "",
        "",
        "",
        "",
        "",
        "ZE_POINT",
        "ZE_CURVE",
        "ZE_LINESTRING",
        "ZE_SURFACE",
        "ZE_POLYGON",
        "ZE_GEOMETRYCOLLECTION",
        "ZE_MULTISURFACE",
        "ZE_MULTICURVE",
        "ZE_MULTIPOINT",
        "ZE_MULTILINESTRING",
        "ZE_MULTIPOLYGON",
        "ZE_GEOMETRY",
    };
    if (type < 0 || type >= static_cast<LONG>(sizeof names / sizeof names[0]))
        return "UNKNOWN";
    return names[type];
}

const char* ZES_get_rowid_type_str(LONG type) {
    switch (type) {
    case 0:
    case 3:
        return "    ";
    case 1:
        return "ZEL ";
    case 2:
        return "USER";
    default:
        return " ?  ";
    }
}

const char* ZES_get_interpolation_type_str(LONG type) {
    static const char* const names[] = {"NONE", "NEAREST", "BILINEAR", "BICUBIC"};
    return type >= 0 && type < 4 ? names[type] : "UNKNOWN";
}

const char* ZES_get_colormap_type_str(LONG type) {
    static const char* const names[] = {"NONE", "RGB", "RGBA"};
    return type >= 0 && type < 3 ? names[type] : "UNKNOWN";
}

const char* ZES_get_colormap_datatype_str(LONG type) {
    static const char* const names[] = {"BYTE", "SHORT"};
    return type >= 0 && type < 2 ? names[type] : "UNKNOWN";
}

const char* ZES_get_pixel_type_str(LONG type) {
    if (type >= 8 && type <= 15)
        return "1BIT";
    if (type >= 32 && type <= 39)
        return "4BIT";
    if (type >= 64 && type <= 71)
        return (type & 1) ? "8BIT_S" : "8BIT_U";
    if (type >= 128 && type <= 135)
        return (type & 1) ? "16BIT_S" : "16BIT_U";
    if (type >= 256 && type <= 263)
        return (type & 1) ? "32BIT_S" : ((type & 2) ? "32BIT_REAL" : "32BIT_U");
    if (type >= 512 && type <= 519)
        return (type & 2) ? "64BIT_REAL" : "64BIT";
    return "Unknown";
}

const char* ZES_get_search_method_str(LONG method) {
    static const char* const names[] = {"SM_ENVP",
                                        "SM_ENVP_BY_GRID",
                                        "SM_CP",
                                        "SM_LCROSS",
                                        "SM_COMMON",
                                        "SM_CP_OR_LCROSS",
                                        "SM_ET_OR_AI or SM_ET_OR_II",
                                        "SM_AI or SM_II",
                                        "SM_AI_NO_ET or SM_II_NO_ET",
                                        "SM_PC",
                                        "SM_SC",
                                        "SM_PC_NO_ET",
                                        "SM_SC_NO_ET",
                                        "SM_PIP",
                                        "",
                                        "SM_IDENTICAL",
                                        "SM_CBM"};
    return method >= 0 && method < 17 ? names[method] : "";
}
