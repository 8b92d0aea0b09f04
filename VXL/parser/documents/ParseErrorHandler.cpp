#include "ParseErrorHandler.h"

#include <string>

#include <unicode/fmtable.h>

#include "kellutil.h"

void ParseErrorHandler::warning(const xercesc::SAXParseException& e) {
    report(e, "XML_WARNING", m_warning);
}

void ParseErrorHandler::error(const xercesc::SAXParseException& e) {
    report(e, "XML_ERROR", m_error);
}

void ParseErrorHandler::fatalError(const xercesc::SAXParseException& e) {
    report(e, "XML_FATALERROR", m_fatal);
}

void ParseErrorHandler::resetErrors() {
    m_warning = m_error = m_fatal = false;
    m_message.remove();
}

void ParseErrorHandler::report(const xercesc::SAXParseException& e, const char* key, bool& flag) {
    // The first error wins; a warning's text gives way to a later error, so
    // that an error always fails the parse.
    if (m_error || m_fatal || (m_warning && &flag == &m_warning))
        return;
    const XMLCh* raw = e.getMessage();
    icu::UnicodeString text(raw ? reinterpret_cast<const UChar*>(raw) : u"");
    Formattable line(static_cast<int32_t>(e.getLineNumber()));
    Formattable column(static_cast<int32_t>(e.getColumnNumber()));
    Formattable message(text);
    m_message.remove();
    if (!getMsg(m_message, "kellvxlprsr", key, &line, &column, &message) || m_message.isEmpty()) {
        // Without a catalogue text the report still says where and what.
        m_message = icu::UnicodeString(key, -1, US_INV);
        m_message.append(u" line ");
        m_message.append(icu::UnicodeString(std::to_string(e.getLineNumber()).c_str(), -1, US_INV));
        m_message.append(u", column ");
        m_message.append(
            icu::UnicodeString(std::to_string(e.getColumnNumber()).c_str(), -1, US_INV));
        m_message.append(u": ");
        m_message.append(text);
    }
    flag = true;
}
