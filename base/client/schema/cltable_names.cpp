// Qualified table and column names, made from their parts and split into
// them by the qualification rules of the connection's DBMS.
#include <cstring>
#include <string>

#include "cltable.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

enum {
    QN_PART_LEN = 31,    // database, owner and column parts
    QN_TABLE_LEN = 159,  // the table part
    QN_MADE_LEN = 255,   // the longest made name
    QN_PARSED_LEN = 258, // the longest name parse takes
};

// A part without its leading and trailing blanks (a null part is empty).
std::u16string qnTrim(const WCHAR* part) {
    if (part == nullptr)
        return std::u16string();
    std::u16string s(part);
    size_t b = s.find_first_not_of(u' ');
    if (b == std::u16string::npos)
        return std::u16string();
    size_t e = s.find_last_not_of(u' ');
    return s.substr(b, e - b + 1);
}

// The build step: -1 while the rules are not loaded, -66 for a part over
// its limit, else 0 with the name in out (QN_MADE_LEN + 1 units).
int qnMake(ZE_CONNECTION r, const WCHAR* database, const WCHAR* owner, const WCHAR* table,
           const WCHAR* column, WCHAR* out) {
    if (!(r->name_rules_flags & ZE_QUALIFY_RULES_LOADED))
        return ZE_FAILURE;
    const std::u16string d = qnTrim(database), o = qnTrim(owner), t = qnTrim(table),
                         c = qnTrim(column);
    if (d.size() > QN_PART_LEN || o.size() > QN_PART_LEN || t.size() > QN_TABLE_LEN ||
        c.size() > QN_PART_LEN)
        return ZE_INVALID_PARAM_VALUE;
    const LONG rules = r->name_rules_flags;
    std::u16string name;
    if (c.empty()) {
        if (!d.empty() && !o.empty() && !t.empty() && (rules & ZE_QUALIFY_TABLE_DATABASE))
            name += d + r->database_separator;
        if (!o.empty() && !t.empty() && (rules & ZE_QUALIFY_TABLE_OWNER))
            name += o + r->owner_separator;
        name += t;
    } else {
        if (!d.empty() && !o.empty() && !t.empty() && (rules & ZE_QUALIFY_COLUMN_DATABASE))
            name += d + r->database_separator;
        if (!o.empty() && !t.empty() && (rules & ZE_QUALIFY_COLUMN_OWNER))
            name += o + r->owner_separator;
        if (!t.empty() && (rules & ZE_QUALIFY_COLUMN_TABLE))
            name += t + r->column_separator;
        name += c;
    }
    std::memcpy(out, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    return 0;
}

void qnPut(WCHAR* out, const std::u16string& s) {
    std::memcpy(out, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
}

// The column part of a name (the last column separator's tail, with a
// kept ".." suffix); name loses it. -66 for a column over 31 characters;
// done is set when nothing precedes the column.
int qnSplitColumn(ZE_CONNECTION r, std::u16string& name, WCHAR* column, bool* done) {
    const WCHAR sep = r->column_separator;
    std::u16string suffix;
    bool kept = false;
    size_t at = sep != 0 ? name.rfind(sep) : std::u16string::npos;
    if (at != std::u16string::npos && at > 0 && name.size() - at - 1 <= QN_PART_LEN &&
        name[at - 1] == u'.') {
        suffix = name.substr(at + 1);
        kept = true;
        name.resize(at - 1);
        at = sep != 0 ? name.rfind(sep) : std::u16string::npos;
    }
    std::u16string part = at == std::u16string::npos ? name : name.substr(at + 1);
    if (part.size() > QN_PART_LEN)
        return ZE_INVALID_PARAM_VALUE;
    if (kept)
        part += u".." + suffix;
    qnPut(column, part);
    *done = at == std::u16string::npos;
    if (!*done)
        name.resize(at);
    return 0;
}

} // namespace

int ZE_table_make_qualified_nameW_API(ZE_CONNECTION r, const WCHAR* database, const WCHAR* owner,
                                      const WCHAR* table, const WCHAR* column,
                                      WCHAR* qualified_name) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (qualified_name == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    rc = qnMake(r, database, owner, table, column, qualified_name);
    if (rc == ZE_FAILURE) {
        rc = ZES_load_qualify_rules(r);
        if (rc == 0)
            rc = qnMake(r, database, owner, table, column, qualified_name);
    }
    return ZES_connection_return(r, rc, 1);
}

int ZE_table_parse_qualified_nameW_API(ZE_CONNECTION r, const WCHAR* qualified_name,
                                       WCHAR* database, WCHAR* owner, WCHAR* table, WCHAR* column,
                                       BOOL iscolumn) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (qualified_name == nullptr || qualified_name[0] == 0)
        return ZES_connection_return(r, 0, 1);
    if (database == nullptr || owner == nullptr || table == nullptr ||
        (iscolumn && column == nullptr))
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    if (ztable::len(qualified_name, QN_PARSED_LEN) > QN_PARSED_LEN)
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    rc = ZES_load_qualify_rules(r);
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    std::u16string name(qualified_name);
    if (iscolumn) {
        bool done = false;
        rc = qnSplitColumn(r, name, column, &done);
        if (rc != 0 || done)
            return ZES_connection_return(r, rc, 1);
    }
    rc = ZES_parse_table_name(r, name.c_str(), database, owner, table);
    if (rc != 0 && iscolumn)
        column[0] = 0;
    return ZES_connection_return(r, rc, 1);
}
