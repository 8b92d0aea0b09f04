#pragma once

#include "IOruObject.h"

class COruString;

// A map-server output object that text is written to (a response, a
// document being assembled). Slot order after the IOruObject operations is
// fixed: separately built components implement it.
class IOruOutputStream : public IOruObject {
  public:
    // Writes the bytes of `text`; answers the number of bytes written, or -1.
    virtual int writeString(const COruString& text) = 0;
    // Writes a zero-terminated text; answers the number of bytes written, or -1.
    virtual int writeText(const char* text) = 0;
};
