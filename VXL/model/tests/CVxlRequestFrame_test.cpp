// What a service component reads from the host with a request.

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "CVxlRequestFrame.h"
#include "IOruCoreProxy.h"
#include "IVxlDocument.h"
#include "IVxlParser.h"
#include "OruObjectImpl.h"
#include "VxlModelTestKit.h"
#include "kellutil.h"

namespace {

// Plays the host for CVxlRequestFrame::read. A test fills the public fields first, and the getters
// answer from them, returning 1 for a value that is there and 0 for one that is not.
class FrameProxy : public TOruObject<IOruCoreProxy>, public COruAllocated {
  public:
    std::map<std::string, std::string> settings;
    std::string service;
    bool hasService = false;
    bool hasLocale = false;

    // Both streams are null, so a frame that reads successfully from this proxy has done so
    // without a request or response stream.
    IOruServerRequestStream* getInputStream() override { return nullptr; }
    IOruServerOutputStream* getOutputStream() override { return nullptr; }
    void getCapabilities(COruUString& capabilities) override {
        capabilities = COruUString(u"caps");
    }
    int getUserName(COruUString&) override { return 0; }
    int getPassword(COruUString&) override { return 0; }
    int getRole(COruUString&) override { return 0; }
    // For an absent key the value is left untouched and 0 is returned, so a caller can tell a
    // missing setting from one that is present.
    int getSetting(const char* key, COruUString& value) override {
        auto it = settings.find(key);
        if (it == settings.end())
            return 0;
        value.setUTF8String(it->second.c_str());
        return 1;
    }
    int getLocale(COruUString& language, COruUString& country, COruUString&) override {
        if (!hasLocale)
            return 0;
        language = COruUString(u"de");
        country = COruUString(u"CH");
        return 1;
    }
    // The name is written even when the result is 0, so the caller has to go by the return value
    // and not by the text.
    int getServiceName(COruUString& name) override {
        name.setUTF8String(service.c_str());
        return hasService ? 1 : 0;
    }
};

} // namespace

using vxltest::VxlModelTest;

TEST(CVxlRequestFrame, ReadsSettingsServiceAndLocale) {
    // Only "false" switches a permission off: a missing setting allows, and so does "no". The
    // forbidden flag follows the presence of its setting.
    struct Case {
        const char* what;
        std::map<std::string, std::string> settings;
        bool responsePath, requestOutput, forbidden;
    } cases[] = {
        {"no settings", {}, true, true, false},
        {"both refused",
         {{"AllowResponsePath", "false"}, {"AllowRequestOutput", "false"}},
         false,
         false,
         false},
        {"anything but false allows",
         {{"AllowResponsePath", "true"}, {"AllowRequestOutput", "no"}},
         true,
         true,
         false},
        {"forbidden types, even empty", {{"ForbiddenImageTypes", ""}}, true, true, true},
    };
    for (const Case& c : cases) {
        // A new proxy and a new frame for each row, so no flag set by one row can carry over into
        // the next.
        TOruRef<FrameProxy> proxy(new FrameProxy());
        proxy->settings = c.settings;
        CVxlRequestFrame frame;
        ASSERT_TRUE(frame.read(proxy.get())) << c.what;
        EXPECT_EQ(frame.allowResponsePath, c.responsePath) << c.what;
        EXPECT_EQ(frame.allowRequestOutput, c.requestOutput) << c.what;
        EXPECT_EQ(frame.hasForbiddenImageTypes, c.forbidden) << c.what;
        EXPECT_EQ(frame.capabilities.toUTF8(), "caps") << c.what;
        EXPECT_FALSE(frame.hasServiceName) << c.what;
        EXPECT_FALSE(frame.hasLocale) << c.what;
    }

    // The loop left service and locale off; this part turns them on and checks the values
    // themselves, not just the flags.
    TOruRef<FrameProxy> proxy(new FrameProxy());
    proxy->settings = {{"ForbiddenImageTypes", "jpg, gif"}};
    proxy->service = "world";
    proxy->hasService = proxy->hasLocale = true;
    CVxlRequestFrame frame;
    ASSERT_TRUE(frame.read(proxy.get()));
    EXPECT_EQ(frame.forbiddenImageTypes.toUTF8(), "jpg, gif");
    EXPECT_TRUE(frame.hasServiceName);
    EXPECT_EQ(frame.serviceName.toUTF8(), "world");
    EXPECT_TRUE(frame.hasLocale);
    // Joined into one string so that a single comparison covers both parts and would also catch
    // language and country being swapped.
    EXPECT_EQ(frame.language.toUTF8() + "_" + frame.country.toUTF8(), "de_CH");
    // A null proxy is refused with false, even on a frame that has been filled before.
    EXPECT_FALSE(frame.read(nullptr));
}

// The request is written out for the log only when the log takes its level,
// and then always as the same text.
TEST_F(VxlModelTest, TheRequestIsLoggedOnlyAtALevelTheLogWrites) {
    COruString bytes("<VELXML version=\"1.1\"><REQUEST><GET_IMAGE><PROPERTIES>"
                     "<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"1\" />"
                     "<IMAGESIZE width=\"20\" height=\"10\" /></PROPERTIES>"
                     "</GET_IMAGE></REQUEST></VELXML>");
    ASSERT_EQ(parser->parse(bytes), 1);
    TOruRef<IVxlDocument> document(parser->getDocument());
    ASSERT_TRUE(document);
    // The text is compared exactly, and it is not the input echoed back: an XML declaration is
    // added and lines end in CR LF. ENVELOPE keeps the space before its closing slash while
    // IMAGESIZE loses it, so a change in how either element is written shows up here.
    const std::string expected = "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\r\n<VELXML "
                                 "version=\"1.1\">\r\n<REQUEST>\r\n"
                                 "<GET_IMAGE>\r\n<PROPERTIES>\r\n"
                                 "<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"1\" />\r\n"
                                 "<IMAGESIZE width=\"20\" height=\"10\"/>\r\n"
                                 "</PROPERTIES>\r\n</GET_IMAGE>\r\n"
                                 "</REQUEST>\r\n</VELXML>\r\n";
    // The levels field is a bit mask of what the log accepts, and level is what the request is
    // logged at. With -1 every bit is set, so INFO3 passes; INFO1 | INFO2 lacks the INFO3 bit, so
    // nothing is written.
    struct Case {
        int levels, level;
        bool logged;
    } cases[] = {
        {-1, ORU_LEVEL_INFO3, true},
        {ORU_LEVEL_ERROR | ORU_LEVEL_WARNING, ORU_LEVEL_INFO3, false},
        {ORU_LEVEL_INFO1, ORU_LEVEL_INFO1, true},
        {ORU_LEVEL_INFO1 | ORU_LEVEL_INFO2, ORU_LEVEL_INFO3, false},
        {ORU_LEVEL_INFO3, ORU_LEVEL_INFO3, true},
    };
    for (const Case& c : cases) {
        // Messages would otherwise pile up between rows: the first row logs one, and the second,
        // which expects none, would still find it.
        messages->clear();
        messages->levels = c.levels;
        // The same document is logged in several rows and must give the same text each time, so
        // writing it out may not alter it.
        CVxlRequestFrame::logRequest(document.get(), c.level, "kellms", "msgREQUEST");
        const auto logged = messages->withKey("msgREQUEST");
        // Fatal on purpose, as the checks below index logged[0] and need the entry to exist.
        ASSERT_EQ(logged.size(), c.logged ? 1u : 0u) << c.levels;
        if (!c.logged)
            continue;
        EXPECT_EQ(logged[0].level, c.level);
        // The whole request travels as the message's single argument, not split by line or
        // element.
        ASSERT_EQ(logged[0].args.size(), 1u);
        EXPECT_EQ(logged[0].args[0], expected);
    }
}
