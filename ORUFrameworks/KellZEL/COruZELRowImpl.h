#pragma once

#include "COruRowImpl.h"
#include "COruUString.h"

// A row of an engine table. Its fields carry qualified names (table, ".",
// column); find() also takes a bare column name, which it qualifies with
// the row's table name, and "#ID#" for the row-id column.
class COruZELRowImpl : public COruRowImpl {
  public:
    COruZELRowImpl(const IOruFieldCollection& fields, const COruVariantCollection& values,
                   const COruUString& table);

    void setRowIDColumnName(const COruUString& name) { m_rowIdColumn = name; }
    int find(const COruUString& name) const override;

  private:
    int findNamed(const COruUString& wanted) const;

    COruUString m_table;
    COruUString m_rowIdColumn;
};
