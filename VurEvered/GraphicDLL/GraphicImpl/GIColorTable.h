#pragma once

#include "CRefCnt.h"
#include "GColor.h"

// The colour table of an 8-bit buffer; changes through it change the buffer.
// Slot order is fixed: separately built plug-ins call through it.
class GIColorTable : public CRefCnt {
  public:
    virtual int getCount() = 0;
    // 1 to 256 entries; other counts are refused (false).
    virtual bool setCount(unsigned int count) = 0;
    virtual void setColor(unsigned int index, GColor* color) = 0;
    virtual void setDefault() = 0;
    virtual bool IndexToColor(unsigned int index, GColor* color) = 0;
    virtual unsigned int ColorToIndex(GColor* color) = 0;
};
