/*
 * Looks up error texts by code in the narrow and the 16-bit form from one table, including codes
 * that have no text.
 */
#include <gtest/gtest.h>

#include <string>

#include "zelerror.h"

TEST(ZelError, FixedTexts) {
    struct Case {
        int code;
        int rc;
        const char* text;
    } cases[] = {
        {0, 0, "Success"},
        {-4, 0, "Stream finished"},
        {-13, 0, "Out of client memory"},
        {-451, 0, "Tag value length exceeded"},
        {-1000, 0, "Invalid Warning Code"},
        {-1019, 0, "Operation succeeded with warning messages written to error log file"},
        {-452, -66, nullptr},
        {1, -66, nullptr},
        {-999, -66, nullptr},
        {-1020, -66, nullptr},
        {-39, -66, nullptr}, // no text of its own
    };
    for (const Case& c : cases) {
        // The buffer starts with known text, so a failed lookup, such as code 1 with -66, is also
        // shown to leave the caller's buffer alone.
        char text[ZE_ERR_MSG1_LEN] = "untouched";
        EXPECT_EQ(ZE_error_get_string(c.code, text), c.rc) << c.code;
        EXPECT_STREQ(text, c.text ? c.text : "untouched") << c.code;
        WCHAR wide[ZE_ERR_MSG1_LEN] = {0};
        EXPECT_EQ(ZE_error_get_stringW(c.code, wide), c.rc) << c.code;
        if (c.text) {
            std::string t(c.text);
            // The texts are plain ASCII, so widening each char by itself gives the expected
            // UTF-16.
            EXPECT_EQ(std::u16string(wide), std::u16string(t.begin(), t.end()));
        }
    }
    // Code 0 does have a text, so -65 can only come from the null buffer.
    EXPECT_EQ(ZE_error_get_string(0, nullptr), -65);
    EXPECT_EQ(ZE_error_get_stringW(0, nullptr), -65);
}
