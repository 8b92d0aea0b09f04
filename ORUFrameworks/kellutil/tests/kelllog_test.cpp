/*
 * Checks how a log line is built from a template, how templates and log types are prepared, and
 * how log files are named and aged. The parts form a chain: veloru_logSetType turns a type and a
 * line template into a type template, which veloru_logFormatLine then fills with date, time,
 * process, thread, level and text. The line tests use a fixed moment and their own formats, so
 * only the process and thread numbers vary between runs. The ageing tests rename real files in a
 * private directory.
 */
#include "kelllog.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unicode/smpdtfmt.h>

#include "COruLogFormat.h"
#include "COruUString.h"
#include "OruTestText.h"
#include "kellthread.h"

namespace fs = std::filesystem;

namespace {

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the search text
    // is not replaced again. The search text must not be empty, or the loop would find a match at
    // every step and never end.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// Log lines of a fixed moment with fixed formats.
class LogLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UErrorCode st = U_ZERO_ERROR;
        // ICU calls do nothing once the status has failed, so one status serves both formats and a
        // single check covers them.
        dateFormat.reset(new icu::SimpleDateFormat(icu::UnicodeString(u"yyyy-MM-dd"), st));
        timeFormat.reset(new icu::SimpleDateFormat(icu::UnicodeString(u"HH:mm:ss"), st));
        ASSERT_TRUE(U_SUCCESS(st));
        pid = std::to_string(getProcessID());
        tid = std::to_string(static_cast<int>(getThreadID()));
    }
    std::string format(const std::string& tmpl, int level, const std::string& message) {
        COruUString line, t = U(tmpl), m = U(message);
        DateTime when = {2024, 2, 5, 13, 4, 5, 250}; // 5 March 2024
        // The moment and both formats are passed in, so the result depends neither on the clock
        // nor on the library having been started.
        veloru_logFormatLine(line, level, t, m, &when, dateFormat.get(), timeFormat.get());
        return S(line);
    }
    // {pid} and {tid} stand for the registers.
    std::string expand(const std::string& s) {
        return replaceAll(replaceAll(s, "{pid}", pid), "{tid}", tid);
    }

    std::unique_ptr<icu::DateFormat> dateFormat, timeFormat;
    std::string pid, tid;
};

TEST_F(LogLineTest, TemplateCodes) {
    // A lower-case register code writes the value, an upper-case one its name, which %u turns to
    // capitals. Quotes go round every register after %q, round all but the message after %y, and
    // round the message alone after %z. Escaping is chosen by %c, which doubles quotes, %s, which
    // puts a backslash before quotes, dollar signs and backslashes, and %x, which writes XML
    // entities.
    struct Case {
        const char* tmpl;
        int level;
        const char* message;
        const char* expected;
    };
    // An empty template falls back to the default layout. A width pads but never cuts, and a minus
    // sign pads on the right. An unknown code such as %k is copied as it stands, while an
    // unfinished width such as "%-12" at the end leaves only the percent sign. CR LF becomes a
    // single line feed, or a blank after %f, but stays as it is after %c. Blanks at the end of the
    // line are dropped.
    const Case cases[] = {
        {"", 1, "hello", "[2024-03-05 13:04:05][{pid} {tid} ERROR] hello"},
        {"%D %u%D %T %P %H %L %M", 0, "", "date DATE TIME PID TID MSGLEVEL TEXT"},
        {"%q%d %t", 0, "", "\"2024-03-05\" \"13:04:05\""},
        {"%y%l %m", 64, "x", "\"INFO3\" x"},
        {"%z%l %m", 16, "x", "INFO1 \"x\""},
        {"%x%12d|", 0, "", "2024-03-05|"},
        {"%12d|%-12t|", 0, "", "  2024-03-05|13:04:05    |"},
        {"%3d", 0, "", "2024-03-05"}, // never cut
        {"%Q%%%k", 0, "", "\"%%k"},
        {"abc%", 0, "", "abc%"},
        {"abc%-12", 0, "", "abc%"},
        {"%c%m", 0, "say \"hi\"", "say \"\"hi\"\""},
        {"%s%m", 0, "a\"b$c\\d", "a\\\"b\\$c\\\\d"},
        {"%x%m", 0, "<a & 'b'>", "&lt;a &amp; &apos;b&apos;&gt;"},
        {"%x%l %m", 2, "\"", "WARNING &quot;"},
        {"%m", 0, "one\r\ntwo", "one\ntwo"},
        {"%f%m", 0, "one\r\ntwo", "one two"},
        {"%c%m", 0, "one\r\ntwo", "one\r\ntwo"},
        {"%m   ", 0, "text   ", "text"},
        {"[%l]", 3, "", "[UNKNOWN]"},
        {"%l/%l/%l/%l/%l/%l", 4, "", "STAT1/STAT1/STAT1/STAT1/STAT1/STAT1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format(c.tmpl, c.level, c.message), expand(c.expected)) << "template " << c.tmpl;

    char padded[32];
    // The expected text is computed because the length of the process number varies; printf pads
    // by the same rule and does not cut a longer number either.
    std::snprintf(padded, sizeof padded, "%-8s|%5s", "WARNING", pid.c_str());
    EXPECT_EQ(format("%-8l|%5p", 2, ""), padded);
}

TEST_F(LogLineTest, LevelNames) {
    // Each named level other than 0 is a single bit. A combination such as 3 (1 + 2) and a bit
    // without a name, such as 128, both give UNKNOWN.
    const std::pair<int, const char*> names[] = {
        {0, "INIT"},   {1, "ERROR"},  {2, "WARNING"}, {4, "STAT1"},   {8, "STAT2"},
        {16, "INFO1"}, {32, "INFO2"}, {64, "INFO3"},  {3, "UNKNOWN"}, {128, "UNKNOWN"},
    };
    for (const auto& n : names)
        EXPECT_EQ(format("%l", n.first, ""), n.second);
}

TEST_F(LogLineTest, HugeWidthIsBounded) {
    // The width has twenty digits and would overflow an int. It is held at 4096, so the line is
    // 4091 blanks followed by the 5 letters of ERROR.
    std::string line = format("%99999999999999999999l", 1, "");
    EXPECT_EQ(line.size(), 4096u);
    EXPECT_EQ(line.substr(line.size() - 5), "ERROR");
}

TEST_F(LogLineTest, StructuredTypes) {
    COruUString type = U("xml1"), tmpl = U("[%d %t][%p %h %l] %m"), typeTemplate, ext;
    // The type template made here goes straight into format, so the test covers the whole way from
    // log type to finished line. The line feed in the message becomes a blank, which keeps a
    // record on one line.
    veloru_logSetType(type, tmpl, typeTemplate, ext);
    EXPECT_EQ(format(S(typeTemplate), 1, "a<b\nc"),
              expand("<LINE> <DATE>2024-03-05</DATE> <TIME>13:04:05</TIME> <PID>{pid}</PID> "
                     "<TID>{tid}</TID> <MSGLEVEL>ERROR</MSGLEVEL> <TEXT>a&lt;b c</TEXT> </LINE>"));
    type = U("csv");
    veloru_logSetType(type, tmpl, typeTemplate, ext);
    EXPECT_EQ(
        format(S(typeTemplate), 2, "say \"x\""),
        expand("\"2024-03-05\",\"13:04:05\",\"{pid}\",\"{tid}\",\"WARNING\",\"say \"\"x\"\"\""));
    type = U("xml4");
    veloru_logSetType(type, tmpl, typeTemplate, ext);
    EXPECT_EQ(format(S(typeTemplate), 16, "m"),
              expand("<LINE date=\"2024-03-05\" time=\"13:04:05\" pid=\"{pid}\" tid=\"{tid}\" "
                     "msglevel=\"INFO1\"><TEXT>m</TEXT></LINE>"));
}

TEST(LogTemplate, CheckTemplate) {
    // A template is kept, apart from outer blanks, only if it has a message code and does not end
    // in an unfinished code. Otherwise the default layout replaces all of it: "%d %t" has no
    // message, and "%m%-5" breaks off inside a width.
    const std::pair<const char*, const char*> cases[] = {
        {"%m", "%m"},
        {"  [%l] %m  ", "[%l] %m"},
        {"%5m", "%5m"},
        {"", "[%d %t][%p %h %l] %m"},
        {"   ", "[%d %t][%p %h %l] %m"},
        {"%d %t", "[%d %t][%p %h %l] %m"},
        {"%m %", "[%d %t][%p %h %l] %m"},
        {"%m%-5", "[%d %t][%p %h %l] %m"},
    };
    for (const auto& c : cases) {
        COruUString t = U(c.first);
        veloru_logCheckTemplate(t);
        EXPECT_EQ(S(t), c.second) << "template \"" << c.first << "\"";
    }
}

TEST(LogTemplate, SetType) {
    struct Case {
        const char* type;
        const char* expectedType;
        const char* typeTemplate;
        const char* extension;
    };
    const char* def = "[%d %t][%p %h %l] %m";
    // The type is trimmed and put in lower case in place, so " XML2 " becomes "xml2". An unknown
    // type such as "txt" keeps the line template and serves as the file extension, and an empty
    // type gives "log".
    const Case cases[] = {
        {" XML2 ", "xml2", "%x%f%q<LINE %D=%d %T=%t %P=%p %H=%h %L=%l %M=%m />", "xml"},
        {"xml", "xml",
         "%x%f%u<LINE> <%D>%d</%D> <%T>%t</%T> <%P>%p</%P> <%H>%h</%H> <%L>%l</%L> <%M>%m</%M> "
         "</LINE>",
         "xml"},
        {"xml1", "xml1",
         "%x%f%u<LINE> <%D>%d</%D> <%T>%t</%T> <%P>%p</%P> <%H>%h</%H> <%L>%l</%L> <%M>%m</%M> "
         "</LINE>",
         "xml"},
        {"xml3", "xml3", "%x%f%y<LINE %D=%d %T=%t %P=%p %H=%h %L=%l>%m</LINE>", "xml"},
        {"xml4", "xml4", "%x%f%y<LINE %D=%d %T=%t %P=%p %H=%h %L=%l><TEXT>%m</TEXT></LINE>", "xml"},
        {"CSV", "csv", "%c%f%q%d,%t,%p,%h,%l,%m", "csv"},
        {"", "", def, "log"},
        {"  ", "", def, "log"},
        {"txt", "txt", def, "txt"},
    };
    for (const Case& c : cases) {
        COruUString type = U(c.type), tmpl = U(def), typeTemplate, ext;
        veloru_logSetType(type, tmpl, typeTemplate, ext);
        EXPECT_EQ(S(type), c.expectedType);
        EXPECT_EQ(S(typeTemplate), c.typeTemplate) << "type \"" << c.type << "\"";
        EXPECT_EQ(S(ext), c.extension) << "type \"" << c.type << "\"";
        // The line template is only read, so it can be used again for another type.
        EXPECT_EQ(S(tmpl), def);
    }
    // Only the register codes of the line template are kept, in its order.
    COruUString type = U("xml2"), tmpl = U("%m -- %5l %Q %u"), typeTemplate, ext;
    // Plain text, the width in %5l and the switches are dropped, so "%m -- %5l" comes out as the
    // message followed by the level.
    veloru_logSetType(type, tmpl, typeTemplate, ext);
    EXPECT_EQ(S(typeTemplate), "%x%f%q<LINE %M=%m %L=%l />");
}

TEST(LogTemplate, HeaderAndTrailer) {
    COruUString tmpl = U("[%d %t][%p %h %l] %m");
    struct Case {
        const char* type;
        const char* header;
        const char* trailer;
    };
    // The csv header lists the column names in the order of the template. The type is compared
    // exactly here, unlike in veloru_logSetType: "CSV" and " xml" leave header and trailer as they
    // were, so the type has to be normalised first.
    const Case cases[] = {
        {"csv", "H:date,time,pid,tid,msglevel,text", "T"},
        {"CSV", "H:", "T"},
        {"xml3", "<LOG>", "</LOG>"},
        {"xml", "<LOG>", "</LOG>"},
        {" xml", "H:", "T"},
        {"log", "H:", "T"},
    };
    for (const Case& c : cases) {
        COruUString type = U(c.type), header = U("H:"), trailer = U("T");
        veloru_logHdrTlr(type, tmpl, header, trailer);
        EXPECT_EQ(S(header), c.header) << c.type;
        EXPECT_EQ(S(trailer), c.trailer) << c.type;
    }
}

TEST(LogTemplate, TokenNames) {
    const char* lower[] = {"date", "time", "pid", "tid", "msglevel", "text"};
    const char* upper[] = {"DATE", "TIME", "PID", "TID", "MSGLEVEL", "TEXT"};
    const char codes[] = "dtphlm";
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(logTknToName(codes[i], false), lower[i]);
        EXPECT_STREQ(logTknToName(codes[i] - 'a' + 'A', true), upper[i]);
    }
    // A letter that is no register code gives "?" and not null, so the result can be printed
    // without a check.
    EXPECT_STREQ(logTknToName('x', false), "?");
    EXPECT_STREQ(logTknToName('%', true), "?");
}

TEST(LogDates, NowAndMissingFormats) {
    DateTime now = {};
    veloru_getDateAndTime(&now);
    EXPECT_GE(now.year, 2024);
    // Months run from 0 to 11 but days from 1 to 31.
    EXPECT_GE(now.month, 0);
    EXPECT_LE(now.month, 11);
    EXPECT_GE(now.day, 1);
    EXPECT_LE(now.day, 31);
    EXPECT_LT(now.millisecond, 1000);
    // A null target is accepted and ignored.
    veloru_getDateAndTime(static_cast<DateTime*>(nullptr));

    // Without start-up there are no log formats: nothing is written.
    ASSERT_EQ(g_pLogDateFormat, nullptr);
    // The preset text shows that the strings are left alone, not emptied, when no format is
    // available.
    COruUString date = U("keep"), time = U("keep");
    veloru_getDateAndTime(date, time, nullptr, nullptr, nullptr);
    EXPECT_EQ(S(date), "keep");
    EXPECT_EQ(S(time), "keep");
}

TEST(LogFiles, FileName) {
    COruUString host;
    getCompName(host);
    const std::string pid = std::to_string(getProcessID());
    struct Case {
        const char* ext;
        bool comp, proc;
        std::string expected;
    };
    const Case cases[] = {
        {"log", false, false, "srv.log"},
        {"", false, false, "srv"},
        {"xml", true, false, "srv_" + S(host) + ".xml"},
        {"csv", false, true, "srv_" + pid + ".csv"},
        {"log", true, true, "srv_" + S(host) + "_" + pid + ".log"},
    };
    for (const Case& c : cases) {
        // The name is extended in place: host first, then process number, each after an
        // underscore, and the extension last. An empty extension adds no dot.
        COruUString name = U("srv"), ext = U(c.ext);
        veloru_logFilename(name, ext, c.comp, c.proc);
        EXPECT_EQ(S(name), c.expected);
    }
}

class LogAgeing : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/oru_logage_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void write(const std::string& name, const std::string& content) {
        std::ofstream(dir / name) << content;
    }
    std::string read(const std::string& name) {
        // A file that cannot be opened reads as an empty string, so a missing generation shows up
        // as a mismatch in the comparisons.
        std::ifstream in(dir / name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    fs::path dir;
};

TEST_F(LogAgeing, ShiftsGenerations) {
    write("srv.log", "current");
    write("srv-1.log", "one");
    write("srv-2.log", "two");
    COruUString path = U((dir / "srv.log").string()), ext = U("log");
    // The result counts the files moved: srv.log and generations 1 and 2. The higher generation
    // has to move first, or "one" would overwrite "two" before it had been passed on.
    EXPECT_EQ(veloru_ageFiles(path, ext, 3), 3);
    EXPECT_FALSE(fs::exists(dir / "srv.log"));
    EXPECT_EQ(read("srv-1.log"), "current");
    EXPECT_EQ(read("srv-2.log"), "one");
    EXPECT_EQ(read("srv-3.log"), "two");

    // The oldest generation is overwritten; missing generations are skipped.
    write("srv.log", "newest");
    // Generation 3 held "two" and is lost, while the three files below it each move up by one.
    EXPECT_EQ(veloru_ageFiles(path, ext, 3), 3);
    EXPECT_EQ(read("srv-1.log"), "newest");
    EXPECT_EQ(read("srv-3.log"), "one");
}

TEST_F(LogAgeing, NothingToDo) {
    COruUString path = U((dir / "srv.log").string()), ext = U("log");
    EXPECT_EQ(veloru_ageFiles(path, ext, 3), 0); // srv.log missing
    write("srv.log", "current");
    // A count of zero or less keeps no generations and leaves the current file where it is.
    EXPECT_EQ(veloru_ageFiles(path, ext, 0), 0);
    EXPECT_EQ(veloru_ageFiles(path, ext, -1), 0);
    EXPECT_EQ(read("srv.log"), "current");
}

TEST_F(LogAgeing, SuffixesArePaddedToTheCount) {
    write("srv.log", "a");
    COruUString path = U((dir / "srv.log").string()), ext = U("log");
    // The count 12 has two digits, so the suffix is 01 and not 1. That way names of the same
    // length sort by age.
    EXPECT_EQ(veloru_ageFiles(path, ext, 12), 1);
    EXPECT_TRUE(fs::exists(dir / "srv-01.log"));
    write("srv.log", "b");
    // Two files move now: srv-01.log becomes srv-02.log, and srv.log takes its place.
    EXPECT_EQ(veloru_ageFiles(path, ext, 12), 2);
    EXPECT_TRUE(fs::exists(dir / "srv-02.log"));

    write("plain", "p");
    COruUString plain = U((dir / "plain").string()), none;
    // Without an extension the suffix goes at the end of the name, here with three digits because
    // of the count 100.
    EXPECT_EQ(veloru_ageFiles(plain, none, 100), 1);
    EXPECT_TRUE(fs::exists(dir / "plain-001"));
    write("big.log", "b");
    COruUString big = U((dir / "big.log").string());
    // The count 12000 has five digits but the suffix only four, because the padding follows the
    // bounded count.
    EXPECT_EQ(veloru_ageFiles(big, ext, 12000), 1);
    EXPECT_TRUE(fs::exists(dir / "big-0001.log"));

    // An absurd count is bounded instead of walking two billion generations.
    write("huge.log", "h");
    COruUString huge = U((dir / "huge.log").string());
    EXPECT_EQ(veloru_ageFiles(huge, ext, 2000000000), 1);
    EXPECT_TRUE(fs::exists(dir / "huge-0001.log"));
}

} // namespace
