// One client's whole road through a stream, spoken opcode by opcode over a
// socket pair to a server's command loop on the test cluster's installed
// instance: rows sent in row buffers into a new table come back, through a
// free SQL query on the same stream, as they were sent.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "RowHolder.h"
#include "SvLoopServer.h"
#include "dbinstance_io.h"
#include "dboci.h"
#include "svr_buf.h"
#include "svr_funcs.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelerror.h"
#include "zelstrmbuf.h"

namespace {

using dbtest::W;

using svtest::column;
using svtest::namesOf;

enum : LONG { kStreamRoadTestBufferBytes = 8192 };

std::string streamRoadTestNarrow(const WCHAR* s) {
    std::string out;
    for (; s != nullptr && *s != 0; ++s)
        out += char(*s < 128 ? *s : '?');
    return out;
}

// Row r as text, in the column order ID, SMALL, AMOUNT, NAME; every 7th row
// has its nullable columns NULL.
std::string expected(int r) {
    if (r % 7 == 0)
        return std::to_string(r) + "|NULL|NULL|NULL";
    char amount[64];
    std::snprintf(amount, sizeof amount, "%.4f", r * 1.25 - 100.5);
    return std::to_string(r) + "|" + std::to_string(r % 300 - 150) + "|" + amount + "|road " +
           std::to_string(r * 3);
}

// The current row of a stream row laid out as the server described its
// columns, as text in the order of expected().
std::string streamRoadTestRowText(const STREAM_ROW& row, const std::vector<std::u16string>& names) {
    std::string parts[4];
    const std::u16string order[4] = {u"ID", u"SMALL", u"AMOUNT", u"NAME"};
    for (SHORT i = 0; i < row.num_columns; ++i) {
        std::string v = "NULL";
        if (row.indicators[i] == 2) {
            switch (row.column_defs[i].zel_type) {
            case ZE_INT16_TYPE:
                v = std::to_string(*static_cast<SHORT*>(row.values[i]));
                break;
            case ZE_INT32_TYPE:
                v = std::to_string(*static_cast<LONG*>(row.values[i]));
                break;
            case ZE_FLOAT64_TYPE: {
                char b[64];
                std::snprintf(b, sizeof b, "%.4f", *static_cast<double*>(row.values[i]));
                v = b;
                break;
            }
            case ZE_STRING_TYPE:
                v = streamRoadTestNarrow(static_cast<WCHAR*>(row.values[i]));
                break;
            default:
                v = "<type " + std::to_string(row.column_defs[i].zel_type) + ">";
            }
        }
        for (int k = 0; k < 4; ++k)
            if (names[size_t(i)] == order[k])
                parts[k] = v;
    }
    return parts[0] + "|" + parts[1] + "|" + parts[2] + "|" + parts[3];
}

} // namespace

// CreateStream, InsertTable, write mode, buffered ExecuteInsertTable of 300
// rows, FlushBufferedWrites, CloseStream, PrepareSql and ExecuteSql on the
// same stream, NextBuffer to the last buffer, DeleteStream and Shutdown:
// the rows that come back are the rows that went in.
TEST(SvStreamRoad, RowsInsertedThroughAStreamComeBackThroughItsQuery) {
    SV_LOOP_NEED_ROLES();
    svtest::LoopServer s(kStreamRoadTestBufferBytes);
    ASSERT_TRUE(s.opened);
    s.start();
    const int kRows = 300;

    // A fresh table of a few scalar types.
    s.op(ZEL_CMD_TableDelete);
    s.str(u"sv_stream_road");
    s.lng(1);
    s.status();
    const std::vector<ZE_COLUMN_DEFW> made = {
        column(u"ID", ZE_INT32_TYPE, 10, 0, 0),
        column(u"SMALL", ZE_INT16_TYPE, 4),
        column(u"AMOUNT", ZE_FLOAT64_TYPE, 15, 4),
        column(u"NAME", ZE_STRING_TYPE, 40),
    };
    s.op(ZEL_CMD_TableCreate);
    s.str(u"sv_stream_road");
    ASSERT_EQ(CH_write_column_def(s.client, SHORT(made.size()), made.data()), 0);
    s.str(u"");
    ASSERT_EQ(s.status(), 0);

    // CreateStream: the id, then the buffer sizes the client is to use.
    s.op(ZEL_CMD_CreateStream);
    const LONG id = s.status();
    ASSERT_GT(id, 0);
    const LONG minSize = s.readLong(), maxSize = s.readLong();
    s.readLong(); // objects
    s.readLong(); // raster buffer
    EXPECT_EQ(minSize, kStreamRoadTestBufferBytes);
    ASSERT_EQ(maxSize, kStreamRoadTestBufferBytes);

    // InsertTable: the status, the registration id and the columns as the
    // server lays them out.
    const char16_t* insertNames[] = {u"NAME", u"ID", u"AMOUNT", u"SMALL"};
    s.op(ZEL_CMD_InsertTable);
    s.lng(id);
    s.str(u"sv_stream_road");
    ASSERT_EQ(CH_write_short(s.client, 4), 0);
    for (const char16_t* n : insertNames)
        s.str(n);
    ASSERT_EQ(s.status(), 0);
    s.readLong(); // registration id: the table is not registered
    const std::vector<ZE_COLUMN_DEFW> inDefs = s.readColumns();
    ASSERT_EQ(inDefs.size(), 4u);
    const std::vector<std::u16string> inNames = namesOf(inDefs);
    std::vector<LONG> inTypes;
    for (size_t i = 0; i < inDefs.size(); ++i) {
        EXPECT_EQ(inNames[i], std::u16string(insertNames[i])) << i;
        inTypes.push_back(inDefs[i].zel_type);
    }
    const std::vector<LONG> wantTypes = {ZE_STRING_TYPE, ZE_INT32_TYPE, ZE_FLOAT64_TYPE,
                                         ZE_INT16_TYPE};
    ASSERT_EQ(inTypes, wantTypes);

    s.op(ZEL_CMD_SetWriteMode);
    s.lng(id);
    s.lng(1);
    ASSERT_EQ(s.status(), 0);

    // Buffered executes: each answers the pending code (0), then takes one
    // buffer of rows.
    RowHolder row(inTypes, 40);
    SB_BUFFER wb = nullptr;
    ASSERT_EQ(SB_init(SB_WRITE_BUFFER, maxSize, maxSize, 1, 0, s.client, &wb), 0);
    int r = 1, buffersIn = 0;
    while (r <= kRows) {
        SB_reset(wb);
        while (r <= kRows) {
            const bool nulls = r % 7 == 0;
            row.row.indicators[0] = row.row.indicators[2] = row.row.indicators[3] = nulls ? 1 : 2;
            row.row.indicators[1] = 2;
            row.setText(0, W(("road " + std::to_string(r * 3)).c_str()));
            *row.at<LONG>(1) = r;
            *row.at<double>(2) = r * 1.25 - 100.5;
            *row.at<SHORT>(3) = SHORT(r % 300 - 150);
            int put = SB_put_row(&row.row, 0, wb);
            if (put == SB_BUFFER_FULL)
                break;
            ASSERT_EQ(put, 0) << "row " << r;
            ++r;
        }
        s.op(ZEL_CMD_ExecuteInsertTable);
        s.lng(id);
        ASSERT_EQ(s.status(), 0) << "buffer ending before row " << r;
        ASSERT_EQ(SB_send_buffer(s.client, wb), 0);
        s.send();
        ++buffersIn;
        ASSERT_LT(buffersIn, 1000);
    }
    EXPECT_GT(buffersIn, 1); // 8 KB buffers: more than one
    // The flush: the pending code, an empty last buffer, then the result.
    s.op(ZEL_CMD_FlushBufferedWrites);
    s.lng(id);
    ASSERT_EQ(s.status(), 0);
    SB_reset(wb);
    SB_set_last_buffer(wb);
    ASSERT_EQ(SB_send_buffer(s.client, wb), 0);
    EXPECT_EQ(s.status(), 0);
    SB_free(wb);

    s.op(ZEL_CMD_CloseStream);
    s.lng(id);
    s.lng(1);
    ASSERT_EQ(s.status(), 0);

    // The query on the same stream: free SQL, its columns described.
    s.op(ZEL_CMD_PrepareSql);
    s.lng(id);
    s.str(u"SELECT ID, SMALL, AMOUNT, NAME FROM SV_STREAM_ROAD ORDER BY ID");
    ASSERT_EQ(s.status(), 0);
    std::vector<ZE_COLUMN_DEFW> outDefs = s.readColumns();
    ASSERT_EQ(outDefs.size(), 4u);
    const std::vector<std::u16string> outNames = namesOf(outDefs);
    s.op(ZEL_CMD_ExecuteSql);
    s.lng(id);
    ASSERT_EQ(s.status(), 0);

    std::vector<LONG> flags(outDefs.size(), 0);
    STREAM_ROW out = {};
    out.num_columns = SHORT(outDefs.size());
    out.column_defs = outDefs.data();
    out.shape_flags = flags.data();
    ASSERT_EQ(ZES_allocate_row_pointers(&out, 0), 0);
    SB_BUFFER rb = nullptr;
    ASSERT_EQ(SB_init(SB_READ_BUFFER, 1024, 1 << 20, 10, 0, s.client, &rb), 0);
    std::vector<std::string> got;
    int buffersOut = 0;
    for (;;) {
        s.op(ZEL_CMD_NextBuffer);
        s.lng(id);
        s.send();
        ASSERT_EQ(SB_receive_buffer(s.client, rb), 0);
        ++buffersOut;
        while (SB_get_row(rb, &out) == 0)
            got.push_back(streamRoadTestRowText(out, outNames));
        if (SB_is_last(rb))
            break;
        ASSERT_LT(buffersOut, 1000);
    }
    SB_free(rb);
    ZES_free_row_pointers(&out);
    EXPECT_GT(buffersOut, 1);

    ASSERT_EQ(got.size(), size_t(kRows));
    for (int k = 0; k < kRows; ++k)
        EXPECT_EQ(got[size_t(k)], expected(k + 1)) << "row " << k + 1;

    s.op(ZEL_CMD_DeleteStream);
    s.lng(id);
    EXPECT_EQ(s.status(), 0);
    s.op(ZEL_CMD_TableDelete);
    s.str(u"sv_stream_road");
    s.lng(1);
    EXPECT_EQ(s.status(), 0);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}
