#pragma once

// Shared pieces of the element tests: a context with an en-US formatter and
// a read-then-write helper over XML text.

#include <string>

#include "CContext.h"
#include "CFormatter.h"
#include "COruUString.h"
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
        CFormatter* f = vxlTestFormatter();
        ctx = new CContext(f);
        f->release();
        icu::UnicodeString v(version);
        ctx->setVxlVersion(v.getBuffer(), v.length());
    }
    ~VxlTestContext() { delete ctx; }
    CContext* ctx;
};

// Reads the document element of `xml` with a new T and writes it back.
template <class T>
int vxlReadWrite(CContext* ctx, const std::string& xml, std::string& written, T** keep = nullptr) {
    VxlTestDom dom(xml);
    T* object = new T(ctx);
    int status = object->read(dom.root());
    COruUString out;
    object->toString(out, nullptr);
    written = vxlUtf8(out);
    if (keep)
        *keep = object;
    else
        object->release();
    return status;
}

struct VxlCase {
    const char* xml;
    int status;
    const char* written; // null: not compared
};
