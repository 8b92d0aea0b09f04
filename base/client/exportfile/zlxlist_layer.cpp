// Listings of a layer description, its coordinate reference, column names,
// the attribute schema and the attribute values of a row.
#include <cctype>
#include <cinttypes>
#include <cstring>
#include <ctime>
#include <string>

#include "cpgcnv.h"
#include "shapegeom.h"
#include "zellayer.h"
#include "zellist.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelshape.h"
#include "zescolumns.h"
#include "zlxfile_handle.h"
#include "zlxlist.h"

namespace {

enum {
    kLlNull = 1, // the indicator of a NULL value
    kLlBlobShown = 80,
    kLlNstringShown = 34,
    kLlLoadOnly = 0x100000,
    kLlHighPrecision = 0x80,
    kLlZ = 0x10000,
    kLlM = 0x80000,
};

// The text of a slot of units, never read past the slot.
template <size_t N> const char* llSlot(const WCHAR (&slot)[N]) {
    WCHAR copy[N + 1];
    std::memcpy(copy, slot, sizeof slot);
    copy[N] = 0;
    return SSTR(copy);
}

// A UTF-16 text in the local code page (empty when it does not convert).
std::string llLocal(const WCHAR* text, size_t units) {
    std::u16string w(reinterpret_cast<const char16_t*>(text), units);
    std::string out(units * 4 + 4, '\0');
    int n = 0;
    if (ZES_fromWChars(out.data(), w.c_str(), nullptr, static_cast<int>(out.size()), &n) != 0)
        return std::string();
    out.resize(std::strlen(out.c_str()));
    return out;
}

size_t llUnits(const WCHAR* text) {
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

bool llPrintable(const unsigned char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!(std::isprint(bytes[i]) || std::isspace(bytes[i])))
            return false;
    return true;
}

// The BLOB form: the size line, then the shown bytes as text or hex.
void llBytes(FILE* f, const unsigned char* bytes, long length) {
    const long shown = length < kLlBlobShown ? length : static_cast<long>(kLlBlobShown);
    std::fprintf(f, "size [%ld/%ld]\n", shown, length);
    if (length <= 0 || bytes == nullptr)
        return;
    const bool cut = shown < length;
    const int w = static_cast<int>(shown);
    if (llPrintable(bytes, static_cast<size_t>(shown))) {
        std::fprintf(f, cut ? "\t%-*.*s...\n" : "\t%-*.*s\n", w, w,
                     reinterpret_cast<const char*>(bytes));
        return;
    }
    std::fputc('\t', f);
    for (long i = 0; i < shown; ++i)
        std::fprintf(f, "%2.2X", bytes[i]);
    std::fputs(cut ? "...\n" : "\n", f);
}

// The NSTRING form over UTF-16 text of units units.
void llNational(FILE* f, const WCHAR* text, size_t units) {
    const long length = static_cast<long>(units * 2);
    const long shown = length < kLlNstringShown ? length : static_cast<long>(kLlNstringShown);
    std::fprintf(f, "size [%ld/%ld]\n", shown, length);
    if (units == 0)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::fputc('\t', f);
    for (long i = 0; i < shown; ++i)
        std::fprintf(f, "%2.2X", bytes[i]);
    std::fputs(shown < length ? "...\n" : "\n", f);
    const std::string local = llLocal(text, units);
    const int w = static_cast<int>(shown);
    std::fprintf(f, "\t%-*.*s%s\n", w, w, local.c_str(),
                 static_cast<long>(local.size()) > shown ? "..." : "");
}

} // namespace

const char* ZES_list_trimmed(char* out, const char* format, double value) {
    std::snprintf(out, 64, format, value);
    char* dot = std::strchr(out, '.');
    if (dot == nullptr)
        return out;
    char* end = out + std::strlen(out) - 1;
    while (end > dot + 1 && *end == '0')
        *end-- = 0;
    return out;
}

void ZES_list_layer_info(const _ZE_LayerRecord* l) {
    FILE* f = ZES_list_get_file_ptr();
    if (l == nullptr)
        return;
    std::fprintf(f, "Layer ID:              %ld \n", static_cast<long>(l->layer_id));
    std::fprintf(f, "Description:           %s \n", llSlot(l->description));
    std::fprintf(f, "Database Name:         %s \n", llSlot(l->database));
    std::fprintf(f, "Table Owner:           %s \n", llSlot(l->owner));
    std::fprintf(f, "Table Name:            %s \n", llSlot(l->table));
    std::fprintf(f, "Spatial Column Name:   %s \n", llSlot(l->spatial_column));
    std::fprintf(f, "Minimum Shape ID:      %ld \n", static_cast<long>(l->minimum_id));
    LONG kind = 0;
    LFLOAT g1 = 0, g2 = 0, g3 = 0;
    ZES_layerinfo_get_spatial_index(l, &kind, &g1, &g2, &g3, 0);
    char text[160];
    std::fprintf(f, "Spatial Index: \n");
    std::fprintf(f, " Parameter:      %s \n",
                 ZES_decode_spatial_index_parameters(kind, g1, g2, g3,
                                                     static_cast<LONG>(l->layer_flags), 1, text));
    std::fprintf(f, " Array Form:     %*.*g,%*.*g,%*.*g \n", 1, 15, g1, 1, 15, g2, 1, 15, g3);
    char letters[32] = {0};
    ZES_encode_emask(static_cast<LONG>(l->eflags), letters);
    std::fprintf(f, "Entity Type:           %s \n", letters);
    std::fprintf(f, "I/O Mode:              %s \n",
                 (l->eflags & kLlLoadOnly) != 0 ? "LOAD-ONLY" : "NORMAL");
    std::fprintf(f, "Layer Config. Keyword: %s \n", llSlot(l->config_keyword));
    std::fprintf(f, "Layer Precision:       %s \n",
                 (l->eflags & kLlHighPrecision) != 0 ? "High" : "Basic");
    char rights[40];
    std::fprintf(f, "User Privileges:       %s \n", ZES_decode_privileges(l->privileges, rights));
    char when[128];
    ZES_timestr(static_cast<time_t>(l->creation_date), when, sizeof when, "%c");
    std::fprintf(f, "Creation Date:         %s \n", when);
    const ZE_ENVELOPE& e = l->envelope;
    if (e.minx > e.maxx || e.miny > e.maxy) {
        std::fprintf(f, "Layer Envelope:        <EMPTY>\n");
        return;
    }
    std::fprintf(f, "Layer Envelope: \n");
    std::fprintf(f, " minx:%15.5f, miny:%15.5f \n", e.minx, e.miny);
    std::fprintf(f, " maxx:%15.5f, maxy:%15.5f \n", e.maxx, e.maxy);
}

void ZES_list_coord_ref(SgCoordRefRec* ref, LONG entity_flags, int detail) {
    if (ref == nullptr)
        return;
    FILE* f = ZES_list_get_file_ptr();
    char a[64], b[64];
    int32_t flags = 0;
    SgCoordRefGetFlags(ref, &flags);
    const bool tolerances_set = (flags & SG_COORDREF_NO_CLUSTER_TOL) == 0;
    // One axis: its offset and units, with detail the half unit and the
    // rounding, and the cluster tolerance.
    auto axis = [&](int rc, double units, double tolerance, const char* half_line,
                    const char* round_line, const char* tol_line) {
        if (rc != 0 || units == 0)
            return;
        if (detail >= 1) {
            std::fprintf(f, half_line, ZES_list_trimmed(a, "%.9f", 0.5 / units));
            std::fprintf(f, round_line, ZES_list_trimmed(a, "%.9f", 1.0 / units));
        }
        if (detail >= 1 || (tolerance >= 0 && tolerances_set))
            std::fprintf(f, tol_line, ZES_list_trimmed(a, "%.9f", tolerance));
    };
    double fx = 0, fy = 0, xy = 0, tol = 0;
    int rc = SgCoordRefGetXY(ref, &fx, &fy, &xy);
    if (rc != 0) {
        std::fprintf(f, "Error (%d): Cannot get XY coordinate info in sysunit.\n", rc);
        if (detail > 1)
            std::fprintf(f, "XY False Origin:       <None>\nXY System Units:       <None>\n");
    } else {
        std::fprintf(f, "XY False Origin:       %s, %s \n", ZES_list_trimmed(a, "%.9lf", fx),
                     ZES_list_trimmed(b, "%.9lf", fy));
        std::fprintf(f, "XY System Units:       %s \n", ZES_list_trimmed(a, "%.9lf", xy));
        SgCoordRefGetXYClusterTol(ref, &tol);
        axis(0, xy, tol, "XY Half SysUnit:       %s \n", "XY Round:              %s \n",
             "XY Cluster Tolerance:  %s\n");
    }
    double off = 0, units = 0;
    rc = entity_flags == 0 || (entity_flags & kLlZ) != 0 ? SgCoordRefGetZ(ref, &off, &units) : -1;
    if (rc != 0 && (entity_flags == 0 || (entity_flags & kLlZ) != 0))
        std::fprintf(f, "Error (%d): Cannot get Z coordinate info in sysunit.\n", rc);
    if (rc == 0) {
        std::fprintf(f, "Z  Offset:             %s\n", ZES_list_trimmed(a, "%.9lf", off));
        std::fprintf(f, "Z  Units:              %s\n", ZES_list_trimmed(a, "%.9lf", units));
        SgCoordRefGetZClusterTol(ref, &tol);
        axis(0, units, tol, "Z  Half SysUnit:       %s \n", "Z  Round:              %s \n",
             "Z  Cluster Tolerance:  %s\n");
    } else if (detail > 1) {
        std::fprintf(f, "Z  Offset:             <None>\nZ  Units:              <None>\n");
    }
    rc = entity_flags == 0 || (entity_flags & kLlM) != 0 ? SgCoordRefGetM(ref, &off, &units) : -1;
    if (rc != 0 && (entity_flags == 0 || (entity_flags & kLlM) != 0))
        std::fprintf(f, "Error (%d): Cannot get Measurement info in sysunit.\n", rc);
    if (rc == 0) {
        std::fprintf(f, "Measure Offset:        %s\n", ZES_list_trimmed(a, "%.9lf", off));
        std::fprintf(f, "Measure Units:         %s\n", ZES_list_trimmed(a, "%.9lf", units));
        SgCoordRefGetMClusterTol(ref, &tol);
        axis(0, units, tol, "Measure Half SysUnit:  %s \n", "Measure Round:         %s \n",
             "Measure Cluster Tol:   %s\n");
    } else if (detail > 1) {
        std::fprintf(f, "Measure Offset:        <None>\nMeasure Units:         <None>\n");
    }
    int32_t srid = 0;
    if (SgCoordRefGetSrId(ref, &srid) == 0)
        std::fprintf(f, "Spatial Referencd ID:  %d\n", srid);
    char description[SG_DESCRIPTION_MAX + 1] = {0};
    SgCoordRefGetDescription(ref, description);
    std::fprintf(f, "Coordinate System:     %s\n", description);
}

void ZES_list_colnames(int count, const char* const* names) {
    FILE* f = ZES_list_get_file_ptr();
    const SHORT n = static_cast<SHORT>(count);
    for (SHORT i = 0; names != nullptr && i < n; ++i)
        std::fprintf(f, "%2d, <%s> \n", i, names[i] != nullptr ? names[i] : "");
}

void ZES_list_colnamesW(int count, const WCHAR* const* names) {
    FILE* f = ZES_list_get_file_ptr();
    const SHORT n = static_cast<SHORT>(count);
    for (SHORT i = 0; names != nullptr && i < n; ++i)
        std::fprintf(f, "%2d, <%s> \n", i, SSTR(names[i]));
}

void ZES_list_attr_schema(const ZE_COLUMN_DEFW* d) {
    FILE* f = ZES_list_get_file_ptr();
    std::fprintf(f, "%-32s %-11s%6ld    %3d     %-8s  %s\n", llSlot(d->column_name),
                 ZES_get_col_type_str(d->zel_type), static_cast<long>(d->size), d->decimal_digits,
                 d->nulls_allowed ? " " : "NOT NULL", ZES_get_rowid_type_str(d->row_id_type));
}

int ZES_list_attr_schema_list(int count, const ZE_COLUMN_DEFW* defs) {
    FILE* f = ZES_list_get_file_ptr();
    const SHORT n = static_cast<SHORT>(count);
    std::fprintf(f, "ZEL Attribute Columns: %d \n", n);
    if (n <= 0)
        return 0;
    if (defs == nullptr)
        return -1;
    std::fprintf(f,
                 "Name                                 Type    Width numDecimal  NULL?   RowID\n");
    std::fprintf(f,
                 "-------------------------------- ----------- ----- ---------- -------- -----\n");
    for (SHORT i = 0; i < n; ++i)
        ZES_list_attr_schema(&defs[i]);
    return 0;
}

void ZES_list_attr_data(LONG type, const void* value) {
    FILE* f = ZES_list_get_file_ptr();
    if (value == nullptr) {
        std::fputc('\n', f);
        return;
    }
    switch (type) {
    case ZE_INT16_TYPE:
        std::fprintf(f, "%d\n", *static_cast<const SHORT*>(value));
        return;
    case ZE_INT32_TYPE:
        std::fprintf(f, "%ld\n", static_cast<long>(*static_cast<const LONG*>(value)));
        return;
    case ZE_INT64_TYPE:
        std::fprintf(f, "%lld\n", static_cast<long long>(*static_cast<const ZE_INT64*>(value)));
        return;
    case ZE_FLOAT32_TYPE:
        std::fprintf(f, "%f\n", static_cast<double>(*static_cast<const FLOAT*>(value)));
        return;
    case ZE_FLOAT64_TYPE:
        std::fprintf(f, "%lf\n", *static_cast<const LFLOAT*>(value));
        return;
    case ZE_STRING_TYPE:
    case ZE_UUID_TYPE: {
        const auto* t = static_cast<const WCHAR*>(value);
        std::fprintf(f, "%s\n", llLocal(t, llUnits(t)).c_str());
        return;
    }
    case ZE_DATE_TYPE: {
        char when[128];
        struct tm t = *static_cast<const struct tm*>(value);
        std::strftime(when, sizeof when, "%c", &t);
        std::fprintf(f, "%s\n", when);
        return;
    }
    case ZE_SHAPE_TYPE:
        std::fprintf(f, "%ld\n",
                     static_cast<long>(static_cast<const _ZE_ShapeRecord*>(value)->fid));
        return;
    case ZE_RASTER_TYPE:
        std::fprintf(f, "%ld\n",
                     static_cast<long>(static_cast<const ZE_RASTERATTR*>(value)->raster_id));
        return;
    case ZE_XML_TYPE:
        std::fprintf(f, "%ld\n", static_cast<long>(static_cast<const ZE_XMLDOC*>(value)->xml_id));
        return;
    case ZE_BLOB_TYPE: {
        const auto* b = static_cast<const ZE_BLOB_INFO*>(value);
        llBytes(f, reinterpret_cast<const unsigned char*>(b->blob_buffer), b->blob_length);
        return;
    }
    case ZE_CLOB_TYPE: {
        const auto* c = static_cast<const ZE_CLOB_INFO*>(value);
        const size_t units = c->clob_buffer != nullptr && c->clob_length > 0
                                 ? static_cast<size_t>(c->clob_length) / 2
                                 : 0;
        const std::string local = units > 0 ? llLocal(c->clob_buffer, units) : std::string();
        llBytes(f, reinterpret_cast<const unsigned char*>(local.data()),
                static_cast<long>(local.size()));
        return;
    }
    case ZE_NSTRING_TYPE: {
        const auto* t = static_cast<const WCHAR*>(value);
        llNational(f, t, llUnits(t));
        return;
    }
    case ZE_NCLOB_TYPE: {
        const auto* c = static_cast<const ZE_NCLOB_INFO*>(value);
        const size_t units = c->nclob_buffer != nullptr && c->nclob_length > 0
                                 ? static_cast<size_t>(c->nclob_length) / 2
                                 : 0;
        llNational(f, c->nclob_buffer, units);
        return;
    }
    default:
        std::fprintf(f, "<unsupported data type>\n");
        return;
    }
}

int ZES_list_attr_data_record(int count, const ZE_COLUMN_DEFW* defs, void* const* values,
                              const SHORT* indicators) {
    if (values == nullptr || defs == nullptr || indicators == nullptr)
        return -1;
    FILE* f = ZES_list_get_file_ptr();
    for (int i = 0; i < count; ++i) {
        if (indicators[i] == kLlNull) {
            std::fprintf(f, "%-20s= NULL\n", llSlot(defs[i].column_name));
            continue;
        }
        std::fprintf(f, "%-20s= ", llSlot(defs[i].column_name));
        ZES_list_attr_data(defs[i].zel_type, values[i]);
    }
    return 0;
}
