// See ZelStatistics.h.
#include "ZelStatistics.h"

#include <cmath>
#include <cstdlib>

#include "zelalloc.h"
#include "zelrasterapi.h"

// Gathers samples into a count and running sums, from which mean and deviation are worked out on
// demand, so no sample is kept. The histogram is only allocated here; the code that walks the
// pixels fills its bins. getSerializedObject copies the results into a stats record and turns that
// into a blob. Each buffer goes back through the call that matches its source.
ZelStatistics::~ZelStatistics() {
    std::free(histogram);
    ZES_free(m_serialized);
}

void ZelStatistics::getSerializedObject(unsigned char** blob, long* length) {
    ZES_free(m_serialized);
    // Nulled before anything can throw, so that the destructor does not free the old blob a second
    // time.
    m_serialized = nullptr;
    ZE_RASBAND_STATS r{};
    r.min = minimum;
    r.max = maximum;
    r.mean = getMean();
    r.stddev = getStdDev();
    r.bin_function = binFunction;
    r.num_bins = binCount;
    r.bin_table = const_cast<double*>(binTable);
    r.histogram = histogram;
    LONG n = 0;
    const int rc = ZES_rasterband_stats_serialize(&r, &m_serialized, &n);
    if (rc != 0)
        throw rc;
    *blob = m_serialized;
    *length = n;
}

void ZelStatistics::add(double value) {
    if (count == 0) {
        minimum = maximum = value;
    } else if (value < minimum) {
        minimum = value;
    } else if (value > maximum) {
        maximum = value;
    }
    ++count;
    sum += value;
    sumOfSquares += value * value;
}

void ZelStatistics::add(long value) {
    add(static_cast<double>(value));
}

void ZelStatistics::clear() {
    count = 0;
    sum = sumOfSquares = minimum = maximum = 0;
}

double* ZelStatistics::histogramAlloc(long bins) {
    std::free(histogram);
    histogram = nullptr;
    binCount = static_cast<int>(bins);
    if (bins > 0)
        histogram = static_cast<double*>(std::calloc(static_cast<size_t>(bins), sizeof(double)));
    return histogram;
}

double ZelStatistics::getMean() const {
    return count == 0 ? 0 : sum / static_cast<double>(count);
}

double ZelStatistics::getStdDev() const {
    if (count < 2)
        return 0;
    const double n = static_cast<double>(count);
    // Samples 2, 4 and 6 give (56 - 144 / 3) / 2 = 4, a deviation of 2.
    const double spread = (sumOfSquares - sum * sum / n) / (n - 1);
    // With nearly equal samples rounding can leave a tiny negative spread, which must not reach
    // sqrt.
    return spread > 0 ? std::sqrt(spread) : 0;
}
