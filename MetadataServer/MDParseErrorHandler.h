#pragma once

#include "ParseErrorHandler.h"

// The request protocol's parse error handler, which the metadata service
// installs on every parser: the first problem since the last reset is also
// reported through the process's error handler at level 16.
class MDParseErrorHandler : public ParseErrorHandler {
  public:
    void warning(const xercesc::SAXParseException& e) override;
    void error(const xercesc::SAXParseException& e) override;
    void fatalError(const xercesc::SAXParseException& e) override;

  private:
    template <class Record> void note(const xercesc::SAXParseException& e, Record record);
};
