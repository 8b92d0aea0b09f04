// Transformation records and the byte form of a band's transformation
// list: lists round trip through their bytes, the bytes are those the form
// fixes, and truncated or hostile blocks give no list.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AllocWalk.h"
#include "SchemaTestConn.h"
#include "zelalloc.h"
#include "zelxform.h"

namespace {

// A list of count * 2 slots owned by the test (records freed with it).
struct TestList {
    // list.slots points into this vector's buffer, so the vector must keep its size once built. A
    // TestList is passed by reference: a copy would point at the first one's slots and free the
    // same records again.
    std::vector<ZE_TRANSFORMINFO> slots;
    ZE_TRANSFORM_LIST list{0, nullptr};
    // Each unit of count stands for two slots, so a count of 3 gives six, all null until at()
    // fills them.
    explicit TestList(LONG count) : slots(static_cast<size_t>(count) * 2, nullptr) {
        list.count = count;
        list.slots = slots.data();
    }
    // Frees empty slots too, as null. The tests declare the list after their connection, so the
    // records go while it is still open.
    ~TestList() {
        for (ZE_TRANSFORMINFO t : slots)
            ZE_transforminfo_free(t);
    }
    // Creates a new record on each call, so call it once per slot; a second call would overwrite
    // the pointer and lose the first record. Later access goes through slots[i].
    ZE_TRANSFORMINFO& at(size_t i) {
        EXPECT_EQ(ZE_transforminfo_create(&slots[i], 0), 0);
        return slots[i];
    }
};

// The serializer allocates the block and the caller releases it with ZES_free, so the bytes are
// copied out first. After a failure b and n keep null and 0, and the result is an empty vector.
std::vector<unsigned char> bytesOf(const ZE_TRANSFORM_LIST& list) {
    unsigned char* b = nullptr;
    LONG n = 0;
    EXPECT_EQ(ZES_transform_list_serialize(&list, &b, &n), 0);
    std::vector<unsigned char> out(b, b + n);
    ZES_free(b);
    return out;
}

// Returns null when the block is refused. Otherwise the caller owns the list and frees it with
// ZES_transform_list_free.
ZE_TRANSFORM_LIST* fromBytes(const std::vector<unsigned char>& b) {
    return ZES_transform_list_deserialize(b.data(), static_cast<LONG>(b.size()));
}

// Coordinate systems are compared by their text, because a copy has another address than its
// source.
std::string textOf(PE_COORDSYS cs) {
    char t[PE_TEXT_LEN] = {0};
    pe_coordsys_to_string(cs, t);
    return t;
}

} // namespace

// Names, types and their parameters; setting one type releases another;
// each refusal its code.
TEST(ZelTransformInfo, RecordsHoldOneTypeAtATime) {
    SchemaTestConn conn;
    // t goes through the types in turn; u is the target of the duplicate.
    ZE_TRANSFORMINFO t = nullptr, u = nullptr;
    ASSERT_EQ(ZE_transforminfo_create(&t, 0), 0);
    ASSERT_EQ(ZE_transforminfo_create(&u, 0), 0);
    // wgs stays the test's own after the set and is deleted at the end, when the record has long
    // dropped its coordinate system.
    PE_COORDSYS wgs = pe_factory_geogcs(4326);
    ASSERT_NE(wgs, nullptr);
    ASSERT_EQ(ZE_transforminfo_set_coordsys(t, wgs), 0);
    LONG type = -1;
    ASSERT_EQ(ZE_transforminfo_get_type(t, &type), 0);
    EXPECT_EQ(type, ZE_TRANSFORM_PROJECTIVE);
    PE_COORDSYS back = nullptr;
    ASSERT_EQ(ZE_transforminfo_get_coordsys(t, &back), 0);
    ASSERT_NE(back, nullptr);
    // The getter hands out a separate object with equal text, which the caller must delete.
    EXPECT_NE(back, wgs);
    EXPECT_EQ(textOf(back), textOf(wgs));
    pe_coordsys_del(back);
    // Custom over projective: the coordinate system goes.
    const unsigned char data[3] = {7, 8, 9};
    ASSERT_EQ(ZE_transforminfo_set_custom(t, 42, 3, data), 0);
    EXPECT_EQ(t->coordsys, nullptr);
    LONG ctype = 0, length = 0;
    void* got = nullptr;
    ASSERT_EQ(ZE_transforminfo_get_custom(t, &ctype, &length, &got), 0);
    EXPECT_EQ(ctype, 42);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::memcmp(got, data, 3), 0);
    // u becomes a custom record with its own copy of the data. The table below relies on that:
    // duplicating into u again is refused because it already has a type.
    ASSERT_EQ(ZE_transforminfo_duplicate(t, u), 0);
    EXPECT_NE(u->data, t->data);
    EXPECT_EQ(std::memcmp(u->data, data, 3), 0);

    // Twelve values are given and the other eight are zero. Type 1 takes twelve, as the last one
    // read back below shows.
    const LFLOAT coefficients[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::u16string n255(255, u'n'), n256(256, u'n');
    WCHAR name[256];
    LFLOAT* poly = nullptr;
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
    };
    // The order matters. While t is custom, the bad polynomial and custom calls are refused; then
    // the accepted polynomial of type 1 changes its type, and asking for custom data or a
    // coordinate system gives -376. Moved above that case, the custom getter would succeed.
    const Case cases[] = {
        {"create null", [&] { return ZE_transforminfo_create(nullptr, 0); }, -65},
        {"name 255", [&] { return ZE_transforminfo_set_nameW(t, n255.c_str()); }, 0},
        {"name 256", [&] { return ZE_transforminfo_set_nameW(t, n256.c_str()); }, -66},
        {"name null", [&] { return ZE_transforminfo_set_nameW(t, nullptr); }, -65},
        {"get name null", [&] { return ZE_transforminfo_get_nameW(t, nullptr); }, -65},
        {"not a record", [&] { return ZE_transforminfo_get_nameW(nullptr, name); }, -376},
        {"polynomial type 3", [&] { return ZE_transforminfo_set_polynomial(t, 3, coefficients); },
         -66},
        {"polynomial null", [&] { return ZE_transforminfo_set_polynomial(t, 1, nullptr); }, -65},
        {"custom length 0", [&] { return ZE_transforminfo_set_custom(t, 1, 0, data); }, -66},
        {"custom null", [&] { return ZE_transforminfo_set_custom(t, 1, 3, nullptr); }, -65},
        {"polynomial type 1", [&] { return ZE_transforminfo_set_polynomial(t, 1, coefficients); },
         0},
        {"custom of a polynomial",
         [&] { return ZE_transforminfo_get_custom(t, &ctype, &length, &got); }, -376},
        {"coordsys of a polynomial", [&] { return ZE_transforminfo_get_coordsys(t, &back); }, -376},
        {"polynomial null out", [&] { return ZE_transforminfo_get_polynomial(t, &type, nullptr); },
         -65},
        {"duplicate into a typed target", [&] { return ZE_transforminfo_duplicate(t, u); }, -376},
        {"set coordsys null", [&] { return ZE_transforminfo_set_coordsys(u, nullptr); }, -65},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.call(), k.code);
    }
    ASSERT_EQ(ZE_transforminfo_get_polynomial(t, &type, &poly), 0);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(poly[11], 12);
    // The name of 255 units, set before the type changed, has survived both the refused longer
    // name and the change to a polynomial.
    ASSERT_EQ(ZE_transforminfo_get_nameW(t, name), 0);
    EXPECT_EQ(std::u16string(name), n255);
    ZE_transforminfo_free(t);
    ZE_transforminfo_free(u);
    pe_coordsys_del(wgs);
}

TEST(ZelTransformInfo, RecordCallsNeedAConnection) {
    // No connection is opened in this test, so create must return -5 and leave the pointer null.
    ZE_TRANSFORMINFO t = nullptr;
    EXPECT_EQ(ZE_transforminfo_create(&t, 0), -5);
    EXPECT_EQ(t, nullptr);
}

// The narrow name: set and read back through the wide one; 255 characters
// taken, 256 refused before anything is set; a buffer or text missing -65;
// no connection -5 for the setter.
TEST(ZelTransformInfo, NarrowNamesReadBackWhatWasSet) {
    // Declared outside the block so that a valid record is at hand once the connection has closed.
    ZE_TRANSFORMINFO t = nullptr;
    {
        SchemaTestConn conn;
        ASSERT_EQ(ZE_transforminfo_create(&t, 0), 0);
        // Each form is read through the other: set narrow and read wide here, set wide and read
        // narrow below, so both must work on one stored name.
        ASSERT_EQ(ZE_transforminfo_set_name(t, "to the grid"), 0);
        WCHAR wide[ZE_TRANSFORM_NAME_LEN] = {0};
        ASSERT_EQ(ZE_transforminfo_get_nameW(t, wide), 0);
        EXPECT_EQ(std::u16string(wide), u"to the grid");
        ASSERT_EQ(ZE_transforminfo_set_nameW(t, u"back"), 0);
        CHAR name[ZE_TRANSFORM_NAME_LEN] = {0};
        ASSERT_EQ(ZE_transforminfo_get_name(t, name), 0);
        EXPECT_STREQ(name, "back");
        const std::string longest(255, 'n');
        ASSERT_EQ(ZE_transforminfo_set_name(t, longest.c_str()), 0);
        ASSERT_EQ(ZE_transforminfo_get_name(t, name), 0);
        EXPECT_EQ(std::string(name), longest);
        // Three refusals in a row, after which the name is read again and must still be the
        // longest one.
        EXPECT_EQ(ZE_transforminfo_set_name(t, (longest + "n").c_str()), -66);
        EXPECT_EQ(ZE_transforminfo_set_name(t, nullptr), -65);
        EXPECT_EQ(ZE_transforminfo_get_name(t, nullptr), -65);
        ASSERT_EQ(ZE_transforminfo_get_name(t, name), 0);
        EXPECT_EQ(std::string(name), longest);
    }
    // The record is valid and the name is short, so the -5 can come only from the closed
    // connection.
    EXPECT_EQ(ZE_transforminfo_set_name(t, "x"), -5);
    // Opens a connection again so that the record is freed under one, as in the other tests.
    SchemaTestConn again;
    ZE_transforminfo_free(t);
}

// An empty list of one is 14 bytes; a polynomial's coefficients are written
// most significant byte first, its name units least significant first.
TEST(ZelTransformList, TheBytesAreThoseOfTheForm) {
    SchemaTestConn conn;
    TestList empty(1);
    // Bytes 0 to 3 are the total length, 14, and bytes 8 to 11 the count, 1. The last two bytes
    // are the two empty slots, one zero each.
    EXPECT_EQ(bytesOf(empty.list),
              (std::vector<unsigned char>{0, 0, 0, 14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}));
    // The record goes into slot 1, so the block also shows an empty slot ahead of a filled one.
    TestList one(1);
    ZE_TRANSFORMINFO& p = one.at(1);
    // U+0102 has two different non-zero bytes, 01 and 02, so the order in which they are written
    // can be seen.
    ASSERT_EQ(ZE_transforminfo_set_nameW(p, u"A\u0102"), 0);
    const LFLOAT c[6] = {1.5, -2, 0, 0, 0, 1};
    ASSERT_EQ(ZE_transforminfo_set_polynomial(p, 0, c), 0);
    const std::vector<unsigned char> b = bytesOf(one.list);
    // 12 bytes of header and one zero byte for slot 0.
    const size_t rec = 13; // after header and the empty slot 0
    // After the 13 bytes come a presence byte, a 4-byte mark, the type, a name of 256 bytes, the
    // polynomial type and six 8-byte coefficients: 330 in all.
    ASSERT_EQ(b.size(), rec + 1 + 4 + 4 + 256 + 4 + 6 * 8);
    // 330 is 0x014a, so b[2] is 0x01 and b[3] is 0x4a; the two low bytes are enough for a block
    // this small.
    EXPECT_EQ(static_cast<size_t>(b[2] << 8 | b[3]), b.size());
    EXPECT_EQ(b[12], 0);
    EXPECT_EQ(b[rec], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[rec + 1]), 3), "XfM");
    EXPECT_EQ(b[rec + 8], 3);   // type 3, last byte of the long
    EXPECT_EQ(b[rec + 9], 'A'); // name units low byte first
    EXPECT_EQ(b[rec + 11], 0x02);
    EXPECT_EQ(b[rec + 12], 0x01);
    // 13 + 9 + 256 + 4 is 282, where the first coefficient starts.
    const size_t coeff = rec + 9 + 256 + 4;
    EXPECT_EQ((std::vector<unsigned char>(&b[coeff], &b[coeff + 8])),
              (std::vector<unsigned char>{0x3f, 0xf8, 0, 0, 0, 0, 0, 0})); // 1.5
}

// Every type, a 130-character name (cut to 128), empty slots: the list read
// back equals the list written.
TEST(ZelTransformList, ListsRoundTrip) {
    SchemaTestConn conn;
    // A count of 3 gives six slots; 0, 2, 3 and 5 are filled, while 1 and 4 stay empty and must
    // come back null.
    TestList l(3);
    PE_COORDSYS wgs = pe_factory_geogcs(4326);
    ASSERT_EQ(ZE_transforminfo_set_coordsys(l.at(0), wgs), 0);
    // The setter takes up to 255 units, but the form has 256 bytes for a name, which is 128 units,
    // so two are lost on the way.
    const std::u16string n130(130, u'x');
    ASSERT_EQ(ZE_transforminfo_set_nameW(l.at(2), n130.c_str()), 0);
    // The type is set directly in the record, through slots[2] and not at(2), which would create a
    // second record.
    l.slots[2]->type = ZE_TRANSFORM_PLANER;
    LFLOAT c[20];
    // Quarters from -3 to 1.75 are exact in binary, so the values read back can be compared with
    // plain equality.
    for (int i = 0; i < 20; ++i)
        c[i] = i * 0.25 - 3;
    ASSERT_EQ(ZE_transforminfo_set_polynomial(l.at(3), 2, c), 0);
    const unsigned char data[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(ZE_transforminfo_set_custom(l.at(5), 77, 5, data), 0);

    const std::vector<unsigned char> b = bytesOf(l.list);
    ZE_TRANSFORM_LIST* back = fromBytes(b);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->count, 3);
    EXPECT_EQ(back->slots[1], nullptr);
    EXPECT_EQ(back->slots[4], nullptr);
    EXPECT_EQ(back->slots[0]->type, ZE_TRANSFORM_PROJECTIVE);
    EXPECT_EQ(textOf(back->slots[0]->coordsys), textOf(wgs));
    EXPECT_EQ(back->slots[0]->geogtran, nullptr);
    EXPECT_EQ(std::u16string(back->slots[2]->name), n130.substr(0, 128));
    EXPECT_EQ(back->slots[2]->type, ZE_TRANSFORM_PLANER);
    EXPECT_EQ(back->slots[3]->polynomial_type, 2);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(back->slots[3]->coefficients[i], c[i]);
    EXPECT_EQ(back->slots[5]->custom_type, 77);
    ASSERT_EQ(back->slots[5]->data_length, 5);
    EXPECT_EQ(std::memcmp(back->slots[5]->data, data, 5), 0);
    // Writing the list read back gives the same bytes, which also covers the fields not compared
    // one by one. The cut name does not disturb this, since both blocks hold the same 128 units.
    EXPECT_EQ(bytesOf(*back), b);
    ZES_transform_list_free(back);

    // Every allocation failing in turn: no list, or the whole list.
    zelWalkAllocations([&](long nth) {
        ZesAllocFailure fail(nth);
        ZE_TRANSFORM_LIST* got = fromBytes(b);
        const bool fired = fail.fired();
        if (got != nullptr) {
            EXPECT_EQ(got->count, 3);
        }
        // Called for a null result as well, so a failed read needs no branch of its own.
        ZES_transform_list_free(got);
        // The reader gives no code, just a pointer, so null is turned into -1 for the walk.
        return ZelAllocRun{got != nullptr ? 0 : -1, fired};
    });
    pe_coordsys_del(wgs);
}

// Blocks cut short (at every length, with the stored length the given one
// or the whole), stored lengths past the block, counts of 0, negative or
// beyond what the block holds, unknown polynomial and transformation types,
// custom lengths past the block: no list.
TEST(ZelTransformList, TruncatedAndHostileBlocksGiveNoList) {
    SchemaTestConn conn;
    // One pair of slots: a polynomial in slot 0 and custom data in slot 1, so the cuts below fall
    // inside both kinds of record.
    TestList l(1);
    LFLOAT c[12] = {0};
    ASSERT_EQ(ZE_transforminfo_set_polynomial(l.at(0), 1, c), 0);
    const unsigned char data[4] = {1, 2, 3, 4};
    ASSERT_EQ(ZE_transforminfo_set_custom(l.at(1), 5, 4, data), 0);
    const std::vector<unsigned char> whole = bytesOf(l.list);
    // Covers each proper prefix, from no bytes to one short of the whole.
    for (size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        // A vector of exactly n bytes, so a read past the cut leaves the allocation, where a
        // memory checker can see it.
        std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        EXPECT_EQ(ZES_transform_list_deserialize(cut.data(), static_cast<LONG>(n)), nullptr);
        // The first try kept the length of the whole block, which is more than n. Now the length
        // is rewritten to n, so it agrees with the block and the cut has to be noticed while the
        // records are read. Under four bytes there is no full length to rewrite.
        if (n >= 4) {
            cut[0] = static_cast<unsigned char>(n >> 24);
            cut[1] = static_cast<unsigned char>(n >> 16);
            cut[2] = static_cast<unsigned char>(n >> 8);
            cut[3] = static_cast<unsigned char>(n);
            EXPECT_EQ(fromBytes(cut), nullptr);
        }
    }
    // Overwrites bytes in a copy of the good block without changing its size. The index is
    // unchecked, so the offset and the new bytes must fit inside the block.
    auto patched = [&](size_t at, std::vector<unsigned char> bytes) {
        std::vector<unsigned char> b = whole;
        for (size_t i = 0; i < bytes.size(); ++i)
            b[at + i] = bytes[i];
        return b;
    };
    // 277: the header of 12, then the presence byte, mark, type and name of slot 0.
    const size_t poly = 12 + 1 + 4 + 4 + 256;                      // polynomial type of slot 0
    // 646: past the polynomial type and twelve coefficients, then the presence byte, mark, type
    // and name of slot 1 and its 4-byte custom type.
    const size_t custom = poly + 4 + 12 * 8 + 1 + 4 + 4 + 256 + 4; // custom length of slot 1
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    // Each row changes one field and leaves the rest valid. Offset 0 is the stored length, 8 the
    // count, and 17 the type of slot 0, after 12 bytes of header, the presence byte and the mark.
    // The count 2^31-1 needs twice as many slots, a number that no longer fits a signed 32-bit
    // value.
    const Case cases[] = {
        {"stored length past the block", patched(0, {0, 0, 0x10, 0})},
        {"count 0", patched(8, {0, 0, 0, 0})},
        {"negative count", patched(8, {0xff, 0xff, 0xff, 0xff})},
        {"count 2^31-1", patched(8, {0x7f, 0xff, 0xff, 0xff})},
        {"polynomial type 3", patched(poly, {0, 0, 0, 3})},
        {"transformation type 9", patched(17, {0, 0, 0, 9})},
        {"custom length past the block", patched(custom, {0, 0, 0x10, 0})},
        {"negative custom length", patched(custom, {0x80, 0, 0, 0})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(fromBytes(k.bytes), nullptr);
    }
    // The unchanged block still reads, so the refusals above come from the patches and not from
    // the block they started with.
    ZE_TRANSFORM_LIST* back = fromBytes(whole);
    ASSERT_NE(back, nullptr);
    ZES_transform_list_free(back);
    unsigned char* b = nullptr;
    LONG n = 0;
    EXPECT_EQ(ZES_transform_list_serialize(nullptr, &b, &n), -65);
    EXPECT_EQ(ZES_transform_list_serialize(&l.list, nullptr, &n), -65);
}
