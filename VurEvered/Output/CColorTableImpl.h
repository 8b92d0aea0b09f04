#pragma once

#include "GColorTable.h"
#include "IColorTable.h"
#include "OruObjectImpl.h"

// A buffer's colour table handed to an output plug-in.
class CColorTableImpl : public IColorTable, public GColorTable, public COruAllocated {
  public:
    CColorTableImpl() = default;
    explicit CColorTableImpl(const GColorTable& table) : GColorTable(table) {}
    CColorTableImpl(const CColorTableImpl& other) : IColorTable(), GColorTable(other) {}
    CColorTableImpl& operator=(const CColorTableImpl&) = delete;

    void addRef() override { ++m_refCount; }
    void release() override {
        if (--m_refCount == 0)
            delete this;
    }
    int getCount() override { return GColorTable::getCount(); }
    int getColor(int index, unsigned char& alpha, unsigned char& red, unsigned char& green,
                 unsigned char& blue) override;

  private:
    int m_refCount = 1;
};
