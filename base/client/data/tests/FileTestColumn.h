// A column description for the file tests: nulls allowed, the given kind of
// row id.
#pragma once

#include <cstring>
#include <string>

#include "zel_schema.h"

inline ZE_COLUMN_DEFW fileTestColumn(const char16_t* name, LONG type, LONG size, LONG row_id_type) {
    ZE_COLUMN_DEFW d = {};
    std::u16string n(name);
    std::memcpy(d.column_name, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
    d.zel_type = type;
    d.size = size;
    d.nulls_allowed = 1;
    d.row_id_type = row_id_type;
    return d;
}
