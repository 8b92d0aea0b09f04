// The release rules of the fixed-image records and their channel operations.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "zelchanl.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelshape.h"
#include "zelsock.h"

// Picks the wire image of a record that suits the channel's release, and moves single records and
// lists of them in that image. CH_record_form maps release and record kind to form 0, 1 or 2; the
// operations further down ask it on each call and hand the answer to the shared record reader or
// writer. States take one step more: their lineages follow the fixed records, in record order, so
// both ends must finish all the records before the first lineage.
int CH_record_form(ZES_CHANNEL* ch, int kind) {
    LONG r = CH_get_release(ch);
    switch (kind) {
    case ZR_STATECOMPRESSINFO:
    case ZR_INSTANCE_LAYER_LOCK:
    case ZR_INSTANCE_TABLE_LOCK:
    case ZR_INSTANCE_VERSION_LOCK:
    case ZR_INSTANCE_STATS:
    case ZR_INSTANCE:
    case ZR_LAYER_STATS:
        return 0;
    // Releases up to 92003 take form 1, save for 89100 to 89999: 89050 gives 1, 89500 gives 0, and
    // 90000 gives 1 again.
    case ZR_INSTANCE_STATE_LOCK:
        // Rule 3: neither the side nor the 3.0 protocol matters.
        return (r <= 92003 && !(r >= 89100 && r <= 89999)) ? 1 : 0;
    case ZR_RASTERATTR:
        return r <= 88999 ? 1 : 0;
    default:
        break;
    }
    // The kinds settled above return before this test, so the older form has no say in them. The
    // kinds below differ from form 0 on older-form channels alone.
    if (!CH_use_older_form(ch))
        return 0;
    switch (kind) {
    case ZR_METADATA:
    case ZR_STATE:
        // criReadLineages relies on the 2 given here below 81200 to know that it must fill
        // lineage_name itself.
        return r >= 81200 ? 1 : 2;
    case ZR_RASTERBAND:
        // The bound is exclusive: 89000 still gives form 2, and 89001 gives 1.
        return r > 89000 ? 1 : 2;
    default:
        return 1;
    }
}

namespace {

// Supplies the last argument of the generated list operations, where the single-record ones pass
// 0. A new kind gets 4 unless it is named here.
int criWidth(int kind) {
    return kind == ZR_REGISTERED_COLUMN ? 2 : 4;
}

// The lineage's byte count: its leading varLONG's value and that varLONG.
LONG criLineageBytes(const unsigned char* lineage) {
    if (lineage == nullptr)
        return 0;
    LONG n = 0;
    // The prefix may take up to five bytes and travels with the lineage, so a one-byte prefix of
    // value 10 makes 11 bytes in all.
    const unsigned char* after = ZES_decode_varLONG_bounded(lineage, lineage + 5, &n);
    // Leaving room for five prefix bytes keeps the sum below within INT_MAX. A prefix that fails
    // here gives 0, so the lineage is sent as an empty one, just like null.
    if (after == nullptr || n < 0 || n > INT_MAX - 5)
        return 0;
    return n + static_cast<LONG>(after - lineage);
}

// Sends each lineage as a byte count and then that many bytes. A count of 0 has no block after it,
// and the reader turns it into a null lineage.
int criWriteLineages(ZES_CHANNEL* ch, const ZE_STATEINFO* s, LONG count) {
    for (LONG i = 0; i < count; ++i) {
        LONG n = criLineageBytes(s[i].lineage);
        if (CH_write_long(ch, n) != 0)
            return -1;
        if (n > 0 && CH_write_block(ch, s[i].lineage, n) != 0)
            return -1;
    }
    return 0;
}

// Mirrors criWriteLineages. On success each non-null lineage is a malloc block that the caller
// releases with ZES_free_state_lineages; on failure all of them are freed and null.
int criReadLineages(ZES_CHANNEL* ch, ZE_STATEINFO* s, LONG count, int form) {
    // Clearing every pointer first means that a failure part way leaves null, not leftover values,
    // in the records not yet reached.
    for (LONG i = 0; i < count; ++i)
        s[i].lineage = nullptr;
    for (LONG i = 0; i < count; ++i) {
        if (form == 2)
            s[i].lineage_name = s[i].state_id;
        LONG n = 0;
        int rc = CH_read_long(ch, &n);
        if (rc == 0 && n > 0) {
            // The count comes from the wire, so it is held against the limit before memory is
            // taken for it. The block stays unread in that case, and the socket is failed along
            // with the call.
            if (static_cast<size_t>(n) > CH_get_wire_limit(ch)) {
                SO_fail(CH_get_socket(ch));
                rc = -1;
            } else {
                s[i].lineage = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(n)));
                rc = s[i].lineage == nullptr ? ZE_INTERNAL_NOMEM
                                             : CH_read_block(ch, s[i].lineage, n);
            }
        }
        if (rc != 0) {
            // The i + 1 takes in the current record, whose block may be allocated but only partly
            // filled.
            ZES_free_state_lineages(s, i + 1);
            return rc;
        }
    }
    return 0;
}

} // namespace

// Nulling each pointer makes a second call harmless, and a null array is accepted.
void ZES_free_state_lineages(ZE_STATEINFO* s, LONG count) {
    for (LONG i = 0; s != nullptr && i < count; ++i) {
        std::free(s[i].lineage);
        s[i].lineage = nullptr;
    }
}

#define ZE_CH_RECORD_IMPL(word, type, kind)                                                        \
    int CH_write_##word(ZES_CHANNEL* ch, const type* record) {                                     \
        return ZES_write_record_list(ch, kind, CH_record_form(ch, kind), record, 1, sizeof(type),  \
                                     0);                                                           \
    }                                                                                              \
    int CH_read_##word(ZES_CHANNEL* ch, type* record) {                                            \
        return ZES_read_record_list(ch, kind, CH_record_form(ch, kind), record, 1, nullptr,        \
                                    sizeof(type), 0);                                              \
    }                                                                                              \
    int CH_write_##word##_list(ZES_CHANNEL* ch, const type* records, LONG count) {                 \
        return ZES_write_record_list(ch, kind, CH_record_form(ch, kind), records, count,           \
                                     sizeof(type), criWidth(kind));                                \
    }                                                                                              \
    int CH_read_##word##_list(ZES_CHANNEL* ch, type* records, LONG capacity, LONG* count) {        \
        return ZES_read_record_list(ch, kind, CH_record_form(ch, kind), records, capacity, count,  \
                                    sizeof(type), criWidth(kind));                                 \
    }

// ZR_STATE is not in this table, because its operations also move the lineages and are written out
// below.
ZE_CH_RECORD_IMPL(registration, ZE_REGINFO, ZR_REGISTRATION)
ZE_CH_RECORD_IMPL(metadata, ZE_METADATAINFO, ZR_METADATA)
ZE_CH_RECORD_IMPL(registered_column, ZE_COLUMNINFO, ZR_REGISTERED_COLUMN)
ZE_CH_RECORD_IMPL(version, ZE_VERSIONINFO, ZR_VERSION)
ZE_CH_RECORD_IMPL(statecompressinfo, ZE_STATECOMPRESSINFO, ZR_STATECOMPRESSINFO)
ZE_CH_RECORD_IMPL(ze_layer_locks, ZE_LAYER_LOCKS, ZR_LAYER_LOCK)
ZE_CH_RECORD_IMPL(ze_table_lock, ZE_TABLE_LOCK, ZR_TABLE_LOCK)
ZE_CH_RECORD_IMPL(ze_version_lock, ZE_VERSION_LOCK, ZR_VERSION_LOCK)
ZE_CH_RECORD_IMPL(object_lock, ZE_OBJECTLOCKINFO, ZR_OBJECT_LOCK)
ZE_CH_RECORD_IMPL(ze_instance_layer_lock, ZE_INSTANCE_LOCK, ZR_INSTANCE_LAYER_LOCK)
ZE_CH_RECORD_IMPL(ze_instance_table_lock, ZE_INSTANCE_TABLE_LOCK, ZR_INSTANCE_TABLE_LOCK)
ZE_CH_RECORD_IMPL(ze_instance_version_lock, ZE_INSTANCE_VERSION_LOCK, ZR_INSTANCE_VERSION_LOCK)
ZE_CH_RECORD_IMPL(ze_instance_state_lock, ZE_INSTANCE_STATE_LOCK, ZR_INSTANCE_STATE_LOCK)
ZE_CH_RECORD_IMPL(ze_instance_user, ZE_INSTANCE_USER, ZR_INSTANCE_USER)
ZE_CH_RECORD_IMPL(ze_instance_stats, ZE_INSTANCE_STATS, ZR_INSTANCE_STATS)
ZE_CH_RECORD_IMPL(instance, ZE_INSTANCEINFO, ZR_INSTANCE)
ZE_CH_RECORD_IMPL(ze_instance_status, ZE_INSTANCE_STATUS, ZR_INSTANCE_STATUS)
ZE_CH_RECORD_IMPL(ze_layer_stats, ZE_LAYER_STATS, ZR_LAYER_STATS)
ZE_CH_RECORD_IMPL(ze_si_stats, ZE_SI_STATS, ZR_SI_STATS)
ZE_CH_RECORD_IMPL(raster, ZE_RASTERINFO, ZR_RASTER)
ZE_CH_RECORD_IMPL(rasterband, ZE_RASBANDINFO, ZR_RASTERBAND)
ZE_CH_RECORD_IMPL(rasterattr, ZE_RASTERATTR, ZR_RASTERATTR)

// States: the fixed records, then every lineage.
int CH_write_state_list(ZES_CHANNEL* ch, const ZE_STATEINFO* s, LONG count) {
    int rc = ZES_write_record_list(ch, ZR_STATE, CH_record_form(ch, ZR_STATE), s, count,
                                   sizeof(ZE_STATEINFO), 4);
    return rc != 0 ? rc : criWriteLineages(ch, s, count);
}
int CH_write_state(ZES_CHANNEL* ch, const ZE_STATEINFO* s) {
    int rc = ZES_write_record_list(ch, ZR_STATE, CH_record_form(ch, ZR_STATE), s, 1,
                                   sizeof(ZE_STATEINFO), 0);
    return rc != 0 ? rc : criWriteLineages(ch, s, 1);
}
int CH_read_state_list(ZES_CHANNEL* ch, ZE_STATEINFO* s, LONG capacity, LONG* count) {
    int form = CH_record_form(ch, ZR_STATE);
    LONG n = 0;
    int rc = ZES_read_record_list(ch, ZR_STATE, form, s, capacity, &n, sizeof(ZE_STATEINFO), 4);
    if (rc != 0)
        return rc;
    // The lineages need n even when the caller passes no count. The count is stored before they
    // are read, so it may be set although the call then returns an error.
    if (count != nullptr)
        *count = n;
    return criReadLineages(ch, s, n, form);
}
int CH_read_state(ZES_CHANNEL* ch, ZE_STATEINFO* s) {
    int form = CH_record_form(ch, ZR_STATE);
    int rc = ZES_read_record_list(ch, ZR_STATE, form, s, 1, nullptr, sizeof(ZE_STATEINFO), 0);
    return rc != 0 ? rc : criReadLineages(ch, s, 1, form);
}
