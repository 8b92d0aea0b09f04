// Annotation and CAD records: the public operations and the internal ones
// the shape, fetch and feature-format code uses.
#include <cstdlib>
#include <cstring>

#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zelshape_int.h"
#include "zelwstr.h"

namespace {

// ZES_initialize_cad copies these four bytes, terminating zero included, into the tag of a new CAD
// record.
const char kZesCadTag[4] = {'C', 'a', 'D', '\0'};

// The checks of most public annotation calls: connection, then record.
int zesAnnoStart(const _ZE_AnnoRecord* anno) {
    // The connection is checked before the record, so with no connection the caller gets
    // ZE_NOT_STARTED even for a null or dead annotation.
    if (int rc = zesShapeStarted())
        return rc;
    return ZES_anno_info_ok(anno);
}

// A value of an annotation read out: connection, record and pointer checked.
template <class T> int zesAnnoGet(const _ZE_AnnoRecord* anno, T _ZE_AnnoRecord::*field, T* out) {
    // The field is named by a member pointer, so the compiler checks that the caller's out pointer
    // has the field's own type. The out value stays untouched on every failure.
    if (int rc = zesAnnoStart(anno))
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    *out = anno->*field;
    return 0;
}

// Two values of an annotation read out together.
template <class T>
int zesAnnoGet2(const _ZE_AnnoRecord* anno, T _ZE_AnnoRecord::*f1, T* out1, T _ZE_AnnoRecord::*f2,
                T* out2) {
    if (int rc = zesAnnoStart(anno))
        return rc;
    // Both pointers are checked before either value is written, so a call with one null pointer
    // hands out nothing.
    if (out1 == nullptr || out2 == nullptr)
        return ZE_INVALID_POINTER;
    *out1 = anno->*f1;
    *out2 = anno->*f2;
    return 0;
}

// Leader line or placement of an annotation set from a shape; other: the
// annotation's other shape, whose reference the new one must equal.
int zesAnnoSetPart(ZE_SHAPE* part, const _ZE_ShapeRecord* other, ZE_SHAPE from) {
    // The source must be a live shape even when the intent is to clear the part; a null pointer is
    // refused, and clearing is asked for with a nil or pointless shape.
    if (from == nullptr || !from->active)
        return ZE_INVALID_SHAPE_OBJECT;
    // The low byte of entity is the kind, without the multi-part bit. A shape that holds nothing
    // but separators has no real points and clears the part just as a nil one does, so a stored
    // part always had at least one point when it was set.
    if ((from->entity & 0xff) == ZE_NIL_SHAPE || zesRealPointCount(from) == 0) {
        ZES_shape_free(*part);
        *part = nullptr;
        return 0;
    }
    // Without the other shape any reference is accepted, and it then binds whichever of the two is
    // set next. The check comes before the part is created or overwritten, so a refused shape
    // leaves the annotation as it was.
    if (other != nullptr && !SgCoordRefIsEqual(from->coordref, other->coordref))
        return ZES_map_shape_error_to_zel(SG_INCOMPATIBLE_COORDREFS);
    // The first set creates the shape in the source's reference; later sets refill the same
    // record. ZES_shape_create may return the internal memory code, which the public setters
    // translate.
    if (*part == nullptr)
        if (int rc = ZES_shape_create(from->coordref, part))
            return rc;
    return zesGeometryCopy(from, *part);
}

// A copy of an annotation's shape into the caller's, or nil without one.
int zesAnnoGetPart(const _ZE_ShapeRecord* part, ZE_SHAPE to) {
    // The caller supplies the shape and keeps it; the annotation's own part is copied and its
    // pointer is never handed out.
    if (to == nullptr || !to->active)
        return ZE_INVALID_SHAPE_OBJECT;
    if (to->read_only)
        return ZE_READ_ONLY_SHAPE;
    if (part == nullptr) {
        // The count and the kind are set first because the derived fields are then computed from
        // the record as it stands.
        to->numofpts = 0;
        to->entity = ZE_NIL_SHAPE;
        return ZES_calc_notransmit_fields(to);
    }
    return zesGeometryCopy(part, to);
}

// A size in bytes: 280 for the shape, then 16 per real point for x and y and 8 more for each of z
// and m. Five points with z but no m give 280 + 5 * 24 = 400. Separators are not counted.
LONG zesAnnoPartSize(const _ZE_ShapeRecord* s) {
    if (s == nullptr)
        return 0;
    const LONG per = s->z != nullptr ? (s->m != nullptr ? 32 : 24) : (s->m != nullptr ? 24 : 16);
    return 280 + zesRealPointCount(s) * per;
}

} // namespace

// ---- Internal operations ---------------------------------------------------------------------

int S_anno_duplicate(const _ZE_AnnoRecord* src, ZE_ANNO* tgt) {
    // This also covers both being null, where there is nothing to copy or free.
    if (src == *tgt)
        return 0;
    if (src == nullptr) {
        // The target follows the source, so a source without an annotation removes the one the
        // target has.
        ZES_anno_free(*tgt);
        *tgt = nullptr;
        return 0;
    }
    // An existing target record is reused. A new one is zero-filled, so ZES_anno_copy starts from
    // null part pointers, and it stays in *tgt for the owner to free even if the copy fails.
    if (*tgt == nullptr) {
        *tgt = static_cast<ZE_ANNO>(ZES_calloc(1, sizeof(_ZE_AnnoRecord)));
        if (*tgt == nullptr)
            return ZE_OUT_OF_CLMEM;
    }
    int rc = ZES_anno_copy(src, *tgt);
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

// The fixed part is 572 bytes, each present shape adds its own size and an alignment record adds
// 104. With a placement of one plain point and nothing else the result is 572 + 296 = 868. A
// record that fails its check counts as 0.
LONG ZES_anno_size(const _ZE_AnnoRecord* anno) {
    if (ZES_anno_info_ok(anno) != 0)
        return 0;
    return 572 + zesAnnoPartSize(anno->leader_line) + zesAnnoPartSize(anno->placement) +
           (anno->alignment != nullptr ? 104 : 0);
}

// The placement is passed as the other shape, so the two always have to agree on their reference.
// The result may be the internal memory code; ZE_anno_set_leader_API turns it into the client's.
int ZES_anno_set_leader(ZE_ANNO anno, ZE_SHAPE leader) {
    if (int rc = ZES_anno_info_ok(anno))
        return rc;
    return zesAnnoSetPart(&anno->leader_line, anno->placement, leader);
}

int ZES_anno_set_placement(ZE_ANNO anno, ZE_SHAPE placement) {
    if (int rc = ZES_anno_info_ok(anno))
        return rc;
    return zesAnnoSetPart(&anno->placement, anno->leader_line, placement);
}

// The zero fill makes a new record read as alignment 0, the same value ZE_anno_get_alignment_API
// reports when there is no record.
int ZES_anno_alignment_alloc(ZE_ANNO_ALIGNMENT** alignment) {
    *alignment = static_cast<ZE_ANNO_ALIGNMENT*>(ZES_calloc(1, sizeof(ZE_ANNO_ALIGNMENT)));
    return *alignment != nullptr ? 0 : ZE_INTERNAL_NOMEM;
}

// The caller's pointer is cleared with the block, so the annotation does not keep an address that
// has been freed.
void ZES_anno_alignment_free(ZE_ANNO_ALIGNMENT** alignment) {
    ZES_free(*alignment);
    *alignment = nullptr;
}

// For fresh memory only: the data pointer is overwritten without being freed, so a record that
// already holds a buffer would lose it.
int ZES_initialize_cad(ZE_CAD cad) {
    std::memcpy(cad->tag, kZesCadTag, 4);
    cad->length = 0;
    cad->capacity = 0;
    cad->data = nullptr;
    return 0;
}

// ---- Public annotation operations -------------------------------------------------------------

int ZE_anno_create_API(ZE_ANNO* anno) {
    if (int rc = zesShapeStarted())
        return rc;
    if (anno == nullptr)
        return ZE_INVALID_POINTER;
    int rc = ZES_anno_create(anno);
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

// There is no connection check at this level, unlike in the create call.
void ZE_anno_free_API(ZE_ANNO anno) {
    ZES_anno_free(anno);
}

int ZE_anno_duplicate_API(ZE_ANNO src_anno, ZE_ANNO tgt_anno) {
    if (int rc = zesAnnoStart(src_anno))
        return rc;
    // The target must already be a live record; S_anno_duplicate is the form that creates or
    // removes it as needed.
    if (int rc = ZES_anno_info_ok(tgt_anno))
        return rc;
    if (src_anno == tgt_anno)
        return 0;
    int rc = ZES_anno_copy(src_anno, tgt_anno);
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

int ZE_anno_get_text_size_API(ZE_ANNO anno, LFLOAT* height, LFLOAT* gap_ratio) {
    return zesAnnoGet2(anno, &_ZE_AnnoRecord::height, height, &_ZE_AnnoRecord::gap_ratio,
                       gap_ratio);
}

int ZE_anno_set_text_size_API(ZE_ANNO anno, LFLOAT height, LFLOAT gap_ratio) {
    if (int rc = zesAnnoStart(anno))
        return rc;
    // NaN is no size either.
    if (!(height >= 0) || !(gap_ratio >= 0))
        return ZE_INVALID_PARAM_VALUE;
    // Both values have passed by now, so a bad ratio cannot leave a new height beside an old
    // ratio. Zero is accepted for either.
    anno->height = height;
    anno->gap_ratio = gap_ratio;
    return 0;
}

int ZE_anno_get_justification_API(ZE_ANNO anno, LONG* justification) {
    return zesAnnoGet(anno, &_ZE_AnnoRecord::justification, justification);
}

int ZE_anno_set_justification_API(ZE_ANNO anno, LONG justification) {
    if (int rc = zesAnnoStart(anno))
        return rc;
    // The test relies on the justification codes running without gaps from ZE_ANNO_UPPER_LEFT to
    // ZE_ANNO_LOWER_RIGHT.
    if (justification < ZE_ANNO_UPPER_LEFT || justification > ZE_ANNO_LOWER_RIGHT)
        return ZE_INVALID_PARAM_VALUE;
    anno->justification = justification;
    return 0;
}

int ZE_anno_get_level_API(ZE_ANNO anno, LONG* level) {
    return zesAnnoGet(anno, &_ZE_AnnoRecord::level, level);
}

int ZE_anno_set_level_API(ZE_ANNO anno, LONG level) {
    if (int rc = zesAnnoStart(anno))
        return rc;
    if (level < 0)
        return ZE_INVALID_PARAM_VALUE;
    anno->level = level;
    return 0;
}

int ZE_anno_get_offset_API(ZE_ANNO anno, LFLOAT* x_offset, LFLOAT* y_offset) {
    return zesAnnoGet2(anno, &_ZE_AnnoRecord::x_offset, x_offset, &_ZE_AnnoRecord::y_offset,
                       y_offset);
}

int ZE_anno_set_offset_API(ZE_ANNO anno, LFLOAT x_offset, LFLOAT y_offset) {
    if (int rc = zesAnnoStart(anno))
        return rc;
    // Offsets are stored as given, negative ones included.
    anno->x_offset = x_offset;
    anno->y_offset = y_offset;
    return 0;
}

int ZE_anno_get_symbol_API(ZE_ANNO anno, LONG* symbol) {
    return zesAnnoGet(anno, &_ZE_AnnoRecord::symbol, symbol);
}

int ZE_anno_set_symbol_API(ZE_ANNO anno, LONG symbol) {
    if (int rc = zesAnnoStart(anno))
        return rc;
    anno->symbol = symbol;
    return 0;
}

int ZE_anno_get_leader_API(ZE_ANNO anno, ZE_SHAPE leader) {
    if (int rc = zesAnnoStart(anno))
        return rc;
    return zesAnnoGetPart(anno->leader_line, leader);
}

int ZE_anno_set_leader_API(ZE_ANNO anno, ZE_SHAPE leader) {
    if (int rc = zesAnnoStart(anno))
        return rc;
    int rc = ZES_anno_set_leader(anno, leader);
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

int ZE_anno_get_placement_API(ZE_ANNO anno, ZE_SHAPE placement) {
    if (int rc = zesAnnoStart(anno))
        return rc;
    return zesAnnoGetPart(anno->placement, placement);
}

int ZE_anno_set_placement_API(ZE_ANNO anno, ZE_SHAPE placement) {
    if (int rc = zesAnnoStart(anno))
        return rc;
    int rc = ZES_anno_set_placement(anno, placement);
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

int ZE_anno_get_textW_API(ZE_ANNO anno, WCHAR* text) {
    if (int rc = zesAnnoStart(anno))
        return rc;
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    // The whole array is copied whatever the length of the text, so the caller's buffer must hold
    // ZE_ANNO_TEXT_LEN characters even for a short one. The last character is then forced to zero.
    std::memcpy(text, anno->text, sizeof anno->text);
    text[ZE_ANNO_TEXT_LEN - 1] = 0;
    return 0;
}

int ZE_anno_set_textW_API(ZE_ANNO anno, const WCHAR* text) {
    if (int rc = zesAnnoStart(anno))
        return rc;
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    // The scan stops after ZE_ANNO_TEXT_LEN characters, so an unterminated buffer is not read
    // further. The longest text accepted is one character shorter than that, which leaves room for
    // the terminator.
    size_t n = 0;
    while (n < ZE_ANNO_TEXT_LEN && text[n] != 0)
        ++n;
    if (n >= ZE_ANNO_TEXT_LEN)
        return ZE_INVALID_PARAM_VALUE;
    // Clearing the array first removes the tail of a longer old text and supplies the terminator,
    // since only n characters are copied.
    std::memset(anno->text, 0, sizeof anno->text);
    std::memcpy(anno->text, text, n * sizeof(WCHAR));
    return 0;
}

int ZE_anno_get_text(ZE_ANNO anno, CHAR* text) {
    WCHAR wide[ZE_ANNO_TEXT_LEN + 1] = {};
    // The wide read comes first so that connection and record errors are reported ahead of a null
    // text pointer, in the same order as the wide call.
    if (int rc = ZE_anno_get_textW(anno, wide))
        return rc;
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    return ZES_fromWChars(text, wide, nullptr, ZE_ANNO_TEXT_LEN, nullptr);
}

int ZE_anno_set_text(ZE_ANNO anno, const CHAR* text) {
    // The null is passed on rather than refused here, so that the wide call makes its connection
    // and record checks before it reports the pointer.
    if (text == nullptr)
        return ZE_anno_set_textW(anno, nullptr);
    WCHAR wide[ZE_ANNO_TEXT_LEN + 1] = {};
    if (int rc = ZES_toWChars(wide, text, nullptr, ZE_ANNO_TEXT_LEN, nullptr))
        return rc;
    return ZE_anno_set_textW(anno, wide);
}

int ZE_anno_set_alignment_API(ZE_ANNO annotation, LONG alignment) {
    if (annotation == nullptr)
        return ZE_ANNO_NOT_INIT;
    // The alignment lives in a separate record that is made on the first set and reused
    // afterwards; annotations that never use it carry a null pointer.
    if (annotation->alignment == nullptr)
        if (int rc = ZES_anno_alignment_alloc(&annotation->alignment))
            return rc;
    if (alignment < 0 || alignment > 4)
        return ZE_INVALID_PARAM_VALUE;
    annotation->alignment->alignment = alignment;
    return 0;
}

int ZE_anno_get_alignment_API(ZE_ANNO annotation, LONG* alignment) {
    if (annotation == nullptr)
        return ZE_ANNO_NOT_INIT;
    if (alignment == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    *alignment = annotation->alignment != nullptr ? annotation->alignment->alignment : 0;
    return 0;
}

// ---- Public CAD operations ------------------------------------------------------------------

int ZE_cad_create_API(ZE_CAD* cad) {
    if (int rc = zesShapeStarted())
        return rc;
    if (cad == nullptr)
        return ZE_INVALID_POINTER;
    int rc = ZES_cad_create(cad);
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

void ZE_cad_free_API(ZE_CAD cad) {
    ZES_cad_free(cad);
}
