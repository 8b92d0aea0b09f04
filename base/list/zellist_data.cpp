// Listings of spatial filter arrays, query descriptions, log-file
// descriptions and locator descriptions.
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "zellistdata.h"

namespace {

// Writes filters, query descriptions, logfile records and locators to an open stream as lines of
// label, padding and value. The entry points turn a field into text with ldFormat, ldText or
// ldJoined and pass it to ldLine, which puts the caller's prefix in front; the shape and id
// details of a filter go out under a deeper prefix from ldDeeper. A null stream or record pointer
// prints nothing, and the array listings return count whether or not they printed. The helpers
// take a null prefix as an empty one, and nothing is kept between calls.
const char* ldPrefix(const char* prefix) {
    return prefix != nullptr ? prefix : "";
}

// Width covers the label with its colon: "Table:" has 6 characters, so at width 14 it gets 8
// blanks. A head that already fills the width gets none, and its value follows the colon directly.
void ldLine(FILE* f, const char* prefix, int width, const char* label, const std::string& value) {
    std::string head = std::string(label) + ":";
    std::fputs(ldPrefix(prefix), f);
    std::fputs(head.c_str(), f);
    for (int i = static_cast<int>(head.size()); i < width; ++i)
        std::fputc(' ', f);
    std::fputs(value.c_str(), f);
    std::fputc('\n', f);
}

std::string ldFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed buffer and returns a copy, so anything beyond 255 characters is cut. Longer
// texts go to ldLine as strings of their own.
std::string ldFormat(const char* format, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// A fixed field, read only up to its own size.
template <size_t N> std::string ldText(const WCHAR (&field)[N], bool quoted) {
    // The extra unit holds the closing zero, since a completely filled field has none: a 32-unit
    // field ends at copy[32].
    WCHAR copy[N + 1];
    std::memcpy(copy, field, sizeof field);
    copy[N] = 0;
    return quoted ? ZES_sstr(copy) : SSTR(copy);
}

// S_mk_indent is not told the buffer size, so the room is reckoned from the prefix: 4 characters
// give 4 * 8 + 16 = 48 bytes.
std::string ldDeeper(const char* prefix) {
    std::string p = ldPrefix(prefix);
    std::vector<char> out(p.size() * 8 + 16, '\0');
    S_mk_indent(p.c_str(), out.data(), 2);
    return out.data();
}

// Quoted texts of an array joined by ", ".
std::string ldJoined(LONG count, WCHAR* const* texts) {
    std::string out;
    // With the null test in the loop condition, a null array gives an empty text whatever count
    // says.
    for (LONG i = 0; texts != nullptr && i < count; ++i) {
        if (i > 0)
            out += ", ";
        out += ZES_sstr(texts[i]);
    }
    return out;
}

const char* ldLocatorType(LONG type) {
    switch (type) {
    case 0:
        return "ZE_LOCATOR_TEMPLATE";
    case 1:
        return "ZE_LOCATOR_VALIDATED";
    case 2:
        return "ZE_LOCATOR_DEFINED";
    default:
        return "";
    }
}

} // namespace

LONG ZE_list_filter_array(FILE* f, LONG count, const ZE_FILTER* filters, const char* prefix) {
    if (f == nullptr || filters == nullptr)
        return count;
    const int w = 14;
    std::string deeper = ldDeeper(prefix);
    for (LONG i = 0; i < count; ++i) {
        const ZE_FILTER& x = filters[i];
        ldLine(f, prefix, w, "Table", ldText(x.table, false));
        ldLine(f, prefix, w, "Column", ldText(x.column, false));
        ldLine(f, prefix, w, "SearchMethod", ZES_get_search_method_str(x.method));
        ldLine(f, prefix, w, "Truth", x.truth ? "Must Pass" : "MustNOTPass");
        // A filter of neither type gets no FilterType line.
        if (x.filter_type == ZE_SHAPE_FILTER) {
            ldLine(f, prefix, w, "FilterType", "ZE_SHAPE_FILTER");
            std::fprintf(f, "%sFilterShape:\n", deeper.c_str());
            if (x.shape != nullptr)
                ZE_list_feature(f, x.shape, 1, deeper.c_str());
        } else if (x.filter_type == ZE_ID_FILTER) {
            ldLine(f, prefix, w, "FilterType", "ZE_ID_FILTER");
            ldLine(f, deeper.c_str(), w, "FilterID", ldFormat("%d", x.id));
            ldLine(f, deeper.c_str(), w, "FilterTable", ldText(x.id_table, false));
        }
        if (x.method == SM_CBM) {
            std::string bytes;
            // The code is read as a zero-terminated string and shown as decimal numbers: bytes 1,
            // 200, 0 give [1,200], and a null pointer gives []. The unsigned cast keeps bytes
            // above 127 from printing as negative numbers.
            for (const char* p = x.cbm_object_code; p != nullptr && *p != '\0'; ++p) {
                if (!bytes.empty())
                    bytes += ",";
                bytes += ldFormat("%d", static_cast<unsigned char>(*p));
            }
            ldLine(f, prefix, w, "CBM Object", "[" + bytes + "]");
        }
    }
    return count;
}

void ZE_list_query_info(FILE* f, const _ZE_QueryInfo* q, const char* prefix) {
    if (f == nullptr || q == nullptr)
        return;
    const int w = 15;
    ldLine(f, prefix, w, "Num Columns", ldFormat("%d", q->num_columns));
    // This line appears even for zero columns, whereas the hints and parameter descriptions need a
    // positive count.
    ldLine(f, prefix, w, "Columns", ldJoined(q->num_columns, q->columns));
    ZE_list_sql_construct(f, q->construct, prefix);
    ldLine(f, prefix, w, "Query Type", ldFormat("%d", q->query_type));
    ldLine(f, prefix, w, "ByClause", ZES_sstr(q->by_clause));
    ldLine(f, prefix, w, "Num Hints", ldFormat("%d", q->num_hints));
    if (q->num_hints > 0)
        ldLine(f, prefix, w, "Hints", ldJoined(q->num_hints, q->hints));
    ldLine(f, prefix, w, "Num Parameter markers", ldFormat("%d", q->num_parameters));
    if (q->num_parameters > 0)
        ZE_list_input_descs(f, q->num_parameters, q->param_types, prefix);
    ldLine(f, prefix, w, "Logfile", ZES_sstr(q->logfile));
}

LONG ZE_list_logfile_list(FILE* f, LONG count, const _ZE_LogFile* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 23;
    for (LONG i = 0; i < count; ++i) {
        const _ZE_LogFile& l = list[i];
        ldLine(f, prefix, w, "Logfile name", ldText(l.logfile_name, true));
        ldLine(f, prefix, w, "Logfile ID", ldFormat("%d", l.logfile_id));
        ldLine(f, prefix, w, "TableOrLayer", (l.flags & ZE_LOG_TARGET_LAYER) ? "LAYER" : "TABLE");
        ldLine(f, prefix, w, "Table Name", ldText(l.table_name, false));
        ldLine(f, prefix, w, "Spatial Column", ldText(l.spatial_column, true));
        ldLine(f, prefix, w, "Persistence",
               (l.flags & ZE_LOG_PERSISTENT) ? "PERSISTENT" : "TEMPORARY");
        ldLine(f, prefix, w, "Session ID", ldFormat("%u", l.session_tag));
    }
    return count;
}

LONG ZE_list_locator_list(FILE* f, LONG count, const ZE_LOCATORINFO_REC* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 19;
    const char* p = ldPrefix(prefix);
    for (LONG i = 0; i < count; ++i) {
        const ZE_LOCATORINFO_REC& l = list[i];
        if (i > 0)
            std::fputc('\n', f);
        ldLine(f, prefix, w, "Locator ID", ldFormat("%d", l.locator_id));
        ldLine(f, prefix, w, "Name", ldText(l.name, false));
        ldLine(f, prefix, w, "Owner", ldText(l.owner, true));
        // Written by hand because this label has no colon: 8 letters and 11 blanks make 19, the
        // same column as w. The blanks must follow if w changes.
        std::fprintf(f, "%sCategory           %s\n", p, ldText(l.category, false).c_str());
        ldLine(f, prefix, w, "type", ldLocatorType(l.type));
        ldLine(f, prefix, w, "Description", ldText(l.description, true));
        ldLine(f, prefix, w, "num_properties", ldFormat("%d", l.num_properties));
        std::fputc('\n', f);
        for (LONG k = 0; k < l.num_properties && l.properties != nullptr && l.values != nullptr;
             ++k) {
            // Both copies take the full unit count without looking for a terminator, so each
            // source must be readable to that length. The zeroed extra unit ends the text.
            WCHAR name[ZE_LOCATOR_PROPERTY_UNITS + 1] = {};
            WCHAR value[ZE_LOCATOR_VALUE_UNITS + 1] = {};
            std::memcpy(name, l.properties[k], sizeof(WCHAR) * ZE_LOCATOR_PROPERTY_UNITS);
            std::memcpy(value, l.values[k], sizeof(WCHAR) * ZE_LOCATOR_VALUE_UNITS);
            ldLine(f, prefix, w, ldFormat("Properties[%3d]", static_cast<int>(k)).c_str(),
                   SSTR(name));
            ldLine(f, prefix, w, "Values", ZES_sstr(value));
        }
    }
    return count;
}
