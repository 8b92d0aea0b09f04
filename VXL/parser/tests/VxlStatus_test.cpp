#include <string>

#include <gtest/gtest.h>
#include <unicode/msgfmt.h>
#include <unicode/ures.h>

#include "COruErrorHandlerImpl.h"
#include "COruUString.h"
#include "IOruErrorHandler.h"
#include "OruObjectImpl.h"
#include "OruTestText.h"
#include "VxlStatus.h"
#include "kellinit.h"
#include "kellutil.h"

namespace {

// Formats catalogue messages from the compiled bundles, as a host does.
class CatalogHandler : public TOruObject<IOruErrorHandler, ORU_IID_ERRORHANDLER> {
  public:
    void printMsg(int, const COruUString&) override {}
    void printMsg(int, const char*, const char*, Formattable*, Formattable*,
                  Formattable*) override {}
    void sendMsg(const char*, const char*, Formattable*, Formattable*, Formattable*) override {}
    void sendWarning(const char*, const char*, Formattable*, Formattable*, Formattable*) override {}
    int getMsg(COruUString& text, const char* bundle, const char* key, Formattable* a,
               Formattable* b, Formattable* c) override {
        UErrorCode st = U_ZERO_ERROR;
        UResourceBundle* rb = oruOpenResourceBundle(bundle, st);
        if (U_FAILURE(st))
            return 0;
        int32_t len = 0;
        const UChar* pattern = ures_getStringByKey(rb, key, &len, &st);
        int ok = 0;
        if (U_SUCCESS(st)) {
            icu::MessageFormat fmt(icu::UnicodeString(pattern, len), st);
            Formattable args[3];
            int n = 0;
            for (Formattable* f : {a, b, c})
                if (f)
                    args[n++] = *f;
            icu::UnicodeString out;
            icu::FieldPosition pos;
            fmt.format(args, n, out, pos, st);
            if (U_SUCCESS(st)) {
                text = out;
                ok = 1;
            }
        }
        ures_close(rb);
        return ok;
    }
};

class VxlStatusTest : public ::testing::Test {
  protected:
    void install(IOruErrorHandler* h) { g_pOruErrorHandler = h; }
    void TearDown() override { g_pOruErrorHandler = nullptr; }
};

TEST_F(VxlStatusTest, KeysByStatus) {
    struct Case {
        unsigned int status;
        const char* key;
    };
    const Case cases[] = {
        {0, "VXL_FAILURE"},
        {1, "VXL_SUCCESS"},
        {25, "VXL_PROPERITES_ENVELOPENOTFOUND"},
        {92, "VXL_UNKNOWN"},
        {135, "VXL_UNKNOWN"},
        {137, "VXL_OUTPUT_ATTR_REQUIRED"},
        {144, "VXL_OUTPUT_ATTR_REQUIRED"},
        {170, "VXL_SEPARATELAYER_IDNOTFOUND"},
        {171, "VXL_UNKNOWN"},
        {static_cast<unsigned int>(-1), "VXL_UNKNOWN"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(getVXLStatusKey(c.status), c.key) << c.status;
}

TEST_F(VxlStatusTest, EveryKeyHasACatalogueText) {
    UErrorCode st = U_ZERO_ERROR;
    UResourceBundle* rb = oruOpenResourceBundle("kellvxlprsr", st);
    ASSERT_TRUE(U_SUCCESS(st)) << u_errorName(st);
    for (unsigned int s = 0; s <= 171; ++s) {
        UErrorCode e = U_ZERO_ERROR;
        int32_t len = 0;
        ures_getStringByKey(rb, getVXLStatusKey(s), &len, &e);
        EXPECT_TRUE(U_SUCCESS(e) && len > 0) << getVXLStatusKey(s);
    }
    ures_close(rb);
}

TEST_F(VxlStatusTest, MessagesThroughTheHandler) {
    COruUString msg("old text", nullptr);
    getVXLErrorMsg(138, msg); // no handler: empty
    EXPECT_TRUE(msg.isEmpty());

    CatalogHandler* h = new CatalogHandler();
    install(h);
    getVXLErrorMsg(138, msg);
    EXPECT_NE(utf8(msg).find("name"), std::string::npos) << utf8(msg);
    getVXLErrorMsg(144, msg);
    EXPECT_NE(utf8(msg).find("legendpath"), std::string::npos) << utf8(msg);
    getVXLErrorMsg(13, msg);
    EXPECT_FALSE(msg.isEmpty());
    EXPECT_EQ(utf8(msg).find("legendpath"), std::string::npos); // replaced, not appended
    h->release();
}

TEST_F(VxlStatusTest, DefaultHandlerGivesKeyAndArgument) {
    COruErrorHandlerImpl* h = new COruErrorHandlerImpl();
    install(h);
    COruUString msg;
    getVXLErrorMsg(140, msg);
    EXPECT_EQ(utf8(msg), "VXL_OUTPUT_ATTR_REQUIRED path");
    h->release();
}

} // namespace
