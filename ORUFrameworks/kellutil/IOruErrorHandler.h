#pragma once

#include "IOruObject.h"
#include "kellutil.h"

class COruUString;

// Receives every message of the process: ready texts and catalogue messages
// (bundle, key and up to three ICU arguments, any of them null).
class IOruErrorHandler : public IOruObject {
  public:
    virtual void printMsg(int level, const COruUString& text) = 0;
    virtual void printMsg(int level, const char* bundle, const char* key, Formattable* first,
                          Formattable* second, Formattable* third) = 0;
    virtual void sendMsg(const char* bundle, const char* key, Formattable* first,
                         Formattable* second, Formattable* third) = 0;
    virtual void sendWarning(const char* bundle, const char* key, Formattable* first,
                             Formattable* second, Formattable* third) = 0;
    // Builds the message text without reporting it; 1 when a text was built.
    virtual int getMsg(COruUString& text, const char* bundle, const char* key, Formattable* first,
                       Formattable* second, Formattable* third) = 0;
    // Whether a message of `level` would be written: 1 unless the handler
    // knows it leaves that level out. A caller whose message costs work to
    // build asks first; the message itself is the same either way.
    virtual int isLevelLogged(int level) {
        (void)level;
        return 1;
    }
};
