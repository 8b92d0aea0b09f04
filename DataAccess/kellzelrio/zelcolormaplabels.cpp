#include "zelcolormaplabels.h"

#include <cmath>

#include "COruUString.h"
#include "CZelColorMapImpl.h"
#include "zel.h"
#include "zelstreamscope.h"

namespace {

// The engine's code for a null value read from a row.
constexpr int kNullValue = -1004;

// The position of the entry whose value is `index`, or -1: the entry at
// that position when it matches, else the search steps forward past lower
// entries and back past higher ones.
long entryFor(CZelColorMapImpl& map, long index) {
    const long count = map.getLookupCount();
    if (count <= 0)
        return -1;
    long at = std::min(std::max(index, 0L), count - 1);
    const OruRasterColorEntry* e = map.getEntry(at);
    if (e && e->low == double(index))
        return at;
    while (e && double(index) > e->high && at + 1 < count)
        e = map.getEntry(++at);
    while (e && double(index) < e->low && at > 0)
        e = map.getEntry(--at);
    return (e && e->low == double(index)) ? at : -1;
}

// A text column of the fetched row; false for a null or a failed read.
bool readText(ZE_STREAM stream, SHORT column, COruUString& text) {
    WCHAR* value = nullptr;
    if (ZE_stream_get_dynamic_string(stream, column, &value) != 0)
        return false;
    text = value ? COruUString(value) : COruUString();
    ZE_stream_free_dynamic_string(value);
    return true;
}

// The index of the fetched row: an integer column read as such, any other
// column read as text and taken as a whole number.
bool readIndex(ZE_STREAM stream, long& index) {
    LONG value = 0;
    const int rc = ZE_stream_get_integer(stream, 1, &value);
    if (rc == 0) {
        index = value;
        return true;
    }
    if (rc == kNullValue)
        return false;
    COruUString text;
    if (!readText(stream, 1, text))
        return false;
    index = text.toLong();
    return true;
}

} // namespace

void zelLabelColorMap(CZelColorMapImpl& map, const COruUString& table, ZE_CONNECTION connection) {
    if (map.getLookupCount() == 0 || !connection)
        return;
    const long lowest = static_cast<long>(std::trunc(map.getMinIndex()));
    const long highest = static_cast<long>(std::trunc(map.getMaxIndex()));
    ZelStreamScope stream(connection);
    if (stream.status() != 0)
        return;
    ZelQueryScope query(1);
    if (query.status() != 0)
        return;
    query.setTable(0, table);
    const WCHAR* columns[] = {u"COLORMAP_INDEX", u"DESCRIPTION"};
    if (ZE_stream_queryW(stream.get(), 2, columns, query.get()) != 0 ||
        ZE_stream_execute(stream.get()) != 0)
        return;
    while (ZE_stream_fetch(stream.get()) == 0) {
        long index = 0;
        COruUString description;
        if (!readIndex(stream.get(), index) || !readText(stream.get(), 2, description))
            continue;
        if (index < lowest || index > highest)
            continue;
        const long at = entryFor(map, index);
        if (at >= 0)
            map.setLabel(at, description);
    }
}
