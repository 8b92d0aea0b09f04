// The locator application for the locator tests, invoked as "locssa": a
// street-address locator over a reference table of street segments with
// their address ranges, read through the engine connection the server gives
// it. Its inputs are the function code, the locator's properties text and
// the function's own arguments:
//   1 describe (not executed) or locate single records: the caller's one
//     text, an address "<number> <street name>"; one row per candidate;
//   2 locate a table: the input table and a where clause; one row per input
//     row with its key (the first located candidate, or none);
//   3 describe the input fields: one row per field;
//   4 describe the output geometry: one point row;
//   5 build step: the mode (0 create, 1 delete, 2 refresh) and a text.
// A table locate with "OutTableInsertMode" "TRUE" also writes its rows into
// "OutTable" (its key into the first "OutKeyColumns", the located values
// into the four "OutColumns").
// Properties it reads: "RefTable" (columns fullname, lfromhn, ltohn,
// rfromhn, rtohn, x1, y1, x2, y2: the house numbers at the first and the
// last point of a segment on either side), "InColumns" (the address column
// of a table to locate), "InKeyColumns" (its integer key column),
// "BuildLog" (a table (mode, text) the build step writes its runs to) and
// "FailBuild" ("TRUE": the build step fails).
//
// A candidate lies on the straight line between the segment's end points,
// at the place of its number in the side's range (numbers of that range's
// parity only).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "svr_ssa_plugin.h"
#include "zel.h"

#define LOCSSA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

enum { kFinished = -4, kRefused = -77, kFieldUnits = 32, kAddressUnits = 120 };

std::string lastError;

int refuse(int code, const std::string& text) {
    lastError = text;
    return code;
}

std::string narrow(const WCHAR* w, size_t n = std::string::npos) {
    std::string out;
    for (size_t i = 0; w != nullptr && i < n && w[i] != 0; ++i)
        out += static_cast<char>(w[i] < 0x80 ? w[i] : '?');
    return out;
}

std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A plain name: letters, digits and underscores, a letter first.
bool plainName(const std::string& name) {
    if (name.empty() || name.size() > 64 || !std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

struct Candidate {
    LONG key = 0;
    bool located = false;
    std::string address;
    double x = 0, y = 0;
    std::string side;
};

struct Locator {
    LONG function = 0;
    std::vector<std::pair<std::string, std::string>> properties;
    // The function's arguments.
    std::string address;
    std::string table, where;
    LONG mode = 0;
    std::string text;
    // The rows to hand out.
    std::vector<Candidate> rows;
    size_t next = 0;
    bool shapeDue = false;

    std::vector<std::string> values(const char* name) const {
        std::vector<std::string> out;
        for (const auto& p : properties)
            if (lower(p.first) == lower(name))
                out.push_back(p.second);
        return out;
    }
    std::string property(const char* name) const {
        for (const auto& p : properties)
            if (lower(p.first) == lower(name))
                return p.second;
        return std::string();
    }
};

// The properties text: name=HH"value"; for each property.
bool parseProperties(const WCHAR* t, Locator* l) {
    const std::string s = narrow(t);
    size_t i = 0;
    while (i < s.size()) {
        const size_t eq = s.find('=', i);
        if (eq == std::string::npos || eq + 3 >= s.size() || s[eq + 3] != '"')
            return false;
        const long n = std::strtol(s.substr(eq + 1, 2).c_str(), nullptr, 16);
        const size_t start = eq + 4;
        if (n < 0 || start + static_cast<size_t>(n) + 2 > s.size() ||
            s[start + static_cast<size_t>(n)] != '"' ||
            s[start + static_cast<size_t>(n) + 1] != ';')
            return false;
        l->properties.emplace_back(s.substr(i, eq - i), s.substr(start, static_cast<size_t>(n)));
        i = start + static_cast<size_t>(n) + 2;
    }
    return true;
}

std::string textInput(const ZE_INPUT_DESC& d, const void* v) {
    if (v == nullptr || (d.zel_type != ZE_STRING_TYPE && d.zel_type != ZE_NSTRING_TYPE))
        return std::string();
    return narrow(static_cast<const WCHAR*>(v));
}

// Runs a statement on a stream of the connection; rows go to each (the
// stream positioned on a row). 0 or the engine's code.
template <typename Each> int query(ZE_CONNECTION c, const std::string& sql, Each each) {
    ZE_STREAM s = nullptr;
    int rc = ZE_stream_create(c, &s);
    if (rc != 0)
        return rc;
    const std::u16string w = wide(sql);
    rc = ZE_stream_prepare_sqlW(s, w.c_str());
    if (rc == 0)
        rc = ZE_stream_execute(s);
    while (rc == 0) {
        rc = ZE_stream_fetch(s);
        if (rc == kFinished) {
            rc = 0;
            break;
        }
        if (rc == 0)
            rc = each(s);
    }
    ZE_stream_free(s);
    return rc;
}

// A column as a number, whatever numeric form the database gives; a NULL
// gives has false.
double numberAt(ZE_STREAM s, SHORT column, bool* has) {
    ZE_COLUMN_DEFW d;
    *has = false;
    if (ZE_stream_describe_columnW(s, column, &d) != 0)
        return 0;
    if (d.zel_type == ZE_INT16_TYPE || d.zel_type == ZE_INT32_TYPE) {
        LONG v = 0;
        *has = ZE_stream_get_integer(s, column, &v) == 0;
        return v;
    }
    if (d.zel_type == ZE_INT64_TYPE) {
        ZE_INT64 v = 0;
        *has = ZE_stream_get_int64(s, column, &v) == 0;
        return static_cast<double>(v);
    }
    LFLOAT v = 0;
    *has = ZE_stream_get_double(s, column, &v) == 0;
    return v;
}

std::string textAt(ZE_STREAM s, SHORT column) {
    WCHAR buf[512] = {0};
    if (ZE_stream_get_stringW(s, column, buf) != 0)
        return std::string();
    return narrow(buf, 511);
}

// The candidates of one address: every segment of the street whose range on
// a side holds the number with that range's parity.
int locate(ZE_CONNECTION c, const Locator& l, const std::string& address, LONG key,
           std::vector<Candidate>* out) {
    const std::string ref = l.property("RefTable");
    if (!plainName(ref))
        return refuse(kRefused, "the reference table is not a plain name");
    char* end = nullptr;
    const long number = std::strtol(address.c_str(), &end, 10);
    if (end == address.c_str() || number < 0)
        return 0; // no number: nothing located
    std::string street = end;
    while (!street.empty() && street.front() == ' ')
        street.erase(0, 1);
    while (!street.empty() && street.back() == ' ')
        street.pop_back();
    const std::string wanted = lower(street);
    return query(c,
                 "SELECT fullname, lfromhn, ltohn, rfromhn, rtohn, x1, y1, x2, y2 FROM " + ref +
                     " ORDER BY fullname, x1, y1",
                 [&](ZE_STREAM s) {
                     if (lower(textAt(s, 1)) != wanted)
                         return 0;
                     bool has[8];
                     double v[8];
                     for (SHORT i = 0; i < 8; ++i)
                         v[i] = numberAt(s, static_cast<SHORT>(i + 2), &has[i]);
                     for (int side = 0; side < 2; ++side) {
                         if (!has[2 * side] || !has[2 * side + 1] || !has[4] || !has[5] ||
                             !has[6] || !has[7])
                             continue;
                         const double from = v[2 * side], to = v[2 * side + 1];
                         const double lo = from < to ? from : to, hi = from < to ? to : from;
                         if (number < lo || number > hi ||
                             (static_cast<long>(number) - static_cast<long>(from)) % 2 != 0)
                             continue;
                         const double t = hi == lo ? 0.5 : (number - from) / (to - from);
                         Candidate k;
                         k.key = key;
                         k.located = true;
                         k.address = std::to_string(number) + " " + textAt(s, 1);
                         k.x = v[4] + t * (v[6] - v[4]);
                         k.y = v[5] + t * (v[7] - v[5]);
                         k.side = side == 0 ? "L" : "R";
                         out->push_back(k);
                     }
                     return 0;
                 });
}

std::string quote(const std::string& text) {
    std::string out = "'";
    for (char ch : text)
        out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out + "'";
}

// A table locate into its output table: per row its key and the located
// values, under the names the locator's properties give.
int writeOutput(ZE_CONNECTION c, const Locator& l) {
    const std::string out = l.property("OutTable");
    const std::vector<std::string> keys = l.values("OutKeyColumns");
    const std::vector<std::string> names = l.values("OutColumns");
    if (!plainName(out) || keys.empty() || !plainName(keys[0]) || names.size() != 4)
        return refuse(kRefused, "the output table, its key or its columns are not usable");
    std::string list = keys[0];
    for (const std::string& n : names) {
        if (!plainName(n))
            return refuse(kRefused, "an output column is not a plain name");
        list += ", " + n;
    }
    for (const Candidate& k : l.rows) {
        char xy[80];
        std::snprintf(xy, sizeof xy, "%.17g, %.17g", k.x, k.y);
        const std::string values = std::to_string(k.key) + ", " +
                                   (k.located ? quote(k.address) + ", " + xy + ", " + quote(k.side)
                                              : std::string("NULL, NULL, NULL, NULL"));
        int rc = query(c, "INSERT INTO " + out + " (" + list + ") VALUES (" + values + ")",
                       [](ZE_STREAM) { return 0; });
        if (rc != 0 && rc != -112)
            return rc;
    }
    return 0;
}

void column(ZE_COLUMN_DEFW* d, const char16_t* name, LONG type, LONG size) {
    std::memset(d, 0, sizeof *d);
    for (size_t i = 0; name[i] != 0 && i + 1 < ZE_MAX_COLUMN_LEN; ++i)
        d->column_name[i] = name[i];
    d->zel_type = type;
    d->size = size;
    d->nulls_allowed = 1;
}

void putText(void* value, SHORT* indicator, const std::string& s, size_t room) {
    std::u16string w = wide(s.substr(0, room - 1));
    std::memcpy(value, w.c_str(), (w.size() + 1) * sizeof(char16_t));
    *indicator = 2;
}

} // namespace

LOCSSA_EXPORT int SSA_init(void** handle, _ZE_ClientRecord*, SHORT num_inputs,
                           const ZE_INPUT_DESC* input_desc, void** inputs, SHORT,
                           const ZE_COLUMN_DEFW*, const SSA_STREAM_SETTINGS*, SgCoordRefRec*) {
    *handle = nullptr;
    if (num_inputs < 2 || input_desc[0].zel_type != ZE_INT32_TYPE ||
        input_desc[1].zel_type != ZE_NSTRING_TYPE)
        return refuse(kRefused, "the inputs are not a function and a properties text");
    auto* l = new Locator;
    auto fail = [&](const std::string& text) {
        delete l;
        return refuse(kRefused, text);
    };
    l->function = *static_cast<const LONG*>(inputs[0]);
    if (!parseProperties(static_cast<const WCHAR*>(inputs[1]), l))
        return fail("the properties text is not well formed");
    const SHORT extra = static_cast<SHORT>(num_inputs - 2);
    const ZE_INPUT_DESC* d = input_desc + 2;
    void** v = inputs + 2;
    switch (l->function) {
    case 1:
        if (extra != 1)
            return fail("locating takes one address");
        l->address = textInput(d[0], v[0]);
        break;
    case 2:
        if (extra != 2 || d[0].zel_type != ZE_NSTRING_TYPE || d[1].zel_type != ZE_NSTRING_TYPE)
            return fail("a table locate takes a table and a where clause");
        l->table = textInput(d[0], v[0]);
        l->where = textInput(d[1], v[1]);
        if (!plainName(l->table))
            return fail("the input table is not a plain name");
        break;
    case 3:
    case 4:
        if (extra != 1 || d[0].zel_type != ZE_INT32_TYPE)
            return fail("a description takes one integer");
        break;
    case 5:
        if (extra != 2 || d[0].zel_type != ZE_INT32_TYPE)
            return fail("the build step takes a mode and a text");
        l->mode = *static_cast<const LONG*>(v[0]);
        l->text = textInput(d[1], v[1]);
        if (l->property("FailBuild") == "TRUE")
            return fail("the locator's build step was told to fail");
        break;
    default:
        return fail("unknown function " + std::to_string(l->function));
    }
    *handle = l;
    return 0;
}

LOCSSA_EXPORT int SSA_describe(void* handle, _ZE_ClientRecord*, SHORT* num_columns,
                               ZE_COLUMN_DEFW** columns) {
    auto* l = static_cast<Locator*>(handle);
    std::vector<ZE_COLUMN_DEFW> c;
    ZE_COLUMN_DEFW d;
    switch (l->function) {
    case 2:
        column(&d, u"KEY", ZE_INT32_TYPE, 10);
        c.push_back(d);
        [[fallthrough]];
    case 1:
        column(&d, u"MATCH_ADDR", ZE_STRING_TYPE, kAddressUnits);
        c.push_back(d);
        column(&d, u"X", ZE_FLOAT64_TYPE, 15);
        c.push_back(d);
        column(&d, u"Y", ZE_FLOAT64_TYPE, 15);
        c.push_back(d);
        column(&d, u"SIDE", ZE_STRING_TYPE, 1);
        c.push_back(d);
        break;
    case 3:
        column(&d, u"FIELD", ZE_STRING_TYPE, kFieldUnits);
        c.push_back(d);
        column(&d, u"REQUIRED", ZE_INT16_TYPE, 5);
        c.push_back(d);
        column(&d, u"WIDTH", ZE_INT32_TYPE, 10);
        c.push_back(d);
        column(&d, u"ALIAS", ZE_STRING_TYPE, kFieldUnits);
        c.push_back(d);
        break;
    case 4:
        column(&d, u"SHAPE", ZE_SHAPE_TYPE, 0);
        c.push_back(d);
        break;
    default:
        column(&d, u"STATUS", ZE_INT32_TYPE, 10);
        c.push_back(d);
        break;
    }
    auto* out = static_cast<ZE_COLUMN_DEFW*>(std::calloc(c.size(), sizeof(ZE_COLUMN_DEFW)));
    if (out == nullptr)
        return refuse(-12, "no memory");
    std::memcpy(out, c.data(), c.size() * sizeof(ZE_COLUMN_DEFW));
    *num_columns = static_cast<SHORT>(c.size());
    *columns = out;
    return 0;
}

LOCSSA_EXPORT int SSA_exec(void* handle, _ZE_ClientRecord* connection, void**, SHORT*, LONG) {
    auto* l = static_cast<Locator*>(handle);
    l->rows.clear();
    l->next = 0;
    int rc = 0;
    switch (l->function) {
    case 1:
        rc = locate(connection, *l, l->address, 0, &l->rows);
        break;
    case 2: {
        const std::string address = l->property("InColumns");
        const std::string key = l->property("InKeyColumns");
        if (!plainName(address) || !plainName(key))
            return refuse(kRefused, "the input and key columns are not plain names");
        std::vector<std::pair<LONG, std::string>> inputs;
        rc = query(connection,
                   "SELECT " + key + ", " + address + " FROM " + l->table +
                       (l->where.empty() ? std::string() : " WHERE " + l->where) + " ORDER BY " +
                       key,
                   [&](ZE_STREAM s) {
                       bool has = false;
                       const LONG k = static_cast<LONG>(numberAt(s, 1, &has));
                       inputs.emplace_back(k, textAt(s, 2));
                       return 0;
                   });
        for (size_t i = 0; rc == 0 && i < inputs.size(); ++i) {
            std::vector<Candidate> found;
            rc = locate(connection, *l, inputs[i].second, inputs[i].first, &found);
            if (found.empty()) {
                Candidate none;
                none.key = inputs[i].first;
                found.push_back(none);
            }
            l->rows.push_back(found.front());
        }
        if (rc == 0 && l->property("OutTableInsertMode") == "TRUE")
            rc = writeOutput(connection, *l);
        break;
    }
    case 3: {
        Candidate a;
        a.address = "Street";
        a.x = 1;
        a.y = 120;
        a.side = "ADDRESS";
        l->rows.push_back(a);
        Candidate z;
        z.address = "Zone";
        z.x = 0;
        z.y = 5;
        z.side = "ZIP";
        l->rows.push_back(z);
        break;
    }
    case 4:
        l->shapeDue = true;
        break;
    case 5: {
        const std::string log = l->property("BuildLog");
        if (!log.empty()) {
            if (!plainName(log))
                return refuse(kRefused, "the build log is not a plain name");
            rc = query(connection,
                       "INSERT INTO " + log + " VALUES (" + std::to_string(l->mode) + ", " +
                           quote(l->text) + ")",
                       [](ZE_STREAM) { return 0; });
            if (rc == -112) // a statement without rows
                rc = 0;
        }
        break;
    }
    default:
        break;
    }
    if (rc != 0)
        return refuse(rc, "the locator's query failed with " + std::to_string(rc));
    return 0;
}

LOCSSA_EXPORT int SSA_fetch(void* handle, _ZE_ClientRecord*, void** values, SHORT* indicators) {
    auto* l = static_cast<Locator*>(handle);
    if (l->function == 4) {
        if (!l->shapeDue)
            return kFinished;
        l->shapeDue = false;
        // A point in longitude and latitude.
        ZE_SHAPE shape = static_cast<ZE_SHAPE>(values[0]);
        ZE_COORDREF ref = nullptr;
        int rc = ZE_coordref_create(&ref);
        if (rc == 0)
            rc = ZE_coordref_set_xy(ref, -400, -400, 1000000);
        if (rc == 0)
            rc = ZE_shape_set_coordref(shape, ref);
        ZE_POINT p = {-110.9, 46.5};
        if (rc == 0)
            rc = ZE_shape_generate_point(1, &p, nullptr, nullptr, shape);
        if (ref != nullptr)
            ZE_coordref_free(ref);
        if (rc != 0)
            return refuse(rc, "the point cannot be made");
        indicators[0] = 2;
        return 0;
    }
    if (l->next >= l->rows.size())
        return kFinished;
    const Candidate& c = l->rows[l->next++];
    SHORT col = 0;
    if (l->function == 3) {
        putText(values[0], &indicators[0], c.address, kFieldUnits + 1);
        *static_cast<SHORT*>(values[1]) = static_cast<SHORT>(c.x);
        indicators[1] = 2;
        *static_cast<LONG*>(values[2]) = static_cast<LONG>(c.y);
        indicators[2] = 2;
        putText(values[3], &indicators[3], c.side, kFieldUnits + 1);
        return 0;
    }
    if (l->function == 2) {
        *static_cast<LONG*>(values[0]) = c.key;
        indicators[0] = 2;
        col = 1;
    }
    if (!c.located) {
        for (SHORT i = col; i < col + 4; ++i)
            indicators[i] = 1;
        return 0;
    }
    putText(values[col], &indicators[col], c.address, kAddressUnits + 1);
    *static_cast<LFLOAT*>(values[col + 1]) = c.x;
    indicators[col + 1] = 2;
    *static_cast<LFLOAT*>(values[col + 2]) = c.y;
    indicators[col + 2] = 2;
    putText(values[col + 3], &indicators[col + 3], c.side, 2);
    return 0;
}

LOCSSA_EXPORT int SSA_close(void* handle, _ZE_ClientRecord*) {
    delete static_cast<Locator*>(handle);
    return 0;
}

LOCSSA_EXPORT int SSA_free_description(SHORT, ZE_COLUMN_DEFW* columns) {
    std::free(columns);
    return 0;
}

LOCSSA_EXPORT void SSA_get_last_error(char* text) {
    std::snprintf(text, SSA_LAST_ERROR_BYTES, "%s", lastError.c_str());
}
