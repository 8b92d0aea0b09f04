// The client's raster band, raster column and raster calls against a
// crafted peer: what each call sends, what it refuses before sending
// anything, the band objects an alteration sends, raster column lists
// handed out whole or not at all, and the warning of a server that keeps no
// cluster tolerances.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AllocWalk.h"
#include "SchemaPeerConn.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zelrasterapi.h"
#include "zelrecords_io.h"

namespace {

// Owns one band description, and the destructor releases whatever a test attaches to it, such as a
// colour map, metadata or statistics. The defaults are band 6 of column 4 in raster 9. The
// expected wire values and the mismatch cases below are built on those three numbers, so changing
// one here changes them all.
struct RaBand {
    ZE_RASBANDINFO b;
    RaBand() {
        ZES_initialize_rasbandinfo(&b);
        b.values[ZE_RASBAND_ID] = 6;
        // The high half of the word carries the pixel type. The refusal of bin function 2 on
        // 16-bit pixels depends on this value, so another type could turn that case into an
        // accepted one.
        b.values[ZE_RASBAND_TYPES] = static_cast<LONG>(128u << 16);
        b.column_id = 4;
        b.raster_id = 9;
    }
    ~RaBand() { ZES_rasbandinfo_release(&b); }
};

// An id of 0 stands for a raster that has no id yet, which is allowed on create; a column of 0 is
// refused.
ZE_RASTERINFO raRaster(LONG column, LONG id) {
    ZE_RASTERINFO r;
    ZES_initialize_rasterinfo(&r);
    r.column_id = column;
    r.raster_id = id;
    return r;
}

std::u16string raText(PeerConn& p) {
    return p.text();
}

// Takes the next long off the server's end of the pair. Each read consumes its bytes, so the
// checks have to run in the order the client wrote the fields.
LONG raLong(PeerConn& p) {
    // A marker that no test expects, so a failed read also shows up in the comparison that follows
    // instead of passing as a plausible 0.
    LONG v = -12345;
    EXPECT_EQ(CH_read_long(p.pair.server, &v), 0);
    return v;
}

ZE_RASCOLINFO raColumn(const char16_t* table = u"PHOTOS", LONG id = 4) {
    ZE_RASCOLINFO c;
    ZES_initialize_rascolinfo(&c);
    c.id = id;
    // copy() writes no terminator, so the name ends correctly only because the initializer has
    // prepared the array beforehand. The caps of 159 and 31 characters bound what is written.
    std::u16string(table).copy(c.table, 159);
    std::u16string(u"IMAGE").copy(c.column, 31);
    return c;
}

} // namespace

// Each case pairs a client call with the opcode and the fields expected at the server's end. The
// fields are read back one by one in wire order, and the closing idle check catches anything sent
// beyond them.
TEST(RasterAdminPeer, EachCallSendsItsArguments) {
    // The longest names that are accepted. RefusalsSendNothing uses 226 and 32, one more of each,
    // so the two tests together fix both sides of the limit.
    const std::u16string t225(225, u't'), c31(31, u'c');
    struct Case {
        const char* what;
        std::function<int(PeerConn&)> call;
        LONG opcode;
        std::function<void(PeerConn&)> check;
    };
    // The lambdas capture these objects by reference, so they must outlive the loop, and a case
    // that alters one has to put it back for the others.
    RaBand band;
    ZE_RASTERINFO raster = raRaster(4, 9);
    ZE_RASTERINFO fresh = raRaster(4, 0);
    const std::vector<Case> cases = {
        {"delete",
         [&](PeerConn& p) { return ZE_rastercolumn_deleteW(p.c, t225.c_str(), c31.c_str()); },
         ZEL_CMD_RasterColumnDelete,
         [&](PeerConn& p) {
             EXPECT_EQ(raText(p), t225);
             EXPECT_EQ(raText(p), c31);
             // Delete and truncate share one opcode and differ only in this last long: 1 also
             // removes the column, 0 is the truncate form.
             EXPECT_EQ(raLong(p), 1);
         }},
        {"truncate",
         [](PeerConn& p) { return ZE_rastercolumn_truncateW(p.c, u"PHOTOS", u"IMAGE"); },
         ZEL_CMD_RasterColumnDelete,
         [](PeerConn& p) {
             EXPECT_EQ(raText(p), u"PHOTOS");
             EXPECT_EQ(raText(p), u"IMAGE");
             EXPECT_EQ(raLong(p), 0);
         }},
        {"narrow delete",
         [](PeerConn& p) { return ZE_rastercolumn_delete(p.c, "PHOTOS", "IMAGE"); },
         ZEL_CMD_RasterColumnDelete,
         [](PeerConn& p) {
             // The narrow entry point has to produce the same wide text on the wire as the wide
             // one.
             EXPECT_EQ(raText(p), u"PHOTOS");
             EXPECT_EQ(raText(p), u"IMAGE");
             EXPECT_EQ(raLong(p), 1);
         }},
        {"grant",
         [](PeerConn& p) {
             return ZE_rastercolumn_grant_access(p.c, "PHOTOS", "IMAGE", 6, 1, "ANNA");
         },
         ZEL_CMD_RasterColumnGrantAccess,
         [](PeerConn& p) {
             EXPECT_EQ(raText(p), u"PHOTOS");
             EXPECT_EQ(raText(p), u"IMAGE");
             // Both numbers go ahead of the user name, in the order of the arguments. Revoke has
             // just one number in this place.
             EXPECT_EQ(raLong(p), 6);
             EXPECT_EQ(raLong(p), 1);
             EXPECT_EQ(raText(p), u"ANNA");
         }},
        {"revoke",
         [](PeerConn& p) {
             return ZE_rastercolumn_revoke_accessW(p.c, u"PHOTOS", u"IMAGE", 2, u"ANNA");
         },
         ZEL_CMD_RasterColumnRevokeAccess,
         [](PeerConn& p) {
             EXPECT_EQ(raText(p), u"PHOTOS");
             EXPECT_EQ(raText(p), u"IMAGE");
             EXPECT_EQ(raLong(p), 2);
             EXPECT_EQ(raText(p), u"ANNA");
         }},
        {"band delete", [&](PeerConn& p) { return ZE_rasterband_delete(p.c, &band.b); },
         ZEL_CMD_RasterBandDelete,
         [](PeerConn& p) {
             // Column and band id identify the band. Its raster id 9 is not sent, and the idle
             // check would notice if it were.
             EXPECT_EQ(raLong(p), 4);
             EXPECT_EQ(raLong(p), 6);
         }},
        {"raster delete", [&](PeerConn& p) { return ZE_raster_delete(p.c, &raster); },
         ZEL_CMD_RasterDelete,
         [](PeerConn& p) {
             EXPECT_EQ(raLong(p), 4);
             EXPECT_EQ(raLong(p), 9);
         }},
        {"add band", [&](PeerConn& p) { return ZE_raster_add_band(p.c, &raster, &band.b); },
         ZEL_CMD_RasterAddBand,
         [](PeerConn& p) {
             // The order is column, band, raster, although the call takes the raster before the
             // band.
             EXPECT_EQ(raLong(p), 4);
             EXPECT_EQ(raLong(p), 6);
             EXPECT_EQ(raLong(p), 9);
         }},
        {"drop a band of no raster",
         [&](PeerConn& p) {
             // A band with raster id 0 passes the check against the raster given. The 9 expected
             // on the wire must then come from the raster argument, since the band holds 0 during
             // the call. The old id is restored because the band is shared between cases.
             band.b.raster_id = 0;
             const int rc = ZE_raster_drop_band(p.c, &raster, &band.b);
             band.b.raster_id = 9;
             return rc;
         },
         ZEL_CMD_RasterDropBand,
         [](PeerConn& p) {
             EXPECT_EQ(raLong(p), 4);
             EXPECT_EQ(raLong(p), 6);
             EXPECT_EQ(raLong(p), 9);
         }},
        {"band list",
         [](PeerConn& p) {
             ZE_RASBANDINFO** l = nullptr;
             LONG n = 0;
             return ZE_rasterband_get_info_list(p.c, 4, &l, &n);
         },
         ZEL_CMD_RasterBandGetList,
         [](PeerConn& p) {
             // The caller passes only the column; the client adds the -1 itself.
             EXPECT_EQ(raLong(p), 4);
             EXPECT_EQ(raLong(p), -1);
         }},
        {"raster create without id",
         [&](PeerConn& p) {
             LONG id = 0;
             return ZE_raster_create(p.c, &fresh, &id);
         },
         ZEL_CMD_RasterCreate,
         [](PeerConn& p) {
             // Create sends a whole raster record instead of single longs, so it is read back with
             // the record reader. The id of 0 must arrive as it is, without being refused or
             // replaced.
             ZE_RASTERINFO got;
             ZES_initialize_rasterinfo(&got);
             EXPECT_EQ(CH_read_raster(p.pair.server, &got), 0);
             EXPECT_EQ(got.column_id, 4);
             EXPECT_EQ(got.raster_id, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeerConn p;
        // The reply is queued before the call is made, which lets one thread play both ends. This
        // first long is the status. A call that expects no result leaves the second long unread,
        // which does no harm because every case has its own connection.
        CH_write_long(p.pair.server, 0);
        // Answers that carry a result: the band list's count, the new id.
        CH_write_long(p.pair.server, 0);
        CH_flush(p.pair.server);
        EXPECT_EQ(c.call(p), 0);
        // The opcode comes first on the wire and must be taken off before the check function reads
        // the arguments.
        EXPECT_EQ(p.command(), c.opcode);
        c.check(p);
        EXPECT_TRUE(p.pair.serverIdle());
    }
}

// No reply is queued here, so the expected code has to come from the client's own checks. The idle
// check afterwards shows that not even an opcode went out.
TEST(RasterAdminPeer, RefusalsSendNothing) {
    const std::u16string t226(226, u't'), c32(32, u'c');
    RaBand band;
    ZE_RASTERINFO raster = raRaster(4, 9);
    // Each of these two differs from the band in one id only: column 5 against 4, raster 10
    // against 9. That way each case reaches one particular mismatch and its own error code.
    ZE_RASTERINFO other_column = raRaster(5, 9);
    ZE_RASTERINFO other_raster = raRaster(4, 10);
    ZE_RASTERINFO no_column = raRaster(0, 0);
    LONG id = 0;
    ZE_RASCOLINFO column = raColumn();
    ZE_RASCOLINFO nameless = raColumn(u"");
    struct Case {
        const char* what;
        std::function<int(PeerConn&)> call;
        int code;
    } cases[] = {
        {"table of 226",
         [&](PeerConn& p) { return ZE_rastercolumn_deleteW(p.c, t226.c_str(), u"c"); },
         ZE_INVALID_PARAM_VALUE},
        {"column of 32",
         [&](PeerConn& p) { return ZE_rastercolumn_truncateW(p.c, u"t", c32.c_str()); },
         ZE_INVALID_PARAM_VALUE},
        {"null table", [](PeerConn& p) { return ZE_rastercolumn_deleteW(p.c, nullptr, u"c"); },
         ZE_INVALID_POINTER},
        {"narrow table of 226",
         [](PeerConn& p) {
             return ZE_rastercolumn_delete(p.c, std::string(226, 't').c_str(), "c");
         },
         ZE_INVALID_PARAM_VALUE},
        {"empty user",
         [](PeerConn& p) { return ZE_rastercolumn_grant_accessW(p.c, u"t", u"c", 2, 0, u""); },
         ZE_INVALID_PARAM_VALUE},
        {"user of 32",
         [&](PeerConn& p) {
             // The 32-character string made for the column case serves here as well, as a user
             // name of 32 is also one too long.
             return ZE_rastercolumn_revoke_accessW(p.c, u"t", u"c", 2, c32.c_str());
         },
         ZE_INVALID_PARAM_VALUE},
        {"column without table",
         [&](PeerConn& p) { return ZE_rastercolumn_create(p.c, &nameless); }, ZE_TABLE_NOEXIST},
        {"altered column without table",
         [&](PeerConn& p) { return ZE_rastercolumn_alter(p.c, &nameless); }, ZE_TABLE_NOEXIST},
        {"column of id 0",
         [&](PeerConn& p) { return ZE_rastercolumn_get_info_by_id(p.c, 0, &column); },
         ZE_RASTERCOLUMN_OUT_OF_RANGE},
        {"raster of no column", [&](PeerConn& p) { return ZE_raster_create(p.c, &no_column, &id); },
         ZE_RASTERCOLUMN_OUT_OF_RANGE},
        {"raster create without id out",
         [&](PeerConn& p) { return ZE_raster_create(p.c, &raster, nullptr); }, ZE_INVALID_POINTER},
        {"add a band of another column",
         [&](PeerConn& p) { return ZE_raster_add_band(p.c, &other_column, &band.b); },
         ZE_RASTERCOLUMN_OUT_OF_RANGE},
        {"drop a band of another raster",
         [&](PeerConn& p) { return ZE_raster_drop_band(p.c, &other_raster, &band.b); },
         ZE_RASTER_OUT_OF_RANGE},
        {"band of column 0",
         [&](PeerConn& p) { return ZE_rasterband_get_info_by_id(p.c, 0, 6, &band.b); },
         ZE_RASTERCOLUMN_OUT_OF_RANGE},
        {"band of id 0",
         [&](PeerConn& p) { return ZE_rasterband_get_info_by_id(p.c, 4, 0, &band.b); },
         ZE_RASTERBAND_OUT_OF_RANGE},
        {"band list of column 0",
         [](PeerConn& p) {
             ZE_RASBANDINFO** l = nullptr;
             LONG n = 0;
             return ZE_rasterband_get_info_list(p.c, 0, &l, &n);
         },
         ZE_RASTERCOLUMN_OUT_OF_RANGE},
        {"band create without id out",
         [&](PeerConn& p) { return ZE_rasterband_create(p.c, &band.b, nullptr); },
         ZE_INVALID_POINTER},
        {"bin function 2 on 16-bit pixels",
         [&](PeerConn& p) {
             // The setter accepts function 2 and returns 0; the conflict with the pixel type is
             // reported only when the band is about to be sent.
             EXPECT_EQ(ZE_rasbandinfo_set_bin_function(&band.b, 2, 0, nullptr), 0);
             return ZE_rasterband_alter(p.c, &band.b);
         },
         ZE_RASTERBAND_INVALID_BIN_FUNCTION},
        {"a colour map removed while held",
         [&](PeerConn& p) {
             // The band is shared and still holds function 2 from the case before. It goes back to
             // 0 so that the refusal seen here is about the colour map.
             EXPECT_EQ(ZE_rasbandinfo_set_bin_function(&band.b, 0, 0, nullptr), 0);
             EXPECT_EQ(ZE_rasbandinfo_set_colormap(&band.b, 1, 0, 1, "abc"), 0);
             // Attaching a map and then clearing it both succeed as single steps. The alteration
             // is what rejects the resulting state, again before anything is sent.
             EXPECT_EQ(ZE_rasbandinfo_set_colormap(&band.b, 0, 0, 0, nullptr), 0);
             return ZE_rasterband_alter(p.c, &band.b);
         },
         ZE_RASBANDINFO_NOT_INIT},
        {"no connection", [&](PeerConn&) { return ZE_rasterband_delete(nullptr, &band.b); },
         ZE_INVALID_CONNECTION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PeerConn p;
        EXPECT_EQ(c.call(p), c.code);
        EXPECT_TRUE(p.pair.serverIdle());
    }
}

// Two alterations of one band, against a current and an older server. The first carries a colour
// map, metadata and a histogram and is refused by the server; the second carries only a bin
// function with its table.
TEST(RasterAdminPeer, AnAlterationSendsWhatChanged) {
    struct {
        const char* what;
        LONG release;
        // Tells whether the statistics and metadata blobs are expected after the colour map. For
        // the older release the request must end with the colour map.
        bool newer;
    } releases[] = {{"current", 92011, true}, {"older", 89000, false}};
    for (const auto& r : releases) {
        SCOPED_TRACE(r.what);
        PeerConn p(r.release);
        RaBand band;
        const LFLOAT table[2] = {1.5, 2.5};
        const LFLOAT histogram[3] = {7, 8, 9};
        ASSERT_EQ(ZE_rasbandinfo_set_colormap(&band.b, 1, 0, 1, "abc"), 0);
        ASSERT_EQ(ZE_rasbandinfo_set_vlb_metadata(&band.b, "md", 2), 0);
        // Statistics values with a histogram: their blob travels.
        ASSERT_EQ(ZES_rasbandinfo_set_stats_histogram(&band.b, 3, 3, nullptr, histogram), 0);
        // A server error has to come back as the call's result unchanged. The request is still
        // sent in full, so its contents can be read afterwards.
        CH_write_long(p.pair.server, -226);
        CH_flush(p.pair.server);
        EXPECT_EQ(ZE_rasterband_alter(p.c, &band.b), -226);
        EXPECT_EQ(p.command(), ZEL_CMD_RasterBandAlter);
        ZE_RASBANDINFO sent;
        ZES_initialize_rasbandinfo(&sent);
        ASSERT_EQ(CH_read_rasterband(p.pair.server, &sent), 0);
        EXPECT_EQ(sent.values[ZE_RASBAND_ID], 6);
        // The mask is 22, three bits for the three things attached above. It is expected to be the
        // same for both releases, even though the older one gets fewer blobs.
        EXPECT_EQ(raLong(p), 0x2 | 0x4 | 0x10);
        // 16 bytes of header and the three bytes of "abc" make 19, which is why the text is looked
        // for at offset 16.
        EXPECT_EQ(raLong(p), 19); // the colour map blob
        unsigned char bytes[128];
        ASSERT_EQ(CH_read_block(p.pair.server, bytes, 19), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes) + 16, 3), "abc");
        if (r.newer) {
            // Each blob is preceded by its length. Here 24 of the 68 bytes are the histogram,
            // three values of 8 bytes each.
            EXPECT_EQ(raLong(p), 44 + 24); // statistics
            ASSERT_EQ(CH_read_block(p.pair.server, bytes, 44 + 24), 0);
            // 5 bytes of header and the 2 bytes of "md".
            EXPECT_EQ(raLong(p), 7); // metadata
            ASSERT_EQ(CH_read_block(p.pair.server, bytes, 7), 0);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes) + 5, 2), "md");
        }
        EXPECT_TRUE(p.pair.serverIdle());

        // A new bin function goes as its function, count and table.
        ASSERT_EQ(ZE_rasbandinfo_set_bin_function(&band.b, 5, 3, table), 0);
        // Replaces whatever mask the refused alteration and the setters left behind, so that this
        // request carries statistics alone and no colour map or metadata.
        band.b.update_mask = ZE_RASBAND_UPDATE_STATS;
        CH_write_long(p.pair.server, 0);
        CH_flush(p.pair.server);
        EXPECT_EQ(ZE_rasterband_alter(p.c, &band.b), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_RasterBandAlter);
        ASSERT_EQ(CH_read_rasterband(p.pair.server, &sent), 0);
        EXPECT_EQ(raLong(p), ZE_RASBAND_UPDATE_STATS);
        // These fields follow the mask directly and are the same for both releases, unlike the
        // blobs of the first request.
        EXPECT_EQ(raLong(p), 5);
        EXPECT_EQ(raLong(p), 3);
        LFLOAT got[2] = {};
        ASSERT_EQ(CH_read_lfloat_array(p.pair.server, got, 2), 0);
        EXPECT_EQ(got[1], 2.5);
        EXPECT_TRUE(p.pair.serverIdle());
    }
}

TEST(RasterAdminPeer, BandsComeBackBoundToTheConnection) {
    PeerConn p;
    RaBand sent;
    // Replies for two calls are queued together: status and band for the fetch, then status and
    // the new id 31 for the create. The calls below must keep that order, or one would read the
    // other's answer.
    CH_write_long(p.pair.server, 0);
    CH_write_rasterband(p.pair.server, &sent.b);
    CH_write_long(p.pair.server, 0);
    CH_write_long(p.pair.server, 31);
    CH_flush(p.pair.server);
    RaBand got;
    // The helper presets band id 6, the same id the reply carries. Clearing it makes sure that the
    // 6 checked later was really read from the reply.
    got.b.values[ZE_RASBAND_ID] = 0;
    // Gives the target an old colour map, so the test can see that a fetch drops what the object
    // held before instead of mixing it with the new band.
    ASSERT_EQ(ZE_rasbandinfo_set_colormap(&got.b, 1, 0, 1, "abc"), 0);
    EXPECT_EQ(ZE_rasterband_get_info_by_id(p.c, 4, 6, &got.b), 0);
    EXPECT_EQ(p.command(), ZEL_CMD_RasterBandGetById);
    EXPECT_EQ(raLong(p) * 10 + raLong(p), 46);
    EXPECT_EQ(got.b.values[ZE_RASBAND_ID], 6);
    // The binding matters later: a getter such as the one for the statistics minimum fetches its
    // data over the connection stored in the band.
    EXPECT_EQ(got.b.connection, p.c);
    EXPECT_EQ(got.b.colormap, nullptr);
    LONG id = 0;
    EXPECT_EQ(ZE_rasterband_create(p.c, &sent.b, &id), 0);
    EXPECT_EQ(id, 31);
}

// Runs the shared list cases, in which the announced count, the list's own count and the records
// actually sent may disagree. Either the full list comes out or none of it.
TEST(RasterAdminPeer, ColumnListsAreHandedOutWholeOrNotAtAll) {
    for (const PeerListCase& k : kPeerListCases) {
        SCOPED_TRACE(k.what);
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, k.count);
        // A negative list count means the reply stops after the first count, with neither a list
        // nor records behind it.
        if (k.listCount >= 0) {
            CH_write_long(p.pair.server, k.listCount);
            for (int i = 0; i < k.records; ++i) {
                // Ids run from 20 upwards, so the check below also proves that the records keep
                // their order.
                ZE_RASCOLINFO c = raColumn(u"PHOTOS", 20 + i);
                CH_write_rastercolumn(p.pair.server, &c);
            }
        }
        p.endReply();
        ZE_RASCOLINFO** list = nullptr;
        LONG n = -3;
        EXPECT_EQ(ZE_rastercolumn_get_info_list(p.c, &list, &n), k.code);
        EXPECT_EQ(p.command(), ZEL_CMD_RasterColumnGetList);
        // With no list the value of n is not looked at, and the case counts as 0 handed out.
        EXPECT_EQ(list != nullptr ? n : 0, k.handed);
        for (LONG i = 0; list != nullptr && i < n; ++i) {
            EXPECT_EQ(list[i]->id, 20 + i);
            EXPECT_EQ(ZES_rastercolumn_info_ok(list[i]), 0);
            EXPECT_EQ(std::u16string(list[i]->table), u"PHOTOS");
        }
        // Also reached after a refused list, so freeing has to accept a null list.
        ZE_rastercolumn_free_info_list(n, list);
    }
}

// The server answers 0 in both rounds, so the cluster tolerance warning must come from the client,
// which judges by the server's release. It is only a warning: the column is still sent whole and
// its reference arrives.
TEST(RasterAdminPeer, ColumnsTravelWithTheirCoordinateReferences) {
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    ASSERT_EQ(SgCoordRefSetXY(ref, -180, -90, 1000000), 0);
    // A tolerance is set explicitly because it is what the server of release 92006 cannot keep.
    ASSERT_EQ(SgCoordRefSetXYClusterTol(ref, 0.001), 0);
    struct {
        LONG release;
        int code;
    } cases[] = {{92006, ZE_NO_CLUSTER_TOLERANCE}, {92011, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        PeerConn p(c.release);
        ZE_RASCOLINFO* column = nullptr;
        ASSERT_EQ(ZE_rascolinfo_create(&column), 0);
        ASSERT_EQ(ZE_rascolinfo_set_raster_columnW(column, u"PHOTOS", u"IMAGE"), 0);
        // The column is freed at the end of each round, while the reference is used again in the
        // next and freed after the loop. Setting it must therefore leave ownership with the test.
        ASSERT_EQ(ZE_rascolinfo_set_coordref(column, ref), 0);
        CH_write_long(p.pair.server, 0);
        CH_flush(p.pair.server);
        EXPECT_EQ(ZE_rastercolumn_create(p.c, column), c.code);
        EXPECT_EQ(p.command(), ZEL_CMD_RasterColumnCreate);
        ZE_RASCOLINFO sent;
        ZES_initialize_rascolinfo(&sent);
        ASSERT_EQ(CH_read_rastercolumn(p.pair.server, &sent), 0);
        ASSERT_NE(sent.coordref, nullptr);
        LFLOAT fx = 0, fy = 0, units = 0;
        EXPECT_EQ(SgCoordRefGetXY(sent.coordref, &fx, &fy, &units), 0);
        EXPECT_EQ(units, 1000000);
        // The column described back carries its reference.
        CH_write_long(p.pair.server, 0);
        // The record just received is given an id and sent back as the server's answer, so the
        // reference makes the full round trip.
        sent.id = 12;
        CH_write_rastercolumn(p.pair.server, &sent);
        CH_flush(p.pair.server);
        ZE_RASCOLINFO* back = nullptr;
        ASSERT_EQ(ZE_rascolinfo_create(&back), 0);
        // Gives 0 for both releases: the warning belongs to create and alter, not to reading a
        // column.
        EXPECT_EQ(ZE_rastercolumn_get_info_by_nameW(p.c, u"PHOTOS", u"IMAGE", back), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_RasterColumnGetByName);
        EXPECT_EQ(raText(p), u"PHOTOS");
        EXPECT_EQ(raText(p), u"IMAGE");
        EXPECT_EQ(back->id, 12);
        ZE_COORDREF out = nullptr;
        // The getter fills a reference that the caller has created and must free; it does not hand
        // out the one inside the column.
        ASSERT_EQ(SgCoordRefCreate(&out), 0);
        EXPECT_EQ(ZE_rascolinfo_get_coordref(back, out), 0);
        EXPECT_EQ(SgCoordRefGetXY(out, &fx, &fy, &units), 0);
        EXPECT_EQ(fx, -180);
        SgCoordRefFree(out);
        // Reading the record created this reference, and the record itself lives on the stack, so
        // the reference is freed by hand.
        SgCoordRefFree(sent.coordref);
        ZE_rascolinfo_free(back);
        // An altered column travels with its reference the same way.
        CH_write_long(p.pair.server, 0);
        CH_flush(p.pair.server);
        EXPECT_EQ(ZE_rastercolumn_alter(p.c, column), c.code);
        EXPECT_EQ(p.command(), ZEL_CMD_RasterColumnAlter);
        ZE_RASCOLINFO altered;
        ZES_initialize_rascolinfo(&altered);
        ASSERT_EQ(CH_read_rastercolumn(p.pair.server, &altered), 0);
        ASSERT_NE(altered.coordref, nullptr);
        EXPECT_EQ(SgCoordRefGetXY(altered.coordref, &fx, &fy, &units), 0);
        EXPECT_EQ(units, 1000000);
        SgCoordRefFree(altered.coordref);
        ZE_rascolinfo_free(column);
    }
    SgCoordRefFree(ref);
}

// Every allocation of a list read failing in turn: the call fails cleanly
// with -13 (or -10 when the channel could not go on) and hands nothing out;
// without a failure it succeeds. A band object fetched the same way.
TEST(RasterAdminPeer, FailedAllocationsHandNothingOut) {
    RaBand band;
    // Plain copies are enough because the band has nothing attached, so there is no blob that
    // several copies would share.
    std::vector<ZE_RASBANDINFO> bands(3, band.b);
    const long band_allocations = zelWalkAllocations([&](long nth) {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, 3);
        CH_write_rasterband_list(p.pair.server, bands.data(), 3);
        p.endReply();
        ZE_RASBANDINFO** list = nullptr;
        LONG n = 0;
        ZelAllocRun run{};
        {
            // The failure is armed only around the client call. The connection and the queued
            // reply are built before it, so the nth allocation counted belongs to the call under
            // test, and fired() is read while the object still exists.
            ZesAllocFailure fail(nth);
            run.rc = ZE_rasterband_get_info_list(p.c, 4, &list, &n);
            run.fired = fail.fired();
        }
        if (run.rc != 0) {
            EXPECT_TRUE(run.rc == ZE_OUT_OF_CLMEM || run.rc == ZE_NET_FAILURE) << run.rc;
            EXPECT_EQ(list, nullptr);
        } else {
            EXPECT_EQ(n, 3);
            EXPECT_EQ(list[2]->values[ZE_RASBAND_ID], 6);
        }
        ZE_rasterband_free_info_list(n, list);
        return run;
    });
    // Without at least one allocation met, the walk would have proved nothing about failures.
    EXPECT_GE(band_allocations, 1);
    const long column_allocations = zelWalkAllocations([&](long nth) {
        PeerConn p;
        std::vector<ZE_RASCOLINFO> columns(2, raColumn());
        ZE_COORDREF ref = nullptr;
        EXPECT_EQ(SgCoordRefCreate(&ref), 0);
        EXPECT_EQ(SgCoordRefSetXY(ref, 0, 0, 1000), 0);
        // Only the second column gets a reference, so the list read has to cope with both kinds
        // and keep the reference with its own record.
        columns[1].coordref = ref;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, 2);
        CH_write_rastercolumn_list(p.pair.server, columns.data(), 2);
        p.endReply();
        // The reply has already been written, so the reference is no longer needed; the columns
        // only borrowed it.
        SgCoordRefFree(ref);
        ZE_RASCOLINFO** list = nullptr;
        LONG n = 0;
        ZelAllocRun run{};
        {
            ZesAllocFailure fail(nth);
            run.rc = ZE_rastercolumn_get_info_list(p.c, &list, &n);
            run.fired = fail.fired();
        }
        if (run.rc != 0) {
            EXPECT_NE(run.rc, 0);
        } else {
            EXPECT_EQ(n, 2);
            EXPECT_NE(list[1]->coordref, nullptr);
            EXPECT_EQ(list[0]->coordref, nullptr);
        }
        ZE_rastercolumn_free_info_list(n, list);
        return run;
    });
    EXPECT_GE(column_allocations, 1);
    // The blob is built once, outside the walk, so that its own allocations are not the ones made
    // to fail. The bytes are copied into a vector and the serializer's buffer is released at once.
    const std::vector<unsigned char> stats = [] {
        LFLOAT histogram[2] = {1, 2};
        ZE_RASBAND_STATS s{};
        s.bin_function = 1;
        s.num_bins = 2;
        s.histogram = histogram;
        unsigned char* blob = nullptr;
        LONG length = 0;
        EXPECT_EQ(ZES_rasterband_stats_serialize(&s, &blob, &length), 0);
        std::vector<unsigned char> out(blob, blob + length);
        ZES_free(blob);
        return out;
    }();
    zelWalkAllocations([&](long nth) {
        PeerConn p;
        RaBand server;
        // Despite its name this is the client's band object. The getter needs the connection to
        // fetch the statistics, and the flag below tells it that the server has some. Being
        // declared after the connection, the band is also destroyed before it.
        server.b.connection = p.c;
        server.b.values[ZE_RASBAND_FLAGS] = ZE_RASBAND_FLAG_STATS;
        CH_write_long(p.pair.server, 0);
        // The reply is a status, the blob's length and then the blob.
        CH_write_long(p.pair.server, static_cast<LONG>(stats.size()));
        CH_write_block(p.pair.server, stats.data(), static_cast<LONG>(stats.size()));
        p.endReply();
        // Starts at -1 because the minimum in the blob is 0, from the zero-initialized statistics.
        // A getter that succeeded without writing the value would be noticed.
        LFLOAT v = -1;
        ZelAllocRun run{};
        {
            ZesAllocFailure fail(nth);
            run.rc = ZE_rasbandinfo_get_stats_min(&server.b, &v);
            run.fired = fail.fired();
        }
        if (run.rc != 0)
            EXPECT_EQ(server.b.stats, nullptr);
        else
            EXPECT_EQ(v, 0);
        return run;
    });
}
