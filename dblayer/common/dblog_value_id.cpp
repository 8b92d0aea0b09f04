/*
 * Copies a value out by its column type and narrows it to a positive 32-bit id, with 0 for no
 * usable id.
 */
#include "dblog_value_id.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "zel_schema.h"

namespace {

LONG idOf(double v) {
    // The negated test also catches NaN, and both bounds precede the cast, which is undefined for
    // doubles out of range: 0.9 gives 0, 7.9 gives 7.
    if (!(v >= 1.0) || v > 2147483647.0)
        return 0;
    return static_cast<LONG>(std::trunc(v));
}

// Copies the bytes, so value need not be aligned for T.
template <typename T> T valueAt(const void* value) {
    T v{};
    std::memcpy(&v, value, sizeof v);
    return v;
}

} // namespace

LONG db_log_value_id(LONG zel_type, const void* value) {
    if (value == nullptr)
        return 0;
    switch (zel_type) {
    case ZE_INT16_TYPE: {
        const int16_t v = valueAt<int16_t>(value);
        return v > 0 ? v : 0;
    }
    case ZE_INT32_TYPE: {
        const int32_t v = valueAt<int32_t>(value);
        return v > 0 ? v : 0;
    }
    case ZE_INT64_TYPE: {
        const int64_t v = valueAt<int64_t>(value);
        return v > 0 && v <= 2147483647 ? static_cast<LONG>(v) : 0;
    }
    case ZE_FLOAT32_TYPE:
        return idOf(valueAt<float>(value));
    case ZE_FLOAT64_TYPE:
        return idOf(valueAt<double>(value));
    default:
        return 0;
    }
}
