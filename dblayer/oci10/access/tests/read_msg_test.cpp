// The catalogue of localized engine messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "read_msg.h"
#include "zelerror.h"

namespace {

std::string rmtMessage(const ZE_MSGCAT& cat, int code) {
    char out[4200];
    if (ZES_msgcat_message(&cat, code, out, sizeof out) != 0)
        return "<none>";
    return out;
}

// The base library's fixed text of a code ("Invalid Error Code" for a code
// without a text of its own).
std::string rmtFixedText(int code) {
    const char* text = ZES_error_text(code);
    return text != nullptr ? text : "Invalid Error Code";
}

// The destructor frees the catalogue on each way out of a scope, also when a failed ASSERT returns
// early. The zeroed start gives it null pointers and counts of 0 if no read has filled it.
struct RmtCatalogue {
    ZE_MSGCAT cat{};
    ~RmtCatalogue() { free_message(&cat); }
};

TEST(ReadMessage, TheRootCatalogueHoldsTheEngineTextOfEveryCode) {
    RmtCatalogue c;
    ASSERT_EQ(read_message(ZELORA_BUILD_HOME, "en_US", "UTF-8", &c.cat, nullptr), 0);
    ASSERT_EQ(c.cat.error_count, ZE_ERROR_TEXT_COUNT);
    ASSERT_EQ(c.cat.warning_count, ZE_WARNING_TEXT_COUNT);
    // Errors are numbered down from 0 and warnings down from -1000, so entry n of the lists
    // answers to -n and to -1000 - n.
    for (int n = 0; n < ZE_ERROR_TEXT_COUNT; ++n)
        EXPECT_EQ(rmtMessage(c.cat, -n), rmtFixedText(-n)) << -n;
    for (int n = 0; n < ZE_WARNING_TEXT_COUNT; ++n)
        EXPECT_EQ(rmtMessage(c.cat, -1000 - n), rmtFixedText(-1000 - n)) << -1000 - n;
    // These codes lie outside both lists: past the last error, past the last warning, and on the
    // positive side of 0.
    EXPECT_EQ(rmtMessage(c.cat, -452), "<none>");
    EXPECT_EQ(rmtMessage(c.cat, -1020), "<none>");
    EXPECT_EQ(rmtMessage(c.cat, 1), "<none>");
    // The end entries close the lists.
    EXPECT_EQ(c.cat.errors[c.cat.error_count], c.cat.warnings[0]);
    EXPECT_EQ(*c.cat.warnings[c.cat.warning_count], '\0');
}

TEST(ReadMessage, ALanguageFallsBackToItsParentAndToTheRoot) {
    struct Case {
        const char* language;
        const char* code_page;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {"de", "UTF-8", -4, "Datenstrom beendet"},
        {"de_DE", "8859-1", -1001, "Der Geometrietyp der Form wurde von der Funktion ge\xe4ndert"},
        {"de_DE.UTF-8", "", -1001,
         "Der Geometrietyp der Form wurde von der Funktion ge\xc3\xa4ndert"},
        {"de", "windows-1252", -12, "<none>"},
        {"de_AT", "UTF-8", -4, "Datenstrom zu Ende"},
        {"de_AT", "UTF-8", -1000, "Ung\xc3\xbcltiger Warnungscode"},
        {"fr_FR", "UTF-8", -4, "Stream finished"},
        {"", "UTF-8", -12, "Out of server memory"},
        {nullptr, "none", -1011, "No localized error messages"},
    };
    for (const Case& c : cases) {
        RmtCatalogue cat;
        ASSERT_EQ(read_message(ZELORA_MSG_TEST_HOME, c.language, c.code_page, &cat.cat, nullptr), 0)
            << (c.language ? c.language : "null");
        EXPECT_EQ(rmtMessage(cat.cat, c.code), c.message) << (c.language ? c.language : "null");
    }
    // Reading again replaces the catalogue.
    RmtCatalogue cat;
    ASSERT_EQ(read_message(ZELORA_MSG_TEST_HOME, "de", "UTF-8", &cat.cat, nullptr), 0);
    EXPECT_EQ(cat.cat.error_count, 5);
    // The same structure is filled a second time with no free between. Nothing of the five German
    // errors may remain, and "it" ends with the root's count.
    ASSERT_EQ(read_message(ZELORA_MSG_TEST_HOME, "it", "UTF-8", &cat.cat, nullptr), 0);
    EXPECT_EQ(cat.cat.error_count, ZE_ERROR_TEXT_COUNT);
}

TEST(ReadMessage, AMissingCatalogueOrCodePageGivesNoLocalizedMessages) {
    struct Case {
        const char* home;
        const char* code_page;
    };
    const Case cases[] = {
        {nullptr, "UTF-8"},
        {"/nonexistent/home", "UTF-8"},
        {"/tmp", "UTF-8"},
        {ZELORA_MSG_TEST_HOME, "no-such-code-page"},
    };
    for (const Case& c : cases) {
        RmtCatalogue cat;
        EXPECT_EQ(read_message(c.home, "de", c.code_page, &cat.cat, nullptr), -1011)
            << (c.home ? c.home : "null") << " " << c.code_page;
        // After a failure the structure must be empty, because the destructor still passes it to
        // free_message.
        EXPECT_EQ(cat.cat.text, nullptr);
        EXPECT_EQ(cat.cat.error_count, 0);
    }
    EXPECT_EQ(read_message(ZELORA_MSG_TEST_HOME, "de", "UTF-8", nullptr, nullptr), -65);

    // A letter the client's code page lacks is replaced, the message kept.
    RmtCatalogue ascii;
    ASSERT_EQ(read_message(ZELORA_MSG_TEST_HOME, "de", "US-ASCII", &ascii.cat, nullptr), 0);
    // One question mark stands for the one letter, though that letter takes two bytes in UTF-8.
    EXPECT_EQ(rmtMessage(ascii.cat, -1000), "Ung?ltiger Warnungscode");
}

// The catalogue is built by hand on the stack, so it is a plain ZE_MSGCAT and not an RmtCatalogue,
// whose destructor would try to free these arrays.
TEST(ReadMessage, AContinuationLineJoinsItsMessage) {
    char text[] = "Success\nSecond message\n+ continued\nThird\nWarn\n";
    // The offsets are line starts: "Success" and its newline take 8 bytes, the second message with
    // its continuation 15 + 12, so "Third" starts at 35 and "Warn" at 41. The continuation line
    // gets no entry of its own. As in a catalogue that was read, the last error entry equals the
    // first warning.
    char* errors[] = {text, text + 8, text + 35, text + 41};
    char* warnings[] = {text + 41, text + std::strlen(text)};
    ZE_MSGCAT cat{text, errors, warnings, 3, 1};
    EXPECT_EQ(rmtMessage(cat, 0), "Success");
    // The newline and the plus sign are dropped, and the blank after the plus is what separates
    // the joined words.
    EXPECT_EQ(rmtMessage(cat, -1), "Second message continued");
    EXPECT_EQ(rmtMessage(cat, -2), "Third");
    EXPECT_EQ(rmtMessage(cat, -1000), "Warn");
    // Six bytes hold five characters and the terminator. A message that is too long is cut and the
    // call still returns 0.
    char small[6];
    EXPECT_EQ(ZES_msgcat_message(&cat, -1, small, sizeof small), 0);
    EXPECT_STREQ(small, "Secon");
}

} // namespace
