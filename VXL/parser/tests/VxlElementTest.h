#pragma once

// Shared pieces of the element tests: a context with an en-US formatter,
// a read-then-write helper over XML text and the walkers of case tables.

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "CContext.h"
#include "CFormatter.h"
#include "COruUString.h"
#include "OruObjectImpl.h"
#include "VxlStatus.h"
#include "VxlTestDom.h"

inline CFormatter* vxlTestFormatter(const char* language = "en", const char* country = "US") {
    COruUString l(language), c(country), v("");
    return new CFormatter(l, c, v);
}

inline std::string vxlUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// A context as the parser makes it: a formatter and a protocol version.
struct VxlTestContext {
    explicit VxlTestContext(const char16_t* version = u"1.0") {
        TOruRef<CFormatter> f(vxlTestFormatter());
        ctx = new CContext(f.get());
        icu::UnicodeString v(version);
        ctx->setVxlVersion(v.getBuffer(), v.length());
    }
    ~VxlTestContext() { delete ctx; }
    CContext* ctx;
};

// The T*& out-argument of a factory that hands a new object back through
// one; the object is held by `ref` once the call's full expression ends:
//
//   TOruRef<IVxlSymbol> s;
//   ASSERT_EQ(createSymbol(element, vxlOut(s), ctx), VXL_SUCCESS);
//
// What `ref` held before is handed to the call in the argument.
template <class T> class VxlOut {
  public:
    explicit VxlOut(TOruRef<T>& ref) : m_ref(ref), m_raw(ref.take()) {}
    ~VxlOut() { m_ref.reset(m_raw); }
    VxlOut(const VxlOut&) = delete;
    VxlOut& operator=(const VxlOut&) = delete;
    operator T*&() { return m_raw; }

  private:
    TOruRef<T>& m_ref;
    T* m_raw;
};

template <class T> VxlOut<T> vxlOut(TOruRef<T>& ref) {
    return VxlOut<T>(ref);
}

// Reads the document element of `xml` with a new T and writes it back; the
// object read goes to `keep` when asked for.
template <class T>
int vxlReadWrite(CContext* ctx, const std::string& xml, std::string& written,
                 TOruRef<T>* keep = nullptr) {
    VxlTestDom dom(xml);
    TOruRef<T> object(new T(ctx));
    int status = object->read(dom.root());
    COruUString out;
    object->toString(out, nullptr);
    written = vxlUtf8(out);
    if (keep)
        *keep = std::move(object);
    return status;
}

struct VxlCase {
    const char* xml;
    int status;
    const char* written; // null: not compared
};

// Reads every case with a new T in a context of `version` and compares the
// status and, where given, the text written back.
template <class T>
void vxlCheckCases(const VxlCase* cases, size_t n, const char16_t* version = u"1.0") {
    VxlTestContext c(version);
    for (size_t i = 0; i < n; ++i) {
        std::string written;
        EXPECT_EQ(vxlReadWrite<T>(c.ctx, cases[i].xml, written), cases[i].status) << cases[i].xml;
        if (cases[i].written) {
            EXPECT_EQ(written, cases[i].written) << cases[i].xml;
        }
    }
}

template <class T>
void vxlCheckCases(std::initializer_list<VxlCase> cases, const char16_t* version = u"1.0") {
    vxlCheckCases<T>(cases.begin(), cases.size(), version);
}

// A case of an element that qualifies field names with a prefix (a joined
// table): it is made as T(prefix, context).
struct VxlPrefixedCase {
    const char* xml;
    const char16_t* prefix;
    int status;
    const char* written; // null: not compared
};

// Reads every case with a new T(prefix, context) and compares the status
// and, where given, the text written back.
template <class T> void vxlCheckPrefixedCases(const VxlPrefixedCase* cases, size_t n) {
    VxlTestContext c;
    for (size_t i = 0; i < n; ++i) {
        const VxlPrefixedCase& row = cases[i];
        VxlTestDom dom(row.xml);
        COruUString prefix(row.prefix);
        TOruRef<T> object(new T(prefix, c.ctx));
        EXPECT_EQ(object->read(dom.root()), row.status) << row.xml;
        if (row.written) {
            COruUString out;
            object->toString(out, nullptr);
            EXPECT_EQ(vxlUtf8(out), row.written) << row.xml;
        }
    }
}

// A case read in a context of its own protocol version (which picks the
// separators).
struct VxlVersionedCase {
    const char16_t* version;
    const char* xml;
    int status;
    const char* written; // null: not compared
};

// Reads every case with a new T and compares the status and, where given,
// the text written back; a successful read's text must read back to the
// same text. Forms read from their OBJECT (the case's text starts with
// "<OBJECT") write no wrapper of their own and are read back inside one.
template <class T> void vxlCheckRoundTrips(const VxlVersionedCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const VxlVersionedCase& k = cases[i];
        SCOPED_TRACE(k.xml);
        VxlTestContext c(k.version);
        std::string text;
        EXPECT_EQ(vxlReadWrite<T>(c.ctx, k.xml, text), k.status);
        if (k.written) {
            EXPECT_EQ(text, k.written);
        }
        if (k.status == VXL_SUCCESS) {
            const bool inObject = std::string(k.xml).rfind("<OBJECT", 0) == 0;
            std::string again;
            EXPECT_EQ(
                vxlReadWrite<T>(c.ctx, inObject ? "<OBJECT>" + text + "</OBJECT>" : text, again),
                VXL_SUCCESS);
            EXPECT_EQ(again, text);
        }
    }
}
