// The running statistics of one raster band while its pixels are walked:
// count, sum, sum of squares, minimum, maximum and a histogram of
// bin-count bins. One object belongs to one computation on one thread.
#pragma once

#include <cstdint>

class ZelStatistics {
  public:
    ZelStatistics() = default;
    ~ZelStatistics();
    ZelStatistics(const ZelStatistics&) = delete;
    ZelStatistics& operator=(const ZelStatistics&) = delete;

    // One sample: the first sets minimum and maximum.
    void add(double value);
    // An integer sample, squared in floating point.
    void add(long value);
    // Zeroes count, sums, minimum and maximum (the histogram stays).
    void clear();
    // A new histogram of count zeroed bins (an earlier one is freed), or
    // null when memory runs out; the bin count is count either way.
    double* histogramAlloc(long count);

    // Sum / count; 0 without samples.
    double getMean() const;
    // The sample standard deviation; 0 below two samples.
    double getStdDev() const;
    // The band statistics blob of these results (with binTable as the bin
    // limits of bin function 5): the buffer stays the object's until the
    // next call or its end. Throws the serializer's code as an int.
    void getSerializedObject(unsigned char** blob, long* length);

    uint64_t count = 0;
    double sum = 0;
    double sumOfSquares = 0;
    double minimum = 0;
    double maximum = 0;
    int binFunction = 0;
    int binCount = 0;
    double* histogram = nullptr;
    // Not owned: bin count - 1 limits for bin function 5, or null.
    const double* binTable = nullptr;

  private:
    unsigned char* m_serialized = nullptr;
};
