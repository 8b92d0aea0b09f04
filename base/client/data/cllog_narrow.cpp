// The narrow log-file calls: each checks its texts, converts them through
// the connection's code page, calls the traced UTF-16 call and converts
// what it hands back.
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "cpgcnv.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zellogapi.h"

namespace {

enum { kLnName = ZE_LOGFILE_NAME_UNITS, kLnUser = 32, kLnNotFound = -43 };

int lnCode(int rc) {
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

// A converted text of at most units units (the terminator included).
struct LnWide {
    std::vector<WCHAR> units;
    const WCHAR* get() const { return units.data(); }
};

int lnWiden(ZE_CONNECTION r, const CHAR* text, int units, LnWide* out) {
    out->units.assign(static_cast<size_t>(units) + 1, 0);
    return lnCode(ZES_toWChars(out->units.data(), text != nullptr ? text : "", &r->converter, units,
                               nullptr));
}

int lnNarrow(ZE_CONNECTION r, const WCHAR* text, CHAR* out, int bytes) {
    return lnCode(ZES_fromWChars(out, text, &r->converter, bytes, nullptr));
}

// The handle checked without taking the connection, then the caller's
// checks, then each text converted.
template <class Check> int lnBegin(ZE_CONNECTION r, Check check) {
    int rc = ZES_connection_okA(r);
    return rc != 0 ? rc : check();
}

int lnWidenAll(ZE_CONNECTION r, std::initializer_list<std::pair<const CHAR*, LnWide*>> texts,
               int units) {
    for (const auto& t : texts) {
        int rc = lnWiden(r, t.first, units, t.second);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// A call of one name, refused -43 when the name is missing.
template <class Call> int lnOneName(ZE_CONNECTION r, const CHAR* name, Call call) {
    int rc = lnBegin(r, [&] { return name == nullptr ? static_cast<int>(kLnNotFound) : 0; });
    LnWide w;
    if (rc == 0)
        rc = lnWiden(r, name, kLnName, &w);
    return rc != 0 ? rc : call(w.get());
}

} // namespace

int ZE_log_open_API(ZE_CONNECTION r, const CHAR* lfname, CHAR* table, LONG mode, LONG type,
                    ZE_LOG* fd_ptr) {
    int rc = lnBegin(r, [&] {
        return table == nullptr || lfname == nullptr || fd_ptr == nullptr
                   ? static_cast<int>(ZE_INVALID_POINTER)
                   : 0;
    });
    LnWide name, t;
    if (rc == 0)
        rc = lnWidenAll(r, {{lfname, &name}, {table, &t}}, kLnName);
    if (rc != 0)
        return rc;
    rc = ZE_log_openW(r, name.get(), t.units.data(), mode, type, fd_ptr);
    if (rc == 0 && mode == 2)
        rc = lnNarrow(r, t.get(), table, kLnName);
    return rc;
}

int ZE_log_delete_API(ZE_CONNECTION r, const CHAR* lfname) {
    return lnOneName(r, lfname, [&](const WCHAR* w) { return ZE_log_deleteW(r, w); });
}

int ZE_log_sort_API(ZE_CONNECTION r, const CHAR* lfname) {
    return lnOneName(r, lfname, [&](const WCHAR* w) { return ZE_log_sortW(r, w); });
}

int ZE_log_set_type_API(ZE_CONNECTION r, const CHAR* logfile, LONG type) {
    return lnOneName(r, logfile, [&](const WCHAR* w) { return ZE_log_set_typeW(r, w, type); });
}

int ZE_log_combine_API(ZE_CONNECTION r, const CHAR* logfile1, const CHAR* logfile2,
                       const CHAR* logfile12, LONG operation) {
    int rc = lnBegin(r, [&] {
        if (logfile1 == nullptr || logfile2 == nullptr)
            return static_cast<int>(kLnNotFound);
        if (logfile12 == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        return operation < 1 || operation > 4 ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0;
    });
    LnWide a, b, c;
    if (rc == 0)
        rc = lnWidenAll(r, {{logfile1, &a}, {logfile2, &b}, {logfile12, &c}}, kLnName);
    return rc != 0 ? rc : ZE_log_combineW(r, a.get(), b.get(), c.get(), operation);
}

int ZE_log_copy_API(ZE_CONNECTION r, const CHAR* oldlogfile, const CHAR* newlogfile) {
    int rc = lnBegin(r, [&] {
        return oldlogfile == nullptr || newlogfile == nullptr ? static_cast<int>(kLnNotFound) : 0;
    });
    if (rc != 0 || std::strcmp(oldlogfile, newlogfile) == 0)
        return rc;
    LnWide a, b;
    rc = lnWidenAll(r, {{oldlogfile, &a}, {newlogfile, &b}}, kLnName);
    return rc != 0 ? rc : ZE_log_copyW(r, a.get(), b.get());
}

int ZE_log_make_name_API(ZE_CONNECTION r, CHAR* logfile) {
    int rc = lnBegin(r, [&] { return logfile == nullptr ? static_cast<int>(kLnNotFound) : 0; });
    if (rc != 0)
        return rc;
    WCHAR w[kLnName] = {0};
    rc = ZE_log_make_nameW(r, w);
    return rc != 0 ? rc : lnNarrow(r, w, logfile, kLnName);
}

int ZE_log_get_by_name_API(ZE_CONNECTION r, const CHAR* logfile_name, ZE_LOGINFO loginfo) {
    int rc = lnBegin(
        r, [&] { return logfile_name == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0; });
    LnWide w;
    if (rc == 0)
        rc = lnWiden(r, logfile_name, kLnName, &w);
    return rc != 0 ? rc : ZE_log_get_by_nameW(r, w.get(), loginfo);
}

int ZE_log_get_by_owner_API(ZE_CONNECTION r, const CHAR* owner, ZE_LOGINFO** list, LONG* count) {
    int rc = lnBegin(r, [] { return 0; });
    LnWide w;
    if (rc == 0)
        rc = lnWiden(r, owner, kLnUser + 1, &w);
    return rc != 0 ? rc : ZE_log_get_by_ownerW(r, w.get(), list, count);
}

int ZE_log_get_by_table_API(ZE_CONNECTION r, const CHAR* log_owner, const CHAR* table,
                            ZE_LOGINFO** list, LONG* count) {
    int rc =
        lnBegin(r, [&] { return table == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0; });
    LnWide o, t;
    if (rc == 0)
        rc = lnWiden(r, log_owner, kLnUser, &o);
    if (rc == 0)
        rc = lnWiden(r, table, kLnName, &t);
    return rc != 0 ? rc : ZE_log_get_by_tableW(r, o.get(), t.get(), list, count);
}

namespace {
template <class Call>
int lnTwoUsers(ZE_CONNECTION r, const CHAR* owner, const CHAR* user, Call call) {
    int rc = lnBegin(r, [&] {
        return owner == nullptr || user == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0;
    });
    LnWide o, u;
    if (rc == 0)
        rc = lnWidenAll(r, {{owner, &o}, {user, &u}}, kLnUser);
    return rc != 0 ? rc : call(o.get(), u.get());
}
} // namespace

int ZE_log_grant_access_API(ZE_CONNECTION r, const CHAR* owner, const CHAR* user) {
    return lnTwoUsers(r, owner, user, [&](const WCHAR* o, const WCHAR* u) {
        return ZE_log_grant_accessW(r, o, u);
    });
}

int ZE_log_revoke_access_API(ZE_CONNECTION r, const CHAR* owner, const CHAR* user) {
    return lnTwoUsers(r, owner, user, [&](const WCHAR* o, const WCHAR* u) {
        return ZE_log_revoke_accessW(r, o, u);
    });
}

// ---- Keyset tables ------------------------------------------------------------------------

int ZE_keysettable_create_API(ZE_CONNECTION r, CHAR* table) {
    // The UTF-16 call checks the handle; the name comes back through the
    // connection's code page.
    if (table == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    WCHAR name[kLnName + 1] = {0};
    int rc = ZE_keysettable_createW(r, name);
    return rc != 0 ? rc : lnNarrow(r, name, table, kLnName);
}

int ZE_keysettable_remove_API(ZE_CONNECTION r, const CHAR* table) {
    int rc =
        lnBegin(r, [&] { return table == nullptr ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0; });
    LnWide w;
    if (rc == 0)
        rc = lnWiden(r, table, kLnName, &w);
    return rc != 0 ? rc : ZE_keysettable_removeW(r, w.get());
}
