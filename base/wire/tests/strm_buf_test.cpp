/*
 * Exercises the row buffer, the value-by-value transfer of rows and parameters, and the segmented
 * large objects and XML documents over a connected pair of channels. The common path fills a
 * RowHolder, puts it in a write buffer, sends that, receives it into a read buffer, gets the rows
 * back and compares them. The pair joins client to fds[0] and server to fds[1], so a test can read
 * raw bytes at one descriptor or feed bytes to the opposite channel. Two tests repeat a read while
 * a chosen allocation is made to fail.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "AllocWalk.h"
#include "ChanlTestPair.h"
#include "RowHolder.h"
#include "zelchanl.h"
#include "zelerror.h"
#include "zelshape.h"
#include "zelshapewire.h"
#include "zelstrmbuf.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Owns one SB_BUFFER for a scope, so an ASSERT that leaves a test early still frees it. The
// maximum comes before the minimum here, while SB_init takes the minimum first. The status of
// SB_init is dropped, so tests that look at it call SB_init themselves.
struct BufferHolder {
    SB_BUFFER b = nullptr;
    BufferHolder(int mode, ZES_CHANNEL* ch, LONG max = 8192, LONG min = 0, LONG min_objects = 0) {
        SB_init(mode, min, max, min_objects, 0, ch, &b);
    }
    ~BufferHolder() { SB_free(b); }
};

TEST(ZelRowBuffer, ArgumentsAndModes) {
    ChanlTestPair p;
    SB_BUFFER b = nullptr;
    // The four refusals in order: an unknown mode, a minimum of 20 above the maximum of 10, a
    // negative minimum, and no place to store the new buffer.
    EXPECT_EQ(SB_init(3, 0, 10, 0, 0, p.client, &b), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(SB_init(1, 20, 10, 0, 0, p.client, &b), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(SB_init(1, -1, 10, 0, 0, p.client, &b), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(SB_init(1, 0, 10, 0, 0, p.client, nullptr), ZE_INVALID_PARAM_VALUE);
    BufferHolder r(SB_READ_BUFFER, p.client);
    RowHolder row({ZE_INT32_TYPE});
    // Both buffers are still empty at their first refusals, so the status comes from the mode and
    // not from missing rows or missing room.
    EXPECT_EQ(SB_put_row(&row.row, 0, r.b), SB_WRONG_MODE);
    EXPECT_EQ(SB_set_last_buffer(r.b), SB_WRONG_MODE);
    BufferHolder w(SB_WRITE_BUFFER, p.client);
    EXPECT_EQ(SB_get_row(w.b, &row.row), SB_WRONG_MODE);
    *row.at<LONG>(0) = 5;
    ASSERT_EQ(SB_put_row(&row.row, 0, w.b), 0);
    // A buffer with rows keeps its mode.
    EXPECT_EQ(SB_set_type(w.b, SB_READ_BUFFER), -1);
    // SB_reset drops the row, and with no rows left the same change of mode goes through.
    SB_reset(w.b);
    EXPECT_EQ(SB_set_type(w.b, SB_READ_BUFFER), 0);
    LONG a, bb, c, e;
    SB_info(w.b, &a, &bb, &c, &e);
    // The second output is the maximum size, the 8192 that BufferHolder passes by default.
    EXPECT_EQ(bb, 8192);
}

// One row of every plain type: its bytes in the block as the layout gives
// them, and back on the other end.
TEST(ZelRowBuffer, RowLayoutByHandAndBack) {
    ChanlTestPair p;
    RowHolder row({ZE_INT16_TYPE, ZE_INT32_TYPE, ZE_FLOAT32_TYPE, ZE_FLOAT64_TYPE, ZE_STRING_TYPE,
                   ZE_INT64_TYPE, ZE_UUID_TYPE, ZE_NSTRING_TYPE, ZE_STRING_TYPE},
                  40, 1);
    *row.at<SHORT>(0) = -2;
    *row.at<LONG>(1) = 70000;
    *row.at<FLOAT>(2) = 0.5f;
    *row.at<LFLOAT>(3) = -3.25;
    row.setText(4, u"abc");
    *row.at<ZE_INT64>(5) = INT64_C(-5000000000);
    row.setText(6, u"{00000000-0000-0000-0000-000000000001}");
    row.setText(7, u"\u00e9");
    row.setText(8, u"");
    row.masks[0] = 0x11;
    BufferHolder w(SB_WRITE_BUFFER, p.client);
    ASSERT_EQ(SB_put_row(&row.row, 0, w.b), 0);
    ASSERT_EQ(SB_set_last_buffer(w.b), 0);
    ASSERT_EQ(SB_send_buffer(p.client, w.b), 0);
    // The expected block: nine 2-byte indicators, the mask, then the values in column order
    // without padding. That is 18 + 4 + 2 + 4 + 4 + 8 + 8 + 8 + 38 + 6 + 5 = 105 bytes.
    Bytes block;
    for (int i = 0; i < 9; ++i)
        chtShort(block, 2);
    chtLong(block, 0x11);
    chtShort(block, -2);
    chtLong(block, 70000);
    // 0.5f is 0x3f000000, written least significant byte first.
    block.insert(block.end(), {0x00, 0x00, 0x00, 0x3f});
    chtDouble(block, -3.25);
    // A text's length counts its terminator: 4 for three letters, and 1 for the empty text in the
    // last column.
    chtLong(block, 4);
    chtBytes(block, std::string("abc\0", 4));
    chtInt64(block, INT64_C(-5000000000));
    // A UUID has a fixed width of 38 characters, so it travels with neither a length nor a
    // terminator.
    chtBytes(block, "{00000000-0000-0000-0000-000000000001}");
    // SCSU of e-acute: a single byte in the default Latin-1 window.
    chtLong(block, 2);
    block.insert(block.end(), {0xe9, 0x00});
    chtLong(block, 1);
    block.push_back(0);
    Bytes want;
    // The 22 bytes in front of the block: status 0, the block's size of 105, one row, -1 in the
    // partial field as no large object was cut off, 1 for the last buffer and 0 for out of band.
    chtLong(want, 0);
    chtLong(want, static_cast<int32_t>(block.size()));
    chtLong(want, 1);
    chtShort(want, -1);
    chtLong(want, 1);
    chtLong(want, 0);
    want.insert(want.end(), block.begin(), block.end());
    Bytes got(want.size());
    // fds[1] is the far end of the client's channel, so this reads exactly what was sent, 22 + 105
    // = 127 bytes.
    ASSERT_EQ(CH_readn(p.fds[1], got.data(), got.size()), static_cast<long>(got.size()));
    EXPECT_EQ(got, want);

    // Written at the far end, the same bytes come back to the client's channel, which thus reads
    // its own buffer.
    CH_writen(p.fds[1], got.data(), got.size());
    BufferHolder r(SB_READ_BUFFER, p.client);
    ASSERT_EQ(SB_receive_buffer(p.client, r.b), 0);
    RowHolder back({ZE_INT16_TYPE, ZE_INT32_TYPE, ZE_FLOAT32_TYPE, ZE_FLOAT64_TYPE, ZE_STRING_TYPE,
                    ZE_INT64_TYPE, ZE_UUID_TYPE, ZE_NSTRING_TYPE, ZE_STRING_TYPE},
                   40, 1);
    ASSERT_EQ(SB_get_row(r.b, &back.row), 0);
    EXPECT_EQ(*back.at<SHORT>(0), -2);
    EXPECT_EQ(*back.at<LONG>(1), 70000);
    EXPECT_EQ(*back.at<FLOAT>(2), 0.5f);
    EXPECT_EQ(*back.at<LFLOAT>(3), -3.25);
    EXPECT_EQ(std::u16string(back.at<WCHAR>(4)), u"abc");
    EXPECT_EQ(*back.at<ZE_INT64>(5), INT64_C(-5000000000));
    EXPECT_EQ(std::u16string(back.at<WCHAR>(6)), u"{00000000-0000-0000-0000-000000000001}");
    EXPECT_EQ(std::u16string(back.at<WCHAR>(7)), u"\u00e9");
    EXPECT_EQ(std::u16string(back.at<WCHAR>(8)), u"");
    EXPECT_EQ(back.masks[0], 0x11);
    // The buffer was marked as last, so running out of rows gives ZE_FINISHED; without that mark
    // it would be SB_BUFFER_EMPTY.
    EXPECT_EQ(SB_get_row(r.b, &back.row), ZE_FINISHED);
}

TEST(ZelRowBuffer, FullOutOfBandAndMinimums) {
    ChanlTestPair p;
    RowHolder row({ZE_STRING_TYPE}, 200);
    row.setText(0, std::u16string(100, u'x'));
    // Estimate 2 + 2 x 100 + 10 = 212 bytes: an empty buffer of 200 cannot
    // take it.
    BufferHolder small(SB_WRITE_BUFFER, p.client, 200);
    // Out of band means that not even an empty buffer can take the row. SB_BUFFER_FULL, further
    // down, is for a row that is held back because of what the buffer already contains.
    EXPECT_EQ(SB_put_row(&row.row, 0, small.b), SB_OUT_OF_BAND);
    EXPECT_EQ(SB_is_out_of_band(small.b), 1);
    // A second row that does not fit a partly filled buffer.
    BufferHolder w(SB_WRITE_BUFFER, p.client, 300, 106, 10);
    // The second argument of 1 asks SB_put_row to respect the minimums; an empty buffer takes its
    // first row all the same.
    ASSERT_EQ(SB_put_row(&row.row, 1, w.b), 0);
    // The count is of real bytes, not of the estimate: 2 for the indicator, 4 for the length, 100
    // characters and a terminator. The next row is again judged by its estimate, and 107 + 212 =
    // 319 is over 300.
    EXPECT_EQ(SB_get_bytes_used(w.b), 107);
    EXPECT_EQ(SB_put_row(&row.row, 0, w.b), SB_BUFFER_FULL);
    // Respecting minimums: above the minimum size no row is added.
    EXPECT_EQ(SB_put_row(&row.row, 1, w.b), SB_BUFFER_FULL);
    // Holding exactly the minimum size (107 bytes) still takes a row.
    BufferHolder exact(SB_WRITE_BUFFER, p.client, 1000, 107, 10);
    // After one row the buffer holds 107 bytes, which is not above the minimum, and one row is
    // fewer than the minimum count of 10. The second row's estimate fits as well: 107 + 212 = 319
    // of 1000.
    ASSERT_EQ(SB_put_row(&row.row, 1, exact.b), 0);
    EXPECT_EQ(SB_put_row(&row.row, 1, exact.b), 0);
    // The minimum row count stops it too.
    BufferHolder few(SB_WRITE_BUFFER, p.client, 1000, 900, 1);
    // 107 bytes are far below the minimum size of 900, so it is the row count, already at its
    // minimum of 1, that stops the second row.
    ASSERT_EQ(SB_put_row(&row.row, 1, few.b), 0);
    EXPECT_EQ(SB_put_row(&row.row, 1, few.b), SB_BUFFER_FULL);
    // An out-of-band buffer travels without a block, and its reader says so.
    ASSERT_EQ(SB_send_buffer(p.client, small.b), 0);
    BufferHolder r(SB_READ_BUFFER, p.server, 200);
    // The receive itself succeeds, and the out-of-band state comes out of SB_get_row. No bytes may
    // be left on the channel, or the next read would start with them.
    ASSERT_EQ(SB_receive_buffer(p.server, r.b), 0);
    EXPECT_EQ(SB_get_row(r.b, &row.row), SB_OUT_OF_BAND);
    EXPECT_EQ(CH_data_waiting(p.server), 0);
}

// A text whose converted form is larger than its estimate (SCSU quotes
// private-use characters with three bytes each) is never
// written past the block: the row is taken back and goes out of band.
TEST(ZelRowBuffer, RowLargerThanItsEstimateIsTakenBack) {
    ChanlTestPair p;
    RowHolder row({ZE_STRING_TYPE}, 400);
    std::u16string han;
    // The characters cycle through 37 blocks of 128, more than the eight dynamic windows of SCSU.
    // At three bytes each the row needs 2 + 4 + 300 + 1 = 307 bytes, while its estimate of 212
    // fits the buffer's 220, so the shortage shows up during the conversion.
    for (int i = 0; i < 100; ++i)
        han += static_cast<char16_t>(0xe000 + 128 * (i % 37));
    row.setText(0, han);
    BufferHolder w(SB_WRITE_BUFFER, p.client, 220);
    EXPECT_EQ(SB_put_row(&row.row, 0, w.b), SB_OUT_OF_BAND);
    // Both counters are back where they stood before the row, so no part of it can go out as a
    // row.
    EXPECT_EQ(SB_get_bytes_used(w.b), 0);
    EXPECT_EQ(SB_get_object_count(w.b), 0);
}

TEST(ZelRowBuffer, LargeObjectsInTheBufferAndCutOff) {
    ChanlTestPair p;
    RowHolder row({ZE_INT32_TYPE, ZE_BLOB_TYPE, ZE_CLOB_TYPE});
    *row.at<LONG>(0) = 1;
    // Column 2 is NULL, so no SB_put_blob follows for it. The bytes of column 1 are put directly
    // after their row and before the next one.
    row.row.indicators[2] = 1;
    BufferHolder w(SB_WRITE_BUFFER, p.client, 100);
    // A row with large-object columns reports them, a NULL one too.
    ASSERT_EQ(SB_put_row(&row.row, 0, w.b), SB_ROW_HAS_BLOBS);
    // SB_BLOB_LAST ends the object with this segment; SB_BLOB_MORE, used for the second row,
    // leaves it open for another.
    ASSERT_EQ(SB_put_blob(10, "0123456789", 1, SB_BLOB_LAST, w.b), 0);
    ASSERT_EQ(SB_put_row(&row.row, 0, w.b), SB_ROW_HAS_BLOBS);
    ASSERT_EQ(SB_put_blob(20, "abcdefghijklmnopqrst", 1, SB_BLOB_MORE, w.b), 0);
    // The next segment does not fit: what was written stands with its length.
    std::string more(60, 'z');
    EXPECT_EQ(SB_put_blob(60, more.data(), 1, SB_BLOB_MORE, w.b), SB_BUFFER_FULL);
    // The writer can ask which column was cut off, and so knows which object still has bytes to
    // deliver.
    EXPECT_EQ(SB_get_partial_blob_column_id(w.b), 1);
    ASSERT_EQ(SB_send_buffer(p.client, w.b), 0);

    BufferHolder r(SB_READ_BUFFER, p.server, 100);
    ASSERT_EQ(SB_receive_buffer(p.server, r.b), 0);
    RowHolder back({ZE_INT32_TYPE, ZE_BLOB_TYPE, ZE_CLOB_TYPE});
    ASSERT_EQ(SB_get_row(r.b, &back.row), 0);
    // The record starts with no buffer, and SB_get_blob supplies one that the test then owns and
    // frees.
    ZE_BLOB_INFO blob = {0, nullptr};
    ASSERT_EQ(SB_get_blob(r.b, &back.row, 1, &blob), 0);
    EXPECT_EQ(std::string(blob.blob_buffer, static_cast<size_t>(blob.blob_length)), "0123456789");
    std::free(blob.blob_buffer);
    blob = {0, nullptr};
    EXPECT_EQ(SB_get_blob(r.b, &back.row, 2, &blob), ZE_NULL_VALUE);
    // Column 0 is an integer, so this is a caller's mistake, kept apart from the NULL of column 2.
    EXPECT_EQ(SB_get_blob(r.b, &back.row, 0, &blob), ZE_WRONG_COLUMN_TYPE);
    ASSERT_EQ(SB_get_row(r.b, &back.row), 0);
    // The last row's cut-off object: its first part, and the rest to fetch.
    EXPECT_EQ(SB_get_blob(r.b, &back.row, 1, &blob), SB_BLOB_NOT_IN_BUFFER);
    EXPECT_EQ(std::string(blob.blob_buffer, static_cast<size_t>(blob.blob_length)),
              "abcdefghijklmnopqrst");
    std::free(blob.blob_buffer);
    // The writer did not mark this buffer as last, so the reader learns that the buffer is used
    // up, not that the rows are finished.
    EXPECT_EQ(SB_get_row(r.b, &back.row), SB_BUFFER_EMPTY);
}

// A first segment of 60 bytes cannot enter a buffer of 40. No byte of the object has been written
// at that point, so the row stands without it, and the reader gets SB_BLOB_NOT_IN_BUFFER with a
// length of 0 instead of a first part.
TEST(ZelRowBuffer, FirstSegmentThatDoesNotFitLeavesNothing) {
    ChanlTestPair p;
    RowHolder row({ZE_BLOB_TYPE});
    BufferHolder w(SB_WRITE_BUFFER, p.client, 40);
    ASSERT_EQ(SB_put_row(&row.row, 0, w.b), SB_ROW_HAS_BLOBS);
    std::string big(60, 'q');
    EXPECT_EQ(SB_put_blob(60, big.data(), 0, SB_BLOB_MORE, w.b), SB_BUFFER_FULL);
    SB_set_last_buffer(w.b);
    ASSERT_EQ(SB_send_buffer(p.client, w.b), 0);
    BufferHolder r(SB_READ_BUFFER, p.server, 40);
    ASSERT_EQ(SB_receive_buffer(p.server, r.b), 0);
    RowHolder back({ZE_BLOB_TYPE});
    ASSERT_EQ(SB_get_row(r.b, &back.row), 0);
    ZE_BLOB_INFO blob = {0, nullptr};
    EXPECT_EQ(SB_get_blob(r.b, &back.row, 0, &blob), SB_BLOB_NOT_IN_BUFFER);
    EXPECT_EQ(blob.blob_length, 0);
}

// An error set in a write buffer is returned by SB_receive_buffer itself, here -37, so the reader
// learns of it before it asks for a row. Nothing stays on the channel that a later receive could
// take for a header.
TEST(ZelRowBuffer, ServerErrorTravelsInsteadOfRows) {
    ChanlTestPair p;
    BufferHolder w(SB_WRITE_BUFFER, p.server);
    SB_set_error(w.b, -37);
    ASSERT_EQ(SB_send_buffer(p.server, w.b), 0);
    BufferHolder r(SB_READ_BUFFER, p.client);
    EXPECT_EQ(SB_receive_buffer(p.client, r.b), -37);
    EXPECT_EQ(CH_data_waiting(p.client), 0);
}

// Refusal happens at two stages. A size that the buffer cannot hold fails the receive and breaks
// the channel, while a sound header over a bad value passes the receive and is refused by
// SB_get_row.
TEST(ZelRowBuffer, HostileHeadersAndRowsAreRefused) {
    {
        ChanlTestPair p;
        Bytes b;
        chtLong(b, 0);
        chtLong(b, 1 << 30); // bytes used beyond the buffer
        chtLong(b, 1);
        chtShort(b, -1);
        chtLong(b, 1);
        chtLong(b, 0);
        p.rawToClient(b);
        BufferHolder r(SB_READ_BUFFER, p.client, 4096);
        // Only the header was sent. The size has to be held against the maximum of 4096 before the
        // block is read, or the receive would wait for bytes that do not come.
        EXPECT_EQ(SB_receive_buffer(p.client, r.b), ZE_NET_FAILURE);
        EXPECT_EQ(CH_is_broken(p.client), 1);
    }
    struct Case {
        const char* name;
        LONG type;
        Bytes values;
    };
    // Announces n bytes of text but supplies two, neither of them a terminator. With 1000 the text
    // runs past the block; with 2 it ends on the letter b where the terminator belongs.
    auto text = [](int32_t n) {
        Bytes b;
        chtLong(b, n);
        b.insert(b.end(), {'a', 'b'});
        return b;
    };
    const Case cases[] = {
        {"text longer than the block", ZE_STRING_TYPE, text(1000)},
        {"text without terminator", ZE_STRING_TYPE, text(2)},
        {"text longer than the column", ZE_STRING_TYPE,
         [] {
             // Well formed in itself, 199 characters and a terminator, but the reading column is
             // made with size 20 and holds 2 x 20 + 2 = 42 units.
             Bytes b;
             chtLong(b, 200);
             b.insert(b.end(), 199, 'x');
             b.push_back(0);
             return b;
         }()},
        {"feature buffer past the block", ZE_SHAPE_TYPE,
         [] {
             // The last field announces 5000 bytes, and the block ends right after it.
             Bytes b;
             chtLong(b, 1);
             chtLong(b, 1);
             chtShort(b, 1);
             chtLong(b, 5000);
             return b;
         }()},
        {"xml longer than the block", ZE_XML_TYPE,
         [] {
             Bytes b;
             chtLong(b, 5000);
             return b;
         }()},
        {"band count beyond the bytes", ZE_RASTER_TYPE,
         [] {
             // Announces 1 << 28 bands with no band behind the count, so the count has to be
             // compared with the bytes left in the block.
             Bytes b;
             chtLong(b, 1 << 28);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChanlTestPair p;
        Bytes block;
        // The indicator 2 says that a value is present, so the decoder goes on to the bytes under
        // test.
        chtShort(block, 2);
        block.insert(block.end(), c.values.begin(), c.values.end());
        Bytes b;
        chtLong(b, 0);
        // The header gives the block's true size, so the receive has nothing to object to and the
        // bad value is left for SB_get_row.
        chtLong(b, static_cast<int32_t>(block.size()));
        chtLong(b, 1);
        chtShort(b, -1);
        chtLong(b, 1);
        chtLong(b, 0);
        b.insert(b.end(), block.begin(), block.end());
        p.rawToClient(b);
        BufferHolder r(SB_READ_BUFFER, p.client, 4096);
        ASSERT_EQ(SB_receive_buffer(p.client, r.b), 0);
        RowHolder row({c.type}, 20);
        EXPECT_EQ(SB_get_row(r.b, &row.row), ZE_NET_FAILURE);
    }
}

// The writer is a forked child, set up as a server at release 89106 without a converter; the
// parent reads as a client at release 92011 with one. After the fork neither process sees what the
// other stores, so a row that arrives whole was carried by the bytes on the socket.
TEST(ZelRowBuffer, ShapesDatesRastersAndXmlBetweenProcesses) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ZES_CHANNEL* srv = CH_create(CH_KIND_SOCKET, 0, &fds[1], nullptr);
    const std::vector<LONG> types = {ZE_SHAPE_TYPE, ZE_DATE_TYPE, ZE_RASTER_TYPE, ZE_XML_TYPE,
                                     ZE_STRING_TYPE};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        CH_set_release(srv, 89106);
        CH_set_client_or_server(srv, 0);
        CH_set_converter(srv, nullptr);
        RowHolder row(types, 30);
        row.flags[0] = ZE_EFLAG_LINE | ZE_EFLAG_ANNOTATION;
        ZE_SHAPE s = row.at<_ZE_ShapeRecord>(0);
        ZES_comp_feature_alloc(s, 3, 0, 1);
        // Three x, y pairs, so pts[5] is the last y, the 4 that the reader checks.
        const ZE_INT64 pts[] = {1, 1, 5, 9, -3, 4};
        std::memcpy(s->pts, pts, sizeof pts);
        s->entity = ZE_LINE_SHAPE;
        s->fid = 42;
        ZES_anno_create(&s->anno);
        std::u16string label = u"Rhine";
        // The copy brings no terminator; the comparison at the reading end relies on a zero after
        // the label in the new annotation.
        std::copy(label.begin(), label.end(), s->anno->text);
        // The shape is packed before the row is put, and the reader unpacks it with
        // ZES_feature_uncompress after SB_get_row, before it looks at the points and the
        // annotation.
        ZES_feature_compress(s, ZE_EFLAG_LINE | ZE_EFLAG_ANNOTATION);
        struct tm* d = row.at<struct tm>(1);
        // struct tm counts years from 1900 and months from 0, so this is 29 February 2020.
        d->tm_year = 120;
        d->tm_mday = 29;
        d->tm_mon = 1;
        ZES_ROW_BANDLIST* bands = row.at<ZES_ROW_BANDLIST>(2);
        bands->bands = static_cast<ZES_ROW_BAND*>(std::calloc(2, sizeof(ZES_ROW_BAND)));
        // With a capacity above zero the row frees the array itself, so the array has to come from
        // the heap.
        bands->capacity = bands->count = 2;
        bands->bands[1].raster_id = 7;
        bands->bands[1].envelope.maxx = 100;
        bands->bands[1].name[0] = u'B';
        ZE_XMLDOC* x = row.at<ZE_XMLDOC>(3);
        x->data = static_cast<unsigned char*>(std::malloc(5));
        std::memcpy(x->data, "<a/>\n", 5);
        // Five bytes with no terminator: the length alone says where the document ends, and the
        // reader builds its string from it.
        x->length = x->capacity = 5;
        row.setText(4, u"Stra\u00dfe");
        SB_BUFFER w = nullptr;
        SB_init(SB_WRITE_BUFFER, 0, 8192, 0, 0, srv, &w);
        int rc = 0;
        for (int i = 0; i < 5 && rc == 0; ++i)
            rc = SB_put_row(&row.row, 0, w);
        SB_set_last_buffer(w);
        SB_send_buffer(srv, w);
        SB_free(w);
        CH_destroy(srv);
        // _exit skips the exit handlers and output buffers inherited from the parent, which would
        // otherwise run or be written twice. The exit code reports the puts, since the parent's
        // test run cannot see what the child finds out.
        _exit(rc == 0 ? 0 : 1);
    }
    CH_destroy(srv);
    // The parent gives up its copy of the writer's end. If it stayed open, a child that died early
    // would leave the receive waiting instead of at an end of stream.
    close(fds[1]);
    ZES_CHANNEL* cl = CH_create(CH_KIND_SOCKET, 0, &fds[0], nullptr);
    CH_set_release(cl, 92011);
    CH_set_client_or_server(cl, 1);
    CH_CONVERTER conv = {};
    CH_set_converter(cl, &conv);
    BufferHolder r(SB_READ_BUFFER, cl);
    ASSERT_EQ(SB_receive_buffer(cl, r.b), 0);
    EXPECT_EQ(SB_get_object_count(r.b), 5);
    RowHolder back(types, 30);
    back.flags[0] = ZE_EFLAG_LINE | ZE_EFLAG_ANNOTATION;
    int rows = 0;
    while (SB_get_row(r.b, &back.row) == 0) {
        ZE_SHAPE s = back.at<_ZE_ShapeRecord>(0);
        ASSERT_EQ(ZES_feature_uncompress(0, s, nullptr), 0);
        EXPECT_EQ(s->fid, 42u);
        ASSERT_EQ(s->numofpts, 3);
        EXPECT_EQ(s->pts[5], 4);
        EXPECT_EQ(std::u16string(s->anno->text), u"Rhine");
        EXPECT_EQ(back.at<struct tm>(1)->tm_mday, 29);
        ZES_ROW_BANDLIST* bands = back.at<ZES_ROW_BANDLIST>(2);
        ASSERT_EQ(bands->count, 2);
        EXPECT_EQ(bands->bands[1].raster_id, 7);
        EXPECT_EQ(bands->bands[1].envelope.maxx, 100);
        EXPECT_EQ(bands->bands[1].name[0], u'B');
        ZE_XMLDOC* x = back.at<ZE_XMLDOC>(3);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(x->data), static_cast<size_t>(x->length)),
                  "<a/>\n");
        EXPECT_EQ(std::u16string(back.at<WCHAR>(4)), u"Stra\u00dfe");
        ++rows;
    }
    // The loop ends on any status other than 0, so it is this count that tells a normal end from a
    // row that failed.
    EXPECT_EQ(rows, 5);
    int st = 0;
    // Collects the child; exit code 0 stands for five rows put without an error.
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    CH_destroy(cl);
    close(fds[0]);
}

// A row buffer of shapes with annotation, dates, raster bands, XML documents
// and texts read under allocation failure: each failing allocation ends the
// read with a failure status and nothing held; the rows a read gives are
// whole.
// A row's raster bands come back wherever the row starts in the buffer
// (the padding after a band's text depends on it).
TEST(ZelRowBuffer, RasterBandsComeBackWhereverTheRowStarts) {
    // A leading column adds 4 bytes, its indicator and its value. The band list therefore starts
    // at byte 2, 6, 10 or 14 of the block: with lead 3, after four indicators and three shorts.
    for (int lead = 0; lead < 4; ++lead) {
        SCOPED_TRACE(lead);
        ChanlTestPair pair;
        std::vector<LONG> types(static_cast<size_t>(lead), ZE_INT16_TYPE);
        types.push_back(ZE_RASTER_TYPE);
        RowHolder row(types);
        ZES_ROW_BAND bands[2] = {};
        bands[0].values[0] = 11;
        bands[1].values[0] = 12;
        bands[1].raster_id = 31;
        bands[1].envelope.maxy = 2.5;
        ZES_ROW_BANDLIST* l = row.at<ZES_ROW_BANDLIST>(lead);
        l->count = 2;
        l->bands = bands; // capacity 0: the row does not free them
        SB_BUFFER b = nullptr;
        ASSERT_EQ(SB_init(SB_WRITE_BUFFER, 1024, 4096, 1, 0, pair.server, &b), 0);
        ASSERT_EQ(SB_put_row(&row.row, 0, b), 0);
        SB_set_last_buffer(b);
        ASSERT_EQ(SB_send_buffer(pair.server, b), 0);
        SB_free(b);
        // The array is declared after the row and so is destroyed before it. Clearing the list
        // keeps the row from pointing at an array that is gone.
        l->count = 0;
        l->bands = nullptr;
        SB_BUFFER r = nullptr;
        ASSERT_EQ(SB_init(SB_READ_BUFFER, 1024, 4096, 1, 0, pair.client, &r), 0);
        ASSERT_EQ(SB_receive_buffer(pair.client, r), 0);
        RowHolder back(types);
        EXPECT_EQ(SB_get_row(r, &back.row), 0);
        const ZES_ROW_BANDLIST* got = back.at<ZES_ROW_BANDLIST>(lead);
        ASSERT_EQ(got->count, 2);
        EXPECT_EQ(got->bands[0].values[0], 11);
        EXPECT_EQ(got->bands[1].values[0], 12);
        EXPECT_EQ(got->bands[1].raster_id, 31);
        EXPECT_EQ(got->bands[1].envelope.maxy, 2.5);
        SB_free(r);
    }
}

// zelWalkAllocations calls the lambda with a number nth, and the lambda returns the read's status
// and whether the failure was hit. A run sends three equal rows first and then reads them with the
// nth allocation failing, so the read is stopped at a different point from run to run.
TEST(ZelRowBuffer, ReadUnderAllocationFailure) {
    const std::vector<LONG> types = {ZE_SHAPE_TYPE, ZE_DATE_TYPE, ZE_RASTER_TYPE, ZE_XML_TYPE,
                                     ZE_STRING_TYPE};
    const LONG eflags = ZE_EFLAG_LINE | ZE_EFLAG_ANNOTATION;
    long made = zelWalkAllocations([&](long nth) {
        ChanlTestPair p;
        {
            // The writing side lives in its own scope and is finished before the failure is armed,
            // so it has to succeed in every run.
            RowHolder row(types, 30);
            row.flags[0] = eflags;
            ZE_SHAPE s = row.at<_ZE_ShapeRecord>(0);
            ZES_comp_feature_alloc(s, 3, 0, 1);
            const ZE_INT64 pts[] = {1, 1, 5, 9, -3, 4};
            std::memcpy(s->pts, pts, sizeof pts);
            s->entity = ZE_LINE_SHAPE;
            s->fid = 42;
            ZES_anno_create(&s->anno);
            std::u16string label = u"Rhine";
            std::copy(label.begin(), label.end(), s->anno->text);
            ZES_feature_compress(s, eflags);
            row.at<struct tm>(1)->tm_mday = 29;
            ZES_ROW_BANDLIST* bands = row.at<ZES_ROW_BANDLIST>(2);
            bands->bands = static_cast<ZES_ROW_BAND*>(std::calloc(2, sizeof(ZES_ROW_BAND)));
            bands->capacity = bands->count = 2;
            bands->bands[1].raster_id = 7;
            ZE_XMLDOC* x = row.at<ZE_XMLDOC>(3);
            x->data = static_cast<unsigned char*>(std::malloc(5));
            std::memcpy(x->data, "<a/>\n", 5);
            x->length = x->capacity = 5;
            row.setText(4, u"Stra\u00dfe");
            BufferHolder w(SB_WRITE_BUFFER, p.server);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(SB_put_row(&row.row, 0, w.b), 0);
            SB_set_last_buffer(w.b);
            EXPECT_EQ(SB_send_buffer(p.server, w.b), 0);
        }
        // Made before the failure is armed, so that the failing allocation belongs to the read and
        // not to the test's own row.
        RowHolder back(types, 30);
        back.flags[0] = eflags;
        ZelAllocRun run = {0, false};
        int rows = 0;
        {
            ZesAllocFailure fail(nth);
            // A plain handle takes the place of BufferHolder because the status of SB_init is part
            // of the result, and because the buffer is to be freed while the failure is still
            // armed.
            SB_BUFFER r = nullptr;
            run.rc = SB_init(SB_READ_BUFFER, 0, 8192, 0, 0, p.client, &r);
            if (run.rc == 0)
                run.rc = SB_receive_buffer(p.client, r);
            // Three rows were sent and the loop does not ask for a fourth, whose ZE_FINISHED would
            // end up in run.rc as if the read had failed.
            while (run.rc == 0 && rows < 3) {
                run.rc = SB_get_row(r, &back.row);
                if (run.rc == 0)
                    run.rc = ZES_feature_uncompress(0, back.at<_ZE_ShapeRecord>(0), nullptr);
                if (run.rc != 0)
                    break;
                ZE_SHAPE s = back.at<_ZE_ShapeRecord>(0);
                // A row reported as read has to be complete, also in a run that fails at a later
                // row.
                EXPECT_EQ(s->fid, 42u);
                EXPECT_EQ(s->numofpts, 3);
                EXPECT_EQ(std::u16string(s->anno->text), u"Rhine");
                EXPECT_EQ(back.at<struct tm>(1)->tm_mday, 29);
                EXPECT_EQ(back.at<ZES_ROW_BANDLIST>(2)->count, 2);
                ZE_XMLDOC* x = back.at<ZE_XMLDOC>(3);
                EXPECT_EQ(
                    std::string(reinterpret_cast<char*>(x->data), static_cast<size_t>(x->length)),
                    "<a/>\n");
                EXPECT_EQ(std::u16string(back.at<WCHAR>(4)), u"Stra\u00dfe");
                ++rows;
            }
            // Reached on every path, after a failed SB_init as well as after a row given up
            // halfway. Whether the failure was hit is asked while the guard still exists.
            SB_free(r);
            run.fired = fail.fired();
        }
        // If the nth allocation was not reached, nothing disturbed the read and all three rows
        // have to be there.
        if (!run.fired) {
            EXPECT_EQ(rows, 3);
        }
        return run;
    });
    // A walk that met no allocation would have tested nothing.
    EXPECT_GT(made, 0);
}

// A row that travels value by value read under allocation failure.
TEST(ZelOutOfBand, ReadUnderAllocationFailure) {
    const std::vector<LONG> types = {ZE_INT32_TYPE, ZE_STRING_TYPE, ZE_XML_TYPE, ZE_INT64_TYPE};
    // The same walk for a row without a buffer around it. The writer again finishes before the
    // failure is armed, and the row to read into exists already, so the failure falls inside
    // ZES_read_out_of_band_row.
    long made = zelWalkAllocations([&](long nth) {
        ChanlTestPair p;
        {
            RowHolder row(types, 40, 2);
            *row.at<LONG>(0) = 9;
            row.setText(1, u"x\u00e9");
            ZE_XMLDOC* x = row.at<ZE_XMLDOC>(2);
            x->data = static_cast<unsigned char*>(std::malloc(4));
            std::memcpy(x->data, "<b/>", 4);
            x->length = x->capacity = 4;
            *row.at<ZE_INT64>(3) = INT64_C(1) << 40;
            row.masks[1] = 5;
            EXPECT_EQ(ZES_write_out_of_band_row(p.server, &row.row), 0);
            CH_flush(p.server);
        }
        RowHolder back(types, 40, 2);
        ZelAllocRun run;
        {
            ZesAllocFailure fail(nth);
            run.rc = ZES_read_out_of_band_row(p.client, &back.row, 1);
            run.fired = fail.fired();
        }
        // A failed run leaves the row's values open, but a run that reports success must have them
        // all. The 64-bit value is 1 << 40, which does not fit in 32 bits, so a shortened one
        // would be noticed.
        if (run.rc == 0) {
            EXPECT_EQ(*back.at<LONG>(0), 9);
            EXPECT_EQ(std::u16string(back.at<WCHAR>(1)), u"x\u00e9");
            ZE_XMLDOC* x = back.at<ZE_XMLDOC>(2);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(x->data), static_cast<size_t>(x->length)),
                      "<b/>");
            EXPECT_EQ(*back.at<ZE_INT64>(3), INT64_C(1) << 40);
            EXPECT_EQ(back.masks[1], 5);
        }
        return run;
    });
    EXPECT_GT(made, 0);
}

// Reference headers and rows take turns in one buffer: the writer puts a reference before each of
// the two rows, and the reader has to ask for them in that same order.
TEST(ZelRowBuffer, CoordinateReferenceHeaders) {
    ChanlTestPair p;
    RowHolder row({ZE_INT32_TYPE});
    *row.at<LONG>(0) = 3;
    SG_COORDREF ref = nullptr, got = nullptr;
    SgCoordRefCreate(&ref);
    SgCoordRefCreate(&got);
    SgCoordRefSetXY(ref, 10, 20, 1000);
    // The system's text travels with the reference.
    ASSERT_EQ(SgCoordRefSetById(ref, 3857), 0);
    BufferHolder w(SB_WRITE_BUFFER, p.server);
    ASSERT_EQ(SB_put_coordref(&row.row, 0x10000000 | 0x200000, ref, 0, w.b), 0);
    ASSERT_EQ(SB_put_row(&row.row, 0, w.b), 0);
    ASSERT_EQ(SB_put_coordref(&row.row, 0, ref, 0, w.b), 0);
    ASSERT_EQ(SB_put_row(&row.row, 0, w.b), 0);
    ASSERT_EQ(SB_send_buffer(p.server, w.b), 0);
    BufferHolder r(SB_READ_BUFFER, p.client);
    ASSERT_EQ(SB_receive_buffer(p.client, r.b), 0);
    LONG flags = 0;
    ASSERT_EQ(SB_get_coordref(&flags, got, r.b), 0);
    EXPECT_EQ(flags, 0x10000000 | 0x200000);
    EXPECT_EQ(SgCoordRefIsEqual(ref, got), 1);
    char sent[SG_DESCRIPTION_MAX], came[SG_DESCRIPTION_MAX];
    SgCoordRefGetDescription(ref, sent);
    SgCoordRefGetDescription(got, came);
    // Without this check two empty descriptions would be equal, and the comparison after it would
    // say nothing.
    EXPECT_STRNE(sent, "");
    EXPECT_STREQ(came, sent);
    int32_t code = 0;
    SgCoordRefGetCoordSys(got, &code);
    EXPECT_EQ(code, 3857);
    ASSERT_EQ(SB_get_row(r.b, &row.row), 0);
    ASSERT_EQ(SB_get_coordref(&flags, got, r.b), 0);
    // flags still held the first header's value before the call, so the 0 comes from the second
    // header.
    EXPECT_EQ(flags, 0);
    ASSERT_EQ(SB_get_row(r.b, &row.row), 0);
    SgCoordRefFree(ref);
    SgCoordRefFree(got);
}

// ---- Out-of-band rows, direct large objects, parameters, XML documents ------------

TEST(ZelOutOfBand, RowsTravelValueByValue) {
    ChanlTestPair p;
    RowHolder row({ZE_INT32_TYPE, ZE_STRING_TYPE, ZE_BLOB_TYPE, ZE_RASTER_TYPE, ZE_INT64_TYPE}, 40,
                  2);
    *row.at<LONG>(0) = 9;
    row.setText(1, u"x");
    // The last column is NULL: its indicator has to arrive although no value follows.
    row.row.indicators[4] = 1;
    row.masks[1] = 5;
    // The status tells the writer that the row has a large-object column, as SB_put_row does. The
    // reader gets 0 for the same row.
    ASSERT_EQ(ZES_write_out_of_band_row(p.server, &row.row), SB_ROW_HAS_BLOBS);
    RowHolder back({ZE_INT32_TYPE, ZE_STRING_TYPE, ZE_BLOB_TYPE, ZE_RASTER_TYPE, ZE_INT64_TYPE}, 40,
                   2);
    ASSERT_EQ(ZES_read_out_of_band_row(p.client, &back.row, 1), 0);
    EXPECT_EQ(*back.at<LONG>(0), 9);
    EXPECT_EQ(std::u16string(back.at<WCHAR>(1)), u"x");
    EXPECT_EQ(back.row.indicators[4], 1);
    EXPECT_EQ(back.masks[1], 5);
    EXPECT_EQ(CH_data_waiting(p.client), 0);

    // All values NULL and no masks: the short array alone.
    RowHolder nulls({ZE_INT32_TYPE, ZE_STRING_TYPE});
    nulls.row.indicators[0] = nulls.row.indicators[1] = 1;
    ASSERT_EQ(ZES_write_out_of_band_row(p.server, &nulls.row), 0);
    Bytes want;
    // The column count and then an indicator of 1 for each NULL: three shorts, 6 bytes, with no
    // values behind them.
    chtShort(want, 2);
    chtShort(want, 1);
    chtShort(want, 1);
    Bytes got(want.size());
    ASSERT_EQ(CH_readn(p.fds[0], got.data(), got.size()), 6);
    EXPECT_EQ(got, want);
}

// The count that leads the row shows the reader that three columns came for a row made for one, so
// it can refuse before it stores values it has no place for.
TEST(ZelOutOfBand, RowWithMoreColumnsThanTheReadersIsRefused) {
    ChanlTestPair p;
    RowHolder row({ZE_INT32_TYPE, ZE_INT32_TYPE, ZE_INT32_TYPE});
    ASSERT_EQ(ZES_write_out_of_band_row(p.server, &row.row), 0);
    RowHolder back({ZE_INT32_TYPE});
    EXPECT_EQ(ZES_read_out_of_band_row(p.client, &back.row, 1), ZE_NET_FAILURE);
}

// Both ends are at release 89000 and have to agree on leaving the raster column out. If one of
// them did not, the reader would look for the 4 of the next column in the wrong bytes.
TEST(ZelOutOfBand, RasterColumnsAreSkippedWithOldPeers) {
    ChanlTestPair p(89000, 89000);
    RowHolder row({ZE_RASTER_TYPE, ZE_INT32_TYPE});
    *row.at<LONG>(1) = 4;
    ASSERT_EQ(ZES_write_out_of_band_row(p.server, &row.row), 0);
    RowHolder back({ZE_RASTER_TYPE, ZE_INT32_TYPE});
    ASSERT_EQ(ZES_read_out_of_band_row(p.client, &back.row, 1), 0);
    EXPECT_EQ(*back.at<LONG>(1), 4);
}

// The lengths sit around the segment size of 60000. 60001 needs a second segment of one byte, and
// 120000 ends exactly on its second segment with no empty one after it. An empty object is still
// sent as one segment of length 0, which carries the last flag.
TEST(ZelOutOfBand, DirectLargeObjectsInSegments) {
    struct Case {
        LONG length;
        std::vector<LONG> segments;
    };
    for (const Case& c : {Case{0, {0}}, Case{60000, {60000}}, Case{60001, {60000, 1}},
                          Case{120000, {60000, 60000}}}) {
        SCOPED_TRACE(c.length);
        ChanlTestPair p;
        std::vector<CHAR> data(static_cast<size_t>(c.length));
        // The pattern repeats after 256 bytes, and 60000 leaves 96 over. The second segment thus
        // starts with 96 x 13 = 1248, less 4 x 256 = 224, where the first starts with 0, so
        // segments swapped or taken twice are noticed.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<CHAR>(i * 13);
        ZE_BLOB_INFO blob = {c.length, data.data()};
        // The writer gets its own thread because 120000 bytes may be more than the descriptors
        // buffer; the write then waits until someone reads.
        std::thread writer([&] { ZES_write_direct_blob(p.server, &blob); });
        // The segments as they travel.
        for (size_t k = 0; k < c.segments.size(); ++k) {
            unsigned char head[8];
            ASSERT_EQ(CH_readn(p.fds[0], head, 8), 8);
            // The header is two 4-byte numbers, least significant byte first: the length, and from
            // head[4] on the last flag. 60000 is 0xea60 and is put together as 0x60 + (0xea << 8);
            // three bytes cover the lengths used here.
            LONG n = static_cast<LONG>(head[0] | (head[1] << 8) | (head[2] << 16));
            EXPECT_EQ(n, c.segments[k]);
            EXPECT_EQ(head[4], k + 1 == c.segments.size() ? 1 : 0);
            std::vector<char> skip(static_cast<size_t>(n));
            if (n > 0) {
                ASSERT_EQ(CH_readn(p.fds[0], skip.data(), skip.size()), n);
            }
        }
        writer.join();
        // And read back through the channel.
        std::thread again([&] { ZES_write_direct_blob(p.server, &blob); });
        // No buffer is handed in, so the read supplies one, which the test frees after comparing.
        ZE_BLOB_INFO back = {0, nullptr};
        ASSERT_EQ(ZES_read_direct_blob(p.client, 0, 0, 0, -1, &back), 0);
        again.join();
        ASSERT_EQ(back.blob_length, c.length);
        if (c.length > 0) {
            EXPECT_EQ(std::memcmp(back.blob_buffer, data.data(), data.size()), 0);
        }
        std::free(back.blob_buffer);
        // Discard mode consumes every segment.
        std::thread third([&] { ZES_write_direct_blob(p.server, &blob); });
        // Discarding still reports the full length, and it has to take every byte, or the next
        // read on the channel would begin inside this object.
        ZE_BLOB_INFO gone = {0, nullptr};
        ASSERT_EQ(ZES_read_direct_blob(p.client, 0, 0, 1, -1, &gone), 0);
        third.join();
        EXPECT_EQ(gone.blob_length, c.length);
        EXPECT_EQ(CH_data_waiting(p.client), 0);
    }
}

TEST(ZelOutOfBand, DirectLargeObjectLargerThanTheCallersBufferIsRefused) {
    ChanlTestPair p;
    std::vector<CHAR> data(100, 'a');
    ZE_BLOB_INFO blob = {100, data.data()};
    ASSERT_EQ(ZES_write_direct_blob(p.server, &blob), 0);
    std::vector<CHAR> mine(50);
    ZE_BLOB_INFO back = {0, mine.data()};
    // The 1 and the 50 hand in the caller's buffer and its size, and 100 bytes are on their way.
    // Not just this call fails: the channel is marked broken, so nothing later can take the rest
    // of the object for a new message.
    EXPECT_EQ(ZES_read_direct_blob(p.client, 1, 50, 0, -1, &back), ZE_NET_FAILURE);
    EXPECT_EQ(CH_is_broken(p.client), 1);
}

TEST(ZelOutOfBand, ParametersByType) {
    ChanlTestPair p;
    RowHolder row({ZE_INT32_TYPE});
    std::vector<ZES_PARAM_DESC> descs = {
        {ZE_INT32_TYPE, 0}, {ZE_STRING_TYPE, 10}, {ZE_DATE_TYPE, 0}};
    // The writing and the reading row both point at these descriptions, so the vector must outlive
    // the use of both. ZES_allocate_parameter_pointers needs the count and the descriptions in
    // place before it is called.
    row.row.num_parameters = 3;
    row.row.parameter_descs = descs.data();
    ASSERT_EQ(ZES_allocate_parameter_pointers(&row.row), 0);
    *static_cast<LONG*>(row.row.parameter_values[0].value) = 12;
    *row.row.parameter_values[0].indicator = 2;
    std::u16string t = u"ten";
    // Three units are copied without a terminator, so the comparison with the text that arrives
    // relies on a zero after them in the new storage.
    std::copy(t.begin(), t.end(), static_cast<WCHAR*>(row.row.parameter_values[1].value));
    *row.row.parameter_values[1].indicator = 2;
    *row.row.parameter_values[2].indicator = 1;
    ASSERT_EQ(ZES_write_parameter_data(p.client, &row.row), 0);
    RowHolder back({ZE_INT32_TYPE});
    back.row.num_parameters = 3;
    back.row.parameter_descs = descs.data();
    ASSERT_EQ(ZES_allocate_parameter_pointers(&back.row), 0);
    ASSERT_EQ(ZES_read_parameter_data(p.server, &back.row), 0);
    EXPECT_EQ(*static_cast<LONG*>(back.row.parameter_values[0].value), 12);
    EXPECT_EQ(std::u16string(static_cast<WCHAR*>(back.row.parameter_values[1].value)), u"ten");
    // The date was sent as NULL, and its indicator is what has to arrive.
    EXPECT_EQ(*back.row.parameter_values[2].indicator, 1);
    // No parameters: nothing to do, existing records stay.
    RowHolder none({ZE_INT32_TYPE});
    EXPECT_EQ(ZES_allocate_parameter_pointers(&none.row), 0);
}

TEST(ZelXmlDoc, SegmentsAndTheStoredFormsExtraBytes) {
    ChanlTestPair p;
    // An x is 0x78, in which the bit of value 2 is clear, so this body has no extra bytes and its
    // segments add up to exactly 120000.
    std::vector<unsigned char> body(120000, 'x');
    ZE_XMLDOC doc = {0, 120000, 120000, body.data()};
    std::thread w([&] {
        CH_write_xmldoc(p.server, &doc);
        CH_flush(p.server);
    });
    std::vector<LONG> sizes;
    for (;;) {
        unsigned char head[8];
        ASSERT_EQ(CH_readn(p.fds[0], head, 8), 8);
        LONG n = static_cast<LONG>(head[0] | (head[1] << 8) | (head[2] << 16));
        sizes.push_back(n);
        std::vector<char> skip(static_cast<size_t>(n));
        if (n > 0)
            CH_readn(p.fds[0], skip.data(), skip.size());
        if (head[4] == 1)
            break;
    }
    w.join();
    // A direct large object of this length ends with its second full segment; this document is
    // closed by an empty third one that carries the last flag.
    EXPECT_EQ(sizes, (std::vector<LONG>{60000, 60000, 0}));

    // A stored form with the bit of value 2 in its sixth byte is 8 bytes
    // longer, but only bytes the document holds are sent.
    std::vector<unsigned char> stored = {1, 2, 3, 4, 5, 2, 7, 8, 9, 10, 11, 12, 13, 14};
    // Both documents give a length of 6, and the marked byte would make it 6 + 8 = 14. short_doc
    // has a capacity of 6, so 6 bytes go out; full_doc holds all 14 and sends them.
    ZE_XMLDOC short_doc = {0, 6, 6, stored.data()};
    ZE_XMLDOC full_doc = {0, 6, 14, stored.data()};
    ASSERT_EQ(CH_write_xmldoc(p.server, &short_doc), 0);
    ASSERT_EQ(CH_write_xmldoc(p.server, &full_doc), 0);
    ASSERT_EQ(CH_write_xmldoc(p.server, nullptr), ZE_XMLDOC_NOT_INIT);
    CH_flush(p.server);
    ZE_XMLDOC a = {0, 0, 0, nullptr}, b = {0, 0, 0, nullptr};
    ASSERT_EQ(CH_read_xmldoc(p.client, &a), 0);
    ASSERT_EQ(CH_read_xmldoc(p.client, &b), 0);
    EXPECT_EQ(a.length, 6);
    EXPECT_EQ(b.length, 14);
    std::free(a.data);
    std::free(b.data);
}

} // namespace

// Texts of every kind through a row buffer, into a column as wide as the
// writer's and into a narrower one: printable ASCII is widened without the
// converter, every other text goes through it, and both come back as sent
// or are refused when they do not fit.
TEST(ZelRowBuffer, TextsComeBackAsSentWhateverTheirCharacters) {
    struct Case {
        std::u16string text;
        LONG reader_size; // the reading column's size (2 x size + 2 units)
        bool fits;
    };
    // 80 units and a terminator take 81 of the 2 x 40 + 2 = 82 units in a column of size 40.
    const std::u16string longest(80, u'x');
    // A column of size 3 has 2 x 3 + 2 = 8 units, so seven characters and a terminator fit and
    // eight do not. The limit is tried with plain ASCII and with an e-acute in the text, as the
    // two take different ways through the decoder.
    const Case cases[] = {
        {u"", 40, true},
        {u"a", 40, true},
        {u"Main St", 40, true},
        {u" !~09AZaz{}", 40, true},
        {u"tab\there", 40, true},
        {u"line\nnext", 40, true},
        {u"del\u007f", 40, true},
        {u"caf\u00e9", 40, true},
        {u"\u00e9abc", 40, true},
        {u"\u4e2d\u6587", 40, true},
        {u"emoji \U0001F600 pair", 40, true},
        {u"\U0001F600", 40, true},
        {longest, 40, true},
        {u"abcdef", 3, true},
        {u"abcdefg", 3, true},
        {u"abcdefgh", 3, false},
        {u"abcd\u00e9f", 3, true},
        {u"abcd\u00e9fgh", 3, false},
    };
    for (const Case& c : cases) {
        ChanlTestPair p;
        RowHolder row({ZE_STRING_TYPE, ZE_NSTRING_TYPE}, 40);
        row.setText(0, c.text);
        row.setText(1, c.text);
        BufferHolder w(SB_WRITE_BUFFER, p.client);
        ASSERT_EQ(SB_put_row(&row.row, 0, w.b), 0);
        ASSERT_EQ(SB_set_last_buffer(w.b), 0);
        ASSERT_EQ(SB_send_buffer(p.client, w.b), 0);
        Bytes got(8192);
        // The size on the wire differs from text to text, so a plain read takes what has arrived;
        // CH_readn would need the exact count.
        const long n = read(p.fds[1], got.data(), got.size());
        ASSERT_GT(n, 0);
        CH_writen(p.fds[1], got.data(), static_cast<size_t>(n));
        BufferHolder r(SB_READ_BUFFER, p.client);
        ASSERT_EQ(SB_receive_buffer(p.client, r.b), 0);
        RowHolder back({ZE_STRING_TYPE, ZE_NSTRING_TYPE}, c.reader_size);
        const int rc = SB_get_row(r.b, &back.row);
        // Which status a text that is too long gives is left open; it just must not pass as a row
        // that was read.
        if (!c.fits) {
            EXPECT_NE(rc, 0) << c.text.size() << " units";
            continue;
        }
        ASSERT_EQ(rc, 0) << c.text.size() << " units";
        EXPECT_EQ(std::u16string(back.at<WCHAR>(0)), c.text);
        EXPECT_EQ(std::u16string(back.at<WCHAR>(1)), c.text);
    }
}

// Rows of fixed-width numbers only (a layer's ids, counts and measures) in
// the native form, alone and beside a text or a mask (read by the general
// decode): every value, indicator and null comes back as it was put, in
// every row, and a row cut off anywhere inside its indicators or a value
// is refused.
TEST(ZelRowBuffer, FixedWidthRowsComeBackAsPutAndCutOffRowsAreRefused) {
    struct Case {
        const char* what;
        std::vector<LONG> types;
        SHORT masks;
    };
    // Values are packed without regard to alignment. With the widest first, row 0 has 8 bytes of
    // indicators, a double and a short in front of its 64-bit integer, which therefore starts at
    // byte 18.
    const Case cases[] = {
        {"one integer", {ZE_INT32_TYPE}, 0},
        {"every fixed width",
         {ZE_INT16_TYPE, ZE_INT32_TYPE, ZE_INT64_TYPE, ZE_FLOAT32_TYPE, ZE_FLOAT64_TYPE},
         0},
        {"widest first", {ZE_FLOAT64_TYPE, ZE_INT16_TYPE, ZE_INT64_TYPE, ZE_INT16_TYPE}, 0},
        {"beside a text", {ZE_INT32_TYPE, ZE_STRING_TYPE, ZE_FLOAT64_TYPE}, 0},
        {"with a mask", {ZE_INT32_TYPE, ZE_INT64_TYPE}, 1},
    };
    const int kRows = 7;
    // Row k's column i: null when (k + i) % 4 == 3 (never in a row's
    // first column), else a value of its type from k and i.
    auto isNull = [](int k, size_t i) { return i > 0 && (k + int(i)) % 4 == 3; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChanlTestPair p;
        BufferHolder w(SB_WRITE_BUFFER, p.client);
        for (int k = 0; k < kRows; ++k) {
            RowHolder row(c.types, 12, c.masks);
            for (size_t i = 0; i < c.types.size(); ++i) {
                const int ik = int(i);
                // 1 marks a null and 2 a value. The switch stores a value for a null column too;
                // the read side then checks that it does not come back.
                row.row.indicators[i] = isNull(k, i) ? 1 : 2;
                switch (c.types[i]) {
                case ZE_INT16_TYPE:
                    *row.at<SHORT>(ik) = SHORT(-300 * k - ik);
                    break;
                case ZE_INT32_TYPE:
                    *row.at<LONG>(ik) = LONG(70000 * k + ik);
                    break;
                case ZE_INT64_TYPE:
                    *row.at<ZE_INT64>(ik) = -(ZE_INT64(k) << 40) - ik;
                    break;
                case ZE_FLOAT32_TYPE:
                    *row.at<FLOAT>(ik) = FLOAT(k) * 0.5f + FLOAT(ik);
                    break;
                case ZE_FLOAT64_TYPE:
                    *row.at<LFLOAT>(ik) = -LFLOAT(k) * 1e10 - ik;
                    break;
                case ZE_STRING_TYPE:
                    // Row k has k characters, so row 0 carries an empty text and the rows differ
                    // in length.
                    row.setText(ik, std::u16string(size_t(k), u'x'));
                    break;
                }
            }
            for (SHORT m = 0; m < c.masks; ++m)
                row.masks[size_t(m)] = 0x10 + k;
            ASSERT_EQ(SB_put_row(&row.row, 0, w.b), 0);
        }
        ASSERT_EQ(SB_set_last_buffer(w.b), 0);
        ASSERT_EQ(SB_send_buffer(p.client, w.b), 0);
        // The buffer as sent: status, the block's size, the row count, the
        // partial flag, last, out of band, then the block.
        const size_t kHead = 22;
        Bytes sent(kHead);
        ASSERT_EQ(CH_readn(p.fds[1], sent.data(), kHead), long(kHead));
        int32_t used = 0;
        // The block's size is the second field, at offset 4, and says how much there is to read
        // after the header.
        std::memcpy(&used, sent.data() + 4, 4);
        sent.resize(kHead + size_t(used));
        ASSERT_EQ(CH_readn(p.fds[1], sent.data() + kHead, size_t(used)), long(used));

        CH_writen(p.fds[1], sent.data(), sent.size());
        BufferHolder r(SB_READ_BUFFER, p.client);
        ASSERT_EQ(SB_receive_buffer(p.client, r.b), 0);
        RowHolder back(c.types, 12, c.masks);
        for (int k = 0; k < kRows; ++k) {
            SCOPED_TRACE(k);
            ASSERT_EQ(SB_get_row(r.b, &back.row), 0);
            for (size_t i = 0; i < c.types.size(); ++i) {
                const int ik = int(i);
                if (isNull(k, i)) {
                    EXPECT_EQ(back.row.indicators[i], 1);
                    // The row's pointer is cleared for a null and set to the row's own storage
                    // again for a value, so a null in one row does not lose the column for the
                    // rows after it.
                    EXPECT_EQ(back.row.values[i], nullptr);
                    continue;
                }
                EXPECT_EQ(back.row.indicators[i], 2);
                ASSERT_EQ(back.row.values[i], back.row.value_storage[i]);
                switch (c.types[i]) {
                case ZE_INT16_TYPE:
                    EXPECT_EQ(*back.at<SHORT>(ik), SHORT(-300 * k - ik));
                    break;
                case ZE_INT32_TYPE:
                    EXPECT_EQ(*back.at<LONG>(ik), LONG(70000 * k + ik));
                    break;
                case ZE_INT64_TYPE:
                    EXPECT_EQ(*back.at<ZE_INT64>(ik), -(ZE_INT64(k) << 40) - ik);
                    break;
                case ZE_FLOAT32_TYPE:
                    EXPECT_EQ(*back.at<FLOAT>(ik), FLOAT(k) * 0.5f + FLOAT(ik));
                    break;
                case ZE_FLOAT64_TYPE:
                    EXPECT_EQ(*back.at<LFLOAT>(ik), -LFLOAT(k) * 1e10 - ik);
                    break;
                case ZE_STRING_TYPE:
                    EXPECT_EQ(std::u16string(back.at<WCHAR>(ik)), std::u16string(size_t(k), u'x'));
                    break;
                }
            }
            for (SHORT m = 0; m < c.masks; ++m)
                EXPECT_EQ(back.masks[size_t(m)], 0x10 + k);
        }
        EXPECT_EQ(SB_get_row(r.b, &back.row), ZE_FINISHED);

        // The same buffer cut off one byte short, and at every byte of its
        // last row: the rows before come back, the cut one is refused.
        // The last row's start: the block's size less the last row's.
        size_t last = 2 * c.types.size() + 4 * size_t(c.masks);
        for (size_t i = 0; i < c.types.size(); ++i) {
            if (isNull(kRows - 1, i))
                continue;
            const LONG t = c.types[i];
            last += t == ZE_INT16_TYPE                           ? 2
                    : t == ZE_INT32_TYPE || t == ZE_FLOAT32_TYPE ? 4
                    : t == ZE_STRING_TYPE                        ? 4 + size_t(kRows - 1) + 1
                                                                 : 8;
        }
        // At the last step nothing of the seventh row is left, although the header still counts
        // it.
        for (size_t cut = 1; cut <= last; ++cut) {
            SCOPED_TRACE(cut);
            Bytes shorter(sent.begin(), sent.end() - long(cut));
            // The size field is lowered to match the shorter block, so the receive succeeds. The
            // row count still says 7, and the missing bytes are noticed when the seventh row is
            // decoded.
            const int32_t less = used - int32_t(cut);
            std::memcpy(shorter.data() + 4, &less, 4);
            CH_writen(p.fds[1], shorter.data(), shorter.size());
            BufferHolder cutr(SB_READ_BUFFER, p.client);
            ASSERT_EQ(SB_receive_buffer(p.client, cutr.b), 0);
            RowHolder got(c.types, 12, c.masks);
            for (int k = 0; k < kRows - 1; ++k)
                ASSERT_EQ(SB_get_row(cutr.b, &got.row), 0);
            // The next round uses the same channel with a new read buffer, so a row refused here
            // must not keep the following receive from working.
            EXPECT_EQ(SB_get_row(cutr.b, &got.row), ZE_NET_FAILURE);
        }
    }
}
