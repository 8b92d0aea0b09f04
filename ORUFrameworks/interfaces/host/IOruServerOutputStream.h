#pragma once

#include "IOruObject.h"

class COruString;

// The response stream of one request. A component writes its answer (text
// and, for streamed images or binary features, bytes) and finishes it. A
// component that answers several requests of one document writes and
// finishes one response after another; the client gets them in that order.
//
// Virtual operations in slot order after those of IOruObject: write (text),
// write (zero-terminated bytes), write (bytes and length), finish.
class IOruServerOutputStream : public IOruObject {
  public:
    // Each write answers 1 when the bytes were taken, 0 when the stream is
    // finished or the client has gone.
    virtual int write(const COruString& text) = 0;
    virtual int write(const char* text) = 0;
    virtual int write(const void* bytes, unsigned long length) = 0;
    // Ends the response; 1 when it was delivered.
    virtual int finish() = 0;
};
