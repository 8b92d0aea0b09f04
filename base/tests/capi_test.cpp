// The public interface from C: a C program that sees only include/zel and
// links the shared library (tests/capi/zelcapi.c, loaded here) lays the
// records out as C++ does and gets what the same calls give C++.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZelTestDir.h"
#include "zel.h"
#include "zelerror.h"

namespace {

enum { kLayoutCount = 39, kAreaRefusals = 19 };

struct CapiModule {
    void* handle = nullptr;
    size_t (*layout)(size_t*, size_t) = nullptr;
    int (*errorTexts)(LONG, CHAR*, WCHAR*, int*) = nullptr;
    int (*connectionErrorText)(LONG, CHAR*) = nullptr;
    void (*refusals)(int*) = nullptr;
    void (*areaRefusals)(int*) = nullptr;
    int (*layergrid)(const ZE_ENVELOPE*, int, LFLOAT, LFLOAT*) = nullptr;
    int (*dbtuneFile)(const WCHAR*, const WCHAR*, LONG*) = nullptr;
    int (*loginfo)(const CHAR*, CHAR*, LONG*, int*) = nullptr;

    CapiModule() {
        // Loaded for the rest of the process: the library it links keeps
        // its process-wide state until the end, as in a program.
        handle = dlopen(ZEL_CAPI_MODULE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (handle == nullptr)
            return;
        layout = reinterpret_cast<size_t (*)(size_t*, size_t)>(dlsym(handle, "zelcapi_layout"));
        errorTexts = reinterpret_cast<int (*)(LONG, CHAR*, WCHAR*, int*)>(
            dlsym(handle, "zelcapi_error_texts"));
        connectionErrorText =
            reinterpret_cast<int (*)(LONG, CHAR*)>(dlsym(handle, "zelcapi_connection_error_text"));
        refusals = reinterpret_cast<void (*)(int*)>(dlsym(handle, "zelcapi_refusals"));
        areaRefusals = reinterpret_cast<void (*)(int*)>(dlsym(handle, "zelcapi_area_refusals"));
        layergrid = reinterpret_cast<int (*)(const ZE_ENVELOPE*, int, LFLOAT, LFLOAT*)>(
            dlsym(handle, "zelcapi_layergrid"));
        dbtuneFile = reinterpret_cast<int (*)(const WCHAR*, const WCHAR*, LONG*)>(
            dlsym(handle, "zelcapi_dbtune_file"));
        loginfo = reinterpret_cast<int (*)(const CHAR*, CHAR*, LONG*, int*)>(
            dlsym(handle, "zelcapi_loginfo"));
    }
    bool complete() const {
        return layout != nullptr && errorTexts != nullptr && connectionErrorText != nullptr &&
               refusals != nullptr && areaRefusals != nullptr && layergrid != nullptr &&
               dbtuneFile != nullptr && loginfo != nullptr;
    }
};

} // namespace

TEST(ZelPublicInterface, ACProgramSeesTheRecordsAsTheLibraryDoes) {
    CapiModule c;
    ASSERT_NE(c.handle, nullptr) << dlerror();
    ASSERT_TRUE(c.complete());
    size_t seen[kLayoutCount] = {};
    ASSERT_EQ(c.layout(seen, kLayoutCount), static_cast<size_t>(kLayoutCount));
    const size_t expected[] = {
#define ZELCAPI_ITEM(expression) expression,
#include "capi/zelcapi_layout.inc"
#undef ZELCAPI_ITEM
    };
    static_assert(sizeof expected / sizeof expected[0] == kLayoutCount, "one list");
    for (int i = 0; i < kLayoutCount; i++)
        EXPECT_EQ(seen[i], expected[i]) << "layout item " << i;
    // The wire size of a release; the narrow timestamp's 164 bytes; the
    // narrow column definition's 52.
    EXPECT_EQ(seen[2], 212u);
    EXPECT_EQ(seen[12], 164u);
    EXPECT_EQ(seen[23], 52u);
}

TEST(ZelPublicInterface, ACProgramGetsTheTextsAndCodesOfTheEntries) {
    CapiModule c;
    ASSERT_NE(c.handle, nullptr) << dlerror();
    ASSERT_TRUE(c.complete());
    struct Case {
        LONG code;
        int result; // of both forms
    };
    const Case cases[] = {
        {ZE_INVALID_POINTER, ZE_SUCCESS},
        {ZE_NET_FAILURE, ZE_SUCCESS},
        {ZE_NO_LOCALIZED_MESSAGES, ZE_SUCCESS},
        {-998, ZE_INVALID_PARAM_VALUE}, // no text
        {5, ZE_INVALID_PARAM_VALUE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        CHAR text[ZE_ERR_MSG1_LEN] = {};
        WCHAR wide[ZE_ERR_MSG1_LEN] = {};
        int wideResult = 1;
        EXPECT_EQ(c.errorTexts(k.code, text, wide, &wideResult), k.result);
        EXPECT_EQ(wideResult, k.result);
        CHAR mine[ZE_ERR_MSG1_LEN] = {};
        WCHAR mineWide[ZE_ERR_MSG1_LEN] = {};
        EXPECT_EQ(ZE_error_get_string(k.code, mine), k.result);
        EXPECT_EQ(ZE_error_get_stringW(k.code, mineWide), k.result);
        EXPECT_STREQ(text, mine);
        EXPECT_EQ(std::u16string(wide), std::u16string(mineWide));
        if (k.result == ZE_SUCCESS) {
            EXPECT_NE(text[0], 0);
            CHAR throughConnection[ZE_ERR_MSG1_LEN] = {};
            EXPECT_EQ(c.connectionErrorText(k.code, throughConnection), ZE_SUCCESS);
            EXPECT_STREQ(throughConnection, mine);
        }
    }
    int refused[7] = {1, 1, 1, 1, 1, 1, 1};
    c.refusals(refused);
    // Nothing is connected in the C program's library.
    EXPECT_EQ(refused[0], ZE_NOT_STARTED);
    EXPECT_EQ(refused[1], ZE_NOT_STARTED);
    EXPECT_EQ(refused[2], ZE_INVALID_CONNECTION);
    EXPECT_EQ(refused[3], ZE_INVALID_CONNECTION);
    EXPECT_EQ(refused[4], ZE_INVALID_CONNECTION);
    EXPECT_EQ(refused[5], -216); // the trace is off
    EXPECT_EQ(refused[6], ZE_NOT_STARTED);
}

TEST(ZelPublicInterface, ACProgramReachesTheEntriesOfEachArea) {
    CapiModule c;
    ASSERT_NE(c.handle, nullptr) << dlerror();
    ASSERT_TRUE(c.complete());
    int refused[kAreaRefusals];
    for (int& r : refused)
        r = 1;
    c.areaRefusals(refused);
    // Nothing is connected in the C program's library: the description
    // records refuse to be made, the server calls refuse a null connection.
    const int expected[kAreaRefusals] = {
        ZE_NOT_STARTED,         // ZE_reginfo_create
        ZE_NOT_STARTED,         // ZE_reginfo_get_application_id
        ZE_INVALID_CONNECTION,  // ZE_registration_get_difference_list
        ZE_INVALID_CONNECTION,  // ZE_registration_get_info (narrow)
        ZE_NOT_STARTED,         // ZE_dbtunekeywordinfo_create_list
        ZE_NOT_STARTED,         // ZE_dbtuneparameterinfo_create
        ZE_INVALID_CONNECTION,  // ZE_vlbtable_get_timestamp (narrow)
        ZE_NOT_STARTED,         // ZE_transforminfo_create
        ZE_INVALID_CONNECTION,  // ZE_log_close
        ZE_INVALID_CONNECTION,  // ZE_log_open (narrow)
        ZE_NOT_STARTED,         // ZE_layerinfo_create
        ZE_INVALID_CONNECTION,  // ZE_layer_get_info (narrow)
        ZE_INVALID_CONNECTION,  // ZE_layer_get_statistics (narrow)
        ZE_NOT_STARTED,         // ZE_columninfo_create
        ZE_INVALID_CONNECTION,  // ZE_table_describe (narrow)
        ZE_NOT_STARTED,         // ZE_queryinfo_create
        ZE_NOT_STARTED,         // ZE_locatorinfo_create
        ZE_INVALID_CONNECTION,  // ZE_stream_create
        ZE_INVALID_CONNECTION}; // ZE_connection_get_stream_spec
    for (int i = 0; i < kAreaRefusals; i++)
        EXPECT_EQ(refused[i], expected[i]) << "call " << i;

    // The layer-grid estimator proposes from C the sizes it proposes here.
    struct Grid {
        LFLOAT units;
        std::vector<LFLOAT> widths; // square envelopes of these widths
    };
    const Grid grids[] = {
        {1000.0, {1.0, 2.0, 5.0, 10.0}},
        {1.0, {1.0, 2.0, 3.0}},
        {100.0, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 400.0, 9000.0}},
        {10.0, {}},
    };
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.units);
        std::vector<ZE_ENVELOPE> envelopes;
        for (LFLOAT w : g.widths)
            envelopes.push_back(ZE_ENVELOPE{100.0, 200.0, 100.0 + w, 200.0 + w});
        LFLOAT fromC[3] = {-1, -1, -1};
        int rcC = c.layergrid(envelopes.data(), static_cast<int>(envelopes.size()), g.units, fromC);
        ZE_LAYERGRID grid = nullptr;
        ASSERT_EQ(ZE_layergrid_create(&grid, g.units), ZE_SUCCESS);
        for (const ZE_ENVELOPE& e : envelopes)
            ASSERT_EQ(ZE_layergrid_apply_envelope(grid, &e), ZE_SUCCESS);
        LFLOAT mine[3] = {-2, -2, -2};
        int rc = ZE_layergrid_get_grid_sizes(grid, &mine[0], &mine[1], &mine[2]);
        ZE_layergrid_free(grid);
        EXPECT_EQ(rcC, rc);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(fromC[i], mine[i]) << "level " << i;
        if (!g.widths.empty()) {
            EXPECT_GT(fromC[0], 0.0);
        }
    }

    // A storage-keyword file read from C: every keyword, one named (case
    // ignored), one missing, and a file that does not exist.
    ZelTestDir dir;
    std::string path = dir.write("storage-keywords.txt", "##DEFAULTS\n"
                                                         "A_STORAGE \"PCTFREE 10\"\n"
                                                         "END\n"
                                                         "##ROADS\n"
                                                         "B_STORAGE \"PCTFREE 30\"\n"
                                                         "GRID_SIZE 1000\n"
                                                         "END\n");
    std::u16string file(path.begin(), path.end());
    struct Read {
        const char16_t* file;
        const char16_t* keyword;
        int result;
        LONG count;
    };
    const Read reads[] = {
        {file.c_str(), nullptr, ZE_SUCCESS, 2},
        {file.c_str(), u"roads", ZE_SUCCESS, 1},
        {file.c_str(), u"RIVERS", ZE_SUCCESS, 0},
        {u"/nonexistent/storage-keywords.txt", nullptr, ZE_DBTUNE_FILE, 0},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(std::string(r.keyword != nullptr ? "keyword" : "all"));
        LONG count = -1;
        EXPECT_EQ(c.dbtuneFile(r.file, r.keyword, &count), r.result);
        EXPECT_EQ(count, r.count);
        LONG mine = -1;
        ZE_DBTUNEKEYWORD** list = nullptr;
        EXPECT_EQ(ZE_dbtuneinfo_read_fileW(r.file, r.keyword, &mine, &list), r.result);
        EXPECT_EQ(mine, count);
        if (r.result == ZE_SUCCESS)
            ZE_dbtunekeywordinfo_free_list(mine, list);
    }

    // A log-file description needs no connection: made, named and made
    // persistent from C, it reads back as the library keeps it.
    CHAR back[ZE_LOGFILE_NAME_UNITS] = {};
    LONG deleteMode = -1;
    int persistent = -1;
    EXPECT_EQ(c.loginfo("PARCELS_LOG", back, &deleteMode, &persistent), ZE_SUCCESS);
    EXPECT_STREQ(back, "PARCELS_LOG");
    EXPECT_EQ(deleteMode, 1);
    EXPECT_EQ(persistent, 1);
}
