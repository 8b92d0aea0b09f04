// Records composed of the channel's own typed operations: storage-keyword
// lists and archive descriptions.
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelchanl.h"
#include "zeldata.h"
#include "zeldatawire.h"
#include "zeldbtune.h"
#include "zelerror.h"
#include "zelsock.h"

namespace {

// Keyword and parameter records a count may announce: what the wire limit
// allows.
bool ccFits(ZES_CHANNEL* ch, LONG count, size_t each) {
    // The sign is tested before the cast, which would turn a negative count into a huge one, and
    // the product is taken in 64 bits. With a limit of 67108864 and records of 1024 bytes, a count
    // of 65536 passes and 65537 does not.
    return count >= 0 && static_cast<uint64_t>(count) * each <= CH_get_wire_limit(ch);
}

} // namespace

// Sends the count, then for each keyword its name, its parameter count and that many pairs of name
// and value. An empty list is just a count of 0 and may come with a null pointer.
int CH_write_dbtuneKeywordInfo_list(ZES_CHANNEL* ch, ZE_DBTUNEKEYWORD* const* keywords,
                                    LONG count) {
    if (count < 0 || (count > 0 && keywords == nullptr))
        return ZE_NET_FAILURE;
    if (CH_write_long(ch, count) != 0)
        return ZE_NET_FAILURE;
    for (LONG i = 0; i < count; ++i) {
        const ZE_DBTUNEKEYWORD* k = keywords[i];
        // A keyword without a parameter array announces 0 whatever num_parameters says, so the
        // count matches the pairs that follow.
        LONG n = k->parameters != nullptr ? k->num_parameters : 0;
        if (CH_write_string(ch, k->name) != 0 || CH_write_long(ch, n) != 0)
            return ZE_NET_FAILURE;
        for (LONG p = 0; p < n; ++p)
            if (CH_write_string(ch, k->parameters[p].name) != 0 ||
                CH_write_dynamic_string(ch, k->parameters[p].value) != 0)
                return -1;
    }
    return 0;
}

// Clears both outputs first, so a failure after that leaves a null list and a count of 0. A count
// of zero or less is an empty list and succeeds.
int CH_read_dbtuneKeywordInfo_list(ZES_CHANNEL* ch, ZE_DBTUNEKEYWORD*** out, LONG* count) {
    if (out == nullptr || count == nullptr)
        return -1;
    *out = nullptr;
    *count = 0;
    LONG n = 0;
    if (CH_read_long(ch, &n) != 0)
        return ZE_NET_FAILURE;
    if (n <= 0)
        return 0;
    const size_t each = sizeof(ZE_DBTUNEKEYWORD*) + sizeof(ZE_DBTUNEKEYWORD);
    if (!ccFits(ch, n, each)) {
        // After a refused count the place of the next value in the stream is unknown, so the
        // socket is failed rather than read further.
        SO_fail(CH_get_socket(ch));
        return ZE_NET_FAILURE;
    }
    // One block: the pointers, then the records.
    unsigned char* block = static_cast<unsigned char*>(ZES_calloc(static_cast<size_t>(n), each));
    if (block == nullptr)
        return ZE_OUT_OF_CLMEM;
    // With 8-byte pointers and n = 3 the records start at byte 24. Each pointer leads into the
    // same block, so no record is released singly.
    ZE_DBTUNEKEYWORD** list = reinterpret_cast<ZE_DBTUNEKEYWORD**>(block);
    ZE_DBTUNEKEYWORD* recs = reinterpret_cast<ZE_DBTUNEKEYWORD*>(
        block + sizeof(ZE_DBTUNEKEYWORD*) * static_cast<size_t>(n));
    for (LONG i = 0; i < n; ++i)
        list[i] = &recs[i];
    int rc = 0;
    for (LONG i = 0; i < n && rc == 0; ++i) {
        ZE_DBTUNEKEYWORD* k = list[i];
        LONG np = 0;
        if (CH_read_string(ch, k->name, ZE_DBTUNE_NAME_LEN) != 0 || CH_read_long(ch, &np) != 0) {
            rc = ZE_NET_FAILURE;
            break;
        }
        if (np < 0 || !ccFits(ch, np, sizeof(ZE_DBTUNEPARAM))) {
            SO_fail(CH_get_socket(ch));
            rc = ZE_NET_FAILURE;
            break;
        }
        // The zeroed block already gives this keyword a null array and a count of 0.
        if (np == 0)
            continue;
        k->parameters = static_cast<ZE_DBTUNEPARAM*>(
            ZES_calloc(static_cast<size_t>(np), sizeof(ZE_DBTUNEPARAM)));
        if (k->parameters == nullptr) {
            rc = ZE_INTERNAL_NOMEM;
            break;
        }
        for (LONG p = 0; p < np; ++p) {
            // Raised before the pair is read, so that the release after a failure also covers a
            // pair read in part; its unread value is still null from ZES_calloc.
            k->num_parameters = static_cast<int>(p + 1);
            if (CH_read_string(ch, k->parameters[p].name, ZE_DBTUNE_NAME_LEN) != 0 ||
                CH_read_dynamic_string(ch, &k->parameters[p].value) != 0) {
                rc = -1;
                break;
            }
        }
    }
    if (rc != 0) {
        // Takes all n keywords: those not reached are still zero.
        ZES_dbtunekeywordinfo_free_list(list, static_cast<int>(n));
        return rc;
    }
    *out = list;
    *count = n;
    return 0;
}

// The order of these calls is the wire format and has to stay the same as in CH_read_archive. The
// first failure stops the rest and is returned.
int CH_write_archive(ZES_CHANNEL* ch, const _ZE_ArchiveInfo* a) {
    if (a == nullptr)
        return -1;
    int rc = CH_write_string(ch, a->archiving_table);
    if (rc == 0)
        rc = CH_write_string(ch, a->history_table);
    if (rc == 0)
        rc = CH_write_string(ch, a->from_date_name);
    if (rc == 0)
        rc = CH_write_string(ch, a->to_date_name);
    if (rc == 0)
        rc = CH_write_string(ch, a->rowid_column);
    if (rc == 0)
        rc = CH_write_int64(ch, a->archive_flags);
    if (rc == 0)
        rc = CH_write_int64(ch, a->start_time);
    return rc;
}

int CH_read_archive(ZES_CHANNEL* ch, _ZE_ArchiveInfo* a) {
    if (a == nullptr)
        return -1;
    // The capacities are literals and have to follow the array sizes in _ZE_ArchiveInfo. A failure
    // on the way leaves the fields read before it filled in.
    int rc = CH_read_string(ch, a->archiving_table, 226);
    if (rc == 0)
        rc = CH_read_string(ch, a->history_table, 226);
    if (rc == 0)
        rc = CH_read_string(ch, a->from_date_name, 32);
    if (rc == 0)
        rc = CH_read_string(ch, a->to_date_name, 32);
    if (rc == 0)
        rc = CH_read_string(ch, a->rowid_column, 32);
    if (rc == 0)
        rc = CH_read_int64(ch, &a->archive_flags);
    if (rc == 0)
        rc = CH_read_int64(ch, &a->start_time);
    return rc;
}
