#pragma once

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include <unicode/fmtable.h>

#include "COruUString.h"
#include "IVxlParser.h"
#include "OruObjectImpl.h"
#include "ParseErrorHandler.h"
#include "VxlIds.h"

class CContext;
class IVxlDocument;
class VxlEntityRefusal;

// The request parser. The XML parser it runs loads no external DTD, fetches
// no external entity (a document that refers to one is refused) and bounds
// entity expansion.
class CVxlParser : public TOruObject<IVxlParser, VXL_IID_PARSER> {
  public:
    CVxlParser();
    ~CVxlParser() override;
    CVxlParser(const CVxlParser&) = delete;
    CVxlParser& operator=(const CVxlParser&) = delete;

    int parse(IOruServerInputStream* stream) override;
    int parse(COruUString& text) override;
    int parse(COruString& text) override;
    int parseFile(const UChar* path) override;
    int parseFile(const char* path) override;
    void setLocale() override;
    void setLocale(COruUString& language, COruUString& country, COruUString& variant) override;
    void setDefaultSeparators(UChar cs, UChar ts) override;
    void allowOutput(int allow) override;
    IVxlDocument* getDocument() override;
    COruUString* getErrorMsg() override;

    // Most entity expansions one document may make.
    enum { ENTITY_EXPANSION_LIMIT = 1000 };

    // Sets `parser` up as the XML parser of every document this parser
    // reads: no outside DTD, no default entity resolution, validation only
    // against a grammar the document brings, entity expansions bounded by
    // `security` (given the limit here; it must outlive the parser's use).
    static void setUpDomParser(xercesc::XercesDOMParser& parser,
                               xercesc::SecurityManager& security);

  private:
    enum InputKind { BYTES, UTF16_BYTES, NARROW_PATH, WIDE_PATH };
    int parseInput(InputKind kind, const void* data, size_t length);
    int buildDocument();
    void newDomParser();
    // The error text: the catalogue message `key` with `argument`, or
    // `fallback` when the error handler gives none.
    void setMessage(const char* key, icu::Formattable* argument, const char16_t* fallback);

    COruUString m_errorMsg;
    ParseErrorHandler m_handler;
    IVxlDocument* m_pDocument = nullptr;
    xercesc::XercesDOMParser* m_pDomParser = nullptr;
    CContext* m_pContext = nullptr;
    int m_allowOutput = 0;
    VxlEntityRefusal* m_pResolver = nullptr;
    xercesc::SecurityManager m_security;
};
