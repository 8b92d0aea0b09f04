// The client's registration calls against a crafted peer (the test plays
// the server on the other end of a socket pair), and registration
// descriptions in client memory: hostile counts hand nothing out, what the
// client sends is read back in the server's order, and every field and flag
// reads back as it was set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SchemaPeerConn.h"
#include "ZelTraceOn.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zelrecords_io.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace {

// Builds a record in client memory without a connection. The fill with zeros ends the texts and
// leaves the unset fields at 0, and the copied sizes include the terminator: u"ZEL" is 4 units, so
// 8 bytes. The table name is copied without a length check, so it has to fit r.table with its
// terminator. Callers pass id 0 to get a record that ZE_registration_alter refuses.
ZE_REGINFO registration(const char16_t* table, LONG id) {
    ZE_REGINFO r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.tag, "ReG", 4);
    std::u16string t(table);
    std::memcpy(r.table, t.c_str(), (t.size() + 1) * sizeof(WCHAR));
    std::memcpy(r.owner, u"ZEL", 8);
    std::memcpy(r.rowid_column, u"ID", 6);
    r.id = id;
    r.flags = 0x3;
    r.minimum_id = 1;
    return r;
}

// Copies the text so that comparisons look at characters and not at addresses; s must point to a
// terminated string.
std::u16string S(const WCHAR* s) {
    return std::u16string(s);
}

} // namespace

// The list: the count, then the list with its own count, read into one
// block; a count the wire cannot carry, a list that disagrees with its
// count or is cut short hands nothing out.
TEST(ClRegistrationPeer, ListsHandOutWholeListsOrNothing) {
    // Both calls read the same reply layout, so the same cases serve both, and only the expected
    // command and the two state ids differ.
    for (bool difference : {false, true}) {
        for (const PeerListCase& k : kPeerListCases) {
            SCOPED_TRACE(k.what);
            SCOPED_TRACE(difference);
            PeerConn p;
            // A reply opens with the call's return code. The whole reply is written before the
            // client call, which then finds it waiting, so the test can play both ends in turn.
            CH_write_long(p.pair.server, 0);
            CH_write_long(p.pair.server, k.count);
            // A negative listCount ends the reply right after the first count, with no list at
            // all.
            if (k.listCount >= 0) {
                std::vector<ZE_REGINFO> regs;
                // The number of records written is separate from both counts, so a case can
                // promise more than it sends. Ids run 10, 11, 12 and so on, which lets the check
                // below see the order as well as the number.
                for (int i = 0; i < k.records; ++i)
                    regs.push_back(registration(u"T", 10 + i));
                CH_write_long(p.pair.server, k.listCount);
                for (const ZE_REGINFO& r : regs)
                    CH_write_registration(p.pair.server, &r);
            }
            p.endReply();
            // Any non-null address will do here: a null list afterwards then proves that the call
            // cleared the output itself. It must not be used as a list, hence the checks before
            // the loop below.
            ZE_REGINFO** list = reinterpret_cast<ZE_REGINFO**>(&p);
            LONG n = -5;
            // The second state, 2147483648, is one above the largest signed 32-bit value, so it
            // would not survive a trip through a LONG.
            EXPECT_EQ(difference
                          ? ZE_registration_get_difference_list64(p.c, 5, 2147483648LL, &list, &n)
                          : ZE_registration_get_info_list(p.c, &list, &n),
                      k.code);
            // The request is read from the server's end in the order it was sent: the command has
            // to be taken off before the state ids can be read.
            EXPECT_EQ(p.command(),
                      difference ? ZEL_CMD_RegistrationGetDiffList : ZEL_CMD_RegistrationGetList);
            if (difference) {
                // Current servers take 64-bit state ids.
                ZE_INT64 a = 0, b = 0;
                EXPECT_EQ(CH_read_int64(p.pair.server, &a), 0);
                EXPECT_EQ(CH_read_int64(p.pair.server, &b), 0);
                EXPECT_EQ(a, 5);
                EXPECT_EQ(b, 2147483648LL);
            }
            // A handed count of 0 covers refused replies and lists that are empty, and both leave
            // a null list.
            if (k.handed == 0) {
                EXPECT_EQ(list, nullptr);
            } else {
                // These two checks stop the test on failure, because the loop below goes through
                // list and trusts n.
                ASSERT_NE(list, nullptr);
                ASSERT_EQ(n, k.handed);
                for (LONG i = 0; i < n; ++i) {
                    LONG id = 0;
                    EXPECT_EQ(ZE_reginfo_get_id(list[i], &id), 0);
                    EXPECT_EQ(id, 10 + i);
                }
            }
            // Runs for the refused cases too, so the free has to accept a null list.
            ZE_registration_free_info_list(n, list);
        }
    }
}

// Refusals send nothing: null outputs, bad state ids, ids an older server
// cannot take, bad records and names.
TEST(ClRegistrationPeer, RefusedCallsSendNothing) {
    // The argument is the release the server claims to be; at 92003 a state id has to fit 32 bits.
    PeerConn p(92003);
    ZE_REGINFO** list = nullptr;
    LONG n = 0;
    ZE_REGINFO r = registration(u"ROADS", 0);
    // A copy that differs from r only in the first byte of its tag, so the refusal of the create
    // can come from nothing else.
    ZE_REGINFO dead = r;
    dead.tag[0] = 'x';
    WCHAR** names = nullptr;
    // The calls run while this array is being filled, in the order listed and all on one
    // connection; the loop further down only compares the results. No reply is queued, since a
    // refused call has none to read.
    const struct {
        const char* what;
        int got, want;
    } cases[] = {
        {"list without count", ZE_registration_get_info_list(p.c, &list, nullptr), -65},
        {"negative state", ZE_registration_get_difference_list(p.c, -1, 2, &list, &n), -181},
        {"64-bit state to release 92003",
         ZE_registration_get_difference_list64(p.c, 5, 2147483648LL, &list, &n), -398},
        {"alter without id", ZE_registration_alter(p.c, &r), -219},
        {"create of a dead record", ZE_registration_create(p.c, &dead), -189},
        {"delete of blanks", ZE_registration_deleteW(p.c, u"   "), -37},
        {"delete of nothing", ZE_registration_deleteW(p.c, nullptr), -65},
        {"dependents without table",
         ZE_registration_get_dependent_tablesW(p.c, nullptr, &names, &n), -65},
        {"single version without version",
         ZE_registration_make_single_versionW(p.c, nullptr, u"ROADS"), -171},
        {"single version of a long version",
         ZE_registration_make_single_versionW(p.c, std::u16string(65, u'v').c_str(), u"ROADS"),
         -126},
    };
    // The label is printed on a mismatch, as the results alone do not tell which call failed.
    for (const auto& k : cases)
        EXPECT_EQ(k.got, k.want) << k.what;
    // Version and table name are well formed here, so the refusal comes from the server's release.
    PeerConn old(89999);
    EXPECT_EQ(ZE_registration_make_single_versionW(old.c, u"V", u"ROADS"), -88);
    // Nothing reached the server: it reads the end of the channel.
    CH_flush(p.pair.client);
    // Closing the client's sending half makes the read below meet the end of the stream instead of
    // waiting for data. The flush comes first so that bytes a refused call had left in the buffer
    // would still arrive and be read as a command.
    shutdown(p.pair.fds[0], SHUT_WR);
    LONG op = 0;
    EXPECT_NE(CH_read_command(p.pair.server, &op), 0);
}

// The tables that depend on a table: the names as sent, freed with their
// count set to 0; a hostile count hands nothing out.
TEST(ClRegistrationPeer, DependentTablesComeAsSentOrNotAtAll) {
    // The count is kept apart from the names so that the two can disagree: "cut short" announces 3
    // names and sends 1. A code of -1 means any failure, not that exact value.
    const struct {
        const char* what;
        LONG count;
        std::vector<std::u16string> names;
        int code;
    } cases[] = {
        {"two", 2, {u"ZEL.A", u"ZEL.B"}, 0},
        {"none", 0, {}, 0},
        {"count 2^31-1", 0x7fffffff, {}, ZE_NET_FAILURE},
        {"cut short", 3, {u"ZEL.A"}, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, k.count);
        for (const auto& s : k.names)
            CH_write_dynamic_string(p.pair.server, s.c_str());
        p.endReply();
        // Both outputs start at values that differ from an empty result or are checked with the
        // return code; n has to move from -1 to 0 even when the call fails.
        WCHAR** list = nullptr;
        LONG n = -1;
        int rc = ZE_registration_get_dependent_tablesW(p.c, u"ZEL.ROADS", &list, &n);
        EXPECT_EQ(p.command(), ZEL_CMD_RegistrationGetDependentTab);
        // Takes the next text off the request, so it has to follow command().
        EXPECT_EQ(p.text(), u"ZEL.ROADS");
        if (k.code == -1) {
            EXPECT_NE(rc, 0);
        } else {
            EXPECT_EQ(rc, k.code);
        }
        // A table without dependents gives the same outputs as a failure, a null list and 0; only
        // the return code tells them apart.
        if (rc != 0 || k.names.empty()) {
            EXPECT_EQ(list, nullptr);
            EXPECT_EQ(n, 0);
            continue;
        }
        ASSERT_EQ(n, static_cast<LONG>(k.names.size()));
        for (LONG i = 0; i < n; ++i)
            EXPECT_EQ(S(list[i]), k.names[static_cast<size_t>(i)]);
        // The free takes the address of the count because it resets it, which keeps a later loop
        // over n from touching freed names.
        ZE_registration_free_dependent_tablesW(list, &n);
        EXPECT_EQ(n, 0);
    }
    // The narrow form: the same names through the connection's code page.
    PeerConn p;
    CH_write_long(p.pair.server, 0);
    CH_write_long(p.pair.server, 2);
    CH_write_dynamic_string(p.pair.server, u"ZEL.A");
    CH_write_dynamic_string(p.pair.server, u"ZEL.B");
    p.endReply();
    CHAR** list = nullptr;
    LONG n = 0;
    // The narrow table name still crosses as the same wide text under the same command, so the
    // server cannot tell which form was called.
    ASSERT_EQ(ZE_registration_get_dependent_tables(p.c, "ZEL.ROADS", &list, &n), 0);
    EXPECT_EQ(p.command(), ZEL_CMD_RegistrationGetDependentTab);
    EXPECT_EQ(p.text(), u"ZEL.ROADS");
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(list[0], "ZEL.A");
    EXPECT_STREQ(list[1], "ZEL.B");
    ZE_registration_free_dependent_tables(list, &n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(ZE_registration_delete(p.c, nullptr), -65);
}

// Descriptions: every field and flag as set, the refusals of each setter.
TEST(ClRegistrationPeer, DescriptionsReadBackWhatWasSet) {
    PeerConn p; // an open connection of the process
    ZE_REGINFO* r = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&r), 0);
    // A new record.
    WCHAR text[226];
    LONG type = 0, method = 0, app = 0, f1 = 0, f2 = 0;
    // Starts at 9 so that the 0 expected below must have been written by the getter.
    ULONG minimum = 9;
    EXPECT_EQ(ZE_reginfo_get_rowid_columnW(r, text, &type), 0);
    EXPECT_EQ(type, ZE_REGINFO_ROWID_NONE);
    EXPECT_EQ(S(text), u"");
    // Without a row-id column there is no allocation to report, so the getter fails instead of
    // handing out a default.
    EXPECT_EQ(ZE_reginfo_get_rowid_allocation(r, &method), -169);
    EXPECT_EQ(ZE_reginfo_get_minimum_id(r, &minimum), 0);
    EXPECT_EQ(minimum, 0u);
    EXPECT_EQ(ZE_reginfo_get_application_id(r, &app, &f1, &f2), 0);
    EXPECT_EQ(app, 1);

    // Row-id column and allocation.
    ASSERT_EQ(ZE_reginfo_set_rowid_columnW(r, u"OBJECTID", 1), 0);
    EXPECT_EQ(ZE_reginfo_get_rowid_columnW(r, text, &type), 0);
    EXPECT_EQ(type, ZE_REGINFO_ROWID_BY_ENGINE);
    EXPECT_EQ(S(text), u"OBJECTID");
    // Naming an engine-kept column has also set the allocation: it reads 2 before any call to its
    // own setter, which then changes it to 1.
    EXPECT_EQ(ZE_reginfo_get_rowid_allocation(r, &method), 0);
    EXPECT_EQ(method, 2);
    ASSERT_EQ(ZE_reginfo_set_rowid_allocation(r, 1), 0);
    EXPECT_EQ(ZE_reginfo_get_rowid_allocation(r, &method), 0);
    EXPECT_EQ(method, 1);
    ASSERT_EQ(ZE_reginfo_set_minimum_id(r, 500), 0);
    EXPECT_EQ(ZE_reginfo_get_minimum_id(r, &minimum), 0);
    EXPECT_EQ(minimum, 500u);
    // Type 3 with a null name takes the column away again and resets what hangs on it: the minimum
    // id goes from 500 back to 0.
    ASSERT_EQ(ZE_reginfo_set_rowid_columnW(r, nullptr, 3), 0);
    EXPECT_EQ(ZE_reginfo_get_rowid_columnW(r, text, &type), 0);
    EXPECT_EQ(type, ZE_REGINFO_ROWID_NONE);
    EXPECT_EQ(ZE_reginfo_get_minimum_id(r, &minimum), 0);
    EXPECT_EQ(minimum, 0u);

    // Texts.
    const std::u16string t159(159, u't'), t160(160, u't');
    // The limit is 159 characters without the terminator: 160 are refused and 159 pass. A name of
    // blanks is refused as well.
    EXPECT_EQ(ZE_reginfo_set_table_nameW(r, t160.c_str()), -66);
    EXPECT_EQ(ZE_reginfo_set_table_nameW(r, t159.c_str()), 0);
    EXPECT_EQ(ZE_reginfo_set_table_nameW(r, u"   "), -66);
    // Unlike the table name, a keyword of blanks is accepted, and it reads back as an empty text.
    EXPECT_EQ(ZE_reginfo_set_creation_keywordW(r, u"   "), 0);
    EXPECT_EQ(ZE_reginfo_get_creation_keywordW(r, text), 0);
    EXPECT_EQ(S(text), u"");
    EXPECT_EQ(ZE_reginfo_set_creation_keywordW(r, u"ROADS_KW"), 0);
    EXPECT_EQ(ZE_reginfo_get_creation_keywordW(r, text), 0);
    EXPECT_EQ(S(text), u"ROADS_KW");
    // One character above the longest description, which is 63.
    EXPECT_EQ(ZE_reginfo_set_descriptionW(r, std::u16string(64, u'd').c_str()), -66);
    EXPECT_EQ(ZE_reginfo_set_descriptionW(r, u"the roads"), 0);
    EXPECT_EQ(ZE_reginfo_get_descriptionW(r, text), 0);
    EXPECT_EQ(S(text), u"the roads");
    // A record without a row-id column reports a minimum of 0, yet 0 cannot be set by hand; taking
    // the column away is what brings it back.
    EXPECT_EQ(ZE_reginfo_set_minimum_id(r, 0), -66);
    EXPECT_EQ(ZE_reginfo_set_rowid_columnW(r, u"X", 4), -66);

    // Flags: each setter and its predicate.
    const struct {
        // The setters and predicates share these two signatures, so a new flag needs only one more
        // row in the table.
        int (*set)(ZE_REGINFO*, LONG);
        int (*is)(const ZE_REGINFO*);
    } flags[] = {
        {ZE_reginfo_set_multiversion, ZE_reginfo_is_multiversion},
        {ZE_reginfo_set_rowlocks, ZE_reginfo_allow_rowlocks},
        {ZE_reginfo_set_view, ZE_reginfo_is_view},
        {ZE_reginfo_set_locator, ZE_reginfo_has_locator},
        {ZE_reginfo_set_hidden, ZE_reginfo_is_hidden},
        {ZE_reginfo_set_interioredits, ZE_reginfo_allows_interioredits},
        {ZE_reginfo_set_base_save, ZE_reginfo_is_base_save},
        {ZE_reginfo_set_load_mode, ZE_reginfo_is_in_load_mode},
    };
    // The flags share one record and each must be clear when its turn comes, so a setter that also
    // switched on a later flag would fail that flag's first check. A set flag is only required to
    // be non-zero, not 1.
    for (const auto& f : flags) {
        EXPECT_EQ(f.is(r), 0);
        EXPECT_EQ(f.set(r, 1), 0);
        EXPECT_NE(f.is(r), 0);
        EXPECT_EQ(f.set(r, 0), 0);
        EXPECT_EQ(f.is(r), 0);
    }
    // The application id is set together with two flags, and they are read back together; 1001 is
    // accepted while 7 is refused with -501.
    EXPECT_EQ(ZE_reginfo_set_application_id(r, 1001, 1, 0), 0);
    EXPECT_EQ(ZE_reginfo_get_application_id(r, &app, &f1, &f2), 0);
    EXPECT_EQ(app, 1001);
    EXPECT_EQ(f1, 1);
    EXPECT_EQ(f2, 0);
    EXPECT_EQ(ZE_reginfo_set_application_id(r, 7, 0, 0), -501);

    // The qualified table name.
    const struct {
        // A leading blank changes how a part is joined and is itself dropped: " DB" is followed by
        // a colon, giving DB:OWNER.ROADS, where "DB" is followed by a dot. With no database, "
        // OWNER" is left out entirely and "OWNER" is kept.
        const char16_t *database, *owner, *want;
    } names[] = {{u"DB", u"OWNER", u"DB.OWNER.ROADS"},
                 {u" DB", u"OWNER", u"DB:OWNER.ROADS"},
                 {u"", u" OWNER", u"ROADS"},
                 {u"", u"OWNER", u"OWNER.ROADS"}};
    for (const auto& k : names) {
        // A fresh record for each row, living on the stack, so it is not passed to ZE_reginfo_free
        // as r is.
        ZE_REGINFO q = registration(u"ROADS", 1);
        std::u16string d(k.database), o(k.owner);
        // The terminator is copied too, so an empty database still writes one unit and the owner
        // "ZEL" set by the helper is fully replaced.
        std::memcpy(q.database, d.c_str(), (d.size() + 1) * sizeof(WCHAR));
        std::memcpy(q.owner, o.c_str(), (o.size() + 1) * sizeof(WCHAR));
        EXPECT_EQ(ZE_reginfo_get_table_nameW(&q, text), 0);
        EXPECT_EQ(S(text), k.want);
    }
    ZE_reginfo_free(r);
}

// The narrow texts of a description: each setter's range in characters,
// each getter's text back in the process's code page; -65 for a null
// buffer or text, -66 out of range, nothing set on a refusal.
TEST(ClRegistrationPeer, NarrowDescriptionTextsReadBackWhatWasSet) {
    PeerConn p; // an open connection of the process
    ZE_REGINFO* r = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&r), 0);
    using Set = int (*)(ZE_REGINFO*, const CHAR*);
    using Get = int (*)(const ZE_REGINFO*, CHAR*);
    // One row per text, so the same steps run against three setters that differ only in their
    // limit and in whether they take an empty text.
    const struct {
        const char* what;
        Set set;
        Get get;
        size_t longest; // characters the setter takes
        bool empty_ok;
        const char* prefix; // what the getter puts before the text
    } cases[] = {
        {"table", ZE_reginfo_set_table_name, ZE_reginfo_get_table_name, 159, false, ""},
        {"description", ZE_reginfo_set_description, ZE_reginfo_get_description, 63, true, ""},
        {"keyword", ZE_reginfo_set_creation_keyword, ZE_reginfo_get_creation_keyword, 31, true, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        char out[256];
        // The two lengths sit on either side of the limit, for example 159 and 160 for the table
        // name. The buffer out has to hold the longest text with its terminator.
        const std::string longest(k.longest, 'k'), too_long(k.longest + 1, 'k');
        EXPECT_EQ(k.set(r, too_long.c_str()), -66);
        EXPECT_EQ(k.set(r, nullptr), -65);
        // Clears the description and the keyword but is out of range for the table name, which
        // cannot be empty.
        EXPECT_EQ(k.set(r, ""), k.empty_ok ? 0 : -66);
        ASSERT_EQ(k.set(r, longest.c_str()), 0);
        ASSERT_EQ(k.get(r, out), 0);
        EXPECT_EQ(std::string(out), k.prefix + longest);
        // A short text over the longest one: if the setter left the old tail in place or forgot
        // the terminator, the getter would return more than these 7 characters.
        ASSERT_EQ(k.set(r, "ROADS_2"), 0);
        ASSERT_EQ(k.get(r, out), 0);
        // Prefix and text are both plain pointers here, so one has to become a string before they
        // can be joined.
        EXPECT_EQ(std::string(out), std::string(k.prefix) + "ROADS_2");
        EXPECT_EQ(k.get(r, nullptr), -65);
    }
    // The row-id column: named for a user's or the engine's row ids only.
    char column[32];
    LONG type = 0;
    ASSERT_EQ(ZE_reginfo_set_rowid_column(r, "OBJECTID", 1), 0);
    ASSERT_EQ(ZE_reginfo_get_rowid_column(r, column, &type), 0);
    EXPECT_STREQ(column, "OBJECTID");
    EXPECT_EQ(type, ZE_REGINFO_ROWID_BY_ENGINE);
    EXPECT_EQ(ZE_reginfo_get_rowid_column(r, column, nullptr), -65);
    // With type 1 a name is required, and it must fit 31 characters: 32 are refused, which matches
    // the 32 characters of the column buffer with its terminator.
    EXPECT_EQ(ZE_reginfo_set_rowid_column(r, "", 1), -66);
    EXPECT_EQ(ZE_reginfo_set_rowid_column(r, std::string(32, 'c').c_str(), 1), -66);
    // The narrow form clears the column in the same way as the wide one, by a null name and type
    // 3.
    ASSERT_EQ(ZE_reginfo_set_rowid_column(r, nullptr, 3), 0);
    ASSERT_EQ(ZE_reginfo_get_rowid_column(r, column, &type), 0);
    EXPECT_STREQ(column, "");
    EXPECT_EQ(type, ZE_REGINFO_ROWID_NONE);
    char view[160];
    // No view name was set on this record, and the getter reports that as success with an empty
    // text.
    EXPECT_EQ(ZE_reginfo_get_mv_view_name(r, view), 0);
    EXPECT_STREQ(view, "");
    ZE_reginfo_free(r);
}

// Row-id ranges: the request in the server's order, the range granted
// handed out, a range larger than asked for refused; large-object values
// freed twice harmlessly.
TEST(ClTableIdsPeer, RangesCrossInOrderAndLargeValuesFreeOnce) {
    {
        PeerConn p;
        // The reply is the return code, the first id and the number granted. The server may grant
        // less than asked: 25 are wanted and 20 come back, so ids 500 to 519 belong to the caller,
        // who has to go by count and not by the number requested.
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, 500);
        CH_write_long(p.pair.server, 20);
        p.endReply();
        LONG start = 0, count = 0;
        EXPECT_EQ(ZE_table_get_idsW(p.c, u"ZEL.ROADS", 25, &start, &count), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_RowIdsGetRangeByName);
        EXPECT_EQ(p.text(), u"ZEL.ROADS");
        LONG asked = 0;
        EXPECT_EQ(CH_read_long(p.pair.server, &asked), 0);
        EXPECT_EQ(asked, 25);
        EXPECT_EQ(start, 500);
        EXPECT_EQ(count, 20);
    }
    {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, 1);
        // One more than the 25 asked for, which the client treats as a broken reply; start keeps
        // its -1, so no part of the range is handed out.
        CH_write_long(p.pair.server, 26);
        p.endReply();
        LONG start = -1, count = -1;
        EXPECT_EQ(ZE_table_get_idsW(p.c, u"ROADS", 25, &start, &count), ZE_NET_FAILURE);
        EXPECT_EQ(start, -1);
    }
    {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        p.endReply();
        // The call takes the first id and then the count, while the wire carries them the other
        // way round; 7 and 1 differ so that a swap would show.
        EXPECT_EQ(ZE_table_return_idsW(p.c, u"ROADS", 7, 1), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_RowIdsReturnRangeByName);
        EXPECT_EQ(p.text(), u"ROADS");
        // The count, then the first id, as a stream's unused ids go back.
        LONG start = -1, count = -1;
        EXPECT_EQ(CH_read_long(p.pair.server, &count), 0);
        EXPECT_EQ(CH_read_long(p.pair.server, &start), 0);
        EXPECT_EQ(start, 7);
        EXPECT_EQ(count, 1);
    }
    {
        PeerConn p;
        LONG start = 0, count = 0;
        // As in the other refusal test, the calls run while the array is filled and no reply is
        // waiting for them.
        const struct {
            const char* what;
            int got, want;
        } refused[] = {
            {"no ids", ZE_table_get_idsW(p.c, u"ROADS", 0, &start, &count), -66},
            {"empty table", ZE_table_get_idsW(p.c, u"", 5, &start, &count), -66},
            {"no table", ZE_table_get_idsW(p.c, nullptr, 5, &start, &count), -65},
            {"no output", ZE_table_get_idsW(p.c, u"ROADS", 5, nullptr, &count), -65},
            {"negative start", ZE_table_return_idsW(p.c, u"ROADS", -1, 5), -66},
            {"nothing returned", ZE_table_return_idsW(p.c, u"ROADS", 1, 0), -66},
        };
        for (const auto& k : refused)
            EXPECT_EQ(k.got, k.want) << k.what;
        CH_flush(p.pair.client);
        // Ends the stream so that the read below returns at once instead of waiting.
        shutdown(p.pair.fds[0], SHUT_WR);
        LONG op = 0;
        EXPECT_NE(CH_read_command(p.pair.server, &op), 0); // nothing was sent
    }
    // The buffer comes from ZES_malloc because ZE_blob_free gives it back. Freeing also sets the
    // pointer to null and the length to 0, and that is what lets the second call find nothing left
    // to release.
    ZE_BLOB_INFO blob{16, static_cast<CHAR*>(ZES_malloc(16))};
    ZE_blob_free(&blob);
    EXPECT_EQ(blob.blob_buffer, nullptr);
    EXPECT_EQ(blob.blob_length, 0);
    ZE_blob_free(&blob);
    ZE_CLOB_INFO clob{8, static_cast<WCHAR*>(ZES_malloc(8))};
    ZE_clob_freeW(&clob);
    ZE_clob_freeW(&clob);
    EXPECT_EQ(clob.clob_buffer, nullptr);
    // A null descriptor is accepted as well, not only one whose buffer is null.
    ZE_nclob_free(nullptr);
}

// Row locks against a crafted peer: what the client sends for an add in
// the server's order, the failed row after a failure, the 32-bit state of
// an older server, listings as sent (names cut to 31 characters, traced one
// line per lock) or nothing at all for hostile counts.
TEST(ClRowLockPeer, LocksTravelInTheServersOrder) {
    {
        PeerConn p;
        CH_write_long(p.pair.server, -49);
        // The failed row follows the return code even when that code is an error, so the client
        // has to go on reading after -49 to hand out 17.
        CH_write_long(p.pair.server, 17);
        p.endReply();
        // Deliberately not in ascending order: the ids must reach the server as given, since 17
        // before 3 is checked below.
        const LONG ids[] = {17, 3};
        LONG failed = -1;
        // The state is 2^32, whose low 32 bits are all zero, so a client that cut it to a LONG
        // would send 0.
        EXPECT_EQ(ZE_table_add_rowlocks64W(p.c, u"ZEL.ROADS", 2, ids, 1LL << 32, &failed), -49);
        EXPECT_EQ(failed, 17);
        EXPECT_EQ(p.command(), ZEL_CMD_RowLockAdd);
        EXPECT_EQ(p.text(), u"ZEL.ROADS");
        LONG n = 0, sent[2] = {0, 0};
        ZE_INT64 state = 0;
        EXPECT_EQ(CH_read_long(p.pair.server, &n), 0);
        EXPECT_EQ(CH_read_fid_array(p.pair.server, sent, 2), 0);
        EXPECT_EQ(CH_read_int64(p.pair.server, &state), 0);
        EXPECT_EQ(n, 2);
        EXPECT_EQ(sent[0], 17);
        EXPECT_EQ(sent[1], 3);
        EXPECT_EQ(state, 1LL << 32);
    }
    {
        // An older server takes a 32-bit state: too large is refused before
        // anything goes, -1 goes as its long.
        PeerConn p(92003);
        // This one reply is meant for the second call; the refused call before it must leave it
        // unread.
        CH_write_long(p.pair.server, 0);
        p.endReply();
        const LONG ids[] = {8};
        LONG failed = -1;
        EXPECT_EQ(ZE_table_remove_rowlocks64W(p.c, u"T", 1, ids, 2147483648LL, &failed), -398);
        EXPECT_EQ(ZE_table_remove_rowlocks64W(p.c, u"T", 1, ids, -1, &failed), 0);
        // Success overwrites the -1 with 0, so the output can be read after either outcome.
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(p.command(), ZEL_CMD_RowLockRemove);
        EXPECT_EQ(p.text(), u"T");
        LONG n = 0, id = 0, state = 0;
        EXPECT_EQ(CH_read_long(p.pair.server, &n), 0);
        EXPECT_EQ(CH_read_fid_array(p.pair.server, &id, 1), 0);
        EXPECT_EQ(CH_read_long(p.pair.server, &state), 0);
        // Both calls would use the same command and table, so it is this -1 in the first request
        // on the channel that shows the refused state was not sent.
        EXPECT_EQ(state, -1);
    }
    // Longer than the 31 characters that a listed name keeps, so the cut can be seen in the list
    // and in the trace.
    const std::u16string forty(40, u'n');
    const struct {
        const char* what;
        // Announced to the client apart from the ids and names that follow, so a case can send
        // fewer; -1 as a code again stands for any failure.
        LONG count;
        std::vector<LONG> ids;
        std::vector<std::u16string> names;
        int code;
    } cases[] = {
        {"two", 2, {4, 9}, {u"ZEL", forty}, 0},
        {"none", 0, {}, {}, 0},
        {"count 2^31-1", 0x7fffffff, {}, {}, ZE_NET_FAILURE},
        {"names cut short", 2, {4, 9}, {u"ZEL"}, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, k.count);
        // All the ids go first as one array, followed by the names one by one; without ids no
        // array is written.
        if (!k.ids.empty())
            CH_write_fid_array(p.pair.server, k.ids.data(), static_cast<LONG>(k.ids.size()));
        for (const auto& s : k.names)
            CH_write_dynamic_string(p.pair.server, s.c_str());
        p.endReply();
        LONG n = -1;
        LONG* ids = nullptr;
        WCHAR** users = nullptr;
        ZtTraceOn on;
        int rc = 0;
        // The call runs inside the lambda so that written can return the text traced meanwhile;
        // the return code therefore has to come out through rc.
        const std::string text =
            on.written([&] { rc = ZE_table_get_rowlocksW(p.c, u"ZEL.ROADS", &n, &ids, &users); });
        EXPECT_EQ(p.command(), ZEL_CMD_RowLockGet);
        EXPECT_EQ(p.text(), u"ZEL.ROADS");
        if (k.code == -1) {
            EXPECT_NE(rc, 0);
        } else {
            EXPECT_EQ(rc, k.code);
        }
        // A listing without locks succeeds with the same empty outputs as a failure. The trace
        // tells them apart: the count line must be there when rc is 0 and absent otherwise.
        if (rc != 0 || k.count == 0) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(ids, nullptr);
            EXPECT_EQ(users, nullptr);
            // A failed listing writes no count.
            EXPECT_EQ(text.find("num_locks") == std::string::npos, rc != 0) << text;
            continue;
        }
        ASSERT_EQ(n, 2);
        EXPECT_EQ(ids[0], 4);
        EXPECT_EQ(ids[1], 9);
        EXPECT_EQ(S(users[0]), u"ZEL");
        EXPECT_EQ(S(users[1]), forty.substr(0, 31));
        EXPECT_NE(text.find(ztLine("Output Value:", "LONG num_locks 2")), std::string::npos)
            << text;
        // Each lock's id and user share one traced line, with the name in double quotes and the
        // index counted from 0.
        EXPECT_NE(text.find(ztLine("Output Value:", "STRING rowID, usrNames [0] --> '4, \"ZEL\"'")),
                  std::string::npos)
            << text;
        // The trace shows the name already cut: exactly 31 letters stand between the quotes, not
        // 40.
        EXPECT_NE(text.find("rowID, usrNames [1] --> '9, \"" + std::string(31, 'n') + "\"'"),
                  std::string::npos)
            << text;
        // Ids and names are released together, and n tells how many names there are.
        ZE_table_free_rowlocks_listW(n, ids, users);
    }
    // A user's locks: the ids alone.
    PeerConn p;
    CH_write_long(p.pair.server, 0);
    // This reply has a count and the ids but no names, since the caller has already named the
    // user.
    CH_write_long(p.pair.server, 3);
    const LONG three[] = {1, 2, 3};
    CH_write_fid_array(p.pair.server, three, 3);
    p.endReply();
    LONG n = 0;
    LONG* ids = nullptr;
    ASSERT_EQ(ZE_table_get_rowlocks_by_user(p.c, "ZEL.ROADS", "zel", &n, &ids), 0);
    EXPECT_EQ(p.command(), ZEL_CMD_RowLockGetByUser);
    EXPECT_EQ(p.text(), u"ZEL.ROADS");
    // The second text of the request, so the order on the wire is the table and then the user.
    EXPECT_EQ(p.text(), u"zel");
    ASSERT_EQ(n, 3);
    EXPECT_EQ(ids[2], 3);
    // There is no list of names to release here, so the free has to accept null for it.
    ZE_table_free_rowlocks_list(n, ids, nullptr);
}
