/*
 * Follows a status number on its way to a message: getVXLStatusKey turns it into a key, the
 * kellvxlprsr bundle holds the text for that key, and getVXLErrorMsg asks the installed handler
 * for the text with its argument filled in. The handler is reached through the global
 * g_pOruErrorHandler, which a test sets with install and TearDown clears. Some tests read the
 * bundle directly, so that keys and catalogue are compared without any handler.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <unicode/fmtable.h>
#include <unicode/ures.h>

#include "COruErrorHandlerImpl.h"
#include "COruUString.h"
#include "CVxlOutput.h"
#include "IOruErrorHandler.h"
#include "OruObjectImpl.h"
#include "OruTestText.h"
#include "VxlCatalogHandler.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"
#include "kellinit.h"
#include "kellutil.h"

namespace {

class VxlStatusTest : public ::testing::Test {
  protected:
    // The global is a plain pointer and install passes it no ownership, so the test's own TOruRef
    // has to live as long as messages are requested.
    void install(IOruErrorHandler* h) { g_pOruErrorHandler = h; }
    // Runs after each test, so a handler that belonged to one test is not left for the next. The
    // first check of MessagesThroughTheHandler depends on starting without one.
    void TearDown() override { g_pOruErrorHandler = nullptr; }
};

TEST_F(VxlStatusTest, KeysByStatus) {
    struct Case {
        unsigned int status;
        const char* key;
    };
    // Picks the edges of the ranges: 137 and 144 share one key, 170 still has its own key, and 171
    // is past the end. The -1 becomes the largest unsigned value and must also give VXL_UNKNOWN
    // instead of indexing outside a table.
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
    // Goes one step past the last known status, so VXL_UNKNOWN needs a text as well.
    for (unsigned int s = 0; s <= 171; ++s) {
        // Starts clean for each key, because ICU functions return at once when they are handed a
        // code that already holds an error; a shared one would make every key after the first
        // missing one fail too.
        UErrorCode e = U_ZERO_ERROR;
        int32_t len = 0;
        ures_getStringByKey(rb, getVXLStatusKey(s), &len, &e);
        EXPECT_TRUE(U_SUCCESS(e) && len > 0) << getVXLStatusKey(s);
    }
    ures_close(rb);
}

TEST_F(VxlStatusTest, MessagesThroughTheHandler) {
    // Starts with a text in it, so the empty result shows that the old message is cleared when no
    // handler is installed.
    COruUString msg("old text", nullptr);
    getVXLErrorMsg(138, msg); // no handler: empty
    EXPECT_TRUE(msg.isEmpty());

    TOruRef<VxlCatalogHandler> h(new VxlCatalogHandler());
    install(h.get());
    getVXLErrorMsg(138, msg);
    EXPECT_NE(utf8(msg).find("name"), std::string::npos) << utf8(msg);
    // 140 and 144 share the key VXL_OUTPUT_ATTR_REQUIRED; the attribute named in the message is
    // chosen from the status number.
    getVXLErrorMsg(144, msg);
    EXPECT_NE(utf8(msg).find("legendpath"), std::string::npos) << utf8(msg);
    getVXLErrorMsg(13, msg);
    EXPECT_FALSE(msg.isEmpty());
    EXPECT_EQ(utf8(msg).find("legendpath"), std::string::npos); // replaced, not appended
}

// A refused OUTPUT says what is wrong: an attribute that is missing is asked
// for, one that is given but unusable is named with what it must be.
TEST_F(VxlStatusTest, OutputRefusalsSayWhatIsWrong) {
    TOruRef<VxlCatalogHandler> h(new VxlCatalogHandler());
    install(h.get());
    // Which attribute is asked for depends on its partner: baseurl alone asks for path, url alone
    // asks for name. The messages are compared in full, so rewording the catalogue means changing
    // them here.
    const struct {
        const char* xml;
        const char* message;
    } cases[] = {
        {"<OUTPUT baseurl='http://h/out'/>", "The OUTPUT element needs the attribute path."},
        {"<OUTPUT path='/out/../etc' baseurl='http://h/out'/>",
         "The OUTPUT element's attribute path must name a directory without a \"..\" step."},
        {"<OUTPUT name='../x.png' url='u'/>",
         "The OUTPUT element's attribute name must be a plain file name: no directory, not "
         "\".\" or \"..\"."},
        {"<OUTPUT url='u'/>", "The OUTPUT element needs the attribute name."},
        {"<OUTPUT legendpath='a/../..' legendbaseurl='u'/>",
         "The OUTPUT element's attribute legendpath must name a directory without a \"..\" "
         "step."},
        {"<OUTPUT legendname='sub/l.png' legendurl='u'/>",
         "The OUTPUT element's attribute legendname must be a plain file name: no directory, "
         "not \".\" or \"..\"."},
    };
    VxlTestContext c;
    for (const auto& row : cases) {
        VxlTestDom dom(row.xml);
        TOruRef<CVxlOutput> output(new CVxlOutput(c.ctx, 1));
        const int status = output->read(dom.root());
        COruUString msg;
        getVXLErrorMsg(static_cast<unsigned int>(status), msg);
        EXPECT_EQ(utf8(msg), row.message) << row.xml;
    }
}

// Only the messages given an argument have a placeholder, and each gets it:
// the unknown renderer's warning names the element.
TEST_F(VxlStatusTest, PlaceholdersGetTheirArguments) {
    UErrorCode st = U_ZERO_ERROR;
    UResourceBundle* rb = oruOpenResourceBundle("kellvxlprsr", st);
    ASSERT_TRUE(U_SUCCESS(st)) << u_errorName(st);
    // The list is checked in both directions: a listed text without {0} fails, and so does an
    // unlisted text that has one. A new message with an argument must be added here.
    const std::set<std::string> withArguments = {"VXL_OUTPUT_ATTR_REQUIRED",
                                                 "VXL_OUTPUT_FILENAME_UNUSABLE",
                                                 "VXL_OUTPUT_DIRECTORY_UNUSABLE",
                                                 "VXL_RENDERER_UNKNOWN",
                                                 "VXL_NESTING_TOODEEP",
                                                 "XML_WARNING",
                                                 "XML_ERROR",
                                                 "XML_FATALERROR"};
    ures_resetIterator(rb);
    while (ures_hasNext(rb)) {
        UErrorCode e = U_ZERO_ERROR;
        const char* key = nullptr;
        int32_t len = 0;
        const UChar* text = ures_getNextString(rb, &len, &key, &e);
        ASSERT_TRUE(U_SUCCESS(e));
        // indexOf gives -1 when nothing is found, and 0 is a valid hit at the start of the text,
        // hence the comparison with >= 0.
        const bool placeholder = icu::UnicodeString(text, len).indexOf(u"{0}") >= 0;
        EXPECT_EQ(placeholder, withArguments.count(key) == 1) << key;
    }
    ures_close(rb);

    TOruRef<VxlCatalogHandler> h(new VxlCatalogHandler());
    install(h.get());
    COruUString msg;
    Formattable name(icu::UnicodeString(u"FANCYRENDERER"));
    getMsg(msg, "kellvxlprsr", "VXL_RENDERER_UNKNOWN", &name);
    EXPECT_NE(utf8(msg).find("FANCYRENDERER"), std::string::npos) << utf8(msg);
    // The status message names the renderer this thread last found unknown.
    vxlNoteUnknownRenderer(u"ODDRENDERER");
    // The number alone cannot carry the element's name, so it comes from the note made just before
    // on the same thread.
    getVXLErrorMsg(VXL_RENDERER_UNKNOWN, msg);
    EXPECT_NE(utf8(msg).find("ODDRENDERER"), std::string::npos) << utf8(msg);
    vxlNoteUnknownRenderer(nullptr);
}

// This handler does not look up a catalogue text: it returns the key, a blank and the argument, so
// status 140 shows directly which argument it stands for.
TEST_F(VxlStatusTest, DefaultHandlerGivesKeyAndArgument) {
    TOruRef<COruErrorHandlerImpl> h(new COruErrorHandlerImpl());
    install(h.get());
    COruUString msg;
    getVXLErrorMsg(140, msg);
    EXPECT_EQ(utf8(msg), "VXL_OUTPUT_ATTR_REQUIRED path");
}

} // namespace
