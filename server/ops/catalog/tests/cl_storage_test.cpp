// The client's storage-keyword calls as a program makes them: through the
// listener to a real server on the cluster, with a connection of the
// instance's administrator; what each call changes is read back from the
// instance's DBTUNE table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZelClientEnv.h"
#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "cltrace.h"
#include "zelstorage.h"

namespace clstorage {

using namespace insttest;
using zelclient::Connected;
using zelclient::connectThrough;
using zelclient::ListenerRun;
using zelclient::Road;
using zelclient::rows;

const char16_t* const kKeyword = u"CL_STORAGE";

class ClStorage : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_CLIENT_NEED_INSTANCE();
        listener_ = std::make_unique<ListenerRun>();
        conn_ = connectThrough(*listener_, Road::Tcp, u"zel", passwordOf("zel"));
        ASSERT_EQ(conn_.rc, 0);
        c = conn_.c;
        ZE_dbtune_delete_dataW(c, kKeyword, nullptr);
    }
    void TearDown() override {
        if (c != nullptr) {
            ZE_dbtune_delete_dataW(c, kKeyword, nullptr);
            ZE_connection_free(c);
        }
        listener_.reset();
    }

    // The rows of the keyword in the table: "PARAMETER|value", by name.
    static std::vector<std::string> stored() {
        std::vector<std::string> got =
            rows("SELECT parameter_name, config_string FROM zel.dbtune WHERE keyword = "
                 "'CL_STORAGE'");
        std::sort(got.begin(), got.end());
        return got;
    }

    // The names of a listing, freed.
    std::vector<std::u16string> names(int (*call)(ZE_CONNECTION, LONG*, WCHAR***),
                                      void (*free_list)(LONG, WCHAR**)) {
        LONG n = -1;
        WCHAR** list = nullptr;
        EXPECT_EQ(call(c, &n, &list), 0);
        std::vector<std::u16string> out;
        for (LONG i = 0; i < n; ++i)
            out.push_back(list[i]);
        free_list(n, list);
        return out;
    }

    static bool has(const std::vector<std::u16string>& v, const std::u16string& s) {
        for (const std::u16string& x : v)
            if (x == s)
                return true;
        return false;
    }

    // The keyword's parameters as the server lists them: "NAME=value".
    std::vector<std::string> listed(const char16_t* parameter, int* rc) {
        LONG n = -1;
        ZE_DBTUNEKEYWORD** list = nullptr;
        *rc = ZE_dbtune_get_listW(c, kKeyword, parameter, &n, &list);
        std::vector<std::string> out;
        for (LONG k = 0; k < n; ++k) {
            EXPECT_EQ(std::u16string(list[k]->name), std::u16string(kKeyword));
            for (int p = 0; p < list[k]->num_parameters; ++p) {
                const ZE_DBTUNEPARAM& q = list[k]->parameters[p];
                out.push_back(narrow(q.name) + "=" + narrow(q.value != nullptr ? q.value : u""));
            }
        }
        ZE_dbtunekeywordinfo_free_list(n, list);
        return out;
    }

    static std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

    // DEFAULTS' A_STORAGE as the table holds it.
    static std::string aStorage() {
        std::vector<std::string> r = rows("SELECT config_string FROM zel.dbtune WHERE keyword = "
                                          "'DEFAULTS' AND parameter_name = 'A_STORAGE'");
        return r.empty() ? "?" : r[0];
    }

    // One keyword record holding the parameters given as name, value pairs.
    static ZE_DBTUNEKEYWORD**
    keywordOf(const std::vector<std::pair<const char16_t*, const char16_t*>>& params) {
        ZE_DBTUNEKEYWORD** list = nullptr;
        EXPECT_EQ(ZE_dbtunekeywordinfo_create_list(1, &list), 0);
        EXPECT_EQ(ZE_dbtunekeywordinfo_set_nameW(list[0], kKeyword), 0);
        for (const auto& nv : params) {
            ZE_DBTUNEPARAM* p = nullptr;
            EXPECT_EQ(ZE_dbtuneparameterinfo_create(&p), 0);
            EXPECT_EQ(ZE_dbtuneparameterinfo_set_nameW(p, nv.first), 0);
            EXPECT_EQ(ZE_dbtuneparameterinfo_set_valueW(p, nv.second), 0);
            EXPECT_EQ(ZE_dbtunekeywordinfo_add_parameter(list[0], p), 0);
            ZE_dbtuneparameterinfo_free_list(1, &p);
            EXPECT_EQ(p, nullptr);
        }
        return list;
    }

    std::unique_ptr<ListenerRun> listener_;
    Connected conn_;
    ZE_CONNECTION c = nullptr;
};

// A keyword made on the client is stored, read back whole and by parameter,
// listed, altered again, and deleted parameter by parameter and whole.
TEST_F(ClStorage, AKeywordIsStoredListedAlteredAndDeleted) {
    // A parameter of the product's own storage: the geometry storage of the
    // Oracle instance, the statistics switch of the DB2 one.
    const bool db2 = zelproduct::onDb2();
    const char16_t* own = db2 ? u"B_RUNSTATS" : u"GEOMETRY_STORAGE";
    const char16_t* ownValue = db2 ? u"NO" : u"ST_GEOMETRY";
    const std::string ownRow = db2 ? "B_RUNSTATS|NO" : "GEOMETRY_STORAGE|ST_GEOMETRY";
    EXPECT_TRUE(has(names(ZE_dbtune_get_keyword_listW, ZE_dbtune_free_keyword_listW), u"DEFAULTS"));
    std::vector<std::u16string> params =
        names(ZE_dbtune_get_parameter_listW, ZE_dbtune_free_parameter_listW);
    EXPECT_TRUE(has(params, own));
    EXPECT_TRUE(has(params, u"B_STORAGE"));
    EXPECT_FALSE(has(names(ZE_dbtune_get_keyword_listW, ZE_dbtune_free_keyword_listW), kKeyword));

    ZE_DBTUNEKEYWORD** kw = keywordOf({{u"B_STORAGE", u"PCTFREE 20"},
                                       {u"A_STORAGE", u"PCTFREE 10"},
                                       {u"b_storage", u"PCTFREE 30"}});
    ASSERT_EQ(kw[0]->num_parameters, 2);
    ZE_DBTUNE_ERROR_INFO err;
    std::memset(&err, 0x55, sizeof err);
    ASSERT_EQ(ZE_dbtune_alterW(c, 1, kw[0], &err), 0);
    EXPECT_EQ(static_cast<unsigned char>(err.keyword[0] & 0xff), 0x55u) << "written on success";
    ZE_dbtunekeywordinfo_free_list(1, kw);

    EXPECT_EQ(stored(), (std::vector<std::string>{"A_STORAGE|PCTFREE 10", "B_STORAGE|PCTFREE 30"}));
    EXPECT_TRUE(has(names(ZE_dbtune_get_keyword_listW, ZE_dbtune_free_keyword_listW), kKeyword));
    int rc = 0;
    EXPECT_EQ(listed(nullptr, &rc),
              (std::vector<std::string>{"A_STORAGE=PCTFREE 10", "B_STORAGE=PCTFREE 30"}));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(listed(u"B_STORAGE", &rc), (std::vector<std::string>{"B_STORAGE=PCTFREE 30"}));
    EXPECT_EQ(rc, 0);

    // Altered again: one value replaced, one parameter added.
    kw = keywordOf({{u"A_STORAGE", u"PCTFREE 5"}, {own, ownValue}});
    ASSERT_EQ(ZE_dbtune_alterW(c, 1, kw[0], &err), 0);
    ZE_dbtunekeywordinfo_free_list(1, kw);
    std::vector<std::string> three{"A_STORAGE|PCTFREE 5", "B_STORAGE|PCTFREE 30", ownRow};
    std::sort(three.begin(), three.end());
    EXPECT_EQ(stored(), three);

    ASSERT_EQ(ZE_dbtune_delete_dataW(c, kKeyword, u"B_STORAGE"), 0);
    EXPECT_EQ(stored(), (std::vector<std::string>{"A_STORAGE|PCTFREE 5", ownRow}));
    ASSERT_EQ(ZE_dbtune_delete_dataW(c, kKeyword, nullptr), 0);
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(has(names(ZE_dbtune_get_keyword_listW, ZE_dbtune_free_keyword_listW), kKeyword));
}

// A parameter the instance does not know is refused; the error record names
// the keyword, the parameter and the value, and nothing of the keyword is
// stored.
TEST_F(ClStorage, ARefusedAlterationNamesWhatFailed) {
    ZE_DBTUNEKEYWORD** kw = keywordOf({{u"A_STORAGE", u"PCTFREE 10"}, {u"NO_SUCH_PARAM", u"7"}});
    ZE_DBTUNE_ERROR_INFO err;
    std::memset(&err, 0, sizeof err);
    int rc = ZE_dbtune_alterW(c, 1, kw[0], &err);
    ZE_dbtunekeywordinfo_free_list(1, kw);
    EXPECT_LT(rc, 0);
    EXPECT_EQ(std::u16string(err.keyword), std::u16string(kKeyword));
    EXPECT_EQ(std::u16string(err.parameter_name), u"NO_SUCH_PARAM");
    EXPECT_EQ(std::u16string(err.config_string), u"7");
    EXPECT_TRUE(stored().empty());
}

// Argument errors and the release gate: each its code, nothing changed.
TEST_F(ClStorage, EveryRefusalGivesItsCode) {
    LONG n = 0;
    ZE_DBTUNEKEYWORD** list = nullptr;
    WCHAR** got = nullptr;
    ZE_DBTUNEKEYWORD one;
    std::memset(&one, 0, sizeof one);
    ZE_DBTUNE_ERROR_INFO err;
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
    };
    const Case cases[] = {
        {"list: null list", [&] { return ZE_dbtune_get_listW(c, nullptr, nullptr, &n, nullptr); },
         -412},
        {"list: null count",
         [&] { return ZE_dbtune_get_listW(c, nullptr, nullptr, nullptr, &list); }, -65},
        {"list: parameter without keyword",
         [&] { return ZE_dbtune_get_listW(c, nullptr, u"A_STORAGE", &n, &list); }, -65},
        {"list: null connection",
         [&] { return ZE_dbtune_get_listW(nullptr, nullptr, nullptr, &n, &list); }, -92},
        {"alter: null records", [&] { return ZE_dbtune_alterW(c, 1, nullptr, &err); }, -412},
        {"alter: count 0", [&] { return ZE_dbtune_alterW(c, 0, &one, nullptr); }, 0},
        {"alter: null error record", [&] { return ZE_dbtune_alterW(c, 1, &one, nullptr); }, -65},
        {"keywords: null count", [&] { return ZE_dbtune_get_keyword_listW(c, nullptr, &got); },
         -65},
        {"keywords: null list", [&] { return ZE_dbtune_get_keyword_listW(c, &n, nullptr); }, -65},
        {"parameters: null list", [&] { return ZE_dbtune_get_parameter_listW(c, &n, nullptr); },
         -65},
        {"delete: null keyword", [&] { return ZE_dbtune_delete_dataW(c, nullptr, nullptr); }, -65},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.call(), k.code);
    }
    // A server before release 92000 is not asked.
    const LONG release = c->server_release.release;
    c->server_release.release = 91999;
    EXPECT_EQ(ZE_dbtune_get_keyword_listW(c, &n, &got), -88);
    EXPECT_EQ(ZE_dbtune_get_listW(c, nullptr, nullptr, &n, &list), -88);
    EXPECT_EQ(ZE_dbtune_delete_dataW(c, u"DEFAULTS", nullptr), -88);
    c->server_release.release = release;
    // The connection still answers.
    EXPECT_TRUE(has(names(ZE_dbtune_get_keyword_listW, ZE_dbtune_free_keyword_listW), u"DEFAULTS"));
}

// The narrow forms: a keyword made through narrow record setters and a
// narrow alteration is stored; the narrow listings hold the names the wide
// ones do, as separate texts their free calls release; the narrow keyword
// read back by name and parameter; a refused alteration's record names what
// failed and a stored one leaves it empty; the narrow delete; a keyword
// file written and read by narrow names; the narrow refusals.
TEST_F(ClStorage, NarrowCallsDoWhatTheWideOnesDo) {
    ZE_DBTUNEKEYWORD** kw = nullptr;
    ASSERT_EQ(ZE_dbtunekeywordinfo_create_list(1, &kw), 0);
    ASSERT_EQ(ZE_dbtunekeywordinfo_set_name(kw[0], "CL_STORAGE"), 0);
    for (const auto& nv : {std::pair<const char*, const char*>{"A_STORAGE", "PCTFREE 10"},
                           {"B_STORAGE", "PCTFREE 30"}}) {
        ZE_DBTUNEPARAM* p = nullptr;
        ASSERT_EQ(ZE_dbtuneparameterinfo_create(&p), 0);
        ASSERT_EQ(ZE_dbtuneparameterinfo_set_name(p, nv.first), 0);
        ASSERT_EQ(ZE_dbtuneparameterinfo_set_value(p, nv.second), 0);
        CHAR name[32], value[64];
        ASSERT_EQ(ZE_dbtuneparameterinfo_get_name(p, name), 0);
        ASSERT_EQ(ZE_dbtuneparameterinfo_get_value(p, value), 0);
        EXPECT_EQ(std::string(name) + "=" + value, std::string(nv.first) + "=" + nv.second);
        ASSERT_EQ(ZE_dbtunekeywordinfo_add_parameter(kw[0], p), 0);
        ZE_dbtuneparameterinfo_free_list(1, &p);
    }
    CHAR kwName[32];
    ASSERT_EQ(ZE_dbtunekeywordinfo_get_name(kw[0], kwName), 0);
    EXPECT_STREQ(kwName, "CL_STORAGE");
    ZE_DBTUNE_ERROR_INFOA err;
    std::memset(&err, 0x55, sizeof err);
    ASSERT_EQ(ZE_dbtune_alter(c, 1, kw[0], &err), 0);
    EXPECT_STREQ(err.keyword, "");
    EXPECT_STREQ(err.parameter_name, "");
    EXPECT_STREQ(err.config_string, "");
    EXPECT_EQ(stored(), (std::vector<std::string>{"A_STORAGE|PCTFREE 10", "B_STORAGE|PCTFREE 30"}));

    // A keyword file written and read again by narrow names.
    ZelTestDir dir;
    const std::string file = dir.file("keywords.txt");
    ASSERT_EQ(ZE_dbtuneinfo_write_file(1, kw[0], file.c_str()), 0);
    ZE_dbtunekeywordinfo_free_list(1, kw);
    LONG n = 0;
    ZE_DBTUNEKEYWORD** back = nullptr;
    ASSERT_EQ(ZE_dbtuneinfo_read_file(file.c_str(), nullptr, &n, &back), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(std::u16string(back[0]->name), std::u16string(kKeyword));
    EXPECT_EQ(back[0]->num_parameters, 2);
    ZE_dbtunekeywordinfo_free_list(n, back);
    ASSERT_EQ(ZE_dbtuneinfo_read_file(file.c_str(), "NOT_THERE", &n, &back), 0);
    EXPECT_EQ(n, 0);

    // The listings, narrow against wide.
    struct Listing {
        int (*wide)(ZE_CONNECTION, LONG*, WCHAR***);
        void (*wide_free)(LONG, WCHAR**);
        int (*narrow)(ZE_CONNECTION, LONG*, CHAR***);
        void (*narrow_free)(LONG, CHAR**);
    };
    const Listing listings[] = {
        {ZE_dbtune_get_keyword_listW, ZE_dbtune_free_keyword_listW, ZE_dbtune_get_keyword_list,
         ZE_dbtune_free_keyword_list},
        {ZE_dbtune_get_parameter_listW, ZE_dbtune_free_parameter_listW,
         ZE_dbtune_get_parameter_list, ZE_dbtune_free_parameter_list},
    };
    for (const Listing& l : listings) {
        std::vector<std::u16string> want = names(l.wide, l.wide_free);
        LONG count = -1;
        CHAR** list = nullptr;
        ASSERT_EQ(l.narrow(c, &count, &list), 0);
        std::vector<std::u16string> got;
        for (LONG i = 0; i < count; ++i)
            got.push_back(std::u16string(list[i], list[i] + std::strlen(list[i])));
        l.narrow_free(count, list);
        EXPECT_EQ(got, want);
        EXPECT_FALSE(want.empty());
    }

    LONG count = -1;
    ZE_DBTUNEKEYWORD** list = nullptr;
    ASSERT_EQ(ZE_dbtune_get_list(c, "CL_STORAGE", "B_STORAGE", &count, &list), 0);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(list[0]->num_parameters, 1);
    CHAR value[64];
    ASSERT_EQ(ZE_dbtuneparameterinfo_get_value(&list[0]->parameters[0], value), 0);
    EXPECT_STREQ(value, "PCTFREE 30");
    ZE_dbtunekeywordinfo_free_list(count, list);

    // A refused alteration names what failed in the narrow record.
    kw = keywordOf({{u"NO_SUCH_PARAM", u"7"}});
    EXPECT_LT(ZE_dbtune_alter(c, 1, kw[0], &err), 0);
    ZE_dbtunekeywordinfo_free_list(1, kw);
    EXPECT_STREQ(err.keyword, "CL_STORAGE");
    EXPECT_STREQ(err.parameter_name, "NO_SUCH_PARAM");
    EXPECT_STREQ(err.config_string, "7");

    ASSERT_EQ(ZE_dbtune_delete_data(c, "CL_STORAGE", "A_STORAGE"), 0);
    EXPECT_EQ(stored(), (std::vector<std::string>{"B_STORAGE|PCTFREE 30"}));
    ASSERT_EQ(ZE_dbtune_delete_data(c, "CL_STORAGE", nullptr), 0);
    EXPECT_TRUE(stored().empty());

    // Refusals of the narrow calls themselves, the keyword lists' kept as
    // the connection's last error.
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
    };
    const Case cases[] = {
        {"alter: null error record", [&] { return ZE_dbtune_alter(c, 1, nullptr, nullptr); }, -65},
        {"keywords: null list", [&] { return ZE_dbtune_get_keyword_list(c, &count, nullptr); },
         -65},
        {"parameters: null list", [&] { return ZE_dbtune_get_parameter_list(c, &count, nullptr); },
         -65},
        {"delete: null keyword", [&] { return ZE_dbtune_delete_data(c, nullptr, nullptr); }, -65},
        {"delete: no connection", [&] { return ZE_dbtune_delete_data(nullptr, "X", nullptr); },
         -92},
        {"list: no connection",
         [&] { return ZE_dbtune_get_list(nullptr, nullptr, nullptr, &count, &list); }, -92},
        {"parameter name of none", [&] { return ZE_dbtuneparameterinfo_get_name(nullptr, value); },
         -411},
        {"parameter value of none",
         [&] { return ZE_dbtuneparameterinfo_get_value(nullptr, value); }, -411},
        {"keyword name of none", [&] { return ZE_dbtunekeywordinfo_get_name(nullptr, value); },
         -412},
        {"read: null file", [&] { return ZE_dbtuneinfo_read_file(nullptr, nullptr, &n, &back); },
         -65},
        {"write: null file", [&] { return ZE_dbtuneinfo_write_file(0, nullptr, nullptr); }, -65},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.call(), k.code);
    }
    EXPECT_EQ(ZE_dbtune_get_keyword_list(c, &count, nullptr), -65);
    ZE_ERROR last{};
    ASSERT_EQ(ZE_connection_get_ext_error(c, &last), 0);
    EXPECT_EQ(last.zel_error, -65);
}

// The storage calls traced line by line: a listing's names each on an
// "Output Value:" line under the plain name, and the keyword list's records.
TEST_F(ClStorage, StorageCallsAreTracedLineByLine) {
    ZelTestDir dir;
    ASSERT_EQ(ZE_trace_on((dir.path() + "/storage").c_str(), "CV"), 0);
    LONG keywords = 0;
    WCHAR** kws = nullptr;
    ASSERT_EQ(ZE_dbtune_get_keyword_listW(c, &keywords, &kws), 0);
    ZE_dbtune_free_keyword_listW(keywords, kws);
    LONG n = 0;
    ZE_DBTUNEKEYWORD** list = nullptr;
    ASSERT_EQ(ZE_dbtune_get_listW(c, u"DEFAULTS", u"A_STORAGE", &n, &list), 0);
    ZE_dbtunekeywordinfo_free_list(n, list);
    EXPECT_EQ(ZE_dbtune_get_listW(c, nullptr, nullptr, &n, nullptr), -412);
    ZE_trace_off();

    const std::vector<ZtCall> calls = ztCalls(ztFile(dir.path() + "/storage.001"));
    std::vector<std::string> called;
    for (const ZtCall& k : calls)
        called.push_back(k.name);
    ASSERT_EQ(called,
              (std::vector<std::string>{"ZE_dbtune_get_keyword_list", "ZE_dbtune_free_keyword_list",
                                        "ZE_dbtune_get_list", "ZE_dbtunekeywordinfo_free_list",
                                        "ZE_dbtune_get_list"}));
    const std::string handle = ztLine("Input Address:", "ZE_CONNECTION handle ADDR");
    auto in = [](const std::string& rest) { return ztLine("Input Value:", rest); };
    auto out = [](const std::string& rest) { return ztLine("Output Value:", rest); };
    const std::string& kwLines = calls[0].lines;
    EXPECT_EQ(kwLines.rfind(handle + ztLine("Input Address:", "LONG keyword_count ADDR") +
                                ztLine("Output Address:", "ZE_CONNECTION handle ADDR") +
                                out("LONG keyword_count " + std::to_string(keywords)),
                            0),
              0u)
        << kwLines;
    EXPECT_NE(kwLines.find(out("STRING keywords 'DEFAULTS'")), std::string::npos) << kwLines;
    EXPECT_EQ(
        calls[2].lines,
        handle + ztLine("Input Address:", "LONG keyword_count ADDR") +
            in("STRING keyword 'DEFAULTS'") + in("STRING parameter 'A_STORAGE'") +
            ztLine("Input Address:", "ZE_DBTUNEKEYWORD keywordInfoList ADDR") +
            out("LONG keyword_count 1") + out("ZE_DBTUNEKEYWORD keywordInfoList") +
            ztField(15, 20, "keyword:", "DEFAULTS") + out("ZE_DBTUNEPARAM paramInfoList") +
            ztField(15, 13, "parameter:", "A_STORAGE") +
            // An empty value (DB2's DEFAULTS keep none) reaches the
            // client as no text, which the trace does not print.
            (aStorage().empty() ? std::string() : ztField(15, 17, "config string:", aStorage())) +
            "Return:                 0 \n");
    EXPECT_NE(calls[4].lines.find(out("ZE_DBTUNEKEYWORD keywordInfoList NULL")), std::string::npos)
        << calls[4].lines;
    EXPECT_NE(calls[4].lines.find("Return:                 -412"), std::string::npos);
}

} // namespace clstorage
