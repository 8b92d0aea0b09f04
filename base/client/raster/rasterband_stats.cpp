// A band's statistics and their byte form: the total length, minimum,
// maximum, mean and standard deviation, the bin function and the number of
// bins, the inner bin boundaries (bin function 5) and the histogram, every
// value big-endian.
#include <cstdio>

#include "rasterband_blob.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zelrasterapi.h"
#include "zelutil.h"

namespace {

// Packs a statistics record into one big-endian block and unpacks it again: a head of 4 + 4 * 8 +
// 4 + 4 = 44 bytes, then the bin boundaries, then the histogram, eight bytes a value. stTableSizes
// derives both array sizes from the bin function and the count for writer and reader alike, so a
// change there alters the format on both sides. The reader returns a record with arrays of its
// own, to be released by ZES_rasterband_stats_free.
const size_t kStHead = 44;

// The doubles of the table and the histogram, or 0 for an impossible count.
bool stTableSizes(LONG function, LONG n, size_t* table, size_t* histogram) {
    // n bins need at most 2n - 1 doubles, or 16n - 8 bytes; this bound leaves room for the head
    // and the spare bytes within a signed 32-bit length.
    if (n < 0 || n > (0x7fffffff - 64) / 16)
        return false;
    *histogram = static_cast<size_t>(n);
    *table = function == ZES_BIN_FUNCTION_TABLE && n > 0 ? static_cast<size_t>(n) - 1 : 0;
    return true;
}

} // namespace

// A histogram is required even with no bins, while the table may be null when there are no inner
// boundaries to write.
int ZES_rasterband_stats_serialize(const ZE_RASBAND_STATS* s, unsigned char** blob, LONG* length) {
    if (s == nullptr || blob == nullptr || length == nullptr || s->histogram == nullptr ||
        (s->bin_function == ZES_BIN_FUNCTION_TABLE && s->num_bins > 1 && s->bin_table == nullptr))
        return ZE_INVALID_POINTER;
    *blob = nullptr;
    *length = 0;
    size_t table = 0, histogram = 0;
    if (!stTableSizes(s->bin_function, s->num_bins, &table, &histogram))
        return ZE_INVALID_PARAM_VALUE;
    // Four bins with bin function 5 have three inner boundaries: 44 + 8 * (3 + 4) = 100 bytes.
    const size_t total = kStHead + 8 * (table + histogram);
    auto* b = static_cast<unsigned char*>(ZES_calloc(1, total + 16));
    if (b == nullptr)
        return ZE_INTERNAL_NOMEM;
    rasblob::putF64(b + 4, s->min);
    rasblob::putF64(b + 12, s->max);
    rasblob::putF64(b + 20, s->mean);
    rasblob::putF64(b + 28, s->stddev);
    rasblob::put32(b + 36, static_cast<uint32_t>(s->bin_function));
    rasblob::put32(b + 40, static_cast<uint32_t>(s->num_bins));
    unsigned char* p = b + kStHead;
    for (size_t i = 0; i < table; ++i, p += 8)
        rasblob::putF64(p, s->bin_table[i]);
    for (size_t i = 0; i < histogram; ++i, p += 8)
        rasblob::putF64(p, s->histogram[i]);
    rasblob::put32(b, static_cast<uint32_t>(total));
    *blob = b;
    *length = static_cast<LONG>(total);
    return 0;
}

ZE_RASBAND_STATS* ZES_rasterband_stats_deserialize(const unsigned char* blob, LONG length) {
    if (blob == nullptr || length < static_cast<LONG>(kStHead))
        return nullptr;
    const uint32_t total = rasblob::get32(blob);
    const LONG function = static_cast<LONG>(rasblob::get32(blob + 36));
    const LONG n = static_cast<LONG>(rasblob::get32(blob + 40));
    size_t table = 0, histogram = 0;
    // stTableSizes has to run before the exact length test, which uses the sizes it fills in. The
    // stored total may be below the given length, but not above it.
    if (total > static_cast<uint32_t>(length) || !stTableSizes(function, n, &table, &histogram) ||
        static_cast<size_t>(length) != kStHead + 8 * (table + histogram)) {
        ZES_print_debug(stderr, "ZES_rasterband_stats_deserialize: invalid length.\n");
        return nullptr;
    }
    auto* s = static_cast<ZE_RASBAND_STATS*>(ZES_calloc(1, sizeof(ZE_RASBAND_STATS)));
    if (s == nullptr)
        return nullptr;
    s->bin_table = table > 0 ? static_cast<LFLOAT*>(ZES_malloc(table * 8)) : nullptr;
    // With no bins one byte is still asked for, so that the histogram is not null and the record
    // can be serialised again.
    s->histogram = static_cast<LFLOAT*>(ZES_malloc(histogram > 0 ? histogram * 8 : 1));
    if ((table > 0 && s->bin_table == nullptr) || s->histogram == nullptr) {
        ZES_rasterband_stats_free(s);
        return nullptr;
    }
    s->min = rasblob::getF64(blob + 4);
    s->max = rasblob::getF64(blob + 12);
    s->mean = rasblob::getF64(blob + 20);
    s->stddev = rasblob::getF64(blob + 28);
    s->bin_function = function;
    s->num_bins = n;
    const unsigned char* p = blob + kStHead;
    // The pointer runs on from the table into the histogram, so the two loops must keep the
    // writer's order.
    for (size_t i = 0; i < table; ++i, p += 8)
        s->bin_table[i] = rasblob::getF64(p);
    for (size_t i = 0; i < histogram; ++i, p += 8)
        s->histogram[i] = rasblob::getF64(p);
    return s;
}

void ZES_rasterband_stats_free(ZE_RASBAND_STATS* s) {
    if (s == nullptr)
        return;
    ZES_free(s->bin_table);
    ZES_free(s->histogram);
    ZES_free(s);
}
