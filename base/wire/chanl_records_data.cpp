// The channel forms of the data-access records (zeldatawire.h): filter
// arrays, query descriptions, log files and locators in the current image
// and in the older peers' forms, the older shape form and 3-D points.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "xdr_records_route.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcheck.h"
#include "zeldata.h"
#include "zeldatawire.h"
#include "zelerror.h"
#include "zelfilterkeep.h"
#include "zelintercept.h"
#include "zellistdata.h"
#include "zelrecords_io.h"
#include "zelshape.h"
#include "zelshapewire.h"
#include "zelsock.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

// Moves filters, shapes, query descriptions, log files and locators between memory and a channel.
// Except for 3-D points, a channel that has an XDR stream hands the work to the matching XDR
// routine; otherwise the bytes go straight over the socket. Fixed records are packed at set byte
// offsets into a local image buffer, and variable parts such as shapes, strings and property lists
// follow in a fixed order. Each writer and its reader must therefore keep the same offsets, the
// same order and the same choice of form, which comes from the channel's release and protocol. A
// nonzero result ends the transfer at once, with whatever was already sent or read left as it is.
const char kCdR[] = "R";
const char kCdW[] = "W";

// SO_writen reports how many bytes it moved, so a short count is treated as a failure just as an
// error is, and callers see only 0 or -1.
int cdPut(SO_SOCKET* so, const void* b, size_t n) {
    return SO_writen(so, b, n) == static_cast<long>(n) ? 0 : -1;
}
int cdGet(SO_SOCKET* so, void* b, size_t n) {
    return SO_readn(so, b, n) == static_cast<long>(n) ? 0 : -1;
}

// A UTF-16 text into a byte field of size bytes through the channel's
// string pair (an empty text leaves the field zero).
int cdEncode(ZES_CHANNEL* ch, unsigned char* field, int size, const WCHAR* text, int units) {
    // Nothing is written for an empty text, so the callers' clearing of the whole image beforehand
    // is what makes the field read back as empty.
    if (text == nullptr || text[0] == 0)
        return 0;
    WCHAR copy[260];
    // The copy has 260 units and the terminator needs one, so at most 259 are taken. A field of 32
    // units, for example, is copied up to its first zero or to 32 units and then ended at
    // copy[32], so the source needs no terminator of its own.
    int n = units < 259 ? units : 259;
    int k = 0;
    for (; k < n && text[k] != 0; ++k)
        copy[k] = text[k];
    copy[k] = 0;
    int len = 0;
    return CH_encode_text(ch, reinterpret_cast<char*>(field), size, copy, &len);
}
// A byte field of size bytes into a UTF-16 text of units.
int cdDecode(ZES_CHANNEL* ch, const unsigned char* field, int size, WCHAR* text, int units) {
    char b[260];
    // The field may be filled to its last byte with no terminator, so the bytes are copied and
    // ended at b[size]. This needs size to be at most 259; the callers here pass 226, 34, 32 and
    // 64.
    std::memcpy(b, field, static_cast<size_t>(size));
    b[size] = '\0';
    // The length counts the terminator, so 1 means an empty field. That case sets the text empty
    // here without going through the channel's decoder.
    int len = static_cast<int>(std::strlen(b)) + 1;
    if (len == 1) {
        text[0] = 0;
        return 0;
    }
    return CH_decode_text(ch, text, units, b, &len);
}

// The channel's wire limit divided among records of a size: the most a count
// may announce.
bool cdCountFits(ZES_CHANNEL* ch, LONG count, size_t each) {
    // The product is formed in 64 bits so that a large count cannot wrap round to a small one.
    // With a limit of 1048576 bytes and records of 540 bytes, 1941 passes (1048140 bytes) and 1942
    // does not (1048680). A negative count is refused before the cast.
    return count >= 0 && static_cast<uint64_t>(count) * each <= CH_get_wire_limit(ch);
}

// Fails the socket under the channel, for readers that work through the channel calls and hold no
// socket pointer themselves.
int cdFail(ZES_CHANNEL* ch) {
    return SO_fail(CH_get_socket(ch));
}

// The count of a record stream: read for a list, one for a single record;
// a negative count reads as none, one past the caller's room fails the
// socket. 0, -1, or the socket's failure.
int cdReadRecordCount(SO_SOCKET* so, bool list, LONG capacity, LONG* count, LONG* n) {
    *n = 1;
    // A single record has no count on the wire, so n keeps its 1 and the room check below still
    // applies to it.
    if (list && SO_read_long(so, n) != 0)
        return -1;
    if (*n < 0)
        *n = 0;
    // The check comes before the caller's count is stored, so a refused count never reaches the
    // caller.
    if (*n > capacity)
        return SO_fail(so);
    if (count != nullptr)
        *count = *n;
    return 0;
}

// count fixed images of size bytes, each packed into b by pack(i, b) and
// then written; the first failure ends the stream.
template <typename Pack>
int cdPutImages(SO_SOCKET* so, unsigned char* b, int size, LONG count, Pack pack) {
    // One buffer serves every record, so pack has to clear it or fill it whole, or bytes of the
    // record before would travel with this one. The result of a failing pack is passed on
    // unchanged, and the records before it are already written.
    for (LONG i = 0; i < count; ++i) {
        int rc = pack(i, b);
        if (rc != 0)
            return rc;
        if (cdPut(so, b, static_cast<size_t>(size)) != 0)
            return -1;
    }
    return 0;
}
// count fixed images of size bytes, each read into b and then unpacked by
// unpack(i, b); the first failure ends the stream.
template <typename Unpack>
int cdGetImages(SO_SOCKET* so, unsigned char* b, int size, LONG count, Unpack unpack) {
    // The image is only valid during the call to unpack, since the next read overwrites it.
    // Records unpacked before a failure stay as they were filled.
    for (LONG i = 0; i < count; ++i) {
        if (cdGet(so, b, static_cast<size_t>(size)) != 0)
            return -1;
        int rc = unpack(i, static_cast<const unsigned char*>(b));
        if (rc != 0)
            return rc;
    }
    return 0;
}

// ---- Older shapes --------------------------------------------------------------

void cdPackShape83(unsigned char* b, const _ZE_ShapeRecord* s) {
    // Builds the header that comes before the coordinates in the older shape form. Bytes not set
    // below stay zero because the whole header is cleared first.
    std::memset(b, 0, ZES_SHAPE83_HEADER);
    // Four bytes are copied, so the terminating zero of the three-letter tag travels too.
    std::memcpy(b, "ShP", 4);
    zwPutU32(b + 8, s->fid);
    zwPutU32(b + 12, static_cast<uint32_t>(s->numofpts));
    zwPutU16(b + 16, static_cast<uint16_t>(s->entity));
    LFLOAT length = 0, area = 0;
    // Length and area are worked out from the shape at this point rather than taken from its
    // stored fields. In the header the area comes first, at 52, and the length after it, at 60.
    ZES_length_and_area_of(s, &length, &area);
    const ZE_INT64 wide[8] = {s->envelope[0], s->envelope[1], s->envelope[2], s->envelope[3],
                              s->zrange[0],   s->zrange[1],   s->mrange[0],   s->mrange[1]};
    // Eight values of four bytes fill offsets 20 to 51: the envelope at 20, the z range at 36 and
    // the measure range at 44. The cast keeps the low 32 bits of each 64-bit value, and the reader
    // restores the sign.
    for (int i = 0; i < 8; ++i)
        zwPutU32(b + 20 + 4 * i, static_cast<uint32_t>(wide[i]));
    zwPutF64(b + 52, area);
    zwPutF64(b + 60, length);
    zwPutU32(b + 68, s->pts != nullptr && s->numofpts > 0 ? 1 : 0);
    // The reader relies on this flag and the next to know whether z and measure values follow the
    // points, so they must agree with the null tests in cdWriteShape83.
    zwPutU32(b + 72, s->z != nullptr ? 1 : 0);
    zwPutU32(b + 76, s->m != nullptr ? 1 : 0);
    zwPutU16(b + 84, s->flag_word);
    zwPutU32(b + 88, s->coordref != nullptr ? 1 : 0);
}

// Sends the low 32 bits of each 64-bit value in blocks of up to 1024, which fill the 4096-byte
// buffer exactly. For 2500 values the blocks are 1024, 1024 and 452. With n zero or less nothing
// is sent.
int cdWriteLow32(SO_SOCKET* so, const ZE_INT64* v, LONG n) {
    unsigned char b[4096];
    for (LONG done = 0; done < n;) {
        LONG k = n - done < 1024 ? n - done : 1024;
        for (LONG i = 0; i < k; ++i)
            zwPutU32(b + 4 * i, static_cast<uint32_t>(v[done + i]));
        if (cdPut(so, b, 4 * static_cast<size_t>(k)) != 0)
            return -1;
        done += k;
    }
    return 0;
}

// n 32-bit values sign-extended into out (null: read and dropped).
int cdReadLow32(SO_SOCKET* so, ZE_INT64* out, LONG n) {
    unsigned char b[4096];
    LONG done = 0;
    while (done < n) {
        LONG k = n - done < 1024 ? n - done : 1024;
        if (cdGet(so, b, 4 * static_cast<size_t>(k)) != 0)
            return -1;
        // With no target array the bytes are still consumed, which keeps the stream in step. The
        // cast through int32_t restores negative values: 0xFFFFFFFB on the wire becomes -5.
        for (LONG i = 0; out != nullptr && i < k; ++i)
            out[done + i] = static_cast<int32_t>(zwGetU32(b + 4 * i));
        done += k;
    }
    return 0;
}

// Sends the header, then the points as x and y pairs (twice numofpts values), then z, then
// measures, each only if its array is present. An empty shape is the header alone.
int cdWriteShape83(SO_SOCKET* so, const _ZE_ShapeRecord* s) {
    unsigned char b[ZES_SHAPE83_HEADER];
    cdPackShape83(b, s);
    if (cdPut(so, b, sizeof b) != 0)
        return -1;
    if (s->numofpts <= 0)
        return 0;
    if (cdWriteLow32(so, s->pts, 2 * s->numofpts) != 0)
        return -1;
    if (s->z != nullptr && cdWriteLow32(so, s->z, s->numofpts) != 0)
        return -1;
    if (s->m != nullptr && cdWriteLow32(so, s->m, s->numofpts) != 0)
        return -1;
    return 0;
}

// Reads what cdWriteShape83 sends. With allocate zero the caller's own arrays are filled and must
// have room; otherwise new arrays are made for the announced count. The count and the room are
// checked before any field of the shape changes.
int cdReadShape83(SO_SOCKET* so, ZE_SHAPE s, int allocate) {
    unsigned char b[ZES_SHAPE83_HEADER];
    if (cdGet(so, b, sizeof b) != 0)
        return -1;
    LONG n = static_cast<LONG>(zwGetU32(b + 12));
    bool sent_z = zwGetU32(b + 72) != 0, sent_m = zwGetU32(b + 76) != 0;
    // In memory a point takes up to four 64-bit values (x, y, z and measure), which is 32 bytes.
    // Measuring the count against the wire limit at that size stops a huge announced count before
    // memory is asked for.
    if (n < 0 || static_cast<uint64_t>(n) * 32 > so->wire_limit)
        return SO_fail(so);
    if (n > 0 && !allocate && (s->pts == nullptr || s->pts_capacity < n))
        return SO_fail(so);
    s->fid = zwGetU32(b + 8);
    s->entity = static_cast<SHORT>(zwGetU16(b + 16));
    ZE_INT64 wide[8];
    // The eight values come back in the order cdPackShape83 wrote them: entries 0 to 3 are the
    // envelope, 4 and 5 the z range, 6 and 7 the measure range.
    for (int i = 0; i < 8; ++i)
        wide[i] = static_cast<int32_t>(zwGetU32(b + 20 + 4 * i));
    std::memcpy(s->envelope, wide, sizeof s->envelope);
    s->zrange[0] = wide[4];
    s->zrange[1] = wide[5];
    s->mrange[0] = wide[6];
    s->mrange[1] = wide[7];
    s->area = zwGetF64(b + 52);
    s->length = zwGetF64(b + 60);
    s->flag_word = zwGetU16(b + 84);
    if (n > 0 && allocate) {
        // The value of allocate also picks the allocator: the filter reader passes
        // ZES_ALLOCATE_FILTER_ROOM to use the room kept for filter shapes, and other nonzero
        // values take the ordinary shape allocation.
        int rc = allocate == ZES_ALLOCATE_FILTER_ROOM
                     ? ZES_filter_shape_allocate(s, n, sent_z, sent_m)
                     : ZES_shape_allocate(s, n, sent_z, sent_m);
        if (rc != 0)
            return rc;
    }
    // The count is set before the coordinates arrive, so after a failed read below the shape has
    // its new count but arrays that are only partly filled.
    s->numofpts = n;
    if (n == 0)
        return 0;
    if (cdReadLow32(so, s->pts, 2 * n) != 0)
        return -1;
    // If z values were sent but the shape has no z array, as can happen with the caller's own
    // arrays, cdReadLow32 reads and drops them so that the measures still start at the right byte.
    if (sent_z && cdReadLow32(so, s->z, n) != 0)
        return -1;
    // A z array the shape already has is zeroed when the peer sent none, so that values of an
    // earlier shape do not pass for this one's. Measures are treated the same way below.
    if (!sent_z && s->z != nullptr)
        std::memset(s->z, 0, sizeof(ZE_INT64) * static_cast<size_t>(n));
    if (sent_m && cdReadLow32(so, s->m, n) != 0)
        return -1;
    if (!sent_m && s->m != nullptr)
        std::memset(s->m, 0, sizeof(ZE_INT64) * static_cast<size_t>(n));
    return 0;
}

// ---- Filter arrays -----------------------------------------------------------------

enum CdFilterForm { CD_FILTER_CURRENT, CD_FILTER_91, CD_FILTER_30 };

// Gives the bytes of one record on the wire, not the size of the buffer: packing works in a buffer
// of ZES_FILTER_IMAGE bytes whatever the form.
int cdFilterImageSize(CdFilterForm form) {
    return form == CD_FILTER_CURRENT
               ? ZES_FILTER_IMAGE
               : (form == CD_FILTER_91 ? ZES_FILTER_IMAGE_91 : ZES_FILTER_IMAGE_30);
}

int cdPackFilter(ZES_CHANNEL* ch, CdFilterForm form, const ZE_FILTER& f, unsigned char* b) {
    // The full current size is cleared for every form, so b must have that much room even when a
    // shorter older image is being built. The clearing also gives empty texts and absent id fields
    // their zeros.
    std::memset(b, 0, ZES_FILTER_IMAGE);
    bool id = f.filter_type == ZE_ID_FILTER;
    if (form == CD_FILTER_CURRENT) {
        zwPutW(b, f.table, ZE_FILTER_TABLE_UNITS);
        zwPutW(b + 452, f.column, ZE_FILTER_COLUMN_UNITS);
        zwPutU32(b + 516, static_cast<uint32_t>(f.filter_type));
        // Only an id filter has its id and id table sent; for other filters those bytes stay zero.
        if (id) {
            zwPutU32(b + 520, static_cast<uint32_t>(f.id));
            zwPutW(b + 524, f.id_table, ZE_FILTER_TABLE_UNITS);
        }
        zwPutU32(b + 976, static_cast<uint32_t>(f.method));
        zwPutU32(b + 980, static_cast<uint32_t>(f.truth));
        return 0;
    }
    // The older image holds byte texts in the channel's encoding: table at 0 for 226 bytes, column
    // at 226 for 34, then type at 260 and id at 264. The id table takes 226 bytes from 268 and
    // ends at 494, so two zero bytes come before the method at 496.
    int rc = cdEncode(ch, b, 226, f.table, ZE_FILTER_TABLE_UNITS);
    if (rc == 0)
        rc = cdEncode(ch, b + 226, 34, f.column, ZE_FILTER_COLUMN_UNITS);
    if (rc == 0 && id)
        rc = cdEncode(ch, b + 268, 226, f.id_table, ZE_FILTER_TABLE_UNITS);
    if (rc != 0)
        return rc;
    zwPutU32(b + 260, static_cast<uint32_t>(f.filter_type));
    // The id keeps its place in the older record: a reader of this system
    // takes it back from there.
    if (id)
        zwPutU32(b + 264, static_cast<uint32_t>(f.id));
    zwPutU32(b + 496, static_cast<uint32_t>(f.method));
    zwPutU32(b + 500, static_cast<uint32_t>(f.truth));
    return 0;
}

// Reverses cdPackFilter. For a filter that is not an id filter, the id and id table members are
// not touched and keep what the block held.
int cdUnpackFilter(ZES_CHANNEL* ch, CdFilterForm form, const unsigned char* b, ZE_FILTER& f) {
    if (form == CD_FILTER_CURRENT) {
        zwGetW(b, f.table, ZE_FILTER_TABLE_UNITS);
        zwGetW(b + 452, f.column, ZE_FILTER_COLUMN_UNITS);
        f.filter_type = static_cast<LONG>(zwGetU32(b + 516));
        if (f.filter_type == ZE_ID_FILTER) {
            f.id = static_cast<LONG>(zwGetU32(b + 520));
            zwGetW(b + 524, f.id_table, ZE_FILTER_TABLE_UNITS);
        }
        f.method = static_cast<LONG>(zwGetU32(b + 976));
        f.truth = static_cast<BOOL>(zwGetU32(b + 980));
        return 0;
    }
    // The type is taken before the texts because it decides whether the id and id table are
    // decoded at the end.
    f.filter_type = static_cast<LONG>(zwGetU32(b + 260));
    f.method = static_cast<LONG>(zwGetU32(b + 496));
    f.truth = static_cast<BOOL>(zwGetU32(b + 500));
    int rc = cdDecode(ch, b, 226, f.table, ZE_FILTER_TABLE_UNITS);
    if (rc == 0)
        rc = cdDecode(ch, b + 226, 34, f.column, ZE_FILTER_COLUMN_UNITS);
    if (rc == 0 && f.filter_type == ZE_ID_FILTER) {
        f.id = static_cast<LONG>(zwGetU32(b + 264));
        rc = cdDecode(ch, b + 268, 226, f.id_table, ZE_FILTER_TABLE_UNITS);
    }
    return rc;
}

// How a form's shapes and references travel: 0 current, 1 older (_83 shape).
struct CdShapeForm {
    bool older_shape;
    // The length in bytes of the coordinate reference image that follows each shape. Writer and
    // reader must use the same one, or everything after the first shape is read from the wrong
    // place.
    int coordref_length;
};

// Chooses how the shapes after the filter records travel. The CD_FILTER_91 form splits by release:
// 89000 gives older shapes with 120-byte references, while 89001 gives current shapes with
// 128-byte ones.
CdShapeForm cdFilterShapeForm(ZES_CHANNEL* ch, CdFilterForm form) {
    if (form == CD_FILTER_CURRENT)
        return {false, CH_coordref_image_length(ch)};
    if (form == CD_FILTER_30)
        return {true, 116};
    if (CH_get_release(ch) < 89001)
        return {true, 120};
    return {false, 128};
}

// The XDR channel's filter form: 0 current, 1 older with 9.1 references,
// 2 older with 8.3 shapes and references, 3 the 3.0 protocol's.
int cdXdrFilterForm(ZES_CHANNEL* ch, CdFilterForm form) {
    if (form == CD_FILTER_CURRENT)
        return 0;
    if (form == CD_FILTER_30)
        return 3;
    // Reuses the socket path's choice so that both transports switch at the same release: 89000
    // gives form 2 and 89001 gives form 1.
    return cdFilterShapeForm(ch, form).older_shape ? 2 : 1;
}

// Works in two passes over the socket: the count and all filter records first, then the shape and
// coordinate reference of each shape filter in the same order. The reader needs all the types from
// the first pass to know which filters have a shape in the second.
int cdWriteFilters(ZES_CHANNEL* ch, CdFilterForm form, SHORT count, const ZE_FILTER* filters) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_write_filter_array_form(x, cdXdrFilterForm(ch, form), count, filters);
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || (count > 0 && filters == nullptr))
        return -1;
    // The listing is made before the first byte goes out, so it shows what was to be sent even if
    // the write then fails. A negative count is listed as zero.
    if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_WRITE)) {
        INTERCEPT_title(f, kCdW, "Filter Array: [%d]", count);
        ZE_list_filter_array(f, count > 0 ? count : 0, filters, "\t");
        std::fflush(f);
    }
    if (SO_write_short(so, count) != 0)
        return -1;
    // The count has gone out as given, and the reader takes zero or less as no filters, so nothing
    // may follow it.
    if (count <= 0)
        return 0;
    int size = cdFilterImageSize(form);
    unsigned char b[ZES_FILTER_IMAGE];
    for (SHORT i = 0; i < count; ++i) {
        // The second pass reads through the shape pointer without testing it, so a shape filter
        // with no shape is refused here.
        if (filters[i].filter_type == ZE_SHAPE_FILTER && filters[i].shape == nullptr)
            return ZE_INVALID_POINTER;
        int rc = cdPackFilter(ch, form, filters[i], b);
        if (rc != 0)
            return rc;
        if (cdPut(so, b, static_cast<size_t>(size)) != 0)
            return -1;
        // The object code text follows directly after its own record, not in the later shape pass.
        // The 3.0 form does not carry it, and cdReadFilters makes the same test.
        if (form != CD_FILTER_30 && filters[i].method == SM_CBM &&
            (rc = SO_write_astring(so, filters[i].cbm_object_code)) != 0)
            return rc;
    }
    CdShapeForm sf = cdFilterShapeForm(ch, form);
    for (SHORT i = 0; i < count; ++i) {
        const ZE_FILTER& f = filters[i];
        if (f.filter_type != ZE_SHAPE_FILTER)
            continue;
        int rc = sf.older_shape ? cdWriteShape83(so, f.shape) : CH_writef(ch, f.shape);
        if (rc == 0)
            rc = CH_write_coordref_length(ch, f.shape->coordref, sf.coordref_length);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// Reads the stream of cdWriteFilters and builds the filter block as records arrive. On a failure
// nothing is freed here: the block reached so far is in *out with its size in *count, for the
// caller to release.
int cdReadFilters(ZES_CHANNEL* ch, CdFilterForm form, SHORT* count, ZE_FILTER** out) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_read_filter_array_form(x, cdXdrFilterForm(ch, form), count, out);
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || count == nullptr || out == nullptr)
        return -1;
    *out = nullptr;
    *count = 0;
    SHORT n = 0;
    if (SO_read_short(so, &n) != 0)
        return -1;
    if (n <= 0)
        return 0;
    // Each filter needs its record and a slot for an object code text, so the announced count is
    // measured by both together against the wire limit.
    const size_t each = sizeof(ZE_FILTER) + ZE_FILTER_CBM_SLOT;
    if (!cdCountFits(ch, n, each))
        return SO_fail(so);
    // The block grows with the filters that arrive (a count the peer does
    // not send takes no room); *out and *count always describe it.
    SHORT room = 0;
    ZE_FILTER* filters = nullptr;
    int size = cdFilterImageSize(form);
    // Each image is read over the last; an older form's shorter image
    // leaves the buffer's tail as cleared here.
    unsigned char b[ZES_FILTER_IMAGE];
    std::memset(b + size, 0, sizeof b - static_cast<size_t>(size));
    for (SHORT i = 0; i < n; ++i) {
        // Growing may move the block, so references and slots are taken afresh after this step in
        // each round.
        if (i == room) {
            if (ZES_filter_block_grow(&filters, &room, n) != 0)
                return ZE_INTERNAL_NOMEM;
            *out = filters;
            *count = room;
        }
        if (cdGet(so, b, static_cast<size_t>(size)) != 0)
            return -1;
        ZE_FILTER& f = filters[i];
        int rc = cdUnpackFilter(ch, form, b, f);
        if (rc != 0)
            return rc;
        // The type decides whether a shape follows later, so a type that is neither shape nor id
        // leaves the rest of the stream without meaning and the socket is failed.
        if (f.filter_type != ZE_SHAPE_FILTER && f.filter_type != ZE_ID_FILTER)
            return SO_fail(so);
        if (form != CD_FILTER_30 && f.method == SM_CBM) {
            // The slot is found from the block and its present room, so it has to be taken after
            // any growth in this round. The filter then points into that slot and has no separate
            // text of its own.
            char* slot = ZES_filter_slot(filters, room, i);
            if (SO_read_astring(so, slot, ZE_FILTER_CBM_SLOT) != 0)
                return SO_fail(so);
            f.cbm_object_code = slot;
        }
    }
    // The shapes start only after the last filter record. The block no longer grows from here on,
    // so references into it stay valid.
    CdShapeForm sf = cdFilterShapeForm(ch, form);
    for (SHORT i = 0; i < n; ++i) {
        ZE_FILTER& f = filters[i];
        if (f.filter_type != ZE_SHAPE_FILTER)
            continue;
        // The record and its arrays from what the thread kept of the
        // set before, made new.
        int rc = ZES_filter_shape_create(&f.shape);
        if (rc != 0)
            return rc;
        // The shape and its reference are read as a pair, in the form the writer derives from the
        // same release. Both shape readers are asked to use the filter room.
        rc = sf.older_shape ? cdReadShape83(so, f.shape, ZES_ALLOCATE_FILTER_ROOM)
                            : CH_readf(ch, f.shape, ZES_ALLOCATE_FILTER_ROOM);
        if (rc == 0)
            rc = CH_read_coordref_length(ch, f.shape->coordref, sf.coordref_length);
        if (rc != 0)
            return rc;
    }
    if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_READ)) {
        INTERCEPT_title(f, kCdR, "Filter Array: [%d]", n);
        ZE_list_filter_array(f, n, filters, "\t");
        std::fflush(f);
    }
    return 0;
}

// Decides which older form the peer understands: the 3.0 protocol has its own record, and any
// other older peer gets CD_FILTER_91.
CdFilterForm cdOlderFilterForm(ZES_CHANNEL* ch) {
    return CH_check_zel30_protocol(ch) ? CD_FILTER_30 : CD_FILTER_91;
}

} // namespace

// The channel decides between the current and an older form. The writer and reader on both ends
// have to reach the same answer, since the stream carries no mark of the form used.
int CH_write_filter_array(ZES_CHANNEL* ch, SHORT count, const ZE_FILTER* filters) {
    return cdWriteFilters(ch, CH_use_older_form(ch) ? cdOlderFilterForm(ch) : CD_FILTER_CURRENT,
                          count, filters);
}
int CH_read_filter_array(ZES_CHANNEL* ch, SHORT* count, ZE_FILTER** filters) {
    return cdReadFilters(ch, CH_use_older_form(ch) ? cdOlderFilterForm(ch) : CD_FILTER_CURRENT,
                         count, filters);
}
// Uses an older form without asking the channel whether it is in older mode; a 3.0 protocol
// channel still gets its own record through cdOlderFilterForm.
int CH_write_filter_array_91(ZES_CHANNEL* ch, SHORT count, const ZE_FILTER* filters) {
    return cdWriteFilters(ch, cdOlderFilterForm(ch), count, filters);
}
int CH_read_filter_array_91(ZES_CHANNEL* ch, SHORT* count, ZE_FILTER** filters) {
    return cdReadFilters(ch, cdOlderFilterForm(ch), count, filters);
}

// Sends one shape in the older form with no count and no coordinate reference after it. On the
// socket, a shape of zero points may have a null point array and travels as its header alone.
int CH_writef_83(ZES_CHANNEL* ch, const _ZE_ShapeRecord* shape) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_writef_83(x, shape);
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || shape == nullptr || shape->numofpts < 0 ||
        (shape->numofpts > 0 && shape->pts == nullptr))
        return -1;
    return cdWriteShape83(so, shape);
}
// With allocate zero the shape must already have point arrays large enough for what arrives,
// otherwise the socket is failed.
int CH_readf_83(ZES_CHANNEL* ch, ZE_SHAPE shape, int allocate) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_readf_83(x, shape, allocate);
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || shape == nullptr)
        return -1;
    return cdReadShape83(so, shape, allocate);
}

// ---- 3-D points -----------------------------------------------------------------------

int CH_write_pt3d(ZES_CHANNEL* ch, const ZES_PT3D* p) {
    // A point travels as 24 bytes, three 64-bit floating values at 0, 8 and 16, over the socket
    // and in the same layout for every release.
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || p == nullptr)
        return -1;
    unsigned char b[24];
    zwPutF64(b, p->x);
    zwPutF64(b + 8, p->y);
    zwPutF64(b + 16, p->z);
    return cdPut(so, b, sizeof b);
}
int CH_read_pt3d(ZES_CHANNEL* ch, ZES_PT3D* p) {
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || p == nullptr)
        return -1;
    unsigned char b[24];
    // All 24 bytes must arrive before the point is changed, so a failed read leaves the caller's
    // values as they were.
    if (cdGet(so, b, sizeof b) != 0)
        return -1;
    p->x = zwGetF64(b);
    p->y = zwGetF64(b + 8);
    p->z = zwGetF64(b + 16);
    return 0;
}

// ---- Query descriptions ---------------------------------------------------------------

namespace {

// Room of the reader's texts and the most entries a list may announce.
const LONG kCdMaxQueryEntries = 65536;

// Sends a count and then that many strings. A null entry goes out as an empty string, because
// skipping it would leave the reader waiting for one string more than it gets.
int cdWriteTexts(ZES_CHANNEL* ch, LONG n, WCHAR* const* texts) {
    if (CH_write_long(ch, n) != 0)
        return -1;
    for (LONG i = 0; i < n; ++i) {
        int rc = CH_write_string(ch, texts[i] != nullptr ? texts[i] : u"");
        if (rc != 0)
            return rc;
    }
    return 0;
}

// A count of texts into a new slot array of units each.
int cdReadTexts(ZES_CHANNEL* ch, LONG* n, WCHAR*** texts, int units) {
    LONG k = 0;
    if (CH_read_long(ch, &k) != 0)
        return -1;
    // Two limits apply: the fixed entry limit and the wire limit, the latter measured by what each
    // entry takes in memory (a pointer and a slot of units characters). Either failing fails the
    // socket before memory is asked for.
    if (k < 0 || k > kCdMaxQueryEntries ||
        !cdCountFits(ch, k, sizeof(WCHAR*) + sizeof(WCHAR) * static_cast<size_t>(units)))
        return cdFail(ch);
    // An empty list sets neither the count nor the array, so the caller must have cleared both
    // beforehand, as cdReadQuery does.
    if (k == 0)
        return 0;
    if (ZES_allocate_wstring_array(texts, k, units) != 0)
        return ZE_INTERNAL_NOMEM;
    *n = k;
    // The count is already stored here, so if a string fails the caller's description still covers
    // the whole array when it is cleaned up.
    for (LONG i = 0; i < k; ++i) {
        int rc = CH_read_string(ch, (*texts)[i], static_cast<size_t>(units));
        if (rc != 0)
            return rc;
    }
    return 0;
}

// Pairs a description with the XPath lists to send in place of its own. CH_write_query_info uses
// this to add document properties without changing the caller's record. The pointers are borrowed
// and must last until the write ends.
struct CdQueryView {
    const _ZE_QueryInfo* q;
    LONG num_xpath;
    WCHAR* const* exprs;
    WCHAR* const* tables;
    WCHAR* const* columns;
};

// Which optional lists a form carries: XPath constraints, input
// descriptions, keyset.
struct CdQueryParts {
    bool xpath;
    bool inputs;
    bool keyset;
};

// Sends the parts in the exact order in which cdReadQuery takes them. Each step runs only while rc
// is 0, so the first failure skips the rest and is returned.
int cdWriteQuery(ZES_CHANNEL* ch, const CdQueryView& v, CdQueryParts parts) {
    static const _ZE_QueryInfo kEmpty = {};
    // A null description is sent as an all-zero one, so the reader still gets a complete stream
    // with empty lists.
    const _ZE_QueryInfo* q = v.q != nullptr ? v.q : &kEmpty;
    // A missing list is sent as a count of zero whatever its stored count says, so cdWriteTexts
    // never reads through a null array. The hints and the input descriptions below are handled the
    // same way.
    int rc = cdWriteTexts(ch, q->columns != nullptr ? q->num_columns : 0, q->columns);
    if (rc == 0)
        rc = CH_write_construct(ch, q->construct);
    if (rc == 0)
        rc = CH_write_long(ch, q->query_type);
    if (rc == 0)
        rc = CH_write_dynamic_string(ch, q->by_clause);
    if (rc == 0)
        rc = cdWriteTexts(ch, q->hints != nullptr ? q->num_hints : 0, q->hints);
    if (rc == 0)
        rc = CH_write_dynamic_string(ch, q->logfile);
    if (rc == 0)
        rc = CH_write_long(ch, static_cast<LONG>(q->entity_type));
    if (rc == 0 && parts.xpath) {
        // Each entry is sent whole, as expression, table and column, before the next one starts.
        rc = CH_write_long(ch, v.num_xpath);
        for (LONG i = 0; rc == 0 && i < v.num_xpath; ++i) {
            rc = CH_write_dynamic_string(ch, v.exprs[i]);
            if (rc == 0)
                rc = CH_write_string(ch, v.tables[i] != nullptr ? v.tables[i] : u"");
            if (rc == 0)
                rc = CH_write_string(ch, v.columns[i] != nullptr ? v.columns[i] : u"");
        }
    }
    if (rc == 0 && parts.inputs)
        rc = CH_write_input_desc(ch, q->param_types != nullptr ? q->num_parameters : 0,
                                 q->param_types);
    if (rc == 0 && parts.keyset)
        rc = CH_write_keyset_params(ch, q->keyset);
    return rc;
}

// Clears the description and fills it part by part in the writer's order. What was read before a
// failure stays in q, which owns it, so the caller has to release q after a failure as well.
int cdReadQuery(ZES_CHANNEL* ch, _ZE_QueryInfo* q, CdQueryParts parts) {
    if (ZES_query_info_ok(q) != 0)
        return ZE_INVALID_QUERYINFO;
    ZES_queryinfo_clear(q);
    int rc = cdReadTexts(ch, &q->num_columns, &q->columns, 259);
    if (rc != 0)
        return rc;
    // The construct is made even if the peer's is empty, and it belongs to q from here on, so the
    // failure just below needs no freeing of its own.
    q->construct = static_cast<ZE_SQL_CONSTRUCTW*>(ZES_calloc(1, sizeof(ZE_SQL_CONSTRUCTW)));
    if (q->construct == nullptr)
        return -1;
    if ((rc = CH_read_construct(ch, q->construct)) != 0)
        return rc;
    if ((rc = CH_read_long(ch, &q->query_type)) != 0 ||
        (rc = CH_read_dynamic_string(ch, &q->by_clause)) != 0 ||
        (rc = cdReadTexts(ch, &q->num_hints, &q->hints, ZE_QUERYINFO_HINT_UNITS)) != 0 ||
        (rc = CH_read_dynamic_string(ch, &q->logfile)) != 0)
        return rc;
    LONG entity = 0;
    if ((rc = CH_read_long(ch, &entity)) != 0)
        return rc;
    q->entity_type = static_cast<ULONG>(entity);
    if (parts.xpath) {
        LONG x = 0;
        if (CH_read_long(ch, &x) != 0)
            return -1;
        // Each entry is reckoned as three pointers and 516 bytes of text. With 8-byte pointers
        // that is 540 bytes, so a wire limit of 1048576 allows 1941 entries, well under the fixed
        // limit of 65536.
        if (x < 0 || x > kCdMaxQueryEntries || !cdCountFits(ch, x, 3 * sizeof(WCHAR*) + 516))
            return cdFail(ch);
        if (x > 0) {
            size_t bytes = sizeof(WCHAR*) * static_cast<size_t>(x);
            // The three pointer arrays start zeroed, so entries not reached yet are null if
            // reading stops early.
            q->xpath_exprs = static_cast<WCHAR**>(ZES_calloc(1, bytes));
            q->xpath_tables = static_cast<WCHAR**>(ZES_calloc(1, bytes));
            q->xpath_columns = static_cast<WCHAR**>(ZES_calloc(1, bytes));
            if (q->xpath_exprs == nullptr || q->xpath_tables == nullptr ||
                q->xpath_columns == nullptr)
                return ZE_OUT_OF_SVMEM;
        }
        for (LONG i = 0; i < x; ++i) {
            // The count is raised before this entry's buffers are made, so cleaning up by the
            // count also covers an entry that is only half read.
            q->num_xpath_exprs = i + 1;
            q->xpath_tables[i] =
                static_cast<WCHAR*>(ZES_calloc(ZE_QUERYINFO_XPATH_TABLE_UNITS, sizeof(WCHAR)));
            q->xpath_columns[i] =
                static_cast<WCHAR*>(ZES_calloc(ZE_QUERYINFO_XPATH_COLUMN_UNITS, sizeof(WCHAR)));
            if (q->xpath_tables[i] == nullptr || q->xpath_columns[i] == nullptr)
                return ZE_OUT_OF_SVMEM;
            if ((rc = CH_read_dynamic_string(ch, &q->xpath_exprs[i])) != 0 ||
                (rc = CH_read_string(ch, q->xpath_tables[i], ZE_QUERYINFO_XPATH_TABLE_UNITS)) !=
                    0 ||
                (rc = CH_read_string(ch, q->xpath_columns[i], ZE_QUERYINFO_XPATH_COLUMN_UNITS)) !=
                    0)
                return rc;
        }
    }
    if (parts.inputs) {
        SHORT n = 0;
        ZE_INPUT_DESC* d = nullptr;
        if ((rc = CH_read_input_desc(ch, &n, &d)) != 0)
            return rc;
        q->param_types = d;
        // The count is kept only if descriptions really came back, so num_parameters above zero
        // always goes with a param_types array.
        q->num_parameters = d != nullptr ? n : 0;
        if (q->num_parameters > 0) {
            // The values do not travel with the description; one zeroed value is made for each
            // parameter so that there is a place to put them.
            q->param_values = static_cast<ZE_PARAM_VALUE*>(
                ZES_calloc(static_cast<size_t>(q->num_parameters), sizeof(ZE_PARAM_VALUE)));
            if (q->param_values == nullptr)
                return ZE_INTERNAL_NOMEM;
        }
    }
    if (parts.keyset)
        rc = CH_read_keyset_params(ch, &q->keyset);
    return rc;
}

// The text has nine characters, and that 9 is used both in the comparison and to step to the
// number after it. The format in CH_write_query_info must start with the same text.
const char kCdDocProp[] = "DOC PROP:";

// The document properties of a description that has just been read: the
// XPath entries from the first "DOC PROP:" expression on.
int cdTakeDocProperties(_ZE_QueryInfo* q) {
    // Run after a description is read, to undo the merging that CH_write_query_info does. With no
    // marked entry the description keeps its XPath lists as they are.
    ZES_free(q->doc_property);
    q->doc_property = nullptr;
    LONG at = -1;
    for (LONG i = 0; i < q->num_xpath_exprs && at < 0; ++i)
        if (q->xpath_exprs[i] != nullptr &&
            ZES_wa_strncmp(q->xpath_exprs[i], kCdDocProp, 9, nullptr, 1) == 0)
            at = i;
    if (at < 0)
        return 0;
    // Everything from the first marked entry to the end counts as document properties, so the
    // writer must put them after the real XPath entries. With 5 entries and the first mark at
    // index 3, n is 2 and 3 XPath entries remain.
    LONG n = q->num_xpath_exprs - at;
    size_t bytes = sizeof(WCHAR*) * static_cast<size_t>(n);
    q->doc_property = static_cast<LONG*>(ZES_calloc(static_cast<size_t>(n), sizeof(LONG)));
    q->doc_tables = static_cast<WCHAR**>(ZES_calloc(1, bytes));
    q->doc_columns = static_cast<WCHAR**>(ZES_calloc(1, bytes));
    if (q->doc_property == nullptr || q->doc_tables == nullptr || q->doc_columns == nullptr)
        return ZE_INTERNAL_NOMEM;
    for (LONG k = 0; k < n; ++k) {
        LONG i = at + k;
        // The property number is the text after the prefix: "DOC PROP:12" gives 12. It must be
        // read before the expression is freed on the next line.
        q->doc_property[k] = ZES_wtoi(q->xpath_exprs[i] + 9);
        ZES_free(q->xpath_exprs[i]);
        q->xpath_exprs[i] = nullptr;
        // The table and column texts are handed over, not copied. The XPath slots are set to null
        // afterwards so that each text has one owner and is freed once.
        q->doc_tables[k] = q->xpath_tables[i];
        q->doc_columns[k] = q->xpath_columns[i];
        q->xpath_tables[i] = nullptr;
        q->xpath_columns[i] = nullptr;
    }
    q->num_doc_properties = n;
    // The shorter count drops the emptied slots from the XPath lists, though the pointer arrays
    // keep their first size.
    q->num_xpath_exprs = at;
    return 0;
}

CdQueryParts cdOlderQueryParts(ZES_CHANNEL* ch, bool reading) {
    LONG r = CH_get_release(ch);
    // An older peer takes XPath entries from release 89000 on and is never sent keyset parameters,
    // nor are any expected from it.
    return {r > 88999, reading ? r > 88999 : r > 89999, false};
}

} // namespace

// Sends a description in the form the channel calls for. The lists are settled first, then listed
// for the intercept file, and only then sent, so both the listing and the current form show the
// merged XPath entries.
int CH_write_query_info(ZES_CHANNEL* ch, const _ZE_QueryInfo* q) {
    XDR* xdr = CH_get_xdr(ch);
    if (CH_get_socket(ch) == nullptr && xdr == nullptr)
        return -1;
    CdQueryView v = {q, 0, nullptr, nullptr, nullptr};
    if (q != nullptr) {
        v.num_xpath = q->num_xpath_exprs;
        v.exprs = q->xpath_exprs;
        v.tables = q->xpath_tables;
        v.columns = q->xpath_columns;
    }
    // Document properties travel as more XPath entries, on a copy of the
    // lists (the caller's description is never changed).
    std::vector<WCHAR*> exprs, tables, columns;
    std::vector<std::vector<WCHAR>> made;
    bool older = CH_use_older_form(ch) != 0;
    // Merging is for the current form and releases from 89000 on, the same release test that
    // CH_read_query_info uses before it takes the properties out again.
    if (!older && q != nullptr && CH_get_release(ch) > 88999 && q->num_doc_properties > 0)
        try {
            LONG total = q->num_xpath_exprs + q->num_doc_properties;
            exprs.assign(v.exprs, v.exprs + q->num_xpath_exprs);
            tables.assign(v.tables, v.tables + q->num_xpath_exprs);
            columns.assign(v.columns, v.columns + q->num_xpath_exprs);
            // Sized once before the loop, so the character buffers stay where they are while exprs
            // holds pointers to them. All these vectors must outlive the writes below, which is
            // why they are declared outside the block.
            made.resize(static_cast<size_t>(q->num_doc_properties));
            for (LONG i = 0; i < q->num_doc_properties; ++i) {
                // 32 units are enough for any number: nine characters of prefix, at most 11 for a
                // 32-bit value such as -2147483648, and the terminator make 21.
                made[i].assign(32, 0);
                ZES_wsprintf(made[i].data(), 32, "DOC PROP:%d",
                             static_cast<int>(q->doc_property[i]));
                exprs.push_back(made[i].data());
                tables.push_back(q->doc_tables[i]);
                columns.push_back(q->doc_columns[i]);
            }
            v.num_xpath = total;
            v.exprs = exprs.data();
            v.tables = tables.data();
            v.columns = columns.data();
        } catch (const std::bad_alloc&) {
            // Nothing is sent.
            return ZE_INTERNAL_NOMEM;
        }
    if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_WRITE)) {
        INTERCEPT_title(f, kCdW, "Query Info: ", -1);
        // The description as it travels (its document properties among the
        // XPath entries).
        if (q != nullptr) {
            // A shallow copy whose lists may point into the local vectors. It serves only for the
            // listing and must not be released as a description.
            _ZE_QueryInfo shown = *q;
            shown.num_xpath_exprs = v.num_xpath;
            shown.xpath_exprs = const_cast<WCHAR**>(v.exprs);
            shown.xpath_tables = const_cast<WCHAR**>(v.tables);
            shown.xpath_columns = const_cast<WCHAR**>(v.columns);
            ZE_list_query_info(f, &shown, "\t");
        }
        std::fflush(f);
    }
    // Document properties travel among the XPath entries as on the socket;
    // an older peer gets the description's own XPath entries only.
    if (xdr != nullptr) {
        if (older)
            return XDR_write_query_info_91(xdr, q);
        if (q == nullptr)
            return XDR_write_query_info(xdr, nullptr);
        // The XDR writer takes a whole description, not separate lists, so the merged lists are
        // put into a shallow copy that lasts only for this call.
        _ZE_QueryInfo sent = *q;
        sent.num_xpath_exprs = v.num_xpath;
        sent.xpath_exprs = const_cast<WCHAR**>(v.exprs);
        sent.xpath_tables = const_cast<WCHAR**>(v.tables);
        sent.xpath_columns = const_cast<WCHAR**>(v.columns);
        return XDR_write_query_info(xdr, &sent);
    }
    if (older)
        return cdWriteQuery(ch,
                            CdQueryView{q, q != nullptr ? q->num_xpath_exprs : 0,
                                        q != nullptr ? q->xpath_exprs : nullptr,
                                        q != nullptr ? q->xpath_tables : nullptr,
                                        q != nullptr ? q->xpath_columns : nullptr},
                            cdOlderQueryParts(ch, false));
    return cdWriteQuery(ch, v, CdQueryParts{true, true, true});
}

// Reads in the form the channel calls for, then takes the document properties out and lists the
// result. The listing therefore shows the properties separately, unlike the one made on writing.
int CH_read_query_info(ZES_CHANNEL* ch, _ZE_QueryInfo* q) {
    XDR* xdr = CH_get_xdr(ch);
    if (CH_get_socket(ch) == nullptr && xdr == nullptr)
        return -1;
    bool older = CH_use_older_form(ch) != 0;
    int rc = xdr != nullptr
                 ? (older ? XDR_read_query_info_91(xdr, q) : XDR_read_query_info(xdr, q))
                 : cdReadQuery(
                       ch, q, older ? cdOlderQueryParts(ch, true) : CdQueryParts{true, true, true});
    // Done for both transports, and for the older form too when the release is high enough, since
    // the marked entries arrive there as ordinary XPath entries.
    if (rc == 0 && CH_get_release(ch) > 88999)
        rc = cdTakeDocProperties(q);
    if (rc == 0)
        if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_READ)) {
            INTERCEPT_title(f, kCdR, "Query Info: ", -1);
            ZE_list_query_info(f, q, "\t");
            std::fflush(f);
        }
    return rc;
}

// Sends the older form whatever the channel's mode. Document properties are not merged in, so the
// peer gets only the description's own XPath entries.
int CH_write_query_info_91(ZES_CHANNEL* ch, const _ZE_QueryInfo* q) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_write_query_info_91(x, q);
    if (CH_get_socket(ch) == nullptr)
        return -1;
    return cdWriteQuery(ch,
                        CdQueryView{q, q != nullptr ? q->num_xpath_exprs : 0,
                                    q != nullptr ? q->xpath_exprs : nullptr,
                                    q != nullptr ? q->xpath_tables : nullptr,
                                    q != nullptr ? q->xpath_columns : nullptr},
                        cdOlderQueryParts(ch, false));
}

// Reads the older form and stops there: marked document property entries stay among the XPath
// entries, as cdTakeDocProperties is not run.
int CH_read_query_info_91(ZES_CHANNEL* ch, _ZE_QueryInfo* q) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_read_query_info_91(x, q);
    if (CH_get_socket(ch) == nullptr)
        return -1;
    return cdReadQuery(ch, q, cdOlderQueryParts(ch, true));
}

// ---- Log files ---------------------------------------------------------------------------

namespace {

// Form 0 is the current image, 1 the older one with the fields on where the log file's data is
// kept, and 2 the older one without them.
int cdLogfileSize(int form) {
    return form == 0 ? ZES_LOGFILE_IMAGE
                     : (form == 1 ? ZES_LOGFILE_IMAGE_91 : ZES_LOGFILE_IMAGE_89);
}

int cdLogfileOlderForm(ZES_CHANNEL* ch) {
    // Release 89002 gives form 1, and 89001 still gives form 2.
    return CH_get_release(ch) > 89001 ? 1 : 2;
}

// Where the six 32-bit members lie in the record, in wire order. Position i goes to 972 + 4i in
// the current image and 488 + 4i in the older ones, so flags, at position 3, travels at 984 or
// 500. Changing the order here changes the wire format.
const size_t kCdLogWords[6] = {
    offsetof(_ZE_LogFile, registration_id), offsetof(_ZE_LogFile, logfile_id),
    offsetof(_ZE_LogFile, logfile_data_id), offsetof(_ZE_LogFile, flags),
    offsetof(_ZE_LogFile, session_tag),     offsetof(_ZE_LogFile, layer_id)};

LONG cdWord(const _ZE_LogFile& l, int i) {
    LONG v;
    // The four bytes are copied rather than read through a cast pointer, which avoids alignment
    // and aliasing trouble with an address made from a byte offset.
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&l) + kCdLogWords[i], 4);
    return v;
}
void cdSetWord(_ZE_LogFile& l, int i, LONG v) {
    std::memcpy(reinterpret_cast<unsigned char*>(&l) + kCdLogWords[i], &v, 4);
}

// Packs one log file into b, which must have ZES_LOGFILE_IMAGE bytes for every form because all of
// them are cleared. The current form stores UTF-16 texts directly; the older ones encode them into
// narrower byte fields, which can fail.
int cdPackLogfile(ZES_CHANNEL* ch, int form, const _ZE_LogFile& l, unsigned char* b) {
    std::memset(b, 0, ZES_LOGFILE_IMAGE);
    std::memcpy(b, l.tag, 4);
    // The fourth byte of the tag is always sent as zero, and cdUnpackLogfile forces it again on
    // arrival, so the tag ends properly on both sides.
    b[3] = 0;
    if (form == 0) {
        zwPutW(b + 4, l.logfile_name, ZE_LOGFILE_NAME_UNITS);
        zwPutW(b + 456, l.table_name, ZE_LOGFILE_NAME_UNITS);
        zwPutW(b + 908, l.spatial_column, ZE_LOGFILE_COLUMN_UNITS);
        for (int i = 0; i < 6; ++i)
            zwPutU32(b + 972 + 4 * i, static_cast<uint32_t>(cdWord(l, i)));
        int rc = ZES_pack_record_image(ch, ZR_REGISTRATION, 0, &l.registration, b + 996);
        if (rc != 0)
            return rc;
        zwPutU32(b + 2044, static_cast<uint32_t>(l.logfile_pool_id));
        zwPutW(b + 2048, l.logfile_data_db, ZE_LOGFILE_DB_UNITS);
        zwPutW(b + 2112, l.logfile_data_owner, ZE_LOGFILE_DB_UNITS);
        zwPutW(b + 2176, l.logfile_data_table, ZE_LOGFILE_NAME_UNITS);
        return 0;
    }
    int rc = cdEncode(ch, b + 4, 226, l.logfile_name, ZE_LOGFILE_NAME_UNITS);
    if (rc == 0)
        rc = cdEncode(ch, b + 230, 226, l.table_name, ZE_LOGFILE_NAME_UNITS);
    if (rc == 0)
        rc = cdEncode(ch, b + 456, 32, l.spatial_column, ZE_LOGFILE_COLUMN_UNITS);
    // Six words of four bytes from 488 end at 512, where the registration image starts.
    for (int i = 0; rc == 0 && i < 6; ++i)
        zwPutU32(b + 488 + 4 * i, static_cast<uint32_t>(cdWord(l, i)));
    if (rc == 0)
        rc = ZES_pack_record_image(ch, ZR_REGISTRATION, 1, &l.registration, b + 512);
    // Form 2 ends with the registration. Only form 1 goes on with the pool id at 1048 and the
    // three data texts after it.
    if (rc == 0 && form == 1) {
        zwPutU32(b + 1048, static_cast<uint32_t>(l.logfile_pool_id));
        rc = cdEncode(ch, b + 1052, 32, l.logfile_data_db, ZE_LOGFILE_DB_UNITS);
        if (rc == 0)
            rc = cdEncode(ch, b + 1084, 32, l.logfile_data_owner, ZE_LOGFILE_DB_UNITS);
        if (rc == 0)
            rc = cdEncode(ch, b + 1116, 226, l.logfile_data_table, ZE_LOGFILE_NAME_UNITS);
    }
    return rc;
}

int cdUnpackLogfile(ZES_CHANNEL* ch, int form, const unsigned char* b, _ZE_LogFile& l) {
    std::memcpy(l.tag, b, 4);
    l.tag[3] = 0;
    if (form == 0) {
        zwGetW(b + 4, l.logfile_name, ZE_LOGFILE_NAME_UNITS);
        zwGetW(b + 456, l.table_name, ZE_LOGFILE_NAME_UNITS);
        zwGetW(b + 908, l.spatial_column, ZE_LOGFILE_COLUMN_UNITS);
        for (int i = 0; i < 6; ++i)
            cdSetWord(l, i, static_cast<LONG>(zwGetU32(b + 972 + 4 * i)));
        int rc = ZES_unpack_record_image(ch, ZR_REGISTRATION, 0, b + 996, &l.registration);
        if (rc != 0)
            return rc;
        l.logfile_pool_id = static_cast<LONG>(zwGetU32(b + 2044));
        zwGetW(b + 2048, l.logfile_data_db, ZE_LOGFILE_DB_UNITS);
        zwGetW(b + 2112, l.logfile_data_owner, ZE_LOGFILE_DB_UNITS);
        zwGetW(b + 2176, l.logfile_data_table, ZE_LOGFILE_NAME_UNITS);
        return 0;
    }
    // The words need no decoding, so they are set even if a text below then fails to decode.
    for (int i = 0; i < 6; ++i)
        cdSetWord(l, i, static_cast<LONG>(zwGetU32(b + 488 + 4 * i)));
    int rc = cdDecode(ch, b + 4, 226, l.logfile_name, ZE_LOGFILE_NAME_UNITS);
    if (rc == 0)
        rc = cdDecode(ch, b + 230, 226, l.table_name, ZE_LOGFILE_NAME_UNITS);
    if (rc == 0)
        rc = cdDecode(ch, b + 456, 32, l.spatial_column, ZE_LOGFILE_COLUMN_UNITS);
    if (rc == 0)
        rc = ZES_unpack_record_image(ch, ZR_REGISTRATION, 1, b + 512, &l.registration);
    if (rc != 0)
        return rc;
    // These members did not travel, so they are cleared here; otherwise a reused record would keep
    // the values of an earlier log file.
    if (form == 2) {
        l.logfile_pool_id = 0;
        l.logfile_data_db[0] = l.logfile_data_owner[0] = l.logfile_data_table[0] = 0;
        return 0;
    }
    l.logfile_pool_id = static_cast<LONG>(zwGetU32(b + 1048));
    rc = cdDecode(ch, b + 1052, 32, l.logfile_data_db, ZE_LOGFILE_DB_UNITS);
    if (rc == 0)
        rc = cdDecode(ch, b + 1084, 32, l.logfile_data_owner, ZE_LOGFILE_DB_UNITS);
    if (rc == 0)
        rc = cdDecode(ch, b + 1116, 226, l.logfile_data_table, ZE_LOGFILE_NAME_UNITS);
    return rc;
}

// list: write the count (a list) or not (a single record).
int cdWriteLogfiles(ZES_CHANNEL* ch, int form, const _ZE_LogFile* l, LONG count, bool list) {
    // The XDR routine is told only whether the form is an older one, so forms 1 and 2 look the
    // same to it at this call.
    if (XDR* x = CH_get_xdr(ch))
        return XDR_write_logfile_records(x, form != 0, l, count, list);
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || count < 0 || (count > 0 && l == nullptr))
        return -1;
    if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_WRITE)) {
        INTERCEPT_title(f, kCdW, list ? "Logfile_List:  [%d]" : "Logfile:", list ? count : -1);
        ZE_list_logfile_list(f, count, l, "\t");
        std::fflush(f);
    }
    if (list && SO_write_long(so, count) != 0)
        return -1;
    unsigned char b[ZES_LOGFILE_IMAGE];
    // Each record is packed just before it is written, so a text that fails to encode ends a list
    // whose earlier records have already gone out.
    return cdPutImages(so, b, cdLogfileSize(form), count, [&](LONG i, unsigned char* image) {
        return cdPackLogfile(ch, form, l[i], image);
    });
}

int cdReadLogfiles(ZES_CHANNEL* ch, int form, _ZE_LogFile* l, LONG capacity, LONG* count,
                   bool list) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_read_logfile_records(x, form != 0, l, capacity, count, list);
    SO_SOCKET* so = CH_get_socket(ch);
    // A negative capacity reads every record into the first one (discards).
    const bool discard = capacity < 0;
    // A capacity of zero may come with no array, but a discarding read still needs one record to
    // unpack into.
    if (so == nullptr || (capacity != 0 && l == nullptr))
        return -1;
    LONG n = 0;
    // When discarding, the largest 32-bit count serves as the room, so no announced count is
    // refused and the whole list is drained from the socket.
    int rc = cdReadRecordCount(so, list, discard ? 0x7fffffff : capacity, count, &n);
    if (rc != 0)
        return rc;
    unsigned char b[ZES_LOGFILE_IMAGE];
    rc = cdGetImages(so, b, cdLogfileSize(form), n, [&](LONG i, const unsigned char* image) {
        // Discarded records are unpacked over one another in the first record, so a record that
        // cannot be unpacked stops a discarding read too.
        return cdUnpackLogfile(ch, form, image, l[discard ? 0 : i]);
    });
    if (rc != 0)
        return rc;
    // A discarding read is not listed, because only one record exists while n may be far larger.
    if (FILE* f = discard ? nullptr : CH_intercept_file(ch, ZE_INTERCEPT_READ)) {
        INTERCEPT_title(f, kCdR, list ? "Logfile_List:  [%d]" : "Logfile:", list ? n : -1);
        ZE_list_logfile_list(f, n, l, "\t");
        std::fflush(f);
    }
    return 0;
}

// Form 0 unless the channel is in older mode, where the release picks between 1 and 2. The entry
// points ending in _91 skip this test and always use an older form.
int cdLogForm(ZES_CHANNEL* ch) {
    return CH_use_older_form(ch) ? cdLogfileOlderForm(ch) : 0;
}

} // namespace

int CH_write_logfile(ZES_CHANNEL* ch, const _ZE_LogFile* l) {
    return cdWriteLogfiles(ch, cdLogForm(ch), l, 1, false);
}
// A single record carries no count, so capacity is 1 and there is no count to hand back.
int CH_read_logfile(ZES_CHANNEL* ch, _ZE_LogFile* l) {
    return cdReadLogfiles(ch, cdLogForm(ch), l, 1, nullptr, false);
}
int CH_write_logfile_list(ZES_CHANNEL* ch, const _ZE_LogFile* l, LONG count) {
    return cdWriteLogfiles(ch, cdLogForm(ch), l, count, true);
}
int CH_read_logfile_list(ZES_CHANNEL* ch, _ZE_LogFile* l, LONG capacity, LONG* count) {
    return cdReadLogfiles(ch, cdLogForm(ch), l, capacity, count, true);
}
int CH_discard_logfile_list(ZES_CHANNEL* ch) {
    // One record on the stack is enough, since the capacity of -1 makes the reader unpack every
    // record into it. This leaves the stream just after the list.
    _ZE_LogFile scratch{};
    return cdReadLogfiles(ch, cdLogForm(ch), &scratch, -1, nullptr, true);
}
int CH_write_logfile_91(ZES_CHANNEL* ch, const _ZE_LogFile* l) {
    return cdWriteLogfiles(ch, cdLogfileOlderForm(ch), l, 1, false);
}
int CH_read_logfile_91(ZES_CHANNEL* ch, _ZE_LogFile* l) {
    return cdReadLogfiles(ch, cdLogfileOlderForm(ch), l, 1, nullptr, false);
}
int CH_write_logfile_list_91(ZES_CHANNEL* ch, const _ZE_LogFile* l, LONG count) {
    return cdWriteLogfiles(ch, cdLogfileOlderForm(ch), l, count, true);
}
int CH_read_logfile_list_91(ZES_CHANNEL* ch, _ZE_LogFile* l, LONG capacity, LONG* count) {
    return cdReadLogfiles(ch, cdLogfileOlderForm(ch), l, capacity, count, true);
}

// ---- Locators -----------------------------------------------------------------------------

namespace {

// Packs the fixed part of a locator. The property strings do not fit in it and follow later, so
// only their number is stored here.
int cdPackLocator(ZES_CHANNEL* ch, bool older, const ZE_LOCATORINFO_REC& l, unsigned char* b) {
    std::memset(b, 0, ZES_LOCATOR_IMAGE);
    std::memcpy(b, l.tag, 4);
    b[3] = 0;
    zwPutU32(b + 4, static_cast<uint32_t>(l.locator_id));
    // The count is zero unless both lists are present. This matches the test in cdWriteLocators
    // that skips such a record, so the peer never waits for strings that are not sent.
    LONG props = l.properties != nullptr && l.values != nullptr ? l.num_properties : 0;
    if (!older) {
        zwPutW(b + 8, l.name, ZE_LOCATOR_NAME_UNITS);
        zwPutW(b + 72, l.owner, ZE_LOCATOR_NAME_UNITS);
        zwPutW(b + 136, l.category, ZE_LOCATOR_NAME_UNITS);
        zwPutU32(b + 200, static_cast<uint32_t>(l.type));
        zwPutW(b + 204, l.description, ZE_LOCATOR_DESCRIPTION_UNITS);
        zwPutU32(b + 332, static_cast<uint32_t>(props));
        return 0;
    }
    int rc = cdEncode(ch, b + 8, 32, l.name, ZE_LOCATOR_NAME_UNITS);
    if (rc == 0)
        rc = cdEncode(ch, b + 40, 32, l.owner, ZE_LOCATOR_NAME_UNITS);
    if (rc == 0)
        rc = cdEncode(ch, b + 72, 32, l.category, ZE_LOCATOR_NAME_UNITS);
    if (rc == 0)
        rc = cdEncode(ch, b + 108, 64, l.description, ZE_LOCATOR_DESCRIPTION_UNITS);
    // In the older image the type lies between the texts: category ends at 72 + 32 = 104, the type
    // takes four bytes, and the description runs from 108 to 172, where the property count sits.
    zwPutU32(b + 104, static_cast<uint32_t>(l.type));
    zwPutU32(b + 172, static_cast<uint32_t>(props));
    return rc;
}

// The count of properties that follow, or -1 for a count the peer may not
// send.
int cdUnpackLocator(ZES_CHANNEL* ch, bool older, const unsigned char* b, ZE_LOCATORINFO_REC& l,
                    LONG* props) {
    // Unpacks the fixed part and hands the property count back through props without storing it in
    // the record, because the property arrays do not exist yet.
    l.locator_id = static_cast<LONG>(zwGetU32(b + 4));
    if (!older) {
        zwGetW(b + 8, l.name, ZE_LOCATOR_NAME_UNITS);
        zwGetW(b + 72, l.owner, ZE_LOCATOR_NAME_UNITS);
        zwGetW(b + 136, l.category, ZE_LOCATOR_NAME_UNITS);
        l.type = static_cast<LONG>(zwGetU32(b + 200));
        zwGetW(b + 204, l.description, ZE_LOCATOR_DESCRIPTION_UNITS);
        *props = static_cast<LONG>(zwGetU32(b + 332));
        return 0;
    }
    l.type = static_cast<LONG>(zwGetU32(b + 104));
    *props = static_cast<LONG>(zwGetU32(b + 172));
    int rc = cdDecode(ch, b + 8, 32, l.name, ZE_LOCATOR_NAME_UNITS);
    if (rc == 0)
        rc = cdDecode(ch, b + 40, 32, l.owner, ZE_LOCATOR_NAME_UNITS);
    if (rc == 0)
        rc = cdDecode(ch, b + 72, 32, l.category, ZE_LOCATOR_NAME_UNITS);
    if (rc == 0)
        rc = cdDecode(ch, b + 108, 64, l.description, ZE_LOCATOR_DESCRIPTION_UNITS);
    return rc;
}

int cdWriteLocators(ZES_CHANNEL* ch, bool older, const ZE_LOCATORINFO_REC* l, LONG count,
                    bool list) {
    // The XDR call is given no word on whether this is a list or which form is wanted, so a single
    // record is accepted only with a count of 1.
    if (XDR* x = CH_get_xdr(ch))
        return list || count == 1 ? XDR_write_locators(x, l, count) : -1;
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || count < 0 || (count > 0 && l == nullptr))
        return -1;
    if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_WRITE)) {
        INTERCEPT_title(
            f, kCdW, list ? "Locator  Record List:  [%d]" : "Locator Record:", list ? count : -1);
        ZE_list_locator_list(f, count, l, "\t");
        std::fflush(f);
    }
    if (list && SO_write_long(so, count) != 0)
        return -1;
    unsigned char b[ZES_LOCATOR_IMAGE];
    int rc = cdPutImages(
        so, b, older ? ZES_LOCATOR_IMAGE_91 : ZES_LOCATOR_IMAGE, count,
        [&](LONG i, unsigned char* image) { return cdPackLocator(ch, older, l[i], image); });
    if (rc != 0)
        return rc;
    // All the images go first and the strings after them, record by record, with each property
    // followed by its value. cdReadLocators makes the same two passes.
    for (LONG i = 0; i < count; ++i) {
        if (l[i].properties == nullptr || l[i].values == nullptr)
            continue;
        for (LONG k = 0; k < l[i].num_properties; ++k)
            if (SO_write_string(so, l[i].properties[k]) != 0 ||
                SO_write_string(so, l[i].values[k]) != 0)
                return -1;
    }
    return 0;
}

void cdFreeLocatorProps(ZE_LOCATORINFO_REC* l, LONG count) {
    for (LONG i = 0; i < count; ++i)
        ZES_locatorinfo_free_properties(&l[i]);
}

// Reads the images first, keeping each record's property count aside, then the strings of each
// record in turn. Earlier properties of a record are freed before it is filled, so the records
// passed in must be initialised.
int cdReadLocators(ZES_CHANNEL* ch, bool older, ZE_LOCATORINFO_REC* l, LONG capacity, LONG* count,
                   bool list) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_read_locators(x, l, capacity, count);
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || (capacity > 0 && l == nullptr))
        return -1;
    LONG n = 0;
    // Also stores the count for the caller before any record is read, so after a later failure
    // count still holds the announced number.
    int rc = cdReadRecordCount(so, list, capacity, count, &n);
    if (rc != 0)
        return rc;
    std::vector<LONG> props;
    try {
        props.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return ZE_INTERNAL_NOMEM;
    }
    unsigned char b[ZES_LOCATOR_IMAGE];
    rc = cdGetImages(
        so, b, older ? ZES_LOCATOR_IMAGE_91 : ZES_LOCATOR_IMAGE, n,
        [&](LONG i, const unsigned char* image) {
            // A record read into loses what it held.
            ZES_locatorinfo_free_properties(&l[i]);
            LONG& p = props[static_cast<size_t>(i)];
            int urc = cdUnpackLocator(ch, older, image, l[i], &p);
            if (urc != 0)
                return urc;
            // Checked record by record, before any string array is made: a negative count, or one
            // whose property and value slots together pass the wire limit, fails the socket.
            if (!cdCountFits(ch, p,
                             sizeof(WCHAR*) * 2 + sizeof(WCHAR) * (ZE_LOCATOR_PROPERTY_UNITS +
                                                                   ZE_LOCATOR_VALUE_UNITS)))
                return SO_fail(so);
            return 0;
        });
    if (rc != 0)
        return rc;
    for (LONG i = 0; i < n; ++i) {
        LONG p = props[static_cast<size_t>(i)];
        if (p <= 0)
            continue;
        if (ZES_allocate_wstring_array(&l[i].properties, p, ZE_LOCATOR_PROPERTY_UNITS) != 0 ||
            ZES_allocate_wstring_array(&l[i].values, p, ZE_LOCATOR_VALUE_UNITS) != 0) {
            // The count of this record is not set yet, so its property array is released here
            // directly, and the records before it through the helper.
            ZES_free(l[i].properties);
            l[i].properties = nullptr;
            cdFreeLocatorProps(l, i);
            return ZE_INTERNAL_NOMEM;
        }
        // Set before the strings are read, so that cleaning up after a failed string covers this
        // record with the earlier ones, which is why i + 1 is passed below.
        l[i].num_properties = p;
        for (LONG k = 0; k < p; ++k) {
            int rc = SO_read_string(so, l[i].properties[k], ZE_LOCATOR_PROPERTY_UNITS);
            if (rc == 0)
                rc = SO_read_string(so, l[i].values[k], ZE_LOCATOR_VALUE_UNITS);
            if (rc != 0) {
                cdFreeLocatorProps(l, i + 1);
                return rc;
            }
        }
    }
    if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_READ)) {
        INTERCEPT_title(f, kCdR,
                        list ? "Locator  Record List:  [%d]" : "Locator Record:", list ? n : -1);
        ZE_list_locator_list(f, n, l, "\t");
        std::fflush(f);
    }
    return 0;
}

} // namespace

int CH_write_locator(ZES_CHANNEL* ch, const ZE_LOCATORINFO_REC* l) {
    // A single locator goes through the same code as a list of one, but without a leading count.
    return cdWriteLocators(ch, CH_use_older_form(ch) != 0, l, 1, false);
}
int CH_read_locator(ZES_CHANNEL* ch, ZE_LOCATORINFO_REC* l) {
    return cdReadLocators(ch, CH_use_older_form(ch) != 0, l, 1, nullptr, false);
}
int CH_write_locator_list(ZES_CHANNEL* ch, const ZE_LOCATORINFO_REC* l, LONG count) {
    return cdWriteLocators(ch, CH_use_older_form(ch) != 0, l, count, true);
}
// The room is checked against the announced count before any record is touched, so a list longer
// than capacity fails the socket instead of being cut short.
int CH_read_locator_list(ZES_CHANNEL* ch, ZE_LOCATORINFO_REC* l, LONG capacity, LONG* count) {
    return cdReadLocators(ch, CH_use_older_form(ch) != 0, l, capacity, count, true);
}
// On the socket this and the three below use the older image whatever the channel's mode; with an
// XDR stream the choice of form is not passed on.
int CH_write_locator_91(ZES_CHANNEL* ch, const ZE_LOCATORINFO_REC* l) {
    return cdWriteLocators(ch, true, l, 1, false);
}
int CH_read_locator_91(ZES_CHANNEL* ch, ZE_LOCATORINFO_REC* l) {
    return cdReadLocators(ch, true, l, 1, nullptr, false);
}
int CH_write_locator_list_91(ZES_CHANNEL* ch, const ZE_LOCATORINFO_REC* l, LONG count) {
    return cdWriteLocators(ch, true, l, count, true);
}
int CH_read_locator_list_91(ZES_CHANNEL* ch, ZE_LOCATORINFO_REC* l, LONG capacity, LONG* count) {
    return cdReadLocators(ch, true, l, capacity, count, true);
}
