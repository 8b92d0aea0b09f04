#pragma once

// Shared pieces of the document tests: a creator run on the document element
// of XML text, and a fixture with Xerces-C started and a context.

#include <string>

#include <gtest/gtest.h>

#include "IVxlDocument.h"
#include "VxlElementTest.h"

using VxlDocumentCreator = int (*)(CContext*, int, xercesc::DOMElement*, IVxlDocument**);

// Runs `creator` on the document element of `xml` (it must always hand out a
// document); the document written back goes to `written`. The caller
// releases `*keep` when asked for it.
inline int vxlCreateDocument(VxlDocumentCreator creator, CContext* ctx, const std::string& xml,
                             std::string& written, IVxlDocument** keep = nullptr,
                             int allowOutput = 0) {
    VxlTestDom dom(xml);
    IVxlDocument* document = nullptr;
    int status = creator(ctx, allowOutput, dom.root(), &document);
    EXPECT_NE(document, nullptr);
    COruUString out;
    document->toString(out, nullptr);
    written = vxlUtf8(out);
    if (keep)
        *keep = document;
    else
        document->release();
    return status;
}

class VxlDocumentTest : public ::testing::Test {
  protected:
    VxlXercesScope xerces;
    VxlTestContext context;
};
