// Transformation records and the byte form of a band's transformation list.
//
// Byte form (longs 4 and doubles 8 bytes, most significant byte first; the
// name's UTF-16 units least significant byte first, as the hosts that first
// wrote such blocks held them):
//   long total length, long 0, long N, then 2N slots: a byte 1 and the
//   transformation, or a byte 0. A transformation: its tag (4 bytes as
//   stored), long type, 128 name units; projective: 1024 bytes of the
//   coordinate system's text, a byte 1 and 1024 bytes of the geographic
//   transformation's text or a byte 0; polynomial: long type and its 6, 12
//   or 20 doubles; custom: long type, long length and the data.
#include <cstring>
#include <new>
#include <vector>

#include "clnarrow_record.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zelutil.h"
#include "zelxform.h"

namespace {

// The tag marks a record as usable: create writes kLive, free writes kFreed, and
// ZES_transform_info_ok accepts nothing but kLive.
const char kLive[4] = {'X', 'f', 'M', 0};
const char kFreed[4] = {'m', 'F', 'x', 0};
enum { kTextBytes = PE_TEXT_LEN, kNameUnitsStored = 128, kRecordBytes = 684 };

// How many coefficients a polynomial type carries. The -1 for other types makes the setter and the
// reader refuse them before a coefficient is copied.
int xfCoefficients(LONG polynomial_type) {
    switch (polynomial_type) {
    case 0:
        return 6;
    case 1:
        return 12;
    case 2:
        return 20;
    default:
        return -1;
    }
}

// Releases what the record owns for its type; the type becomes 0.
void xfReset(ZE_TRANSFORMINFO t) {
    // The type decides which pointers the record owns, so it must still be the old one when this
    // runs. Pointers are nulled after release, which makes a second reset harmless.
    if (t->type == ZE_TRANSFORM_PROJECTIVE) {
        if (t->coordsys != nullptr)
            pe_coordsys_del(t->coordsys);
        if (t->geogtran != nullptr)
            pe_geogtran_del(t->geogtran);
        t->coordsys = nullptr;
        t->geogtran = nullptr;
    } else if (t->type == ZE_TRANSFORM_CUSTOM) {
        ZES_free(t->data);
        t->data = nullptr;
        t->data_length = 0;
    }
    t->type = ZE_TRANSFORM_UNKNOWN;
}

// A record call's checks: a connection in the process, a live record.
int xfEnter(const _ZE_TransformInfo* t) {
    int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_transform_info_ok(t);
}

// The record becomes of type, released first when it was of another.
void xfBecome(ZE_TRANSFORMINFO t, LONG type) {
    // A record already of this type keeps its contents, so setting a geographic transformation
    // does not lose the coordinate system set before it. The setters replace their own field
    // afterwards.
    if (t->type != type) {
        xfReset(t);
        t->type = type;
    }
}

// ---- Writing ------------------------------------------------------------------------

struct XfWriter {
    std::vector<unsigned char> out;
    void byte(unsigned char b) { out.push_back(b); }
    void raw(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        out.insert(out.end(), b, b + n);
    }
    void u32(uint32_t v) {
        // Shifts of 24, 16, 8 and 0 put the high byte first whatever the host's byte order:
        // 0x01020304 is written as 01 02 03 04.
        for (int s = 24; s >= 0; s -= 8)
            byte(static_cast<unsigned char>(v >> s));
    }
    void i32(LONG v) { u32(static_cast<uint32_t>(v)); }
    void f64(double d) {
        uint64_t v = 0;
        // Copying the bits into an integer lets the double be shifted out bytewise like u32,
        // without reading it through a pointer of another type.
        std::memcpy(&v, &d, sizeof v);
        for (int s = 56; s >= 0; s -= 8)
            byte(static_cast<unsigned char>(v >> s));
    }
    void text(const char* t) {
        size_t n = std::strlen(t);
        // At most kTextBytes - 1 characters are kept, so the field ends in at least one zero. The
        // padding gives it a fixed width: a text of 5 characters is followed by kTextBytes - 5
        // zeros.
        if (n >= kTextBytes)
            n = kTextBytes - 1;
        raw(t, n);
        out.resize(out.size() + (kTextBytes - n), 0);
    }
};

// Must write the fields in the order and widths xfRead takes them. Nothing in the block marks
// where a record ends, so a change on one side alone shifts everything after it.
void xfWrite(XfWriter& w, const _ZE_TransformInfo& t) {
    w.raw(t.tag, 4);
    w.i32(t.type);
    for (int i = 0; i < kNameUnitsStored; ++i) {
        // Low byte first, unlike the numbers: the unit 0x0041 is written as 41 00.
        w.byte(static_cast<unsigned char>(t.name[i] & 0xff));
        w.byte(static_cast<unsigned char>(t.name[i] >> 8));
    }
    if (t.type == ZE_TRANSFORM_PROJECTIVE) {
        char text[kTextBytes] = {0};
        // A missing coordinate system, or one that cannot be turned into text, is written as an
        // empty text, which xfRead turns back into a null pointer.
        if (t.coordsys == nullptr || pe_coordsys_to_string(t.coordsys, text) < 0)
            text[0] = 0;
        w.text(text);
        char gt[kTextBytes] = {0};
        // The conversion is tried before the presence byte is written, so a failure is stored as a
        // 0 with no text after it and the reader stays in step.
        const bool has_gt = t.geogtran != nullptr && pe_geogtran_to_string(t.geogtran, gt) >= 0;
        w.byte(has_gt ? 1 : 0);
        if (has_gt)
            w.text(gt);
    } else if (t.type == ZE_TRANSFORM_POLYNOMIAL) {
        w.i32(t.polynomial_type);
        const int n = xfCoefficients(t.polynomial_type);
        for (int i = 0; i < n; ++i)
            w.f64(t.coefficients[i]);
    } else if (t.type == ZE_TRANSFORM_CUSTOM) {
        w.i32(t.custom_type);
        // The length written is 0 unless there are bytes to go with it, so it always matches what
        // follows.
        const LONG n = t.data != nullptr && t.data_length > 0 ? t.data_length : 0;
        w.i32(n);
        if (n > 0)
            w.raw(t.data, static_cast<size_t>(n));
    }
}

// ---- Reading --------------------------------------------------------------------------

// Reads within the block's own length only; any read past it fails.
struct XfReader {
    const unsigned char* p;
    size_t left;
    bool take(void* into, size_t n) {
        // Comparing with left before moving p keeps the pointer inside the block. A refused read
        // changes neither p nor left.
        if (n > left)
            return false;
        // A null target skips n bytes; xfRead uses this to step over custom data it has no memory
        // for.
        if (into != nullptr)
            std::memcpy(into, p, n);
        p += n;
        left -= n;
        return true;
    }
    bool byte(unsigned char* b) { return take(b, 1); }
    bool i32(LONG* v) {
        unsigned char b[4];
        if (!take(b, 4))
            return false;
        *v = static_cast<LONG>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) |
                               (uint32_t(b[2]) << 8) | uint32_t(b[3]));
        return true;
    }
    bool f64(double* d) {
        unsigned char b[8];
        if (!take(b, 8))
            return false;
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | b[i];
        std::memcpy(d, &v, sizeof v);
        return true;
    }
    bool text(char* t) {
        if (!take(t, kTextBytes))
            return false;
        // The stored text may lack a terminator. Forcing one keeps the string functions that use
        // it next within the buffer.
        t[kTextBytes - 1] = 0;
        return true;
    }
};

// Expects a zeroed record. On failure it may already own some objects; it does not release them
// itself but leaves type and pointers set so that xfReset can, through ZES_transform_list_free.
bool xfRead(XfReader& r, _ZE_TransformInfo* t) {
    unsigned char name[kNameUnitsStored * 2];
    // The tag is taken as stored and not compared here. A record whose tag is not kLive is refused
    // later, by the calls that go through xfEnter.
    if (!r.take(t->tag, 4) || !r.i32(&t->type) || !r.take(name, sizeof name))
        return false;
    for (int i = 0; i < kNameUnitsStored; ++i)
        t->name[i] = static_cast<WCHAR>(name[2 * i] | (name[2 * i + 1] << 8));
    if (t->type == ZE_TRANSFORM_PROJECTIVE) {
        char text[kTextBytes];
        unsigned char has_gt = 0;
        if (!r.text(text))
            return false;
        t->coordsys = text[0] != 0 ? pe_coordsys_from_string(text) : nullptr;
        if (!r.byte(&has_gt))
            return false;
        if (has_gt != 0) {
            if (!r.text(text))
                return false;
            t->geogtran = pe_geogtran_from_string(text);
        }
    } else if (t->type == ZE_TRANSFORM_POLYNOMIAL) {
        if (!r.i32(&t->polynomial_type))
            return false;
        const int n = xfCoefficients(t->polynomial_type);
        // With an unknown polynomial type the number of doubles that follow is unknown too, so the
        // next slot could not be found.
        if (n < 0)
            return false;
        for (int i = 0; i < n; ++i)
            if (!r.f64(&t->coefficients[i]))
                return false;
    } else if (t->type == ZE_TRANSFORM_CUSTOM) {
        LONG n = 0;
        // The length is held against the bytes left before anything is allocated, so a false one
        // costs no memory.
        if (!r.i32(&t->custom_type) || !r.i32(&n) || n < 0 || static_cast<size_t>(n) > r.left)
            return false;
        if (n > 0) {
            t->data = static_cast<unsigned char*>(ZES_malloc(static_cast<size_t>(n)));
            if (t->data != nullptr) {
                t->data_length = n;
                r.take(t->data, static_cast<size_t>(n));
            } else {
                // Without memory the record stays custom with null data and length 0, and reading
                // goes on. The bytes must still be passed over, or the next presence byte would be
                // taken from the middle of them.
                r.take(nullptr, static_cast<size_t>(n));
            }
        }
    } else if (t->type != ZE_TRANSFORM_UNKNOWN && t->type != ZE_TRANSFORM_PLANER) {
        return false;
    }
    return true;
}

} // namespace

int ZES_transform_info_ok(const _ZE_TransformInfo* t) {
    return t != nullptr && std::memcmp(t->tag, kLive, 4) == 0 ? 0 : ZE_TRANSFORMINFO_NOT_INIT;
}

int ZE_transforminfo_create_API(ZE_TRANSFORMINFO* transform, LONG /*reserved*/) {
    if (transform == nullptr)
        return ZE_INVALID_POINTER;
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    // The zeroed block makes a new record one of type ZE_TRANSFORM_UNKNOWN with null pointers and
    // an empty name; only the tag is left to set.
    auto* t = static_cast<ZE_TRANSFORMINFO>(ZES_calloc(1, sizeof(_ZE_TransformInfo)));
    if (t == nullptr)
        return ZE_OUT_OF_CLMEM;
    std::memcpy(t->tag, kLive, 4);
    *transform = t;
    return 0;
}

void ZE_transforminfo_free_API(ZE_TRANSFORMINFO t) {
    if (t == nullptr)
        return;
    std::memcpy(t->tag, kFreed, 4);
    xfReset(t);
    ZES_free(t);
}

int ZE_transforminfo_duplicate_API(ZE_TRANSFORMINFO src, ZE_TRANSFORMINFO tgt) {
    int rc = xfEnter(src);
    if (rc == 0)
        rc = ZES_transform_info_ok(tgt);
    // The target must hold nothing, because the assignment below overwrites its pointers without
    // releasing them.
    if (rc == 0 && tgt->type != ZE_TRANSFORM_UNKNOWN)
        rc = ZE_TRANSFORMINFO_NOT_INIT;
    if (rc != 0)
        return rc;
    // Copied before the target is touched, so running out of memory here leaves the target as it
    // was.
    unsigned char* data = nullptr;
    if (src->type == ZE_TRANSFORM_CUSTOM && src->data != nullptr && src->data_length > 0) {
        data = static_cast<unsigned char*>(ZES_malloc(static_cast<size_t>(src->data_length)));
        if (data == nullptr)
            return ZE_OUT_OF_CLMEM;
        std::memcpy(data, src->data, static_cast<size_t>(src->data_length));
    }
    *tgt = *src;
    // The assignment copied the source's pointers. They are replaced by the target's own copies
    // here and below; otherwise both records would release the same objects.
    tgt->data = data;
    if (src->type == ZE_TRANSFORM_PROJECTIVE) {
        tgt->coordsys = src->coordsys != nullptr ? pe_coordsys_clone(src->coordsys) : nullptr;
        tgt->geogtran = src->geogtran != nullptr ? pe_geogtran_clone(src->geogtran) : nullptr;
    }
    return 0;
}

int ZE_transforminfo_get_nameW_API(ZE_TRANSFORMINFO t, WCHAR* name) {
    int rc = xfEnter(t);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    // Copies the whole array, not just up to the terminator, so the caller's buffer must hold
    // sizeof t->name bytes however short the name is.
    std::memcpy(name, t->name, sizeof t->name);
    // The setter always leaves a terminator, but a name read from a byte block may fill every
    // unit.
    name[ZE_TRANSFORM_NAME_LEN - 1] = 0;
    return 0;
}

int ZE_transforminfo_set_nameW_API(ZE_TRANSFORMINFO t, const WCHAR* name) {
    int rc = xfEnter(t);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = 0;
    // The bound is tested before the unit is read, so an unterminated name is not read past
    // ZE_TRANSFORM_NAME_LEN units. The longest accepted name has one unit less, which leaves room
    // for its terminator.
    while (n < ZE_TRANSFORM_NAME_LEN && name[n] != 0)
        ++n;
    if (n >= ZE_TRANSFORM_NAME_LEN)
        return ZE_INVALID_PARAM_VALUE;
    // Clears what is left of a longer earlier name. The byte form stores every unit, so the
    // remains would otherwise be written out too.
    std::memset(t->name, 0, sizeof t->name);
    std::memcpy(t->name, name, n * sizeof(WCHAR));
    return 0;
}

int ZE_transforminfo_get_type_API(ZE_TRANSFORMINFO t, LONG* type) {
    int rc = xfEnter(t);
    if (rc != 0)
        return rc;
    if (type == nullptr)
        return ZE_INVALID_POINTER;
    *type = t->type;
    return 0;
}

int ZE_transforminfo_get_coordsys_API(ZE_TRANSFORMINFO t, PE_COORDSYS* coordsys) {
    int rc = xfEnter(t);
    if (rc == 0 && t->type != ZE_TRANSFORM_PROJECTIVE)
        rc = ZE_TRANSFORMINFO_NOT_INIT;
    if (rc != 0)
        return rc;
    if (coordsys == nullptr)
        return ZE_INVALID_POINTER;
    *coordsys = t->coordsys != nullptr ? pe_coordsys_clone(t->coordsys) : nullptr;
    return 0;
}

int ZE_transforminfo_get_geogtran_API(ZE_TRANSFORMINFO t, PE_GEOGTRAN* geogtran) {
    int rc = xfEnter(t);
    if (rc == 0 && t->type != ZE_TRANSFORM_PROJECTIVE)
        rc = ZE_TRANSFORMINFO_NOT_INIT;
    if (rc != 0)
        return rc;
    if (geogtran == nullptr)
        return ZE_INVALID_POINTER;
    *geogtran = t->geogtran != nullptr ? pe_geogtran_clone(t->geogtran) : nullptr;
    return 0;
}

int ZE_transforminfo_set_coordsys_API(ZE_TRANSFORMINFO t, PE_COORDSYS cs) {
    int rc = xfEnter(t);
    if (rc != 0)
        return rc;
    if (cs == nullptr)
        return ZE_INVALID_POINTER;
    xfBecome(t, ZE_TRANSFORM_PROJECTIVE);
    if (t->coordsys != nullptr)
        pe_coordsys_del(t->coordsys);
    // A non-null cs that pe_coordsys_p rejects leaves the record projective with no coordinate
    // system, and the call still returns 0.
    t->coordsys = pe_coordsys_p(cs) ? pe_coordsys_clone(cs) : nullptr;
    return 0;
}

// Null is allowed here, unlike in the coordinate system's setter: it removes the geographic
// transformation. The record becomes projective even then.
int ZE_transforminfo_set_geogtran_API(ZE_TRANSFORMINFO t, PE_GEOGTRAN geogtran) {
    int rc = xfEnter(t);
    if (rc != 0)
        return rc;
    xfBecome(t, ZE_TRANSFORM_PROJECTIVE);
    if (t->geogtran != nullptr)
        pe_geogtran_del(t->geogtran);
    t->geogtran =
        geogtran != nullptr && pe_geogtran_p(geogtran) ? pe_geogtran_clone(geogtran) : nullptr;
    return 0;
}

// Hands out a pointer into the record, not a copy: it must not be freed, and it ends with the
// record. The type tells how many values are meaningful.
int ZE_transforminfo_get_polynomial_API(ZE_TRANSFORMINFO t, LONG* type, LFLOAT** polynomial) {
    int rc = xfEnter(t);
    if (rc == 0 && t->type != ZE_TRANSFORM_POLYNOMIAL)
        rc = ZE_TRANSFORMINFO_NOT_INIT;
    if (rc != 0)
        return rc;
    if (type == nullptr || polynomial == nullptr)
        return ZE_INVALID_POINTER;
    *type = t->polynomial_type;
    *polynomial = t->coefficients;
    return 0;
}

int ZE_transforminfo_set_polynomial_API(ZE_TRANSFORMINFO t, LONG type, const LFLOAT* polynomial) {
    int rc = xfEnter(t);
    if (rc != 0)
        return rc;
    if (polynomial == nullptr)
        return ZE_INVALID_POINTER;
    const int n = xfCoefficients(type);
    // Checked before xfBecome, so a refused type leaves the record's previous contents in place.
    if (n < 0)
        return ZE_INVALID_PARAM_VALUE;
    xfBecome(t, ZE_TRANSFORM_POLYNOMIAL);
    t->polynomial_type = type;
    std::memcpy(t->coefficients, polynomial, sizeof(LFLOAT) * static_cast<size_t>(n));
    return 0;
}

// The data pointer still belongs to the record. The next set_custom call or the record's release
// frees what it points to.
int ZE_transforminfo_get_custom_API(ZE_TRANSFORMINFO t, LONG* type, LONG* length, void** data) {
    int rc = xfEnter(t);
    if (rc == 0 && t->type != ZE_TRANSFORM_CUSTOM)
        rc = ZE_TRANSFORMINFO_NOT_INIT;
    if (rc != 0)
        return rc;
    if (type == nullptr || length == nullptr || data == nullptr)
        return ZE_INVALID_POINTER;
    *type = t->custom_type;
    *length = t->data_length;
    *data = t->data;
    return 0;
}

int ZE_transforminfo_set_custom_API(ZE_TRANSFORMINFO t, LONG type, LONG length, const void* data) {
    int rc = xfEnter(t);
    if (rc != 0)
        return rc;
    if (data == nullptr)
        return ZE_INVALID_POINTER;
    if (length <= 0)
        return ZE_INVALID_PARAM_VALUE;
    xfBecome(t, ZE_TRANSFORM_CUSTOM);
    t->custom_type = type;
    ZES_free(t->data);
    // Pointer and length are cleared together before the new block is asked for. If that
    // allocation fails, the record stays custom with the new type and no data, and the old data is
    // gone.
    t->data = nullptr;
    t->data_length = 0;
    t->data = static_cast<unsigned char*>(ZES_malloc(static_cast<size_t>(length)));
    if (t->data == nullptr)
        return ZE_OUT_OF_CLMEM;
    std::memcpy(t->data, data, static_cast<size_t>(length));
    t->data_length = length;
    return 0;
}

// ---- The list's byte form ------------------------------------------------------------------

int ZES_transform_list_serialize(const ZE_TRANSFORM_LIST* list, unsigned char** bytes,
                                 LONG* length) {
    if (list == nullptr || bytes == nullptr || length == nullptr ||
        (list->slots == nullptr && list->count > 0))
        return ZE_INVALID_POINTER;
    // Each band has two slots, hence the 2 * n below. A list without bands still gives a block, of
    // the 12 header bytes alone.
    const LONG n = list->count > 0 ? list->count : 0;
    unsigned char* block = nullptr;
    size_t size = 0;
    try {
        XfWriter w;
        w.i32(0); // the length, written last
        w.i32(0);
        w.i32(list->count);
        for (LONG i = 0; i < 2 * n; ++i) {
            const ZE_TRANSFORMINFO t = list->slots[i];
            w.byte(t != nullptr ? 1 : 0);
            if (t != nullptr)
                xfWrite(w, *t);
        }
        size = w.out.size();
        // The length field and the LONG handed back are signed 32-bit values, so a larger block
        // could not be described.
        if (size > 0x7fffffff)
            return ZE_INTERNAL_NOMEM;
        const uint32_t total = static_cast<uint32_t>(size);
        // Fills in the length now that it is known. One band with a planar record and an empty
        // slot takes 12 + 265 + 1 = 278 bytes, stored as 00 00 01 16; the 265 are the presence
        // byte, tag, type and 256 name bytes.
        for (int i = 0; i < 4; ++i)
            w.out[static_cast<size_t>(i)] = static_cast<unsigned char>(total >> (24 - 8 * i));
        // The vector's memory ends with the try block, so the bytes move to a ZES_malloc block
        // that then belongs to the caller.
        block = static_cast<unsigned char*>(ZES_malloc(size));
        if (block == nullptr)
            return ZE_INTERNAL_NOMEM;
        std::memcpy(block, w.out.data(), size);
    } catch (const std::bad_alloc&) {
        return ZE_INTERNAL_NOMEM;
    }
    *bytes = block;
    *length = static_cast<LONG>(size);
    return 0;
}

void ZES_transform_list_free(ZE_TRANSFORM_LIST* list) {
    if (list == nullptr)
        return;
    // Records are reset but not freed one by one: deserializing places them in the same allocation
    // as the slots, so freeing the slots releases them as well. Records made by
    // ZE_transforminfo_create do not fit this layout.
    for (LONG i = 0; list->slots != nullptr && i < 2 * list->count; ++i)
        if (list->slots[i] != nullptr)
            xfReset(list->slots[i]);
    ZES_free(list->slots);
    ZES_free(list);
}

// The same release for a slot array held without its list. The count is of bands, so twice as many
// slots are visited.
void ZES_transform_slots_free(ZE_TRANSFORMINFO* slots, LONG count) {
    if (slots == nullptr)
        return;
    for (LONG i = 0; i < 2 * count; ++i)
        if (slots[i] != nullptr)
            xfReset(slots[i]);
    ZES_free(slots);
}

ZE_TRANSFORM_LIST* ZES_transform_list_deserialize(const unsigned char* bytes, LONG length) {
    if (bytes == nullptr || length < 12)
        return nullptr;
    XfReader r{bytes, static_cast<size_t>(length)};
    LONG total = 0, reserved = 0, count = 0;
    r.i32(&total);
    // At least 12 means the two header reads below cannot fail; at most length keeps reading
    // inside the caller's buffer.
    if (total < 12 || total > length) {
        ZES_print_debug(stderr, "ZES_transform_list_deserialize: Invalid length.\n");
        return nullptr;
    }
    // From here the block's own length is the limit, less the 4 bytes already taken. Bytes the
    // caller passes beyond total are not read.
    r.left = static_cast<size_t>(total) - 4;
    r.i32(&reserved);
    r.i32(&count);
    if (count <= 0) {
        ZES_print_debug(stderr, "ZES_transform_list_deserialize: Invalid count.\n");
        return nullptr;
    }
    // Every slot takes at least its presence byte: a count the block cannot
    // hold allocates nothing.
    if (static_cast<size_t>(count) * 2 > r.left)
        return nullptr;
    const size_t slots = static_cast<size_t>(count) * 2;
    auto* list = static_cast<ZE_TRANSFORM_LIST*>(ZES_calloc(1, sizeof(ZE_TRANSFORM_LIST)));
    if (list == nullptr)
        return nullptr;
    // One allocation holds the slot pointers first and a record for every slot after them; 3 bands
    // give 6 pointers, then 6 records. Zeroing makes absent slots null and gives xfRead the
    // cleared records it needs.
    auto* block = static_cast<unsigned char*>(
        ZES_calloc(slots, sizeof(ZE_TRANSFORMINFO) + sizeof(_ZE_TransformInfo)));
    if (block == nullptr) {
        ZES_free(list);
        return nullptr;
    }
    list->count = count;
    list->slots = reinterpret_cast<ZE_TRANSFORMINFO*>(block);
    auto* records = reinterpret_cast<ZE_TRANSFORMINFO>(block + slots * sizeof(ZE_TRANSFORMINFO));
    for (size_t i = 0; i < slots; ++i) {
        unsigned char present = 0;
        if (!r.byte(&present)) {
            ZES_transform_list_free(list);
            return nullptr;
        }
        if (present == 0)
            continue;
        // Linked before it is read, so that when xfRead fails halfway, freeing the list also
        // releases what this record already owns.
        list->slots[i] = &records[i];
        if (!xfRead(r, &records[i])) {
            ZES_transform_list_free(list);
            return nullptr;
        }
    }
    return list;
}

// ---- Narrow names ----------------------------------------------------------------------

int ZE_transforminfo_get_name(ZE_TRANSFORMINFO t, CHAR* name) {
    return clnarrow::get(name, ZE_TRANSFORM_NAME_LEN,
                         [&](WCHAR* wide) { return ZE_transforminfo_get_nameW(t, wide); });
}

int ZE_transforminfo_set_name(ZE_TRANSFORMINFO t, const CHAR* name) {
    return clnarrow::set(name, 0, ZE_TRANSFORM_NAME_LEN, false,
                         [&](const WCHAR* wide) { return ZE_transforminfo_set_nameW(t, wide); });
}
