#pragma once

// Shared pieces of the document tests: a creator run on the document element
// of XML text, and a fixture with Xerces-C started and a context.

#include <string>

#include <gtest/gtest.h>

#include "IVxlDocument.h"
#include "VxlElementTest.h"

using VxlDocumentCreator = int (*)(CContext*, int, xercesc::DOMElement*, IVxlDocument**);

// Runs `creator` on the document element of `xml` (it must always hand out a
// document); the document written back goes to `written`, and the document
// to `keep` when asked for.
inline int vxlCreateDocument(VxlDocumentCreator creator, CContext* ctx, const std::string& xml,
                             std::string& written, TOruRef<IVxlDocument>* keep = nullptr,
                             int allowOutput = 0) {
    VxlTestDom dom(xml);
    IVxlDocument* created = nullptr;
    int status = creator(ctx, allowOutput, dom.root(), &created);
    TOruRef<IVxlDocument> document(created);
    EXPECT_NE(document.get(), nullptr);
    if (!document)
        return status;
    COruUString out;
    document->toString(out, nullptr);
    written = vxlUtf8(out);
    if (keep)
        *keep = std::move(document);
    return status;
}

class VxlDocumentTest : public ::testing::Test {
  protected:
    VxlXercesScope xerces;
    VxlTestContext context;
};
