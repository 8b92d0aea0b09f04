// The client records of the schema and administration calls: creation,
// accessors and their checks, tables of accepted and refused values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "SchemaTestConn.h"
#include "zelschemaapi.h"

namespace {

// Copies up to the first zero unit, so EXPECT_EQ compares the characters and prints them on
// failure; two bare WCHAR pointers would be compared by address. The argument must be non-null and
// terminated.
std::u16string srW(const WCHAR* s) {
    return std::u16string(s);
}

// Runs without a SchemaTestConn on purpose. The two create calls, a getter and the exclusion query
// must all answer -5, while the ZES_initialize calls work with no connection and supply the
// records to ask about.
TEST(SchemaRecords, RecordCallsNeedAnOpenConnection) {
    // A nonzero answer here means that no connection is open, the reverse of what the name
    // suggests. The check asserts, because with a connection left open each -5 expected below
    // would fail for a misleading reason.
    ASSERT_NE(ZES_any_connections(), 0) << "another test left a connection open";
    ZE_XMLDOCHANDLE doc = nullptr;
    EXPECT_EQ(ZE_xmldoc_create_API(&doc), -5);
    ZE_SERVERINFO info = nullptr;
    EXPECT_EQ(ZE_serverinfo_create_API(&info), -5);
    // The record is built on the stack because create has just refused to make one. Being properly
    // initialized, it leaves the lack of a connection as the reason for the -5, not a bad record,
    // which would give -358.
    _ZE_ServerInfoRecord rec;
    ZES_initialize_serverinfo(&rec);
    LONG v = 0;
    EXPECT_EQ(ZE_serverinfo_get_maxconnections_API(&rec, &v), -5);
    XMLTAG_INFO tag;
    ZES_initialize_xmltag(&tag);
    EXPECT_EQ(ZE_xmltaginfo_is_excluded_API(&tag), -5);
}

TEST(SchemaRecords, XmlDocumentText) {
    SchemaTestConn conn;
    ZE_XMLDOCHANDLE doc = nullptr;
    EXPECT_EQ(ZE_xmldoc_create_API(nullptr), -65);
    ASSERT_EQ(ZE_xmldoc_create_API(&doc), 0);
    // Four bytes are compared, so the zero after the three letters is part of the tag.
    EXPECT_EQ(std::memcmp(doc->tag, "XdN", 4), 0);
    LONG len = -1;
    EXPECT_EQ(ZE_xmldoc_get_length_API(doc, &len), 0);
    EXPECT_EQ(len, 0);
    std::string hundred(100, 'x');
    // A null text is refused only together with a length above zero: 100 with null gives -65,
    // while 0 with null is the accepted way to empty the document further down.
    EXPECT_EQ(ZE_xmldoc_set_text_API(doc, 100, nullptr), -65);
    EXPECT_EQ(ZE_xmldoc_set_text_API(doc, -1, hundred.c_str()), -66);
    ASSERT_EQ(ZE_xmldoc_set_text_API(doc, 100, hundred.c_str()), 0);
    EXPECT_EQ(ZE_xmldoc_get_length_API(doc, &len), 0);
    EXPECT_EQ(len, 100);
    // Emptied: the buffer stays, the text reads as one zero byte.
    ASSERT_EQ(ZE_xmldoc_set_text_API(doc, 0, nullptr), 0);
    EXPECT_EQ(doc->stored.length, 0);
    EXPECT_EQ(doc->stored.capacity, 100);
    // The letters are sentinels. Reading the emptied document must write one zero and stop, so
    // out[0] changes and out[1] is still 'b'.
    char out[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(ZE_xmldoc_get_text_API(doc, out), 0);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], 'b');
    ASSERT_EQ(ZE_xmldoc_set_text_API(doc, 3, "<a>"), 0);
    EXPECT_EQ(ZE_xmldoc_get_text_API(doc, out), 0);
    EXPECT_EQ(std::string(out, 3), "<a>");
    // The capacity follows the longest text so far, not the current one: 100 bytes, then 0, then 3
    // leave it at 100, so a shorter text reuses the buffer.
    EXPECT_EQ(doc->stored.capacity, 100);
    // A record without its tag is refused and not freed.
    _ZE_XmlDocRecord fake = {};
    EXPECT_EQ(ZE_xmldoc_get_length_API(&fake, &len), -338);
    // The fake record lives on the stack, so releasing it would be an invalid free. The call has
    // to check the tag before it touches the memory, and has no result through which to report the
    // refusal.
    ZE_xmldoc_free_API(&fake);
    ZE_xmldoc_free_API(doc);
}

// The public entries made from the entry list answer as their
// implementations do.
TEST(SchemaRecords, PublicEntriesPassToTheirImplementations) {
    ZE_SERVERINFO none = nullptr;
    EXPECT_EQ(ZE_serverinfo_create(&none), -5); // no connection open yet
    // The connection is opened only now because the call above needs there to be none. Everything
    // after this line relies on it staying open until the end of the test.
    SchemaTestConn conn;
    ZE_XMLDOCHANDLE doc = nullptr;
    EXPECT_EQ(ZE_xmldoc_create(nullptr), -65);
    ASSERT_EQ(ZE_xmldoc_create(&doc), 0);
    ASSERT_EQ(ZE_xmldoc_set_text(doc, 3, "<a>"), 0);
    LONG len = -1;
    EXPECT_EQ(ZE_xmldoc_get_length(doc, &len), 0);
    EXPECT_EQ(len, 3);
    ZE_xmldoc_free(doc);
    ZE_SERVERINFO info = nullptr;
    ASSERT_EQ(ZE_serverinfo_create(&info), 0);
    EXPECT_EQ(ZE_serverinfo_set_maxconnections(info, 48), 0);
    LONG v = 0;
    EXPECT_EQ(ZE_serverinfo_get_maxconnections(info, &v), 0);
    EXPECT_EQ(v, 48);
    ZE_serverinfo_free(info);
}

TEST(SchemaRecords, XmlTagValues) {
    SchemaTestConn conn;
    ZE_XMLTAGINFO tag = nullptr;
    ASSERT_EQ(ZE_xmltaginfo_create_API(&tag), 0);
    LONG v = 0;
    // A new tag starts with data type 3, which is also the highest value the setter accepts in the
    // table below.
    EXPECT_EQ(ZE_xmltaginfo_get_data_type_API(tag, &v), 0);
    EXPECT_EQ(v, 3);
    struct {
        LONG data_type;
        int rc;
    } types[] = {{0, -66}, {1, 0}, {2, 0}, {3, 0}, {4, -66}};
    for (auto& c : types)
        EXPECT_EQ(ZE_xmltaginfo_set_data_type_API(tag, c.data_type), c.rc) << c.data_type;
    struct {
        BOOL flag;
        int rc;
    } flags[] = {{-1, -66}, {0, 0}, {1, 0}, {2, -66}};
    for (auto& c : flags)
        EXPECT_EQ(ZE_xmltaginfo_set_exclusion_API(tag, c.flag), c.rc) << c.flag;
    // The flag table decides this value: 1 was the last flag accepted, and the refused 2 after it
    // must not have changed it. Reordering the rows can change the expected answer.
    EXPECT_EQ(ZE_xmltaginfo_is_excluded_API(tag), 1);
    // The query returns its answer and its errors through the same int, so a caller has to compare
    // with 1; testing for nonzero would take -348 for an excluded tag.
    EXPECT_EQ(ZE_xmltaginfo_is_excluded_API(nullptr), -348);
    // Aliases may be negative and are not cut to 16 bits: -70000 lies outside that range and must
    // come back unchanged.
    EXPECT_EQ(ZE_xmltaginfo_set_alias_API(tag, -70000), 0);
    EXPECT_EQ(ZE_xmltaginfo_get_alias_API(tag, &v), 0);
    EXPECT_EQ(v, -70000);
    // Names: 1 to 255 characters.
    std::u16string n255(255, u'n'), n256(256, u'n');
    EXPECT_EQ(ZE_xmltaginfo_set_nameW_API(tag, nullptr), -65);
    EXPECT_EQ(ZE_xmltaginfo_set_nameW_API(tag, u""), -66);
    EXPECT_EQ(ZE_xmltaginfo_set_nameW_API(tag, n256.c_str()), -66);
    ASSERT_EQ(ZE_xmltaginfo_set_nameW_API(tag, n255.c_str()), 0);
    // The longest name takes 255 units and its terminator, so 256 is the least a caller must
    // provide; the getter is given no buffer size to check against.
    WCHAR name[256];
    EXPECT_EQ(ZE_xmltaginfo_get_nameW_API(tag, name), 0);
    EXPECT_EQ(srW(name), n255);
    // Descriptions: up to 63 characters; null empties.
    std::u16string d63(63, u'd'), d64(64, u'd');
    EXPECT_EQ(ZE_xmltaginfo_set_descriptionW_API(tag, d64.c_str()), -66);
    ASSERT_EQ(ZE_xmltaginfo_set_descriptionW_API(tag, d63.c_str()), 0);
    WCHAR desc[64];
    EXPECT_EQ(ZE_xmltaginfo_get_descriptionW_API(tag, desc), 0);
    EXPECT_EQ(srW(desc), d63);
    ASSERT_EQ(ZE_xmltaginfo_set_descriptionW_API(tag, nullptr), 0);
    EXPECT_EQ(ZE_xmltaginfo_get_descriptionW_API(tag, desc), 0);
    EXPECT_EQ(desc[0], 0);
    ZE_xmltaginfo_free_API(tag);
}

TEST(SchemaRecords, XmlIndexTagsAndNames) {
    SchemaTestConn conn;
    ZE_XMLINDEXINFO idx = nullptr;
    ASSERT_EQ(ZE_xmlindexinfo_create_API(&idx), 0);
    LONG type = 0;
    EXPECT_EQ(ZE_xmlindexinfo_get_type_API(idx, &type), 0);
    EXPECT_EQ(type, 3);
    // A bad index type has a code of its own, -349, unlike the -66 that the tag setters give for a
    // value out of range.
    for (LONG t : {0, 5, -1})
        EXPECT_EQ(ZE_xmlindexinfo_set_type_API(idx, t), -349) << t;
    EXPECT_EQ(ZE_xmlindexinfo_set_type_API(idx, 1), 0);
    // Names: the owner qualifies the name when it is set.
    EXPECT_EQ(ZE_xmlindexinfo_set_nameW_API(idx, std::u16string(32, u'i').c_str()), -66);
    ASSERT_EQ(ZE_xmlindexinfo_set_nameW_API(idx, u"IDX"), 0);
    WCHAR name[ZE_XMLINDEX_QUALIFIED_UNITS];
    EXPECT_EQ(ZE_xmlindexinfo_get_nameW_API(idx, name), 0);
    EXPECT_EQ(srW(name), u"IDX");
    // The owner is written straight into the record. Twelve bytes are the five letters and the
    // terminator, at two bytes each.
    std::memcpy(idx->owner, u"OWNER", 12);
    EXPECT_EQ(ZE_xmlindexinfo_get_nameW_API(idx, name), 0);
    EXPECT_EQ(srW(name), u"OWNER.IDX");
    // The longest owner and name fill the 65 units exactly.
    std::u16string o31(31, u'o'), i31(31, u'i');
    // The copy below moves 62 bytes, which is 31 units without a terminator. Clearing the whole
    // field first supplies the zero that ends the owner's name.
    std::memset(idx->owner, 0, sizeof idx->owner);
    std::memcpy(idx->owner, o31.c_str(), 62);
    ASSERT_EQ(ZE_xmlindexinfo_set_nameW_API(idx, i31.c_str()), 0);
    EXPECT_EQ(ZE_xmlindexinfo_get_nameW_API(idx, name), 0);
    EXPECT_EQ(srW(name), o31 + u"." + i31);

    // Tags: the same name replaces, another is appended.
    ZE_XMLTAGINFO tag = nullptr;
    ASSERT_EQ(ZE_xmltaginfo_create_API(&tag), 0);
    EXPECT_EQ(ZE_xmlindexinfo_add_tag_API(idx, tag), -66); // no name yet
    ZE_xmltaginfo_set_nameW_API(tag, u"/a/b");
    ZE_xmltaginfo_set_alias_API(tag, 1);
    ASSERT_EQ(ZE_xmlindexinfo_add_tag_API(idx, tag), 0);
    ZE_xmltaginfo_set_alias_API(tag, 2);
    // The index keeps its own copy of the tag, so one tag record can be changed and added again.
    // The name "/a/b" is already there, so the second call overwrites that entry: the count stays
    // 1 and the alias goes from 1 to 2. Once the tag is renamed to "/a/c", the same call appends.
    ASSERT_EQ(ZE_xmlindexinfo_add_tag_API(idx, tag), 0);
    EXPECT_EQ(idx->num_tags, 1);
    EXPECT_EQ(idx->tags[0].alias, 2);
    ZE_xmltaginfo_set_nameW_API(tag, u"/a/c");
    ASSERT_EQ(ZE_xmlindexinfo_add_tag_API(idx, tag), 0);
    EXPECT_EQ(idx->num_tags, 2);
    EXPECT_EQ(ZE_xmlindexinfo_add_tag_API(idx, nullptr), -348);
    // A copy of the tags, in one block behind pointer 0.
    LONG n = 0;
    ZE_XMLTAGINFO* tags = nullptr;
    ASSERT_EQ(ZE_xmlindexinfo_get_tags_API(idx, &n, &tags), 0);
    ASSERT_EQ(n, 2);
    // The records lie side by side, so the array must be given back as a whole with its count, not
    // tag by tag.
    EXPECT_EQ(tags[1], tags[0] + 1);
    EXPECT_EQ(srW(tags[1]->name), u"/a/c");
    EXPECT_EQ(ZES_xmltag_ok(tags[1]), 0);
    ZE_xmltaginfo_free_array_API(n, tags);
    ASSERT_EQ(ZE_xmlindexinfo_delete_tags_API(idx), 0);
    // An index without tags is a success with a count of 0 and a null list. The null also shows
    // that the pointer left from the freed array above was overwritten.
    ASSERT_EQ(ZE_xmlindexinfo_get_tags_API(idx, &n, &tags), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(tags, nullptr);
    ZE_xmltaginfo_free_API(tag);
    ZE_xmlindexinfo_free_API(idx);
}

// Allocates and frees a list with no connection open. Pointers and records share one block: a
// count of 3 is rounded up to 4 pointer slots, the last one null, and the first record starts
// right after them, at list + 4.
TEST(SchemaRecords, XmlIndexListBlock) {
    ZE_XMLINDEXINFO* list = nullptr;
    ASSERT_EQ(ZES_xmlindex_list_alloc(3, &list), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ZES_xmlindex_ok(list[i]), 0);
    EXPECT_EQ(list[3], nullptr); // the spare slot of the even count
    EXPECT_EQ(reinterpret_cast<void*>(list[0]), reinterpret_cast<void*>(list + 4));
    // A record's tags are an allocation of their own, outside the list's block. They come from
    // calloc and are handed over with their count to the list's free call; the test does not
    // release them itself.
    list[1]->tags = static_cast<XMLTAG_INFO*>(std::calloc(2, sizeof(XMLTAG_INFO)));
    list[1]->num_tags = 2;
    ZE_xmlindex_free_info_list_API(3, list);
    ASSERT_EQ(ZES_xmlindex_list_alloc(0, &list), 0);
    EXPECT_EQ(list, nullptr);
}

// Every setter of the server configuration with values it accepts and
// refuses.
struct SrSetter {
    const char* name;
    int (*set)(ZE_SERVERINFO, LONG);
    int (*get)(ZE_SERVERINFO, LONG*);
    // What the getter reads from a fresh record. It need not be a value the setter takes:
    // maxconnections starts at -1, yet -1 is refused, so such a parameter cannot be set back to
    // its initial state.
    LONG initial;
    // Tried in order. The last one stays stored and is what the record must still hold after each
    // refusal, so a parameter with fewer than three values repeats one of them.
    LONG accepted[3];
    // An empty list becomes three zeros, which the test reads as nothing to refuse. A row that
    // does refuse 0 must therefore have a nonzero value in one of the first two places, as {0, 16,
    // 128} has.
    LONG refused[3];
};

// Expands to the first three fields of a row: the name as text, the setter and the getter.
// SR_PAIR(blobmem) gives "blobmem", ZE_serverinfo_set_blobmem_API and
// ZE_serverinfo_get_blobmem_API, so a misspelt name fails to compile.
#define SR_PAIR(name) #name, ZE_serverinfo_set_##name##_API, ZE_serverinfo_get_##name##_API

const SrSetter kSrSetters[] = {
    {SR_PAIR(maxconnections), -1, {0, 1, 2147483647}, {-1, -2, -100}},
    {SR_PAIR(minbufsize), -1, {0, 8, 100}, {-1, -5, -9}},
    {SR_PAIR(maxbufsize), -1, {0, 8, 100}, {-1, -5, -9}},
    {SR_PAIR(minbufobjects), -1, {0, 8, 100}, {-1, -5, -9}},
    {SR_PAIR(maxblobsize), -1, {0, 8, 100}, {-1, -5, -9}},
    {SR_PAIR(blobmem), -1, {0, 8, 100}, {-1, -5, -9}},
    {SR_PAIR(autocommit), -1, {0, 8, 100}, {-1, -5, -9}},
    {SR_PAIR(maxinitialfeats), -1, {0, 8, 100}, {-1, -5, -9}},
    {SR_PAIR(maxdistinct), -1, {0, 8, 100}, {-1, -5, -9}},
    {SR_PAIR(streampoolsize), -1, {0, 8, 100}, {-1, -5, -9}},
    {SR_PAIR(shapeptsbufsize), -1, {0, 8, 100}, {-1, -5, -9}},
    {SR_PAIR(attrbufsize), -1, {0, 8, 100}, {-1, -5, -9}},
    {SR_PAIR(rasterbufsize), -1, {0, 8, 100}, {-1, -5, -9}},
    {SR_PAIR(maxarraysize), -1, {0, 8, 100}, {-1, -5, -9}},
    {SR_PAIR(maxarraybytes), -1, {0, 8, 100}, {-1, -5, -9}},
    {SR_PAIR(maxtimediff), -99, {-98, 0, 600}, {-99, -100, -1000}},
    {SR_PAIR(tcpkeepalive), 0, {0, 1, 7}, {}},
    {SR_PAIR(readonly), 0, {0, 1, -3}, {}},
    {SR_PAIR(defaultprecision), 32, {32, 64, 32}, {0, 16, 128}},
    {SR_PAIR(tlm_interval), 0, {-1, 1, 3600}, {0, -2, -100}},
    {SR_PAIR(logfilepoolsize), -1, {0, 8, 100}, {-1, -5, -9}},
    {SR_PAIR(allowsessionlogfile), 1, {0, 1, 1}, {2, -1, 5}},
    {SR_PAIR(holdlogpooltables), 1, {0, 1, 1}, {2, -1, 5}},
    {SR_PAIR(stateautolocking), 0, {0, 1, 9}, {}},
    {SR_PAIR(layerautolocking), 0, {0, 1, 9}, {}},
    {SR_PAIR(int64types), 0, {0, 1, 9}, {}},
    {SR_PAIR(largeidblock), 0, {0, 1, 1000}, {-1, -2, -100}},
    {SR_PAIR(smallidblock), 0, {0, 1, 1000}, {-1, -2, -100}},
    {SR_PAIR(errlogmode), 0, {-1, 0, 4}, {-2, -3, -100}},
    {SR_PAIR(procstats), 0, {-1, 0, 4}, {-2, -3, -100}},
    {SR_PAIR(precision10), 0, {0, 1, 9}, {}},
    {SR_PAIR(detect8Xnullshape), 0, {0, 1, 9}, {}},
    {SR_PAIR(disableautoreg), 0, {0, 1, 9}, {}},
    {SR_PAIR(trimlocking), 0, {1, 2, 3}, {0, 4, -1}},
    {SR_PAIR(maxgridsperfeat), -1, {1000, 8000, 100000}, {999, 0, -1}},
};

// One record goes through all the rows, so the initial values also check the setters against each
// other: a setter that wrote into the field of a later row would spoil that row's first read.
TEST(SchemaRecords, ServerConfigurationSetters) {
    SchemaTestConn conn;
    ZE_SERVERINFO info = nullptr;
    EXPECT_EQ(ZE_serverinfo_create_API(nullptr), -358);
    ASSERT_EQ(ZE_serverinfo_create_API(&info), 0);
    for (const SrSetter& s : kSrSetters) {
        SCOPED_TRACE(s.name);
        // A sentinel that no row has as its initial value, so a getter that returned 0 without
        // writing would be noticed.
        LONG v = 12345;
        ASSERT_EQ(s.get(info, &v), 0);
        EXPECT_EQ(v, s.initial);
        EXPECT_EQ(s.get(info, nullptr), -65);
        EXPECT_EQ(s.get(nullptr, &v), -358);
        for (LONG ok : s.accepted) {
            EXPECT_EQ(s.set(info, ok), 0) << ok;
            s.get(info, &v);
            EXPECT_EQ(v, ok);
        }
        for (LONG bad : s.refused) {
            // Tells an empty list from one starting with a refused 0. With {} the first two
            // entries are 0 and the loop ends at once; with {0, -2, -100} the second is not, so 0
            // is tried and must be refused.
            if (bad == 0 && s.refused[0] == 0 && s.refused[1] == 0)
                break; // no refused values
            EXPECT_EQ(s.set(info, bad), -66) << bad;
            s.get(info, &v);
            EXPECT_EQ(v, s.accepted[2]);
        }
    }
    // The fewest stand-alone logs bound the most.
    info->min_standalone_logs = 5;
    EXPECT_EQ(ZE_serverinfo_set_maxstandalonelogs_API(info, 4), -66);
    EXPECT_EQ(ZE_serverinfo_set_maxstandalonelogs_API(info, 5), 0);
    info->min_standalone_logs = -1;
    // The bound alone would let this through, since -1 is not below a minimum of -1. The refusal
    // shows that the setter also turns down negative values by themselves.
    EXPECT_EQ(ZE_serverinfo_set_maxstandalonelogs_API(info, -1), -66);
    // The internal pairs.
    LONG v = 0;
    EXPECT_EQ(ZES_serverinfo_get_statecaching(info, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(ZES_serverinfo_set_timeout(info, -1), -66);
    EXPECT_EQ(ZES_serverinfo_set_timeout(info, 30), 0);
    EXPECT_EQ(info->child_timeout, 30);
    EXPECT_EQ(ZES_serverinfo_set_disabledc(info, 1), 0);
    EXPECT_EQ(info->disable_dc, 1);
    ZE_serverinfo_free_API(info);
}

TEST(SchemaRecords, ServerConfigurationTempDirectory) {
    SchemaTestConn conn;
    _ZE_ServerInfoRecord info;
    ZES_initialize_serverinfo(&info);
    EXPECT_EQ(ZE_serverinfo_set_tempdirW_API(&info, nullptr), -65);
    EXPECT_EQ(ZE_serverinfo_set_tempdirW_API(&info, u""), -66);
    // The field has 512 units including the terminator: 512 characters are refused and 511 fit,
    // with the zero in unit 511.
    EXPECT_EQ(ZE_serverinfo_set_tempdirW_API(&info, std::u16string(512, u't').c_str()), -66);
    std::u16string longest(511, u't');
    ASSERT_EQ(ZE_serverinfo_set_tempdirW_API(&info, longest.c_str()), 0);
    EXPECT_EQ(info.temp_dir[511], 0);
    WCHAR out[512];
    ASSERT_EQ(ZE_serverinfo_get_tempdirW_API(&info, out), 0);
    EXPECT_EQ(srW(out), longest);
    ASSERT_EQ(ZE_serverinfo_set_tempdirW_API(&info, u"/tmp"), 0);
    EXPECT_EQ(info.temp_dir[5], 0); // the longer text was cleared
}

TEST(SchemaRecords, ServerConfigurationCheckBeforeAlteration) {
    _ZE_ServerInfoRecord info;
    ZES_initialize_serverinfo(&info);
    ZE_SERVERCONFIG_ERRORW err;
    // A fresh record fails at the first parameter.
    EXPECT_EQ(ZES_serverinfo_check_alter(&info, &err), -66);
    EXPECT_EQ(srW(err.name), u"CONNECTIONS");
    // The error carries the offending value along with the parameter's name; -1 is what a fresh
    // record holds for its connections.
    EXPECT_EQ(err.numeric_value, -1);
    EXPECT_EQ(err.text_value[0], 0);
    // A record whose numbers pass: then the status and the directory.
    LONG* numbers[] = {&info.max_connections,  &info.min_buf_size,       &info.max_buf_size,
                       &info.min_buf_objects,  &info.max_blob_size,      &info.blob_mem,
                       &info.autocommit,       &info.max_initial_feats,  &info.max_distinct,
                       &info.stream_pool_size, &info.shape_pts_buf_size, &info.attr_buf_size,
                       &info.raster_buf_size,  &info.max_array_size,     &info.max_array_bytes};
    // With these fifteen numbers at 10, the check gets past them and stops at the next parameter,
    // the time difference, still at its initial -99. Each step below repairs just the parameter
    // last named, which exposes the one checked after it.
    for (LONG* p : numbers)
        *p = 10;
    EXPECT_EQ(ZES_serverinfo_check_alter(&info, &err), -66);
    EXPECT_EQ(srW(err.name), u"MAXTIMEDIFF");
    EXPECT_EQ(err.numeric_value, -99);
    info.max_time_diff = -98;
    info.status = 3;
    EXPECT_EQ(ZES_serverinfo_check_alter(&info, &err), -66);
    EXPECT_EQ(srW(err.name), u"STATUS");
    EXPECT_EQ(err.numeric_value, 3);
    info.status = 2;
    EXPECT_EQ(ZES_serverinfo_check_alter(&info, &err), -66);
    EXPECT_EQ(srW(err.name), u"TEMP");
    // The directory is a text parameter, so its number is reported as 0. The same err held 3 from
    // the status refusal, so the check must overwrite it and not leave the old value.
    EXPECT_EQ(err.numeric_value, 0);
    std::memcpy(info.temp_dir, u"/t", 6);
    // The error record is optional: null is accepted both here, where the check passes, and below,
    // where it refuses.
    EXPECT_EQ(ZES_serverinfo_check_alter(&info, nullptr), 0);
    // Order: an earlier parameter is named first.
    info.max_array_bytes = -1;
    info.min_buf_size = -7;
    EXPECT_EQ(ZES_serverinfo_check_alter(&info, nullptr), -66);
    EXPECT_EQ(ZES_serverinfo_check_alter(&info, &err), -66);
    EXPECT_EQ(srW(err.name), u"MINBUFSIZE");
    // A refusal naming only its number.
    ZE_SERVERCONFIG_ERRORW refused = {};
    std::u16string numeric = u"Numeric type data (12)";
    std::copy(numeric.begin(), numeric.end(), refused.text_value);
    ZES_serverconfig_error_clean(&refused);
    EXPECT_EQ(refused.text_value[0], 0);
    std::u16string other = u"Numeric typo";
    // The two texts agree up to "Numeric typ", so a match on fewer characters would wrongly erase
    // this one. The copy adds no terminator: unit 12 held a space of the earlier text, and the
    // comparison holds only if the first cleaning zeroed it too.
    std::copy(other.begin(), other.end(), refused.text_value);
    ZES_serverconfig_error_clean(&refused);
    EXPECT_EQ(srW(refused.text_value), other);
}

TEST(SchemaRecords, InstanceDescriptions) {
    SchemaTestConn conn;
    ZE_INSTANCEINFO** list = nullptr;
    // The count is rounded up to even: 3 instances take the room of 4 pointers and 4 records,
    // which the size below counts as two pairs of each.
    ASSERT_EQ(ZES_instance_list_alloc(3, &list), 0);
    // Two pairs of pointers and records.
    EXPECT_EQ(ZES_instance_list_bytes(3), 2 * (2 * sizeof(void*) + 2 * sizeof(ZE_INSTANCEINFO)));
    // The type is derived from the id: 0 gives type 1, and the 7 of the next record gives type 2.
    list[0]->id = 0;
    list[1]->id = 7;
    std::memcpy(list[1]->name, u"proj", 10);
    LONG type = 0, id = 0;
    EXPECT_EQ(ZE_instanceinfo_get_type_API(list[0], &type), 0);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(ZE_instanceinfo_get_type_API(list[1], &type), 0);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(ZE_instanceinfo_get_id_API(list[1], &id), 0);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(ZE_instanceinfo_get_id_API(list[1], nullptr), -65);
    WCHAR name[33];
    EXPECT_EQ(ZE_instanceinfo_get_nameW_API(list[1], name), 0);
    EXPECT_EQ(srW(name), u"proj");
    struct tm date;
    // Filled with a nonzero pattern so that the zeros read afterwards must have been written by
    // the call. A creation date of 0 yields a blank date, with day 0, and not the first of January
    // 1970.
    std::memset(&date, 0x5a, sizeof date);
    EXPECT_EQ(ZE_instanceinfo_get_creation_date_API(list[0], &date), 0);
    EXPECT_EQ(date.tm_year, 0);
    EXPECT_EQ(date.tm_mday, 0);
    // 365 days after the start of 1970 is 1 January 1971 in UTC, year 71, but still 1970 in zones
    // to the west. The lower bound of 70 lets the test pass in either.
    list[2]->creation_date = 86400 * 365;
    EXPECT_EQ(ZE_instanceinfo_get_creation_date_API(list[2], &date), 0);
    EXPECT_GE(date.tm_year, 70);
    ZE_INSTANCEINFO wrong = {};
    std::memcpy(wrong.tag, "InX", 4);
    EXPECT_EQ(ZE_instanceinfo_get_id_API(&wrong, &id), -416);
    EXPECT_EQ(ZE_instanceinfo_get_type_API(nullptr, &type), -416);
    ZE_instance_free_instance_list_API(3, list);
    ZE_instance_free_instance_list_API(0, nullptr);
}

TEST(SchemaRecords, LocalInstanceConfiguration) {
    ZE_INSTANCE_CONFIGW c;
    // Each byte starts as 0x11, so the zeros and the -1 values checked below can only come from
    // the call.
    std::memset(&c, 0x11, sizeof c);
    ZES_instance_config_local(&c, 6, u"/opt/zel", u"/tmp");
    EXPECT_EQ(c.max_connections, -1);
    EXPECT_EQ(c.max_time_diff, -1);
    EXPECT_EQ(c.max_mem_dissolve, 0);
    EXPECT_EQ(c.reserved8[2], 0);
    EXPECT_EQ(c.dbms_id, 6);
    EXPECT_EQ(srW(c.home_path), u"/opt/zel");
    EXPECT_EQ(c.log_path[0], 0);
    EXPECT_EQ(srW(c.tmp_path), u"/tmp");
    EXPECT_EQ(c.client_count, -1);
    EXPECT_EQ(c.instance_read_only, -1);
    EXPECT_EQ(c.tcp_keepalive, 0);
    EXPECT_EQ(c.default_precision, 0);
}

TEST(SchemaRecords, IndexDescriptionsAreFreedByTheirColumnCount) {
    // The array comes from calloc because the free call takes it over along with the column names;
    // the test keeps nothing to release.
    auto* defs = static_cast<ZE_INDEX_DEFW*>(std::calloc(3, sizeof(ZE_INDEX_DEFW)));
    ASSERT_EQ(ZES_index_def_alloc_columns(&defs[0], 2), 0);
    std::memcpy(defs[0].column_name[1], u"name", 10);
    // The names of one definition are evenly spaced parts of a single run of units, so the
    // pointers must not be freed one by one.
    EXPECT_EQ(defs[0].column_name[1] - defs[0].column_name[0], ZE_INDEX_DEF_COLUMN_UNITS);
    // A record with no columns owns nothing, whatever its pointers hold.
    defs[1].num_columns = 0;
    defs[1].column_name = reinterpret_cast<WCHAR**>(0x1);
    ASSERT_EQ(ZES_index_def_alloc_columns(&defs[2], 1), 0);
    ZE_table_free_index_descriptionsW_API(3, defs);
    ZE_table_free_index_descriptionsW_API(0, nullptr);
}

TEST(SchemaRecords, RasterBandChecks) {
    ZE_RASBANDINFO band;
    ASSERT_EQ(ZES_initialize_rasbandinfo(&band), 0);
    EXPECT_EQ(ZES_rasterband_info_ok(&band), 0);
    // A fresh band has its minimum above its maximum, an envelope that covers nothing, and the
    // record still counts as valid.
    EXPECT_GT(band.envelope.minx, band.envelope.maxx);
    EXPECT_EQ(ZES_rasterband_info_ok(nullptr), -243);
    // Only the addresses of these two are used: the check looks at whether statistics and a
    // colormap are given, not at what they hold.
    int stats = 0, cmap = 0;
    // The column must be above 0. Mask bit 1 then ties flag 0x8000 to the statistics, and bit 2
    // ties 0x2000 to the colormap: flag and pointer must both be there or both be missing, else
    // -243. With mask 3 and flags 0x8000, the statistics agree but the colormap has no flag, so
    // the band is refused. A part whose mask bit is clear is not compared.
    struct Case {
        LONG column;
        ULONG mask;
        LONG flags;
        bool with_stats;
        bool with_colormap;
        int rc;
    } cases[] = {
        {0, 0, 0, false, false, -227},
        {-4, 0, 0, false, false, -227},
        {1, 0, 0, false, false, 0},
        {1, 0, 0x8000, false, false, 0}, // nothing to store: not looked at
        {1, 1, 0x8000, true, false, 0},
        {1, 1, 0x8000, false, false, -243},
        {1, 1, 0, true, false, -243},
        {1, 1, 0, false, false, 0},
        {1, 2, 0x2000, false, true, 0},
        {1, 2, 0x2000, false, false, -243},
        {1, 2, 0, false, true, -243},
        {1, 3, 0xA000, true, true, 0},
        {1, 3, 0x8000, true, true, -243},
        {1, 4, 0, true, true, 0},
    };
    for (const Case& c : cases) {
        ZES_initialize_rasbandinfo(&band);
        band.column_id = c.column;
        band.update_mask = c.mask;
        band.values[ZE_RASBAND_FLAGS] = c.flags;
        band.stats = c.with_stats ? &stats : nullptr;
        band.colormap = c.with_colormap ? &cmap : nullptr;
        EXPECT_EQ(ZES_verify_rasterband(&band), c.rc)
            << c.column << " mask " << c.mask << " flags " << c.flags;
    }
    EXPECT_EQ(ZES_verify_rasterband(nullptr), -65);
}

} // namespace

namespace {

// A raster counts as present when a column among the first num_columns has the raster type and its
// indicator is 2; 0 and 1 do not count. At first the only 2 belongs to the integer column. A null
// row answers 0, not an error code.
TEST(SchemaRecords, RasterPresentInARow) {
    ZE_COLUMN_DEFW defs[3] = {};
    defs[0].zel_type = ZE_INT32_TYPE;
    defs[1].zel_type = ZE_RASTER_TYPE;
    defs[2].zel_type = ZE_RASTER_TYPE;
    SHORT indicators[3] = {2, 1, 0};
    STREAM_ROW row = {};
    row.num_columns = 3;
    row.column_defs = defs;
    row.indicators = indicators;
    EXPECT_EQ(ZES_raster_present(&row), 0); // a raster column without a value
    indicators[2] = 2;
    EXPECT_EQ(ZES_raster_present(&row), 1);
    row.num_columns = 2; // the present one is not among the row's columns
    EXPECT_EQ(ZES_raster_present(&row), 0);
    defs[0].zel_type = ZE_RASTER_TYPE;
    EXPECT_EQ(ZES_raster_present(&row), 1);
    EXPECT_EQ(ZES_raster_present(nullptr), 0);
}

} // namespace

namespace {

TEST(SchemaRecords, IndexDefinitionChecks) {
    WCHAR a[33] = u"pin";
    WCHAR b[33] = {};
    WCHAR* names[2] = {a, b};
    BOOL asc[2] = {1, 0};
    // Returns the definition by value, but its column names and ascending array still point at the
    // locals above, so a case that changes a or names is seen through the copy. Only one column is
    // counted, so the empty second name goes unnoticed until a case raises the count to 2.
    auto make = [&](const std::u16string& name) {
        ZE_INDEX_DEFW d = {};
        d.num_columns = 1;
        d.column_name = names;
        d.ascending = asc;
        std::copy(name.begin(), name.end(), d.index_name);
        return d;
    };
    ZE_INDEX_DEFW d = make(u"idx");
    EXPECT_EQ(ZES_verify_index_defs(1, &d), 0);
    EXPECT_EQ(ZES_verify_index_defs(1, nullptr), -65);
    EXPECT_EQ(ZES_verify_index_defs(0, &d), -66);
    struct Case {
        const char* what;
        std::function<void(ZE_INDEX_DEFW&)> change;
        int rc;
    } cases[] = {
        {"no index name", [](ZE_INDEX_DEFW& x) { x.index_name[0] = 0; }, -66},
        {"index name of 159",
         [](ZE_INDEX_DEFW& x) { std::fill(x.index_name, x.index_name + 159, u'i'); }, 0},
        {"index name of 160",
         [](ZE_INDEX_DEFW& x) { std::fill(x.index_name, x.index_name + 160, u'i'); }, -66},
        {"no ascending array", [](ZE_INDEX_DEFW& x) { x.ascending = nullptr; }, -65},
        {"no columns", [](ZE_INDEX_DEFW& x) { x.num_columns = 0; }, -66},
        {"no name array", [](ZE_INDEX_DEFW& x) { x.column_name = nullptr; }, -65},
        {"an empty column name", [](ZE_INDEX_DEFW& x) { x.num_columns = 2; }, -66},
        {"a missing column name",
         [&](ZE_INDEX_DEFW& x) {
             x.num_columns = 2;
             // This outlives the case, as the loop restores only a. The next case puts b back, and
             // the cases after it count a single column.
             names[1] = nullptr;
         },
         -65},
        {"a column name of 31",
         [&](ZE_INDEX_DEFW&) {
             names[1] = b;
             std::fill(a, a + 31, u'c');
         },
         0},
        {"a column name of 32", [&](ZE_INDEX_DEFW&) { std::fill(a, a + 32, u'c'); }, -66},
        // The first failure decides: a bad name before a null ascending array.
        {"name before ascending",
         [](ZE_INDEX_DEFW& x) {
             // Both faults are set together: -66 for the name must win over the -65 that the
             // missing array gives alone.
             x.index_name[0] = 0;
             x.ascending = nullptr;
         },
         -66},
    };
    for (Case& c : cases) {
        ZE_INDEX_DEFW x = make(u"idx");
        // All 33 units are cleared because the copy below brings no terminator; after a case that
        // filled a with 'c', the name would otherwise read "pin" followed by the leftover letters.
        std::fill(a, a + 33, 0);
        std::copy_n(u"pin", 3, a);
        c.change(x);
        EXPECT_EQ(ZES_verify_index_defs(1, &x), c.rc) << c.what;
    }
    // A later definition is checked too.
    ZE_INDEX_DEFW two[2] = {make(u"one"), make(u"")};
    EXPECT_EQ(ZES_verify_index_defs(2, two), -66);
}

} // namespace
