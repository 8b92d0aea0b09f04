// The data-access records on the socket channel: every record kind in every
// form a peer release gets, its bytes checked against fixtures written here
// from the record layouts (not from the writer), then read and written again
// byte for byte, between two threads and between two processes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AllocWalk.h"
#include "ChanlTestPair.h"
#include "shapegeom.h"
#include "zelchanl.h"
#include "zeldataapi.h"
#include "zeldatawire.h"
#include "zeldbtune.h"
#include "zelshape.h"
#include "zelshapewire.h"
#include "zelsock.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

using DwBytes = std::vector<unsigned char>;

// ---- Hand-written byte builders ---------------------------------------------------

// An 8-bit text in a field of size bytes.
void dwText8(DwBytes& b, const std::string& s, size_t size) {
    // Writes exactly size bytes. A text shorter than the field is padded with zeros, and one that
    // is as long or longer is cut and has no terminator.
    for (size_t i = 0; i < size; ++i)
        b.push_back(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
}
// A text value (ASCII travels as itself in every string form): a count with
// the terminator, then the bytes; 0 for an empty text.
void dwString(DwBytes& b, const std::string& s) {
    // "NAME" becomes the count 5, the four letters and a zero, 9 bytes in all. An empty text is
    // the count 0 alone, with no terminator after it.
    if (s.empty()) {
        chtLong(b, 0);
        return;
    }
    chtLong(b, static_cast<int32_t>(s.size() + 1));
    dwText8(b, s, s.size() + 1);
}

// ---- Sample records ----------------------------------------------------------------

SG_COORDREF dwCoordref() {
    // Holds the values that dwCoordrefBytes writes out by hand, so the two must be changed
    // together. The caller frees the reference.
    SG_COORDREF ref = nullptr;
    SgCoordRefCreate(&ref);
    SgCoordRefSetXY(ref, -180, -90, 1000);
    SgCoordRefSetZ(ref, -100, 10);
    SgCoordRefSetM(ref, 0, 100);
    SgCoordRefSetPrecision(ref, 64);
    SgCoordRefSetCoordSys(ref, 4326);
    return ref;
}

// The coordinate reference's image cut to length, and its empty description.
void dwCoordrefBytes(DwBytes& b, int length) {
    DwBytes full;
    dwText8(full, "CrS", 4);
    // After the tag come the XY origin and units and two values derived from the units, 1/units
    // and 0.5/units: 1000 gives 0.001 and 0.0005. Z and M follow the same pattern with one origin
    // each. Thirteen doubles after 4 bytes of tag end at offset 108.
    const double v[13] = {-180,     -90,      1000, 1.0 / 1000, 0.5 / 1000, -100,     10,
                          1.0 / 10, 0.5 / 10, 0,    100,        1.0 / 100,  0.5 / 100};
    for (double d : v)
        chtDouble(full, d);
    chtLong(full, 0);    // 108
    chtLong(full, 64);   // 112 precision
    chtLong(full, 4326); // 116 coordinate system
    chtLong(full, 0);    // 120
    chtLong(full, 8);    // 124 no cluster tolerances
    chtZeros(full, 32);  // 128 to 156
    // Older peers get the same image cut at the end, so one full image serves each length. A cut
    // at 116 keeps the precision but drops the coordinate system, 120 keeps both, and 128 also
    // takes the two longs after them. The description count follows directly after the cut.
    b.insert(b.end(), full.begin(), full.begin() + length);
    chtLong(b, 0);
}

// A line of two points with Z values.
ZE_SHAPE dwLine() {
    // The values of this line are repeated by hand in dwLineCurrent and dwLine83. The caller frees
    // the shape.
    SG_COORDREF ref = dwCoordref();
    ZE_SHAPE s = nullptr;
    ZES_shape_create(ref, &s);
    // The shape is still on its reference after this, as the tests that read s->coordref show, so
    // the local one is released at once.
    SgCoordRefFree(ref);
    // Room for two points with Z values and without measures. The fixtures show this as the flags
    // 1, 1 and 0 for points, Z and measures.
    ZES_shape_allocate(s, 2, 1, 0);
    s->numofpts = 2;
    // Points are x, y pairs: (1000000, 2000000) and (-5, 7). The negative values check the sign,
    // and each value fits in 32 bits, so the same line can also travel in the older shape form.
    const ZE_INT64 pts[4] = {1000000, 2000000, -5, 7};
    std::memcpy(s->pts, pts, sizeof pts);
    s->z[0] = 3;
    s->z[1] = -4;
    s->fid = 77;
    s->entity = ZE_SIMPLE_LINE_SHAPE;
    // Lowest x and y, then highest x and y, taken from the two points above.
    const ZE_INT64 env[4] = {-5, 7, 1000000, 2000000};
    std::memcpy(s->envelope, env, sizeof env);
    s->zrange[0] = -4;
    s->zrange[1] = 3;
    s->length = 123.5;
    s->flag_word = 0x21;
    return s;
}

// The current shape: a 124-byte header, in which the ranges are 64-bit integers, then four
// coordinates and two Z values of 8 bytes, 172 bytes in all. The last two ranges are zero because
// the line has no measures.
void dwLineCurrent(DwBytes& b) {
    dwText8(b, "ShP", 4);
    chtLong(b, 0);
    chtLong(b, 77);
    chtLong(b, 2);
    chtShort(b, ZE_SIMPLE_LINE_SHAPE);
    chtShort(b, 0);
    for (int64_t v : {-5LL, 7LL, 1000000LL, 2000000LL, -4LL, 3LL, 0LL, 0LL})
        chtInt64(b, v);
    chtDouble(b, 0);     // area
    chtDouble(b, 123.5); // length
    chtLong(b, 1);       // points follow
    chtLong(b, 1);       // Z follows
    chtLong(b, 0);       // no measures
    chtLong(b, 0);
    chtShort(b, 0x21);
    chtShort(b, 0);
    chtLong(b, 1); // a coordinate reference
    // The coordinates come first as x, y pairs. The Z values follow as a separate run and are not
    // mixed in with the points.
    for (int64_t v : {1000000LL, 2000000LL, -5LL, 7LL, 3LL, -4LL})
        chtInt64(b, v);
}

// The same fields in the same order as the current shape, but ranges and coordinates are 32-bit.
// The header shrinks from 124 to 92 bytes and the values from 48 to 24, which makes 116. Area and
// length stay doubles.
void dwLine83(DwBytes& b) {
    dwText8(b, "ShP", 4);
    chtLong(b, 0);
    chtLong(b, 77);
    chtLong(b, 2);
    chtShort(b, ZE_SIMPLE_LINE_SHAPE);
    chtShort(b, 0);
    for (int32_t v : {-5, 7, 1000000, 2000000, -4, 3, 0, 0})
        chtLong(b, v);
    chtDouble(b, 0);
    chtDouble(b, 123.5);
    chtLong(b, 1); // 68 points
    chtLong(b, 1); // 72 Z
    chtLong(b, 0); // 76 measures
    chtLong(b, 0); // 80
    chtShort(b, 0x21);
    chtShort(b, 0);
    chtLong(b, 1); // 88 reference
    for (int32_t v : {1000000, 2000000, -5, 7, 3, -4})
        chtLong(b, v);
}

// One id filter and one shape filter, which between them use the optional parts of a filter. The
// second filter points at the cbm array inside this object, so the object must not be copied or
// moved while its filters are in use.
struct DwFilters {
    ZE_FILTER f[2] = {};
    char cbm[8] = "T*F**";
    DwFilters() {
        for (ZE_FILTER& x : f) {
            // 12 bytes are the five units of the name and its terminator. The rest of the field is
            // zero from the initialiser.
            std::memcpy(x.table, u"ROADS", 12);
            std::memcpy(x.column, u"SHAPE", 12);
        }
        f[0].filter_type = ZE_ID_FILTER;
        f[0].id = 42;
        std::memcpy(f[0].id_table, u"TOWNS", 12);
        f[0].method = SM_AI;
        f[0].truth = 1;
        f[1].filter_type = ZE_SHAPE_FILTER;
        f[1].shape = dwLine();
        f[1].method = SM_CBM;
        f[1].truth = 0;
        f[1].cbm_object_code = cbm;
    }
    // The id filter has no shape, so the second filter's is the one thing here that was allocated.
    ~DwFilters() { ZES_shape_free(f[1].shape); }
};

// form: 0 current, 1 the 512-byte form, 2 the 504-byte form; shape83: the
// older shape; coordref: the reference's image length.
DwBytes dwFilterFixture(int form, bool shape83, int coordref) {
    DwBytes b;
    // The count is a short here, while the other lists in these fixtures start with a long.
    chtShort(b, 2);
    for (int i = 0; i < 2; ++i) {
        bool id = i == 0;
        if (form == 0) {
            // A current record takes 992 bytes: table 452, column 64, type and id 8, id table 452,
            // method and truth 8, and 8 zeros. The type therefore lies 516 bytes into the record,
            // an offset that a later test uses to spoil it.
            chtWide(b, u"ROADS", 226);
            chtWide(b, u"SHAPE", 32);
            chtLong(b, id ? 2 : 1);
            chtLong(b, id ? 42 : 0);
            chtWide(b, id ? u"TOWNS" : u"", 226);
            chtLong(b, id ? SM_AI : SM_CBM);
            chtLong(b, id ? 1 : 0);
            chtZeros(b, 8);
        } else {
            dwText8(b, "ROADS", 226);
            // 34 bytes hold the 32-byte column and two more, so that the type after it starts at
            // 260, a multiple of four. The short after the id table does the same for the method.
            dwText8(b, "SHAPE", 34);
            chtLong(b, id ? 2 : 1);
            chtLong(b, id ? 42 : 0);
            dwText8(b, id ? "TOWNS" : "", 226);
            chtShort(b, 0);
            chtLong(b, id ? SM_AI : SM_CBM);
            chtLong(b, id ? 1 : 0);
            if (form == 1)
                chtZeros(b, 8);
        }
        // The relation's text follows the record of its own filter. The 504-byte form does not
        // carry it.
        if (!id && form != 2)
            dwString(b, "T*F**");
    }
    // Shapes come after the filter records and texts, not between them. The shape's coordinate
    // reference follows it, with its own length for the peer's release.
    if (shape83)
        dwLine83(b);
    else
        dwLineCurrent(b);
    dwCoordrefBytes(b, coordref);
    return b;
}

// A query description: two columns, a construct, a by clause, a log file,
// an entity mask, one XPath constraint and one document property, one bound
// parameter and a keyset.
struct DwQuery {
    ZE_QUERYINFO q = nullptr;
    SHORT ind = 0;
    LONG value = 0;
    DwQuery() {
        // The description is a malloc block that holds no usable values until it is initialised.
        // Its strings and arrays come from calloc and the library's allocators, so the destructor
        // can leave the contents to ZES_queryinfo_clear and free the block itself.
        q = static_cast<ZE_QUERYINFO>(std::malloc(sizeof(_ZE_QueryInfo)));
        ZES_initialize_queryinfo(q);
        static const WCHAR* cols[] = {u"NAME", u"SHAPE"};
        ZES_allocate_wstring_array(&q->columns, 2, 260);
        for (int i = 0; i < 2; ++i)
            std::memcpy(q->columns[i], cols[i],
                        (std::char_traits<char16_t>::length(cols[i]) + 1) * 2);
        // Must agree with the two names just copied. The byte count of each copy includes the
        // terminator: "NAME" takes (4 + 1) * 2 = 10 bytes.
        q->num_columns = 2;
        ZES_construct_alloc(1, &q->construct);
        std::memcpy(q->construct->tables[0], u"ROADS", 12);
        q->construct->where = ZES_wstrdup(u"A > 1");
        q->query_type = 2;
        q->by_clause = ZES_wstrdup(u" ORDER BY NAME");
        q->logfile = ZES_wstrdup(u"LOG1");
        q->entity_type = 4;
        q->num_xpath_exprs = 1;
        q->xpath_exprs = static_cast<WCHAR**>(std::calloc(1, sizeof(WCHAR*)));
        q->xpath_tables = static_cast<WCHAR**>(std::calloc(1, sizeof(WCHAR*)));
        q->xpath_columns = static_cast<WCHAR**>(std::calloc(1, sizeof(WCHAR*)));
        q->xpath_exprs[0] = ZES_wstrdup(u"/a");
        q->xpath_tables[0] = ZES_wstrdup(u"DOCS");
        q->xpath_columns[0] = ZES_wstrdup(u"BODY");
        // This property has no field of its own on the wire. It travels as one more XPath entry
        // with the text "DOC PROP:1" and its table and column, so a current peer gets two entries
        // for this query.
        q->num_doc_properties = 1;
        q->doc_property = static_cast<LONG*>(std::calloc(1, sizeof(LONG)));
        q->doc_property[0] = 1;
        q->doc_tables = static_cast<WCHAR**>(std::calloc(1, sizeof(WCHAR*)));
        q->doc_columns = static_cast<WCHAR**>(std::calloc(1, sizeof(WCHAR*)));
        q->doc_tables[0] = ZES_wstrdup(u"DOCS");
        q->doc_columns[0] = ZES_wstrdup(u"HEAD");
        q->num_parameters = 1;
        q->param_types = static_cast<ZE_INPUT_DESC*>(std::calloc(1, sizeof(ZE_INPUT_DESC)));
        q->param_types[0] = ZE_INPUT_DESC{ZE_INT32_TYPE, 4};
        q->param_values = static_cast<ZE_PARAM_VALUE*>(std::calloc(1, sizeof(ZE_PARAM_VALUE)));
        // The value and its indicator are members of this object, so the query must not outlive
        // it. The fixture holds the parameter's type and length, and no value.
        q->param_values[0] = ZE_PARAM_VALUE{&value, nullptr, &ind, 0};
        q->keyset = static_cast<ZE_KEYSET_PARAMS*>(std::calloc(1, sizeof(ZE_KEYSET_PARAMS)));
        q->keyset->keyset_id = 3;
        std::memcpy(q->keyset->keyset_column, u"KS", 6);
        std::memcpy(q->keyset->target_table, u"TT", 6);
        std::memcpy(q->keyset->target_column, u"TC", 6);
    }
    ~DwQuery() {
        ZES_queryinfo_clear(q);
        std::free(q);
    }
};

// xpath: 0 none, 1 the caller's entry, 2 with the document property;
// inputs and keyset: whether they travel.
DwBytes dwQueryFixture(int xpath, bool inputs, bool keyset) {
    // The order is columns, construct, query type, by clause, a zero, log file and entity mask,
    // followed by the parts that depend on the release. Without those parts the same description
    // is simply a shorter run of bytes.
    DwBytes b;
    chtLong(b, 2);
    dwString(b, "NAME");
    dwString(b, "SHAPE");
    chtLong(b, 1);
    dwString(b, "ROADS");
    dwString(b, "A > 1");
    chtLong(b, 2);
    dwString(b, " ORDER BY NAME");
    chtLong(b, 0);
    dwString(b, "LOG1");
    chtLong(b, 4);
    // A peer that gets no XPath entries gets no count either. Otherwise the argument is itself the
    // count: 1 for the query's own entry, 2 when the document property is added behind it.
    if (xpath > 0) {
        chtLong(b, xpath);
        dwString(b, "/a");
        dwString(b, "DOCS");
        dwString(b, "BODY");
        if (xpath == 2) {
            dwString(b, "DOC PROP:1");
            dwString(b, "DOCS");
            dwString(b, "HEAD");
        }
    }
    if (inputs) {
        // This count is a short, unlike the counts before it. One parameter adds 10 bytes: the
        // count and two longs.
        chtShort(b, 1);
        chtLong(b, ZE_INT32_TYPE);
        chtLong(b, 4);
    }
    if (keyset) {
        chtLong(b, 3);
        dwString(b, "KS");
        dwString(b, "TT");
        dwString(b, "TC");
    }
    return b;
}

// The seed changes the name and the log file id and nothing else: seed 0 gives LOG_A with 12, seed
// 1 LOG_B with 13. Two records that were swapped or read twice therefore show up in the bytes.
void dwFillLogfile(_ZE_LogFile& l, int seed) {
    ZES_loginfo_initialize(&l);
    std::memcpy(l.logfile_name, seed == 0 ? u"LOG_A" : u"LOG_B", 12);
    std::memcpy(l.table_name, u"ROADS", 12);
    std::memcpy(l.spatial_column, u"SHAPE", 12);
    l.registration_id = 11;
    l.logfile_id = 12 + seed;
    l.logfile_data_id = 13;
    // The two flags appear in the fixture as 0xC.
    l.flags = ZE_LOG_TARGET_LAYER | ZE_LOG_DELETE_MODE;
    l.session_tag = 99;
    l.layer_id = 5;
    ZE_REGINFO& r = l.registration;
    std::memcpy(r.tag, "ReG", 4);
    r.id = 11;
    std::memcpy(r.owner, u"GIS", 8);
    std::memcpy(r.table, u"ROADS", 12);
    std::memcpy(r.rowid_column, u"OBJECTID", 18);
    r.flags = 3;
    r.registration_date = 1000;
    r.privileges = 7;
    std::memcpy(r.config_keyword, u"DEFAULTS", 18);
    r.minimum_id = 1;
    // These last fields are carried by the current and the 1344-byte forms. The 1048-byte form
    // ends before them.
    l.logfile_pool_id = 2;
    std::memcpy(l.logfile_data_owner, u"GIS", 8);
    std::memcpy(l.logfile_data_table, u"LOGDATA_2", 20);
}

// form: 0 current (2628), 1 the 1344-byte form, 2 the 1048-byte form.
void dwLogfileBytes(DwBytes& b, int form, int seed) {
    const char* name = seed == 0 ? "LOG_A" : "LOG_B";
    dwText8(b, "LoG", 4);
    if (form == 0) {
        chtWide(b, seed == 0 ? u"LOG_A" : u"LOG_B", 226);
        chtWide(b, u"ROADS", 226);
        chtWide(b, u"SHAPE", 32);
    } else {
        dwText8(b, name, 226);
        dwText8(b, "ROADS", 226);
        dwText8(b, "SHAPE", 32);
    }
    // Registration id, log file id, data id, flags, session tag and layer id, in that order and
    // alike in each form.
    for (int32_t v : {11, 12 + seed, 13, 0xC, 99, 5})
        chtLong(b, v);
    // The registration in its own current or older image.
    dwText8(b, "ReG", 4);
    chtLong(b, 11);
    if (form == 0) {
        chtWide(b, u"", 32);
        chtWide(b, u"GIS", 32);
        chtWide(b, u"ROADS", 160);
        chtWide(b, u"OBJECTID", 32);
        chtWide(b, u"", 64);
    } else {
        dwText8(b, "", 32);
        dwText8(b, "GIS", 32);
        dwText8(b, "ROADS", 160);
        dwText8(b, "OBJECTID", 32);
        dwText8(b, "", 64);
    }
    chtLong(b, 3);
    chtLong(b, 1000);
    chtLong(b, 7);
    if (form == 0)
        chtWide(b, u"DEFAULTS", 32);
    else
        dwText8(b, "DEFAULTS", 32);
    chtLong(b, 1);
    if (form == 0)
        chtWide(b, u"", 160);
    else
        dwText8(b, "", 160);
    // The shortest form ends with the registration. Up to here it is 488 bytes of names, 24 of
    // longs and 536 of registration, 1048 in all.
    if (form == 2)
        return;
    chtLong(b, 2);
    if (form == 0) {
        chtWide(b, u"", 32);
        chtWide(b, u"GIS", 32);
        chtWide(b, u"LOGDATA_2", 226);
    } else {
        dwText8(b, "", 32);
        dwText8(b, "GIS", 32);
        dwText8(b, "LOGDATA_2", 226);
        // The narrow fields end at 1342, and these two bytes bring the record to 1344. The wide
        // form ends at 2628 without padding.
        chtShort(b, 0);
    }
}

DwBytes dwLogfileFixture(int form) {
    DwBytes b;
    chtLong(b, 2);
    dwLogfileBytes(b, form, 0);
    dwLogfileBytes(b, form, 1);
    return b;
}

struct DwLocators {
    // Zeroed and then initialised, so the second locator can go to ZES_locatorinfo_free_properties
    // although no properties are ever added to it.
    ZE_LOCATORINFO_REC l[2] = {};
    DwLocators() {
        for (ZE_LOCATORINFO_REC& x : l)
            ZES_initialize_locatorinfo(&x);
        l[0].locator_id = 1;
        std::memcpy(l[0].name, u"streets", 16);
        std::memcpy(l[0].owner, u"GIS", 8);
        std::memcpy(l[0].category, u"Address", 16);
        l[0].type = 2;
        std::memcpy(l[0].description, u"US streets", 22);
        WCHAR* names[] = {const_cast<WCHAR*>(u"INPUT_TABLE"), const_cast<WCHAR*>(u"KEY")};
        WCHAR* values[] = {const_cast<WCHAR*>(u"ADDR"), const_cast<WCHAR*>(u"")};
        // Room for two names and two values. The second value is an empty text, which travels as a
        // bare zero count and must come back as a property that exists but has no value.
        ZES_allocate_wstring_array(&l[0].properties, 2, 33);
        ZES_allocate_wstring_array(&l[0].values, 2, 256);
        for (int i = 0; i < 2; ++i) {
            std::memcpy(l[0].properties[i], names[i],
                        (std::char_traits<char16_t>::length(names[i]) + 1) * 2);
            std::memcpy(l[0].values[i], values[i],
                        (std::char_traits<char16_t>::length(values[i]) + 1) * 2);
        }
        l[0].num_properties = 2;
        l[1].locator_id = 2;
        std::memcpy(l[1].name, u"zip", 8);
        std::memcpy(l[1].category, u"Zone", 10);
    }
    ~DwLocators() {
        for (ZE_LOCATORINFO_REC& x : l)
            ZES_locatorinfo_free_properties(&x);
    }
};

DwBytes dwLocatorFixture(bool older) {
    DwBytes b;
    chtLong(b, 2);
    struct {
        int id;
        const char* name;
        const char16_t* wname;
        const char* owner;
        const char16_t* wowner;
        const char* cat;
        const char16_t* wcat;
        int type;
        const char* desc;
        const char16_t* wdesc;
        int props;
    } rows[] = {
        {1, "streets", u"streets", "GIS", u"GIS", "Address", u"Address", 2, "US streets",
         u"US streets", 2},
        {2, "zip", u"zip", "", u"", "Zone", u"Zone", 0, "", u"", 0},
    };
    for (auto& r : rows) {
        dwText8(b, "LoC", 4);
        chtLong(b, r.id);
        // A narrow record takes 184 bytes and a wide one 344. In the wide form the property count
        // lies at offset 332, which the test of refused input relies on.
        if (older) {
            dwText8(b, r.name, 32);
            dwText8(b, r.owner, 32);
            dwText8(b, r.cat, 32);
            chtLong(b, r.type);
            dwText8(b, r.desc, 64);
            chtLong(b, r.props);
            chtZeros(b, 8);
        } else {
            chtWide(b, r.wname, 32);
            chtWide(b, r.wowner, 32);
            chtWide(b, r.wcat, 32);
            chtLong(b, r.type);
            chtWide(b, r.wdesc, 64);
            chtLong(b, r.props);
            chtZeros(b, 8);
        }
    }
    // The properties come after both locator records, as name and value in turn. The second
    // locator has none, so these four texts belong to the first.
    dwString(b, "INPUT_TABLE");
    dwString(b, "ADDR");
    dwString(b, "KEY");
    dwString(b, "");
    return b;
}

// Storage keywords: one with two parameters (the second without a value),
// one without parameters.
struct DwKeywords {
    ZE_DBTUNEKEYWORD k[2] = {};
    ZE_DBTUNEPARAM p[2] = {};
    // The pointers lead to this object's own members, so it must stay where it was made. The
    // values are literals and nothing is allocated, which is why there is no destructor.
    ZE_DBTUNEKEYWORD* list[2] = {&k[0], &k[1]};
    DwKeywords() {
        std::memcpy(k[0].name, u"DEFAULTS", 18);
        std::memcpy(p[0].name, u"GEOMETRY_STORAGE", 34);
        p[0].value = const_cast<WCHAR*>(u"ST_GEOMETRY");
        std::memcpy(p[1].name, u"A", 4);
        p[1].value = const_cast<WCHAR*>(u"");
        k[0].parameters = p;
        k[0].num_parameters = 2;
        std::memcpy(k[1].name, u"EMPTY", 12);
    }
};

DwBytes dwKeywordFixture() {
    // This list is made of counts and counted texts, without fixed-size fields. The same bytes
    // therefore serve both releases in the table.
    DwBytes b;
    chtLong(b, 2);
    dwString(b, "DEFAULTS");
    chtLong(b, 2);
    dwString(b, "GEOMETRY_STORAGE");
    dwString(b, "ST_GEOMETRY");
    dwString(b, "A");
    dwString(b, "");
    dwString(b, "EMPTY");
    chtLong(b, 0);
    return b;
}

void dwFillArchive(_ZE_ArchiveInfo& a) {
    // The record is a plain local without an initialiser in dwWrite, so the parts of its fields
    // that are not set below would otherwise hold stray memory.
    std::memset(&a, 0, sizeof a);
    std::memcpy(a.tag, "ArC", 4);
    std::memcpy(a.archiving_table, u"PARCELS", 16);
    std::memcpy(a.history_table, u"PARCELS_H", 20);
    std::memcpy(a.from_date_name, u"GDB_FROM", 18);
    std::memcpy(a.to_date_name, u"GDB_TO", 14);
    std::memcpy(a.rowid_column, u"OBJECTID", 18);
    a.start_time = 1700000000;
    // The value needs 33 bits. If just one half travelled, or the halves were swapped, the bytes
    // would differ from the fixture.
    a.archive_flags = 0x100000002LL;
}

DwBytes dwArchiveFixture() {
    DwBytes b;
    for (const char* t : {"PARCELS", "PARCELS_H", "GDB_FROM", "GDB_TO", "OBJECTID"})
        dwString(b, t);
    chtInt64(b, 0x100000002LL); // the flags travel before the start time
    chtInt64(b, 1700000000);
    return b;
}

// The first offset at which two byte strings differ, or -1.
long dwFirstDifference(const DwBytes& a, const DwBytes& b) {
    // When one string is a prefix of the other, the result is the shorter length: {1, 2} against
    // {1, 2, 3} gives 2. The offset in a failure message can be looked up directly in the layouts
    // above.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

// ---- The table ----------------------------------------------------------------------

enum DwKind { DW_FILTERS, DW_QUERY, DW_LOGFILES, DW_LOCATORS, DW_DBTUNE, DW_ARCHIVE };

struct DwRow {
    const char* name;
    DwKind kind;
    LONG release; // the writer's peer
    int client;   // the writer's side
    int three_oh;
    // A function rather than the bytes, so a fixture is built when a test asks for it and not when
    // the table is.
    std::function<DwBytes()> fixture;
    // What such a peer sends when it differs from what it is sent.
    std::function<DwBytes()> peer_sends = nullptr;
};

DwBytes dwPeerBytes(const DwRow& row) {
    return row.peer_sends ? row.peer_sends() : row.fixture();
}

const std::vector<DwRow>& dwRows() {
    // With client 1 the writer is a client and release is its server's; with client 0 it is the
    // other way round. Neighbouring rows often stand on both sides of a change of form: a server
    // of 92011 gets a 156-byte reference, one of 92010 gets 152 bytes, and one of 92006 gets
    // narrow filters with 128.
    static const std::vector<DwRow> rows = {
        {"filters to a current server", DW_FILTERS, 92011, 1, 0,
         [] { return dwFilterFixture(0, false, 156); }},
        {"filters to a current client", DW_FILTERS, 89106, 0, 0,
         [] { return dwFilterFixture(0, false, 156); }},
        {"filters to a server of 92010", DW_FILTERS, 92010, 1, 0,
         [] { return dwFilterFixture(0, false, 152); }},
        {"filters to a server of 92006", DW_FILTERS, 92006, 1, 0,
         [] { return dwFilterFixture(1, false, 128); }},
        {"filters to a client of 89001", DW_FILTERS, 89001, 0, 0,
         [] { return dwFilterFixture(1, false, 128); }},
        {"filters to a client of 89000", DW_FILTERS, 89000, 0, 0,
         [] { return dwFilterFixture(1, true, 120); }},
        {"filters on the 3.0 protocol", DW_FILTERS, 92011, 1, 1,
         [] { return dwFilterFixture(2, true, 116); }},
        {"query to a current server", DW_QUERY, 92011, 1, 0,
         [] { return dwQueryFixture(2, true, true); }},
        {"query to a server of 92006", DW_QUERY, 92006, 1, 0,
         [] { return dwQueryFixture(1, true, false); }},
        // An older peer above 88999 is sent no input descriptions but sends
        // its own.
        {"query to a server of 89500", DW_QUERY, 89500, 1, 0,
         [] { return dwQueryFixture(1, false, false); },
         [] { return dwQueryFixture(1, true, false); }},
        {"query to a client of 89050", DW_QUERY, 89050, 0, 0,
         [] { return dwQueryFixture(1, false, false); },
         [] { return dwQueryFixture(1, true, false); }},
        {"query to a client of 88999", DW_QUERY, 88999, 0, 0,
         [] { return dwQueryFixture(0, false, false); }},
        {"log files to a current server", DW_LOGFILES, 92011, 1, 0,
         [] { return dwLogfileFixture(0); }},
        {"log files to a client of 89002", DW_LOGFILES, 89002, 0, 0,
         [] { return dwLogfileFixture(1); }},
        {"log files to a client of 89001", DW_LOGFILES, 89001, 0, 0,
         [] { return dwLogfileFixture(2); }},
        {"locators to a current server", DW_LOCATORS, 92011, 1, 0,
         [] { return dwLocatorFixture(false); }},
        {"locators to a server of 92006", DW_LOCATORS, 92006, 1, 0,
         [] { return dwLocatorFixture(true); }},
        {"storage keywords to a current server", DW_DBTUNE, 92011, 1, 0, dwKeywordFixture},
        {"storage keywords to a server of 92006", DW_DBTUNE, 92006, 1, 0, dwKeywordFixture},
        {"an archive to a current client", DW_ARCHIVE, 89106, 0, 0, dwArchiveFixture},
    };
    return rows;
}

const DwRow& dwRowNamed(const std::string& name) {
    // The name must match a row exactly. An unknown name gives the first row, the filters to a
    // current server, and no error. The reference stays valid because the table is static.
    for (const DwRow& r : dwRows())
        if (name == r.name)
            return r;
    return dwRows().front();
}

// Writes the sample record of a kind and flushes it. The sample lives only in its case, so it is
// built and released again in each call. The form is not chosen here but follows from the settings
// of the channel.
int dwWrite(ZES_CHANNEL* ch, DwKind kind) {
    int rc = -1;
    switch (kind) {
    case DW_FILTERS: {
        DwFilters f;
        rc = CH_write_filter_array(ch, 2, f.f);
        break;
    }
    case DW_QUERY: {
        DwQuery q;
        rc = CH_write_query_info(ch, q.q);
        break;
    }
    case DW_LOGFILES: {
        _ZE_LogFile l[2];
        dwFillLogfile(l[0], 0);
        dwFillLogfile(l[1], 1);
        rc = CH_write_logfile_list(ch, l, 2);
        break;
    }
    case DW_LOCATORS: {
        DwLocators l;
        rc = CH_write_locator_list(ch, l.l, 2);
        break;
    }
    case DW_DBTUNE: {
        DwKeywords k;
        rc = CH_write_dbtuneKeywordInfo_list(ch, k.list, 2);
        break;
    }
    case DW_ARCHIVE: {
        _ZE_ArchiveInfo a;
        dwFillArchive(a);
        rc = CH_write_archive(ch, &a);
        break;
    }
    }
    // After a failed write the flush is skipped and the write's own status is returned. After a
    // good write the result of the flush counts, since the bytes have not left before it.
    return rc == 0 ? CH_flush(ch) : rc;
}

// Reads a record of the kind with reader and writes what it read with writer.
int dwReadAndWrite(ZES_CHANNEL* reader, ZES_CHANNEL* writer, DwKind kind) {
    // Stays -1 for a kind that no case handles, so a kind added to the enum without a case here
    // fails its test.
    int rc = -1;
    switch (kind) {
    case DW_FILTERS: {
        SHORT n = 0;
        ZE_FILTER* f = nullptr;
        rc = CH_read_filter_array(reader, &n, &f);
        if (rc == 0)
            rc = CH_write_filter_array(writer, n, f);
        // Runs after a failed read or write as well. The allocation failure test depends on this,
        // because a read that ends halfway may leave filters behind.
        ZES_filter_array_free(f, n);
        break;
    }
    case DW_QUERY: {
        _ZE_QueryInfo q;
        // The reader refuses a description that was not initialised, as the document property test
        // shows, so this has to come before the read.
        ZES_initialize_queryinfo(&q);
        rc = CH_read_query_info(reader, &q);
        if (rc == 0)
            rc = CH_write_query_info(writer, &q);
        ZES_queryinfo_clear(&q);
        break;
    }
    case DW_LOGFILES: {
        // Room for three, with two sent: the count that is written again must be the one read and
        // not the size of the array.
        _ZE_LogFile l[3] = {};
        LONG n = 0;
        rc = CH_read_logfile_list(reader, l, 3, &n);
        if (rc == 0)
            rc = CH_write_logfile_list(writer, l, n);
        break;
    }
    case DW_LOCATORS: {
        ZE_LOCATORINFO_REC l[3] = {};
        for (ZE_LOCATORINFO_REC& x : l)
            ZES_initialize_locatorinfo(&x);
        LONG n = 0;
        rc = CH_read_locator_list(reader, l, 3, &n);
        if (rc == 0)
            rc = CH_write_locator_list(writer, l, n);
        // Goes over the three elements and not just the n that were read. The unused ones were
        // initialised above, so they have nothing to release.
        for (ZE_LOCATORINFO_REC& x : l)
            ZES_locatorinfo_free_properties(&x);
        break;
    }
    case DW_DBTUNE: {
        ZE_DBTUNEKEYWORD** list = nullptr;
        LONG n = 0;
        rc = CH_read_dbtuneKeywordInfo_list(reader, &list, &n);
        if (rc == 0)
            rc = CH_write_dbtuneKeywordInfo_list(writer, list, n);
        // The reader allocates the whole list here, where the other list readers fill the caller's
        // array. It is given back even when the read failed.
        ZES_dbtunekeywordinfo_free_list(list, static_cast<int>(n));
        break;
    }
    case DW_ARCHIVE: {
        _ZE_ArchiveInfo a = {};
        rc = CH_read_archive(reader, &a);
        if (rc == 0)
            rc = CH_write_archive(writer, &a);
        break;
    }
    }
    return rc == 0 ? CH_flush(writer) : rc;
}

// A writer end and a reader end that chooses the writer's forms.
struct DwEnds {
    ChanlTestPair pair;
    ZES_CHANNEL* writer;
    ZES_CHANNEL* reader;
    int reader_fd;
    int writer_fd;
    explicit DwEnds(const DwRow& row)
        : pair(row.client ? row.release : 92011, row.client ? 89106 : row.release, row.three_oh) {
        writer = row.client ? pair.client : pair.server;
        reader = row.client ? pair.server : pair.client;
        reader_fd = row.client ? pair.fds[1] : pair.fds[0];
        writer_fd = row.client ? pair.fds[0] : pair.fds[1];
        // A reader works out the form from its own side and release. It is given the writer's
        // here, so that it expects just the form the writer produces for the row's peer.
        CH_set_client_or_server(reader, row.client);
        CH_set_release(reader, row.release);
        CH_CONVERTER conv = {&pair.cpg, nullptr, nullptr, nullptr, nullptr};
        // A client writer has the code page converter and a server writer none, and the reader
        // follows the writer in this too.
        CH_set_converter(reader, row.client ? &conv : nullptr);
        // A layout that disagrees fails the read instead of waiting.
        timeval limit = {5, 0};
        // Both descriptors get the limit of five seconds, because either can be the one that is
        // read.
        for (int fd : pair.fds)
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
};

DwBytes dwCollect(int fd, size_t n, const std::function<int()>& write) {
    DwBytes got(n);
    int rc = -1;
    // The write runs on a thread of its own. A record larger than the socket's buffer would block
    // the writer until someone reads, and here the calling thread does.
    std::thread t([&] { rc = write(); });
    long r = CH_readn(fd, got.data(), n);
    // rc belongs to the thread until the join, so it is checked only after it. A short write shows
    // in the count of bytes read as well as in rc.
    t.join();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(r, static_cast<long>(n));
    return got;
}

TEST(ZelDataRecordTable, EveryKindInEveryFormMatchesItsLayoutBetweenThreads) {
    for (const DwRow& row : dwRows()) {
        SCOPED_TRACE(row.name);
        DwBytes want = row.fixture();
        DwEnds e(row);
        // The bytes are taken from the reader's descriptor directly, so this half of the test
        // depends on the writer alone and not on the reader sharing its view of the layout.
        DwBytes got =
            dwCollect(e.reader_fd, want.size(), [&] { return dwWrite(e.writer, row.kind); });
        EXPECT_EQ(dwFirstDifference(got, want), -1);
        // Nothing more than the layout's bytes.
        EXPECT_EQ(CH_data_waiting(e.reader), 0);
        // Read by the other end and written again: the same bytes (one
        // step after the other; every record fits the socket's buffer).
        DwBytes sent = dwPeerBytes(row);
        // What goes in may differ from what must come out. A peer of 89500 sends 10 bytes of input
        // descriptions, and the record written again for such a peer leaves them out and matches
        // the shorter fixture.
        ASSERT_EQ(CH_writen(e.writer_fd, sent.data(), sent.size()), static_cast<long>(sent.size()));
        // The record is written again by the same writer end and so arrives at the same descriptor
        // as the first copy.
        EXPECT_EQ(dwReadAndWrite(e.reader, e.writer, row.kind), 0);
        DwBytes again(want.size());
        EXPECT_EQ(CH_readn(e.reader_fd, again.data(), again.size()),
                  static_cast<long>(want.size()));
        // Gives the offset of the first wrong byte. The full comparison after it prints the
        // contents.
        EXPECT_EQ(dwFirstDifference(again, want), -1);
        EXPECT_EQ(again, want);
    }
}

// Every kind in every form read under allocation failure: each failing
// allocation ends the read with a failure status and nothing held, and
// what a read that succeeds holds is written again as its layout.
TEST(ZelDataRecordTable, EveryKindReadUnderAllocationFailure) {
    for (const DwRow& row : dwRows()) {
        SCOPED_TRACE(row.name);
        DwBytes want = row.fixture();
        DwBytes sent = dwPeerBytes(row);
        long made = zelWalkAllocations([&](long nth) {
            // A new pair for each run, since a read that failed can leave unread bytes or a closed
            // channel behind.
            DwEnds e(row);
            // Sent before the failure is armed. The failing allocation then falls in the read or
            // in the writing that follows it, and not in the preparation.
            EXPECT_EQ(CH_writen(e.writer_fd, sent.data(), sent.size()),
                      static_cast<long>(sent.size()));
            ZelAllocRun run;
            {
                // Armed for this block alone, so the vectors and messages of the checks below can
                // allocate freely. Whether it fired has to be asked before the block ends.
                ZesAllocFailure fail(nth);
                run.rc = dwReadAndWrite(e.reader, e.writer, row.kind);
                run.fired = fail.fired();
            }
            // Only a run that succeeded has written the record again. After a failure there is
            // nothing complete to read, and trying would wait for the receive limit.
            if (run.rc == 0) {
                DwBytes again(want.size());
                EXPECT_EQ(CH_readn(e.reader_fd, again.data(), again.size()),
                          static_cast<long>(want.size()));
                EXPECT_EQ(dwFirstDifference(again, want), -1);
            }
            return run;
        });
        EXPECT_GE(made, 0);
    }
}

// A server process writes every kind to a client; the client reads each
// and checks what it holds against the fixture by writing it again.
TEST(ZelDataRecordTable, EveryKindBetweenProcesses) {
    for (const DwRow& row : dwRows()) {
        SCOPED_TRACE(row.name);
        DwBytes want = row.fixture();
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            // The child keeps fds[1] and the parent fds[0]. Neither holds the other's end, so an
            // early exit of the child reaches the parent as the end of the stream.
            close(fds[0]);
            // Made in the child for the sake of its open code page converter. The record itself
            // goes out through the channel on fds[1].
            DwEnds local(row);
            ZES_CHANNEL* w = CH_create(CH_KIND_SOCKET, row.three_oh, &fds[1], nullptr);
            CH_set_release(w, row.release);
            CH_set_client_or_server(w, row.client);
            CH_CONVERTER conv = {&local.pair.cpg, nullptr, nullptr, nullptr, nullptr};
            CH_set_converter(w, row.client ? &conv : nullptr);
            // The writer of this build, or what an older peer sends.
            int rc = 0;
            if (row.peer_sends) {
                DwBytes sent = row.peer_sends();
                // CH_writen gives the number of bytes written, and a short count is turned into a
                // failure status for the parent.
                rc = CH_writen(fds[1], sent.data(), sent.size()) == static_cast<long>(sent.size())
                         ? 0
                         : 1;
            } else {
                rc = dwWrite(w, row.kind);
            }
            CH_destroy(w);
            // Leaves without destructors or the test framework's exit work, which belong to the
            // parent. The status tells the parent whether the write succeeded.
            _exit(rc == 0 ? 0 : 1);
        }
        close(fds[1]);
        // A second pair inside the parent. The record is read from the child through r and written
        // again on this pair, where the bytes can be collected and compared with the layout.
        DwEnds local(row);
        ZES_CHANNEL* r = CH_create(CH_KIND_SOCKET, row.three_oh, &fds[0], nullptr);
        CH_set_release(r, row.release);
        CH_set_client_or_server(r, row.client);
        CH_CONVERTER conv = {&local.pair.cpg, nullptr, nullptr, nullptr, nullptr};
        CH_set_converter(r, row.client ? &conv : nullptr);
        DwBytes again(want.size());
        int rc = -1;
        // Reading and rewriting run on a thread while this one collects the bytes, so that a large
        // record cannot fill the local socket and stop both.
        std::thread back([&] { rc = dwReadAndWrite(r, local.writer, row.kind); });
        long n = CH_readn(local.reader_fd, again.data(), again.size());
        back.join();
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(n, static_cast<long>(want.size()));
        EXPECT_EQ(again, want);
        int st = 0;
        // Waited for after the record has been read, so a child still busy writing can finish
        // first. Without the wait it would remain as a zombie process.
        waitpid(pid, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
        CH_destroy(r);
        close(fds[0]);
    }
}

// ---- What the readers hold --------------------------------------------------------------

// The filters a layout's bytes carry, fed to the reading end: null when
// they could not be read.
ZE_FILTER* dwReadFilters(DwEnds& e, const DwBytes& bytes, SHORT* n) {
    // Fed from a thread so that a set larger than the socket's buffer cannot block this one. The
    // thread uses bytes and e by reference and is joined before either can go away.
    std::thread feed([&] { CH_writen(e.writer_fd, bytes.data(), bytes.size()); });
    ZE_FILTER* f = nullptr;
    const int rc = CH_read_filter_array(e.reader, n, &f);
    feed.join();
    if (rc != 0) {
        // A failed read can leave part of a set, which is freed here with the count the read
        // reported. On success the set belongs to the caller.
        ZES_filter_array_free(f, *n);
        return nullptr;
    }
    return f;
}

TEST(ZelDataRecords, OlderFiltersKeepTheIdAndCarryShortCoordinates) {
    DwRow row = dwRowNamed("filters to a client of 89000");
    DwEnds e(row);
    SHORT n = 0;
    ZE_FILTER* f = dwReadFilters(e, row.fixture(), &n);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(f[0].filter_type, ZE_ID_FILTER);
    EXPECT_EQ(f[0].id, 42);
    EXPECT_EQ(std::u16string(f[0].id_table), u"TOWNS");
    EXPECT_EQ(std::string(f[1].cbm_object_code), "T*F**");
    ASSERT_NE(f[1].shape, nullptr);
    // The second point's x travelled as a 32-bit integer, and the sign must survive the widening
    // to 64 bits.
    EXPECT_EQ(f[1].shape->pts[2], -5);
    EXPECT_EQ(f[1].shape->z[1], -4);
    int32_t precision = 0;
    SgCoordRefGetPrecision(f[1].shape->coordref, &precision);
    // Precision lies at offset 112, inside the 120 bytes that this release gets, so it comes from
    // the sender.
    EXPECT_EQ(precision, 64);
    ZES_filter_array_free(f, n);
}

// A filter's names travel up to their terminators, the rest of their
// fields as zeros, whatever the caller's arrays hold past the terminator;
// read back, they are the names with zeros after them.
TEST(ZelDataRecords, FilterNamesTravelToTheirTerminators) {
    for (const char* name : {"filters to a current server", "filters to a server of 92006"}) {
        SCOPED_TRACE(name);
        const DwRow& row = dwRowNamed(name);
        DwBytes want = row.fixture();
        DwEnds e(row);
        // dwWrite is not used here because it would build filters with clean fields. This writer
        // makes its own and fills the space behind the names first.
        DwBytes got = dwCollect(e.reader_fd, want.size(), [&] {
            DwFilters f;
            for (ZE_FILTER& x : f.f) {
                // Index 5 holds the terminator of the five-letter names, so the fill starts at 6.
                // The units are not zero, the first being 0x4106, and would show in the bytes if
                // whole arrays were copied.
                for (size_t i = 6; i < ZE_FILTER_TABLE_UNITS; ++i)
                    x.table[i] = x.id_table[i] = static_cast<WCHAR>(0x4100 + i);
                for (size_t i = 6; i < ZE_FILTER_COLUMN_UNITS; ++i)
                    x.column[i] = u'Q';
            }
            const int rc = CH_write_filter_array(e.writer, 2, f.f);
            return rc != 0 ? rc : CH_flush(e.writer);
        });
        EXPECT_EQ(dwFirstDifference(got, want), -1);
        // The fixture is read rather than the bytes just written, so the check of the reader
        // stands on its own.
        SHORT n = 0;
        ZE_FILTER* f = dwReadFilters(e, want, &n);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(n, 2);
        for (SHORT k = 0; k < n; ++k) {
            EXPECT_EQ(std::u16string(f[k].table), u"ROADS");
            EXPECT_EQ(std::u16string(f[k].column), u"SHAPE");
            // Counts zeros from the terminator to the end of the field. The result must be the
            // full length of that stretch, so one stray unit is enough to fail.
            EXPECT_EQ(std::count(f[k].table + 5, f[k].table + ZE_FILTER_TABLE_UNITS, 0),
                      static_cast<long>(ZE_FILTER_TABLE_UNITS - 5));
        }
        ZES_filter_array_free(f, n);
    }
}

// ---- Filter sets in turn -----------------------------------------------------------------

// The coordinate references the filters of the sets below are on: every
// value differs from one to the next.
struct DwRefValues {
    double fx, fy, xyu, fz, zu, fm, mu;
    int32_t precision, sys;
    double xy_tol;
};
// Rows 0 and 2 have a precision of 64 and row 1 has 32. Row 1 has no coordinate system, and row 2
// a tolerance of 0, which means that the sender does not set one. Going from one row to another
// therefore also takes values away.
const DwRefValues kDwRefs[] = {
    {-180, -90, 1000, -100, 10, 0, 100, 64, 4326, 0.002},
    {-400, -300, 2.5e7, 7, 1e4, -5, 3, 32, 0, 0.5},
    {1e6, -2e6, 1, 0, 1, 0, 1, 64, 3857, 0},
};

// A filter of a set: an id filter, or a shape filter of `points` points
// (a Z value each on even references) on kDwRefs[ref], searched by a
// relation's text or not.
struct DwSetFilter {
    bool shape;
    int ref;
    int points;
    bool cbm;
};

// The filters of a set as its sender holds them; the values tell the set
// (`set`) and the filter apart.
struct DwSentSet {
    // The filters point into the strings of cbm. Both vectors get their full size in the
    // initialiser and must not grow afterwards, or the pointers would refer to freed memory.
    std::vector<ZE_FILTER> f;
    std::vector<std::string> cbm;
    DwSentSet(int set, const std::vector<DwSetFilter>& wanted)
        : f(wanted.size()), cbm(wanted.size()) {
        for (size_t k = 0; k < wanted.size(); ++k) {
            ZE_FILTER& x = f[k];
            // Even sets have long names and odd sets short ones. If "R" were copied over a kept
            // "HIGHWAYS_OF_THE_WEST" without clearing the rest, a comparison past the terminator
            // would find the old letters.
            const std::u16string table = set % 2 == 0 ? u"HIGHWAYS_OF_THE_WEST" : u"R";
            std::copy(table.begin(), table.end(), x.table);
            // Both literals are 12 bytes long. The zeros written into the short one are there so
            // that the copy does not read past its end.
            std::memcpy(x.column, set % 2 == 0 ? u"SHAPE" : u"G\0\0\0\0", 12);
            x.method = wanted[k].cbm ? SM_CBM : (wanted[k].shape ? SM_ENVP : SM_AI);
            x.truth = (set + static_cast<int>(k)) % 2;
            if (wanted[k].cbm) {
                // The number makes the text unique: filter 3 of set 2 has "T*F**23".
                cbm[k] = "T*F**" + std::to_string(set * 10 + static_cast<int>(k));
                x.cbm_object_code = &cbm[k][0];
            }
            if (!wanted[k].shape) {
                x.filter_type = ZE_ID_FILTER;
                // Filter 3 of set 2 gets the id 204, so an id left over from another set or
                // another filter is recognised.
                x.id = 100 * set + static_cast<LONG>(k) + 1;
                const std::u16string towns = set % 2 == 0 ? u"TOWNS" : u"LAKES_AND_RIVERS";
                std::copy(towns.begin(), towns.end(), x.id_table);
                continue;
            }
            x.filter_type = ZE_SHAPE_FILTER;
            const DwRefValues& r = kDwRefs[wanted[k].ref];
            SG_COORDREF ref = nullptr;
            SgCoordRefCreate(&ref);
            SgCoordRefSetXY(ref, r.fx, r.fy, r.xyu);
            SgCoordRefSetZ(ref, r.fz, r.zu);
            SgCoordRefSetM(ref, r.fm, r.mu);
            SgCoordRefSetPrecision(ref, r.precision);
            SgCoordRefSetCoordSys(ref, r.sys);
            // A tolerance of 0 stands for none and is not set, so that a reference without a
            // tolerance is sent after one that has it.
            if (r.xy_tol > 0)
                SgCoordRefSetXYClusterTol(ref, r.xy_tol);
            ZES_shape_create(ref, &x.shape);
            SgCoordRefFree(ref);
            const LONG n = wanted[k].points;
            // Z values go with the even rows of kDwRefs and measures with none. Shapes with and
            // without Z thus take turns within a set and from one set to the next.
            ZES_shape_allocate(x.shape, n, wanted[k].ref % 2 == 0, 0);
            for (LONG i = 0; i < 2 * n; ++i)
                x.shape->pts[i] = 1000 * set + 10 * static_cast<LONG>(k) + i;
            // z is null for a shape without Z, and the test in the loop's condition skips the loop
            // then.
            for (LONG i = 0; x.shape->z != nullptr && i < n; ++i)
                x.shape->z[i] = -i - set;
            x.shape->fid = static_cast<ULONG>(set * 10 + static_cast<int>(k));
            x.shape->entity = n == 1 ? ZE_POINT_SHAPE : ZE_SIMPLE_LINE_SHAPE;
            for (int i = 0; i < 4; ++i)
                x.shape->envelope[i] = set + i;
        }
    }
    ~DwSentSet() {
        for (ZE_FILTER& x : f)
            ZES_shape_free(x.shape);
    }
};

// count filters written on e's writer (from a thread of its own) and read
// back on its reader into *f and *n, which the caller frees.
void dwSendFilters(DwEnds& e, SHORT count, const ZE_FILTER* filters, SHORT* n, ZE_FILTER** f) {
    // The set is written from a second thread while this one reads, so a set of any size gets
    // through. The checks are fatal, but they end this helper alone, which is why callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE.
    int wrote = -1;
    std::thread writer([&] {
        wrote = CH_write_filter_array(e.writer, count, filters);
        if (wrote == 0)
            wrote = CH_flush(e.writer);
    });
    const int rc = CH_read_filter_array(e.reader, n, f);
    writer.join();
    ASSERT_EQ(wrote, 0);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(*n, count);
}

// Filter sets read in turn on one channel (a set's block may serve the
// next): each read holds its own set's filters and nothing of the one
// before: names, ids, relation texts, shapes and coordinate references.
TEST(ZelDataRecords, FilterSetsReadInTurnHoldOnlyTheirOwnFilters) {
    // The sets hold 2, 1, 9, 1, 3 and 1 filters, so storage kept from one read is too small at one
    // time and larger than needed at the next. An id filter also follows a shape filter in the
    // same place, where a shape left over would show.
    const std::vector<std::vector<DwSetFilter>> sets = {
        {{false, 0, 0, false}, {true, 0, 2, true}},
        {{true, 1, 5, false}},
        {{false, 0, 0, true},
         {true, 2, 1, false},
         {true, 0, 3, true},
         {false, 0, 0, false},
         {true, 1, 5, false},
         {false, 0, 0, true},
         {true, 2, 4, false},
         {true, 0, 2, true},
         {false, 0, 0, false}},
        {{false, 0, 0, false}},
        {{true, 2, 5, false}, {true, 0, 40, true}, {true, 1, 1, false}},
        {{true, 1, 5, false}},
    };
    // One channel for the whole run. A new one for each set would hide anything that is carried
    // over between reads.
    DwEnds e(dwRowNamed("filters to a current server"));
    for (size_t set = 0; set < sets.size(); ++set) {
        SCOPED_TRACE("set " + std::to_string(set));
        DwSentSet sent(static_cast<int>(set), sets[set]);
        const SHORT count = static_cast<SHORT>(sent.f.size());
        SHORT n = 0;
        ZE_FILTER* f = nullptr;
        ASSERT_NO_FATAL_FAILURE(dwSendFilters(e, count, sent.f.data(), &n, &f));
        for (SHORT k = 0; k < n; ++k) {
            SCOPED_TRACE("filter " + std::to_string(k));
            const ZE_FILTER& want = sent.f[k];
            const ZE_FILTER& got = f[k];
            EXPECT_EQ(std::u16string(got.table), std::u16string(want.table));
            EXPECT_EQ(std::u16string(got.column), std::u16string(want.column));
            EXPECT_EQ(got.filter_type, want.filter_type);
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(std::u16string(got.id_table), std::u16string(want.id_table));
            EXPECT_EQ(got.method, want.method);
            EXPECT_EQ(got.truth, want.truth);
            if (want.cbm_object_code != nullptr) {
                ASSERT_NE(got.cbm_object_code, nullptr);
                EXPECT_EQ(std::string(got.cbm_object_code), std::string(want.cbm_object_code));
            } else {
                EXPECT_EQ(got.cbm_object_code, nullptr);
            }
            // An id filter must come back with no shape at all, even where the set before had one
            // in this position.
            if (want.shape == nullptr) {
                EXPECT_EQ(got.shape, nullptr);
                continue;
            }
            ASSERT_NE(got.shape, nullptr);
            const _ZE_ShapeRecord& ws = *want.shape;
            const _ZE_ShapeRecord& gs = *got.shape;
            ASSERT_EQ(gs.numofpts, ws.numofpts);
            EXPECT_EQ(gs.fid, ws.fid);
            EXPECT_EQ(gs.entity, ws.entity);
            EXPECT_TRUE(std::equal(ws.envelope, ws.envelope + 4, gs.envelope));
            EXPECT_TRUE(std::equal(ws.pts, ws.pts + 2 * ws.numofpts, gs.pts));
            ASSERT_EQ(gs.z != nullptr, ws.z != nullptr);
            if (ws.z != nullptr) {
                EXPECT_TRUE(std::equal(ws.z, ws.z + ws.numofpts, gs.z));
            }
            EXPECT_EQ(gs.m, nullptr);
            const DwRefValues& r = kDwRefs[sets[set][k].ref];
            // Starting values that differ from what is expected, such as -1 for the system and the
            // tolerance, so a getter that writes nothing does not pass unnoticed.
            double fx = 0, fy = 0, xyu = 0, fz = 0, zu = 0, fm = 0, mu = 0, tol = -1;
            int32_t precision = 0, sys = -1;
            SgCoordRefGetXY(gs.coordref, &fx, &fy, &xyu);
            SgCoordRefGetZ(gs.coordref, &fz, &zu);
            SgCoordRefGetM(gs.coordref, &fm, &mu);
            SgCoordRefGetPrecision(gs.coordref, &precision);
            SgCoordRefGetCoordSys(gs.coordref, &sys);
            // A result of 0 means that a tolerance is set. Whether there is one is compared with
            // the sender's reference first, and the values only when both have it.
            const bool has_tol = SgCoordRefGetXYClusterTol(gs.coordref, &tol) == 0;
            EXPECT_EQ(fx, r.fx);
            EXPECT_EQ(fy, r.fy);
            EXPECT_EQ(xyu, r.xyu);
            EXPECT_EQ(fz, r.fz);
            EXPECT_EQ(zu, r.zu);
            EXPECT_EQ(fm, r.fm);
            EXPECT_EQ(mu, r.mu);
            EXPECT_EQ(precision, r.precision);
            EXPECT_EQ(sys, r.sys);
            double sent_tol = -1;
            const bool sent_has_tol = SgCoordRefGetXYClusterTol(ws.coordref, &sent_tol) == 0;
            EXPECT_EQ(has_tol, sent_has_tol);
            if (has_tol && sent_has_tol) {
                EXPECT_EQ(tol, sent_tol);
            }
            EXPECT_TRUE(SgCoordRefIsIdentical(gs.coordref, ws.coordref));
        }
        ZES_filter_array_free(f, n);
    }
}

// The shape filters of sets read in turn, each set's record and arrays
// taken from what the set before left: shapes of 0 to 300 points (past the
// room kept), with and without Z and measures, of every kind, on
// references with and without a coordinate system and tolerances. Each
// filter's shape is what was sent and nothing of the one before: its
// values, arrays (none where none were sent), reference and what a new
// record holds.
struct DwShapeCase {
    SHORT entity;
    LONG points;
    bool z, m;
    // The system is set by its code here, which also gives the reference a description text. A
    // code of 0 leaves that text empty, and the test checks both.
    int sys; // the reference's system by its code (0: none)
    double tol;
};
const std::vector<std::vector<DwShapeCase>> kDwShapeSets = {
    {{ZE_SIMPLE_LINE_SHAPE, 5, true, true, 4326, 0.5}},
    {{ZE_POINT_SHAPE, 1, false, false, 0, 0}},
    {{ZE_AREA_SHAPE, 300, true, false, 3857, 0.001}, {ZE_POINT_SHAPE, 3, false, true, 0, 0}},
    {{ZE_MULTI_AREA_SHAPE, 5, false, false, 0, 0}},
    {{ZE_NIL_SHAPE, 0, false, false, 4326, 0}, {ZE_SIMPLE_LINE_SHAPE, 2, true, false, 0, 0.25}},
    {{ZE_SIMPLE_LINE_SHAPE, 4, false, true, 3857, 0}},
    {{ZE_NIL_SHAPE, 0, false, false, 0, 0}},
    {{ZE_MULTI_LINE_SHAPE, 256, true, true, 0, 0}},
    {{ZE_AREA_SHAPE, 257, false, true, 4326, 0.125}},
};

TEST(ZelDataRecords, FilterShapesReadInTurnAreEachWhatWasSent) {
    // The channel is shared by the sets in turn, because the test is about what a read takes over
    // from the one before.
    DwEnds e(dwRowNamed("filters to a current server"));
    for (size_t set = 0; set < kDwShapeSets.size(); ++set) {
        SCOPED_TRACE("set " + std::to_string(set));
        const std::vector<DwShapeCase>& cases = kDwShapeSets[set];
        std::vector<ZE_FILTER> sent(cases.size());
        for (size_t k = 0; k < cases.size(); ++k) {
            const DwShapeCase& c = cases[k];
            ZE_FILTER& x = sent[k];
            std::memcpy(x.table, u"ROADS", 12);
            std::memcpy(x.column, u"SHAPE", 12);
            x.filter_type = ZE_SHAPE_FILTER;
            x.method = SM_ENVP;
            x.truth = 1;
            SG_COORDREF ref = nullptr;
            ASSERT_EQ(SgCoordRefCreate(&ref), 0);
            if (c.sys != 0) {
                ASSERT_EQ(SgCoordRefSetById(ref, c.sys), 0);
            }
            SgCoordRefSetXY(ref, -10.0 * static_cast<double>(set), 5, 1000 + set);
            SgCoordRefSetZ(ref, static_cast<double>(set), 100);
            SgCoordRefSetM(ref, -static_cast<double>(k), 10);
            if (c.tol > 0)
                SgCoordRefSetXYClusterTol(ref, c.tol);
            ZES_shape_create(ref, &x.shape);
            SgCoordRefFree(ref);
            // With 0 points no arrays are made and they stay null. The received shape must then
            // have none either, even if the set before left some.
            if (c.points > 0)
                ZES_shape_allocate(x.shape, c.points, c.z, c.m);
            _ZE_ShapeRecord& w = *x.shape;
            w.numofpts = c.points;
            // Filter 1 of set 0 starts at 101000 and filter 0 of set 2 at 300000. Points count up
            // from the base, Z values count down from its negative and measures start at three
            // times the base, so arrays that were mixed up or left over do not match.
            const ZE_INT64 base = 100000 * static_cast<ZE_INT64>(set + 1) + 1000 * k;
            for (LONG i = 0; i < 2 * c.points; ++i)
                w.pts[i] = base + i;
            for (LONG i = 0; w.z != nullptr && i < c.points; ++i)
                w.z[i] = -base - i;
            for (LONG i = 0; w.m != nullptr && i < c.points; ++i)
                w.m[i] = base * 3 + i;
            w.fid = static_cast<ULONG>(base);
            w.entity = c.entity;
            for (int i = 0; i < 4; ++i)
                w.envelope[i] = base + i;
            w.zrange[0] = -base;
            w.zrange[1] = base;
            w.mrange[0] = base - 7;
            w.mrange[1] = base + 7;
            w.flag_word = static_cast<uint16_t>(set + 1);
        }
        const SHORT count = static_cast<SHORT>(sent.size());
        SHORT n = 0;
        ZE_FILTER* f = nullptr;
        ASSERT_NO_FATAL_FAILURE(dwSendFilters(e, count, sent.data(), &n, &f));
        for (SHORT k = 0; k < n; ++k) {
            SCOPED_TRACE("filter " + std::to_string(k));
            ASSERT_NE(f[k].shape, nullptr);
            const _ZE_ShapeRecord& w = *sent[k].shape;
            const _ZE_ShapeRecord& g = *f[k].shape;
            const LONG pts = w.numofpts;
            ASSERT_EQ(g.numofpts, pts);
            EXPECT_EQ(g.fid, w.fid);
            EXPECT_EQ(g.entity, w.entity);
            EXPECT_EQ(g.flag_word, w.flag_word);
            EXPECT_TRUE(std::equal(w.envelope, w.envelope + 4, g.envelope));
            EXPECT_TRUE(std::equal(w.zrange, w.zrange + 2, g.zrange));
            EXPECT_TRUE(std::equal(w.mrange, w.mrange + 2, g.mrange));
            // Arrays where they were sent only, each holding the points.
            ASSERT_EQ(g.pts != nullptr, w.pts != nullptr);
            ASSERT_EQ(g.z != nullptr, w.z != nullptr);
            ASSERT_EQ(g.m != nullptr, w.m != nullptr);
            if (pts > 0) {
                // The capacity may be larger than the number of points, since storage can be
                // reused. It must be 0 when no points came.
                EXPECT_GE(g.pts_capacity, pts);
                EXPECT_TRUE(std::equal(w.pts, w.pts + 2 * pts, g.pts));
            } else {
                EXPECT_EQ(g.pts_capacity, 0);
            }
            if (w.z != nullptr) {
                EXPECT_TRUE(std::equal(w.z, w.z + pts, g.z));
            }
            if (w.m != nullptr) {
                EXPECT_TRUE(std::equal(w.m, w.m + pts, g.m));
            }
            // These fields are not part of what was sent. They must have the values of a new
            // record and not those of a shape read earlier.
            EXPECT_EQ(g.active, 1);
            EXPECT_EQ(g.read_only, 0);
            EXPECT_EQ(g.comp, nullptr);
            EXPECT_EQ(g.comp_size, 0);
            EXPECT_EQ(g.anno, nullptr);
            EXPECT_EQ(g.cad, nullptr);
            // The reference: every value and the system's text as sent.
            ASSERT_NE(g.coordref, nullptr);
            // Three XY values, two for Z and two for M, collected from each side and compared as
            // one run.
            double gv[7] = {}, wv[7] = {};
            SgCoordRefGetXY(g.coordref, &gv[0], &gv[1], &gv[2]);
            SgCoordRefGetXY(w.coordref, &wv[0], &wv[1], &wv[2]);
            SgCoordRefGetZ(g.coordref, &gv[3], &gv[4]);
            SgCoordRefGetZ(w.coordref, &wv[3], &wv[4]);
            SgCoordRefGetM(g.coordref, &gv[5], &gv[6]);
            SgCoordRefGetM(w.coordref, &wv[5], &wv[6]);
            EXPECT_TRUE(std::equal(wv, wv + 7, gv));
            // The two start out different, so the comparison fails if neither getter writes a
            // value.
            int32_t gsys = -1, wsys = -2;
            SgCoordRefGetCoordSys(g.coordref, &gsys);
            SgCoordRefGetCoordSys(w.coordref, &wsys);
            EXPECT_EQ(gsys, wsys);
            double gtol = -1, wtol = -1;
            // The statuses are compared first, so having no tolerance must agree on both sides as
            // well. Both variables start at -1 and are equal when neither call sets them.
            EXPECT_EQ(SgCoordRefGetXYClusterTol(g.coordref, &gtol),
                      SgCoordRefGetXYClusterTol(w.coordref, &wtol));
            EXPECT_EQ(gtol, wtol);
            char gd[SG_DESCRIPTION_MAX] = {}, wd[SG_DESCRIPTION_MAX] = {};
            SgCoordRefGetDescription(g.coordref, gd);
            SgCoordRefGetDescription(w.coordref, wd);
            EXPECT_EQ(std::string(gd), std::string(wd));
            EXPECT_EQ(std::string(gd).empty(), cases[k].sys == 0);
            EXPECT_TRUE(SgCoordRefIsEqual(g.coordref, w.coordref));
        }
        ZES_filter_array_free(f, n);
        // The shapes that were sent are released after the comparison, since the received ones are
        // checked against them.
        for (ZE_FILTER& x : sent)
            ZES_shape_free(x.shape);
    }
}

// A coordinate reference read from its image and the description after
// it, the description's count read with the image: none (the count alone),
// a system's text, and a count that is negative, past the wire's limit or
// longer than what arrives, each refused.
TEST(ZelDataRecords, AReferenceDescriptionIsReadAfterItsImageOrRefused) {
    // Used just to obtain the text that belongs to the system's code, which the cases then send as
    // a description.
    SG_COORDREF sys = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&sys), 0);
    ASSERT_EQ(SgCoordRefSetById(sys, 4326), 0);
    char text[SG_DESCRIPTION_MAX] = {};
    SgCoordRefGetDescription(sys, text);
    SgCoordRefFree(sys);
    const std::string wkt(text);
    ASSERT_FALSE(wkt.empty());
    struct Case {
        const char* what;
        int32_t count;
        std::string sent; // the bytes after the count
        bool ok;
        std::string description;
    };
    // The count on the wire includes the terminator, so the text is sent with one zero byte after
    // it.
    const std::string whole = wkt + std::string(1, '\0');
    const Case cases[] = {
        {"no description", 0, "", true, ""},
        {"a system's text", static_cast<int32_t>(whole.size()), whole, true, wkt},
        {"a negative count", -1, whole, false, ""},
        {"a count past the wire's limit", INT32_MAX, whole, false, ""},
        {"a text cut short", static_cast<int32_t>(whole.size()), wkt.substr(0, 20), false, ""},
    };
    const DwRow& row = dwRowNamed("filters to a current server");
    // The shortest and the longest image of the forms in these tests. The description starts right
    // after the image, so a wrong length would take the count from the wrong place.
    for (int length : {116, 156}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", image of " + std::to_string(length));
            SG_COORDREF sent = nullptr;
            ASSERT_EQ(SgCoordRefCreate(&sent), 0);
            SgCoordRefSetXY(sent, -7, 3, 2000);
            SgCoordRefSetM(sent, 4, 50);
            unsigned char image[ZES_COORDREF_IMAGE_MAX] = {};
            // The full image is packed once and cut to the length under test. The XY and M values
            // checked later lie before offset 108 and survive either cut.
            ZES_pack_coordref(image, sent);
            DwBytes bytes(image, image + length);
            unsigned char count[4];
            zwPutU32(count, static_cast<uint32_t>(c.count));
            bytes.insert(bytes.end(), count, count + 4);
            bytes.insert(bytes.end(), c.sent.begin(), c.sent.end());
            DwEnds e(row);
            std::thread feed([&] {
                CH_writen(e.writer_fd, bytes.data(), bytes.size());
                // Closing the sending side turns a text that is too short into the end of the
                // stream. The reader then fails at once and does not wait for its receive limit.
                shutdown(e.writer_fd, SHUT_WR);
            });
            SG_COORDREF got = nullptr;
            // The reader fills a reference that already exists. It is freed below in each case,
            // whether the read succeeded or was refused.
            ASSERT_EQ(SgCoordRefCreate(&got), 0);
            const int rc = CH_read_coordref_length(e.reader, got, length);
            feed.join();
            if (c.ok) {
                EXPECT_EQ(rc, 0);
                double fx = 0, fy = 0, xyu = 0, fm = 0, mu = 0;
                SgCoordRefGetXY(got, &fx, &fy, &xyu);
                SgCoordRefGetM(got, &fm, &mu);
                EXPECT_EQ(fx, -7);
                EXPECT_EQ(fy, 3);
                EXPECT_EQ(xyu, 2000);
                EXPECT_EQ(fm, 4);
                EXPECT_EQ(mu, 50);
                char d[SG_DESCRIPTION_MAX] = {};
                SgCoordRefGetDescription(got, d);
                EXPECT_EQ(std::string(d), c.description);
            } else {
                EXPECT_NE(rc, 0);
            }
            SgCoordRefFree(got);
            SgCoordRefFree(sent);
        }
    }
}

// A set cut short, read after a whole one, is still refused (what was read
// freed), and the next channel's set reads whole.
TEST(ZelDataRecords, AFilterSetCutShortAfterAWholeOneIsRefused) {
    const DwRow& row = dwRowNamed("filters to a current server");
    const DwBytes whole = row.fixture();
    // The whole set is 2328 bytes. Cutting 1 hits the description count at the very end, 20 the
    // end of the reference's image, and 600 the second filter's record. The last cut leaves only
    // the 2-byte filter count.
    for (size_t cut : {size_t{1}, size_t{20}, size_t{600}, whole.size() - 2}) {
        SCOPED_TRACE("cut " + std::to_string(cut));
        {
            // A whole set is read and freed first, so that the short one may be given storage that
            // still held good filters.
            DwEnds e(row);
            SHORT n = 0;
            ZE_FILTER* f = dwReadFilters(e, whole, &n);
            ASSERT_NE(f, nullptr);
            ZES_filter_array_free(f, n);
        }
        DwEnds e(row);
        DwBytes part(whole.begin(), whole.end() - static_cast<long>(cut));
        std::thread feed([&] {
            CH_writen(e.writer_fd, part.data(), part.size());
            shutdown(e.writer_fd, SHUT_WR);
        });
        SHORT n = 0;
        ZE_FILTER* f = nullptr;
        const int rc = CH_read_filter_array(e.reader, &n, &f);
        feed.join();
        EXPECT_NE(rc, 0);
        // Called with what the failed read left in f and n. The test passes them on as they are.
        ZES_filter_array_free(f, n);
        DwEnds again(row);
        f = dwReadFilters(again, whole, &n);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(n, 2);
        EXPECT_EQ(f[0].id, 42);
        EXPECT_EQ(std::u16string(f[0].id_table), u"TOWNS");
        // The second filter is a shape filter without an id or id table. Values from the failed
        // read or an earlier set would appear here.
        EXPECT_EQ(f[1].id, 0);
        EXPECT_EQ(std::u16string(f[1].id_table), u"");
        EXPECT_EQ(std::string(f[1].cbm_object_code), "T*F**");
        ASSERT_NE(f[1].shape, nullptr);
        EXPECT_EQ(f[1].shape->pts[2], -5);
        ZES_filter_array_free(f, n);
    }
}

// A block freed a second time while it is the one kept stays kept: the
// next set is read into a live block (under the sanitizer a freed one
// would be reported at its clearing).
TEST(ZelDataRecords, AKeptFilterBlockFreedAgainStillServesTheNextSet) {
    ZE_FILTER* block = nullptr;
    SHORT room = 0;
    ASSERT_EQ(ZES_filter_block_grow(&block, &room, 8), 0);
    // The block has room for 8 filters but none were filled in, so the count is 0.
    ZES_filter_array_free(block, 0);
    ZES_filter_array_free(block, 0);
    const DwRow& row = dwRowNamed("filters to a current server");
    DwEnds e(row);
    SHORT n = 0;
    ZE_FILTER* f = dwReadFilters(e, row.fixture(), &n);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(f[0].id, 42);
    EXPECT_EQ(std::string(f[1].cbm_object_code), "T*F**");
    ZES_filter_array_free(f, n);
}

TEST(ZelDataRecords, DocumentPropertiesComeBackFromTheirXPathEntries) {
    DwRow row = dwRowNamed("query to a current server");
    DwEnds e(row);
    DwQuery sent;
    // Written on a thread because the query is read here at the same time.
    std::thread w([&] { dwWrite(e.writer, row.kind); });
    _ZE_QueryInfo q;
    ZES_initialize_queryinfo(&q);
    ASSERT_EQ(CH_read_query_info(e.reader, &q), 0);
    w.join();
    // Two XPath entries arrive. The reader takes "DOC PROP:1" out again and makes it a document
    // property, which leaves one entry of each kind.
    EXPECT_EQ(q.num_xpath_exprs, 1);
    ASSERT_EQ(q.num_doc_properties, 1);
    EXPECT_EQ(q.doc_property[0], 1);
    EXPECT_EQ(std::u16string(q.doc_columns[0]), u"HEAD");
    EXPECT_EQ(q.keyset->keyset_id, 3);
    // The sender's description is unchanged.
    EXPECT_EQ(sent.q->num_xpath_exprs, 1);
    ZES_queryinfo_clear(&q);
    // A reader that is not a description refuses before reading.
    _ZE_QueryInfo stale = {};
    EXPECT_EQ(CH_read_query_info(e.reader, &stale), ZE_INVALID_QUERYINFO);
}

TEST(ZelDataRecords, ShortLogFilesLeaveTheDataFieldsEmpty) {
    DwRow row = dwRowNamed("log files to a client of 89001");
    DwEnds e(row);
    DwBytes want = row.fixture();
    std::thread feed([&] { CH_writen(e.writer_fd, want.data(), want.size()); });
    _ZE_LogFile l[2];
    // Both records are filled with seed 0 before the read, pool id and data table included. The id
    // 13 can then only come from the second record on the wire, and the empty data fields show
    // that the read cleared what was there.
    dwFillLogfile(l[0], 0);
    dwFillLogfile(l[1], 0);
    LONG n = 0;
    ASSERT_EQ(CH_read_logfile_list(e.reader, l, 2, &n), 0);
    feed.join();
    ASSERT_EQ(n, 2);
    EXPECT_EQ(l[1].logfile_id, 13);
    EXPECT_EQ(std::u16string(l[1].registration.rowid_column), u"OBJECTID");
    EXPECT_EQ(l[1].logfile_pool_id, 0);
    EXPECT_EQ(l[1].logfile_data_table[0], 0);
}

TEST(ZelDataRecords, AnEmptyKeywordListIsOneLongAndNoList) {
    ChanlTestPair p;
    ASSERT_EQ(CH_write_dbtuneKeywordInfo_list(p.client, nullptr, 0), 0);
    DwBytes want;
    chtLong(want, 0);
    EXPECT_EQ(p.rawFromClient(4), want);
    // The client gets back the four bytes it sent, a count of 0 with nothing after it.
    p.rawToClient(want);
    // An address that is not null and not a list, so a null afterwards shows that the read set it.
    // The -1 in n serves the same purpose.
    ZE_DBTUNEKEYWORD** list = reinterpret_cast<ZE_DBTUNEKEYWORD**>(&p);
    LONG n = -1;
    ASSERT_EQ(CH_read_dbtuneKeywordInfo_list(p.client, &list, &n), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(n, 0);
}

// The intercept log lists each record where it crosses the channel.
TEST(ZelDataRecords, TheInterceptLogListsTheRecords) {
    // mkdtemp writes the name it chose over the six X characters, so this must be an array that
    // can be changed and not a pointer to a literal.
    char tmpl[] = "/tmp/zeldatalogXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    setenv("ZELINTERCEPTLOC", (dir + "/").c_str(), 1);
    setenv("ZELINTERCEPT", "w", 1);
    {
        // The pair is gone at the end of this block, and its log files are read after that. Both
        // variables had to be set before it was made.
        DwEnds e(dwRowNamed("filters to a current server"));
        DwBytes want = dwFilterFixture(0, false, 156);
        dwCollect(e.reader_fd, want.size(), [&] { return dwWrite(e.writer, DW_FILTERS); });
        DwBytes locs = dwLocatorFixture(false);
        dwCollect(e.reader_fd, locs.size(), [&] { return dwWrite(e.writer, DW_LOCATORS); });
    }
    unsetenv("ZELINTERCEPTLOC");
    unsetenv("ZELINTERCEPT");
    std::string all;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* ent = readdir(d)) {
            std::string name = dir + "/" + ent->d_name;
            // Skips "." and "..", which are not logs. The names of the files do not matter, since
            // their contents are put together in one text.
            if (ent->d_name[0] == '.')
                continue;
            std::ifstream in(name);
            all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // Removed while reading, because rmdir deletes an empty directory only.
            std::remove(name.c_str());
        }
        closedir(d);
    }
    rmdir(dir.c_str());
    EXPECT_NE(all.find("Filter Array: [2]"), std::string::npos) << all;
    EXPECT_NE(all.find("MustNOTPass"), std::string::npos) << all;
    EXPECT_NE(all.find("Locator  Record List:  [2]"), std::string::npos) << all;
    EXPECT_NE(all.find("streets"), std::string::npos) << all;
}

TEST(ZelDataRecords, ThreeDimensionalPoints) {
    ChanlTestPair p;
    // A negative number and one far beyond the range of a float, so the values must travel as full
    // doubles: three of 8 bytes, 24 in all.
    ZES_PT3D pt = {1.5, -2.25, 1e300};
    ASSERT_EQ(CH_write_pt3d(p.client, &pt), 0);
    DwBytes want;
    chtDouble(want, 1.5);
    chtDouble(want, -2.25);
    chtDouble(want, 1e300);
    EXPECT_EQ(p.rawFromClient(24), want);
    p.rawToClient(want);
    ZES_PT3D back = {};
    ASSERT_EQ(CH_read_pt3d(p.client, &back), 0);
    EXPECT_EQ(back.z, 1e300);
}

// A hostile peer: counts past the wire limit, a list longer than the room,
// a filter of an unknown type, a truncated record; each closes the channel
// without allocating what it announced.
TEST(ZelDataRecords, AHostilePeerGetsAnErrorAndAClosedChannel) {
    struct Case {
        const char* name;
        DwKind kind;
        DwBytes bytes;
    };
    std::vector<Case> cases;
    {
        DwBytes b;
        // The largest count a short can hold. At 992 bytes each the records would take about 32
        // MB, far more than the limit of 1 MB set on the reader.
        chtShort(b, 32767);
        cases.push_back({"a filter count past the limit", DW_FILTERS, b});
    }
    {
        DwBytes b = dwFilterFixture(0, false, 156);
        // 2 bytes of count, then 452 of table and 64 of column. The low byte of the type becomes
        // 9, where the fixture has 2 for an id filter.
        b[2 + 516] = 9; // the first filter's type
        cases.push_back({"an unknown filter type", DW_FILTERS, b});
    }
    {
        DwBytes b = dwFilterFixture(0, false, 156);
        // Takes away the 4-byte description count and the last 16 bytes of the reference's image,
        // so the filters themselves are complete and the read fails at its end.
        b.resize(b.size() - 20);
        cases.push_back({"a filter array cut short", DW_FILTERS, b});
    }
    {
        DwBytes b;
        chtLong(b, 0x7fffffff);
        cases.push_back({"a column count past the limit", DW_QUERY, b});
    }
    {
        DwBytes b;
        // Just the count is sent. The reader has room for 2 and must refuse 3 before it asks for a
        // record.
        chtLong(b, 3);
        cases.push_back({"more log files than the room", DW_LOGFILES, b});
    }
    {
        DwBytes b = dwLocatorFixture(false);
        // 4 bytes of list count and 332 bytes into the first wide record. The number asks for
        // about 268 million properties.
        zwPutU32(&b[4 + 332], 0x10000000); // the first locator's property count
        cases.push_back({"a property count past the limit", DW_LOCATORS, b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row serves to set up the ends, which need its release, side and protocol. Its
        // fixture is null and must not be called.
        DwRow row = {c.name, c.kind, 92011, 1, 0, nullptr};
        DwEnds e(row);
        CH_set_wire_limit(e.reader, 1 << 20);
        std::thread feed([&] {
            CH_writen(e.writer_fd, c.bytes.data(), c.bytes.size());
            // Ends the stream after the case's bytes, so a read that wants more fails at once.
            shutdown(e.writer_fd, SHUT_WR);
        });
        int rc = 0;
        switch (c.kind) {
        case DW_FILTERS: {
            SHORT n = 0;
            ZE_FILTER* f = nullptr;
            rc = CH_read_filter_array(e.reader, &n, &f);
            ZES_filter_array_free(f, n);
            break;
        }
        case DW_QUERY: {
            _ZE_QueryInfo q;
            ZES_initialize_queryinfo(&q);
            rc = CH_read_query_info(e.reader, &q);
            ZES_queryinfo_clear(&q);
            break;
        }
        case DW_LOGFILES: {
            _ZE_LogFile l[2] = {};
            LONG n = 0;
            rc = CH_read_logfile_list(e.reader, l, 2, &n);
            break;
        }
        case DW_LOCATORS: {
            ZE_LOCATORINFO_REC l[2] = {};
            LONG n = 0;
            rc = CH_read_locator_list(e.reader, l, 2, &n);
            for (ZE_LOCATORINFO_REC& x : l)
                ZES_locatorinfo_free_properties(&x);
            break;
        }
        default:
            break;
        }
        feed.join();
        // A refused record gives -1 and leaves the channel marked as broken. Both are checked,
        // since the position in the stream is lost after such a read and nothing further can be
        // taken from it.
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(CH_is_broken(e.reader), 1);
    }
}

} // namespace
