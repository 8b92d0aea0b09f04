#pragma once

#include "IOruErrorHandler.h"
#include "OruObjectImpl.h"

// The default error handler: prints one log line per message to standard
// output; a catalogue message is printed as its key followed by its
// arguments (no catalogue is opened).
class COruErrorHandlerImpl : public TOruObject<IOruErrorHandler, ORU_IID_ERRORHANDLER> {
  public:
    void printMsg(int level, const COruUString& text) override;
    void printMsg(int level, const char* bundle, const char* key, Formattable* first,
                  Formattable* second, Formattable* third) override;
    void sendMsg(const char* bundle, const char* key, Formattable* first, Formattable* second,
                 Formattable* third) override;
    void sendWarning(const char* bundle, const char* key, Formattable* first, Formattable* second,
                     Formattable* third) override;
    int getMsg(COruUString& text, const char* bundle, const char* key, Formattable* first,
               Formattable* second, Formattable* third) override;

    // out = the given arguments formatted with "{0}", "{0} {1}" or "{0} {1} {2}"
    // up to the last non-null one; false (out empty) when all are null.
    static bool formatParameters(COruUString& out, Formattable* first, Formattable* second,
                                 Formattable* third);
};
