// The public interface from C: a C program that sees only include/zel and
// links the shared library (tests/capi/zelcapi.c, loaded here) lays the
// records out as C++ does and gets what the same calls give C++.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "zel.h"
#include "zelerror.h"

namespace {

enum { kLayoutCount = 8 };

struct CapiModule {
    void* handle = nullptr;
    void (*layout)(size_t*) = nullptr;
    int (*errorTexts)(LONG, CHAR*, WCHAR*, int*) = nullptr;
    int (*connectionErrorText)(LONG, CHAR*) = nullptr;
    void (*refusals)(int*) = nullptr;

    CapiModule() {
        // Loaded for the rest of the process: the library it links keeps
        // its process-wide state until the end, as in a program.
        handle = dlopen(ZEL_CAPI_MODULE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (handle == nullptr)
            return;
        layout = reinterpret_cast<void (*)(size_t*)>(dlsym(handle, "zelcapi_layout"));
        errorTexts = reinterpret_cast<int (*)(LONG, CHAR*, WCHAR*, int*)>(
            dlsym(handle, "zelcapi_error_texts"));
        connectionErrorText =
            reinterpret_cast<int (*)(LONG, CHAR*)>(dlsym(handle, "zelcapi_connection_error_text"));
        refusals = reinterpret_cast<void (*)(int*)>(dlsym(handle, "zelcapi_refusals"));
    }
    bool complete() const {
        return layout != nullptr && errorTexts != nullptr && connectionErrorText != nullptr &&
               refusals != nullptr;
    }
};

} // namespace

TEST(ZelPublicInterface, ACProgramSeesTheRecordsAsTheLibraryDoes) {
    CapiModule c;
    ASSERT_NE(c.handle, nullptr) << dlerror();
    ASSERT_TRUE(c.complete());
    size_t seen[kLayoutCount] = {};
    c.layout(seen);
    const size_t expected[kLayoutCount] = {sizeof(ZE_ERROR),
                                           sizeof(ZE_ERRORW),
                                           sizeof(ZE_RELEASEW),
                                           sizeof(ZE_ENVELOPE),
                                           sizeof(ZE_SQL_CONSTRUCT),
                                           sizeof(ZE_SNAPPED_POINT),
                                           offsetof(ZE_ERRORW, err_msg2),
                                           offsetof(ZE_RELEASEW, release)};
    for (int i = 0; i < kLayoutCount; i++)
        EXPECT_EQ(seen[i], expected[i]) << "layout item " << i;
    // The wire size of a release.
    EXPECT_EQ(seen[2], 212u);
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
