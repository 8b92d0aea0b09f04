// Statistics of one column over the rows a query selects, computed by the
// server: over an SQL construct of the connection (AttributeStats) or a
// query description through a stream (StreamCalcAttributeStats). The UTF-16
// and narrow forms read the same reply; the narrow one converts texts of
// value type 5 through the connection's code page.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelconninfo.h"
#include "zeldatawire.h"
#include "zelerror.h"
#include "zelschemaapi.h"
#include "zelstats.h"
#include "zelstream_int.h"
#include "zelwstr.h"

namespace {

enum : LONG {
    kStTruncated = -1003,
    // A reply beyond these is not believed: the server caps its lists at
    // the instance's limit and texts at a column's width.
    kStMostValues = 1 << 20,
    kStLongestText = 1 << 16,
    kStMostTextUnits = 1 << 26,
};

// What the table and stream forms check alike: -66 or 0.
int stRequestCode(const WCHAR* column, LONG mask, LONG max_distinct) {
    if (mask <= 0 || max_distinct < 0)
        return ZE_INVALID_PARAM_VALUE;
    if (column[0] == 0 && mask != ZE_STATS_COUNT)
        return ZE_INVALID_PARAM_VALUE;
    return 0;
}

// A construct's table list: -65 for a null list or name, -66 for no table
// or an empty name.
int stTablesCode(const ZE_SQL_CONSTRUCTW* construct) {
    if (construct->tables == nullptr)
        return ZE_INVALID_POINTER;
    if (construct->num_tables <= 0)
        return ZE_INVALID_PARAM_VALUE;
    for (LONG i = 0; i < construct->num_tables; ++i) {
        if (construct->tables[i] == nullptr)
            return ZE_INVALID_POINTER;
        if (construct->tables[i][0] == 0)
            return ZE_INVALID_PARAM_VALUE;
    }
    return 0;
}

void stFree(ZE_STATS* stats) {
    if (stats == nullptr)
        return;
    ZE_DISTINCT_VALUES* list = stats->distinct;
    if (list != nullptr) {
        const bool text = list->value_type == ZE_STRING_TYPE || list->value_type == ZE_NSTRING_TYPE;
        if (text && list->num_values > 0 && list->values != nullptr)
            ZES_free(list->values[0].value.string_val);
        ZES_free(list->values);
        ZES_free(list);
    }
    ZES_free(stats);
}

// Reads the statistics record of the mask into a new record: 0, -10 or
// -13; nothing is left on a failure. cnv: the connection's converter for
// the narrow form (texts of type 5 in its code page), null for UTF-16.
int stRead(ZES_CHANNEL* ch, LONG mask, LONG max_distinct, ZES_CPGCNV* cnv, ZE_STATS** out) {
    auto* stats = static_cast<ZE_STATS*>(ZES_calloc(1, sizeof(ZE_STATS)));
    if (stats == nullptr)
        return ZE_OUT_OF_CLMEM;
    struct Drop {
        ZE_STATS* s;
        ~Drop() { stFree(s); }
    } drop{stats};
    if ((mask & ZE_STATS_DISTINCT) != 0 &&
        (stats->distinct = static_cast<ZE_DISTINCT_VALUES*>(
             ZES_calloc(1, sizeof(ZE_DISTINCT_VALUES)))) == nullptr)
        return ZE_OUT_OF_CLMEM;
    LFLOAT* doubles[] = {&stats->min, &stats->average, &stats->max, &stats->std_dev};
    const LONG bits[] = {ZE_STATS_MIN, ZE_STATS_AVERAGE, ZE_STATS_MAX, ZE_STATS_STD_DEV};
    for (int i = 0; i < 4; ++i)
        if ((mask & bits[i]) != 0 && CH_read_lfloat(ch, doubles[i]) != 0)
            return ZE_NET_FAILURE;
    if ((mask & ZE_STATS_COUNT) != 0 && CH_read_long(ch, &stats->count) != 0)
        return ZE_NET_FAILURE;
    ZE_DISTINCT_VALUES* list = stats->distinct;
    if (list != nullptr) {
        LONG count = 0, type = 0;
        if (CH_read_long(ch, &count) != 0 || CH_read_long(ch, &type) != 0)
            return ZE_NET_FAILURE;
        list->value_type = type;
        if (count > 0) {
            // A count beyond what was asked for (or any list could hold)
            // is a broken reply, refused before anything is allocated.
            if (count > kStMostValues || (max_distinct > 0 && count > max_distinct))
                return ZE_NET_FAILURE;
            const bool text = type == ZE_STRING_TYPE || type == ZE_NSTRING_TYPE;
            LONG longest = 0;
            if (text &&
                (CH_read_long(ch, &longest) != 0 || longest < 0 || longest > kStLongestText ||
                 static_cast<int64_t>(count) * (longest + 1) > kStMostTextUnits))
                return ZE_NET_FAILURE;
            list->values = static_cast<ZE_DISTINCT_VALUE*>(
                ZES_calloc(static_cast<size_t>(count), sizeof(ZE_DISTINCT_VALUE)));
            if (list->values == nullptr)
                return ZE_OUT_OF_CLMEM;
            // Narrow texts: slots wide enough for every UTF-16 unit in the
            // code page (at most 3 bytes each), a scratch slot for reading.
            const bool narrow = cnv != nullptr && type == ZE_STRING_TYPE;
            const size_t slot = static_cast<size_t>(longest) + 1;
            const size_t slot_bytes = narrow ? 3 * slot : slot * sizeof(WCHAR);
            char* block = nullptr;
            std::vector<WCHAR> scratch;
            if (text) {
                block = static_cast<char*>(ZES_calloc(static_cast<size_t>(count), slot_bytes));
                if (block == nullptr)
                    return ZE_OUT_OF_CLMEM;
                list->values[0].value.string_val = reinterpret_cast<WCHAR*>(block);
                if (narrow)
                    scratch.assign(slot, 0);
            }
            list->num_values = count;
            for (LONG i = 0; i < count; ++i) {
                ZE_DISTINCT_VALUE& v = list->values[i];
                if (CH_read_long(ch, &v.frequency) != 0)
                    return ZE_NET_FAILURE;
                char* at = block != nullptr ? block + static_cast<size_t>(i) * slot_bytes : nullptr;
                int r = 0;
                switch (type) {
                case ZE_INT32_TYPE:
                    r = CH_read_long(ch, &v.value.int_val);
                    break;
                case ZE_FLOAT64_TYPE:
                    r = CH_read_lfloat(ch, &v.value.double_val);
                    break;
                case ZE_DATE_TYPE:
                    r = CH_read_date(ch, &v.value.date_val);
                    break;
                case ZE_STRING_TYPE:
                    if (narrow) {
                        r = CH_read_string(ch, scratch.data(), slot);
                        if (r == 0 && ZES_fromWChars(at, scratch.data(), cnv,
                                                     static_cast<int>(slot_bytes), nullptr) != 0)
                            return ZE_OUT_OF_CLMEM;
                        v.value.astring_val = at;
                    } else {
                        r = CH_read_string(ch, reinterpret_cast<WCHAR*>(at), slot);
                        v.value.string_val = reinterpret_cast<WCHAR*>(at);
                    }
                    break;
                case ZE_NSTRING_TYPE:
                    r = CH_read_nstring(ch, reinterpret_cast<WCHAR*>(at), slot);
                    v.value.string_val = reinterpret_cast<WCHAR*>(at);
                    break;
                default:
                    break;
                }
                if (r != 0)
                    return r == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : ZE_NET_FAILURE;
            }
        }
    }
    *out = stats;
    drop.s = nullptr;
    return 0;
}

// The status, then on 0 or -1003 the record: the result of reading it.
int stAnswer(ZES_CHANNEL* ch, LONG mask, LONG max_distinct, ZES_CPGCNV* cnv, ZE_STATS** stats) {
    LONG status = 0;
    if (CH_read_long(ch, &status) != 0)
        return ZE_NET_FAILURE;
    if (status != 0 && status != kStTruncated)
        return status;
    return stRead(ch, mask, max_distinct, cnv, stats);
}

int stTable(ZE_CONNECTION c, const WCHAR* column, LONG mask, const ZE_SQL_CONSTRUCTW* construct,
            LONG max_distinct, ZE_STATS** stats, ZES_CPGCNV* cnv) {
    int rc = stRequestCode(column, mask, max_distinct);
    if (rc == 0)
        rc = stTablesCode(construct);
    ZES_CHANNEL* ch = c->channel;
    if (rc == 0 && (ZES_srvr_command(ch, ZEL_CMD_AttributeStats) != 0 ||
                    CH_write_dynamic_string(ch, column) != 0 || CH_write_long(ch, mask) != 0 ||
                    CH_write_construct(ch, construct) != 0 || CH_write_long(ch, max_distinct) != 0))
        rc = ZE_NET_FAILURE;
    if (rc == 0)
        rc = stAnswer(ch, mask, max_distinct, cnv, stats);
    return ZES_connection_return(c, rc, 1);
}

int stStream(ZE_STREAM s, const WCHAR* column, LONG mask, ZE_QUERYINFO query_info,
             LONG max_distinct, ZE_STATS** stats, ZES_CPGCNV* cnv) {
    int rc = stRequestCode(column, mask, max_distinct);
    if (rc == 0 && ZES_query_info_ok(query_info) != 0)
        rc = ZE_INVALID_QUERYINFO;
    if (rc == 0 && query_info->construct == nullptr)
        rc = ZE_INVALID_POINTER;
    if (rc == 0)
        rc = stTablesCode(query_info->construct);
    if (rc == 0 && s->status > STREAM_INACTIVE)
        rc = ZE_STREAM_IN_PROGRESS;
    ZES_CHANNEL* ch = s->connection->channel;
    if (rc == 0) {
        if (ZES_srvr_command(ch, ZEL_CMD_StreamCalcAttributeStats) != 0 ||
            CH_write_long(ch, s->id) != 0 || CH_write_dynamic_string(ch, column) != 0 ||
            CH_write_long(ch, mask) != 0)
            rc = ZE_NET_FAILURE;
        else if ((rc = CH_write_query_info(ch, query_info)) != 0)
            rc = rc == -1 ? static_cast<int>(ZE_NET_FAILURE) : ZES_client_code(rc);
        else if (CH_write_long(ch, max_distinct) != 0)
            rc = ZE_NET_FAILURE;
    }
    if (rc == 0)
        rc = stAnswer(ch, mask, max_distinct, cnv, stats);
    return ZES_stream_leave(s, rc, 1);
}

// The table forms' first steps: the connection checked and its error
// cleared, *stats cleared, -65 for a missing column, construct or table
// list; then call (which leaves through the connection-return step).
template <class Text, class Construct, class Call>
int stBegin(ZE_CONNECTION c, const Text* column, const Construct* construct, ZE_STATS** stats,
            Call call) {
    int rc = ZES_connection_ok(c);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(c);
    if (stats == nullptr)
        return ZES_connection_return(c, ZE_INVALID_POINTER, 1);
    *stats = nullptr;
    if (column == nullptr || construct == nullptr || construct->tables == nullptr)
        return ZES_connection_return(c, ZE_INVALID_POINTER, 1);
    return call();
}

} // namespace

int ZE_table_calculate_statsW_API(ZE_CONNECTION c, const WCHAR* column, LONG mask,
                                  const ZE_SQL_CONSTRUCTW* construct, LONG max_distinct,
                                  ZE_STATS** stats) {
    return stBegin(c, column, construct, stats, [&] {
        return stTable(c, column, mask, construct, max_distinct, stats, nullptr);
    });
}

int ZE_table_calculate_statsA_API(ZE_CONNECTION c, const CHAR* column, LONG mask,
                                  const ZE_SQL_CONSTRUCT* construct, LONG max_distinct,
                                  ZE_STATS** stats) {
    return stBegin(c, column, construct, stats, [&] {
        ZesWideTexts wide;
        ZE_SQL_CONSTRUCTW* copy = nullptr;
        int rc = wide.widen(c, &column, 1, 0);
        if (rc == 0) {
            rc = ZES_alloc_copy_sql_construct_w(&c->converter, construct, &copy);
            if (rc == ZE_INTERNAL_NOMEM)
                rc = ZE_OUT_OF_CLMEM;
        }
        if (rc != 0)
            return ZES_connection_return(c, rc, 1);
        rc = stTable(c, wide.pointers[0], mask, copy, max_distinct, stats, &c->converter);
        ZES_free_sql_construct_w(copy);
        return rc;
    });
}

int ZE_stream_calculate_table_statisticsW_API(ZE_STREAM s, const WCHAR* column, LONG mask,
                                              ZE_QUERYINFO query_info, LONG max_distinct,
                                              ZE_STATS** stats) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    if (column == nullptr || stats == nullptr)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    *stats = nullptr;
    return stStream(s, column, mask, query_info, max_distinct, stats, nullptr);
}

int ZE_stream_calculate_table_statisticsA_API(ZE_STREAM s, const CHAR* column, LONG mask,
                                              ZE_QUERYINFO query_info, LONG max_distinct,
                                              ZE_STATS** stats) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    if (column == nullptr || stats == nullptr)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    *stats = nullptr;
    ZesWideTexts wide;
    rc = wide.widen(s->connection, &column, 1, 0);
    if (rc != 0)
        return ZES_stream_leave(s, rc, 1);
    return stStream(s, wide.pointers[0], mask, query_info, max_distinct, stats,
                    &s->connection->converter);
}

void ZE_table_free_statsW_API(ZE_STATS* stats) {
    stFree(stats);
}

void ZE_table_free_stats_API(ZE_STATS* stats) {
    ZE_table_free_statsW(stats);
}
