// Code-page converters, character classes, case rules, the client's national
// language text and the release record of the layer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DbTestEnv.h"
#include "codepage.h"
#include "cpgcnv.h"
#include "dbinit.h"
#include "dbinstance_io.h"
#include "dbrelease_entry.h"
#include "zelclnt.h"
#include "zeltypes.h"
#include "zelwstr.h"

namespace {

// Keeps the low byte of each unit up to the terminator, so the result is faithful only for text of
// single-byte characters such as ASCII.
std::string cpNarrow(const WCHAR* w) {
    std::string s;
    for (; *w != 0; ++w)
        s += static_cast<char>(*w);
    return s;
}

TEST(Codepage, ConvertersRoundTripAndReportSmallDestinations) {
    // Starts at 1 so that the 0 expected below must have been written by the open call.
    int status = 1;
    UConverter* latin1 = ZES_svr_ucnvOpen("8859-1", &status);
    ASSERT_NE(latin1, nullptr);
    EXPECT_EQ(status, 0);

    const WCHAR text[] = u"Gr\u00fc\u00dfe";
    char bytes[16];
    int length = 0;
    ASSERT_EQ(ZES_svr_ucnvFromWChars(latin1, bytes, sizeof bytes, text, -1, &length), 0);
    EXPECT_EQ(length, 6) << "five bytes and the terminator of a terminated source";
    // The literal is split because a hex escape takes in every hex digit that follows: written
    // together, the final e would become part of the escape for the sharp s.
    EXPECT_STREQ(bytes, "Gr\xfc\xdf"
                        "e");
    WCHAR back[16];
    // The room is counted in units here, but in bytes in the opposite direction. The source is
    // counted, so the five units are compared by length and not up to a terminator.
    ASSERT_EQ(ZES_svr_ucnvToWChars(latin1, back, 16, bytes, 5, &length), 0);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::u16string(back, 5), std::u16string(text));

    // Three bytes of room for five: -393 with the need.
    EXPECT_EQ(ZES_svr_ucnvFromWChars(latin1, bytes, 3, text, 5, &length), -393);
    // A call that fails for lack of room still reports the full need, 5 and not the 3 that would
    // fit, so a caller can size a buffer from it.
    EXPECT_EQ(length, 5);
    EXPECT_EQ(ZES_svr_ucnvToWChars(latin1, back, 2, bytes, 5, &length), -393);
    // Exactly the room of the text, no terminator, from a counted source: 0.
    EXPECT_EQ(ZES_svr_ucnvFromWChars(latin1, bytes, 5, text, 5, &length), 0);
    // ...but from a terminated source it is an error.
    EXPECT_EQ(ZES_svr_ucnvFromWChars(latin1, bytes, 5, text, -1, &length), -394);
    ZES_svr_ucnvClose(latin1);
    ZES_svr_ucnvClose(nullptr);

    // A name that cannot be opened gives both signs of failure: a null converter and status -1.
    EXPECT_EQ(ZES_svr_ucnvOpen("no-such-code-page", &status), nullptr);
    EXPECT_EQ(status, -1);
}

TEST(Codepage, CharacterClassesCountThePrivateUseAreaAsLetters) {
    struct Case {
        WCHAR c;
        int alpha, alnum, digit;
    };
    const Case cases[] = {
        {u'a', 1, 1, 0},          {u'Z', 1, 1, 0},      {u'7', 0, 1, 1},      {u'_', 0, 0, 0},
        {u' ', 0, 0, 0},          {u'\u00e9', 1, 1, 0}, {u'\u03a3', 1, 1, 0}, {u'\u4e2d', 1, 1, 0},
        {u'\u0663', 0, 1, 1},     {u'\ue000', 1, 1, 0}, {u'\uf8ff', 1, 1, 0}, {u'\uf900', 1, 1, 0},
        {WCHAR(0xDFFF), 0, 0, 0}, {u'$', 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The comparison is for equality: the functions must return exactly 1, not just some
        // nonzero value as the C library's classification functions may.
        EXPECT_EQ(ZES_wisalpha(c.c), c.alpha) << std::hex << int(c.c);
        EXPECT_EQ(ZES_wisalnum(c.c), c.alnum) << std::hex << int(c.c);
        EXPECT_EQ(ZES_wisdigit(c.c), c.digit) << std::hex << int(c.c);
    }
}

TEST(Codepage, CaseMappingFollowsTheLocaleInPlace) {
    struct Case {
        bool upper;
        const char* locale;
        std::u16string in, out;
    };
    // The rows are chosen where locale or position changes the result. Turkish and Azeri pair i
    // with the dotted capital; English lower-cases that capital to i plus a combining dot, so five
    // units become seven. The sharp s grows to SS, and a Greek sigma at the end of a word takes
    // its final form. A null locale is accepted.
    const Case cases[] = {
        {true, "en", u"istanbul", u"ISTANBUL"},
        {true, "tr", u"istanbul", u"\u0130STANBUL"},
        {false, "tr", u"\u0130ZM\u0130R", u"izmir"},
        {false, "en", u"\u0130ZM\u0130R", u"i\u0307zmi\u0307r"},
        {true, "de", u"stra\u00dfe", u"STRASSE"},
        {false, "el", u"\u039f\u0394\u039f\u03a3", u"\u03bf\u03b4\u03bf\u03c2"},
        {true, "en", u"gis.roads_\u00e9t\u00e9", u"GIS.ROADS_\u00c9T\u00c9"},
        {true, nullptr, u"", u""},
        {false, "en", u"GIS.Roads_1$#", u"gis.roads_1$#"},
        {true, "az", u"bina", u"B\u0130NA"},
        {false, "tr_TR", u"ISTANBUL", u"\u0131stanbul"},
        {true, "lt", u"zel.s1", u"ZEL.S1"},
    };
    for (const Case& c : cases) {
        WCHAR buf[32] = {};
        std::memcpy(buf, c.in.c_str(), (c.in.size() + 1) * sizeof(WCHAR));
        int length = -1;
        const int rc = c.upper ? ZES_wstrToUpper(buf, 32, c.locale, &length)
                               : ZES_wstrToLower(buf, 32, c.locale, &length);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(std::u16string(buf), c.out) << (c.locale ? c.locale : "default");
        // The reported length leaves out the terminator and is that of the result, not of the
        // input: 7 for the six-unit German word.
        EXPECT_EQ(length, static_cast<int>(c.out.size()));
    }
}

TEST(Codepage, CaseMappingThatOutgrowsTheBufferLeavesTheTextAlone) {
    // An ASCII text needs its own length and the terminator.
    for (int capacity : {5, 6}) {
        // The buffer is filled afresh for each capacity, because a call that succeeds overwrites
        // it.
        WCHAR buf[8] = u"roads";
        int length = 0;
        const int rc = ZES_wstrToUpper(buf, capacity, "en", &length);
        // The length is 5 whether or not the call succeeds. It excludes the terminator, so the
        // room needed is one more: 6.
        EXPECT_EQ(length, 5);
        EXPECT_EQ(rc, capacity < 6 ? -393 : 0) << capacity;
        EXPECT_EQ(std::u16string(buf), capacity < 6 ? u"roads" : u"ROADS");
    }
    // "straße" upper-cases to seven units: no room in six or seven (the
    // terminator), room in eight.
    for (int capacity : {6, 7, 8}) {
        WCHAR buf[8] = u"stra\u00dfe";
        int length = 0;
        const int rc = ZES_wstrToUpper(buf, capacity, "de", &length);
        EXPECT_EQ(length, 7);
        if (capacity < 8) {
            EXPECT_EQ(rc, -393) << capacity;
            // The old text must still be whole, which rules out a conversion that writes into the
            // buffer before it knows that the result fits.
            EXPECT_EQ(std::u16string(buf), u"stra\u00dfe");
        } else {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(std::u16string(buf), u"STRASSE");
        }
    }
}

TEST(Codepage, ClientNationalLanguageText) {
    struct Case {
        const char* text;
        const char* charset;
        const char* language;
        const char* locale; // null: ICU's default locale
        int has_locale;
    };
    // Fields are split at semicolons. In the third row the part after the dot, AL32UTF8, becomes
    // UTF-8, the next field is copied as the language, and the last one is the locale, with
    // has_locale 1. Without that last field has_locale is 0 and the locale is derived: GERMAN
    // gives de even beside en_US, while the unknown XX_YY gives way to the language field's ja.
    const Case cases[] = {
        {"1;AMERICAN_AMERICA.we8iso8859p1", "AMERICAN_AMERICA.8859-1", "", "en", 0},
        {"1;american_america.WE8ISO8859P1;", "american_america.8859-1", "", "en", 0},
        {"1;GERMAN_GERMANY.AL32UTF8;de_DE.UTF-8;fr_FR", "GERMAN_GERMANY.UTF-8", "de_DE.UTF-8",
         "fr_FR", 1},
        {"1;GERMAN_GERMANY.WE8MSWIN1252;en_US", "GERMAN_GERMANY.windows-1252", "en_US", "de", 0},
        {"1;XX_YY.ZHS16GBK;ja.eucJP", "XX_YY.GBK", "ja.eucJP", "ja", 0},
        {"1;.KLINGON8;ja_JP.eucJP", ".none", "ja_JP.eucJP", nullptr, 0},
        {"1;;turkish", "", "turkish", "tr", 0},
        {"1", "", "", nullptr, 0},
    };
    for (const Case& c : cases) {
        // The call works on a writable copy, so the table's own text stays intact for the failure
        // messages.
        char text[128];
        std::strcpy(text, c.text);
        char charset[ZES_NLS_FIELD_LEN] = "", language[ZES_NLS_FIELD_LEN] = "",
             locale[ZES_NLS_FIELD_LEN] = "";
        int has_locale = -1;
        ZES_get_client_nls_info(text, charset, language, locale, &has_locale);
        EXPECT_STREQ(charset, c.charset) << c.text;
        EXPECT_STREQ(language, c.language) << c.text;
        EXPECT_STREQ(locale, c.locale ? c.locale : ZES_icu_getDefaultLocaleID()) << c.text;
        EXPECT_EQ(has_locale, c.has_locale) << c.text;
    }
}

TEST(Codepage, CharacterSetAndLanguageMaps) {
    struct Charset {
        const char* in;
        const char* out;
    };
    // With a dot, only what follows the last one is replaced: x.y.1252 becomes x.y.windows-1252.
    // Without a dot the whole text is replaced, and an unknown or empty name becomes none.
    const Charset sets[] = {
        {"AMERICAN_AMERICA.we8iso8859p1", "AMERICAN_AMERICA.8859-1"},
        {"AL32UTF8", "UTF-8"},
        {"utf8", "UTF-8"},
        {"x.y.1252", "x.y.windows-1252"},
        {"ja_JP.SJIS", "ja_JP.Shift_JIS"},
        {"zh,EUC", "GB_2312-80"},
        {"KO16MSWIN949", "cp949"},
        {"88595", "8859-5"},
        {"AMERICAN_AMERICA.EBCDIC", "AMERICAN_AMERICA.none"},
        {"", "none"},
    };
    for (const Charset& c : sets) {
        // The mapping is done in place and can lengthen the text, from 8 to 16 characters for
        // x.y.1252, so the buffer has the full field size and not just that of the input.
        char buf[ZES_NLS_FIELD_LEN];
        std::strcpy(buf, c.in);
        ZES_map_dbms_charset_to_zel_charset(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    struct Language {
        const char* in;
        const char* out;
    };
    // Upper, lower and mixed case are all recognised, and a name may carry a second word, as in
    // german din.
    const Language languages[] = {
        {"AMERICAN", "en"},       {"german din", "de"},
        {"PT_br", "pt_BR"},       {"BRAZILIAN PORTUGUESE", "pt_BR"},
        {"HEBREW", "he"},         {"latin uzbek", "uz"},
        {"Klingon", "unchanged"},
    };
    for (const Language& l : languages) {
        // The preset text shows that an unknown language leaves the destination untouched.
        char locale[ZES_LOCALE_LEN] = "unchanged";
        ZES_map_lang_to_iculocale(l.in, locale);
        EXPECT_STREQ(locale, l.out) << l.in;
    }
}

TEST(Codepage, ReleaseRecordOfTheLayer) {
    ZE_RELEASEW r = {};
    r.bug = 7;
    ASSERT_EQ(ZES_get_release(&r), 0);
    EXPECT_EQ(r.major, 9);
    EXPECT_EQ(r.minor, 2);
    EXPECT_EQ(r.bug, 7) << "the bug number is left as it was";
    EXPECT_EQ(r.release, 92011);
    EXPECT_EQ(cpNarrow(r.desc), " for Oracle10g Build 1173 Thu May 31 12:02:22  2007");
}

// The status row of the instance, read by the layer as zel; -1 when unread.
int cpStatusOf(const std::u16string& password) {
    _DB_ConnectionRecord* conn = nullptr;
    int32_t status = -1;
    if (DB_instance_open_as_dba(nullptr, u"zel", u"zel", password.c_str(), nullptr, &conn,
                                nullptr) == 0)
        DB_instance_get_status(conn, &status);
    // The close runs after a failed open too, so both paths release whatever the open left in
    // conn.
    DB_instance_close(conn);
    return status;
}

TEST(Codepage, TheClientLibrarySetsTheInstanceStatus) {
    ORA_NEED_PG();
    const char* secret = std::getenv("ORA_TEST_ZEL_PASSWORD");
    // A missing password fails the test under CI, where a skip could go unnoticed, and only skips
    // it elsewhere.
    if (secret == nullptr) {
        if (oratest::underCi())
            FAIL() << "the cluster's env file gives no engine role passwords";
        GTEST_SKIP() << "no engine role passwords (source the cluster's env file)";
    }
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    const std::u16string password = oradrv::toUtf16(secret);
    {
        // The instance's VERSION and SERVER_CONFIG, as the set-up makes them
        // (kept when another test made them already).
        _DB_ConnectionRecord* conn = nullptr;
        const int opened = DB_instance_open(nullptr, u"ZEL", u"zel", u"zel", password.c_str(),
                                            nullptr, 0, &conn, nullptr);
        // Closed before the assertion, because a failing ASSERT leaves the test function at once.
        if (opened != 0)
            DB_instance_close(conn);
        ASSERT_EQ(opened, 0);
        const char16_t* setup[] = {
            u"CREATE TABLE VERSION (major INTEGER NOT NULL, minor INTEGER NOT NULL, bugfix "
            u"INTEGER NOT NULL, description NVARCHAR2(96) NOT NULL, release INTEGER NOT NULL, "
            u"zelsvr_rel_low INTEGER NOT NULL)",
            u"INSERT INTO VERSION SELECT 9, 2, 0, 'test instance', 92011, 92000 FROM DUAL WHERE "
            u"NOT EXISTS (SELECT 1 FROM VERSION)",
            u"CREATE TABLE server_config (prop_name NVARCHAR2(32) NOT NULL, char_prop_value "
            u"NVARCHAR2(512) NULL, num_prop_value INTEGER NULL, CONSTRAINT server_config_uk "
            u"UNIQUE (prop_name))",
            u"INSERT INTO server_config (prop_name, num_prop_value) SELECT 'STATUS', 1 FROM DUAL "
            u"WHERE NOT EXISTS (SELECT 1 FROM server_config WHERE prop_name = 'STATUS')",
        };
        // The results are not checked: on a later run the CREATE statements meet tables that exist
        // already, and the inserts add a row only where there is none.
        for (const char16_t* sql : setup)
            db_execute_ddlsql(conn, sql, 0, DB_EXEC_COMMIT);
        DB_instance_close(conn);
    }
    const int before = cpStatusOf(password);
    // A value of -1 would mean the status was not read, and there would be nothing to compare with
    // or to restore at the end.
    ASSERT_GE(before, 0);

    auto scrambled = [](const std::string& text) {
        std::string out(text.size() + 64, '\0');
        // EXPECT is used because ASSERT returns without a value, which a lambda returning a string
        // does not allow. The string keeps its spare zero bytes, so callers pass it on through
        // c_str().
        EXPECT_GT(ZES_string_repack(text.c_str(), DB_LAYER_RELEASE, &out[0], out.size()), 0);
        return out;
    };
    // A null password gives 1 and a wrong one -93; the status is read back after each to show that
    // neither call changed it.
    EXPECT_EQ(ZES_set_status(nullptr, 2), 1);
    EXPECT_EQ(cpStatusOf(password), before);
    EXPECT_EQ(ZES_set_status(scrambled(std::string(secret) + "x").c_str(), 2), -93);
    EXPECT_EQ(cpStatusOf(password), before);

    EXPECT_EQ(ZES_set_status(scrambled(secret).c_str(), 2), 0);
    EXPECT_EQ(cpStatusOf(password), 2);
    // The call accepts 5 but the status then reads 1. As it was 2 just before, the 1 must come
    // from this call.
    EXPECT_EQ(ZES_set_status(scrambled(secret).c_str(), 5), 0);
    EXPECT_EQ(cpStatusOf(password), 1);
    // The calls above leave the status at 1, so it is written back only if it began as something
    // else.
    if (before != 1) {
        _DB_ConnectionRecord* conn = nullptr;
        if (DB_instance_open_as_dba(nullptr, u"zel", u"zel", password.c_str(), nullptr, &conn,
                                    nullptr) == 0)
            DB_instance_set_status(conn, before);
        DB_instance_close(conn);
    }
    db_oci_set_session_factory(nullptr);
}

} // namespace
