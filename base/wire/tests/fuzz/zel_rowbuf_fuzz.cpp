// A hostile server's row buffers, out-of-band rows, large objects, XML
// documents and parameters: every reader must refuse what does not hold
// together without crashing, hanging or allocating by the peer's counts.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "zelchanl.h"
#include "zelerror.h"
#include "zelshape.h"
#include "zelstrmbuf.h"

// Builds one socket channel and one six-column row from the first eight bytes, queues the rest as
// the peer's bytes, and runs one of five readers over them. What the readers return only steers
// the loops; a failed read is as good an outcome as a finished one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Bytes 0 to 7 are read as selectors below, so fewer than eight would run past the input;
    // exactly eight sends an empty body.
    if (size < 8 || size > 60000)
        return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    // One thread both writes and reads, so the whole body has to fit in the socket's buffers: a
    // blocking write of more would wait for a reader that has not started.
    int sz = 1 << 20;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &sz, sizeof sz);
    setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &sz, sizeof sz);
    ZES_CHANNEL* ch = CH_create(CH_KIND_SOCKET, 0, &fds[0], nullptr);
    CH_set_wire_limit(ch, 1 << 18);
    static const LONG releases[] = {92011, 92006, 89000, 89106};
    CH_set_release(ch, releases[data[0] & 3]);
    CH_set_client_or_server(ch, 1);
    CH_CONVERTER conv = {};
    CH_set_converter(ch, &conv);
    // Six column types chosen by the input (fixed-width numbers only when
    // the seventh bit of the eighth byte is set: the rows the decode reads
    // apart), then what the reader does.
    ZE_COLUMN_DEFW defs[6] = {};
    LONG flags[6] = {};
    LONG masks[4] = {};
    static const LONG kFixed[] = {ZE_INT16_TYPE, ZE_INT32_TYPE, ZE_INT64_TYPE, ZE_FLOAT32_TYPE,
                                  ZE_FLOAT64_TYPE};
    const bool fixed = (data[7] & 0x40) != 0;
    for (int i = 0; i < 6; ++i) {
        // The low bits pick the type and the top bit the annotation flag. A byte of 0x83 is 131:
        // 131 % 15 = 11 gives type 12, or with the fixed set 131 % 5 = 1 gives ZE_INT32_TYPE, and
        // the column is flagged either way.
        defs[i].zel_type = fixed ? kFixed[data[1 + i] % 5] : 1 + data[1 + i] % 15;
        defs[i].size = 16;
        flags[i] = (data[1 + i] & 0x80) ? ZE_EFLAG_ANNOTATION : 0;
    }
    STREAM_ROW row = {};
    row.num_columns = 6;
    row.column_defs = defs;
    // At most 3, so the count stays within the four entries of masks.
    row.num_masks = static_cast<SHORT>(data[7] & 3);
    row.masks = masks;
    row.shape_flags = flags;
    ZES_PARAM_DESC pdesc[2] = {{1 + data[2] % 14, 8}, {5, 8}};
    row.num_parameters = 2;
    row.parameter_descs = pdesc;
    // The selector shares its bits with the other choices taken from the first byte. With 0x24, 36
    // >> 2 is 9 and 9 % 5 is 4, the parameter reader, while bit 0x20 also asks for 64 in the row
    // allocation.
    int mode = (data[0] >> 2) % 5;
    CH_writen(fds[1], data + 8, size - 8);
    // Ends the stream, so a reader that wants more bytes than were sent meets end of file instead
    // of blocking.
    shutdown(fds[1], SHUT_WR);
    if (ZES_allocate_row_pointers(&row, (data[0] & 0x20) ? 64 : 0) == 0) {
        switch (mode) {
        case 0: {
            SB_BUFFER b = nullptr;
            // The raw form, or the XDR form when the top bit is set.
            LONG encoding = (data[0] & 0x80) ? 1 : 0;
            if (SB_init(SB_READ_BUFFER, 0, 4096, 0, encoding, ch, &b) == 0) {
                // The loop bounds are fixed, at most 8 buffers of 64 rows each, so a row count
                // sent by the peer cannot stretch the run.
                for (int k = 0; k < 8 && SB_receive_buffer(ch, b) == 0; ++k) {
                    for (int r = 0; r < 64; ++r) {
                        LONG f = 0;
                        SG_COORDREF ref = nullptr;
                        SgCoordRefCreate(&ref);
                        if (data[0] & 0x40)
                            SB_get_coordref(&f, ref, b);
                        SgCoordRefFree(ref);
                        if (SB_get_row(b, &row) != 0)
                            break;
                        for (SHORT c = 0; c < 6; ++c) {
                            // Reset for each column, so the free below gets null when no buffer
                            // was handed over and no pointer is freed twice.
                            ZE_BLOB_INFO blob = {0, nullptr};
                            if (SB_get_blob(b, &row, c, &blob) != ZE_INVALID_PARAM_VALUE)
                                std::free(blob.blob_buffer);
                        }
                        // The value is cast to a shape only when column 0 was declared as one;
                        // under another type the same pointer leads to different data.
                        if (defs[0].zel_type == ZE_SHAPE_TYPE && row.indicators[0] == 2)
                            ZES_feature_uncompress(0, static_cast<ZE_SHAPE>(row.values[0]),
                                                   nullptr);
                    }
                }
                SB_free(b);
            }
            break;
        }
        case 1:
            ZES_read_out_of_band_row(ch, &row, 1);
            break;
        case 2: {
            ZE_BLOB_INFO blob = {0, nullptr};
            ZES_read_direct_blob(ch, 0, 0, data[0] & 0x40, -1, &blob);
            std::free(blob.blob_buffer);
            break;
        }
        case 3: {
            ZE_XMLDOC doc = {0, 0, 0, nullptr};
            CH_read_xmldoc(ch, &doc);
            std::free(doc.data);
            break;
        }
        default:
            if (ZES_allocate_parameter_pointers(&row) == 0)
                ZES_read_parameter_data(ch, &row);
            // Runs after a failed allocation too, and relies on row having started zeroed.
            ZES_free_parameter_pointers(&row);
            break;
        }
    }
    ZES_free_row_pointers(&row);
    CH_destroy(ch);
    close(fds[0]);
    close(fds[1]);
    return 0;
}
