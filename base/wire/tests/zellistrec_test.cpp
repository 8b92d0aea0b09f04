/*
 * Lists the records of zellistrec.h and runs the calls that verify them. A test zeroes a record,
 * sets a few fields, lists it and looks for the expected lines, then changes the same record and
 * lists or verifies it again. Later steps therefore rely on values set earlier in the same test,
 * and moving a step can change what it proves. The verifying calls return 0 or one error code, and
 * records broken in two places show which check comes first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ZelListTestText.h"
#include "zelerror.h"
#include "zellistrec.h"
#include "zelshape.h"

namespace {

// Each line is searched for separately, so neither the order nor extra lines are checked, and a
// match may begin in the middle of a longer line. EXPECT does not stop at a failure, so one run
// reports all missing lines together with the full text.
void zlrExpectLines(const std::string& text, std::initializer_list<const char*> lines) {
    for (const char* line : lines)
        EXPECT_NE(text.find(line), std::string::npos) << "[" << line << "] in\n" << text;
}

} // namespace

TEST(ZelListRecords, Registrations) {
    ZE_REGINFO r = {};
    zlisttest::setField(r.owner, u"SCOTT");
    zlisttest::setField(r.table, u"PARCELS");
    zlisttest::setField(r.rowid_column, u"OBJECTID");
    r.id = 12;
    // These bits supply the row id type, the row lock and the list of dependent objects, so one
    // value feeds several lines of the listing.
    r.flags = 0x1 | 0x2 | 0x4 | 0x8 | 0x8000 | 0x20;
    r.minimum_id = 5;
    // 2 lists as SELECT and 8 as INSERT.
    r.privileges = 2 | 8;
    zlisttest::setField(r.view_name, u"PARCELS_MV");
    std::string t = zlisttest::listed([&](FILE* f) { ZE_list_registration_list(f, 1, &r, ""); });
    zlrExpectLines(t, {"Owner:            SCOTT\n", "TableName:        \"PARCELS\"\n",
                       "Registration ID:  12\n", "RowIdColumn:      \"OBJECTID\"\n",
                       "RowIdType:        ZEL Maintained \n", "Row Lock:         Enable \n",
                       "Minimum_ID:       5\n",
                       "Dependent_Obj:    Layer, Interior Editable Multiversion Table, "
                       "MultiVersion View\n",
                       "IMVViewName:      \"PARCELS_MV\"\n", "Privileges:       SELECT, INSERT\n"});
    EXPECT_EQ(t.back(), '\n');
    // 0x8 and 0x8000 were set before too, but were then listed as an interior editable table and
    // now, with the other bits changed, as IMV View. The words depend on the combination. The row
    // id type line goes away because its low bits are off.
    r.flags = 0x8 | 0x8000 | 0x10000 | 0x40 | 0x2000;
    t = zlisttest::listed([&](FILE* f) { ZE_list_registration_list(f, 1, &r, ""); });
    zlrExpectLines(t, {"Dependent_Obj:    Hybrid Table, IMV View, Image, XML\n"});
    EXPECT_EQ(t.find("RowIdType"), std::string::npos);
    // view_name still holds its text, yet the IMVViewName line is gone: the flags decide whether
    // it is printed, not the field.
    r.flags = 0;
    t = zlisttest::listed([&](FILE* f) { ZE_list_registration_list(f, 1, &r, ""); });
    zlrExpectLines(t, {"Dependent_Obj:    None\n"});
    EXPECT_EQ(t.find("IMVViewName"), std::string::npos);

    EXPECT_EQ(ZES_verify_registration(&r), 0);
    // With flag 1 set, an empty row id column is refused with ZE_ATTR_NOEXIST.
    r.flags = 1;
    r.rowid_column[0] = 0;
    EXPECT_EQ(ZES_verify_registration(&r), ZE_ATTR_NOEXIST);
    // The row id column is still empty here, so the table error shows that the table name is
    // checked first.
    r.table[0] = 0;
    EXPECT_EQ(ZES_verify_registration(&r), ZE_TABLE_NOEXIST);
    EXPECT_EQ(ZES_verify_registration(nullptr), ZE_INVALID_POINTER);
}

TEST(ZelListRecords, VersionsAndStates) {
    ZE_VERSIONINFO v = {};
    zlisttest::setField(v.name, u"DEFAULT");
    zlisttest::setField(v.owner, u"ZEL");
    v.id = 1;
    v.access = 2;
    // The number is above 4294967296 and needs more than 32 bits, so a listing that narrowed it
    // would fail.
    v.state_id = 5000000000LL;
    // The label Parent Version ID: fills its whole column, so the expected text has no blank
    // before -1.
    v.parent_id = -1;
    std::string t = zlisttest::listed([&](FILE* f) { ZE_list_version_list(f, 1, &v, "  "); });
    zlrExpectLines(t, {"  Name:           DEFAULT\n", "  Status:         Protected\n",
                       "  State ID:       5000000000\n", "  Parent Version ID:-1\n"});
    EXPECT_EQ(ZES_verify_version(&v), 0);
    // A negative state is refused, though the listing above printed its record without checking
    // it.
    v.state_id = -1;
    EXPECT_EQ(ZES_verify_version(&v), ZE_INVALID_STATEID);
    // The state is still -1, so the name error shows that the name is checked before the state.
    v.name[0] = 0;
    EXPECT_EQ(ZES_verify_version(&v), ZE_INVALID_VERSION_NAME);

    // A lineage of 0, 7 and 5000000000, packed as the engine packs it.
    unsigned char ids[32], block[40];
    // Each encoding call returns the place behind the bytes it wrote. After the loop p - ids is
    // therefore the packed size of all three numbers.
    unsigned char* p = ids;
    for (ZE_INT64 id : {ZE_INT64(0), ZE_INT64(7), ZE_INT64(5000000000LL)})
        p = ZES_encode_varINT64(id, p);
    // The block starts with the size in bytes of what follows, itself packed, and then come the
    // ids. The size has to be known first, so the ids are built in their own array and copied
    // behind it.
    unsigned char* q = ZES_encode_varLONG(static_cast<LONG>(p - ids), block);
    std::memcpy(q, ids, static_cast<size_t>(p - ids));
    ZE_STATEINFO s = {};
    s.state_id = 8;
    // A closing time other than 0 makes the state Closed and adds the ClosingTime line. With 0, as
    // set further down, it reads Open and the line is left out.
    s.closing_time = 100;
    s.lineage_length = 3;
    // The record only points at the block, which has to live through the listings below.
    s.lineage = block;
    t = zlisttest::listed([&](FILE* f) { ZE_list_state_list(f, 1, &s, ""); });
    zlrExpectLines(t, {"State ID:       8\n", "Status:         Closed\n", "ClosingTime:",
                       "LineageLength:  3\n", "Lineage:        0, 7, 5000000000\n"});
    // A count that promises more than the block holds stops at its end.
    s.lineage_length = 9;
    t = zlisttest::listed([&](FILE* f) { ZE_list_state_list(f, 1, &s, ""); });
    zlrExpectLines(t, {"Lineage:        0, 7, 5000000000\n"});
    // The count is still 9, but a null lineage prints <null> and nothing is read.
    s.lineage = nullptr;
    s.closing_time = 0;
    t = zlisttest::listed([&](FILE* f) { ZE_list_state_list(f, 1, &s, ""); });
    zlrExpectLines(t, {"Status:         Open\n", "Lineage:        <null>\n"});
    EXPECT_EQ(t.find("ClosingTime"), std::string::npos);

    ZE_STATECOMPRESSINFO c = {};
    c.engine_id = 3;
    c.server_id = 4444;
    c.start_count = 100;
    c.end_count = 10;
    zlisttest::setField(c.status, u"SUCCESS");
    t = zlisttest::listed([&](FILE* f) { ZE_list_statecompressinfo(f, &c, ""); });
    zlrExpectLines(t, {"SERVER_ID:      4444\n", "DirectConnect:  No \n", "Start_StateCnt: 100\n",
                       "Start_StateCnt: 10\n", "CompressStatus: SUCCESS\n", "CompressStart:  \n"});
}

TEST(ZelListRecords, LocksAndInstances) {
    ZE_LAYER_LOCKS l = {};
    zlisttest::setField(l.user, u"ann");
    l.lock_type = 2;
    l.envelope = {0, 0, 1, 1};
    std::string t = zlisttest::listed([&](FILE* f) { ZE_list_layer_locks_list(f, 1, &l, ""); });
    // The full text is compared here. The envelope is indented two blanks deeper than its heading.
    EXPECT_EQ(t, "User Name:  ann\nLock Type:  2\nLock Envelope:\n"
                 "  MinX:         0.00000, MaxX:         1.00000\n"
                 "  MinY:         0.00000, MaxY:         1.00000\n");
    ZE_OBJECTLOCKINFO o = {};
    // A known application number is listed as a name with the number in brackets behind it.
    o.application = 1001;
    t = zlisttest::listed([&](FILE* f) { ZE_list_object_lock_list(f, 1, &o, ""); });
    zlrExpectLines(t, {"Application:   Velstore (1001)\n"});
    ZE_INSTANCE_VERSION_LOCK vl = {77, 3, 1};
    EXPECT_EQ(
        zlisttest::listed([&](FILE* f) { ZE_list_instance_version_lock_list(f, 1, &vl, "\t"); }),
        "\tTarnex process id: 77\n\tVersion ID: 3\n\tLock Mode:  1\n");
    ZE_INSTANCE_USER u = {};
    u.pid = 9;
    u.xdr_needed = 1;
    zlisttest::setField(u.user_name, u"bob");
    // Lines below the first may carry the indent twice, as "--Xdr Needed" does. The search for
    // "-User Name" does not tell one dash from two, since it also matches inside "--User Name".
    t = zlisttest::listed([&](FILE* f) { ZE_list_instance_user_list(f, 1, &u, "-"); });
    zlrExpectLines(
        t, {"-Server Task process id: 9\n", "--Xdr Needed: TRUE\n", "-User Name:  \"bob\"\n"});
    ZE_INSTANCEINFO in = {};
    in.id = 1;
    zlisttest::setField(in.name, u"zel_inst");
    t = zlisttest::listed([&](FILE* f) { ZE_list_instance_list(f, 1, &in, ""); });
    zlrExpectLines(t, {"Instance Id:    1\n", "Instance Name:         zel_inst\n"});
    ZE_INSTANCE_STATUS st = {};
    st.release.release = 92011;
    st.connections = 4;
    t = zlisttest::listed([&](FILE* f) { ZE_list_instance_status(f, &st, ""); });
    zlrExpectLines(t, {"Number of current connections: 4\n"});
}

TEST(ZelListRecords, Statistics) {
    ZE_LAYER_STATS ls = {};
    // The statistics are arrays read by position: counts[0] is printed as the layer id, counts[10]
    // as the total of features and measures[6] as the average length. Moving an entry would change
    // its label.
    ls.counts[0] = 3;
    ls.counts[10] = 42;
    ls.measures[6] = 12.5;
    std::string t = zlisttest::listed([&](FILE* f) { ZE_list_layer_stats(f, &ls, ""); });
    zlrExpectLines(t, {"Layer ID:           3\n", "# Total Features:   42\n",
                       "Avg. Length:               12.50000\n", "Layer Envelope:\n"});
    ZE_SI_STATS si = {};
    zlisttest::setField(si.table, u"ROADS");
    // Only this many levels are reported, so Level 2 must not appear.
    si.grids = 1;
    LONG* v = si.levels[0].values;
    v[0] = 200; // features
    v[1] = 300; // index records
    // The eight groups run from 25 to 200 in steps of 25. The last equals the 200 features and so
    // gives 100 percent.
    for (int g = 0; g < 8; ++g)
        v[2 + g] = 25 * (g + 1);
    v[10] = 9;   // most features per grid
    v[11] = 50;  // grid cells
    v[12] = 150; // inside one cell
    t = zlisttest::listed([&](FILE* f) { ZE_list_si_stats(f, &si, ""); });
    zlrExpectLines(t, {"nSpIdxGrids:  1\n", "Level:        1\n", "  IndexRecords: 300\n",
                       "  GroupCounts:      25    50    75   100   125   150   175   200\n"});
    // The grid sizes come from the caller and are not part of the statistics record.
    LFLOAT sizes[3] = {1000, 0, 0};
    // The figures are derived: 300 records / 200 features is 1.50, 300 / 50 cells is 6.00, and 150
    // / 200 is 75.00 percent. The group percentages are cut, not rounded: 75 / 200 is 37.5 and
    // prints as 37%.
    t = zlisttest::listed([&](FILE* f) { ZE_report_si_stats(f, &si, sizes, ""); });
    zlrExpectLines(t, {"Level 1,   Grid Size 1000\n", "Grid Records:           300    \n",
                       "Grids/Feature Ratio:     1.50\n", "Avg. Features per Grid:  6.00\n",
                       "% of Features Wholly Inside 1 Grid: 75.00\n",
                       "Features:     25     50     75    100    125    150    175    200 \n",
                       "% Total:      12%    25%    37%    50%    62%    75%    87%   100% \n"});
    EXPECT_EQ(t.find("Level 2"), std::string::npos);
    // The feature count is the divisor of the ratio, so 0 needs its own answer.
    si.levels[0].values[0] = 0; // no features: the ratios print 0
    t = zlisttest::listed([&](FILE* f) { ZE_report_si_stats(f, &si, sizes, ""); });
    zlrExpectLines(t, {"Grids/Feature Ratio:     0.00\n"});

    ZE_RASTERINFO r = {};
    r.raster_id = 4;
    r.column_id = 2;
    zlisttest::setField(r.description, u"scan");
    // One raster already ends with an empty line, whereas the band listing puts one only between
    // records.
    EXPECT_EQ(zlisttest::listed([&](FILE* f) { ZE_list_raster(f, &r, ""); }),
              "Raster ID:        4\nRasterColumn ID:  2\nDescription:      \"scan\"\n\n");
    EXPECT_EQ(ZES_verify_raster(&r), 0);
    r.column_id = 0;
    EXPECT_EQ(ZES_verify_raster(&r), ZE_RASTERCOLUMN_OUT_OF_RANGE);
    // column_id is 0 as well by now; the raster error shows that raster_id is checked first.
    r.raster_id = 0;
    EXPECT_EQ(ZES_verify_raster(&r), ZE_RASTER_OUT_OF_RANGE);
}

TEST(ZelListRecords, SpatialReferencesAndRasterColumns) {
    ZE_SPATIALREFINFO s = {};
    s.srid = 4;
    zlisttest::setField(s.description, u"WGS 84");
    zlisttest::setField(s.auth_name, u"EPSG");
    s.auth_srid = 4326;
    // This one reference is used by the spatial reference record and later by the raster column
    // record. Neither frees it, so the test does so once at the end.
    SgCoordRefCreate(&s.coordref);
    SgCoordRefSetXY(s.coordref, -400, -400, 1e9);
    std::string t = zlisttest::listed([&](FILE* f) { ZE_list_spatialref_list(f, 1, &s, ""); });
    zlrExpectLines(t, {"Spatial Ref ID:        4\n", "Description:           WGS 84\n",
                       "Authority Name:        \"EPSG\"\n", "Authority SRID:        4326\n",
                       "CoordRef:\n", "  XY False Origin:       -400.0, -400.0\n"});

    ZE_RASCOLINFO c = {};
    c.id = 7;
    zlisttest::setField(c.table, u"SCANS");
    zlisttest::setField(c.column, u"RASTER");
    // The mask is printed as eight hexadecimal digits with an x behind them, 00000012x.
    c.mask = 0x12;
    c.privileges = 2;
    // No reference has been set in this record yet. The CoordRef heading is printed all the same,
    // and the verifying call below accepts the null handle.
    t = zlisttest::listed([&](FILE* f) { ZE_list_rastercolumn_list(f, 1, &c, ""); });
    zlrExpectLines(t, {"RasterColumn ID:  7\n", "TableName:        SCANS\n",
                       "RasterColumnName: \"RASTER\"\n", "RasterColumnMask: 00000012x\n",
                       "Privileges:       SELECT\n", "CoordRef:\n"});
    EXPECT_EQ(t.substr(t.size() - 2), "\n\n");
    EXPECT_EQ(ZES_verify_rastercolumn(&c), 0);
    c.coordref = s.coordref;
    EXPECT_EQ(ZES_verify_rastercolumn(&c), 0);
    c.column[0] = 0;
    EXPECT_EQ(ZES_verify_rastercolumn(&c), ZE_ATTR_NOEXIST);
    // The column name is empty too, so the result shows that the table is checked before the
    // column.
    c.table[0] = 0;
    EXPECT_EQ(ZES_verify_rastercolumn(&c), ZE_TABLE_NOEXIST);
    SgCoordRefFree(s.coordref);
}

TEST(ZelListRecords, RasterConstraint) {
    LONG bands[2] = {1, 3};
    // The values go by position. 10, 20, 30 and 40 are the minimum column, minimum row, maximum
    // column and maximum row, and the count before bands says how many numbers are read from it.
    ZE_RASCONSTRAINT c = {{'F', 't', 'R', 0}, 2, 2, bands, 1, 10, 20, 30, 40, 1};
    std::string t = zlisttest::listed([&](FILE* f) { ZE_list_rasconstraint(f, &c, ""); });
    // Only the first band number has a label; the next one stands on its own line, aligned below
    // it.
    EXPECT_EQ(t, "Level of Detail:  2\nNumber of Bands:  2\nBand Number:      1\n"
                 "                  3\nMin Column:       10\nMin Row:          20\n"
                 "Max Column:       30\nMax Row:          40\nInterleave:       1\n");
}
