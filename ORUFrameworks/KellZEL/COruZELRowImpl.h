#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "COruRowImpl.h"
#include "COruUString.h"

// The field index each name the rows of one search were asked for came to
// (the rows of a cursor share their fields, table name and row-id column,
// and so the answers). Read and filled by the one thread that reads the
// cursor's rows.
struct ZelRowNameIndex {
    // The table name bare names are qualified with (empty: none) and the
    // row-id column, for the rows made from the index alone.
    COruUString table;
    COruUString rowIdColumn;
    std::vector<std::pair<COruUString, int>> known;
    static constexpr size_t kMaxNames = 16;
};

// A row of an engine table. Its fields carry qualified names (table, ".",
// column); find() also takes a bare column name, which it qualifies with
// the row's table name, and "#ID#" for the row-id column. With a name
// index, a name is looked up once for all the rows that share it.
class COruZELRowImpl : public COruRowImpl {
  public:
    COruZELRowImpl(const IOruFieldCollection& fields, const COruVariantCollection& values,
                   const COruUString& table, std::shared_ptr<ZelRowNameIndex> names = nullptr);
    // A row of a search: its table name and row-id column are the index's,
    // not copied into each row.
    COruZELRowImpl(const IOruFieldCollection& fields, const COruVariantCollection& values,
                   std::shared_ptr<ZelRowNameIndex> names);

    void setRowIDColumnName(const COruUString& name) { m_rowIdColumn = name; }
    int find(const COruUString& name) const override;

  private:
    int lookUp(const COruUString& name) const;
    int findNamed(const COruUString& wanted) const;
    const COruUString& table() const { return m_namesOwnTable ? m_names->table : m_table; }
    const COruUString& rowIdColumn() const {
        return m_namesOwnTable ? m_names->rowIdColumn : m_rowIdColumn;
    }

    COruUString m_table;
    COruUString m_rowIdColumn;
    std::shared_ptr<ZelRowNameIndex> m_names;
    bool m_namesOwnTable = false;
};
