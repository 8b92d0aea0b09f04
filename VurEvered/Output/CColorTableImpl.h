/*
 * Joins a colour table copied from a buffer with the counted interface that plug-ins read, so
 * COutputPluginManager can hand it over as an IColorTable.
 */
#pragma once

#include "GColorTable.h"
#include "IColorTable.h"
#include "OruObjectImpl.h"

// A buffer's colour table handed to an output plug-in.
class CColorTableImpl : public TOruRefCounted<IColorTable>,
                        public GColorTable,
                        public COruAllocated {
  public:
    CColorTableImpl() = default;
    explicit CColorTableImpl(const GColorTable& table) : GColorTable(table) {}
    // The count is not copied: the new object starts its own, and only the table comes from the
    // other.
    CColorTableImpl(const CColorTableImpl& other)
        : TOruRefCounted<IColorTable>(), GColorTable(other) {}
    CColorTableImpl& operator=(const CColorTableImpl&) = delete;

    int getCount() override { return GColorTable::getCount(); }
    int getColor(int index, unsigned char& alpha, unsigned char& red, unsigned char& green,
                 unsigned char& blue) override;
};
