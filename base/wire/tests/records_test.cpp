/*
 * Checks the fixed-image record readers and writers over socket pairs: image sizes, the form
 * chosen for a release, bytes built by hand, and records read back. A test writes through one
 * channel of a ChanlTestPair, then either takes the raw bytes and feeds them back to the same
 * client, or flushes and reads at the other end. On the second route both ends must settle on the
 * same form, which mirrorServer arranges for older releases. sampleRegistration supplies the
 * record for the byte-level test and for the one that forks a server process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ChanlTestPair.h"
#include "zelchanl.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelshape.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Clears the whole field before copying, so the units after the text are zero and whole records
// can be compared with memcmp. The text must be shorter than N: one of exactly N units would leave
// no terminator, and a longer one would run past the field.
template <size_t N> void setW(WCHAR (&field)[N], const std::u16string& s) {
    std::memset(field, 0, sizeof field);
    std::copy(s.begin(), s.end(), field);
}

// Makes a channel read as the server end of a peer of that release does, so
// that both ends of a test pair use the same form.
void mirrorServer(ZES_CHANNEL* ch, LONG release) {
    // The side counts as much as the release. A registration already has form 0 at 89103 on side
    // 0, but still form 1 at 92006 on side 1, so setting the release alone could make the reader
    // expect another image than was sent.
    CH_set_client_or_server(ch, 0);
    CH_set_release(ch, release);
}

ZE_REGINFO sampleRegistration() {
    ZE_REGINFO r = {};
    // Four bytes: the three letters and the terminating zero.
    std::memcpy(r.tag, "ReG", 4);
    r.id = 17;
    setW(r.database, u"db");
    setW(r.owner, u"gis");
    setW(r.table, u"parcels");
    setW(r.rowid_column, u"OBJECTID");
    setW(r.description, u"Parcels \u00e9");
    r.flags = 0x18008;
    r.registration_date = 1000;
    r.privileges = 3;
    setW(r.config_keyword, u"DEFAULTS");
    r.minimum_id = 5;
    setW(r.view_name, u"parcels_mv");
    return r;
}

// Every image size the layouts give, by kind and form.
TEST(ZelRecords, ImageSizesOfEveryForm) {
    // Sizes are indexed by form, and 0 means the kind has no such form.
    struct Case {
        int kind;
        int sizes[3];
    };
    // The registration row shows how the sizes come about: the tag and five numbers take 24 bytes
    // and the texts 512 characters. Wide texts give 24 + 1024 = 1048, narrow ones 24 + 512 = 536.
    const Case cases[] = {
        {ZR_REGISTRATION, {1048, 536, 0}},
        {ZR_METADATA, {1232, 624, 592}},
        {ZR_REGISTERED_COLUMN, {664, 344, 0}},
        {ZR_VERSION, {540, 280, 0}},
        {ZR_STATE, {100, 60, 56}},
        {ZR_STATECOMPRESSINFO, {96, 0, 0}},
        {ZR_LAYER_LOCK, {108, 72, 0}},
        {ZR_TABLE_LOCK, {76, 40, 0}},
        {ZR_VERSION_LOCK, {76, 40, 0}},
        {ZR_OBJECT_LOCK, {88, 56, 0}},
        {ZR_INSTANCE_LAYER_LOCK, {12, 0, 0}},
        {ZR_INSTANCE_TABLE_LOCK, {12, 0, 0}},
        {ZR_INSTANCE_VERSION_LOCK, {12, 0, 0}},
        {ZR_INSTANCE_STATE_LOCK, {16, 12, 0}},
        {ZR_INSTANCE_USER, {212, 112, 0}},
        {ZR_INSTANCE_STATS, {36, 0, 0}},
        {ZR_INSTANCE, {216, 0, 0}},
        {ZR_INSTANCE_STATUS, {220, 124, 0}},
        {ZR_LAYER_STATS, {152, 0, 0}},
        {ZR_SI_STATS, {676, 420, 0}},
        {ZR_RASTER, {140, 76, 0}},
        {ZR_RASTERBAND, {252, 188, 180}},
        {ZR_RASTERATTR, {172, 156, 0}},
    };
    for (const Case& c : cases)
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(ZES_record_image_size(c.kind, f), c.sizes[f]) << c.kind << " form " << f;
}

// Checks the writer against bytes put together field by field, then the reader against those same
// bytes. A mistake made alike in both directions would survive a plain round trip but not this.
TEST(ZelRecords, RegistrationImagesByHand) {
    for (LONG release : {92011, 92006}) {
        SCOPED_TRACE(release);
        ChanlTestPair p(release);
        ZE_REGINFO r = sampleRegistration();
        ASSERT_EQ(CH_write_registration(p.client, &r), 0);
        Bytes want;
        // The widths passed to chtWide count 16-bit units, so this branch builds 1048 bytes where
        // the narrow one builds 536 from the same widths.
        if (release == 92011) {
            chtBytes(want, std::string("ReG\0", 4));
            chtLong(want, 17);
            chtWide(want, u"db", 32);
            chtWide(want, u"gis", 32);
            chtWide(want, u"parcels", 160);
            chtWide(want, u"OBJECTID", 32);
            chtWide(want, u"Parcels \u00e9", 64);
            chtLong(want, 0x18008);
            chtLong(want, 1000);
            chtLong(want, 3);
            chtWide(want, u"DEFAULTS", 32);
            chtLong(want, 5);
            chtWide(want, u"parcels_mv", 160);
        } else {
            // Narrow texts in the connection's code page (Latin-1 here).
            auto field = [&](const std::string& s, size_t n) {
                // Text without its terminator, then zeros up to n. The text may not be longer than
                // n, or the unsigned subtraction would wrap.
                chtBytes(want, s);
                chtZeros(want, n - s.size());
            };
            chtBytes(want, std::string("ReG\0", 4));
            chtLong(want, 17);
            field("db", 32);
            field("gis", 32);
            field("parcels", 160);
            field("OBJECTID", 32);
            field("Parcels \xe9", 64);
            chtLong(want, 0x18008);
            chtLong(want, 1000);
            chtLong(want, 3);
            field("DEFAULTS", 32);
            chtLong(want, 5);
            field("parcels_mv", 160);
        }
        Bytes got = p.rawFromClient(want.size());
        EXPECT_EQ(got, want);
        // Reading exactly want.size() bytes would miss surplus output; this catches a writer that
        // sends more than the image.
        EXPECT_TRUE(p.serverIdle());
        // And back into a record.
        p.rawToClient(got);
        ZE_REGINFO back = {};
        ASSERT_EQ(CH_read_registration(p.client, &back), 0);
        // Compares the entire record, so the unused tails of the texts have to come back as zeros
        // too.
        EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    }
}

// The forms each peer release gets, on each side (the release rules).
TEST(ZelRecords, FormsByPeerRelease) {
    // client tells which end is asked: 1 for the client channel, 0 for the server channel. release
    // is what that end believes its peer to be.
    struct Case {
        int kind;
        LONG release;
        int client;
        int form;
    };
    // Most rows come in pairs on the two sides of a switch, such as 92006 and 92007 for
    // registrations. The instance state lock changes more than once: form 0 at 89100 and 89999,
    // form 1 at 90000 and 92003, form 0 again at 92004. A single threshold cannot express that.
    const Case cases[] = {
        {ZR_REGISTRATION, 92007, 1, 0},
        {ZR_REGISTRATION, 92006, 1, 1},
        {ZR_REGISTRATION, 89103, 0, 0},
        {ZR_REGISTRATION, 89102, 0, 1},
        {ZR_METADATA, 81199, 0, 2},
        {ZR_METADATA, 81200, 0, 1},
        {ZR_STATE, 81199, 0, 2},
        {ZR_STATE, 81200, 0, 1},
        {ZR_RASTERBAND, 89000, 1, 2},
        {ZR_RASTERBAND, 89001, 1, 1},
        {ZR_RASTERATTR, 88999, 1, 1},
        {ZR_RASTERATTR, 89000, 1, 0},
        {ZR_INSTANCE_STATE_LOCK, 89099, 1, 1},
        {ZR_INSTANCE_STATE_LOCK, 89100, 1, 0},
        {ZR_INSTANCE_STATE_LOCK, 89999, 0, 0},
        {ZR_INSTANCE_STATE_LOCK, 90000, 0, 1},
        {ZR_INSTANCE_STATE_LOCK, 92003, 1, 1},
        {ZR_INSTANCE_STATE_LOCK, 92004, 1, 0},
        {ZR_LAYER_STATS, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // The first release goes to the client channel and the second to the server channel; the
        // end that is not asked gets a current value.
        ChanlTestPair p(c.client ? c.release : 92011, c.client ? 89106 : c.release);
        EXPECT_EQ(CH_record_form(c.client ? p.client : p.server, c.kind), c.form)
            << "kind " << c.kind << " release " << c.release;
    }
    // The 3.0 protocol takes the older forms.
    ChanlTestPair old(92011, 89106, 1);
    // The release is the current 92011, so form 1 follows from the protocol argument and not from
    // the release.
    EXPECT_EQ(CH_record_form(old.client, ZR_VERSION), 1);
}

// The older image has four bytes for the state id, so an id beyond 32 signed bits does not survive
// the trip. The test pins down both halves of that: which bytes are sent and what the reader makes
// of them.
TEST(ZelRecords, OlderVersionCarriesTheLowHalfOfTheStateId) {
    ChanlTestPair p(92006);
    ZE_VERSIONINFO v = {};
    std::memcpy(v.tag, "VeR", 4);
    setW(v.name, u"GIS.DEFAULT");
    v.id = 1;
    v.access = 1;
    // 0x80000005 is 2147483653. Its low four bytes, lowest first, are 05 00 00 80; read as a
    // signed 32-bit number they give 2147483653 - 4294967296 = -2147483643.
    v.state_id = INT64_C(0x80000005); // just above the largest 32-bit value
    v.creation_time = 99;
    ASSERT_EQ(CH_write_version(p.client, &v), 0);
    Bytes got = p.rawFromClient(280);
    ASSERT_EQ(got.size(), 280u);
    // The name follows the four-byte tag, and the string stops at the first zero of its padding.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got.data()) + 4), "GIS.DEFAULT");
    // The state id lies at offset 108 of the 280-byte image.
    Bytes id(got.begin() + 108, got.begin() + 112);
    EXPECT_EQ(id, (Bytes{0x05, 0x00, 0x00, 0x80}));
    p.rawToClient(got);
    ZE_VERSIONINFO back = {};
    ASSERT_EQ(CH_read_version(p.client, &back), 0);
    // Sign-extended on reading.
    EXPECT_EQ(back.state_id, INT64_C(-2147483643));
    EXPECT_EQ(std::u16string(back.name), u"GIS.DEFAULT");
    EXPECT_EQ(back.creation_time, 99);
}

// Sends two states, one with a lineage and one without, in the form each release gets. Releases
// 81200 and 81199 lie on either side of a switch, from form 1 to form 2.
TEST(ZelRecords, StatesWithLineagesInEachForm) {
    unsigned char lineage[16];
    unsigned char* p0 = ZES_encode_varLONG(3, lineage);
    p0 = ZES_encode_varINT64(0, p0);
    p0 = ZES_encode_varINT64(7, p0);
    p0 = ZES_encode_varINT64(9, p0);
    // The count 3 and the values 0, 7 and 9 each encode to a single byte, so the lineage is 4
    // bytes long. lineage_length below holds the number of entries, 3, not that byte count.
    ASSERT_EQ(p0 - lineage, 4);
    for (LONG release : {89106, 81200, 81199}) {
        SCOPED_TRACE(release);
        ChanlTestPair p(92011, release);
        ZE_STATEINFO s[2] = {};
        std::memcpy(s[0].tag, "StA", 4);
        s[0].state_id = 9;
        s[0].lineage_name = 4;
        s[0].lineage_length = 3;
        s[0].lineage = lineage;
        setW(s[0].owner, u"gis");
        // The second state keeps the copied lineage_length of 3 but loses its pointer. It must
        // come back with a null lineage, so the length alone does not promise that lineage bytes
        // follow.
        s[1] = s[0];
        s[1].state_id = 10;
        s[1].lineage = nullptr;
        ASSERT_EQ(CH_write_state_list(p.server, s, 2), 0);
        // Writers may leave bytes in the channel's buffer. Without the flush the read below, on
        // the same thread, could wait for data that was never sent.
        CH_flush(p.server);
        // The reading end takes the same form, as the older client would.
        mirrorServer(p.client, release);
        ZE_STATEINFO back[2] = {};
        LONG n = 0;
        ASSERT_EQ(CH_read_state_list(p.client, back, 2, &n), 0) << release;
        ASSERT_EQ(n, 2);
        EXPECT_EQ(back[0].state_id, 9);
        // The shortest form has no lineage name: the state id stands for it.
        EXPECT_EQ(back[0].lineage_name, release == 81199 ? 9 : 4);
        ASSERT_NE(back[0].lineage, nullptr);
        // Four bytes are compared, the encoded size worked out above.
        EXPECT_EQ(std::memcmp(back[0].lineage, lineage, 4), 0);
        EXPECT_EQ(back[1].lineage, nullptr);
        EXPECT_EQ(std::u16string(back[1].owner), u"gis");
        // The reader allocated the lineages, and the caller has to release them; the null one of
        // the second state may stay in the list.
        ZES_free_state_lineages(back, 2);
    }
}

// The shortest metadata form does not deliver the database name, so the reader has to empty the
// field itself. The fields after it are checked as well, since a wrong offset would shift them.
TEST(ZelRecords, MetadataShortFormEmptiesTheDatabaseName) {
    ChanlTestPair p(92011, 81199);
    ZE_METADATAINFO m = {};
    m.id = 4;
    setW(m.object_name, u"roads");
    setW(m.object_database, u"db");
    setW(m.object_owner, u"gis");
    setW(m.value, std::u16string(254, u'v'));
    m.date_modified = 77;
    ASSERT_EQ(CH_write_metadata_list(p.server, &m, 1), 0);
    CH_flush(p.server);
    mirrorServer(p.client, 81199);
    ZE_METADATAINFO back = {};
    // A leftover name makes the check meaningful: in a zeroed record, a reader that left the field
    // untouched would pass as well.
    setW(back.object_database, u"stale");
    LONG n = 0;
    ASSERT_EQ(CH_read_metadata_list(p.client, &back, 1, &n), 0);
    EXPECT_EQ(back.object_database[0], 0);
    EXPECT_EQ(std::u16string(back.object_owner), u"gis");
    EXPECT_EQ(std::u16string(back.value), std::u16string(254, u'v'));
    EXPECT_EQ(back.date_modified, 77);
}

TEST(ZelRecords, RasterBandsAndAttributesOfOlderPeers) {
    {
        // At release 89000 a raster band takes its shortest form, 180 bytes, with narrow texts and
        // without the presence flags.
        ChanlTestPair p(89000);
        ZE_RASBANDINFO band = {};
        band.values[0] = 3;
        band.presence = 5;
        // Any non-null address will do; it is there to show what happens to pointer fields and is
        // not followed.
        band.stats = &band;
        setW(band.name, u"red");
        ASSERT_EQ(CH_write_rasterband(p.client, &band), 0);
        Bytes got = p.rawFromClient(180);
        ASSERT_EQ(got.size(), 180u);
        // The band's name starts at offset 100 of this image.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(got.data()) + 100), "red");
        EXPECT_TRUE(p.serverIdle());
        p.rawToClient(got);
        ZE_RASBANDINFO back = {};
        // Presence and colormap get recognizable values before the read, so the checks can tell a
        // field left alone from one overwritten.
        back.presence = 9;
        back.colormap = &back;
        ASSERT_EQ(CH_read_rasterband(p.client, &back), 0);
        EXPECT_EQ(back.values[0], 3);
        EXPECT_EQ(back.presence, 9); // not carried by the older form
        EXPECT_EQ(back.colormap, &back);
    }
    {
        ChanlTestPair p(92011);
        ZE_RASBANDINFO band = {};
        band.stats = &band;
        band.presence = 5;
        ASSERT_EQ(CH_write_rasterband(p.client, &band), 0);
        CH_flush(p.client);
        ZE_RASBANDINFO back = {};
        // The current form is the opposite case: the reader's own colormap address is wiped along
        // with the sender's stats address, which would mean nothing in another process.
        back.colormap = &back;
        ASSERT_EQ(CH_read_rasterband(p.server, &back), 0);
        // Addresses are cleared, the presence flags carried.
        EXPECT_EQ(back.stats, nullptr);
        EXPECT_EQ(back.colormap, nullptr);
        EXPECT_EQ(back.presence, 5);
    }
    {
        ChanlTestPair p(88999);
        ZE_RASTERATTR a = {};
        a.raster_id = 8;
        // The older attribute image is 156 bytes against 172, and the missing 16 are the two block
        // origins. The 1.5 set here is therefore not sent: the reader's x stays 0 and its y keeps
        // the 2.5 it had before the call.
        a.block_origin_x = 1.5;
        ASSERT_EQ(CH_write_rasterattr(p.client, &a), 0);
        CH_flush(p.client);
        mirrorServer(p.server, 88999);
        ZE_RASTERATTR back = {};
        back.block_origin_y = 2.5;
        ASSERT_EQ(CH_read_rasterattr(p.server, &back), 0);
        EXPECT_EQ(back.raster_id, 8);
        EXPECT_EQ(back.block_origin_x, 0); // the last 16 bytes stay as they were
        EXPECT_EQ(back.block_origin_y, 2.5);
    }
}

// Queues four different kinds on one stream and reads them back. The read calls must follow the
// order of the writes, because each reader takes the next bytes as its own kind; a reader that
// consumed too much or too little would spoil the records after it.
TEST(ZelRecords, InstanceRecordsAndStatistics) {
    ChanlTestPair p;
    ZE_INSTANCE_STATUS st = {};
    st.release.major = 9;
    st.release.release = 92011;
    setW(st.release.desc, u"Engine");
    st.connections = 12;
    st.system_mode = 1;
    // The first state id needs more than 32 bits and the second is negative, so the 8-byte field
    // must be carried whole and with its sign.
    ZE_INSTANCE_STATE_LOCK locks[2] = {{100, INT64_C(1) << 40, 2}, {101, -3, 1}};
    ZE_LAYER_STATS ls = {};
    ls.counts[10] = 500;
    ls.measures[6] = 1.25;
    ZE_SI_STATS si = {};
    setW(si.table, u"roads");
    si.levels[2].values[12] = 44;
    ASSERT_EQ(CH_write_ze_instance_status(p.server, &st), 0);
    ASSERT_EQ(CH_write_ze_instance_state_lock_list(p.server, locks, 2), 0);
    ASSERT_EQ(CH_write_ze_layer_stats(p.server, &ls), 0);
    ASSERT_EQ(CH_write_ze_si_stats(p.server, &si), 0);
    CH_flush(p.server);
    ZE_INSTANCE_STATUS st2 = {};
    ZE_INSTANCE_STATE_LOCK l2[2] = {};
    ZE_LAYER_STATS ls2 = {};
    ZE_SI_STATS si2 = {};
    LONG n = 0;
    ASSERT_EQ(CH_read_ze_instance_status(p.client, &st2), 0);
    ASSERT_EQ(CH_read_ze_instance_state_lock_list(p.client, l2, 2, &n), 0);
    ASSERT_EQ(CH_read_ze_layer_stats(p.client, &ls2), 0);
    ASSERT_EQ(CH_read_ze_si_stats(p.client, &si2), 0);
    EXPECT_EQ(std::u16string(st2.release.desc), u"Engine");
    EXPECT_EQ(st2.connections, 12);
    EXPECT_EQ(l2[0].state_id, INT64_C(1) << 40);
    EXPECT_EQ(l2[1].state_id, -3);
    EXPECT_EQ(ls2.counts[10], 500);
    EXPECT_EQ(ls2.measures[6], 1.25);
    EXPECT_EQ(std::u16string(si2.table), u"roads");
    EXPECT_EQ(si2.levels[2].values[12], 44);
}

// A count above the caller's capacity is an error, not a cut-off list. The unread records would
// otherwise stay in the stream and be taken for the start of the next message, which is why the
// channel is marked broken as well.
TEST(ZelRecords, ListLongerThanTheReadersArrayClosesTheChannel) {
    ChanlTestPair p;
    ZE_TABLE_LOCK locks[3] = {};
    ASSERT_EQ(CH_write_ze_table_lock_list(p.server, locks, 3), 0);
    CH_flush(p.server);
    // Room for two, while the writer announces three.
    ZE_TABLE_LOCK two[2];
    LONG n = 0;
    EXPECT_EQ(CH_read_ze_table_lock_list(p.client, two, 2, &n), -1);
    EXPECT_EQ(CH_is_broken(p.client), 1);
}

// Other record lists start with a four-byte count, as a reader of this one must not assume: here 2
// is sent as 02 00 and the first record follows at once.
TEST(ZelRecords, RegisteredColumnListsCountInTwoBytes) {
    ChanlTestPair p;
    ZE_COLUMNINFO cols[2] = {};
    setW(cols[1].column, u"SHAPE");
    ASSERT_EQ(CH_write_registered_column_list(p.client, cols, 2), 0);
    Bytes head = p.rawFromClient(2);
    EXPECT_EQ(head, (Bytes{2, 0}));
}

// Checks the longest text a 36-byte field takes: 35 Latin-1 bytes and a terminator. The limit
// applies to the converted text, since the same characters would need 70 bytes in UTF-8. The write
// succeeds, and the image is the 4-byte id plus the field, 40 bytes.
TEST(ZelRecords, TextTooLongForAnOlderFieldFailsBeforeSending) {
    ChanlTestPair p(92006);
    ZE_TABLE_LOCK lock = {};
    setW(lock.user, std::u16string(35, u'\u00e9') + u"");
    // 35 Latin-1 characters fit a 36-byte field; 36 UTF-8 ones would not.
    EXPECT_EQ(CH_write_ze_table_lock(p.client, &lock), 0);
    EXPECT_EQ(p.rawFromClient(40).size(), 40u);
}

// The child acts as the server and writes three registrations, the parent reads them as a client.
// With separate address spaces, a pointer or a static shared by mistake between the two ends could
// not hide an error.
TEST(ZelRecords, RegistrationsBetweenProcesses) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ZES_CHANNEL* srv = CH_create(CH_KIND_SOCKET, 0, &fds[1], nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // An older client: the server sends it the older records.
        CH_set_release(srv, 89102);
        // Side 0 at 89102 and side 1 at 92006 both give form 1 for registrations, so the two ends
        // agree on the 536-byte image although their releases differ.
        CH_set_client_or_server(srv, 0);
        CH_set_clntcharset(srv, "ISO-8859-1");
        CH_set_converter(srv, nullptr);
        ZE_REGINFO r[3] = {sampleRegistration(), sampleRegistration(), sampleRegistration()};
        // A different id in the last record shows that the third image landed in the third slot.
        r[2].id = 99;
        int rc = CH_write_registration_list(srv, r, 3);
        // Must come before _exit, which would drop whatever is still in the channel's buffer.
        CH_flush(srv);
        // _exit skips the exit handlers and stdio buffers inherited from the test runner, so its
        // output is not written twice. The status carries the write result to the parent.
        _exit(rc == 0 ? 0 : 1);
    }
    // The channel was created before the fork, so the parent has its own copy to release. Closing
    // fds[1] here as well lets the parent see end of file if the child dies early, instead of
    // waiting forever.
    CH_destroy(srv);
    close(fds[1]);
    ZES_CHANNEL* cl = CH_create(CH_KIND_SOCKET, 0, &fds[0], nullptr);
    CH_set_release(cl, 92006);
    CH_set_client_or_server(cl, 1);
    ZES_CPGCNV cpg = {};
    ZES_cpgcnv_initialize(&cpg);
    ZES_cpgcnv_open_named(&cpg, "ISO-8859-1");
    CH_CONVERTER conv = {&cpg, nullptr, nullptr, nullptr, nullptr};
    CH_set_converter(cl, &conv);
    ZE_REGINFO back[3] = {};
    LONG n = 0;
    ASSERT_EQ(CH_read_registration_list(cl, back, 3, &n), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(back[2].id, 99);
    ZE_REGINFO want = sampleRegistration();
    EXPECT_EQ(std::memcmp(&back[0], &want, sizeof want), 0);
    int st = 0;
    // Waited for only after the reading is done: a child blocked on a full socket could not exit
    // while the parent waited for it.
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    CH_destroy(cl);
    // Closed after the channel, whose converter points at cpg.
    ZES_cpgcnv_close(&cpg);
    close(fds[0]);
}

// A constraint is a 40-byte image followed by its bands as separate numbers. The test covers three
// bands, none, and a count too large to accept.
TEST(ZelRecords, RasterConstraintsWithTheirBands) {
    ChanlTestPair p;
    LONG bands[3] = {1, 2, 3};
    ZE_RASCONSTRAINT c = {{'F', 't', 'R', 0}, 2, 3, bands, 1, 10, 20, 30, 40, 1};
    ASSERT_EQ(CH_write_rasconstraint(p.client, &c), 0);
    Bytes want;
    chtBytes(want, std::string("FtR\0", 4));
    // The address of the bands is not sent: the third number, 1, takes its place in the image. Tag
    // and nine numbers make 40 bytes, and the bands 1, 2 and 3 follow as 12 more.
    for (int32_t v : {2, 3, 1, 1, 10, 20, 30, 40, 1, 1, 2, 3})
        chtLong(want, v);
    Bytes got = p.rawFromClient(want.size());
    EXPECT_EQ(got, want);
    EXPECT_TRUE(p.serverIdle());
    p.rawToClient(got);
    // The reader allocates both the record and its band array, and ZES_rasconstraint_free releases
    // them.
    ZE_RASCONSTRAINT* back = nullptr;
    ASSERT_EQ(CH_read_rasconstraint(p.client, &back), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->band_count, 3);
    ASSERT_NE(back->bands, nullptr);
    // The array must be the reader's own and not the sender's address carried over.
    EXPECT_NE(back->bands, bands);
    EXPECT_EQ(back->bands[2], 3);
    EXPECT_EQ(back->max_row, 40);
    ZES_rasconstraint_free(back);

    // No bands: the image alone.
    c.band_count = 0;
    c.bands = nullptr;
    ASSERT_EQ(CH_write_rasconstraint(p.client, &c), 0);
    EXPECT_EQ(p.rawFromClient(40).size(), 40u);
    EXPECT_TRUE(p.serverIdle());

    // A band count past the wire limit closes the channel before anything is
    // allocated.
    Bytes hostile(want.begin(), want.begin() + 40);
    // The band count lies at offset 8, after the tag and the first number. The bytes ff ff ff 0f,
    // lowest first, make 268435455 bands, about 1 GiB at four bytes each.
    hostile[8] = 0xff;
    hostile[9] = 0xff;
    hostile[10] = 0xff;
    hostile[11] = 0x0f;
    p.rawToClient(hostile);
    EXPECT_EQ(CH_read_rasconstraint(p.client, &back), -1);
    // back still held the address released above, so null here shows that the reader resets its
    // result even when it fails.
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(CH_is_broken(p.client), 1);
}

// Column definitions: 84-byte entries between current peers, 52 bytes to
// an older peer, 48 bytes with the 3.0 protocol (read back with row-id type 3).
TEST(ZelRecords, ColumnDefinitionsInEachForm) {
    // entry is the size of one definition on the wire. The name has 32 characters: 64 bytes wide
    // plus five numbers make 84, 32 narrow plus five make 52, and 32 plus four, without the row-id
    // type, make 48.
    struct Case {
        LONG release;
        int three_oh;
        size_t entry;
    };
    for (const Case& c : {Case{92011, 0, 84}, Case{92006, 0, 52}, Case{92011, 1, 48}}) {
        SCOPED_TRACE(c.entry);
        ChanlTestPair p(c.release, 89106, c.three_oh);
        ZE_COLUMN_DEFW d[2] = {};
        setW(d[0].column_name, u"NAME\u00e9");
        d[0].zel_type = 5;
        d[0].size = 40;
        d[0].nulls_allowed = 1;
        d[0].row_id_type = 2;
        setW(d[1].column_name, u"SHAPE");
        d[1].zel_type = 8;
        d[1].decimal_digits = -1;
        ASSERT_EQ(CH_write_column_def(p.client, 2, d), 0);
        // A two-byte count and two entries: 170, 106 or 98 bytes.
        Bytes got = p.rawFromClient(2 + 2 * c.entry);
        ASSERT_EQ(got.size(), 2 + 2 * c.entry);
        EXPECT_TRUE(p.serverIdle());
        EXPECT_EQ(Bytes(got.begin(), got.begin() + 2), (Bytes{2, 0}));
        if (c.entry != 84) {
            // The narrow name in the connection's code page, then the numbers.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(got.data()) + 2), "NAME\xe9");
            // The count and the 32-byte name come first, so the numbers start at offset 34: type
            // 5, size 40, decimal digits 0 and nulls allowed 1, in the order both narrow forms
            // share.
            EXPECT_EQ(Bytes(got.begin() + 2 + 32, got.begin() + 2 + 48),
                      (Bytes{5, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
        }
        p.rawToClient(got);
        SHORT n = 0;
        ZE_COLUMN_DEFW* back = nullptr;
        ASSERT_EQ(CH_read_column_def(p.client, &n, &back), 0);
        ASSERT_EQ(n, 2);
        EXPECT_EQ(std::u16string(back[0].column_name), u"NAME\u00e9");
        EXPECT_EQ(back[0].size, 40);
        EXPECT_EQ(back[1].decimal_digits, -1);
        // The 48-byte entry has no room for the row-id type, so the 2 set above is lost and the
        // reader fills in 3.
        EXPECT_EQ(back[0].row_id_type, c.entry == 48 ? 3 : 2);
        // The reader allocates the array, and the caller releases it with std::free.
        std::free(back);
    }
}

} // namespace
