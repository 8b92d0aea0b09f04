// Shapes, compressed features and coordinate references on the channel.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "xdr_records_route.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcheck.h"
#include "zelerror.h"
#include "zelfilterkeep.h"
#include "zelintercept.h"
#include "zelshape.h"
#include "zelshapewire.h"
#include "zelsock.h"

namespace {

// Converts coordinate references, plain shapes and compressed features to and from their byte
// layout on a channel. The CH_ functions are the entry points: they find the channel's XDR stream
// or socket, check arguments, write intercept records for coordinate references and compressed
// features, and pass the work to the sh helpers or the XDR routines. Writer and reader helpers
// come in pairs that must agree on order and offsets, because the items follow one another with no
// separators. The length of a coordinate reference image is not sent either; both ends derive it
// from the channel's release and protocol, or the caller names it.
const char kShR[] = "R";
const char kShW[] = "W";

// A short write counts as a failure, so callers see either 0 for the full n bytes or -1.
int shPut(SO_SOCKET* so, const void* b, size_t n) {
    return SO_writen(so, b, n) == static_cast<long>(n) ? 0 : -1;
}
int shGet(SO_SOCKET* so, void* b, size_t n) {
    return SO_readn(so, b, n) == static_cast<long>(n) ? 0 : -1;
}

// ---- Coordinate references --------------------------------------------------

} // namespace

// Fills the longest image, whatever length will be sent. The offsets are fixed, so a shorter form
// is just a prefix of this one: 116 bytes end after the precision, 120 after the system code, 128
// after the flag word at 124, and 152 after the three tolerances. The buffer must hold
// ZES_COORDREF_IMAGE_MAX bytes.
void ZES_pack_coordref(unsigned char* b, SG_COORDREF ref) {
    std::memset(b, 0, ZES_COORDREF_IMAGE_MAX);
    // The units start at 1 so that the inverses below have a usable divisor even when a getter
    // leaves its outputs untouched.
    double fx = 0, fy = 0, xyu = 1, fz = 0, zu = 1, fm = 0, mu = 1;
    int32_t precision = 64, sys = 0;
    SgCoordRefGetXY(ref, &fx, &fy, &xyu);
    SgCoordRefGetZ(ref, &fz, &zu);
    SgCoordRefGetM(ref, &fm, &mu);
    SgCoordRefGetPrecision(ref, &precision);
    SgCoordRefGetCoordSys(ref, &sys);
    std::memcpy(b, "CrS", 4);
    // With an xy unit of 1000, slots 2, 3 and 4 hold 1000, 0.001 and 0.0005. Slot i lies at 4 + 8
    // * i, so these are at bytes 20, 28 and 36.
    const double values[13] = {fx,       fy,       xyu, 1.0 / xyu, 0.5 / xyu, fz,      zu,
                               1.0 / zu, 0.5 / zu, fm,  mu,        1.0 / mu,  0.5 / mu};
    for (int i = 0; i < 13; ++i)
        zwPutF64(b + 4 + 8 * i, values[i]);
    zwPutU32(b + 112, static_cast<uint32_t>(precision));
    zwPutU32(b + 116, static_cast<uint32_t>(sys));
    // Cluster tolerances, or flag 8 for a reference that has none.
    double tol[3] = {0, 0, 0};
    // The tolerances go out as a set: if one getter fails, none is written, their bytes stay zero
    // and the flag tells the reader not to apply them.
    if (SgCoordRefGetXYClusterTol(ref, &tol[0]) == 0 &&
        SgCoordRefGetZClusterTol(ref, &tol[1]) == 0 &&
        SgCoordRefGetMClusterTol(ref, &tol[2]) == 0) {
        for (int i = 0; i < 3; ++i)
            zwPutF64(b + 128 + 8 * i, tol[i]);
    } else {
        zwPutU32(b + 124, 8);
    }
}

// Setters run in sequence and the first failure stops the rest, so a failed call can leave the
// reference partly changed. The shape library's code is mapped to a ZE code before it is returned.
int ZES_unpack_coordref(const unsigned char* b, int length, SG_COORDREF ref) {
    // Of the image's thirteen values (each origin, its units, their inverse
    // and half inverse) the origins and units are read; the rest follow
    // from them.
    auto value = [b](int i) { return zwGetF64(b + 4 + 8 * i); };
    int32_t precision = static_cast<int32_t>(zwGetU32(b + 112));
    // A 116-byte image ends just before the system code, so the code is taken as 0.
    int32_t sys = length >= 120 ? static_cast<int32_t>(zwGetU32(b + 116)) : 0;
    int rc = SgCoordRefSetXY(ref, value(0), value(1), value(2));
    if (rc == 0)
        rc = SgCoordRefSetZ(ref, value(5), value(6));
    if (rc == 0)
        rc = SgCoordRefSetM(ref, value(9), value(10));
    // A precision other than 32 or 64 is not an error; the reference keeps the one it had.
    if (rc == 0 && (precision == 32 || precision == 64))
        rc = SgCoordRefSetPrecision(ref, precision);
    if (rc == 0)
        rc = SgCoordRefSetCoordSys(ref, sys);
    // The 128-byte form carries the flag word but no tolerances, so the length is tested as well
    // as the flag.
    if (rc == 0 && length >= 152 && (zwGetU32(b + 124) & 8) == 0) {
        rc = SgCoordRefSetXYClusterTol(ref, zwGetF64(b + 128));
        if (rc == 0)
            rc = SgCoordRefSetZClusterTol(ref, zwGetF64(b + 136));
        if (rc == 0)
            rc = SgCoordRefSetMClusterTol(ref, zwGetF64(b + 144));
    }
    return rc == 0 ? 0 : ZES_map_shape_error_to_zel(rc);
}

void ZES_coordref_take_description(SG_COORDREF ref, const char* description) {
    // The coordinate system from its text; a text this side cannot read
    // leaves the reference with its grid and code only. A code sent wins.
    if (ref == nullptr || description == nullptr || description[0] == '\0')
        return;
    // The code must be fetched before the text is applied, so that whatever system the text sets
    // can be overridden by the code that came in the image. With a code of 0 the text's own result
    // stands.
    int32_t code = 0;
    SgCoordRefGetCoordSys(ref, &code);
    if (SgCoordRefSetByDescription(ref, description) == 0 && code != 0)
        SgCoordRefSetCoordSys(ref, code);
}

namespace {

// The length must not exceed ZES_COORDREF_IMAGE_MAX, as it selects a prefix of the local image. A
// null reference fails before a byte is sent.
int shWriteCoordref(SO_SOCKET* so, SG_COORDREF ref, int length) {
    if (ref == nullptr)
        return -1;
    unsigned char b[ZES_COORDREF_IMAGE_MAX];
    ZES_pack_coordref(b, ref);
    if (shPut(so, b, static_cast<size_t>(length)) != 0)
        return -1;
    // The text of the reference's coordinate system (empty without one).
    char description[SG_DESCRIPTION_MAX] = {};
    SgCoordRefGetDescription(ref, description);
    return SO_write_dynamic_astring(so, description[0] != '\0' ? description : nullptr) == 0 ? 0
                                                                                             : -1;
}

int shReadCoordref(SO_SOCKET* so, SG_COORDREF ref, int length) {
    // The image and the count of the description after it in one read: a
    // reference without a system sends its empty description as the count
    // alone.
    unsigned char b[ZES_COORDREF_IMAGE_MAX + 4] = {};
    // The extra four bytes are the description count, which sits directly behind the image: for a
    // 152-byte image it is at bytes 152 to 155.
    if (shGet(so, b, static_cast<size_t>(length) + 4) != 0)
        return -1;
    const LONG n = static_cast<LONG>(zwGetU32(b + length));
    // The count is cleared so that the buffer reads as zero past the image, as it would had only
    // the image been read.
    std::memset(b + length, 0, 4);
    char* description = nullptr;
    if (n != 0 && SO_read_dynamic_astring_counted(so, n, &description) != 0) {
        ZES_free(description);
        return -1;
    }
    // A missing reference is reported only after image and description have been consumed, which
    // leaves the socket at the start of the next item.
    if (ref == nullptr) {
        ZES_free(description);
        return ZE_INVALID_COORDREF;
    }
    // The image goes in first because taking the description relies on the system code already
    // being set in the reference.
    int rc = ZES_unpack_coordref(b, length, ref);
    if (description != nullptr) {
        if (rc == 0)
            ZES_coordref_take_description(ref, description);
        ZES_free(description);
    }
    return rc;
}

// ---- Shapes ----------------------------------------------------------------------

void shPackShapeHeader(unsigned char* b, const _ZE_ShapeRecord* s) {
    // Clearing first gives the bytes that no field covers, such as 4 to 7 and 112 to 115, a
    // defined value of zero.
    std::memset(b, 0, ZES_SHAPE_HEADER_SIZE);
    std::memcpy(b, "ShP", 4);
    zwPutU32(b + 8, s->fid);
    zwPutU32(b + 12, static_cast<uint32_t>(s->numofpts));
    zwPutU16(b + 16, static_cast<uint16_t>(s->entity));
    for (int i = 0; i < 4; ++i)
        zwPutU64(b + 20 + 8 * i, static_cast<uint64_t>(s->envelope[i]));
    zwPutU64(b + 52, static_cast<uint64_t>(s->zrange[0]));
    zwPutU64(b + 60, static_cast<uint64_t>(s->zrange[1]));
    zwPutU64(b + 68, static_cast<uint64_t>(s->mrange[0]));
    zwPutU64(b + 76, static_cast<uint64_t>(s->mrange[1]));
    // Length and area are computed from the shape here instead of being copied from its fields. On
    // the wire the area comes first, at 84, and the length follows at 92.
    LFLOAT length = 0, area = 0;
    ZES_length_and_area_of(s, &length, &area);
    zwPutF64(b + 84, area);
    zwPutF64(b + 92, length);
    // Presence marks stand where the sender's array addresses stood.
    zwPutU32(b + 100, s->pts != nullptr ? 1 : 0);
    // The z and m marks decide what follows the header: the reader expects an array for each mark
    // that is set, so they must match what shWriteShape sends.
    zwPutU32(b + 104, s->z != nullptr ? 1 : 0);
    zwPutU32(b + 108, s->m != nullptr ? 1 : 0);
    zwPutU16(b + 116, s->flag_word);
    zwPutU32(b + 120, s->coordref != nullptr ? 1 : 0);
}

namespace {

// Values go on the wire as one 64-bit value after another, low byte
// first. Where the machine keeps them in that order the array is the wire's
// bytes and travels in one write and one read (a large shape's points are
// then a few system calls, not one for each few kilobytes); elsewhere they go
// a block at a time, converted.
constexpr size_t kValuesABlock = 512;
constexpr bool kWireOrderInMemory = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

int shWriteValues(SO_SOCKET* so, const ZE_INT64* values, LONG n) {
    const size_t total = n > 0 ? static_cast<size_t>(n) : 0;
    if (kWireOrderInMemory)
        return total == 0 ? 0 : shPut(so, values, 8 * total);
    // One block is 512 values, or 4096 bytes, converted on the stack. For 1200 values the loop
    // sends 512, 512 and 176.
    unsigned char b[kValuesABlock * 8];
    for (size_t done = 0; done < total;) {
        const size_t take = std::min(kValuesABlock, total - done);
        for (size_t i = 0; i < take; ++i)
            zwPutU64(b + 8 * i, static_cast<uint64_t>(values[done + i]));
        if (shPut(so, b, 8 * take) != 0)
            return -1;
        done += take;
    }
    return 0;
}

} // namespace

// The order is header, x and y pairs, then z and m where present. Three points with z but no m put
// 48 and then 24 bytes after the header. The caller must have checked that pts is set when there
// are points.
int shWriteShape(SO_SOCKET* so, const _ZE_ShapeRecord* s) {
    unsigned char b[ZES_SHAPE_HEADER_SIZE];
    shPackShapeHeader(b, s);
    if (shPut(so, b, sizeof b) != 0)
        return -1;
    if (shWriteValues(so, s->pts, 2 * s->numofpts) != 0)
        return -1;
    if (s->z != nullptr && shWriteValues(so, s->z, s->numofpts) != 0)
        return -1;
    if (s->m != nullptr && shWriteValues(so, s->m, s->numofpts) != 0)
        return -1;
    return 0;
}

// A null array means the values are read and dropped, so that a receiver without room for z or m
// still moves past them to the next item.
int shReadValues(SO_SOCKET* so, ZE_INT64* out, LONG n) {
    const size_t total = n > 0 ? static_cast<size_t>(n) : 0;
    if (out != nullptr && total > 0) {
        // The wire's bytes straight into the array, put in the machine's
        // order where it differs.
        if (shGet(so, out, 8 * total) != 0)
            return -1;
        if (!kWireOrderInMemory) {
            unsigned char* bytes = reinterpret_cast<unsigned char*>(out);
            // Converting in place works because element i overwrites only the eight bytes it was
            // just read from.
            for (size_t i = 0; i < total; ++i)
                out[i] = static_cast<ZE_INT64>(zwGetU64(bytes + 8 * i));
        }
        return 0;
    }
    unsigned char b[kValuesABlock * 8];
    for (size_t done = 0; done < total;) {
        const size_t take = std::min(kValuesABlock, total - done);
        if (shGet(so, b, 8 * take) != 0)
            return -1;
        done += take;
    }
    return 0;
}

// With allocate at 0 the caller's own arrays are filled and must be large enough;
// ZES_ALLOCATE_FILTER_ROOM selects the filter allocator and other nonzero values the ordinary one.
// The count is checked before the record is touched, but a later failure leaves the header fields
// already replaced.
int shReadShape(SO_SOCKET* so, ZE_SHAPE s, int allocate) {
    unsigned char b[ZES_SHAPE_HEADER_SIZE];
    if (shGet(so, b, sizeof b) != 0)
        return -1;
    LONG n = static_cast<LONG>(zwGetU32(b + 12));
    bool sent_z = zwGetU32(b + 104) != 0, sent_m = zwGetU32(b + 108) != 0;
    // The points must fit what the reader holds, or the wire limit.
    if (n < 0 || static_cast<uint64_t>(n) * 32 > so->wire_limit)
        return SO_fail(so);
    if (n > 0 && !allocate && (s->pts == nullptr || s->pts_capacity < n))
        return SO_fail(so);
    s->fid = zwGetU32(b + 8);
    s->entity = static_cast<SHORT>(zwGetU16(b + 16));
    for (int i = 0; i < 4; ++i)
        s->envelope[i] = static_cast<ZE_INT64>(zwGetU64(b + 20 + 8 * i));
    s->zrange[0] = static_cast<ZE_INT64>(zwGetU64(b + 52));
    s->zrange[1] = static_cast<ZE_INT64>(zwGetU64(b + 60));
    s->mrange[0] = static_cast<ZE_INT64>(zwGetU64(b + 68));
    s->mrange[1] = static_cast<ZE_INT64>(zwGetU64(b + 76));
    s->area = zwGetF64(b + 84);
    s->length = zwGetF64(b + 92);
    s->flag_word = zwGetU16(b + 116);
    if (n > 0 && allocate) {
        int rc = allocate == ZES_ALLOCATE_FILTER_ROOM
                     ? ZES_filter_shape_allocate(s, n, sent_z, sent_m)
                     : ZES_shape_allocate(s, n, sent_z, sent_m);
        if (rc != 0)
            return rc;
    }
    s->numofpts = n;
    // An empty shape has no arrays after its header, and the arrays the record already holds are
    // left as they are.
    if (n == 0)
        return 0;
    if (shReadValues(so, s->pts, 2 * n) != 0)
        return -1;
    if (sent_z && shReadValues(so, s->z, n) != 0)
        return -1;
    // A record that has a z array but received none gets zeros, so values from a previously read
    // shape do not remain. The m array below is treated the same way.
    if (!sent_z && s->z != nullptr)
        std::memset(s->z, 0, sizeof(ZE_INT64) * static_cast<size_t>(n));
    if (sent_m && shReadValues(so, s->m, n) != 0)
        return -1;
    if (!sent_m && s->m != nullptr)
        std::memset(s->m, 0, sizeof(ZE_INT64) * static_cast<size_t>(n));
    return 0;
}

// ---- Compressed features ------------------------------------------------------------

int shWriteCompressed(SO_SOCKET* so, const _ZE_ShapeRecord* s) {
    LONG size = ZES_get_compressed_buffer_size(s);
    if (SO_write_long(so, static_cast<LONG>(s->fid)) != 0 || SO_write_long(so, s->numofpts) != 0 ||
        SO_write_long(so, s->entity) != 0 || SO_write_long(so, size) != 0)
        return -1;
    if (size > 0 && shPut(so, s->comp, static_cast<size_t>(size)) != 0)
        return -1;
    if (ZES_comp_feature_has_anno(s))
        return SO_write_string(so, s->anno->text);
    return 0;
}

int shReadCompressed(SO_SOCKET* so, ZE_SHAPE s) {
    LONG fid = 0, n = 0, entity = 0, size = 0;
    if (SO_read_long(so, &fid) != 0 || SO_read_long(so, &n) != 0 ||
        SO_read_long(so, &entity) != 0 || SO_read_long(so, &size) != 0)
        return -1;
    // A size is either 0 or at least 8, because the checks further down look into the buffer's
    // 8-byte header. The entity must fit a SHORT, since it is narrowed when stored.
    if (size < 0 || (size > 0 && size < 8) || static_cast<size_t>(size) > so->wire_limit || n < 0 ||
        entity < SHRT_MIN || entity > SHRT_MAX)
        return SO_fail(so);
    s->fid = static_cast<ULONG>(fid);
    s->numofpts = n;
    s->entity = static_cast<SHORT>(entity);
    // Size 0 means a feature without a body, so a buffer left from an earlier read is released.
    if (size == 0) {
        ZES_comp_feature_free(s);
        return 0;
    }
    int rc = ZES_comp_feature_alloc_by_size(s, 0, size);
    if (rc != 0) {
        SO_skip(so, static_cast<size_t>(size));
        return rc;
    }
    if (shGet(so, s->comp, static_cast<size_t>(size)) != 0)
        return -1;
    // The buffer's own header must announce what was sent.
    LONG body = 0;
    // The first four bytes encode the body length without the 8-byte header: a size of 108 must
    // announce a body of 100. A number that does not end within those four bytes is refused too.
    if (ZES_decode_varLONG_bounded(s->comp, s->comp + 4, &body) == nullptr || body + 8 != size)
        return SO_fail(so);
    // Bit 4 of byte 5 marks annotation. The text is read into a scratch buffer when the record has
    // nowhere to keep it, since it would otherwise be taken for the next item.
    if (s->comp[5] & 4) {
        // The writer sends the text whenever its feature has annotation: it is
        // read even by a receiver without an annotation record.
        WCHAR scratch[ZE_ANNO_TEXT_LEN];
        WCHAR* text = s->anno != nullptr ? s->anno->text : scratch;
        rc = SO_read_string(so, text, ZE_ANNO_TEXT_LEN);
        if (rc != 0)
            return rc;
    } else if (s->anno != nullptr) {
        // Clears text that an earlier feature may have left in the same record.
        s->anno->text[0] = 0;
    }
    return 0;
}

} // namespace

// The release at which the longer image begins depends on which side the channel represents: at
// release 90000 one side gets 152 and the other 156. The last four bytes of the longer form carry
// no field here and are written as zero.
int CH_coordref_image_length(ZES_CHANNEL* ch) {
    LONG r = CH_get_release(ch);
    if (CH_get_client_or_server(ch))
        return r > 92010 ? 156 : 152;
    return r > 89105 ? 156 : 152;
}

// Releases up to 92006 use the shorter images, except the range 89103 to 89999. So 89102 and 90000
// give 1, while 89500 and 92007 give 0.
int CH_use_older_coordref(ZES_CHANNEL* ch) {
    LONG r = CH_get_release(ch);
    if (CH_check_zel30_protocol(ch))
        return 1;
    return (r <= 92006 && !(r >= 89103 && r <= 89999)) ? 1 : 0;
}

namespace {
// Meaningful only once CH_use_older_coordref has returned 1. The 116-byte form loses the system
// code, so there the description alone can name the system.
int shOlderCoordrefLength(ZES_CHANNEL* ch) {
    if (CH_check_zel30_protocol(ch))
        return 116;
    return CH_get_release(ch) < 89001 ? 120 : 128;
}
} // namespace

// The reader must reach the same length from its own channel settings; otherwise it would look for
// the description count at the wrong offset. The record is made before the send, so it appears
// even if the write fails.
int CH_write_coordref(ZES_CHANNEL* ch, SG_COORDREF ref) {
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr)
        return -1;
    if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_WRITE))
        INTERCEPT_record(f, "CoordRef:", -1, kShW);
    int length =
        CH_use_older_coordref(ch) ? shOlderCoordrefLength(ch) : CH_coordref_image_length(ch);
    return shWriteCoordref(so, ref, length);
}

int CH_read_coordref(ZES_CHANNEL* ch, SG_COORDREF ref) {
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr)
        return -1;
    int length =
        CH_use_older_coordref(ch) ? shOlderCoordrefLength(ch) : CH_coordref_image_length(ch);
    int rc = shReadCoordref(so, ref, length);
    // Recorded only after a successful read, unlike the write side.
    if (rc == 0)
        if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_READ))
            INTERCEPT_record(f, "CoordRef:", -1, kShR);
    return rc;
}

// An XDR stream takes precedence, and the socket is looked up only without one. A shape with no
// points may have a null pts, but a positive count requires the array because the writers go
// straight to it.
int CH_writef(ZES_CHANNEL* ch, const _ZE_ShapeRecord* shape) {
    XDR* x = CH_get_xdr(ch);
    SO_SOCKET* so = x ? nullptr : CH_get_socket(ch);
    if ((x == nullptr && so == nullptr) || shape == nullptr || shape->numofpts < 0 ||
        (shape->numofpts > 0 && shape->pts == nullptr))
        return -1;
    return x ? XDR_writef(x, shape) : shWriteShape(so, shape);
}

// Returns -1 for a missing transport or shape; other results come unchanged from the reader,
// including allocation error codes.
int CH_readf(ZES_CHANNEL* ch, ZE_SHAPE shape, int allocate) {
    XDR* x = CH_get_xdr(ch);
    SO_SOCKET* so = x ? nullptr : CH_get_socket(ch);
    if ((x == nullptr && so == nullptr) || shape == nullptr)
        return -1;
    return x ? XDR_readf(x, shape, allocate) : shReadShape(so, shape, allocate);
}

int CH_write_compressed_feature(ZES_CHANNEL* ch, const _ZE_ShapeRecord* shape) {
    XDR* x = CH_get_xdr(ch);
    SO_SOCKET* so = x ? nullptr : CH_get_socket(ch);
    if ((x == nullptr && so == nullptr) || shape == nullptr)
        return -1;
    // The dump is taken from the buffer before sending, so a failed write still leaves its bytes
    // in the intercept file.
    if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_WRITE)) {
        INTERCEPT_record(f, "Compress_feat:", -1, kShW);
        ZE_list_hex_buffer(f, shape->comp, ZES_get_compressed_buffer_size(shape), 25, "\t");
    }
    return x ? XDR_write_compressed_feature(x, shape) : shWriteCompressed(so, shape);
}

int CH_read_compressed_feature(ZES_CHANNEL* ch, ZE_SHAPE shape) {
    XDR* x = CH_get_xdr(ch);
    SO_SOCKET* so = x ? nullptr : CH_get_socket(ch);
    if ((x == nullptr && so == nullptr) || shape == nullptr)
        return -1;
    int rc = x ? XDR_read_compressed_feature(x, shape) : shReadCompressed(so, shape);
    // The buffer is dumped only on success, when its contents and size agree with what was
    // received.
    if (rc == 0)
        if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_READ)) {
            INTERCEPT_record(f, "Compress_feat:", -1, kShR);
            ZE_list_hex_buffer(f, shape->comp, ZES_get_compressed_buffer_size(shape), 25, "\t");
        }
    return rc;
}

// Here the caller picks the image form, and the channel's release is not consulted. The accepted
// lengths are those the channel rules can produce, which keeps the prefix on a field boundary.
int CH_write_coordref_length(ZES_CHANNEL* ch, SG_COORDREF ref, int length) {
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr ||
        (length != 116 && length != 120 && length != 128 && length != 152 && length != 156))
        return -1;
    return shWriteCoordref(so, ref, length);
}

// The length must equal the one the sender used, as nothing on the wire states it. An unlisted
// length is refused before anything is read.
int CH_read_coordref_length(ZES_CHANNEL* ch, SG_COORDREF ref, int length) {
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr ||
        (length != 116 && length != 120 && length != 128 && length != 152 && length != 156))
        return -1;
    return shReadCoordref(so, ref, length);
}
