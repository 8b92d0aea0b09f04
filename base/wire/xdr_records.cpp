// XDR codecs of the channel's records: each codec is a list of fields in
// wire order with their XDR types, walked by one interpreter in both
// directions.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "zelchanl.h"
#include "zelerror.h"
#include "zelshapewire.h"
#include "zelwire.h"
#include "zelwstr.h"
#include "zelxdrrec.h"

namespace {

// ---- Primitives on fixed-width members ----------------------------------------

bool zxULong(XDR* xdrs, void* member) {
    // The member is copied out and back with memcpy, so the walker can pass a plain byte address
    // with no typed or aligned pointer. Encoding reads the value, decoding replaces it, and a
    // failed call leaves the member as it was.
    uint32_t v;
    std::memcpy(&v, member, 4);
    if (!xdr_u_int32_t(xdrs, &v))
        return false;
    std::memcpy(member, &v, 4);
    return true;
}

bool zxShort(XDR* xdrs, void* member) {
    // The member is two bytes wide in memory, but an XDR short takes four bytes on the wire.
    // Copying exactly two bytes back keeps the neighbouring member intact.
    int16_t v;
    std::memcpy(&v, member, 2);
    short s = v;
    if (!xdr_short(xdrs, &s))
        return false;
    v = s;
    std::memcpy(member, &v, 2);
    return true;
}

bool zxBool(XDR* xdrs, void* member) {
    int32_t v;
    std::memcpy(&v, member, 4);
    // Any nonzero value counts as true, so a member holding 5 travels as 1. The member itself is
    // rewritten as 0 or 1 as well, in both directions.
    bool_t b = v != 0;
    if (!xdr_bool(xdrs, &b))
        return false;
    v = b ? 1 : 0;
    std::memcpy(member, &v, 4);
    return true;
}

bool zxHyper(XDR* xdrs, void* member) {
    int64_t v;
    std::memcpy(&v, member, 8);
    if (!xdr_int64_t(xdrs, &v))
        return false;
    std::memcpy(member, &v, 8);
    return true;
}

// A 64-bit member as a long: the low half travels, decoding sign-extends.
bool zxHyperAsLong(XDR* xdrs, void* member) {
    int64_t v;
    std::memcpy(&v, member, 8);
    // The upper 32 bits are dropped, so only values in the signed 32-bit range survive a round
    // trip. For example, -2 travels as 0xFFFFFFFE and comes back as -2, while 4294967295 travels
    // as 0xFFFFFFFF and comes back as -1.
    int32_t low = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (!xdr_int32_t(xdrs, &low))
        return false;
    v = low;
    std::memcpy(member, &v, 8);
    return true;
}

// The text coder hangs on the stream's x_public pointer, so whoever sets up the stream must store
// a ZES_XDR_TEXT there before a codec with text fields runs.
ZES_XDR_TEXT* zxCoder(XDR* xdrs) {
    return reinterpret_cast<ZES_XDR_TEXT*>(xdrs->x_public);
}

// A text in the form the coder's peer reads (xdr_text.h).
bool zxCoderText(XDR* xdrs, WCHAR* field, int units) {
    // A stream without a coder fails on its first text field; records made of numbers alone don't
    // need one. The coder's current flag picks the string form, which lets one field list serve
    // peers of both kinds.
    ZES_XDR_TEXT* c = zxCoder(xdrs);
    return c != nullptr &&
           (c->current != 0 ? xdr_STRING(xdrs, field, units) : xdr_STRING_91(xdrs, field, units));
}

// ---- Codecs as field lists ------------------------------------------------------

enum ZxKind {
    // The kind fixes both the width of the member in memory and its form on the wire, so it must
    // match the member's declared type: zxWalk sees nothing but an address.
    ZX_LONG,
    ZX_ULONG,
    ZX_SHORT,
    ZX_BOOL,
    ZX_HYPER,
    // Eight bytes in memory but four on the wire, for the forms that carry 64-bit ids as 32-bit
    // values.
    ZX_HYPER_AS_LONG,
    ZX_DOUBLE,
    ZX_TEXT,        // n: the field's capacity in units
    ZX_ZE_ENVELOPE, // four doubles
    ZX_CLEAR_ADDR,  // nothing travels; decoding clears the address
};

// One step of a codec: which conversion to run, the byte offset of the member in its record, and a
// capacity that zxWalk reads for ZX_TEXT alone. The other kinds leave it 0.
struct ZxField {
    ZxKind kind;
    size_t at;
    int n;
};

// Because offsetof accepts an element such as grid[1], single array slots can be listed as fields
// of their own.
#define ZX(kind, type, member)                                                                     \
    ZxField {                                                                                      \
        kind, offsetof(type, member), 0                                                            \
    }
// The capacity is given by hand and not derived from the member, so it has to be kept in step with
// the array's declaration in the record.
#define ZXT(type, member, n)                                                                       \
    ZxField {                                                                                      \
        ZX_TEXT, offsetof(type, member), n                                                         \
    }

// Runs the list in order and stops at the first field that fails. Nothing is rolled back: after a
// failed decode the earlier fields already hold new values, so the caller must treat the record as
// incomplete.
bool zxWalk(XDR* xdrs, void* record, const ZxField* fields, size_t count) {
    if (xdrs == nullptr || record == nullptr)
        return false;
    unsigned char* base = static_cast<unsigned char*>(record);
    for (size_t i = 0; i < count; ++i) {
        const ZxField& f = fields[i];
        void* m = base + f.at;
        bool ok = true;
        switch (f.kind) {
        case ZX_LONG:
            ok = ZES_xdr_member_int32(xdrs, m);
            break;
        case ZX_ULONG:
            ok = zxULong(xdrs, m);
            break;
        case ZX_SHORT:
            ok = zxShort(xdrs, m);
            break;
        case ZX_BOOL:
            ok = zxBool(xdrs, m);
            break;
        case ZX_HYPER:
            ok = zxHyper(xdrs, m);
            break;
        case ZX_HYPER_AS_LONG:
            ok = zxHyperAsLong(xdrs, m);
            break;
        case ZX_DOUBLE:
            ok = ZES_xdr_member_double(xdrs, m);
            break;
        case ZX_TEXT:
            ok = zxCoderText(xdrs, static_cast<WCHAR*>(m), f.n);
            break;
        case ZX_ZE_ENVELOPE:
            // The four doubles lie next to each other, at byte offsets 0, 8, 16 and 24 from the
            // member. The test of ok ends the loop at the first failure.
            for (int k = 0; ok && k < 4; ++k)
                ok = ZES_xdr_member_double(xdrs, static_cast<unsigned char*>(m) + 8 * k);
            break;
        case ZX_CLEAR_ADDR:
            // An address means nothing to the other side, so a decoded record starts with null
            // here. The old pointer is overwritten without being released; encoding leaves it
            // alone.
            if (xdrs->x_op == XDR_DECODE)
                std::memset(m, 0, sizeof(void*));
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// The list's length is deduced from the array type, so adding or removing a field needs no
// separate count to be updated.
template <size_t N> bool zxCodec(XDR* xdrs, void* record, const ZxField (&fields)[N]) {
    return zxWalk(xdrs, record, fields, N);
}

// ---- Coordinate references ----------------------------------------------------

// The image offsets of the thirteen doubles in their wire order.
const int kZxCoordrefDoubles[13] = {4, 12, 44, 76, 20, 52, 84, 28, 60, 92, 36, 68, 100};

// length: 116 (3.0 form), 120 (83), 128 (91), 152 (current).
bool zxCoordref(XDR* xdrs, SG_COORDREF ref, int length) {
    if (xdrs == nullptr || ref == nullptr)
        return false;
    // Coding a reference allocates nothing through the stream, so there is nothing to give back.
    if (xdrs->x_op == XDR_FREE)
        return true;
    // Starting from zeros matters when decoding: the image words that the chosen form doesn't
    // carry are then zero when the image is unpacked.
    unsigned char image[ZES_COORDREF_IMAGE_MAX] = {};
    if (xdrs->x_op == XDR_ENCODE)
        ZES_pack_coordref(image, ref);
    // One loop serves both directions. Encoding sends the packed value and stores it back
    // unchanged; decoding ignores the zero it reads first and stores what arrived. The offsets
    // cover bytes 4 to 107 without gaps, though in a different order.
    for (int off : kZxCoordrefDoubles) {
        double v = zwGetF64(image + off);
        if (!xdr_double(xdrs, &v))
            return false;
        zwPutF64(image + off, v);
    }
    // The description: its length without the terminator (0 without one),
    // then the text as a string of that length.
    char text[ZES_XDR_TEXT_BUFFER + 1] = {};
    if (xdrs->x_op == XDR_ENCODE && SgCoordRefGetDescription(ref, text) != 0)
        return false;
    // When decoding, the text is still empty here, so this yields 0 and the stream then supplies
    // the real length.
    int32_t described = static_cast<int32_t>(std::strlen(text));
    if (!xdr_int32_t(xdrs, &described))
        return false;
    // This bound protects the buffer below. The string carries a length of its own, which may
    // reach described + 1, that is ZES_XDR_TEXT_BUFFER at most; its terminator then lands on the
    // last byte of text.
    if (described < 0 || described >= ZES_XDR_TEXT_BUFFER)
        return false;
    if (described > 0) {
        // Since the pointer isn't null, xdr_string decodes into this buffer and allocates nothing.
        // An empty description sends no string at all, just the zero length.
        char* p = text;
        if (!xdr_string(xdrs, &p, static_cast<u_int>(described) + 1))
            return false;
    }
    // The two library words after the image's address and precision word
    // (neither of those travels).
    for (int off : {116, 120}) {
        // The length decides how many words follow: 116 stops at once because 116 + 4 is 120, 120
        // carries the word at 116, and 128 and 152 carry both.
        if (off + 4 > length)
            break;
        int32_t v = static_cast<int32_t>(zwGetU32(image + off));
        if (!xdr_int32_t(xdrs, &v))
            return false;
        zwPutU32(image + off, static_cast<uint32_t>(v));
    }
    // The current form alone ends with three more doubles, which fill the image from byte 128 up
    // to 152.
    if (length >= 152)
        for (int off : {128, 136, 144}) {
            double v = zwGetF64(image + off);
            if (!xdr_double(xdrs, &v))
                return false;
            zwPutF64(image + off, v);
        }
    // The caller's reference is written from here on, so a stream that fails earlier leaves a
    // decoded reference untouched.
    if (xdrs->x_op == XDR_ENCODE)
        return true;
    // The first four image bytes don't travel, so they are filled in before unpacking. The count
    // of 4 takes in the literal's terminating zero.
    std::memcpy(image, "CrS", 4);
    if (ZES_unpack_coordref(image, length, ref) != 0)
        return false;
    ZES_coordref_take_description(ref, text);
    return true;
}

} // namespace

// ---- Text coders ------------------------------------------------------------------

namespace {
// Adapts the channel's encoder to the callback shape of ZES_XDR_TEXT; ctx must be the channel that
// was stored beside the callback.
int zxChannelEncode(void* ctx, char* out, int capacity, const WCHAR* src, int* length) {
    return CH_encode_text(static_cast<ZES_CHANNEL*>(ctx), out, capacity, src, length);
}
int zxChannelDecode(void* ctx, WCHAR* out, int capacity, const char* src, int* length) {
    return CH_decode_text(static_cast<ZES_CHANNEL*>(ctx), out, capacity, src, length);
}
} // namespace

void ZES_xdr_text_from_channel(ZES_XDR_TEXT* text, ZES_CHANNEL* ch) {
    if (text == nullptr)
        return;
    // Clearing the whole structure first gives the members not set below a zero value.
    std::memset(text, 0, sizeof *text);
    LONG r = CH_get_release(ch);
    // The release at which the current text form begins depends on what CH_get_client_or_server
    // returns. Release 92006 gives 0 when that is nonzero and 1 when it is zero; 89102 gives 0 in
    // both cases.
    text->current = CH_get_client_or_server(ch) ? (r >= 92007) : (r > 89102);
    text->encode = zxChannelEncode;
    text->decode = zxChannelDecode;
    // The coder keeps the bare channel pointer, so the channel has to outlive the streams that use
    // this coder.
    text->ctx = ch;
}

// ---- Geometry values ---------------------------------------------------------------

bool_t xdr_ENVELOPE(XDR* xdrs, ZE_INT64* e) {
    // Four hypers make 32 bytes on the wire; xdr_ENVELOPE_83 below sends the same four values in
    // 16, keeping their low halves.
    if (e == nullptr)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!zxHyper(xdrs, &e[i]))
            return false;
    return true;
}

bool_t xdr_ENVELOPE_83(XDR* xdrs, ZE_INT64* e) {
    if (e == nullptr)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!zxHyperAsLong(xdrs, &e[i]))
            return false;
    return true;
}

bool_t xdr_ZE_ZMEXTENT(XDR* xdrs, ZE_ZMEXTENT* e) {
    // The single entry sits at offset 0, so the record has to begin with its four doubles.
    static const ZxField f[] = {{ZX_ZE_ENVELOPE, 0, 0}};
    return zxCodec(xdrs, e, f);
}

// The two coordinates travel as hypers, 16 bytes a point; the 8.3 form below needs 8 and holds
// just the signed 32-bit range.
bool_t xdr_POINT_90(XDR* xdrs, ZE_INT64* xy) {
    return xy != nullptr && zxHyper(xdrs, &xy[0]) && zxHyper(xdrs, &xy[1]);
}

bool_t xdr_POINT_83(XDR* xdrs, ZE_INT64* xy) {
    return xy != nullptr && zxHyperAsLong(xdrs, &xy[0]) && zxHyperAsLong(xdrs, &xy[1]);
}

bool_t xdr_COORDREF_30(XDR* xdrs, SG_COORDREF ref) {
    return zxCoordref(xdrs, ref, 116);
}
bool_t xdr_COORDREF_83(XDR* xdrs, SG_COORDREF ref) {
    return zxCoordref(xdrs, ref, 120);
}
bool_t xdr_COORDREF_91(XDR* xdrs, SG_COORDREF ref) {
    return zxCoordref(xdrs, ref, 128);
}
bool_t xdr_COORDREF(XDR* xdrs, SG_COORDREF ref) {
    return zxCoordref(xdrs, ref, 152);
}

// ---- Records ---------------------------------------------------------------------

bool_t xdr_STATE(XDR* xdrs, ZE_STATEINFO* s) {
    // The order of the entries is the wire format. Moving one, or changing its kind, breaks the
    // exchange with peers even if both directions here still agree with each other.
    static const ZxField f[] = {
        ZX(ZX_HYPER, ZE_STATEINFO, state_id),
        ZX(ZX_HYPER, ZE_STATEINFO, lineage_name),
        ZXT(ZE_STATEINFO, owner, 32),
        ZX(ZX_ULONG, ZE_STATEINFO, creation_time),
        ZX(ZX_ULONG, ZE_STATEINFO, closing_time),
        ZX(ZX_LONG, ZE_STATEINFO, lineage_length),
    };
    return zxCodec(xdrs, s, f);
}

bool_t xdr_STATE_91(XDR* xdrs, ZE_STATEINFO* s) {
    // Same order as xdr_STATE, but the state id and the lineage name shrink to four bytes each, so
    // an id beyond 32 bits can't be represented.
    static const ZxField f[] = {
        ZX(ZX_HYPER_AS_LONG, ZE_STATEINFO, state_id),
        ZX(ZX_HYPER_AS_LONG, ZE_STATEINFO, lineage_name),
        ZXT(ZE_STATEINFO, owner, 32),
        ZX(ZX_ULONG, ZE_STATEINFO, creation_time),
        ZX(ZX_ULONG, ZE_STATEINFO, closing_time),
        ZX(ZX_LONG, ZE_STATEINFO, lineage_length),
    };
    return zxCodec(xdrs, s, f);
}

bool_t xdr_STATE_811(XDR* xdrs, ZE_STATEINFO* s) {
    static const ZxField f[] = {
        ZX(ZX_HYPER_AS_LONG, ZE_STATEINFO, state_id), ZXT(ZE_STATEINFO, owner, 32),
        ZX(ZX_ULONG, ZE_STATEINFO, creation_time),    ZX(ZX_ULONG, ZE_STATEINFO, closing_time),
        ZX(ZX_LONG, ZE_STATEINFO, lineage_length),
    };
    // The walker rejects a null stream or record, so both can be dereferenced once this has
    // succeeded.
    if (!zxCodec(xdrs, s, f))
        return false;
    // The form has no lineage name: the state id stands for it.
    if (xdrs->x_op == XDR_DECODE)
        s->lineage_name = s->state_id;
    return true;
}

namespace {
template <ZxKind StateKind> bool zxVersion(XDR* xdrs, ZE_VERSIONINFO* v) {
    // Each instantiation has its own table, and the tables differ in the state id's entry alone. A
    // change to the other fields therefore reaches both version forms.
    static const ZxField f[] = {
        ZXT(ZE_VERSIONINFO, name, 64),           ZXT(ZE_VERSIONINFO, owner, 32),
        ZX(ZX_LONG, ZE_VERSIONINFO, id),         ZX(ZX_ULONG, ZE_VERSIONINFO, access),
        ZX(StateKind, ZE_VERSIONINFO, state_id), ZXT(ZE_VERSIONINFO, description, 64),
        ZXT(ZE_VERSIONINFO, parent_name, 64),    ZXT(ZE_VERSIONINFO, parent_owner, 32),
        ZX(ZX_LONG, ZE_VERSIONINFO, parent_id),  ZX(ZX_ULONG, ZE_VERSIONINFO, creation_time),
    };
    return zxCodec(xdrs, v, f);
}
} // namespace

bool_t xdr_VERSION(XDR* xdrs, ZE_VERSIONINFO* v) {
    return zxVersion<ZX_HYPER>(xdrs, v);
}
bool_t xdr_VERSION_91(XDR* xdrs, ZE_VERSIONINFO* v) {
    return zxVersion<ZX_HYPER_AS_LONG>(xdrs, v);
}

bool_t xdr_LAYER_30(XDR* xdrs, _ZE_LayerRecord* l) {
    // This list is the common beginning of the layer forms: xdr_LAYER_82, xdr_LAYER_91 and
    // xdr_LAYER each run the one before and append to it. An entry added here would shift the
    // later fields in all of them.
    static const ZxField f[] = {
        ZX(ZX_LONG, _ZE_LayerRecord, layer_id),
        ZXT(_ZE_LayerRecord, description, 64),
        ZX(ZX_DOUBLE, _ZE_LayerRecord, grid[0]),
        ZX(ZX_DOUBLE, _ZE_LayerRecord, grid[1]),
        ZX(ZX_DOUBLE, _ZE_LayerRecord, grid[2]),
        ZX(ZX_ZE_ENVELOPE, _ZE_LayerRecord, envelope),
        ZX(ZX_LONG, _ZE_LayerRecord, eflags),
        ZXT(_ZE_LayerRecord, database, 32),
        ZXT(_ZE_LayerRecord, table, 160),
        ZXT(_ZE_LayerRecord, owner, 32),
        ZXT(_ZE_LayerRecord, spatial_column, 32),
        ZX(ZX_LONG, _ZE_LayerRecord, creation_date),
        ZX(ZX_LONG, _ZE_LayerRecord, privileges),
        ZXT(_ZE_LayerRecord, config_keyword, 32),
        ZX(ZX_LONG, _ZE_LayerRecord, optimal_array_size),
        ZX(ZX_LONG, _ZE_LayerRecord, last_calculated_date),
        ZX(ZX_ULONG, _ZE_LayerRecord, minimum_id),
    };
    return zxCodec(xdrs, l, f);
}

bool_t xdr_LAYER_82(XDR* xdrs, _ZE_LayerRecord* l) {
    static const ZxField f[] = {
        ZX(ZX_LONG, _ZE_LayerRecord, layer_flags),
        ZX(ZX_LONG, _ZE_LayerRecord, base_layer_id),
    };
    // The order of the two calls is the wire order. Decoding with xdr_LAYER_30 alone leaves
    // layer_flags and base_layer_id as the caller had them.
    return xdr_LAYER_30(xdrs, l) && zxCodec(xdrs, l, f);
}

bool_t xdr_LAYER_91(XDR* xdrs, _ZE_LayerRecord* l) {
    return xdr_LAYER_82(xdrs, l) && l != nullptr && xdr_ZE_ZMEXTENT(xdrs, &l->zmextent);
}

bool_t xdr_LAYER(XDR* xdrs, _ZE_LayerRecord* l) {
    if (!xdr_LAYER_91(xdrs, l))
        return false;
    bool_t follows = false;
    if (xdrs->x_op == XDR_ENCODE && l->secondary_coordref != nullptr &&
        (l->layer_flags & ZE_LAYER_PRECISION_MIXED) != 0) {
        // The reference is packed just to read the word at offset 124, which zxCoordref doesn't
        // send. With bit 16 clear in that word, follows becomes true; with the bit set it stays
        // false.
        unsigned char image[ZES_COORDREF_IMAGE_MAX];
        ZES_pack_coordref(image, l->secondary_coordref);
        follows = (zwGetU32(image + 124) & 16) == 0;
    }
    // The mark travels even when it is false, so the record has the same layout with or without a
    // secondary reference. On decoding, a true mark adds bit 16 to the flags that xdr_LAYER_82 has
    // just read, and a false one leaves them alone.
    if (!xdr_bool(xdrs, &follows))
        return false;
    // A secondary reference is on its way (it travels separately).
    if (xdrs->x_op == XDR_DECODE && follows)
        l->layer_flags |= 16;
    return true;
}

bool_t xdr_REGISTRATION(XDR* xdrs, ZE_REGINFO* r) {
    static const ZxField f[] = {
        ZX(ZX_LONG, ZE_REGINFO, id),
        ZXT(ZE_REGINFO, database, 32),
        ZXT(ZE_REGINFO, table, 160),
        ZXT(ZE_REGINFO, owner, 32),
        ZXT(ZE_REGINFO, rowid_column, 32),
        ZXT(ZE_REGINFO, description, 64),
        ZXT(ZE_REGINFO, config_keyword, 32),
        ZX(ZX_LONG, ZE_REGINFO, flags),
        ZX(ZX_ULONG, ZE_REGINFO, registration_date),
        ZX(ZX_LONG, ZE_REGINFO, privileges),
        ZX(ZX_ULONG, ZE_REGINFO, minimum_id),
        ZXT(ZE_REGINFO, view_name, 160),
    };
    return zxCodec(xdrs, r, f);
}

bool_t xdr_REGISTRATION_91(XDR* xdrs, ZE_REGINFO* r) {
    // The field layout is the same for both forms. What differs for older peers is the text, and
    // that is chosen by the stream's coder, not by this function.
    return xdr_REGISTRATION(xdrs, r);
}

namespace {
bool zxMetadata(XDR* xdrs, ZE_METADATAINFO* m, bool with_database) {
    // The list is cut in three because the database name in the middle is optional; head, database
    // and tail together give the full wire order.
    static const ZxField head[] = {
        ZX(ZX_LONG, ZE_METADATAINFO, id),
        ZXT(ZE_METADATAINFO, object_name, 160),
    };
    static const ZxField database[] = {ZXT(ZE_METADATAINFO, object_database, 32)};
    static const ZxField tail[] = {
        ZXT(ZE_METADATAINFO, object_owner, 32),
        ZX(ZX_LONG, ZE_METADATAINFO, object_type),
        ZXT(ZE_METADATAINFO, class_name, 32),
        ZXT(ZE_METADATAINFO, property, 32),
        ZXT(ZE_METADATAINFO, value, 255),
        ZXT(ZE_METADATAINFO, description, 64),
        ZX(ZX_ULONG, ZE_METADATAINFO, date_modified),
    };
    if (!zxCodec(xdrs, m, head))
        return false;
    if (with_database) {
        if (!zxCodec(xdrs, m, database))
            return false;
    } else if (xdrs->x_op == XDR_DECODE) {
        // A form without the database name leaves an empty one, so a reused record doesn't keep
        // the name of its previous contents.
        m->object_database[0] = 0;
    }
    return zxCodec(xdrs, m, tail);
}
} // namespace

bool_t xdr_METADATA(XDR* xdrs, ZE_METADATAINFO* m) {
    return zxMetadata(xdrs, m, true);
}
bool_t xdr_METADATA_811(XDR* xdrs, ZE_METADATAINFO* m) {
    return zxMetadata(xdrs, m, false);
}

namespace {
bool zxSpatialref(XDR* xdrs, ZE_SPATIALREFINFO* s, int length) {
    static const ZxField f[] = {
        ZX(ZX_LONG, ZE_SPATIALREFINFO, srid),
        ZXT(ZE_SPATIALREFINFO, description, 64),
        ZXT(ZE_SPATIALREFINFO, auth_name, 256),
        ZX(ZX_LONG, ZE_SPATIALREFINFO, auth_srid),
    };
    if (!zxCodec(xdrs, s, f))
        return false;
    // A reference already in the record is reused, otherwise decoding creates one. It stays in the
    // record even if the next step fails, so the record's owner has to release it in that case
    // too.
    if (xdrs->x_op == XDR_DECODE && s->coordref == nullptr && SgCoordRefCreate(&s->coordref) != 0)
        return false;
    // Encoding a record without a reference fails here, after its four plain fields have already
    // gone into the stream.
    return zxCoordref(xdrs, s->coordref, length);
}
} // namespace

bool_t xdr_ZE_SPATIALREF(XDR* xdrs, ZE_SPATIALREFINFO* s) {
    return zxSpatialref(xdrs, s, 152);
}
bool_t xdr_ZE_SPATIALREF_91(XDR* xdrs, ZE_SPATIALREFINFO* s) {
    return zxSpatialref(xdrs, s, 128);
}
bool_t xdr_ZE_SPATIALREF_83(XDR* xdrs, ZE_SPATIALREFINFO* s) {
    return zxSpatialref(xdrs, s, 120);
}

bool_t xdr_REGISTERED_COLUMN(XDR* xdrs, ZE_COLUMNINFO* c) {
    static const ZxField f[] = {
        ZXT(ZE_COLUMNINFO, database, 32),
        ZXT(ZE_COLUMNINFO, owner, 32),
        ZXT(ZE_COLUMNINFO, table, 160),
        ZXT(ZE_COLUMNINFO, column, 32),
        ZX(ZX_LONG, ZE_COLUMNINFO, column_type),
        ZX(ZX_LONG, ZE_COLUMNINFO, size),
        ZX(ZX_LONG, ZE_COLUMNINFO, decimal_digits),
        ZX(ZX_LONG, ZE_COLUMNINFO, flags),
        ZX(ZX_LONG, ZE_COLUMNINFO, object_id),
        ZXT(ZE_COLUMNINFO, description, 64),
    };
    return zxCodec(xdrs, c, f);
}

bool_t xdr_ZE_LAYER_LOCKS(XDR* xdrs, ZE_LAYER_LOCKS* l) {
    static const ZxField f[] = {
        ZXT(ZE_LAYER_LOCKS, user, 36),
        ZX(ZX_LONG, ZE_LAYER_LOCKS, lock_type),
        ZX(ZX_ZE_ENVELOPE, ZE_LAYER_LOCKS, envelope),
    };
    return zxCodec(xdrs, l, f);
}

bool_t xdr_ZE_TABLE_LOCK(XDR* xdrs, ZE_TABLE_LOCK* l) {
    static const ZxField f[] = {ZXT(ZE_TABLE_LOCK, user, 36),
                                ZX(ZX_LONG, ZE_TABLE_LOCK, lock_type)};
    return zxCodec(xdrs, l, f);
}

bool_t xdr_ZE_VERSION_LOCK(XDR* xdrs, ZE_VERSION_LOCK* l) {
    static const ZxField f[] = {ZXT(ZE_VERSION_LOCK, user, 36),
                                ZX(ZX_LONG, ZE_VERSION_LOCK, lock_mode)};
    return zxCodec(xdrs, l, f);
}

bool_t xdr_ZE_OBJECT_LOCK(XDR* xdrs, ZE_OBJECTLOCKINFO* l) {
    // The lock type is the one 16-bit member of this record. It still takes four wire bytes, but
    // listing it as ZX_LONG would write two bytes past it when decoding.
    static const ZxField f[] = {
        ZX(ZX_LONG, ZE_OBJECTLOCKINFO, pid),         ZXT(ZE_OBJECTLOCKINFO, owner, 32),
        ZX(ZX_LONG, ZE_OBJECTLOCKINFO, object_id),   ZX(ZX_LONG, ZE_OBJECTLOCKINFO, object_type),
        ZX(ZX_LONG, ZE_OBJECTLOCKINFO, application), ZX(ZX_SHORT, ZE_OBJECTLOCKINFO, lock_type),
    };
    return zxCodec(xdrs, l, f);
}

bool_t xdr_ZE_INSTANCE_LOCK(XDR* xdrs, ZE_INSTANCE_LOCK* l) {
    // Here the layer id is the short and the lock type is a long; in the table lock below it is
    // the lock type that is short.
    static const ZxField f[] = {ZX(ZX_LONG, ZE_INSTANCE_LOCK, pid),
                                ZX(ZX_SHORT, ZE_INSTANCE_LOCK, layer_id),
                                ZX(ZX_LONG, ZE_INSTANCE_LOCK, lock_type)};
    return zxCodec(xdrs, l, f);
}

bool_t xdr_ZE_INSTANCE_TABLE_LOCK(XDR* xdrs, ZE_INSTANCE_TABLE_LOCK* l) {
    static const ZxField f[] = {ZX(ZX_LONG, ZE_INSTANCE_TABLE_LOCK, pid),
                                ZX(ZX_LONG, ZE_INSTANCE_TABLE_LOCK, registration_id),
                                ZX(ZX_SHORT, ZE_INSTANCE_TABLE_LOCK, lock_type)};
    return zxCodec(xdrs, l, f);
}

bool_t xdr_ZE_INSTANCE_VERSION_LOCK(XDR* xdrs, ZE_INSTANCE_VERSION_LOCK* l) {
    static const ZxField f[] = {ZX(ZX_LONG, ZE_INSTANCE_VERSION_LOCK, pid),
                                ZX(ZX_LONG, ZE_INSTANCE_VERSION_LOCK, version_id),
                                ZX(ZX_SHORT, ZE_INSTANCE_VERSION_LOCK, lock_mode)};
    return zxCodec(xdrs, l, f);
}

bool_t xdr_ZE_INSTANCE_STATE_LOCK(XDR* xdrs, ZE_INSTANCE_STATE_LOCK* l) {
    // The state id makes this record 16 bytes on the wire, 4 + 8 + 4. The form below sends its low
    // half and comes to 12.
    static const ZxField f[] = {ZX(ZX_LONG, ZE_INSTANCE_STATE_LOCK, pid),
                                ZX(ZX_HYPER, ZE_INSTANCE_STATE_LOCK, state_id),
                                ZX(ZX_SHORT, ZE_INSTANCE_STATE_LOCK, lock_type)};
    return zxCodec(xdrs, l, f);
}

bool_t xdr_ZE_INSTANCE_STATE_LOCK_91(XDR* xdrs, ZE_INSTANCE_STATE_LOCK* l) {
    static const ZxField f[] = {ZX(ZX_LONG, ZE_INSTANCE_STATE_LOCK, pid),
                                ZX(ZX_HYPER_AS_LONG, ZE_INSTANCE_STATE_LOCK, state_id),
                                ZX(ZX_SHORT, ZE_INSTANCE_STATE_LOCK, lock_type)};
    return zxCodec(xdrs, l, f);
}

bool_t xdr_ZE_INSTANCE_USER(XDR* xdrs, ZE_INSTANCE_USER* u) {
    // The wire allows 512 bytes; the fields hold 33 units, and a longer text
    // fails the codec.
    static const ZxField f[] = {
        ZX(ZX_LONG, ZE_INSTANCE_USER, pid),        ZX(ZX_LONG, ZE_INSTANCE_USER, start_time),
        ZX(ZX_LONG, ZE_INSTANCE_USER, xdr_needed), ZXT(ZE_INSTANCE_USER, os_name, 33),
        ZXT(ZE_INSTANCE_USER, host_name, 33),      ZXT(ZE_INSTANCE_USER, user_name, 33),
    };
    return zxCodec(xdrs, u, f);
}

bool_t xdr_ZE_INSTANCE_STATS(XDR* xdrs, ZE_INSTANCE_STATS* s) {
    if (s == nullptr)
        return false;
    // The values are sent without a count, so the array's declared size is part of the wire
    // format.
    for (LONG& v : s->values)
        if (!ZES_xdr_member_int32(xdrs, &v))
            return false;
    return true;
}

bool_t xdr_ZE_INSTANCE(XDR* xdrs, ZE_INSTANCEINFO* i) {
    static const ZxField f[] = {
        ZX(ZX_LONG, ZE_INSTANCEINFO, id),      ZXT(ZE_INSTANCEINFO, owner, 32),
        ZXT(ZE_INSTANCEINFO, name, 32),        ZXT(ZE_INSTANCEINFO, database, 32),
        ZX(ZX_ULONG, ZE_INSTANCEINFO, status), ZX(ZX_ULONG, ZE_INSTANCEINFO, creation_date),
    };
    return zxCodec(xdrs, i, f);
}

bool_t xdr_ZE_INSTANCE_STATUS(XDR* xdrs, ZE_INSTANCE_STATUS* s) {
    return s != nullptr && xdr_RELEASE(xdrs, &s->release) &&
           ZES_xdr_member_int32(xdrs, &s->connections) &&
           ZES_xdr_member_int32(xdrs, &s->system_mode);
}

bool_t xdr_ZE_INSTANCE_STATUS_83(XDR* xdrs, ZE_INSTANCE_STATUS* s) {
    // Just the release part differs from xdr_ZE_INSTANCE_STATUS; the two words after it are the
    // same.
    return s != nullptr && xdr_RELEASE_83(xdrs, &s->release) &&
           ZES_xdr_member_int32(xdrs, &s->connections) &&
           ZES_xdr_member_int32(xdrs, &s->system_mode);
}

bool_t xdr_LAYER_STATS(XDR* xdrs, ZE_LAYER_STATS* s) {
    if (s == nullptr)
        return false;
    // The groups travel in this fixed order: counts, envelope, time of last change, extremes,
    // measures. None is preceded by a length, so both sides must agree on the array sizes.
    for (LONG& v : s->counts)
        if (!ZES_xdr_member_int32(xdrs, &v))
            return false;
    if (!xdr_ZE_ENVELOPE(xdrs, &s->envelope) || !ZES_xdr_member_int32(xdrs, &s->last_modified))
        return false;
    for (LONG& v : s->extremes)
        if (!ZES_xdr_member_int32(xdrs, &v))
            return false;
    for (LFLOAT& v : s->measures)
        if (!ZES_xdr_member_double(xdrs, &v))
            return false;
    return true;
}

bool_t xdr_ZE_GRID_STATS(XDR* xdrs, ZE_GRID_STATS* g) {
    if (g == nullptr)
        return false;
    for (LONG& v : g->values)
        if (!ZES_xdr_member_int32(xdrs, &v))
            return false;
    return true;
}

bool_t xdr_S_INDEX_STATS(XDR* xdrs, ZE_SI_STATS* s) {
    if (s == nullptr || !zxCoderText(xdrs, s->table, 226) || !zxCoderText(xdrs, s->column, 32) ||
        !ZES_xdr_member_int32(xdrs, &s->grids))
        return false;
    // All levels in the array travel, whatever the grids value says, which keeps the record's
    // layout independent of it.
    for (ZE_GRID_STATS& g : s->levels)
        if (!xdr_ZE_GRID_STATS(xdrs, &g))
            return false;
    return true;
}

namespace {
// The database name as a fixed 32-byte string: 30 bytes of text, a zero and
// the field's 32nd unit narrowed into byte 31.
bool zxRasterDatabase(XDR* xdrs, WCHAR* field) {
    ZES_XDR_TEXT* c = zxCoder(xdrs);
    if (c == nullptr)
        return false;
    // The buffer is larger than the 32 bytes sent because encoded text can need more than one byte
    // per unit. The zero fill also pads short names.
    char bytes[96] = {};
    if (xdrs->x_op == XDR_ENCODE) {
        WCHAR copy[32];
        std::memcpy(copy, field, sizeof copy);
        // The field's last unit isn't part of the name, so the copy is terminated there before
        // encoding and the caller's field stays unchanged.
        copy[31] = 0;
        int len = 0;
        // An empty name skips the encoder altogether and travels as zeros, so a coder without an
        // encode callback is no obstacle to it.
        if (copy[0] != 0 &&
            (c->encode == nullptr || c->encode(c->ctx, bytes, sizeof bytes, copy, &len) != 0))
            return false;
        bytes[30] = '\0';
        // Only the low byte of the last unit fits: 0x0141 is sent as 0x41 and comes back as
        // 0x0041.
        bytes[31] = static_cast<char>(field[31] & 0xff);
        // A length word followed by 32 opaque bytes, 36 in all, is laid out just like an XDR
        // string of 32 bytes.
        u_int n = 32;
        return xdr_u_int(xdrs, &n) && xdr_opaque(xdrs, bytes, 32);
    }
    if (xdrs->x_op != XDR_DECODE)
        return true;
    u_int n = 0;
    // Shorter strings are accepted and the rest of the buffer stays zero; a length above 32 is
    // refused before a byte is copied.
    if (!xdr_u_int(xdrs, &n) || n > 32 || (n > 0 && !xdr_opaque(xdrs, bytes, n)))
        return false;
    // Byte 31 must be saved before the terminator overwrites it. Going through unsigned char keeps
    // 0xE9 as 0x00E9 and avoids sign extension.
    WCHAR last = static_cast<unsigned char>(bytes[31]);
    bytes[31] = '\0';
    // The length includes the terminator, so "abc" gives 4 and an empty name gives 1, which needs
    // no decoder. The decoder is offered 31 units, leaving the last unit free for the saved byte.
    int len = static_cast<int>(std::strlen(bytes)) + 1;
    if (len == 1)
        field[0] = 0;
    else if (c->decode == nullptr || c->decode(c->ctx, field, 31, bytes, &len) != 0)
        return false;
    field[31] = last;
    return true;
}

bool zxRasterColumn(XDR* xdrs, ZE_RASCOLINFO* c) {
    // The list is split around the database name, whose fixed 32-byte form has no field kind of
    // its own.
    static const ZxField head[] = {ZX(ZX_LONG, ZE_RASCOLINFO, id),
                                   ZXT(ZE_RASCOLINFO, description, 64)};
    static const ZxField tail[] = {
        ZXT(ZE_RASCOLINFO, owner, 32),           ZXT(ZE_RASCOLINFO, table, 160),
        ZXT(ZE_RASCOLINFO, column, 32),          ZX(ZX_LONG, ZE_RASCOLINFO, creation_date),
        ZX(ZX_LONG, ZE_RASCOLINFO, privileges),  ZXT(ZE_RASCOLINFO, config_keyword, 32),
        ZX(ZX_ULONG, ZE_RASCOLINFO, minimum_id), ZX(ZX_LONG, ZE_RASCOLINFO, base_id),
        ZX(ZX_LONG, ZE_RASCOLINFO, mask),
    };
    return zxCodec(xdrs, c, head) && zxRasterDatabase(xdrs, c->database) && zxCodec(xdrs, c, tail);
}
} // namespace

bool_t xdr_RASTERCOLUMN(XDR* xdrs, ZE_RASCOLINFO* c) {
    return c != nullptr && zxRasterColumn(xdrs, c);
}

bool_t xdr_RASTERCOLUMN_PRE_92(XDR* xdrs, ZE_RASCOLINFO* c) {
    // The stream's coder is the code-page pair for these peers.
    return c != nullptr && zxRasterColumn(xdrs, c);
}

bool_t xdr_RASTERBAND(XDR* xdrs, ZE_RASBANDINFO* b) {
    if (b == nullptr)
        return false;
    for (LONG& v : b->values)
        if (!ZES_xdr_member_int32(xdrs, &v))
            return false;
    // The four address entries add nothing to the wire; they are listed so that a decoded band
    // carries no stale pointers.
    static const ZxField f[] = {
        ZX(ZX_DOUBLE, ZE_RASBANDINFO, origin_x),       ZX(ZX_DOUBLE, ZE_RASBANDINFO, origin_y),
        ZX(ZX_LONG, ZE_RASBANDINFO, raster_id),        ZX(ZX_LONG, ZE_RASBANDINFO, column_id),
        ZX(ZX_ZE_ENVELOPE, ZE_RASBANDINFO, envelope),  ZXT(ZE_RASBANDINFO, name, 64),
        ZX(ZX_CLEAR_ADDR, ZE_RASBANDINFO, stats),      ZX(ZX_CLEAR_ADDR, ZE_RASBANDINFO, colormap),
        ZX(ZX_CLEAR_ADDR, ZE_RASBANDINFO, transforms), ZX(ZX_CLEAR_ADDR, ZE_RASBANDINFO, metadata),
    };
    if (!zxCodec(xdrs, b, f))
        return false;
    // The update mask doesn't travel, so a freshly decoded band starts with no updates marked.
    if (xdrs->x_op == XDR_DECODE)
        b->update_mask = 0;
    return true;
}

bool_t xdr_RASTER(XDR* xdrs, ZE_RASTERINFO* r) {
    static const ZxField f[] = {ZX(ZX_LONG, ZE_RASTERINFO, raster_id),
                                ZX(ZX_LONG, ZE_RASTERINFO, column_id),
                                ZXT(ZE_RASTERINFO, description, 64)};
    return zxCodec(xdrs, r, f);
}

bool_t xdr_RASTERATTR_82(XDR* xdrs, ZE_RASTERATTR* a) {
    static const ZxField f[] = {
        ZX(ZX_LONG, ZE_RASTERATTR, input_mode),      ZX(ZX_LONG, ZE_RASTERATTR, mosaic),
        ZX(ZX_LONG, ZE_RASTERATTR, raster_id),       ZX(ZX_LONG, ZE_RASTERATTR, tile_width),
        ZX(ZX_LONG, ZE_RASTERATTR, tile_height),     ZX(ZX_LONG, ZE_RASTERATTR, image_width),
        ZX(ZX_LONG, ZE_RASTERATTR, image_height),    ZX(ZX_LONG, ZE_RASTERATTR, bands),
        ZX(ZX_LONG, ZE_RASTERATTR, pixel_type),      ZX(ZX_LONG, ZE_RASTERATTR, compression),
        ZX(ZX_LONG, ZE_RASTERATTR, max_level),       ZX(ZX_LONG, ZE_RASTERATTR, colormap_length),
        ZX(ZX_ZE_ENVELOPE, ZE_RASTERATTR, envelope), ZX(ZX_LONG, ZE_RASTERATTR, flags),
        ZX(ZX_LONG, ZE_RASTERATTR, max_level_set),   ZX(ZX_LONG, ZE_RASTERATTR, set_null_data),
        ZX(ZX_LONG, ZE_RASTERATTR, interpolation),
    };
    return zxCodec(xdrs, a, f);
}

bool_t xdr_RASTERATTR(XDR* xdrs, ZE_RASTERATTR* a) {
    // These three fields follow the complete 8.2 form, whose bytes stay an unchanged prefix.
    // Decoding with xdr_RASTERATTR_82 alone leaves them as the caller set them.
    static const ZxField f[] = {
        ZX(ZX_LONG, ZE_RASTERATTR, import_mode),
        ZX(ZX_DOUBLE, ZE_RASTERATTR, block_origin_x),
        ZX(ZX_DOUBLE, ZE_RASTERATTR, block_origin_y),
    };
    return xdr_RASTERATTR_82(xdrs, a) && zxCodec(xdrs, a, f);
}
