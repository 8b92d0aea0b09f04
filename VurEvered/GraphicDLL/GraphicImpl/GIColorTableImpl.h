#pragma once

#include "GIColorTable.h"

class GKitColorTable;

// A view of a buffer's colour table (holds one reference to it).
class GIColorTableImpl : public GIColorTable {
  public:
    explicit GIColorTableImpl(GKitColorTable* table);
    ~GIColorTableImpl() override;

    int getCount() override;
    bool setCount(unsigned int count) override;
    void setColor(unsigned int index, GColor* color) override;
    void setDefault() override;
    bool IndexToColor(unsigned int index, GColor* color) override;
    unsigned int ColorToIndex(GColor* color) override;

  private:
    GKitColorTable* m_table;
};
