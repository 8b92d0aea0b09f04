// The traced wrappers of the point tables, the server information records
// and the XML records: the lines each writes around its call (addresses
// masked), as a table of cases.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../../coordref/tests/CrTestSupport.h"
#include "ZelTraceOn.h"
#include "ZelTraceText.h"
#include "cltrace.h"
#include "zelcoordref.h"
#include "zelschemaapi.h"

using namespace crtest;

namespace {

// The text keeps the blank before the newline, so it equals a complete trace line. Lines from
// twArgumentLines have lost their newline, which is why the tests add "\n" before they compare.
std::string twReturn(int rc) {
    return "Return:                 " + std::to_string(rc) + " \n";
}

// The lines of each argument line of a trace, without the record fields.
std::vector<std::string> twArgumentLines(const std::string& text) {
    // Cuts the text at each newline and keeps lines that are not empty and do not start with a
    // blank. The empty line that opens a trace is dropped, so index 0 is the "~~Function:" line,
    // and the indented fields under a record's heading do not shift the indexes the tests rely on.
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t eol = text.find('\n', at);
        // A last line without a newline still counts. It runs to the end of the text, and the step
        // to eol + 1 then ends the loop.
        if (eol == std::string::npos)
            eol = text.size();
        const std::string line = text.substr(at, eol - at);
        if (!line.empty() && line[0] != ' ')
            out.push_back(line);
        at = eol + 1;
    }
    return out;
}

} // namespace

// Follows one table from create to free. Each call runs inside on.written, which hands back the
// text that call traced, so every check concerns a single call.
TEST(CallTraceWrappers, PointTableCallsWriteTheirRows) {
    CrOpenConnection open;
    ZE_COORDREF ref = nullptr;
    SgCoordRefCreate(&ref);
    SgCoordRefSetXY(ref, -1000, -1000, 1);
    ZtTraceOn on;
    ZE_ENVELOPE window = {0, 0, 100, 100};
    ZE_PTABLE table = nullptr;
    // Starts at -1 so that a call that never ran cannot pass for one that returned 0.
    int rc = -1;
    std::string text = on.written([&] { rc = ZE_ptable_create(&window, ref, &table); });
    ASSERT_EQ(rc, 0);
    std::vector<std::string> lines = twArgumentLines(text);
    // Stops the test here if rows are missing, since the checks below index up to lines[6].
    ASSERT_GE(lines.size(), 7u) << text;
    EXPECT_EQ(lines[0], "~~Function: ZE_ptable_create");
    EXPECT_EQ(lines[1] + "\n", ztLine("Input Value:", "ZE_ENVELOPE window"));
    EXPECT_EQ(lines[2] + "\n", ztLine("Input Address:", "ZE_COORDREF coord_ref ADDR"));
    EXPECT_EQ(lines[3] + "\n", ztLine("Input Value:", "ZE_COORDREF coord_ref"));
    // The table argument appears three times: the address passed in before the call, then the
    // address and the value of *table after it. The Return line closes the trace, so it is taken
    // from the back.
    EXPECT_EQ(lines[4] + "\n", ztLine("Input Address:", "ZE_PTABLE table ADDR"));
    EXPECT_EQ(lines[5] + "\n", ztLine("Output Address:", "ZE_PTABLE *table ADDR"));
    EXPECT_EQ(lines[6] + "\n", ztLine("Output Value:", "ZE_PTABLE *table"));
    EXPECT_EQ(lines.back() + "\n", twReturn(0));

    // A null table address: no *table line.
    text = on.written([&] { rc = ZE_ptable_create(&window, ref, nullptr); });
    // Searching for "*table" covers the output address and the output value at once. The return
    // code is compared with whatever the call gave, because only the trace matters here.
    EXPECT_EQ(text.find("*table"), std::string::npos) << text;
    EXPECT_NE(text.find(twReturn(rc)), std::string::npos);

    // A snap that finds nothing: the query point copied into spt, Return 0.
    const ZE_POINT q = {50, 50};
    // Zeroed first, so the 50.00000 looked for below can only come from the call having copied the
    // query point.
    ZE_SNAPPED_POINT s = {};
    text = on.written([&] { rc = ZE_ptable_snap(table, &q, nullptr, 1, 0, &s, ZE_SNAP_2D); });
    EXPECT_EQ(rc, 0);
    EXPECT_NE(text.find(ztLine("Input Address:", "ZE_SNAPPED_POINT spt ADDR")), std::string::npos);
    // The heading and its first field are searched as one string. This ties the x value to the
    // output record; a match on the field alone could come from another point in the same trace.
    EXPECT_NE(text.find(ztLine("Output Value:", "ZE_SNAPPED_POINT spt") +
                        ztField(24, 9, "x:", "50.00000")),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(twReturn(0)), std::string::npos);

    // The shape's content on add, its address alone on delete.
    text = on.written([&] { ZE_ptable_add_shape(table, nullptr, 1); });
    // With a null shape the value row itself says NULL.
    EXPECT_NE(text.find(ztLine("Input Value:", "ZE_SHAPE shape NULL")), std::string::npos) << text;
    ZE_SHAPE shape = nullptr;
    ASSERT_EQ(ZE_shape_create(ref, &shape), 0);
    // The shape is created outside on.written, so its own trace rows stay out of this text.
    text = on.written([&] { ZE_ptable_delete_shape(table, shape, 1); });
    EXPECT_NE(text.find(ztLine("Input Address:", "ZE_SHAPE shape ADDR")), std::string::npos)
        << text;
    ZE_shape_free(shape);

    // The search mask is not printed; the function and its argument are.
    text = on.written([&] { ZE_ptable_get(table, nullptr, 7, nullptr, nullptr); });
    // The 7 is passed as the search mask. It must leave no row, while the null function after it
    // must still be reported.
    EXPECT_EQ(text.find("mask"), std::string::npos) << text;
    EXPECT_NE(text.find(ztLine("Input Value:", "FUNCTION user_function NULL")), std::string::npos)
        << text;

    text = on.written([&] { ZE_ptable_free(table); });
    // Compares the whole text: a call that returns nothing writes its name and its argument, and
    // no Return line.
    EXPECT_EQ(text,
              "\n~~Function: ZE_ptable_free\n" + ztLine("Input Address:", "ZE_PTABLE table ADDR"));
    SgCoordRefFree(ref);
}

// A table locked to a thread that has ended: the next call finds the lock
// broken and resets the policy through the public call, which the trace
// shows nested in that call; the call itself goes through.
TEST(CallTraceWrappers, ABrokenPointTableLockIsResetInANestedCall) {
    CrOpenConnection open;
    ZE_COORDREF ref = nullptr;
    SgCoordRefCreate(&ref);
    SgCoordRefSetXY(ref, -1000, -1000, 1);
    ZE_ENVELOPE window = {0, 0, 100, 100};
    ZE_PTABLE table = nullptr;
    ASSERT_EQ(ZE_ptable_create(&window, ref, &table), 0);
    int set = -1;
    // The join ends the owning thread before the test goes on, which is what leaves the table
    // locked to a thread that is gone. It also makes it valid to read set afterwards.
    std::thread([&] { set = ZE_ptable_set_concurrency(table, ZE_ONE_THREAD_POLICY); }).join();
    ASSERT_EQ(set, 0);
    // Tracing starts only after the policy was set, so the one ZE_ptable_set_concurrency entry
    // that can be found below is the nested one.
    ZtTraceOn on;
    ZE_POINT pt = {5, 5};
    int rc = -1;
    const std::string text =
        on.written([&] { rc = ZE_ptable_add_point(table, &pt, nullptr, 1, 1); });
    EXPECT_EQ(rc, 0);
    const size_t outer = text.find("~~Function: ZE_ptable_add_point");
    const size_t inner = text.find("~~Function: ZE_ptable_set_concurrency");
    ASSERT_NE(outer, std::string::npos) << text;
    ASSERT_NE(inner, std::string::npos) << text;
    // The outer name comes first because a call writes its function line before it does its work.
    EXPECT_LT(outer, inner);
    // The search begins at the nested call's name, so the policy row must belong to that call or
    // come after it. Policy 0 is the value the reset passes.
    EXPECT_NE(text.find(ztLine("Input Value:", "LONG policy 0"), inner), std::string::npos) << text;
    // The reset table serves every thread again.
    std::thread([&] {
        // Snaps from a new thread to the point added above. The query is that same point (5, 5),
        // so the result 1 shows both that the point was stored and that no lock to the main thread
        // remains.
        ZE_SNAPPED_POINT s{};
        rc = ZE_ptable_snap(table, &pt, nullptr, 1, 1, &s, 0);
    }).join();
    EXPECT_EQ(rc, 1);
    ZE_ptable_free(table);
    SgCoordRefFree(ref);
}

TEST(CallTraceWrappers, ServerInformationCallsWriteTheirRows) {
    CrOpenConnection open;
    ZtTraceOn on;
    ZE_SERVERINFO info = nullptr;
    int rc = -1;
    std::string text = on.written([&] { rc = ZE_serverinfo_create(&info); });
    ASSERT_EQ(rc, 0);
    std::vector<std::string> lines = twArgumentLines(text);
    // Guards the indexing up to lines[3].
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1] + "\n", ztLine("Input Address:", "ZE_SERVERINFO svrInfo ADDR"));
    EXPECT_EQ(lines[2] + "\n", ztLine("Output Address:", "ZE_SERVERINFO svrInfo ADDR"));
    EXPECT_EQ(lines[3] + "\n", ztLine("Output Value:", "ZE_SERVERINFO svrInfo"));

    text = on.written([&] { rc = ZE_serverinfo_create(nullptr); });
    // With a null address nothing can be read back, so the exact text has the input row and the
    // Return line but no output rows.
    EXPECT_EQ(text, "\n~~Function: ZE_serverinfo_create\n" +
                        ztLine("Input Address:", "ZE_SERVERINFO svrInfo NULL") + twReturn(rc));

    // One row per parameter kind: the label, the printer's word.
    struct Case {
        // The calls capture info and grids by reference, so both must outlive the loop that runs
        // them.
        std::function<int()> call;
        std::string expected;
    };
    // Shared by the last two cases, which make the same call: one looks for the address row
    // written before it, the other for the value row written after it.
    LONG grids = 0;
    const std::vector<Case> cases = {
        {[&] { return ZE_serverinfo_set_maxconnections(info, 48); },
         ztLine("Input Value:", "LONG conns 48")},
        {[&] { return ZE_serverinfo_set_tcpkeepalive(info, 1); },
         ztLine("Input Value:", "BOOL tcpkeepalive TRUE")},
        {[&] { return ZE_serverinfo_set_tempdirW(info, u"/tmp/t"); },
         ztLine("Input Value:", "STRING tempdir '/tmp/t'")},
        {[&] { return ZE_serverinfo_get_maxgridsperfeat(info, &grids); },
         ztLine("Input Address:", "LONG maxGrids ADDR")},
        {[&] { return ZE_serverinfo_get_maxgridsperfeat(info, &grids); },
         ztLine("Output Value:", "LONG maxGirds ")},
    };
    // Each case must also show the record's address and the code the call really returned, whether
    // or not the call succeeded.
    for (const Case& c : cases) {
        int r = 0;
        text = on.written([&] { r = c.call(); });
        EXPECT_NE(text.find(ztLine("Input Address:", "ZE_SERVERINFO svrInfo ADDR")),
                  std::string::npos)
            << text;
        // The newline is cut from the expected row, which makes this a prefix match. The last case
        // needs it: its label ends where the value starts, so any grid count fits. It also means
        // "conns 48" would match a row reading 480.
        EXPECT_NE(text.find(c.expected.substr(0, c.expected.size() - 1)), std::string::npos)
            << text;
        EXPECT_NE(text.find(twReturn(r)), std::string::npos);
    }
    text = on.written([&] { ZE_serverinfo_free(info); });
    EXPECT_EQ(text, "\n~~Function: ZE_serverinfo_free\n" +
                        ztLine("Input Address:", "ZE_SERVERINFO svrInfo ADDR"));
}

TEST(CallTraceWrappers, XmlRecordCallsWriteTheirRows) {
    CrOpenConnection open;
    ZtTraceOn on;
    int rc = -1;
    ZE_XMLTAGINFO tag = nullptr;
    std::string text = on.written([&] { rc = ZE_xmltaginfo_create(&tag); });
    ASSERT_EQ(rc, 0);
    // A creation here writes two input rows, one for the address passed and one for *tag, and no
    // output rows.
    EXPECT_EQ(text, "\n~~Function: ZE_xmltaginfo_create\n" +
                        ztLine("Input Address:", "ZE_XMLTAGINFO tag ADDR") +
                        ztLine("Input Address:", "ZE_XMLTAGINFO *tag ADDR") + twReturn(0));
    text = on.written([&] { ZE_xmltaginfo_set_nameW(tag, u"title"); });
    // The newline in the pattern shows that the name ends there: the wide entry is traced without
    // its W.
    EXPECT_NE(text.find("~~Function: ZE_xmltaginfo_set_name\n"), std::string::npos);
    EXPECT_NE(text.find(ztLine("Input Value:", "STRING name 'title'")), std::string::npos);

    // Three tags, a null array: the count line alone.
    text = on.written([&] { ZE_xmltaginfo_free_array(3, nullptr); });
    // The count of 3 must not lead the trace to read elements through the null array.
    EXPECT_EQ(text, "\n~~Function: ZE_xmltaginfo_free_array\n" +
                        ztLine("Input Value:", "LONG num_tags 3") +
                        ztLine("Input Address:", "ZE_XMLTAGINFO tags NULL"));

    ZE_XMLINDEXINFO index = nullptr;
    ASSERT_EQ(ZE_xmlindexinfo_create(&index), 0);
    // The index gets exactly one tag, which fixes the count of 1 and the single tag record
    // expected below.
    ASSERT_EQ(ZE_xmlindexinfo_add_tag(index, tag), 0);
    LONG num = 0;
    ZE_XMLTAGINFO* tags = nullptr;
    text = on.written([&] { rc = ZE_xmlindexinfo_get_tags(index, &num, &tags); });
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(num, 1);
    std::vector<std::string> lines = twArgumentLines(text);
    // Seven lines: the function, three inputs, two outputs and the Return line. The tag's own
    // fields are indented and so are not counted.
    ASSERT_EQ(lines.size(), 7u) << text;
    EXPECT_EQ(lines[2] + "\n", ztLine("Input Address:", "LONG num_tags ADDR"));
    EXPECT_EQ(lines[3] + "\n", ztLine("Input Address:", "ZE_XMLTAGINFO tag_names ADDR"));
    EXPECT_EQ(lines[4] + "\n", ztLine("Output Value:", "LONG num_tags 1"));
    EXPECT_EQ(lines[5] + "\n", ztLine("Output Value:", "ZE_XMLTAGINFO tags"));
    // The returned array is released with the count that came with it; tag itself is freed
    // separately at the end.
    ZE_xmltaginfo_free_array(num, tags);
    // A null count: after the call only the Return line.
    text = on.written([&] { rc = ZE_xmlindexinfo_get_tags(index, nullptr, &tags); });
    lines = twArgumentLines(text);
    // The line just before Return is still the last input row, which proves that no output row was
    // written between them.
    EXPECT_EQ(lines.back() + "\n", twReturn(rc));
    EXPECT_EQ(lines[lines.size() - 2] + "\n",
              ztLine("Input Address:", "ZE_XMLTAGINFO tag_names ADDR"));

    // A document's bytes traced within its length.
    ZE_XMLDOCHANDLE doc = nullptr;
    ASSERT_EQ(ZE_xmldoc_create(&doc), 0);
    // "<a>xy</a>" is 3 + 2 + 4 = 9 bytes, the length passed below. The closing quote expected
    // right after "</a>" proves that TAIL was not traced.
    const char body[] = "<a>xy</a>TAIL";
    text = on.written([&] { rc = ZE_xmldoc_set_text(doc, 9, body); });
    ASSERT_EQ(rc, 0);
    EXPECT_NE(text.find(ztLine("Input Value:", "STRING text '<a>xy</a>'")), std::string::npos)
        << text;
    // Sixteen bytes hold the nine of the document and a terminator.
    char back[16] = {};
    text = on.written([&] { rc = ZE_xmldoc_get_text(doc, back); });
    EXPECT_NE(text.find(ztLine("Output Value:", "STRING text '<a>xy</a>'")), std::string::npos)
        << text;

    ZE_XMLCOLUMNINFO column = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&column), 0);
    text = on.written([&] { rc = ZE_xmlcolumninfo_is_in_alter_index_mode(column); });
    lines = twArgumentLines(text);
    // (the record's index is its printer's own address line)
    ASSERT_EQ(lines.size(), 6u) << text;
    EXPECT_EQ(lines[1] + "\n", ztLine("Input Address:", "ZE_XMLCOLUMNINFO xmlcolumn ADDR"));
    EXPECT_EQ(lines[2] + "\n", ztLine("Output Address:", "ZE_XMLCOLUMNINFO xmlcolumn ADDR"));
    EXPECT_EQ(lines[3] + "\n", ztLine("Output Value:", "ZE_XMLCOLUMNINFO xmlcolumn"));
    EXPECT_EQ(lines[4] + "\n", ztLine("Input Address:", "ZE_XMLINDEXINFO index NULL"));
    EXPECT_EQ(lines[5] + "\n", twReturn(rc));

    // The connection calls under their names.
    text = on.written([&] { ZE_xmlindex_update_text_indexW(nullptr, u"t", u"c"); });
    // One joined pattern checks the order of the rows as well as their content, and that a null
    // connection does not stop the arguments from being traced.
    EXPECT_NE(text.find("~~Function: ZE_xmlindex_update_text_index\n" +
                        ztLine("Input Address:", "ZE_CONNECTION handle NULL") +
                        ztLine("Input Value:", "STRING table 't'") +
                        ztLine("Input Value:", "STRING column 'c'")),
              std::string::npos)
        << text;
    text = on.written([&] { ZE_xmldoc_get_tag_conflicts(nullptr, doc, index, &num, &tags); });
    // Searches the whole text, so the tag row must be absent both before and after this call on a
    // null connection.
    EXPECT_EQ(text.find("STRUCT"), std::string::npos);
    // No tag line before the call.
    EXPECT_EQ(text.find("ZE_XMLTAGINFO tags"), std::string::npos) << text;
    ZE_xmlcolumninfo_free(column);
    ZE_xmldoc_free(doc);
    ZE_xmlindexinfo_free(index);
    ZE_xmltaginfo_free(tag);
}
