// Listings of engine records and the renderings they print with.
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpgcnv.h"
#include "zelerror.h"
#include "zellist.h"
#include "zellistline.h"
#include "zelwstr.h"

namespace {

// A number with trailing zeros removed while the character before is not the
// decimal point: 1.500000 gives 1.5, 2.000000 gives 2.0.
std::string zlTrim(std::string s) {
    size_t dot = s.find('.');
    if (dot == std::string::npos)
        return s;
    while (s.size() > dot + 2 && s.back() == '0')
        s.pop_back();
    return s;
}

// The UTF-8 form of a wide string, or null when it cannot be converted.
bool zlUtf8(const WCHAR* s, int units, std::string* out) {
    out->clear();
    if (units == 0)
        return true;
    std::u16string part(s, s + units);
    std::string buf(3 * static_cast<size_t>(units) + 4, '\0');
    int n = 0;
    if (ZES_wstrtoUTF8(&buf[0], static_cast<int>(buf.size()), part.c_str(), -1, &n) != 0)
        return false;
    *out = buf.c_str();
    return true;
}

thread_local char t_zlSstr[1030];
thread_local char t_zlQuoted[1030];
thread_local std::string t_zlWsstr;

} // namespace

int S_mk_indent(const char* prefix, char* out, int n) {
    if (out == nullptr)
        return 0;
    int width = n;
    for (const char* p = zlist::prefixOf(prefix); *p != '\0'; ++p)
        width += *p == '\t' ? 8 : 1;
    if (width <= 0) {
        out[0] = '\0';
        return 0;
    }
    std::memset(out, ' ', static_cast<size_t>(width));
    out[width] = '\0';
    return width;
}

int ZES_make_indent(char* out, const char* prefix, int n) {
    if (out == nullptr)
        return 0;
    const char* p = zlist::prefixOf(prefix);
    int prefix_width = 0;
    bool blanks_only = true;
    for (const char* c = p; *c != '\0'; ++c) {
        prefix_width += *c == '\t' ? 8 : 1;
        if (*c != ' ' && *c != '\t')
            blanks_only = false;
    }
    int total = prefix_width + n;
    if (total <= 0) {
        out[0] = '\0';
        return 0;
    }
    if (blanks_only) {
        int tabs = total / 8, rest = total % 8, k = 0;
        for (int i = 0; i < tabs; ++i)
            out[k++] = '\t';
        for (int i = 0; i < rest; ++i)
            out[k++] = ' ';
        out[k] = '\0';
        return total;
    }
    if (n >= 0) {
        size_t len = std::strlen(p);
        std::memcpy(out, p, len);
        size_t k = len;
        for (int i = 0; i < n / 8; ++i)
            out[k++] = '\t';
        for (int i = 0; i < n % 8; ++i)
            out[k++] = ' ';
        out[k] = '\0';
        return total;
    }
    int keep = static_cast<int>(std::strlen(p)) + n;
    if (keep <= 0) {
        out[0] = '\0';
        return 0;
    }
    std::memcpy(out, p, static_cast<size_t>(keep));
    out[keep] = '\0';
    return keep;
}

const char* SSTR(const WCHAR* s) {
    if (s == nullptr)
        return "<null>";
    std::string text;
    if (!zlUtf8(s, static_cast<int>(ZES_wstrlen(s)), &text))
        return "error converting UTF16 to UTF8";
    if (text.size() > 1024)
        text = text.substr(0, 1024) + "...";
    std::snprintf(t_zlSstr, sizeof t_zlSstr, "%s", text.c_str());
    return t_zlSstr;
}

const char* ZES_sstr(const WCHAR* s) {
    const char* plain = SSTR(s);
    if (plain != t_zlSstr)
        return plain;
    size_t n = std::strlen(plain);
    if (n > sizeof t_zlQuoted - 3)
        n = sizeof t_zlQuoted - 3;
    t_zlQuoted[0] = '"';
    std::memcpy(t_zlQuoted + 1, plain, n);
    t_zlQuoted[n + 1] = '"';
    t_zlQuoted[n + 2] = '\0';
    return t_zlQuoted;
}

int ZES_timestr(time_t time, char* out, size_t size, const char* format) {
    if (out == nullptr || size == 0)
        return 0;
    struct tm local;
    if (localtime_r(&time, &local) == nullptr) {
        out[0] = '\0';
        return 0;
    }
    return static_cast<int>(std::strftime(out, size, format != nullptr ? format : "%c", &local));
}

void ZE_list_envelope(FILE* f, const ZE_ENVELOPE* e, int check_empty, const char* prefix) {
    if (f == nullptr || e == nullptr)
        return;
    const char* p = zlist::prefixOf(prefix);
    if (check_empty && (e->minx > e->maxx || e->miny > e->maxy)) {
        std::fprintf(f, "%s<EMPTY>\n", p);
        return;
    }
    std::fprintf(f, "%sMinX:%16.5lf, MaxX:%16.5lf\n", p, e->minx, e->maxx);
    std::fprintf(f, "%sMinY:%16.5lf, MaxY:%16.5lf\n", p, e->miny, e->maxy);
}

void ZE_list_range(FILE* f, LFLOAT min, LFLOAT max, const char* axis, const char* prefix) {
    if (f == nullptr)
        return;
    const char* a = axis != nullptr ? axis : "";
    std::fprintf(f, "%sMin%s:%16.5lf, Max%s:%16.5lf\n", zlist::prefixOf(prefix), a, min, a, max);
}

void ZE_list_hex_buffer(FILE* f, const void* bytes, LONG size, LONG shown, const char* prefix) {
    if (f == nullptr)
        return;
    const char* p = zlist::prefixOf(prefix);
    if (shown > size)
        shown = size;
    if (shown < 0)
        shown = 0;
    if (bytes == nullptr) {
        std::fprintf(f, "%sBufferInfo:\t[%ld/%ld]\n", p, static_cast<long>(shown),
                     static_cast<long>(size));
        std::fprintf(f, "%sBufferInHex:\t<null>\n", p);
        return;
    }
    std::fprintf(f, "%sBufferInfo:\t[%ld/%ld]  Address@%#" PRIxPTR " \n", p,
                 static_cast<long>(shown), static_cast<long>(size),
                 reinterpret_cast<uintptr_t>(bytes));
    std::fprintf(f, "%sBufferInHex:\t\"", p);
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    for (LONG i = 0; i < shown; ++i)
        std::fprintf(f, "%2.2X", b[i]);
    if (shown < size)
        std::fputs("...", f);
    std::fputs("\"\n", f);
}

void ZE_list_txt_buffer(FILE* f, const char* text, LONG size, LONG shown, const char* prefix) {
    if (f == nullptr)
        return;
    const char* p = zlist::prefixOf(prefix);
    std::fprintf(f, "%sBufferInfo:\t[%ld/%ld]\n", p, static_cast<long>(shown),
                 static_cast<long>(size));
    if (text == nullptr) {
        std::fprintf(f, "%sBufferText:\t<null>\n", p);
        return;
    }
    size_t len = std::strlen(text);
    size_t show = shown < 0 ? 0 : static_cast<size_t>(shown);
    if (len <= show)
        std::fprintf(f, "%sBufferText:\t\"%s\"\n", p, text);
    else
        std::fprintf(f, "%sBufferText:\t\"%.*s...\"\n", p, static_cast<int>(show), text);
}

namespace {

enum ZlEncoding { kZlUtf8, kZlUtf16, kZlAnsi, kZlScsu };
enum ZlForm { kZlText, kZlOct, kZlDec, kZlHex, kZlByteOct, kZlByteDec, kZlByteHex };

const char* const kZlEncodingNames[] = {"UTF8", "UTF16", "ANSI", "SCSU"};
const char* const kZlFormNames[] = {"", "_Oct", "_Dec", "_Hex", "_ByteOct", "_ByteDec", "_ByteHex"};

ZlEncoding zlEncoding(int flags) {
    if (flags & ZES_WSSTR_AS_UTF16)
        return kZlUtf16;
    if (flags & ZES_WSSTR_AS_UTF8)
        return kZlUtf8;
    if (flags & ZES_WSSTR_AS_SCSU)
        return kZlScsu;
    if (flags & ZES_WSSTR_AS_ANSI)
        return kZlAnsi;
    switch (flags & 0xf) {
    case ZES_WSSTR_UTF16:
        return kZlUtf16;
    case ZES_WSSTR_ANSI:
        return kZlAnsi;
    case ZES_WSSTR_SCSU:
        return kZlScsu;
    default:
        return kZlUtf8;
    }
}

ZlForm zlForm(int flags, ZlEncoding enc) {
    const struct {
        int bit;
        ZlForm form;
    } forms[] = {{ZES_WSSTR_OCT, kZlOct},          {ZES_WSSTR_DEC, kZlDec},
                 {ZES_WSSTR_HEX, kZlHex},          {ZES_WSSTR_BYTE_OCT, kZlByteOct},
                 {ZES_WSSTR_BYTE_DEC, kZlByteDec}, {ZES_WSSTR_BYTE_HEX, kZlByteHex}};
    int found = 0;
    ZlForm form = kZlText;
    for (const auto& f : forms)
        if (flags & f.bit) {
            ++found;
            form = f.form;
        }
    if (found != 1)
        return kZlText;
    if (enc != kZlUtf16) {
        if (form == kZlByteOct)
            return kZlOct;
        if (form == kZlByteDec)
            return kZlDec;
        if (form == kZlByteHex)
            return kZlHex;
    }
    return form;
}

// The bytes of units of s in an encoding other than UTF-16; false when they
// cannot be had.
bool zlEncode(const WCHAR* s, int units, ZlEncoding enc, std::string* out) {
    if (enc == kZlUtf8)
        return zlUtf8(s, units, out);
    std::u16string part(s, s + units);
    std::string buf(4 * static_cast<size_t>(units) + 8, '\0');
    int n = 0;
    if (enc == kZlAnsi) {
        thread_local ZES_CPGCNV cnv;
        thread_local bool opened = ZES_cpgcnv_open(ZES_cpgcnv_initialize(&cnv)) == 0;
        if (!opened || ZES_cpgcnv_fromWChars(&cnv, &buf[0], static_cast<int>(buf.size()),
                                             part.c_str(), units, &n) != 0)
            return false;
    } else {
        thread_local int code = 0;
        thread_local UConverter* scsu = ZES_ucnv_open("SCSU", &code);
        if (scsu == nullptr || ZES_ucnv_fromWChars(scsu, &buf[0], static_cast<int>(buf.size()),
                                                   part.c_str(), units, &n) != 0)
            return false;
    }
    out->assign(buf.data(), static_cast<size_t>(n));
    return true;
}

} // namespace

const char* ZES_wsstr(const WCHAR* s, int count, int flags) {
    if (s == nullptr)
        return "<null>";
    if (count == 0)
        return "";
    int length = static_cast<int>(ZES_wstrlen(s));
    int units = count < 1 || count > length ? length : count;
    ZlEncoding enc = zlEncoding(flags);
    ZlForm form = zlForm(flags, enc);
    std::string& out = t_zlWsstr;
    out.clear();
    char piece[32];
    if (enc == kZlUtf16 && form != kZlText) {
        for (int i = 0; i < units; ++i) {
            unsigned u = static_cast<unsigned>(s[i]);
            unsigned lo = u & 0xff, hi = u >> 8;
            switch (form) {
            case kZlHex:
                std::snprintf(piece, sizeof piece, "U+%-4.4x ", u);
                break;
            case kZlDec:
                std::snprintf(piece, sizeof piece, "U+%-5.5u ", u);
                break;
            case kZlOct:
                std::snprintf(piece, sizeof piece, "U+%-6.6o ", u);
                break;
            case kZlByteHex:
                std::snprintf(piece, sizeof piece, "%-2.2x%-2.2x ", lo, hi);
                break;
            case kZlByteDec:
                std::snprintf(piece, sizeof piece, "%-3.3u %-3.3u  ", lo, hi);
                break;
            default:
                std::snprintf(piece, sizeof piece, "\\%-3.3o\\%-3.3o ", lo, hi);
                break;
            }
            out += piece;
        }
    } else {
        std::string bytes;
        if (!zlEncode(s, units, enc == kZlUtf16 ? kZlUtf8 : enc, &bytes))
            return "";
        if (form == kZlText) {
            out = bytes;
        } else {
            for (unsigned char b : bytes) {
                if (form == kZlHex)
                    std::snprintf(piece, sizeof piece, "%-2.2x", b);
                else if (form == kZlDec)
                    std::snprintf(piece, sizeof piece, "%-3.3u ", b);
                else
                    std::snprintf(piece, sizeof piece, "\\%-3.3o", b);
                out += piece;
            }
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    if (units < length)
        out += "...";
    return out.c_str();
}

void ZE_list_wstr(FILE* f, const char* label, const WCHAR* s, int count, int flags,
                  int show_encoding, const char* prefix) {
    if (f == nullptr)
        return;
    std::string tag;
    if (show_encoding) {
        ZlEncoding enc = zlEncoding(flags);
        tag = std::string("[") + kZlEncodingNames[enc] + kZlFormNames[zlForm(flags, enc)] + "] ";
    }
    std::string text = ZES_wsstr(s, count, flags);
    if (label != nullptr)
        std::fprintf(f, "%s%-16.16s %s%s\n", zlist::prefixOf(prefix), label, tag.c_str(),
                     text.c_str());
    else
        std::fprintf(f, "%s%s%s\n", zlist::prefixOf(prefix), tag.c_str(), text.c_str());
}

void ZE_list_release(FILE* f, const ZE_RELEASEW* r, const char* prefix) {
    if (f == nullptr || r == nullptr)
        return;
    zlist::line(f, prefix, 14, "Release_Ver",
                zlist::format("%d.%d.%d\t%d", r->major, r->minor, r->bug, r->release));
    WCHAR desc[ZE_RELEASE_DESC_LEN + 1];
    std::memcpy(desc, r->desc, sizeof r->desc);
    desc[ZE_RELEASE_DESC_LEN] = 0;
    zlist::line(f, prefix, 14, "Description", ZES_sstr(desc));
}

void ZE_list_sql_construct(FILE* f, const ZE_SQL_CONSTRUCTW* c, const char* prefix) {
    if (f == nullptr || c == nullptr)
        return;
    zlist::line(f, prefix, 15, "SQL_Construct", zlist::format("[%d]", c->num_tables));
    std::string tables;
    for (LONG i = 0; i < c->num_tables && c->tables != nullptr; ++i) {
        if (i > 0)
            tables += ", ";
        tables += ZES_sstr(c->tables[i]);
    }
    zlist::line(f, prefix, 15, "Tables", tables);
    zlist::line(f, prefix, 15, "WhereClause", ZES_sstr(c->where));
}

void ZE_list_column_def(FILE* f, const ZE_COLUMN_DEFW* d, const char* prefix) {
    if (f == nullptr || d == nullptr)
        return;
    WCHAR name[ZE_MAX_COLUMN_LEN + 1];
    std::memcpy(name, d->column_name, sizeof d->column_name);
    name[ZE_MAX_COLUMN_LEN] = 0;
    std::fprintf(f, "%s%-32s %-11s%6ld%4d  %8s  %s\n", zlist::prefixOf(prefix), SSTR(name),
                 ZES_get_col_type_str(d->zel_type), static_cast<long>(d->size), d->decimal_digits,
                 d->nulls_allowed ? "NULL" : "NOT NULL", ZES_get_rowid_type_str(d->row_id_type));
}

LONG ZE_list_column_defs(FILE* f, SHORT count, const ZE_COLUMN_DEFW* defs, const char* prefix) {
    if (f == nullptr || defs == nullptr)
        return count;
    const char* p = zlist::prefixOf(prefix);
    const char* rule = "-------------------------------- ----------- ----- ---- -------- -----";
    std::fprintf(f, "%sName                                 Type    Width nDec  NULL?   RowID\n",
                 p);
    std::fprintf(f, "%s%s\n", p, rule);
    for (SHORT i = 0; i < count; ++i)
        ZE_list_column_def(f, &defs[i], prefix);
    std::fprintf(f, "%s%s\n", p, rule);
    return count;
}

void ZE_list_input_desc(FILE* f, const ZE_INPUT_DESC* d, const char* prefix) {
    if (f == nullptr || d == nullptr)
        return;
    const char* type = ZES_get_col_type_str(d->zel_type);
    if (type[0] == '\0')
        type = "UNKNOWN";
    std::fprintf(f, "%s %-11s%6ld  \n", zlist::prefixOf(prefix), type,
                 static_cast<long>(d->length));
}

LONG ZE_list_input_descs(FILE* f, SHORT count, const ZE_INPUT_DESC* descs, const char* prefix) {
    if (f == nullptr || descs == nullptr)
        return count;
    const char* p = zlist::prefixOf(prefix);
    std::fprintf(f, "%s   Type    Width \n", p);
    std::fprintf(f, "%s----------- ----- \n", p);
    for (SHORT i = 0; i < count; ++i)
        ZE_list_input_desc(f, &descs[i], prefix);
    std::fprintf(f, "%s----------- ----- \n", p);
    return count;
}

LONG ZE_list_index_defs(FILE* f, SHORT count, const ZE_INDEX_DEFW* defs, const char* prefix) {
    if (f == nullptr || defs == nullptr)
        return count;
    const char* p = zlist::prefixOf(prefix);
    for (SHORT i = 0; i < count; ++i) {
        const ZE_INDEX_DEFW& d = defs[i];
        WCHAR name[ZE_INDEX_NAME_LEN + 1];
        std::memcpy(name, d.index_name, sizeof d.index_name);
        name[ZE_INDEX_NAME_LEN] = 0;
        std::fprintf(f, "%sINDEX :%s\n", p, ZES_sstr(name));
        std::string columns, ascending;
        for (SHORT k = 0; k < d.num_columns; ++k) {
            if (k > 0) {
                columns += ",";
                ascending += ",";
            }
            columns += d.column_name != nullptr ? ZES_sstr(d.column_name[k]) : "<null>";
            ascending += d.ascending != nullptr && d.ascending[k] ? "TRUE" : "FALSE";
        }
        std::fprintf(f, "%s%sColumns : %s\n", p, p, columns.c_str());
        std::fprintf(f, "%s%sUnique: %s\n", p, p, d.unique ? "TRUE" : "FALSE");
        std::fprintf(f, "%s%sAscending: %s\n", p, p, ascending.c_str());
    }
    return count;
}

int ZE_list_coord_ref(FILE* f, ZE_COORDREF ref, const char* prefix) {
    if (f == nullptr || ref == nullptr)
        return 0;
    const int w = 23;
    double fx = 0, fy = 0, units = 0;
    if (SgCoordRefGetXY(ref, &fx, &fy, &units) == 0 && units > 0) {
        zlist::line(f, prefix, w, "XY False Origin",
                    zlTrim(zlist::format("%.6lf", fx)) + ", " + zlTrim(zlist::format("%.6lf", fy)));
        zlist::line(f, prefix, w, "XY System Units", zlTrim(zlist::format("%.6lf", units)));
        zlist::line(f, prefix, w, "XY Half SysUnit", zlTrim(zlist::format("%.9f", 0.5 / units)));
        zlist::line(f, prefix, w, "XY Round", zlTrim(zlist::format("%.9f", 1.0 / units)));
    } else {
        for (const char* label :
             {"XY False Origin", "XY System Units", "XY Half SysUnit", "XY Round"})
            zlist::line(f, prefix, w, label, "<None>");
    }
    const struct {
        const char* offset;
        const char* units;
        const char* half;
        const char* round;
        int (*get)(SG_COORDREF, double*, double*);
    } axes[] = {
        {"Z  Offset", "Z  Units", "Z  Half SysUnit", "Z  Round", SgCoordRefGetZ},
        {"Measure Offset", "Measure Units", "Measure Half SysUnit", "Measure Round",
         SgCoordRefGetM},
    };
    for (const auto& a : axes) {
        double offset = 0, u = 0;
        if (a.get(ref, &offset, &u) == 0 && u > 0) {
            zlist::line(f, prefix, w, a.offset, zlTrim(zlist::format("%.6lf", offset)));
            zlist::line(f, prefix, w, a.units, zlTrim(zlist::format("%.6lf", u)));
            zlist::line(f, prefix, w, a.half, zlist::format("%.9f", 0.5 / u));
            zlist::line(f, prefix, w, a.round, zlist::format("%.9f", 1.0 / u));
        } else {
            for (const char* label : {a.offset, a.units, a.half, a.round})
                zlist::line(f, prefix, w, label, "<None>");
        }
    }
    int32_t code = 0, precision = 0;
    SgCoordRefGetCoordSys(ref, &code);
    zlist::line(f, prefix, w, "Coordinate System ID", zlist::format("%d", code));
    zlist::line(f, prefix, w, "Coordinate System", "\"\"");
    zlist::line(f, prefix, w, "Spatial Reference ID", "0");
    SgCoordRefGetPrecision(ref, &precision);
    const char* name = precision == 0    ? "Default"
                       : precision == 32 ? "Basic"
                       : precision == 64 ? "High"
                                         : "(Invalid)";
    std::fprintf(f, "%sPrecision              %s [%d]\n", zlist::prefixOf(prefix), name, precision);
    return 0;
}

int ZE_list_feature(FILE* f, ZE_SHAPE shape, int check_empty, const char* prefix) {
    if (f == nullptr || shape == nullptr)
        return 0;
    // The shape's geometry as the shape-geometry library's shape.
    SG_SHAPE s = nullptr;
    int rc = SgShapeCreate(shape->coordref, &s);
    if (rc == 0)
        rc = ZES_shape_to_sg(shape, s);
    if (rc != 0) {
        SgShapeFree(s);
        return rc <= -2000 ? ZES_map_shape_error_to_zel(rc) : rc;
    }
    struct ZlShapeHolder {
        SG_SHAPE s;
        ~ZlShapeHolder() { SgShapeFree(s); }
    } holder{s};
    const int w = 23;
    const char* p = zlist::prefixOf(prefix);
    int32_t type = 0, points = 0, parts = 0, subparts = 0;
    rc = SgShapeGetType(s, &type);
    if (rc != 0)
        return ZES_map_shape_error_to_zel(rc);
    zlist::line(f, prefix, w, "Feature Number", zlist::format("%u", shape->fid));
    zlist::line(f, prefix, w, "Feature Entity Type", ZES_decode_entity(type));
    if (SgShapeGetNumPoints(s, 0, 0, &points) != 0) {
        std::fprintf(f, "%sCannot get the number of points for the feature\n", p);
        return 0;
    }
    zlist::line(f, prefix, w, "Number of Points", zlist::format("%d", points));
    std::string deeper = zlist::deeper(prefix);
    std::fprintf(f, "%sFeature Envelope:\n", p);
    SG_ENVELOPE ext;
    if (SgShapeGetExtent(s, 0, &ext) == 0) {
        ZE_ENVELOPE e = {ext.minx, ext.miny, ext.maxx, ext.maxy};
        ZE_list_envelope(f, &e, check_empty, deeper.c_str());
    } else if (check_empty) {
        std::fprintf(f, "%s<EMPTY>\n", deeper.c_str());
    }
    rc = SgShapeGetNumParts(s, &parts, &subparts);
    if (rc != 0) {
        std::fprintf(f, "Error (%d): Cannot get the number of parts for the feature\n", rc);
        return 0;
    }
    const bool has_z = SgShapeIs3D(s) != 0, has_m = SgShapeIsMeasured(s) != 0;
    std::vector<SG_POINT> xy(static_cast<size_t>(points > 0 ? points : 1));
    std::vector<double> z(has_z ? xy.size() : 0), m(has_m ? xy.size() : 0);
    if (points > 0 &&
        SgShapeGetAllPoints(s, SG_ROTATION_DEFAULT, nullptr, nullptr, xy.data(),
                            has_z ? z.data() : nullptr, has_m ? m.data() : nullptr) != 0) {
        std::fprintf(f, "%sFail to get points\n", p);
        return 0;
    }
    auto range = [&](const std::vector<double>& v, const char* axis) {
        double lo = v.empty() ? 0 : v[0], hi = lo;
        for (double d : v) {
            lo = std::fmin(lo, d);
            hi = std::fmax(hi, d);
        }
        ZE_list_range(f, lo, hi, axis, deeper.c_str());
    };
    if (has_z && points > 0)
        range(z, "Z");
    if (has_m && points > 0)
        range(m, "M");
    const int base = type & 0xff;
    if (base == 2 || base == 4) {
        double length = 0;
        if (SgShapeGetLength(s, 0, &length) != 0) {
            std::fprintf(f, "%sCannot get the length or perimeter\n", p);
            return 0;
        }
        zlist::line(f, prefix, w, "Line Length", zlist::format("%15.5f", length));
    } else if (base == 8) {
        double length = 0, area = 0;
        if (SgShapeGetLength(s, 0, &length) != 0) {
            std::fprintf(f, "%sCannot get the length or perimeter\n", p);
            return 0;
        }
        zlist::line(f, prefix, w, "Polygon Perimeter", zlist::format("%15.5f", length));
        if (SgShapeGetArea(s, 0, &area) != 0) {
            std::fprintf(f, "%sCannot get the area of the feature\n", p);
            return 0;
        }
        zlist::line(f, prefix, w, "Polygon Area", zlist::format("%15.5f", area));
    }
    // The point table.
    std::string rule(48 + (has_z ? 15 : 0) + (has_m ? 15 : 0) + 15, '-');
    std::fprintf(f, "%s%s\n", p, rule.c_str());
    std::fprintf(f, "%sPoint          X                Y               %s%s2D Distance \n", p,
                 has_z ? "Z              " : "", has_m ? "M              " : "");
    std::fprintf(f, "%s%s\n", p, rule.c_str());
    for (int32_t i = 0; i < points; ++i) {
        std::fprintf(f, "%s%5u  %15.5f  %15.5f", p, static_cast<unsigned>(i + 1), xy[i].x, xy[i].y);
        if (has_z)
            std::fprintf(f, "  %15.5f", z[i]);
        if (has_m)
            std::fprintf(f, "  %15.5f", m[i]);
        if (i > 0)
            std::fprintf(f, "  %15.3f", std::hypot(xy[i].x - xy[i - 1].x, xy[i].y - xy[i - 1].y));
        std::fputc('\n', f);
    }
    std::fputc('\n', f);
    return 0;
}

void ZE_list_raster_band_flags(FILE* f, LONG flags, int hex, const char* prefix) {
    if (f == nullptr)
        return;
    const int w = 22;
    const uint32_t u = static_cast<uint32_t>(flags);
    if (hex)
        zlist::line(f, prefix, w, "Band Flags (Hex)", zlist::format("%8.8Xx", u));
    else
        std::fprintf(f, "%sBand Flags:\n", zlist::prefixOf(prefix));
    zlist::line(f, prefix, w, " Max Level", zlist::format("%u", u >> 16));
    zlist::line(f, prefix, w, " Skip Level One", (u & 0x4000) ? "Yes" : "No");
    zlist::line(f, prefix, w, " Interpolation",
                ZES_get_interpolation_type_str(static_cast<LONG>(u & 7)));
    if (u & 0x2000)
        zlist::line(f, prefix, w, " Colormap", "Yes");
    zlist::line(f, prefix, w, " Origin Flag Set", (u & 0x800) ? "Yes" : "No");
}

void ZE_list_raster_band_types(FILE* f, LONG types, int hex, const char* prefix) {
    if (f == nullptr)
        return;
    const int w = 22;
    const uint32_t u = static_cast<uint32_t>(types);
    if (hex)
        zlist::line(f, prefix, w, "Band Types (Hex)", zlist::format("%8.8Xx", u));
    else
        std::fprintf(f, "%sBand Types:\n", zlist::prefixOf(prefix));
    zlist::line(f, prefix, w, " Pixel Type",
                std::string(ZES_get_pixel_type_str(static_cast<LONG>(u >> 16))) + " ");
    unsigned compression = (u >> 10) & 0x3f;
    zlist::line(f, prefix, w, " Compression Type",
                compression == 0
                    ? "None"
                    : (compression == 1 ? "LZ77" : (compression == 2 ? "JPEG" : "Unknown")));
}

LONG ZE_list_layer_info_list(FILE* f, LONG count, const ZE_LAYERINFO* list, int check_empty,
                             const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 23;
    std::string deeper = zlist::deeper(prefix);
    for (LONG i = 0; i < count; ++i) {
        const _ZE_LayerRecord* l = list[i];
        if (l == nullptr)
            continue;
        auto wide = [](const WCHAR* field, size_t units) {
            std::u16string t(field, field + units);
            return std::string(SSTR(t.c_str()));
        };
        zlist::line(f, prefix, w, "Layer ID", zlist::format("%d", l->layer_id));
        zlist::line(f, prefix, w, "Description", wide(l->description, ZES_wstrlen(l->description)));
        zlist::line(f, prefix, w, "DB name", wide(l->database, ZES_wstrlen(l->database)));
        zlist::line(f, prefix, w, "Table Owner", wide(l->owner, ZES_wstrlen(l->owner)));
        zlist::line(f, prefix, w, "Table Name", wide(l->table, ZES_wstrlen(l->table)));
        zlist::line(f, prefix, w, "Spatial Column Name",
                    wide(l->spatial_column, ZES_wstrlen(l->spatial_column)));
        zlist::line(f, prefix, w, "Minimum Shape ID", zlist::format("%u", l->minimum_id));
        zlist::line(f, prefix, w, "Optimal Array Size", zlist::format("%d", l->optimal_array_size));
        LONG type = 0;
        LFLOAT v1 = 0, v2 = 0, v3 = 0;
        ZES_layerinfo_get_spatial_index(l, &type, &v1, &v2, &v3, 0);
        char text[160];
        zlist::line(f, prefix, w, "Spatial Index",
                    ZES_decode_spatial_index_parameters(
                        type, v1, v2, v3, static_cast<LONG>(l->layer_flags), 1, text));
        char letters[16];
        ZES_decode_eflags(static_cast<LONG>(l->eflags), letters);
        zlist::line(f, prefix, w, "Entity Type", letters);
        zlist::line(f, prefix, w, "Storage Type",
                    ZES_decode_storage_type(static_cast<LONG>(l->eflags), text));
        char when[128] = "";
        ZES_timestr(static_cast<time_t>(l->creation_date), when, sizeof when, "%c");
        zlist::line(f, prefix, w, "Creation Date", when);
        zlist::line(f, prefix, w, "I/O Mode",
                    (l->eflags & ZE_LAYER_LOAD_MODE) ? "LOAD-ONLY" : "NORMAL");
        zlist::line(f, prefix, w, "Layer Config. Keyword",
                    wide(l->config_keyword, ZES_wstrlen(l->config_keyword)));
        zlist::line(f, prefix, w, "Autolocking",
                    (l->eflags & ZE_LAYER_AUTOLOCK_OFF) ? "Disabled" : "Enabled");
        const char* precision = (l->layer_flags & ZE_LAYER_PRECISION_DEFAULT) ? "Default"
                                : (l->layer_flags & ZE_LAYER_PRECISION_MIXED) ? "Mixed"
                                : (l->eflags & ZE_LAYER_HIGH_PRECISION)       ? "High"
                                                                              : "Basic";
        zlist::line(f, prefix, w, "Precision", precision);
        zlist::line(f, prefix, w, "User Privileges", ZES_decode_privileges(l->privileges, text));
        std::fprintf(f, "%sLayer Envelope:\n", zlist::prefixOf(prefix));
        ZE_list_envelope(f, &l->envelope, check_empty, deeper.c_str());
        std::fprintf(f, "%sCoordRef:\n", zlist::prefixOf(prefix));
        ZE_list_coord_ref(f, l->coordref, deeper.c_str());
        if (l->secondary_coordref != nullptr) {
            std::fprintf(f, "%sSecondary CoordRef:\n", zlist::prefixOf(prefix));
            ZE_list_coord_ref(f, l->secondary_coordref, deeper.c_str());
        } else {
            std::fprintf(f, "%sSecondary CoordRef:    <None>\n", zlist::prefixOf(prefix));
        }
    }
    return count;
}

void ZE_list_compressed_feature(FILE* f, const _ZE_ShapeRecord* shape, const char* prefix) {
    if (f == nullptr || shape == nullptr)
        return;
    std::string pre = zlist::prefixOf(prefix), comment;
    size_t comma = pre.find(',');
    if (comma != std::string::npos) {
        comment = pre.substr(comma + 1);
        pre.resize(comma);
    }
    if (!comment.empty())
        std::fprintf(f, "%sZES_list_compressed_feature(): %s\n", pre.c_str(), comment.c_str());
    const int w = 16;
    zlist::line(f, pre.c_str(), w, "Feature ID", zlist::format("%u", shape->fid));
    zlist::line(f, pre.c_str(), w, "NumOfPts", zlist::format("%d", shape->numofpts));
    std::string entity = ZES_decode_entity(shape->entity);
    while (!entity.empty() && entity.back() == ' ')
        entity.pop_back();
    zlist::line(f, pre.c_str(), w, "Entity", entity);
    std::fprintf(f, "%sBuffer:\n", pre.c_str());
    LONG size = shape->comp != nullptr ? ZES_get_compressed_buffer_size(shape) : 0;
    if (size > shape->comp_size)
        size = shape->comp_size; // never past what is allocated
    std::string deeper = zlist::deeper(pre.c_str());
    ZE_list_hex_buffer(f, shape->comp, size, 25, deeper.c_str());
    if (shape->anno != nullptr && ZES_comp_feature_has_anno(shape)) {
        WCHAR text[ZE_ANNO_TEXT_LEN + 1];
        std::memcpy(text, shape->anno->text, sizeof shape->anno->text);
        text[ZE_ANNO_TEXT_LEN] = 0;
        zlist::line(f, pre.c_str(), w, "Anno Text", ZES_sstr(text));
    }
}
