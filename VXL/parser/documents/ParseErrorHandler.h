#pragma once

#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include "COruUString.h"

// Collects the XML parser's reports of one parse: the first error (or fatal
// error) is kept; a warning is kept only until an error comes.
class ParseErrorHandler : public xercesc::ErrorHandler {
  public:
    void warning(const xercesc::SAXParseException& e) override;
    void error(const xercesc::SAXParseException& e) override;
    void fatalError(const xercesc::SAXParseException& e) override;
    void resetErrors() override;

    const COruUString& getErrorMsg() const { return m_message; }
    bool isWarning() const { return m_warning; }
    bool isError() const { return m_error; }
    bool isFatalError() const { return m_fatal; }

  private:
    void report(const xercesc::SAXParseException& e, const char* key, bool& flag);

    bool m_warning = false;
    bool m_error = false;
    bool m_fatal = false;
    COruUString m_message;
};
