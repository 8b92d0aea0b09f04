// The header blocks of export files: block ids, column definitions, the
// layer, coordinate references, the raster column and the XML column, and
// the header of each form.
#include <algorithm>
#include <cstring>

#include "shapegeom.h"
#include "xdr_chanl.h"
#include "xdr_text.h"
#include "zelalloc.h"
#include "zellayer.h"
#include "zellayerapi.h"
#include "zelrasterapi.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelshapewire.h"
#include "zelwstr.h"
#include "zlxcodec.h"
#include "zlxcodes.h"

namespace {

// A null volume gives a null stream, so the coders below can test one pointer for both cases.
// zhRelease and zhCode read v directly and need a volume that has already been checked.
XDRBUF* zhStream(ZLXVOLINFO* v) {
    return v != nullptr ? v->stream : nullptr;
}
LONG zhRelease(ZLXVOLINFO* v) {
    return v->version.release;
}
LONG zhCode(ZLXVOLINFO* v) {
    return v->version.release_code;
}

// A text field of units (terminator included) coded as TEXT(max).
template <size_t N> bool zhText(ZLXVOLINFO* v, WCHAR (&field)[N], int max) {
    // The field's own size wins over the wire limit, less one unit for the terminator: max 32
    // keeps 32 units in a field of 33 but 31 in a field of 32.
    int keep = std::min<int>(max, static_cast<int>(N) - 1);
    // The string coder returns 0 for success while the XDRBUF calls return nonzero; the helpers
    // here turn both into true for success so they can be chained with &&.
    return ZLXVOL_xdr_STRING(v, field, keep) == 0;
}

// The direction of the stream decides whether the value is written or filled in, which is why one
// coder can serve both the writer and the reader.
bool zhLong(ZLXVOLINFO* v, LONG* value) {
    return XDRBUF_long(zhStream(v), value) != 0;
}
bool zhULong(ZLXVOLINFO* v, ULONG* value) {
    return XDRBUF_u_long(zhStream(v), value) != 0;
}

// The coordinate reference in one of its forms: the image length says which
// words follow the description (116: none; 120: one; 152: two and the three
// cluster tolerances).
int zhCoordref(ZLXVOLINFO* v, SG_COORDREF ref, int length) {
    XDRBUF* b = zhStream(v);
    if (b == nullptr || ref == nullptr)
        return 0;
    // Both directions go through a local image of the record. A writer packs it first and sends
    // its fields; a reader fills the fields from the stream and unpacks the image at the end.
    bool encode = XDRBUF_is_encode(b) != 0;
    unsigned char image[ZES_COORDREF_IMAGE_MAX] = {};
    if (encode)
        ZES_pack_coordref(image, ref);
    // The order of this list is the order on the wire, not the order in the image. Sorted, the
    // offsets run 4, 12, 20 ... 100 and cover bytes 4 to 107 without a gap; changing the order
    // would change the file format.
    static const int kDoubles[13] = {4, 12, 44, 76, 20, 52, 84, 28, 60, 92, 36, 68, 100};
    auto f64 = [&](int off) {
        double d = 0;
        // Offsets such as 4 and 12 are not multiples of 8, so the double is copied out and back
        // instead of being reached through a cast pointer.
        std::memcpy(&d, image + off, 8);
        if (XDRBUF_double(b, &d) == 0)
            return false;
        std::memcpy(image + off, &d, 8);
        return true;
    };
    for (int off : kDoubles)
        if (!f64(off))
            return 0;
    char text[ZES_XDR_TEXT_BUFFER + 1] = {};
    // A description that cannot be fetched is written as an empty one and does not fail the whole
    // reference.
    if (encode && SgCoordRefGetDescription(ref, text) != 0)
        text[0] = '\0';
    // For a reader the buffer is still empty here, so this starts at 0 and is then replaced by the
    // length from the file.
    LONG described = static_cast<LONG>(std::strlen(text));
    if (!zhLong(v, &described))
        return 0;
    // The length is checked before any text is read, because the string goes into the fixed buffer
    // above. Zero is valid and means that no string follows at all.
    if (described < 0 || described >= ZES_XDR_TEXT_BUFFER)
        return 0;
    if (described > 0) {
        char* p = text;
        if (XDRBUF_string(b, &p, described) == 0)
            return 0;
    }
    auto i32 = [&](int off) {
        LONG w = 0;
        std::memcpy(&w, image + off, 4);
        if (!zhLong(v, &w))
            return false;
        std::memcpy(image + off, &w, 4);
        return true;
    };
    if (length >= 120 && !i32(116))
        return 0;
    // The word at 120 ends at byte 124 and the doubles start at 128; the gap is not coded and
    // stays zero in a reader's image, as do bytes 108 to 115.
    if (length >= 152 && (!i32(120) || !f64(128) || !f64(136) || !f64(144)))
        return 0;
    if (encode)
        return 1;
    // The first four bytes are not in the stream, so a reader sets them, terminator included,
    // before the image is unpacked.
    std::memcpy(image, "CrS", 4);
    if (ZES_unpack_coordref(image, length, ref) != 0)
        return 0;
    // The description travels beside the image and is not part of it, so it is handed to the
    // reference separately once the unpacking has succeeded.
    ZES_coordref_take_description(ref, text);
    return 1;
}

bool zhLayer30(ZLXVOLINFO* v, _ZE_LayerRecord* l) {
    // The flags are unsigned in the record but travel as a signed word, so they pass through a
    // local and are stored back after the chain. When writing, this puts back the same value.
    LONG eflags = static_cast<LONG>(l->eflags);
    // The chain is the wire order and stops at the first failure. A failed read can therefore
    // leave the record partly filled, with the remaining fields as they were.
    bool ok = zhLong(v, &l->layer_id) && zhText(v, l->description, 64) &&
              XDRBUF_double(zhStream(v), &l->grid[0]) && XDRBUF_double(zhStream(v), &l->grid[1]) &&
              XDRBUF_double(zhStream(v), &l->grid[2]) && ZLXVOL_xdr_ZE_ENVELOPE(v, &l->envelope) &&
              zhLong(v, &eflags) && zhText(v, l->database, 32) && zhText(v, l->table, 160) &&
              zhText(v, l->owner, 32) && zhText(v, l->spatial_column, 32) &&
              zhLong(v, &l->creation_date) && zhLong(v, &l->privileges) &&
              zhText(v, l->config_keyword, 32) && zhLong(v, &l->optimal_array_size) &&
              zhLong(v, &l->last_calculated_date) && zhULong(v, &l->minimum_id);
    l->eflags = static_cast<ULONG>(eflags);
    return ok;
}

// Bit 0x8 of the storage flags marks a second coordinate reference, which
// export files never carry.
const ULONG kSecondCoordref = 0x8;

int zhCheck(ZE_ZLXINFO* o, bool encode) {
    // The order matters: the info block is checked before its volume is touched, and the stream
    // must exist before it is asked for its direction. After a 0 from here the callers use o->vol
    // without testing it again.
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (o->vol == nullptr || o->vol->stream == nullptr)
        return ZLX_E_POINTER;
    bool is = encode ? XDRBUF_is_encode(o->vol->stream) : XDRBUF_is_decode(o->vol->stream);
    return is ? 0 : ZLX_E_FAILURE;
}

int zhWriteId(ZE_ZLXINFO* o, LONG id) {
    // Forms before 810 have no block ids. Returning success without writing lets a block writer
    // such as the one for coordinate references call this for every form.
    if (zhRelease(o->vol) < 810)
        return 0;
    return ZES_zlxfile_XDR_wr_hdr_block_ID(o, id);
}

bool zhIdValid(LONG id) {
    // This tests that the id is nonzero and stays within the mask, not that the block is known. An
    // id inside the mask that the reader does not handle is refused later by the switch in
    // zhReadBlocks.
    return id != 0 && (static_cast<ULONG>(id) & ~static_cast<ULONG>(ZLX_BLOCK_MASK)) == 0;
}

} // namespace

// ---- Value coders --------------------------------------------------------------------

int ZLXVOL_xdr_LAYER_30(ZLXVOLINFO* v, _ZE_LayerRecord* layer) {
    if (layer == nullptr || zhStream(v) == nullptr)
        return 0;
    return zhLayer30(v, layer) ? 1 : 0;
}

int ZLXVOL_xdr_LAYER(ZLXVOLINFO* v, _ZE_LayerRecord* layer) {
    if (layer == nullptr || zhStream(v) == nullptr)
        return 0;
    if (!zhLayer30(v, layer))
        return 0;
    // The bit is cleared before coding for the writer and again afterwards for the reader, so it
    // neither reaches a file nor comes in from one.
    LONG flags = static_cast<LONG>(layer->layer_flags & ~kSecondCoordref);
    if (!zhLong(v, &flags) || !zhLong(v, &layer->base_layer_id))
        return 0;
    // This stores into the record even when writing, so a writer that must leave the caller's
    // flags alone has to save them first, as ZES_zlxfile_XDR_write_layerinfo does.
    layer->layer_flags = static_cast<ULONG>(flags) & ~kSecondCoordref;
    return 1;
}

// The three entry points differ just in the image length, and that length decides how many
// trailing words are coded. Reader and writer must pick the same one, which zhCoordrefForm does
// from the volume's version.
int ZLXVOL_xdr_COORDREF_30(ZLXVOLINFO* v, SgCoordRefRec* coordref) {
    return zhCoordref(v, coordref, 116);
}
int ZLXVOL_xdr_COORDREF_90(ZLXVOLINFO* v, SgCoordRefRec* coordref) {
    return zhCoordref(v, coordref, 120);
}
int ZLXVOL_xdr_COORDREF(ZLXVOLINFO* v, SgCoordRefRec* coordref) {
    return zhCoordref(v, coordref, 152);
}

int ZLXVOL_xdr_RASTERCOLUMN(ZLXVOLINFO* v, ZE_RASCOLINFO* c) {
    if (c == nullptr || zhStream(v) == nullptr)
        return 0;
    // The record holds this id as signed but it is coded as unsigned, so it goes through a local
    // and is cast back after the chain.
    ULONG minimum = static_cast<ULONG>(c->minimum_id);
    // The field order is the wire order. The database name goes through the fixed-length string
    // coder, unlike the other texts here, so it cannot be swapped for zhText without changing the
    // layout.
    bool ok = zhLong(v, &c->id) && zhText(v, c->description, 64) &&
              ZLXVOL_xdr_fix_len_STRING(v, c->database, 32) == 0 && zhText(v, c->owner, 32) &&
              zhText(v, c->table, 160) && zhText(v, c->column, 32) &&
              zhLong(v, &c->creation_date) && zhLong(v, &c->privileges) &&
              zhText(v, c->config_keyword, 32) && zhULong(v, &minimum) && zhLong(v, &c->base_id) &&
              zhLong(v, &c->mask);
    c->minimum_id = static_cast<LONG>(minimum);
    return ok ? 1 : 0;
}

int ZLXVOL_xdr_XMLTAGINFO(ZLXVOLINFO* v, XMLTAG_INFO* t) {
    if (t == nullptr || zhStream(v) == nullptr)
        return 0;
    // XDRBUF_bool works on an int, so the flag is copied into one and stored back after the chain.
    int excluded = t->excluded;
    bool ok = zhText(v, t->name, 256) && zhLong(v, &t->data_type) && zhLong(v, &t->alias) &&
              zhText(v, t->description, 64) && XDRBUF_bool(zhStream(v), &excluded) != 0;
    t->excluded = excluded;
    return ok ? 1 : 0;
}

int ZLXVOL_xdr_XMLINDEX(ZLXVOLINFO* v, _ZE_XmlIndexInfo* x) {
    if (x == nullptr || zhStream(v) == nullptr)
        return 0;
    bool encode = XDRBUF_is_encode(zhStream(v)) != 0;
    // A reader starts from 0 and takes the count from the file, so whatever the record held before
    // plays no part.
    LONG count = encode ? x->num_tags : 0;
    if (!zhLong(v, &x->index_type) || !zhText(v, x->owner, 32) || !zhText(v, x->name, 32) ||
        !zhText(v, x->description, 64) || !zhLong(v, &count))
        return 0;
    if (encode) {
        // A count above zero with no tag array fails, but by then the index fields and the count
        // are already in the stream. An index with no tags may have a null array.
        for (LONG i = 0; i < count; ++i)
            if (x->tags == nullptr || !ZLXVOL_xdr_XMLTAGINFO(v, &x->tags[i]))
                return 0;
        return 1;
    }
    if (count < 0)
        return 0;
    // The growth below starts at room 0 and passes x->tags to the realloc, so the tags of an
    // earlier read have to be released first.
    ZES_xmlindex_free_tags(x);
    // The tags are taken one by one: a count beyond the file costs no more
    // room than the tags really read.
    LONG room = 0;
    for (LONG i = 0; i < count; ++i) {
        if (i == room) {
            // The room doubles from 8 and is capped at the count: for 20 tags it goes 8, 16, 20.
            LONG grown_room = room == 0 ? 8 : 2 * room;
            if (grown_room > count)
                grown_room = count;
            auto* grown = static_cast<XMLTAG_INFO*>(
                ZES_realloc(x->tags, sizeof(XMLTAG_INFO) * static_cast<size_t>(grown_room)));
            if (grown == nullptr)
                return 0;
            // The new pointer is stored only after the null test, so when the realloc fails the
            // record still holds the tags read so far.
            x->tags = grown;
            room = grown_room;
        }
        ZES_initialize_xmltag(&x->tags[i]);
        // The tag is initialized and counted before it is read. If the read fails halfway,
        // num_tags still covers it and the usual release of the index reaches whatever it holds.
        x->num_tags = i + 1;
        if (!ZLXVOL_xdr_XMLTAGINFO(v, &x->tags[i]))
            return 0;
    }
    return 1;
}

int ZLXVOL_xdr_XMLCOLUMN(ZLXVOLINFO* v, _ZE_XmlColumnInfo* c) {
    if (c == nullptr || zhStream(v) == nullptr)
        return 0;
    bool encode = XDRBUF_is_encode(zhStream(v)) != 0;
    // This word tells the reader whether an index follows the column: 1 when there is one,
    // otherwise 0.
    LONG has_index = encode && c->index != nullptr ? 1 : 0;
    if (!zhLong(v, &c->xmlcolumn_id) || !zhText(v, c->table, 160) ||
        !zhText(v, c->column_name, 32) || !zhText(v, c->config_keyword, 32) ||
        !zhLong(v, &c->minimum_id) || !zhLong(v, &has_index))
        return 0;
    if (encode)
        return has_index ? ZLXVOL_xdr_XMLINDEX(v, c->index) : 1;
    // The old index goes even when the file has none, so that a reused record does not show an
    // index from an earlier read.
    ZES_xmlcolumn_free_index(c);
    // Only the value 1 announces an index. Any other value ends the column here, and nothing more
    // is taken from the stream.
    if (has_index != 1)
        return 1;
    c->index = static_cast<_ZE_XmlIndexInfo*>(ZES_calloc(1, sizeof(_ZE_XmlIndexInfo)));
    if (c->index == nullptr)
        return 0;
    ZES_initialize_xmlindex(c->index);
    // The index already hangs on the column at this point, so after a failed read it is released
    // together with the column.
    return ZLXVOL_xdr_XMLINDEX(v, c->index);
}

// ---- Column definitions --------------------------------------------------------------

namespace {

int zhWriteColumns(ZLXVOLINFO* v, SHORT count, const ZE_COLUMN_DEFW* defs, bool form30) {
    if (v == nullptr || XDRBUF_is_encode(zhStream(v)) == 0)
        return ZLX_E_FAILURE;
    if (count > 0 && defs == nullptr)
        return ZLX_E_POINTER;
    // The coder takes a pointer to a changeable value, hence the copy. A count of zero or less is
    // written as it is, followed by no definitions, and the reader takes it as an empty list.
    SHORT n = count;
    if (XDRBUF_short(zhStream(v), &n) == 0)
        return ZLX_E_FAILURE;
    for (SHORT i = 0; i < count; ++i) {
        // Work is done on a copy because the name is cut to its terminator and the coders take
        // changeable pointers, while the caller's definitions are const.
        ZE_COLUMN_DEFW d = defs[i];
        d.column_name[ZE_MAX_COLUMN_LEN - 1] = 0;
        int rc = ZLXVOL_xdr_write_STRING(v, d.column_name, ZE_MAX_COLUMN_LEN - 1);
        if (rc != 0)
            return rc;
        // The 3.0 form writes a date with the size 36 whatever the definition says. The reader
        // sets date sizes back to 0, so the 36 does not come back into a definition.
        LONG size = form30 && d.zel_type == ZE_DATE_TYPE ? 36 : d.size;
        int nulls = d.nulls_allowed ? 1 : 0;
        if (!zhLong(v, &d.zel_type) || !zhLong(v, &size) ||
            XDRBUF_short(zhStream(v), &d.decimal_digits) == 0 ||
            XDRBUF_int(zhStream(v), &nulls) == 0)
            return ZLX_E_FAILURE;
        // The row id type was added after the 3.0 form; writing it there would shift the
        // definitions that follow.
        if (!form30 && XDRBUF_short(zhStream(v), &d.row_id_type) == 0)
            return ZLX_E_FAILURE;
    }
    return 0;
}

} // namespace

int ZLXVOL_xdr_write_COLUMN_DEF(ZLXVOLINFO* v, SHORT count, const ZE_COLUMN_DEFW* defs) {
    return zhWriteColumns(v, count, defs, false);
}
int ZLXVOL_xdr_write_COLUMN_DEF_30(ZLXVOLINFO* v, SHORT count, const ZE_COLUMN_DEFW* defs) {
    return zhWriteColumns(v, count, defs, true);
}

int ZLXVOL_xdr_read_COLUMN_DEF(ZLXVOLINFO* v, SHORT* count, ZE_COLUMN_DEFW** defs) {
    if (v == nullptr || XDRBUF_is_decode(zhStream(v)) == 0)
        return ZLX_E_FAILURE;
    if (count == nullptr || defs == nullptr)
        return ZLX_E_POINTER;
    *count = 0;
    *defs = nullptr;
    SHORT n = 0;
    if (XDRBUF_short(zhStream(v), &n) == 0)
        return ZLX_E_FAILURE;
    // An empty list is a success, with a count of 0 and a null array, so callers must not take the
    // null for an error.
    if (n <= 0)
        return 0;
    // The count comes from the file and is bounded before it sets the size of an allocation.
    if (n > ZLX_MAX_READ_COLUMNS)
        return ZLX_E_BAD_FILE;
    bool form30 = zhRelease(v) < 810;
    // Having the row id type depends on the finer release code, not on the release alone: a file
    // below 81201 has no such word, and reading one would eat the start of the next definition.
    bool rowid = zhCode(v) >= 81201;
    auto* d =
        static_cast<ZE_COLUMN_DEFW*>(ZES_calloc(static_cast<size_t>(n), sizeof(ZE_COLUMN_DEFW)));
    if (d == nullptr)
        return ZLX_E_EXHAUSTED;
    for (SHORT i = 0; i < n; ++i) {
        ZE_COLUMN_DEFW& c = d[i];
        int rc = ZLXVOL_xdr_read_STRING(v, c.column_name, ZE_MAX_COLUMN_LEN - 1);
        int nulls = 0;
        if (rc == 0 && (!zhLong(v, &c.zel_type) || !zhLong(v, &c.size) ||
                        XDRBUF_short(zhStream(v), &c.decimal_digits) == 0 ||
                        XDRBUF_int(zhStream(v), &nulls) == 0))
            rc = ZLX_E_FAILURE;
        if (rc == 0 && !form30 && rowid && XDRBUF_short(zhStream(v), &c.row_id_type) == 0)
            rc = ZLX_E_FAILURE;
        // The outputs are set after the last column, so on failure the caller sees 0 and null and
        // has nothing to free.
        if (rc != 0) {
            ZES_free(d);
            return rc;
        }
        // Sizes stored for dates and shapes are dropped, so a date written as 36 by the 3.0 form
        // ends up the same as one from a later form.
        if (c.zel_type == ZE_DATE_TYPE || c.zel_type == ZE_SHAPE_TYPE)
            c.size = 0;
        // A float column with both size and digits at 38 gets 9 digits instead. Other pairs, such
        // as 38 and 8, are kept as read.
        if (c.zel_type == ZE_FLOAT64_TYPE && c.size == 38 && c.decimal_digits == 38)
            c.decimal_digits = 9;
        c.nulls_allowed = nulls != 0 ? 1 : 0;
        if (form30 || !rowid)
            c.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    }
    *count = n;
    *defs = d;
    return 0;
}

// ---- Header blocks -------------------------------------------------------------------

int ZES_zlxfile_XDR_wr_hdr_block_ID(ZE_ZLXINFO* o, LONG id) {
    int rc = zhCheck(o, true);
    if (rc != 0)
        return rc;
    // The id is checked before anything is written, so a bad one leaves the stream unchanged.
    if (!zhIdValid(id))
        return ZLX_E_PARAM;
    return zhLong(o->vol, &id) ? 0 : ZLX_E_FAILURE;
}

int ZES_zlxfile_XDR_rd_hdr_block_ID(ZE_ZLXINFO* o, LONG* id) {
    int rc = zhCheck(o, false);
    if (rc != 0)
        return rc;
    if (id == nullptr)
        return ZLX_E_POINTER;
    if (!zhLong(o->vol, id))
        return ZLX_E_FAILURE;
    // The id is stored for the caller even when it is refused here, so the return code has to be
    // tested before it is used.
    return zhIdValid(*id) ? 0 : ZLX_E_BAD_FILE;
}

int ZES_zlxfile_XDR_write_columndef(ZE_ZLXINFO* o, SHORT count, const ZE_COLUMN_DEFW* defs) {
    int rc = zhCheck(o, true);
    if (rc != 0)
        return rc;
    if (count > ZLX_MAX_WRITE_COLUMNS)
        return ZLX_E_PARAM;
    // The two forms differ in more than the definitions: the 3.0 form has no block id, and its
    // reader finds the columns by their fixed place after the coordinate reference.
    if (zhRelease(o->vol) < 810)
        return ZLXVOL_xdr_write_COLUMN_DEF_30(o->vol, count, defs);
    rc = zhWriteId(o, ZLX_BLOCK_COLUMNDEF);
    return rc != 0 ? rc : ZLXVOL_xdr_write_COLUMN_DEF(o->vol, count, defs);
}

int ZES_zlxfile_XDR_read_columndef(ZE_ZLXINFO* o, SHORT* count, ZE_COLUMN_DEFW** defs) {
    int rc = zhCheck(o, false);
    // No block id is read here. In the later forms the caller has already taken it from the
    // stream, since the id is what led to this call.
    return rc != 0 ? rc : ZLXVOL_xdr_read_COLUMN_DEF(o->vol, count, defs);
}

int ZES_zlxfile_XDR_write_layerinfo(ZE_ZLXINFO* o, _ZE_LayerRecord* layer) {
    int rc = zhCheck(o, true);
    if (rc != 0)
        return rc;
    if (layer == nullptr)
        return ZLX_E_POINTER;
    if (zhRelease(o->vol) < 810)
        return ZLXVOL_xdr_LAYER_30(o->vol, layer) ? 0 : ZLX_E_FAILURE;
    rc = zhWriteId(o, ZLX_BLOCK_LAYER);
    if (rc != 0)
        return rc;
    // The record's flags stay as they are; only the written word loses 0x8.
    ULONG flags = layer->layer_flags;
    // The layer coder clears 0x8 in the record itself while writing, so the saved flags are put
    // back whether or not it succeeded.
    int ok = ZLXVOL_xdr_LAYER(o->vol, layer);
    layer->layer_flags = flags;
    return ok ? 0 : ZLX_E_FAILURE;
}

int ZES_zlxfile_XDR_read_layerinfo(ZE_ZLXINFO* o, _ZE_LayerRecord* layer) {
    int rc = zhCheck(o, false);
    if (rc != 0)
        return rc;
    if (layer == nullptr)
        return ZLX_E_POINTER;
    int ok = zhRelease(o->vol) < 810 ? ZLXVOL_xdr_LAYER_30(o->vol, layer)
                                     : ZLXVOL_xdr_LAYER(o->vol, layer);
    return ok ? 0 : ZLX_E_FAILURE;
}

namespace {
int zhCoordrefForm(ZE_ZLXINFO* o, SG_COORDREF ref) {
    // Below 810 the 116 form is used whatever the release code says. From there on the code
    // decides: 92000 still gives the 120 form and 92001 the 152 form. The result is 1 or 0, not an
    // error code.
    if (zhRelease(o->vol) < 810)
        return ZLXVOL_xdr_COORDREF_30(o->vol, ref);
    if (zhCode(o->vol) <= 92000)
        return ZLXVOL_xdr_COORDREF_90(o->vol, ref);
    return ZLXVOL_xdr_COORDREF(o->vol, ref);
}
} // namespace

int ZES_zlxfile_XDR_write_coordref(ZE_ZLXINFO* o, SgCoordRefRec* coordref) {
    int rc = zhCheck(o, true);
    if (rc != 0)
        return rc;
    if (coordref == nullptr)
        return ZLX_E_POINTER;
    rc = zhWriteId(o, ZLX_BLOCK_COORDREF);
    if (rc != 0)
        return rc;
    return zhCoordrefForm(o, coordref) ? 0 : ZLX_E_FAILURE;
}

int ZES_zlxfile_XDR_read_coordref(ZE_ZLXINFO* o, SgCoordRefRec** coordref) {
    int rc = zhCheck(o, false);
    if (rc != 0)
        return rc;
    if (coordref == nullptr)
        return ZLX_E_POINTER;
    // A null pointer asks for a new reference. If reading it then fails, the new one stays in
    // *coordref and is the caller's to free.
    if (*coordref == nullptr && SgCoordRefCreate(coordref) != 0) {
        *coordref = nullptr;
        return ZLX_E_COORDREF;
    }
    return zhCoordrefForm(o, *coordref) ? 0 : ZLX_E_FAILURE;
}

namespace {

// The checks a column block's coding starts with: the direction, the
// caller's record and a form that has the block.
int zhColumnBlockStart(ZE_ZLXINFO* o, bool encode, const void* column, int first_release) {
    int rc = zhCheck(o, encode);
    if (rc != 0)
        return rc;
    if (column == nullptr)
        return ZLX_E_POINTER;
    // The form is checked before the stream is touched: a raster column needs release 810 and an
    // XML column 900, so either one asked for in an older form returns ZLX_E_PARAM with nothing
    // coded.
    if (zhRelease(o->vol) < first_release)
        return ZLX_E_PARAM;
    return 0;
}

// A column block of the later forms, written after its block id.
template <class T>
int zhWriteColumnBlock(ZE_ZLXINFO* o, T* column, int first_release, LONG id,
                       int (*code)(ZLXVOLINFO*, T*)) {
    int rc = zhColumnBlockStart(o, true, column, first_release);
    if (rc != 0)
        return rc;
    rc = zhWriteId(o, id);
    if (rc != 0)
        return rc;
    return code(o->vol, column) ? 0 : ZLX_E_FAILURE;
}

// A column block read into the caller's record, or into a new one.
template <class T, class Init>
int zhReadColumnBlock(ZE_ZLXINFO* o, T** column, int first_release, Init init,
                      int (*code)(ZLXVOLINFO*, T*)) {
    // Here column is the address of the caller's pointer, so this refuses a null address but lets
    // the pointer itself be null, which is the case handled next.
    const int rc = zhColumnBlockStart(o, false, column, first_release);
    if (rc != 0)
        return rc;
    if (*column == nullptr) {
        *column = static_cast<T*>(ZES_calloc(1, sizeof(T)));
        if (*column == nullptr)
            return ZLX_E_NOMEM;
        // The record is set up before decoding because the coders may look at what it holds; the
        // XML column coder, for one, releases an earlier index.
        init(*column);
    }
    // A new record remains in *column even when decoding fails, so the caller owns it on either
    // outcome.
    return code(o->vol, *column) ? 0 : ZLX_E_FAILURE;
}

} // namespace

int ZES_zlxfile_XDR_write_rascolinfo(ZE_ZLXINFO* o, ZE_RASCOLINFO* column) {
    return zhWriteColumnBlock(o, column, 810, ZLX_BLOCK_RASTERCOLUMN, ZLXVOL_xdr_RASTERCOLUMN);
}

int ZES_zlxfile_XDR_read_rascolinfo(ZE_ZLXINFO* o, ZE_RASCOLINFO** column) {
    return zhReadColumnBlock(o, column, 810, ZES_initialize_rascolinfo, ZLXVOL_xdr_RASTERCOLUMN);
}

int ZES_zlxfile_XDR_write_xmlcolinfo(ZE_ZLXINFO* o, _ZE_XmlColumnInfo* column) {
    return zhWriteColumnBlock(o, column, 900, ZLX_BLOCK_XMLCOLUMN, ZLXVOL_xdr_XMLCOLUMN);
}

int ZES_zlxfile_XDR_read_xmlcolinfo(ZE_ZLXINFO* o, _ZE_XmlColumnInfo** column) {
    return zhReadColumnBlock(o, column, 900, ZES_initialize_xmlcolumn, ZLXVOL_xdr_XMLCOLUMN);
}

// ---- The header ----------------------------------------------------------------------

namespace {

bool zhLayerHasCoordref(ZE_ZLXINFO* o) {
    // The has_layer flag counts as well as the pointer: a layer record that is present but not
    // flagged gives no reference to the file.
    return o->has_layer && o->layer != nullptr && o->layer->coordref != nullptr;
}
bool zhRasterHasCoordref(ZE_ZLXINFO* o) {
    return o->has_raster && o->rascol != nullptr && o->rascol->coordref != nullptr;
}

int zhWrite30(ZE_ZLXINFO* o) {
    // Either version may say 3. The export is refused only when neither the info nor the volume
    // does.
    if (o->version.major != 3 && o->vol->version.major != 3)
        return ZLX_E_PARAM;
    if (o->layer == nullptr)
        return ZLX_E_POINTER;
    int rc = ZES_zlxfile_XDR_write_layerinfo(o, o->layer);
    if (rc == 0) {
        SG_COORDREF ref = o->layer->coordref;
        SG_COORDREF made = nullptr;
        // This form has no block ids, so the reader expects a reference in this place every time.
        // A layer without one gets a newly created reference for the write, freed again below.
        if (ref == nullptr) {
            if (SgCoordRefCreate(&made) != 0)
                return ZLX_E_COORDREF;
            ref = made;
        }
        rc = ZES_zlxfile_XDR_write_coordref(o, ref);
        if (made != nullptr)
            SgCoordRefFree(made);
    }
    if (rc == 0)
        rc = ZES_zlxfile_XDR_write_columndef(o, o->num_columns, o->column_defs);
    return rc;
}

int zhWrite81(ZE_ZLXINFO* o) {
    int rc = ZES_zlxfile_XDR_write_columndef(o, o->num_columns, o->column_defs);
    // The reference comes before the layer and the raster column because an 8.1 reader applies it
    // to the blocks that follow. There is one for both, and the layer's is taken before the raster
    // column's.
    if (rc == 0 && zhLayerHasCoordref(o))
        rc = ZES_zlxfile_XDR_write_coordref(o, o->layer->coordref);
    else if (rc == 0 && zhRasterHasCoordref(o))
        rc = ZES_zlxfile_XDR_write_coordref(o, o->rascol->coordref);
    if (rc == 0 && o->has_layer)
        rc = ZES_zlxfile_XDR_write_layerinfo(o, o->layer);
    if (rc == 0 && o->has_raster)
        rc = ZES_zlxfile_XDR_write_rascolinfo(o, o->rascol);
    return rc;
}

int zhWrite9x(ZE_ZLXINFO* o) {
    int rc = ZES_zlxfile_XDR_write_columndef(o, o->num_columns, o->column_defs);
    if (rc == 0 && o->has_layer) {
        rc = ZES_zlxfile_XDR_write_layerinfo(o, o->layer);
        // Here each reference directly follows its own block, and the reader assigns it by the
        // block before it. Writing anything in between would make the reader refuse it or give it
        // to another block.
        if (rc == 0 && zhLayerHasCoordref(o))
            rc = ZES_zlxfile_XDR_write_coordref(o, o->layer->coordref);
    }
    if (rc == 0 && o->has_raster) {
        rc = ZES_zlxfile_XDR_write_rascolinfo(o, o->rascol);
        if (rc == 0 && zhRasterHasCoordref(o))
            rc = ZES_zlxfile_XDR_write_coordref(o, o->rascol->coordref);
    }
    if (rc == 0 && o->has_xml)
        rc = ZES_zlxfile_XDR_write_xmlcolinfo(o, o->xmlcol);
    return rc;
}

int zhReplaceCoordref(SG_COORDREF* slot, SG_COORDREF from) {
    if (from == nullptr)
        return 0;
    if (*slot == nullptr && SgCoordRefCreate(slot) != 0) {
        *slot = nullptr;
        return ZLX_E_COORDREF;
    }
    // The reference is copied, not shared, so one 8.1 reference can serve both a layer and a
    // raster column and still be freed by the block loop.
    return SgCoordRefDuplicate(from, *slot) == 0 ? 0 : ZLX_E_COORDREF;
}

int zhEnsureLayer(ZE_ZLXINFO* o) {
    if (o->layer == nullptr)
        return ZES_zlxlayer_create(&o->layer);
    return 0;
}

int zhReadColumns(ZE_ZLXINFO* o) {
    SHORT n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc = ZES_zlxfile_XDR_read_columndef(o, &n, &defs);
    if (rc != 0)
        return rc;
    // The old definitions are freed only once the new ones have been read in full, so a failed
    // read leaves the earlier array and its count together.
    ZES_free(o->column_defs);
    o->column_defs = defs;
    o->num_columns = n;
    return 0;
}

int zhRead30(ZE_ZLXINFO* o) {
    if (o->vol->version.major != 3)
        return ZLX_E_PARAM;
    int rc = zhEnsureLayer(o);
    if (rc == 0)
        rc = ZES_zlxfile_XDR_read_layerinfo(o, o->layer);
    // The order of layer, reference and columns mirrors zhWrite30 and is the only thing that tells
    // the parts apart in this form.
    if (rc == 0)
        rc = ZES_zlxfile_XDR_read_coordref(o, &o->layer->coordref);
    if (rc == 0)
        rc = zhReadColumns(o);
    // The flag is set last, so a header that breaks off after the layer does not count as having
    // one.
    if (rc == 0)
        o->has_layer = 1;
    return rc;
}

// The block loop of the 8.1 and 9.x forms.
int zhReadBlocks(ZE_ZLXINFO* o) {
    bool form81 = o->vol->version.release < 900;
    LONG previous = 0;
    SG_COORDREF kept = nullptr; // 8.1: a reference for the blocks after it
    int rc = 0;
    for (;;) {
        LONG id = 0;
        rc = ZES_zlxfile_XDR_rd_hdr_block_ID(o, &id);
        if (rc != 0)
            break;
        // The id is recorded before its block is read, so blocks_seen also includes the end mark
        // and a block that was then refused or failed.
        o->blocks_seen |= id;
        if (id == ZLX_BLOCK_END)
            break;
        switch (id) {
        case ZLX_BLOCK_COLUMNDEF:
            rc = zhReadColumns(o);
            break;
        case ZLX_BLOCK_LAYER:
            rc = zhEnsureLayer(o);
            if (rc == 0)
                rc = ZES_zlxfile_XDR_read_layerinfo(o, o->layer);
            if (rc == 0) {
                o->has_layer = 1;
                // An 8.1 layer takes the reference read so far. One that comes later in the file
                // is not applied to it, and with none yet the layer keeps what it has.
                if (form81)
                    rc = zhReplaceCoordref(&o->layer->coordref, kept);
            }
            break;
        case ZLX_BLOCK_RASTERCOLUMN: {
            ZE_RASCOLINFO* column = o->rascol;
            rc = ZES_zlxfile_XDR_read_rascolinfo(o, &column);
            // Ownership is settled before rc is looked at, because a record created by the reader
            // exists even when its decoding failed. A record supplied by the caller was not null
            // before and stays the caller's.
            if (o->rascol == nullptr && column != nullptr)
                o->owns_rascol = 1;
            o->rascol = column;
        }
            if (rc == 0) {
                o->has_raster = 1;
                if (form81)
                    rc = zhReplaceCoordref(&o->rascol->coordref, kept);
            }
            break;
        case ZLX_BLOCK_XMLCOLUMN:
            // An 8.1 file has no XML column: its reader refuses the block (-66).
            {
                _ZE_XmlColumnInfo* column = o->xmlcol;
                rc = ZES_zlxfile_XDR_read_xmlcolinfo(o, &column);
                if (o->xmlcol == nullptr && column != nullptr)
                    o->owns_xmlcol = 1;
                o->xmlcol = column;
            }
            if (rc == 0)
                o->has_xml = 1;
            break;
        case ZLX_BLOCK_COORDREF:
            if (form81) {
                rc = ZES_zlxfile_XDR_read_coordref(o, &kept);
            } else if (previous == ZLX_BLOCK_LAYER) {
                // The previous id is set only after a block was read successfully, so the layer,
                // or the raster column below, is known to exist here. A second reference in a row
                // finds no such block and is a bad file.
                rc = ZES_zlxfile_XDR_read_coordref(o, &o->layer->coordref);
            } else if (previous == ZLX_BLOCK_RASTERCOLUMN) {
                rc = ZES_zlxfile_XDR_read_coordref(o, &o->rascol->coordref);
            } else {
                rc = ZLX_E_BAD_FILE;
            }
            break;
        // These ids are told apart from unknown ones so that the caller gets ZLX_E_UNSUPPORTED and
        // not a report of a damaged file. Either way reading stops, since the block's length is
        // not known and it cannot be skipped.
        case 0x2:
        case 0x4:
        case 0x200:
        case 0x2000:
            rc = ZLX_E_UNSUPPORTED;
            break;
        default:
            rc = ZLX_E_BAD_FILE;
            break;
        }
        // The breaks above leave just the switch; this one ends the loop, so no further id is read
        // after a failed block.
        if (rc != 0)
            break;
        previous = id;
    }
    // This runs for the end mark and for errors alike, since both leave the loop by break. The
    // layer and the raster column hold copies by now.
    if (kept != nullptr)
        SgCoordRefFree(kept);
    return rc;
}

} // namespace

int ZES_zlxfile_XDR_write_header(ZE_ZLXINFO* o) {
    int rc = zhCheck(o, true);
    if (rc != 0)
        return rc;
    LONG release = o->vol->version.release;
    if (release < 810)
        rc = zhWrite30(o);
    else if (release < 900)
        rc = zhWrite81(o);
    else
        rc = zhWrite9x(o);
    // The block loop of the reader stops at this id. The 3.0 form has fixed parts and gets none.
    if (rc == 0 && release >= 810)
        rc = ZES_zlxfile_XDR_wr_hdr_block_ID(o, ZLX_BLOCK_END);
    // The header counts as written only after the flush succeeds. After an earlier error the
    // stream is not flushed here.
    if (rc == 0 && XDRBUF_flush(o->vol->stream) != 0)
        rc = ZLX_E_FAILURE;
    return rc;
}

int ZES_zlxfile_XDR_read_header(ZE_ZLXINFO* o) {
    int rc = zhCheck(o, false);
    if (rc != 0)
        return rc;
    // This is cleared for each header since the block loop only adds bits. For a 3.0 file it stays
    // 0.
    o->blocks_seen = 0;
    if (o->vol->version.release < 810)
        return zhRead30(o);
    return zhReadBlocks(o);
}
