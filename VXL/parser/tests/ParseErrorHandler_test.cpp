/*
 * Checks how ParseErrorHandler turns parser reports into flags and one message. Each test calls
 * the SAX callbacks directly with made-up exceptions, so no document is parsed, and then looks at
 * the state that builds up in the shared handler until resetErrors().
 */
#include <string>

#include <gtest/gtest.h>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "ParseErrorHandler.h"

namespace {

class ParseErrorHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override { xercesc::XMLPlatformUtils::Initialize(); }
    void TearDown() override { xercesc::XMLPlatformUtils::Terminate(); }

    static xercesc::SAXParseException report(const char16_t* text, int line, int column) {
        // The two empty strings are the public and system ids; the expected messages use only
        // severity, line, column and text.
        return xercesc::SAXParseException(text, u"", u"", line, column);
    }
    std::string message() {
        std::string out;
        handler.getErrorMsg().toUTF8String(out);
        return out;
    }
    // Constructed before SetUp() and destroyed after TearDown(), so it exists outside the span in
    // which Xerces is initialized.
    ParseErrorHandler handler;
};

TEST_F(ParseErrorHandlerTest, FirstErrorWins) {
    handler.error(report(u"first", 2, 7));
    handler.fatalError(report(u"second", 3, 1));
    EXPECT_TRUE(handler.isError());
    // The later fatal error changes neither the message nor its own flag once an error is
    // recorded.
    EXPECT_FALSE(handler.isFatalError());
    EXPECT_EQ(message(), "XML_ERROR line 2, column 7: first");
}

TEST_F(ParseErrorHandlerTest, ErrorAfterWarningStillFails) {
    handler.warning(report(u"just a warning", 1, 1));
    handler.warning(report(u"another", 1, 2));
    EXPECT_EQ(message(), "XML_WARNING line 1, column 1: just a warning");
    // An error replaces a stored warning, although a second warning did not; the warning flag
    // stays set.
    handler.error(report(u"broken", 4, 9));
    EXPECT_TRUE(handler.isWarning());
    EXPECT_TRUE(handler.isError());
    EXPECT_EQ(message(), "XML_ERROR line 4, column 9: broken");
}

TEST_F(ParseErrorHandlerTest, ResetClearsEverything) {
    handler.fatalError(report(u"x", 1, 1));
    handler.resetErrors();
    EXPECT_FALSE(handler.isWarning() || handler.isError() || handler.isFatalError());
    EXPECT_TRUE(handler.getErrorMsg().isEmpty());
}

} // namespace
