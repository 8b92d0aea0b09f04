// Layer locks, privileges, statistics and the names of the per-feature
// shape attributes.
#include <cstdio>
#include <cstring>

#include "cllayer.h"
#include "cltable.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zelconninfo.h"
#include "zeldatawire.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelstream_int.h"
#include "zelwstr.h"

using namespace zlayer;

namespace {

int lkMode(LONG mode) {
    return mode == ZE_WRITE_LOCK || mode == ZE_READ_LOCK ? 0 : ZE_INVALID_LOCK_MODE;
}

// The common frame of the calls on one layer: the connection, the names,
// the call's own checks, the exchange.
template <class Check, class Exchange>
int lkCall(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column, Check check, Exchange ex) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = checkNames(table, column);
    if (rc == 0)
        rc = check();
    if (rc == 0)
        rc = ex();
    return ZES_connection_return(r, rc, 1);
}

bool lkNames(ZES_CHANNEL* ch, const WCHAR* table, const WCHAR* column) {
    return CH_write_string(ch, table) == 0 && CH_write_string(ch, column) == 0;
}

bool lkArea(ZES_CHANNEL* ch, const ZE_ENVELOPE& e) {
    const LFLOAT v[4] = {e.minx, e.miny, e.maxx, e.maxy};
    return CH_write_lfloat_array(ch, v, 4) == 0;
}

} // namespace

int ZE_layer_lockW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column, LONG mode) {
    return lkCall(
        r, table, column, [&] { return lkMode(mode); },
        [&] {
            return ztable::send(r, ZEL_CMD_LockFeatureType, [&](ZES_CHANNEL* ch) {
                return lkNames(ch, table, column) && CH_write_long(ch, mode) == 0;
            });
        });
}

int ZE_layer_lock_areaW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column, LONG mode,
                            const ZE_ENVELOPE* area) {
    return lkCall(
        r, table, column,
        [&] {
            if (area == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            int rc = lkMode(mode);
            return rc != 0 ? rc : ZES_validate_ze_envelope(area);
        },
        [&] {
            return ztable::send(r, ZEL_CMD_LockFeatureTypeArea, [&](ZES_CHANNEL* ch) {
                return lkNames(ch, table, column) && CH_write_long(ch, mode) == 0 &&
                       lkArea(ch, *area);
            });
        });
}

int ZE_layer_modify_lockW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column, LONG mode,
                              const ZE_ENVELOPE* area) {
    // No area: the whole layer (an envelope no area can be inside).
    const ZE_ENVELOPE whole = {9.223372036854775808e18, 9.223372036854775808e18, 0, 0};
    const ZE_ENVELOPE& sent = area != nullptr ? *area : whole;
    return lkCall(
        r, table, column, [&] { return lkMode(mode); },
        [&] {
            return ztable::send(r, ZEL_CMD_ModifyAreaLock, [&](ZES_CHANNEL* ch) {
                return lkNames(ch, table, column) && CH_write_long(ch, mode) == 0 &&
                       lkArea(ch, sent);
            });
        });
}

int ZE_layer_free_lockW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column) {
    return lkCall(
        r, table, column, [] { return 0; },
        [&] {
            return ztable::send(r, ZEL_CMD_FreeLock,
                                [&](ZES_CHANNEL* ch) { return lkNames(ch, table, column); });
        });
}

int ZE_connection_free_all_locks_API(ZE_CONNECTION r) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = ztable::send(r, ZEL_CMD_FreeAllLocks, [](ZES_CHANNEL*) { return true; });
    return ZES_connection_return(r, rc, 1);
}

int ZE_layer_get_locksW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column,
                            LONG* num_locks, ZE_LAYER_LOCKSW** locks) {
    if (num_locks != nullptr)
        *num_locks = 0;
    if (locks != nullptr)
        *locks = nullptr;
    return lkCall(
        r, table, column,
        [&] { return num_locks == nullptr || locks == nullptr ? ZE_INVALID_POINTER : 0; },
        [&] {
            int rc = ztable::send(r, ZEL_CMD_GetLayerLocks,
                                  [&](ZES_CHANNEL* ch) { return lkNames(ch, table, column); });
            LONG n = 0;
            if (rc == 0 && CH_read_long(r->channel, &n) != 0)
                rc = ZE_NET_FAILURE;
            if (rc != 0 || n <= 0)
                return rc;
            // The count is the peer's: checked against what the channel may
            // carry before anything is allocated.
            if (static_cast<size_t>(n) > CH_get_wire_limit(r->channel) / sizeof(ZE_LAYER_LOCKSW))
                return static_cast<int>(ZE_NET_FAILURE);
            auto* list = static_cast<ZE_LAYER_LOCKSW*>(ZES_calloc(n, sizeof(ZE_LAYER_LOCKSW)));
            if (list == nullptr) {
                // The rest of the reply read one element at a time.
                ZE_LAYER_LOCKSW one;
                LONG again = 0;
                if (CH_read_long(r->channel, &again) != 0)
                    return static_cast<int>(ZE_NET_FAILURE);
                for (LONG i = 0; i < again; ++i)
                    if (CH_read_ze_layer_locks(r->channel, &one) != 0)
                        return static_cast<int>(ZE_NET_FAILURE);
                return static_cast<int>(ZE_OUT_OF_CLMEM);
            }
            LONG got = 0;
            if (CH_read_ze_layer_locks_list(r->channel, list, n, &got) != 0 || got != n) {
                ZES_free(list);
                return static_cast<int>(ZE_NET_FAILURE);
            }
            *locks = list;
            *num_locks = n;
            return 0;
        });
}

void ZE_layer_free_locksW_API(ZE_LAYER_LOCKSW* locks) {
    ZES_free(locks);
}

namespace {

int lkGrantChecks(const WCHAR* user) {
    if (user == nullptr)
        return ZE_INVALID_POINTER;
    return user[0] == 0 ? ZE_LAYER_NOT_FOUND : 0;
}

} // namespace

int ZE_layer_grant_accessW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column,
                               LONG privileges, BOOL grant, const WCHAR* user) {
    return lkCall(
        r, table, column, [&] { return lkGrantChecks(user); },
        [&] {
            return ztable::send(r, ZEL_CMD_LayerGrantAccess, [&](ZES_CHANNEL* ch) {
                return lkNames(ch, table, column) && CH_write_long(ch, privileges) == 0 &&
                       CH_write_long(ch, grant) == 0 && CH_write_string(ch, user) == 0;
            });
        });
}

int ZE_layer_revoke_accessW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column,
                                LONG privileges, const WCHAR* user) {
    return lkCall(
        r, table, column, [&] { return lkGrantChecks(user); },
        [&] {
            return ztable::send(r, ZEL_CMD_LayerRevokeAccess, [&](ZES_CHANNEL* ch) {
                return lkNames(ch, table, column) && CH_write_long(ch, privileges) == 0 &&
                       CH_write_string(ch, user) == 0;
            });
        });
}

int ZE_layer_get_statisticsW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column,
                                 ZE_LAYER_STATS* stats) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = stats == nullptr ? ZE_INVALID_POINTER : checkNames(table, column);
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_LayerStatistics,
                          [&](ZES_CHANNEL* ch) { return lkNames(ch, table, column); });
    if (rc == 0 && CH_read_ze_layer_stats(r->channel, stats) != 0)
        rc = ZE_NET_FAILURE;
    return ZES_connection_return(r, rc, 1);
}

int ZE_layer_get_si_statisticsW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column,
                                    ZE_SI_STATSW* stats) {
    return lkCall(
        r, table, column, [&] { return stats == nullptr ? ZE_INVALID_POINTER : 0; },
        [&] {
            int rc = ztable::send(r, ZEL_CMD_LayerSiStatistics,
                                  [&](ZES_CHANNEL* ch) { return lkNames(ch, table, column); });
            if (rc == 0 && CH_read_ze_si_stats(r->channel, stats) != 0)
                rc = ZE_NET_FAILURE;
            return rc;
        });
}

int ZE_stream_calculate_layer_statistics_API(ZE_STREAM stream, ZE_QUERYINFO query,
                                             ZE_LAYER_STATS* stats) {
    int rc = ZES_stream_access.check(stream, 1);
    if (rc != 0)
        return rc;
    ZES_clear_stream_error(stream);
    rc = ZES_query_info_ok(query);
    if (rc == 0) {
        // The tables the query names must be there.
        const ZE_SQL_CONSTRUCTW* c = query->construct;
        if (c == nullptr || c->tables == nullptr)
            rc = ZE_INVALID_POINTER;
        else if (c->num_tables <= 0)
            rc = ZE_INVALID_PARAM_VALUE;
        for (LONG i = 0; rc == 0 && i < c->num_tables; ++i)
            if (c->tables[i] == nullptr || c->tables[i][0] == 0)
                rc = ZE_INVALID_PARAM_VALUE;
    }
    if (rc == 0 && stats == nullptr)
        rc = ZE_INVALID_POINTER;
    if (rc == 0 && ZES_stream_access.status(stream) > STREAM_INACTIVE)
        rc = ZE_STREAM_IN_PROGRESS;
    if (rc == 0) {
        ZE_CONNECTION r = ZES_stream_access.connection(stream);
        rc = ztable::send(r, ZEL_CMD_StreamCalcLayerStats, [&](ZES_CHANNEL* ch) {
            return CH_write_long(ch, ZES_stream_access.id(stream)) == 0 &&
                   CH_write_query_info(ch, query) == 0;
        });
        if (rc == 0 && CH_read_ze_layer_stats(r->channel, stats) != 0)
            rc = ZE_NET_FAILURE;
    }
    return ZES_stream_return(stream, rc, 1);
}

// ---- Shape attribute names ------------------------------------------------------------

namespace {

// The plain column names of the attribute codes.
const char* const kAttrNames[] = {"numofpts", "entity", "eminx",     "emaxx",       "eminy",
                                  "emaxy",    "eminz",  "emaxz",     "min_measure", "max_measure",
                                  "area",     "len",    "anno_text", "fid"};
enum { kAttrCodes = 14 };

void lkPlain(const WCHAR* column, LONG code, WCHAR* name) {
    ZES_wsprintf(name, ZE_LAYER_ATTR_NAME_LEN, "%U.%s", column, kAttrNames[code]);
}

// The server's name of the attribute: opcode 165.
int lkResolve(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column, LONG code, WCHAR* name) {
    int rc = ztable::send(r, ZEL_CMD_LayerShapeAttrNameResolve, [&](ZES_CHANNEL* ch) {
        return lkNames(ch, table, column) && CH_write_long(ch, code) == 0;
    });
    if (rc != 0)
        return rc;
    WCHAR* text = nullptr;
    if (CH_read_dynamic_string(r->channel, &text) != 0)
        return ZE_NET_FAILURE;
    name[0] = 0;
    if (text != nullptr) {
        if (r->server_release.release > 80999)
            ZES_wsprintf(name, ZE_LAYER_ATTR_NAME_LEN, "%U", text);
        else
            ZES_wsprintf(name, ZE_LAYER_ATTR_NAME_LEN, "%U.%U", column, text);
        ZES_free(text);
    }
    return 0;
}

// The name from the cached patterns, or through the server.
int lkLookup(ZE_CONNECTION r, const Cache& c, const WCHAR* table, const WCHAR* column, LONG code,
             WCHAR* name) {
    const CHAR* pattern =
        code < c.pattern_count && c.patterns != nullptr ? c.patterns[code] : nullptr;
    if (pattern == nullptr || pattern[0] == 0)
        return lkResolve(r, table, column, code, name);
    if (code == 13 && strncasecmp(pattern, "ZE_ROW_ID", 9) == 0) {
        ZES_wsprintf(name, ZE_LAYER_ATTR_NAME_LEN, "%s", pattern);
        return 0;
    }
    // A pattern has at most one text argument, the column; anything else
    // in it is refused rather than formatted.
    const char* conv = std::strchr(pattern, '%');
    if (conv != nullptr && (conv[1] != 's' || std::strchr(conv + 2, '%') != nullptr))
        return ZE_INVALID_PARAM_VALUE;
    char narrow_column[ZE_LAYER_NAME_LEN * 4];
    if (ZES_fromWChars(narrow_column, column, nullptr, sizeof narrow_column, nullptr) != 0)
        return ZE_CODEPAGE_CONVERSION;
    char out[ZE_LAYER_ATTR_NAME_LEN * 2];
    std::snprintf(out, sizeof out, pattern, narrow_column);
    ZES_wsprintf(name, ZE_LAYER_ATTR_NAME_LEN, "%s", out);
    return 0;
}

// Fetches the patterns (opcode 74): 0, or the failure; what was read stays.
int lkFetch(ZE_CONNECTION r, Cache* c) {
    int rc = ztable::send(r, ZEL_CMD_LayerShapeAttributeName, [](ZES_CHANNEL*) { return true; });
    if (rc != 0)
        return rc;
    if (CH_read_long(r->channel, &c->naming) != 0)
        return ZE_NET_FAILURE;
    if (c->naming == 1)
        return 0;
    LONG n = 0;
    if (CH_read_long(r->channel, &n) != 0)
        return ZE_NET_FAILURE;
    if (n <= 0)
        return ZE_FAILURE;
    // Codes past the last one have no use: the table keeps at most that
    // many entries, later strings are read and dropped.
    const LONG kept = n < kAttrCodes ? n : kAttrCodes;
    c->patterns = static_cast<CHAR**>(ZES_calloc(kept, sizeof(CHAR*)));
    if (c->patterns == nullptr)
        return ZE_OUT_OF_CLMEM;
    c->pattern_count = kept;
    for (LONG i = 0; i < n; ++i) {
        WCHAR* text = nullptr;
        rc = CH_read_dynamic_string(r->channel, &text);
        if (rc != 0)
            return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : ZE_NET_FAILURE;
        if (text != nullptr && i < kept) {
            const size_t units = ZES_wstrlen(text) * 4 + 1;
            c->patterns[i] = static_cast<CHAR*>(ZES_calloc(units, 1));
            if (c->patterns[i] == nullptr ||
                ZES_fromWChars(c->patterns[i], text, nullptr, static_cast<int>(units), nullptr) !=
                    0) {
                ZES_free(text);
                return ZE_OUT_OF_CLMEM;
            }
        }
        ZES_free(text);
    }
    return 0;
}

} // namespace

int ZE_layer_shape_attribute_nameW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column,
                                       LONG code, WCHAR* name) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (name == nullptr || table == nullptr || column == nullptr)
        rc = ZE_INVALID_POINTER;
    else if (table[0] == 0)
        rc = ZE_LAYER_NOT_FOUND;
    else if (static_cast<ULONG>(code) > 13)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    name[0] = 0;
    Cache* c = cacheOf(r);
    if (c == nullptr)
        return ZES_connection_return(r, ZE_OUT_OF_CLMEM, 1);
    if (c->naming != 1 && c->pattern_count < 0) {
        int fetched = lkFetch(r, c);
        if (c->naming != 1 && c->pattern_count < 0) {
            // Nothing kept: the next call asks again.
            ZES_free(c->patterns);
            c->patterns = nullptr;
            return ZES_connection_return(r, fetched, 1);
        }
        if (fetched != 0 && c->naming != 1) {
            int looked = lkLookup(r, *c, table, column, code, name);
            return ZES_connection_return(r, looked == 0 ? fetched : looked, 1);
        }
    }
    if (c->naming == 1) {
        lkPlain(column, code, name);
        return ZES_connection_return(r, 0, 1);
    }
    return ZES_connection_return(r, lkLookup(r, *c, table, column, code, name), 1);
}
