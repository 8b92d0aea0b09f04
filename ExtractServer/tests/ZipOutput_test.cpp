// The archive's names and its life: generated names with their counter and
// random part, names and URLs a request gives, the private directory, the
// archive built there, its publication (never over another file) and the
// expiry of old archives.

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "COruUStringArray.h"
#include "ExtractTestKit.h"
#include "HostTestKit.h"
#include "OruTestText.h"
#include "ZipOutput.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {

std::string zoTestMachine() {
    COruUString name;
    getCompName(name);
    return ZipOutput::plainPart(name, 48);
}

} // namespace

TEST(ZipOutput, GeneratedNames) {
    hosttest::TempDir dir;
    ZipOutput out;
    // The constructor's name took counter value 0.
    EXPECT_EQ(out.getCounter(), 1);
    out.setService(U("roads"));
    out.setDir(ustr(dir.path()));
    out.setBaseUrl(U("http://maps/out"));
    const char* key = nullptr;
    ASSERT_TRUE(out.makeTempDir(key));
    const std::string archive = utf8(out.getName());
    const std::string base = utf8(out.getBaseName());
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "_%d_%lu_1_", getProcessID(), getThreadID());
    const std::string prefix = "roads_" + zoTestMachine() + numbers;
    EXPECT_EQ(base.rfind(prefix, 0), 0u) << base;
    // Sixteen hexadecimal digits nobody can guess before the answer.
    EXPECT_EQ(base.size(), prefix.size() + 16) << base;
    EXPECT_EQ(archive, dir.file(base + ".zip"));
    EXPECT_EQ(utf8(out.getUrl()), "http://maps/out/" + base + ".zip");
    EXPECT_TRUE(ZipOutput::isGeneratedName(base + ".zip", "roads", ".zip"));
    // The private directory is the object's own, not the published one.
    const std::string temp = utf8(out.getTempName());
    EXPECT_EQ(extest::permissions(temp), 0700);
    EXPECT_NE(temp.rfind(dir.path(), 0), 0u) << temp;
    EXPECT_EQ(utf8(out.getTempName()), temp);

    // The next request: a new number and a new random part.
    ASSERT_TRUE(out.makeTempDir(key));
    EXPECT_FALSE(extest::fileExists(temp));
    EXPECT_NE(utf8(out.getBaseName()), base);
    EXPECT_EQ(out.getCounter(), 3);
    out.removeTempDir();

    // Without a service the name begins with "_"; the counter goes round
    // after 999999.
    ZipOutput anonymous;
    anonymous.setDir(ustr(dir.path()));
    anonymous.setCounter(999999);
    ASSERT_TRUE(anonymous.makeTempDir(key));
    EXPECT_EQ(utf8(anonymous.getBaseName()).rfind("_" + zoTestMachine() + "_", 0), 0u);
    EXPECT_NE(utf8(anonymous.getBaseName()).find("_999999_"), std::string::npos);
    EXPECT_EQ(anonymous.getCounter(), 0);
    anonymous.removeTempDir();

    // A copy keeps the settings, not the counter or the private directory.
    ZipOutput copy(out);
    EXPECT_EQ(copy.getCounter(), 0);
    EXPECT_TRUE(copy.getTempName().isEmpty());
    EXPECT_EQ(utf8(copy.getDir()), utf8(out.getDir()));
}

TEST(ZipOutput, GivenNamesAndTypes) {
    struct Case {
        const char* name;
        const char* url;
        const char* file; // in the directory
        const char* outUrl;
    } cases[] = {
        {"mine", "http://x/dl/mine", "mine.zip", "http://x/dl/mine.zip"},
        {"mine.dat", "http://x/dl/mine.tar.gz", "mine.zip", "http://x/dl/mine.tar.zip"},
        // Only the last component of a path is kept, its point in a
        // directory part left alone.
        {"/some.dir/a", "http://host.example/a", "a.zip", "http://host.example/a.zip"},
        {"..\\..\\b.zip", "http://host.example", "b.zip", "http://host.example.zip"},
        {"..", "http://x/y", "extract.zip", "http://x/y.zip"},
    };
    hosttest::TempDir dir;
    for (const Case& c : cases) {
        ZipOutput out;
        out.setDir(ustr(dir.path()));
        out.setName(U(c.name));
        out.setUrl(U(c.url));
        EXPECT_EQ(utf8(out.getName()), dir.file(c.file)) << c.name;
        EXPECT_EQ(utf8(out.getUrl()), c.outUrl) << c.url;
    }
    ZipOutput typed;
    typed.setDir(ustr(dir.path()));
    typed.setName(U("t"));
    struct Type {
        int type;
        const char* ext;
    } types[] = {{0, ".tar"}, {2, ".tar.Z"}, {3, ".tar.gz"}, {7, ".tar.gz"}, {1, ".zip"}};
    for (const Type& t : types) {
        typed.setType(t.type);
        EXPECT_EQ(utf8(typed.getExtension()), t.ext) << t.type;
    }
    EXPECT_EQ(utf8(typed.getName()), dir.file("t.zip"));
}

TEST(ZipOutput, FileNamesOfOneRequest) {
    ZipOutput out;
    struct Case {
        const char* wanted;
        const char* claimed;
    } cases[] = {{"roads", "roads"}, {"ROADS", "ROADS_1"}, {"roads", "roads_2"}, {"../x", "___x"},
                 {"", "layer"},      {"..", "layer_1"},    {"a b/c", "a_b_c"}};
    for (const Case& c : cases)
        EXPECT_EQ(utf8(out.claimFileName(U(c.wanted))), c.claimed) << c.wanted;
    // Before the private directory exists there is no place to write.
    COruUString path(u"x");
    out.getFullTempName(U("roads"), path);
    EXPECT_TRUE(path.isEmpty());
}

TEST(ZipOutput, BuildPublishAndExpire) {
    hosttest::TempDir dir, temp;
    ZipOutput out;
    out.setTempRoot(ustr(temp.path()));
    out.setService(U("svc"));
    out.setDir(ustr(dir.path()));
    out.setBaseUrl(U("http://h"));
    const char* key = nullptr;
    ASSERT_TRUE(out.makeTempDir(key));
    COruUStringArray files;
    for (const char* name : {"a.shp", "a.dbf"}) {
        COruUString path;
        out.getFullTempName(U(name), path);
        FILE* f = std::fopen(utf8(path).c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs(name, f);
        std::fclose(f);
        files.add(path);
    }
    ASSERT_EQ(out.compress(files), 1);
    // The listed files are gone, the archive waits in the private directory.
    EXPECT_EQ(extest::listDir(utf8(out.getTempName())), (std::vector<std::string>{"archive.zip"}));
    EXPECT_TRUE(extest::listDir(dir.path()).empty());
    ASSERT_EQ(out.publish(key), 1) << (key ? key : "");
    const std::string published = utf8(out.getName());
    std::string report;
    EXPECT_EQ(extest::unzipTest(published, report), 0) << report;
    EXPECT_EQ(extest::zipEntries(published), (std::vector<std::string>{"a.dbf", "a.shp"}));
    out.removeTempDir();
    EXPECT_TRUE(extest::listDir(temp.path()).empty());

    // A given name is never published over a file that is there.
    dir.write("taken.zip", "someone else's");
    ZipOutput named;
    named.setTempRoot(ustr(temp.path()));
    named.setDir(ustr(dir.path()));
    named.setName(U("taken"));
    ASSERT_TRUE(named.makeTempDir(key));
    COruUStringArray one;
    COruUString path;
    named.getFullTempName(U("b.shp"), path);
    extest::runProgram({"touch", utf8(path)}, report);
    one.add(path);
    ASSERT_EQ(named.compress(one), 1);
    key = nullptr;
    EXPECT_EQ(named.publish(key), 0);
    EXPECT_STREQ(key, "msgARCHIVEEXISTS");
    EXPECT_EQ(extest::readFile(dir.file("taken.zip")), "someone else's");
    named.removeTempDir();

    // Expiry: only generated names of this service whose time has run out.
    out.setLifetime(60);
    dir.write("svc_other_1_2_3_0123456789abcdef.zip", "old, foreign host but this service");
    dir.write("svcx_m_1_2_3_0123456789abcdef.zip", "another service");
    dir.write("notes.zip", "not generated");
    const time_t old = time(nullptr) - 3600;
    struct utimbuf times = {old, old};
    for (const std::string& f :
         {published, dir.file("svc_other_1_2_3_0123456789abcdef.zip"),
          dir.file("svcx_m_1_2_3_0123456789abcdef.zip"), dir.file("notes.zip")})
        ASSERT_EQ(utime(f.c_str(), &times), 0);
    EXPECT_EQ(out.expireOld(long(time(nullptr))), 2);
    EXPECT_EQ(
        extest::listDir(dir.path()),
        (std::vector<std::string>{"notes.zip", "svcx_m_1_2_3_0123456789abcdef.zip", "taken.zip"}));
    // Lifetime 0: kept for ever.
    out.setLifetime(0);
    EXPECT_EQ(out.expireOld(long(time(nullptr)) + 100000), 0);
}

TEST(ZipOutput, GeneratedNameRecognition) {
    struct Case {
        const char* file;
        const char* service;
        bool generated;
    } cases[] = {
        {"svc_host_12_34_5_0123456789abcdef.zip", "svc", true},
        {"svc_a_b_12_34_5_0123456789abcdef.zip", "svc", true},
        {"svc_host_12_34_5_0123456789abcdef.tar", "svc", false},
        {"svc_host_12_34_5_0123456789ABCDEF.zip", "svc", false},
        {"svc_host_12_34_5_0123456789abcde.zip", "svc", false},
        {"svc_host_12_x4_5_0123456789abcdef.zip", "svc", false},
        {"other_host_12_34_5_0123456789abcdef.zip", "svc", false},
        {"_host_12_34_5_0123456789abcdef.zip", "", true},
        {".zip", "svc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZipOutput::isGeneratedName(c.file, c.service, ".zip"), c.generated) << c.file;
}

TEST(ZipOutput, PrivateDirectoryNeverInsideThePublishedOne) {
    hosttest::TempDir dir;
    mkdir(dir.file("inner").c_str(), 0700);
    ZipOutput out;
    out.setDir(ustr(dir.path()));
    out.setTempRoot(ustr(dir.file("inner")));
    const char* key = nullptr;
    EXPECT_FALSE(out.makeTempDir(key));
    EXPECT_STREQ(key, "msgCANNOTCREATEDIR");
    EXPECT_TRUE(out.getTempName().isEmpty());
    EXPECT_TRUE(extest::listDir(dir.file("inner")).empty());
    // Nor the published directory itself.
    out.setTempRoot(ustr(dir.path()));
    EXPECT_FALSE(out.makeTempDir(key));
    // A missing directory cannot take archives.
    out.setDir(U("/nonexistent/dir"));
    EXPECT_EQ(out.checkPath(), 0);
    out.setDir(ustr(dir.path()));
    EXPECT_EQ(out.checkPath(), 1);
}
