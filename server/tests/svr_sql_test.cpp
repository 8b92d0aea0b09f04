// Query streams on the server: set-up, execution, row buffers and the
// transfer of large values.
#include <gtest/gtest.h>

#include "svr_sql.h"

TEST(SvSql, UndefinedStreamIsRefused) {
    EXPECT_NE(next_buffer(nullptr, nullptr), 0);
}
