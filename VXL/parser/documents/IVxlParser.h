#pragma once

#include <unicode/umachine.h>

#include "IOruObject.h"

class COruUString;
class COruString;
class IOruServerInputStream;
class IVxlDocument;

// The request parser: turns one VelXML text after another into a document
// (a request, an administration command or a configuration).
class IVxlParser : public IOruObject {
  public:
    virtual int parse(IOruServerInputStream* stream) = 0;
    virtual int parse(COruUString& text) = 0;
    virtual int parse(COruString& text) = 0;
    virtual int parseFile(const UChar* path) = 0;
    virtual int parseFile(const char* path) = 0;
    virtual void setLocale() = 0;
    virtual void setLocale(COruUString& language, COruUString& country, COruUString& variant) = 0;
    virtual void setDefaultSeparators(UChar cs, UChar ts) = 0;
    virtual void allowOutput(int allow) = 0;
    // The document of the last parse with a reference added, or null.
    virtual IVxlDocument* getDocument() = 0;
    // The message of the last failed parse (the parser's own text).
    virtual COruUString* getErrorMsg() = 0;
};

// A new parser holding one reference for the caller.
extern "C" IVxlParser* createVxlParser();
