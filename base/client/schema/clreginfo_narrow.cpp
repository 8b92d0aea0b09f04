// The narrow accessors of a registration's description, in the process's
// default code page, over the traced UTF-16 ones.
#include "clnarrow_record.h"
#include "zelregistrationapi.h"

namespace {

enum : int {
    kRiTableUnits = 226,    // "owner.table" as the getter hands it back
    kRiNewTableUnits = 160, // a table given to the setter
    kRiColumnUnits = 32,
    kRiDescriptionUnits = 64,
    kRiKeywordUnits = 32,
    kRiViewUnits = 160,
    // Row ids kept by the user or the engine name their column.
    kRiRowidByUser = 1,
    kRiRowidByEngine = 2,
};

} // namespace

int ZE_reginfo_get_table_name_API(const ZE_REGINFO* r, CHAR* table_name) {
    return clnarrow::get(table_name, kRiTableUnits,
                         [&](WCHAR* w) { return ZE_reginfo_get_table_nameW(r, w); });
}

int ZE_reginfo_get_rowid_column_API(const ZE_REGINFO* r, CHAR* rowid_column, LONG* type) {
    if (type == nullptr)
        return ZE_INVALID_POINTER;
    return clnarrow::get(rowid_column, kRiColumnUnits,
                         [&](WCHAR* w) { return ZE_reginfo_get_rowid_columnW(r, w, type); });
}

int ZE_reginfo_get_description_API(const ZE_REGINFO* r, CHAR* description) {
    return clnarrow::get(description, kRiDescriptionUnits,
                         [&](WCHAR* w) { return ZE_reginfo_get_descriptionW(r, w); });
}

int ZE_reginfo_get_creation_keyword_API(const ZE_REGINFO* r, CHAR* config_keyword) {
    return clnarrow::get(config_keyword, kRiKeywordUnits,
                         [&](WCHAR* w) { return ZE_reginfo_get_creation_keywordW(r, w); });
}

int ZE_reginfo_get_mv_view_name_API(const ZE_REGINFO* r, CHAR* mv_view_name) {
    return clnarrow::get(mv_view_name, kRiViewUnits,
                         [&](WCHAR* w) { return ZE_reginfo_get_mv_view_nameW(r, w); });
}

int ZE_reginfo_set_table_name_API(ZE_REGINFO* r, const CHAR* table_name) {
    return clnarrow::set(table_name, 1, kRiNewTableUnits, false,
                         [&](const WCHAR* w) { return ZE_reginfo_set_table_nameW(r, w); });
}

int ZE_reginfo_set_description_API(ZE_REGINFO* r, const CHAR* description) {
    return clnarrow::set(description, 0, kRiDescriptionUnits, false,
                         [&](const WCHAR* w) { return ZE_reginfo_set_descriptionW(r, w); });
}

int ZE_reginfo_set_creation_keyword_API(ZE_REGINFO* r, const CHAR* config_keyword) {
    return clnarrow::set(config_keyword, 0, kRiKeywordUnits, false,
                         [&](const WCHAR* w) { return ZE_reginfo_set_creation_keywordW(r, w); });
}

int ZE_reginfo_set_rowid_column_API(ZE_REGINFO* r, const CHAR* rowid_column, LONG type) {
    // Only a row id kept by the user or the engine names a column; for
    // any other type the UTF-16 setter gets an empty one and decides.
    const bool named = type == kRiRowidByUser || type == kRiRowidByEngine;
    return clnarrow::set(named ? rowid_column : "", named ? 1 : 0, kRiColumnUnits, false,
                         [&](const WCHAR* w) { return ZE_reginfo_set_rowid_columnW(r, w, type); });
}
