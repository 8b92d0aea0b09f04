#pragma once

// The request stream the host hands to the parser. Only the text is used
// here: a NUL-terminated byte string owned by the stream (null: no text).
class IOruServerInputStream {
  public:
    virtual ~IOruServerInputStream() = default;
    virtual const char* getText() = 0;
};
