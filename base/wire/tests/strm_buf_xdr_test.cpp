// Row buffers in the XDR form: big-endian values, shorts in four bytes,
// texts, identifiers, documents and large objects padded to four, nine-field
// dates and coordinate-reference headers through the XDR codec; checked
// against hand-written bytes and carried between threads and processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "ChanlTestPair.h"
#include "RowHolder.h"
#include "zelchanl.h"
#include "zelerror.h"
#include "zelshape.h"
#include "zelstrmbuf.h"

namespace {

using XbBytes = std::vector<unsigned char>;

// Ties a row buffer to a scope: SB_init fills the handle and the destructor frees it, also when an
// ASSERT leaves the test early. A failed init is reported through EXPECT, which does not stop the
// test by itself.
struct XbBuffer {
    SB_BUFFER b = nullptr;
    XbBuffer(int mode, ZES_CHANNEL* ch, LONG max = 8192) {
        EXPECT_EQ(SB_init(mode, 0, max, 0, 1, ch, &b), 0);
    }
    ~XbBuffer() { SB_free(b); }
};

// Appends the most significant byte first: 70000 is 0x00011170 and gives 00 01 11 70. Negative
// values come in as their two's complement, so -2 is passed as 0xfffffffe.
void xbBe(XbBytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
// The high word goes first, as XDR orders its eight-byte values: -5000000000 becomes fffffffe,
// then d5fa0e00.
void xbBe64(XbBytes& b, uint64_t v) {
    xbBe(b, static_cast<uint32_t>(v >> 32));
    xbBe(b, static_cast<uint32_t>(v));
}
// Writes no count; a caller whose form has one appends it first.
void xbBytes(XbBytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    // The padding is worked out from the size of the whole block, not of the text, so the block
    // must be a multiple of four long beforehand. "01234" then gets three zeros.
    while (b.size() % 4 != 0)
        b.push_back(0);
}

// The buffer's exchange header (little-endian channel values), then the block.
XbBytes xbExchange(const XbBytes& block, int rows, int partial = -1) {
    // The header takes 22 bytes: three longs, a short and two longs. The length in the second long
    // counts the block with its padding but not the header itself.
    XbBytes want;
    chtLong(want, 0);
    chtLong(want, static_cast<int32_t>(block.size()));
    chtLong(want, rows);
    // Stays -1 when no large object was cut off; the large object test passes 1, where the second
    // row's object is incomplete.
    chtShort(want, static_cast<int16_t>(partial));
    // Marks the last buffer. It starts at offset 14, which a test patches when the writer did not
    // call SB_set_last_buffer.
    chtLong(want, 1);
    chtLong(want, 0);
    want.insert(want.end(), block.begin(), block.end());
    return want;
}

// The client writes one row, the raw bytes are read at the other end of the pair and compared, and
// those same bytes are then sent back for the client to decode. Layout and round trip are thus
// checked on one exchange.
TEST(ZelRowBufferXdr, RowLayoutByHandAndBack) {
    // A client of a server of 92006: older national strings (units).
    ChanlTestPair p(92006);
    const std::vector<LONG> types = {ZE_INT16_TYPE, ZE_INT32_TYPE, ZE_FLOAT64_TYPE, ZE_STRING_TYPE,
                                     ZE_INT64_TYPE, ZE_UUID_TYPE,  ZE_NSTRING_TYPE, ZE_DATE_TYPE};
    RowHolder row(types, 40, 1);
    *row.at<SHORT>(0) = -2;
    *row.at<LONG>(1) = 70000;
    *row.at<LFLOAT>(2) = -3.25;
    row.setText(3, u"abcde");
    *row.at<ZE_INT64>(4) = INT64_C(-5000000000);
    row.setText(5, u"{00000000-0000-0000-0000-000000000001}");
    // The first character lies outside ASCII but is a single UTF-16 unit, so the count on the wire
    // shows whether units or encoded bytes are counted.
    row.setText(6, u"\u00e9z");
    struct tm* d = row.at<struct tm>(7);
    // All nine date fields travel, so the ones not set below must be zero to match the expected
    // block.
    std::memset(d, 0, sizeof *d);
    // Years count from 1900 and months from 0, so 120, 1 and 29 stand for 29 February 2020.
    d->tm_year = 120;
    d->tm_mday = 29;
    d->tm_mon = 1;
    row.masks[0] = 0x11;
    XbBuffer w(SB_WRITE_BUFFER, p.client);
    ASSERT_EQ(SB_put_row(&row.row, 0, w.b), 0);
    ASSERT_EQ(SB_set_last_buffer(w.b), 0);
    ASSERT_EQ(SB_send_buffer(p.client, w.b), 0);

    XbBytes block;
    // The indicators of all eight columns stand together ahead of the values, 32 bytes in total,
    // followed by the mask word.
    for (size_t i = 0; i < types.size(); ++i)
        xbBe(block, 2); // indicators as XDR shorts
    xbBe(block, 0x11);
    // The short -2 is sign-extended to its four bytes; zero extension would give 0000fffe.
    xbBe(block, 0xfffffffe);
    xbBe(block, 70000);
    double v = -3.25;
    uint64_t bits;
    // Copies the bit pattern instead of converting the number: -3.25 is c00a000000000000.
    std::memcpy(&bits, &v, 8);
    xbBe64(block, bits);
    // The older string form of this client: the code page's bytes.
    xbBe(block, 6);
    // The explicit length 6 keeps the terminator, which a plain literal would lose. Six bytes are
    // then padded to eight.
    xbBytes(block, std::string("abcde\0", 6));
    xbBe64(block, static_cast<uint64_t>(INT64_C(-5000000000)));
    // The identifier has no count in front: its 38 characters are followed directly by two zero
    // bytes.
    xbBytes(block, "{00000000-0000-0000-0000-000000000001}");
    xbBe(block, 3); // units with the terminator, each an XDR short
    for (uint32_t u : {0xe9u, 0x7au, 0u})
        xbBe(block, u);
    // The order is that of struct tm: seconds, minutes, hours, day, month, year, then weekday, day
    // of year and the daylight flag. The last three stay zero because the codec sends what the
    // record holds and does not work them out.
    for (int f : {0, 0, 0, 29, 1, 120, 0, 0, 0})
        xbBe(block, static_cast<uint32_t>(f));
    XbBytes want = xbExchange(block, 1);
    XbBytes got(want.size());
    // The block comes to 164 bytes, so 186 are read with the header. Bytes beyond those would not
    // show in the comparison, hence the separate idle check.
    ASSERT_EQ(CH_readn(p.fds[1], got.data(), got.size()), static_cast<long>(got.size()));
    EXPECT_EQ(got, want);
    EXPECT_TRUE(p.serverIdle());

    CH_writen(p.fds[1], got.data(), got.size());
    XbBuffer r(SB_READ_BUFFER, p.client);
    ASSERT_EQ(SB_receive_buffer(p.client, r.b), 0);
    RowHolder back(types, 40, 1);
    ASSERT_EQ(SB_get_row(r.b, &back.row), 0);
    EXPECT_EQ(*back.at<SHORT>(0), -2);
    EXPECT_EQ(*back.at<LONG>(1), 70000);
    EXPECT_EQ(*back.at<LFLOAT>(2), -3.25);
    // The text went over the wire as code page bytes and comes back as UTF-16 units.
    EXPECT_EQ(std::u16string(back.at<WCHAR>(3)), u"abcde");
    EXPECT_EQ(*back.at<ZE_INT64>(4), INT64_C(-5000000000));
    EXPECT_EQ(std::u16string(back.at<WCHAR>(5)), u"{00000000-0000-0000-0000-000000000001}");
    EXPECT_EQ(std::u16string(back.at<WCHAR>(6)), u"\u00e9z");
    EXPECT_EQ(back.at<struct tm>(7)->tm_mday, 29);
    EXPECT_EQ(back.masks[0], 0x11);
    EXPECT_EQ(SB_get_row(r.b, &back.row), ZE_FINISHED);
}

// Two rows of 24 bytes each fill 48 of the 64 bytes allowed. A further piece of 40 no longer fits,
// so the second object stays incomplete, and the reader must report that while still handing out
// what arrived.
TEST(ZelRowBufferXdr, LargeObjectsArePaddedAndCutOff) {
    ChanlTestPair p;
    RowHolder row({ZE_INT32_TYPE, ZE_BLOB_TYPE});
    *row.at<LONG>(0) = 1;
    XbBuffer w(SB_WRITE_BUFFER, p.client, 64);
    // This result is not a failure: it tells the writer that the row's objects must follow through
    // SB_put_blob before the next row is put.
    ASSERT_EQ(SB_put_row(&row.row, 0, w.b), SB_ROW_HAS_BLOBS);
    ASSERT_EQ(SB_put_blob(5, "01234", 1, SB_BLOB_LAST, w.b), 0);
    ASSERT_EQ(SB_put_row(&row.row, 0, w.b), SB_ROW_HAS_BLOBS);
    ASSERT_EQ(SB_put_blob(6, "abcdef", 1, SB_BLOB_MORE, w.b), 0);
    // A piece that does not fit is refused whole. None of its bytes appear in the expected block,
    // and the object's length there stays 6.
    EXPECT_EQ(SB_put_blob(40, std::string(40, 'z').data(), 1, SB_BLOB_MORE, w.b), SB_BUFFER_FULL);
    ASSERT_EQ(SB_send_buffer(p.client, w.b), 0);
    XbBytes block;
    xbBe(block, 2);
    xbBe(block, 2);
    xbBe(block, 1);
    xbBe(block, 5);
    xbBytes(block, "01234");
    xbBe(block, 2);
    xbBe(block, 2);
    xbBe(block, 1);
    xbBe(block, 6);
    xbBytes(block, "abcdef");
    XbBytes want = xbExchange(block, 2, 1);
    // Offset 14 lies behind three longs and a short. The long is little-endian, so clearing its
    // low byte turns 1 into 0.
    want[14] = 0; // not the last buffer
    XbBytes got(want.size());
    ASSERT_EQ(CH_readn(p.fds[1], got.data(), got.size()), static_cast<long>(got.size()));
    EXPECT_EQ(got, want);

    CH_writen(p.fds[1], got.data(), got.size());
    XbBuffer r(SB_READ_BUFFER, p.client, 64);
    ASSERT_EQ(SB_receive_buffer(p.client, r.b), 0);
    RowHolder back({ZE_INT32_TYPE, ZE_BLOB_TYPE});
    // Starts with a null buffer; the one SB_get_blob supplies belongs to the caller, who frees it.
    ZE_BLOB_INFO blob = {0, nullptr};
    ASSERT_EQ(SB_get_row(r.b, &back.row), 0);
    ASSERT_EQ(SB_get_blob(r.b, &back.row, 1, &blob), 0);
    // The object has no terminator, so the string is built from the reported length.
    EXPECT_EQ(std::string(blob.blob_buffer, static_cast<size_t>(blob.blob_length)), "01234");
    std::free(blob.blob_buffer);
    // Cleared again so that the next call is not given the pointer just freed.
    blob = {0, nullptr};
    ASSERT_EQ(SB_get_row(r.b, &back.row), 0);
    EXPECT_EQ(SB_get_blob(r.b, &back.row, 1, &blob), SB_BLOB_NOT_IN_BUFFER);
    EXPECT_EQ(std::string(blob.blob_buffer, static_cast<size_t>(blob.blob_length)), "abcdef");
    std::free(blob.blob_buffer);
}

// Here the server end writes and the client reads. A reference header goes ahead of each row, so
// the reader has to take header and row in the same alternating order.
TEST(ZelRowBufferXdr, CoordinateReferenceHeadersThroughTheCodec) {
    ChanlTestPair p;
    RowHolder row({ZE_INT32_TYPE});
    *row.at<LONG>(0) = 3;
    SG_COORDREF ref = nullptr, got = nullptr;
    SgCoordRefCreate(&ref);
    SgCoordRefCreate(&got);
    SgCoordRefSetXY(ref, 10, 20, 1000);
    // The system's text travels with the reference.
    ASSERT_EQ(SgCoordRefSetById(ref, 3857), 0);
    XbBuffer w(SB_WRITE_BUFFER, p.server);
    ASSERT_EQ(SB_put_coordref(&row.row, 0x10000000 | 0x200000, ref, 0, w.b), 0);
    ASSERT_EQ(SB_put_row(&row.row, 0, w.b), 0);
    // The second header repeats the reference with flags of 0, which shows that the flags belong
    // to each header and do not carry over from the one before.
    ASSERT_EQ(SB_put_coordref(&row.row, 0, ref, 0, w.b), 0);
    ASSERT_EQ(SB_put_row(&row.row, 0, w.b), 0);
    // Holds although the reference includes a text of arbitrary length, because texts are padded
    // too.
    EXPECT_EQ(SB_get_bytes_used(w.b) % 4, 0);
    ASSERT_EQ(SB_send_buffer(p.server, w.b), 0);
    XbBuffer r(SB_READ_BUFFER, p.client);
    ASSERT_EQ(SB_receive_buffer(p.client, r.b), 0);
    LONG flags = 0;
    ASSERT_EQ(SB_get_coordref(&flags, got, r.b), 0);
    EXPECT_EQ(flags, 0x10000000 | 0x200000);
    EXPECT_EQ(SgCoordRefIsEqual(ref, got), 1);
    char sent[SG_DESCRIPTION_MAX], came[SG_DESCRIPTION_MAX];
    SgCoordRefGetDescription(ref, sent);
    SgCoordRefGetDescription(got, came);
    // Without this check, two empty descriptions would pass the comparison that follows.
    EXPECT_STRNE(sent, "");
    EXPECT_STREQ(came, sent);
    int32_t code = 0;
    SgCoordRefGetCoordSys(got, &code);
    EXPECT_EQ(code, 3857);
    ASSERT_EQ(SB_get_row(r.b, &row.row), 0);
    EXPECT_EQ(*row.at<LONG>(0), 3);
    ASSERT_EQ(SB_get_coordref(&flags, got, r.b), 0);
    EXPECT_EQ(flags, 0);
    ASSERT_EQ(SB_get_row(r.b, &row.row), 0);
    SgCoordRefFree(ref);
    SgCoordRefFree(got);
}

// A forked child plays the server and sends five equal rows; the parent plays the client, with a
// different release number, and decodes them. No memory is shared, so everything the parent sees
// must have come through the socket.
TEST(ZelRowBufferXdr, ShapesRastersAndDocumentsBetweenProcesses) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const std::vector<LONG> types = {ZE_SHAPE_TYPE, ZE_RASTER_TYPE, ZE_XML_TYPE, ZE_STRING_TYPE};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        ZES_CHANNEL* srv = CH_create(CH_KIND_SOCKET, 0, &fds[1], nullptr);
        CH_set_release(srv, 89106);
        CH_set_client_or_server(srv, 0);
        CH_set_converter(srv, nullptr);
        RowHolder row(types);
        // The parent sets the same flags on its own row before reading, so both sides describe the
        // shape column alike.
        row.flags[0] = ZE_EFLAG_LINE | ZE_EFLAG_ANNOTATION;
        ZE_SHAPE s = row.at<_ZE_ShapeRecord>(0);
        ZES_comp_feature_alloc(s, 3, 0, 1);
        // Coordinates lie in x, y pairs, so three points take six values and index 5 is the last
        // y.
        const ZE_INT64 pts[] = {1, 1, 5, 9, -3, 4};
        std::memcpy(s->pts, pts, sizeof pts);
        s->entity = ZE_LINE_SHAPE;
        s->fid = 42;
        ZES_anno_create(&s->anno);
        std::u16string label = u"Rhine";
        std::copy(label.begin(), label.end(), s->anno->text);
        // The points and label have to be in place before this call; the parent undoes it with
        // ZES_feature_uncompress before it looks at them.
        ZES_feature_compress(s, ZE_EFLAG_LINE | ZE_EFLAG_ANNOTATION);
        ZES_ROW_BANDLIST* bands = row.at<ZES_ROW_BANDLIST>(1);
        // calloc leaves the first band all zero. The values checked later sit in the second one,
        // so a wrong band size or order would show.
        bands->bands = static_cast<ZES_ROW_BAND*>(std::calloc(2, sizeof(ZES_ROW_BAND)));
        bands->capacity = bands->count = 2;
        bands->bands[1].raster_id = 7;
        bands->bands[1].envelope.maxx = 100;
        bands->bands[1].name[0] = u'B';
        ZE_XMLDOC* x = row.at<ZE_XMLDOC>(2);
        x->data = static_cast<unsigned char*>(std::malloc(5));
        // Five bytes without a terminator: the length alone bounds the document, and on the wire
        // it needs three bytes of padding.
        std::memcpy(x->data, "<a/>\n", 5);
        x->length = x->capacity = 5;
        row.setText(3, u"Stra\u00dfe");
        SB_BUFFER w = nullptr;
        SB_init(SB_WRITE_BUFFER, 0, 8192, 0, 1, srv, &w);
        int rc = 0;
        for (int i = 0; i < 5 && rc == 0; ++i)
            rc = SB_put_row(&row.row, 0, w);
        SB_set_last_buffer(w);
        // Combined with the result of the rows, so a failure in either step gives exit status 1,
        // the child's only way to report to the parent.
        rc |= SB_send_buffer(srv, w);
        SB_free(w);
        CH_destroy(srv);
        // Leaves without running exit handlers or returning into the test runner, which would
        // otherwise go on with the remaining tests in the child as well.
        _exit(rc == 0 ? 0 : 1);
    }
    // With its copy of the child's end closed, the parent sees the end of the stream if the child
    // dies early, instead of waiting on itself.
    close(fds[1]);
    ZES_CHANNEL* cl = CH_create(CH_KIND_SOCKET, 0, &fds[0], nullptr);
    CH_set_release(cl, 92011);
    CH_set_client_or_server(cl, 1);
    CH_CONVERTER conv = {};
    CH_set_converter(cl, &conv);
    XbBuffer r(SB_READ_BUFFER, cl);
    ASSERT_EQ(SB_receive_buffer(cl, r.b), 0);
    EXPECT_EQ(SB_get_object_count(r.b), 5);
    EXPECT_EQ(SB_get_bytes_used(r.b) % 4, 0);
    RowHolder back(types);
    back.flags[0] = ZE_EFLAG_LINE | ZE_EFLAG_ANNOTATION;
    int rows = 0;
    // Any non-zero result ends the loop, an error as well as the normal end, so the row count is
    // checked afterwards.
    while (SB_get_row(r.b, &back.row) == 0) {
        ZE_SHAPE s = back.at<_ZE_ShapeRecord>(0);
        ASSERT_EQ(ZES_feature_uncompress(0, s, nullptr), 0);
        EXPECT_EQ(s->fid, 42u);
        // Must hold before the sixth coordinate is read, hence an ASSERT.
        ASSERT_EQ(s->numofpts, 3);
        EXPECT_EQ(s->pts[5], 4);
        EXPECT_EQ(std::u16string(s->anno->text), u"Rhine");
        ZES_ROW_BANDLIST* bands = back.at<ZES_ROW_BANDLIST>(1);
        ASSERT_EQ(bands->count, 2);
        EXPECT_EQ(bands->bands[1].raster_id, 7);
        EXPECT_EQ(bands->bands[1].envelope.maxx, 100);
        ZE_XMLDOC* x = back.at<ZE_XMLDOC>(2);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(x->data), static_cast<size_t>(x->length)),
                  "<a/>\n");
        EXPECT_EQ(std::u16string(back.at<WCHAR>(3)), u"Stra\u00dfe");
        ++rows;
    }
    EXPECT_EQ(rows, 5);
    int st = 0;
    // Waits only after the rows are read; a child blocked on a full socket would otherwise never
    // finish.
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    CH_destroy(cl);
    close(fds[0]);
}

// Every cut of a valid XDR block is refused without reading past it.
TEST(ZelRowBufferXdr, TruncatedBlocksAreRefused) {
    ChanlTestPair p;
    const std::vector<LONG> types = {ZE_INT16_TYPE, ZE_STRING_TYPE, ZE_UUID_TYPE, ZE_XML_TYPE};
    RowHolder row(types);
    *row.at<SHORT>(0) = 9;
    row.setText(1, u"abc");
    row.setText(2, u"{00000000-0000-0000-0000-000000000001}");
    ZE_XMLDOC* x = row.at<ZE_XMLDOC>(3);
    x->data = static_cast<unsigned char*>(std::malloc(3));
    std::memcpy(x->data, "<a>", 3);
    x->length = x->capacity = 3;
    XbBuffer w(SB_WRITE_BUFFER, p.client);
    ASSERT_EQ(SB_put_row(&row.row, 0, w.b), 0);
    ASSERT_EQ(SB_send_buffer(p.client, w.b), 0);
    // Reads the 22 header bytes together with the block, whose size the writer reports.
    XbBytes all(22 + static_cast<size_t>(SB_get_bytes_used(w.b)));
    ASSERT_EQ(CH_readn(p.fds[1], all.data(), all.size()), static_cast<long>(all.size()));
    XbBytes block(all.begin() + 22, all.end());
    // Cuts at every byte, not only at four-byte steps, so a block that lacks just its final
    // padding byte must be refused too.
    for (size_t cut = 0; cut < block.size(); ++cut) {
        XbBytes part(block.begin(), block.begin() + static_cast<long>(cut));
        // The new header gives the shortened length but still announces one row. Receiving
        // therefore succeeds, and the refusal has to come from decoding the row.
        XbBytes ex = xbExchange(part, 1);
        CH_writen(p.fds[1], ex.data(), ex.size());
        XbBuffer r(SB_READ_BUFFER, p.client);
        ASSERT_EQ(SB_receive_buffer(p.client, r.b), 0);
        // A fresh row for each cut keeps values of an earlier attempt out of the next.
        RowHolder back(types);
        EXPECT_NE(SB_get_row(r.b, &back.row), 0) << cut;
    }
}

} // namespace
