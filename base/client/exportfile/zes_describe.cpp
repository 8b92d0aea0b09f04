// Descriptions fetched with a clean-up (a layer, a table's columns, the
// engine columns of a table, a version's state) and the parameters of a
// storage keyword.
#include <cstring>

#include "cpgcnv.h"
#include "zelalloc.h"
#include "zeldbtune.h"
#include "zellayer.h"
#include "zellayerapi.h"
#include "zelschemaapi.h"
#include "zelstorage.h"
#include "zelversionapi.h"
#include "zelwstr.h"
#include "zescolumns.h"
#include "zlxcodes.h"

namespace {

void zdDropLeadingBlank(WCHAR* name) {
    if (name[0] == 0x20)
        std::memmove(name, name + 1, sizeof(WCHAR) * ZES_wstrlen(name));
}

bool zdIsRowId(const WCHAR* name) {
    static const char kRowId[] = "ZE_ROW_ID";
    for (size_t i = 0;; ++i) {
        WCHAR c = i < ZE_MAX_COLUMN_LEN ? name[i] : 0;
        if (c >= 'a' && c <= 'z')
            c = static_cast<WCHAR>(c - 'a' + 'A');
        if (c != static_cast<unsigned char>(kRowId[i]))
            return false;
        if (c == 0)
            return true;
    }
}

// A UTF-16 text in the local code page, for printing.
void zdNarrow(const WCHAR* w, char* out, int size) {
    int len = 0;
    if (w == nullptr || ZES_fromWChars(out, w, nullptr, size - 1, &len) != 0)
        out[0] = '\0';
    else
        out[len < size ? len : size - 1] = '\0';
}

} // namespace

int ZES_layer_get_info(_ZE_ClientRecord* connection, const WCHAR* table, const WCHAR* column,
                       _ZE_LayerRecord* layer) {
    int rc = ZE_layer_get_infoW_API(connection, table, column, layer);
    if (rc != 0)
        return rc;
    zdDropLeadingBlank(layer->owner);
    zdDropLeadingBlank(layer->database);
    return 0;
}

int ZES_table_describe(_ZE_ClientRecord* connection, const WCHAR* table, SHORT* count,
                       ZE_COLUMN_DEFW** defs) {
    int rc = ZE_table_describeW_API(connection, table, count, defs);
    if (rc != 0)
        return rc;
    for (SHORT i = 0; i < *count; ++i)
        if (zdIsRowId((*defs)[i].column_name)) {
            std::memmove(&(*defs)[i], &(*defs)[i + 1],
                         sizeof(ZE_COLUMN_DEFW) * static_cast<size_t>(*count - i - 1));
            --*count;
            break;
        }
    return 0;
}

int ZES_table_find_zel_objects(_ZE_ClientRecord* connection, const WCHAR* table,
                               WCHAR* shape_column, WCHAR* raster_column, WCHAR* xml_column) {
    if (connection == nullptr)
        return ZLX_E_CONNECTION;
    if (table == nullptr || table[0] == 0)
        return ZLX_E_PARAM;
    if (shape_column == nullptr || raster_column == nullptr || xml_column == nullptr)
        return ZLX_E_POINTER;
    shape_column[0] = raster_column[0] = xml_column[0] = 0;
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc = ZE_table_describeW_API(connection, table, &count, &defs);
    if (rc != 0)
        return rc;
    int shapes = 0, rasters = 0, xmls = 0;
    for (SHORT i = 0; i < count; ++i) {
        WCHAR* into = nullptr;
        switch (defs[i].zel_type) {
        case ZE_SHAPE_TYPE:
            into = shape_column;
            ++shapes;
            break;
        case ZE_RASTER_TYPE:
            into = raster_column;
            ++rasters;
            break;
        case ZE_XML_TYPE:
            into = xml_column;
            ++xmls;
            break;
        default:
            continue;
        }
        ZES_wstrncpy(into, defs[i].column_name, ZE_MAX_COLUMN_LEN - 1);
    }
    ZE_table_free_descriptionsW_API(defs);
    if (shapes > 1)
        return ZLX_E_ONE_SPATIAL_COLUMN;
    if (rasters > 1)
        return ZLX_E_ONE_RASTER_COLUMN;
    if (xmls > 1)
        return ZLX_E_ONE_XML_COLUMN;
    return 0;
}

int ZES_version_get_state_id(_ZE_ClientRecord* connection, const WCHAR* version_name,
                             ZE_INT64* state_id) {
    ZE_VERSIONINFO* version = nullptr;
    int rc = ZE_versioninfo_create_API(&version);
    if (rc != 0)
        return rc;
    rc = ZE_version_get_infoW_API(connection, version_name, version);
    if (rc == 0)
        rc = ZE_versioninfo_get_state_id64_API(version, state_id);
    ZE_versioninfo_free_API(version);
    return rc;
}

int ZES_dbtune_get_by_keyword_parameter(_ZE_ClientRecord* connection, const WCHAR* keyword,
                                        const WCHAR* parameter, WCHAR* value_out, int print) {
    if (value_out != nullptr)
        value_out[0] = 0;
    bool look = value_out != nullptr && parameter != nullptr && parameter[0] != 0;
    LONG count = 0;
    ZE_DBTUNEKEYWORD** list = nullptr;
    int rc = ZE_dbtune_get_listW_API(connection, keyword, parameter, &count, &list);
    for (LONG k = 0; rc == 0 && list != nullptr && k < count; ++k) {
        const ZE_DBTUNEKEYWORD* kw = list[k];
        if (kw == nullptr)
            continue;
        char text[4 * ZE_DBTUNE_STRING_MAX + 4];
        if (print) {
            zdNarrow(kw->name, text, sizeof text);
            std::fprintf(stderr, "##%s\n", text);
        }
        for (int p = 0; p < kw->num_parameters; ++p) {
            const ZE_DBTUNEPARAM& param = kw->parameters[p];
            if (look && std::memcmp(param.name, parameter,
                                    sizeof(WCHAR) * (ZES_wstrlen(parameter) + 1)) == 0)
                ZES_wstrcpy(value_out, param.value != nullptr ? param.value : u"");
            if (!print)
                continue;
            char name[4 * ZE_DBTUNE_NAME_LEN + 4];
            zdNarrow(param.name, name, sizeof name);
            if (param.value == nullptr || param.value[0] == 0) {
                std::fprintf(stderr, " %-26s \"\"\n", name);
                continue;
            }
            zdNarrow(param.value, text, sizeof text);
            char first = text[0];
            if ((first >= '0' && first <= '9') || first == '-' || first == '.')
                std::fprintf(stderr, " %-26s %s\n", name, text);
            else
                std::fprintf(stderr, " %-26s \"%s\"\n", name, text);
        }
        if (print)
            std::fprintf(stderr, "END\n\n");
    }
    if (list != nullptr)
        ZE_dbtunekeywordinfo_free_list_API(count, list);
    return rc;
}
