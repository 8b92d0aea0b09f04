// The long values of a session's latest results (KeptLongValues.h).

#include "KeptLongValues.h"

namespace oradrv {

void KeptLongValues::keep(const std::shared_ptr<const RowSource>& rows, uint32_t table,
                          int16_t column, size_t col, size_t rowIdCol) {
    if (!rows || rows->size() == 0)
        return;
    if (sources_.size() >= kSources)
        sources_.erase(sources_.begin());
    Source s;
    s.rows = rows;
    s.table = table;
    s.column = column;
    s.col = col;
    s.rowIdCol = rowIdCol;
    sources_.push_back(std::move(s));
}

bool KeptLongValues::find(uint32_t table, int16_t column, const std::string& rowId,
                          std::shared_ptr<const RowSource>& rows, size_t& row, size_t& col) {
    // The newest first: a row read again is the one most recently handed out.
    for (auto it = sources_.rbegin(); it != sources_.rend(); ++it) {
        Source& s = *it;
        if (s.table != table || s.column != column)
            continue;
        std::shared_ptr<const RowSource> held = s.rows.lock();
        if (!held)
            continue; // its statement has let the rows go
        if (!s.indexed) {
            Cell c;
            const size_t n = held->size();
            s.byRowId.reserve(n);
            for (size_t r = 0; r < n; ++r) {
                held->cell(r, s.rowIdCol, c);
                if (!c.null)
                    s.byRowId.emplace(c.data, r);
            }
            s.indexed = true;
        }
        auto hit = s.byRowId.find(rowId);
        if (hit == s.byRowId.end())
            continue;
        rows = std::move(held);
        row = hit->second;
        col = s.col;
        return true;
    }
    return false;
}

} // namespace oradrv
