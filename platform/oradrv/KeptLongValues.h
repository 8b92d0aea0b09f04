#pragma once

// KeptLongValues: the long values (LONG, LONG RAW) of a session's latest
// query results, kept where the driver received them, so that a later read
// of one such value by its row id is answered without going to the server
// again. A fetch hands a long value out cut to its define; the caller then
// reads the whole value by the row's id, which the driver already holds.
//
// A source is one result with a long column of a table and the row-id
// column (ctid) of the same table, looked at while the statement that
// fetched it still holds it (a result is never kept alive for this). The
// latest few sources are kept; any change the session makes (data,
// definitions, the end of its transaction) forgets them all. One session's,
// on its thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "OraStmtCore.h"

namespace oradrv {

class KeptLongValues {
  public:
    // How many results are kept at most (the oldest goes first).
    static constexpr size_t kSources = 4;

    // Keeps column `col` of rows (table column `column` of table `table`),
    // whose rows' ids are in column `rowIdCol`, for as long as its statement
    // holds the rows.
    void keep(const std::shared_ptr<const RowSource>& rows, uint32_t table, int16_t column,
              size_t col, size_t rowIdCol);
    // Where table.column of the row whose id is rowId ("(block,item)") is
    // kept: the rows, the row and the column; false when it is not.
    bool find(uint32_t table, int16_t column, const std::string& rowId,
              std::shared_ptr<const RowSource>& rows, size_t& row, size_t& col);
    void forget() { sources_.clear(); }

  private:
    struct Source {
        std::weak_ptr<const RowSource> rows;
        uint32_t table = 0;
        int16_t column = 0;
        size_t col = 0, rowIdCol = 0;
        // Row ids to rows, made at the first look-up.
        std::unordered_map<std::string, size_t> byRowId;
        bool indexed = false;
    };
    std::vector<Source> sources_; // oldest first
};

// A result of one row and one column: a cell of another result.
class OneCellRows final : public RowSource {
  public:
    OneCellRows(std::shared_ptr<const RowSource> rows, size_t row, size_t col)
        : rows_(std::move(rows)), row_(row), col_(col) {}
    size_t size() const override { return 1; }
    void cell(size_t, size_t, Cell& out) const override { rows_->cell(row_, col_, out); }
    bool bytes(size_t, size_t, const char*& p, size_t& n) const override {
        return rows_->bytes(row_, col_, p, n);
    }

  private:
    std::shared_ptr<const RowSource> rows_;
    size_t row_, col_;
};

} // namespace oradrv
