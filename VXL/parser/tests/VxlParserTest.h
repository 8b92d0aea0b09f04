/*
 * Gives each test a fresh parser inside a running Xerces-C and ends both afterwards. A test body
 * normally builds a command's XML with request, passes it to parse for the status, then looks at
 * written or error, which both turn the parser's Unicode text into UTF-8.
 */
#pragma once

// A request parser with Xerces-C started around it, as a host runs it.

#include <string>

#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "COruString.h"
#include "COruUString.h"
#include "IVxlDocument.h"
#include "IVxlParser.h"
#include "OruObjectImpl.h"

class VxlParserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        xercesc::XMLPlatformUtils::Initialize();
        parser.reset(createVxlParser());
    }
    void TearDown() override {
        parser.reset(); // before Xerces-C ends
        xercesc::XMLPlatformUtils::Terminate();
    }

    int parse(const std::string& text) {
        COruString bytes(text.c_str());
        return parser->parse(bytes);
    }
    // The current document's text, empty without one.
    std::string written() {
        // The holder d gives the document back when written returns, so no reference outlives the
        // call into TearDown.
        TOruRef<IVxlDocument> d(parser->getDocument());
        if (!d.get())
            return "";
        COruUString text;
        d->toString(text, nullptr);
        return utf8(text);
    }
    std::string error() { return utf8(*parser->getErrorMsg()); }
    static std::string utf8(const icu::UnicodeString& s) {
        std::string out;
        s.toUTF8String(out);
        return out;
    }
    static std::string request(const std::string& command, const char* version = nullptr) {
        // Version "1.1" gives a root of <VELXML version="1.1">; a null version leaves the
        // attribute out altogether instead of writing it empty.
        std::string root =
            version ? std::string("<VELXML version=\"") + version + "\">" : "<VELXML>";
        return root + "<REQUEST>" + command + "</REQUEST></VELXML>";
    }

    TOruRef<IVxlParser> parser;
};
