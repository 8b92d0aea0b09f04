// Listings of spatial filter arrays, query descriptions, log-file
// descriptions and locator descriptions.
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "zellistdata.h"
#include "zellistline.h"

namespace {

// Quoted texts of an array joined by ", ".
std::string ldJoined(LONG count, WCHAR* const* texts) {
    std::string out;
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
    std::string deeper = zlist::deeper(prefix);
    for (LONG i = 0; i < count; ++i) {
        const ZE_FILTER& x = filters[i];
        zlist::line(f, prefix, w, "Table", zlist::text(x.table, false));
        zlist::line(f, prefix, w, "Column", zlist::text(x.column, false));
        zlist::line(f, prefix, w, "SearchMethod", ZES_get_search_method_str(x.method));
        zlist::line(f, prefix, w, "Truth", x.truth ? "Must Pass" : "MustNOTPass");
        if (x.filter_type == ZE_SHAPE_FILTER) {
            zlist::line(f, prefix, w, "FilterType", "ZE_SHAPE_FILTER");
            std::fprintf(f, "%sFilterShape:\n", deeper.c_str());
            if (x.shape != nullptr)
                ZE_list_feature(f, x.shape, 1, deeper.c_str());
        } else if (x.filter_type == ZE_ID_FILTER) {
            zlist::line(f, prefix, w, "FilterType", "ZE_ID_FILTER");
            zlist::line(f, deeper.c_str(), w, "FilterID", zlist::format("%d", x.id));
            zlist::line(f, deeper.c_str(), w, "FilterTable", zlist::text(x.id_table, false));
        }
        if (x.method == SM_CBM) {
            std::string bytes;
            for (const char* p = x.cbm_object_code; p != nullptr && *p != '\0'; ++p) {
                if (!bytes.empty())
                    bytes += ",";
                bytes += zlist::format("%d", static_cast<unsigned char>(*p));
            }
            zlist::line(f, prefix, w, "CBM Object", "[" + bytes + "]");
        }
    }
    return count;
}

void ZE_list_query_info(FILE* f, const _ZE_QueryInfo* q, const char* prefix) {
    if (f == nullptr || q == nullptr)
        return;
    const int w = 15;
    zlist::line(f, prefix, w, "Num Columns", zlist::format("%d", q->num_columns));
    zlist::line(f, prefix, w, "Columns", ldJoined(q->num_columns, q->columns));
    ZE_list_sql_construct(f, q->construct, prefix);
    zlist::line(f, prefix, w, "Query Type", zlist::format("%d", q->query_type));
    zlist::line(f, prefix, w, "ByClause", ZES_sstr(q->by_clause));
    zlist::line(f, prefix, w, "Num Hints", zlist::format("%d", q->num_hints));
    if (q->num_hints > 0)
        zlist::line(f, prefix, w, "Hints", ldJoined(q->num_hints, q->hints));
    zlist::line(f, prefix, w, "Num Parameter markers", zlist::format("%d", q->num_parameters));
    if (q->num_parameters > 0)
        ZE_list_input_descs(f, q->num_parameters, q->param_types, prefix);
    zlist::line(f, prefix, w, "Logfile", ZES_sstr(q->logfile));
}

LONG ZE_list_logfile_list(FILE* f, LONG count, const _ZE_LogFile* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 23;
    for (LONG i = 0; i < count; ++i) {
        const _ZE_LogFile& l = list[i];
        zlist::line(f, prefix, w, "Logfile name", zlist::text(l.logfile_name, true));
        zlist::line(f, prefix, w, "Logfile ID", zlist::format("%d", l.logfile_id));
        zlist::line(f, prefix, w, "TableOrLayer",
                    (l.flags & ZE_LOG_TARGET_LAYER) ? "LAYER" : "TABLE");
        zlist::line(f, prefix, w, "Table Name", zlist::text(l.table_name, false));
        zlist::line(f, prefix, w, "Spatial Column", zlist::text(l.spatial_column, true));
        zlist::line(f, prefix, w, "Persistence",
                    (l.flags & ZE_LOG_PERSISTENT) ? "PERSISTENT" : "TEMPORARY");
        zlist::line(f, prefix, w, "Session ID", zlist::format("%u", l.session_tag));
    }
    return count;
}

LONG ZE_list_locator_list(FILE* f, LONG count, const ZE_LOCATORINFO_REC* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 19;
    const char* p = zlist::prefixOf(prefix);
    for (LONG i = 0; i < count; ++i) {
        const ZE_LOCATORINFO_REC& l = list[i];
        if (i > 0)
            std::fputc('\n', f);
        zlist::line(f, prefix, w, "Locator ID", zlist::format("%d", l.locator_id));
        zlist::line(f, prefix, w, "Name", zlist::text(l.name, false));
        zlist::line(f, prefix, w, "Owner", zlist::text(l.owner, true));
        std::fprintf(f, "%sCategory           %s\n", p, zlist::text(l.category, false).c_str());
        zlist::line(f, prefix, w, "type", ldLocatorType(l.type));
        zlist::line(f, prefix, w, "Description", zlist::text(l.description, true));
        zlist::line(f, prefix, w, "num_properties", zlist::format("%d", l.num_properties));
        std::fputc('\n', f);
        for (LONG k = 0; k < l.num_properties && l.properties != nullptr && l.values != nullptr;
             ++k) {
            WCHAR name[ZE_LOCATOR_PROPERTY_UNITS + 1] = {};
            WCHAR value[ZE_LOCATOR_VALUE_UNITS + 1] = {};
            std::memcpy(name, l.properties[k], sizeof(WCHAR) * ZE_LOCATOR_PROPERTY_UNITS);
            std::memcpy(value, l.values[k], sizeof(WCHAR) * ZE_LOCATOR_VALUE_UNITS);
            zlist::line(f, prefix, w, zlist::format("Properties[%3d]", static_cast<int>(k)).c_str(),
                        SSTR(name));
            zlist::line(f, prefix, w, "Values", ZES_sstr(value));
        }
    }
    return count;
}
