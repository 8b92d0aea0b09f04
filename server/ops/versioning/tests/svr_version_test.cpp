// Version reads over the command loop: one version by its full name or by
// its id and the list a where clause picks, checked against the VERSIONS
// rows of the instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InstanceTestEnv.h"
#include "SvTableServer.h"
#include "ZelClientEnv.h"
#include "svr_version.h"
#include "zelrecords_io.h"

namespace {

using svtest::TableServer;

// Versions of their own beside DEFAULT, put away again.
struct Versions {
    // Clears first, so rows left by a run that broke off cannot collide with ids 9101 and 9102 or
    // be taken for this test's own.
    Versions() {
        away();
        // SV_V_EDITS carries a parent name, owner and id while SV_V_ALICE has NULL for all three,
        // and the two owners differ, so both defaulted and qualified names can be tried.
        EXPECT_TRUE(insttest::raw(
            "INSERT INTO zel.versions VALUES ('SV_V_EDITS', 'ZEL', 9101, 1, 0, 'edits', "
            "'DEFAULT', 'ZEL', 1, now()), ('SV_V_ALICE', 'ALICE', 9102, 0, 0, 'hers', NULL, NULL, "
            "NULL, now())"));
    }
    ~Versions() { away(); }
    // The two seeded rows go by id, but versions made through the server get ids the test cannot
    // know in advance, so those go by name: SV_V_N% takes SV_V_NEW and its made-unique sibling,
    // SV_V_R% takes SV_V_RENAMED. A new test version needs a name under one of these prefixes or
    // it stays behind.
    static void away() {
        insttest::raw("DELETE FROM zel.versions WHERE version_id IN (9101, 9102) OR name LIKE "
                      "'SV_V_N%' OR name LIKE 'SV_V_R%'");
        // One lineage name covers both rows the second test inserts, (9201, 0) and (9201, 9201).
        // The versions that may stand at state 9201 are deleted before its lineage and the state
        // itself.
        insttest::raw("DELETE FROM zel.state_lineages WHERE lineage_name = 9201");
        insttest::raw("DELETE FROM zel.states WHERE state_id = 9201");
    }
};

// The VERSIONS row of a version: "owner|id|status|state|description|parent", or "".
std::string row(const char* name) {
    // Matches are appended with nothing between them, so a name held by two owners would give a
    // run-on string that equals no expected row.
    std::string out;
    for (const std::string& r :
         zelclient::rows(std::string("SELECT owner, version_id, status, state_id, "
                                     "COALESCE(description, ''), COALESCE(parent_name, '') "
                                     "FROM zel.versions WHERE name = '") +
                         name + "'"))
        out += r;
    return out;
}

// Builds the client's side of a version. Owner and id stay zero, so the server has to supply them:
// a record sent without an owner comes back owned by ZEL.
ZE_VERSIONINFO record(const char16_t* name, int64_t state, LONG access = 1,
                      const char16_t* parent = u"") {
    ZE_VERSIONINFO v;
    std::memset(&v, 0, sizeof v);
    std::memcpy(v.tag, "VeR", 4);
    std::u16string n(name), p(parent);
    // The extra unit copies the terminator. The copy is not bounded by the field, so names passed
    // here must fit it.
    std::memcpy(v.name, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
    std::memcpy(v.parent_name, p.c_str(), (p.size() + 1) * sizeof(WCHAR));
    std::memcpy(v.description, u"made", sizeof u"made");
    v.state_id = state;
    v.access = access;
    return v;
}

// Sends one command per method: the op code, its arguments in the order the server reads them,
// then the status, and a payload only after status 0. Each method must take its whole answer off
// the channel, since the next command uses the same one.
struct Reader {
    TableServer& s;
    // With rule 0 a taken name is refused with -177; with rule 1 the server picks a free name, so
    // the caller must read the final name from out and not from in.
    LONG create(const ZE_VERSIONINFO& in, SHORT rule, ZE_VERSIONINFO* out) {
        s.op(ZEL_CMD_VersionCreate);
        EXPECT_EQ(CH_write_version(s.client, &in), 0);
        s.shrt(rule);
        return read(out);
    }
    LONG alter(const ZE_VERSIONINFO& v) {
        s.op(ZEL_CMD_VersionAlter);
        EXPECT_EQ(CH_write_version(s.client, &v), 0);
        return s.status();
    }
    // The record carries the state the client believes the version is at, in state_id, and the
    // second argument is where it should go. The server refuses when that belief is out of date.
    LONG move(const ZE_VERSIONINFO& v, int64_t state) {
        s.op(ZEL_CMD_VersionChangeState);
        EXPECT_EQ(CH_write_version(s.client, &v), 0);
        EXPECT_EQ(CH_write_int64(s.client, state), 0);
        return s.status();
    }
    LONG rename(const char16_t* from, const char16_t* to) {
        s.op(ZEL_CMD_VersionRename);
        s.str(from);
        s.str(to);
        return s.status();
    }
    LONG lock(const char16_t* name, SHORT mode) {
        s.op(ZEL_CMD_VersionLock);
        s.str(name);
        s.shrt(mode);
        return s.status();
    }
    LONG unlock(const char16_t* name) {
        s.op(ZEL_CMD_VersionUnlock);
        s.str(name);
        return s.status();
    }
    // The locks as "user:mode" ("<rc>" on a failure).
    std::vector<std::string> locks(const char16_t* name) {
        s.op(ZEL_CMD_VersionGetLocks);
        s.str(name);
        const LONG rc = s.status();
        // A failure becomes a one-element list, for example "<-126>", so a comparison can tell it
        // from a version that simply has no locks.
        if (rc != 0)
            return {"<" + std::to_string(rc) + ">"};
        const LONG n = s.readLong();
        std::vector<std::string> out;
        if (n <= 0)
            return out;
        // The check above keeps a zero or negative count from reaching this cast, where a negative
        // one would become a huge size.
        std::vector<ZE_VERSION_LOCK> got(static_cast<size_t>(n));
        LONG read = 0;
        EXPECT_EQ(CH_read_ze_version_lock_list(s.client, got.data(), n, &read), 0);
        for (LONG i = 0; i < read; ++i) {
            std::string user;
            // Narrowing unit by unit is enough for the plain ASCII user names used here.
            for (const WCHAR* p = got[i].user; *p != 0; ++p)
                user += static_cast<char>(*p);
            out.push_back(user + ":" + std::to_string(got[i].lock_mode));
        }
        return out;
    }
    LONG remove(const char16_t* name) {
        s.op(ZEL_CMD_VersionDelete);
        s.str(name);
        return s.status();
    }
    LONG byName(const char16_t* name, ZE_VERSIONINFO* v) {
        s.op(ZEL_CMD_VersionGet);
        s.str(name);
        return read(v);
    }
    LONG byId(LONG id, ZE_VERSIONINFO* v) {
        s.op(ZEL_CMD_VersionGetById);
        s.lng(id);
        return read(v);
    }
    LONG read(ZE_VERSIONINFO* v) {
        // Zeroed before the status is known, so after a refusal the caller sees an empty record
        // and not the version an earlier call left there.
        std::memset(v, 0, sizeof *v);
        const LONG rc = s.status();
        if (rc == 0) {
            EXPECT_EQ(CH_read_version(s.client, v), 0);
        }
        return rc;
    }
    // The names ("owner.name") the where clause lists, in the list's order.
    std::vector<std::u16string> list(const char16_t* where) {
        s.op(ZEL_CMD_VersionGetList);
        s.dstr(where);
        std::vector<std::u16string> names;
        // The marker keeps a failed scan apart from a where clause that matches nothing, which
        // gives an empty list.
        if (s.status() != 0)
            return {u"<failed>"};
        const LONG n = s.readLong();
        if (n <= 0)
            return names;
        std::vector<ZE_VERSIONINFO> got(static_cast<size_t>(n));
        LONG read = 0;
        EXPECT_EQ(CH_read_version_list(s.client, got.data(), n, &read), 0);
        EXPECT_EQ(read, n);
        for (LONG i = 0; i < read; ++i)
            names.push_back(std::u16string(got[i].owner) + u"." + got[i].name);
        return names;
    }
};

} // namespace

TEST(SvVersion, VersionsAreReadByNameByIdAndByList) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    // The destructor removes the rows even when an ASSERT leaves the test early.
    Versions versions;
    Reader r{s};

    ZE_VERSIONINFO v;
    ASSERT_EQ(r.byName(u"SV_V_EDITS", &v), 0);
    EXPECT_EQ(std::u16string(v.owner), u"ZEL");
    EXPECT_EQ(v.id, 9101);
    EXPECT_EQ(v.access, 1);
    EXPECT_EQ(v.state_id, 0);
    EXPECT_EQ(std::u16string(v.description), u"edits");
    EXPECT_EQ(std::u16string(v.parent_name), u"DEFAULT");
    EXPECT_EQ(v.parent_id, 1);
    // An id needs no owner, so ZEL reaches ALICE's version here, though the bare name SV_V_ALICE
    // fails below.
    ASSERT_EQ(r.byId(9102, &v), 0);
    EXPECT_EQ(std::u16string(v.name), u"SV_V_ALICE");
    EXPECT_EQ(std::u16string(v.owner), u"ALICE");

    const struct {
        const char16_t* name;
        LONG rc;
        LONG id;
    } names[] = {
        {u"zel.SV_V_EDITS", 0, 9101},
        {u"ALICE.SV_V_ALICE", 0, 9102},
        // The owner defaults to the connected user.
        {u"SV_V_ALICE", -126, 0},
        {u"SV_V_NONE", -126, 0},
        {u"sv_v_edits", -126, 0}, // names keep their case
    };
    for (const auto& k : names) {
        // The failure label is only the first four units of the name, such as "zel." or "SV_V".
        EXPECT_EQ(r.byName(k.name, &v), k.rc) << std::string(k.name, k.name + 4);
        if (k.rc == 0) {
            EXPECT_EQ(v.id, k.id);
        }
    }
    EXPECT_EQ(r.byId(9199, &v), -126);
    EXPECT_EQ(r.byId(0, &v), -126);

    // The list as the where clause picks, as the VERSIONS rows say.
    EXPECT_EQ(r.list(u"version_id IN (9101, 9102) ORDER BY version_id"),
              (std::vector<std::u16string>{u"ZEL.SV_V_EDITS", u"ALICE.SV_V_ALICE"}));
    // The lower bound on the id keeps out other versions ALICE may own in the instance.
    EXPECT_EQ(r.list(u"owner = 'ALICE' AND version_id > 9000"),
              std::vector<std::u16string>{u"ALICE.SV_V_ALICE"});
    EXPECT_EQ(r.list(u"version_id = 9199"), std::vector<std::u16string>{});
    // Counted at run time because an empty where clause lists every version, including those the
    // instance already had.
    const std::string all = insttest::one("SELECT COUNT(*) FROM zel.versions");
    EXPECT_EQ(std::to_string(r.list(u"").size()), all);
    EXPECT_EQ(r.list(u"no_such_column = 1"), std::vector<std::u16string>{u"<failed>"});
    // The connection goes on after a failed scan.
    ASSERT_EQ(r.byName(u"SV_V_EDITS", &v), 0);

    // The client's locks: listed with their holder, given back once.
    EXPECT_EQ(r.locks(u"SV_V_EDITS"), std::vector<std::string>{});
    // Locked by the bare name and listed by the qualified one, which shows that both resolve to
    // the same version.
    ASSERT_EQ(r.lock(u"SV_V_EDITS", 1), 0);
    EXPECT_EQ(r.locks(u"ZEL.SV_V_EDITS"), std::vector<std::string>{"ZEL:1"});
    EXPECT_EQ(r.lock(u"SV_V_EDITS", 2), -66); // the server's own mode
    EXPECT_EQ(r.lock(u"SV_V_NONE", 0), -126);
    EXPECT_EQ(r.locks(u"SV_V_NONE"), std::vector<std::string>{"<-126>"});
    ASSERT_EQ(r.unlock(u"SV_V_EDITS"), 0);
    EXPECT_EQ(r.locks(u"SV_V_EDITS"), std::vector<std::string>{});
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// Versions are created at an existing state from a readable parent, altered,
// moved from the state the client expects, renamed within their owner and
// deleted; the VERSIONS rows follow and the refusals leave them as they were.
TEST(SvVersion, VersionsAreCreatedAlteredMovedRenamedAndDeleted) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    Versions versions;
    // Must come after the Versions object, whose constructor deletes any state 9201 left over and
    // would otherwise delete this one too.
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.states VALUES (9201, 'ZEL', now(), NULL, 0, 9201)"));
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.state_lineages VALUES (9201, 0), (9201, 9201)"));
    Reader r{s};

    ZE_VERSIONINFO made;
    ASSERT_EQ(r.create(record(u"SV_V_NEW", 0, 1, u"SV_V_EDITS"), 0, &made), 0);
    EXPECT_EQ(std::u16string(made.name), u"SV_V_NEW");
    EXPECT_EQ(std::u16string(made.owner), u"ZEL");
    EXPECT_GT(made.id, 0);
    // Only the parent's name was sent, so the id 9101 shows that the server looked the parent up.
    EXPECT_EQ(made.parent_id, 9101);
    EXPECT_EQ(row("SV_V_NEW"), "ZEL|" + std::to_string(made.id) + "|1|0|made|SV_V_EDITS");
    // A taken name: refused, or made unique.
    ZE_VERSIONINFO other;
    EXPECT_EQ(r.create(record(u"SV_V_NEW", 0), 0, &other), -177);
    ASSERT_EQ(r.create(record(u"SV_V_NEW", 0), 1, &other), 0);
    EXPECT_NE(std::u16string(other.name), u"SV_V_NEW");
    // Eight units are exactly the length of SV_V_NEW: the unique name keeps the wanted one as its
    // prefix, which also lets the cleanup pattern find it.
    EXPECT_EQ(std::u16string(other.name).substr(0, 8), u"SV_V_NEW");
    EXPECT_NE(other.id, made.id);
    const struct {
        const char* what;
        ZE_VERSIONINFO v;
        LONG rc;
    } refused[] = {
        {"a missing state", record(u"SV_V_NX", 99999), -172},
        {"a missing parent", record(u"SV_V_NX", 0, 1, u"SV_V_NONE"), -126},
    };
    for (const auto& k : refused)
        EXPECT_EQ(r.create(k.v, 0, &other), k.rc) << k.what;
    // One look is enough for both refusals, as they use the same name.
    EXPECT_EQ(row("SV_V_NX"), "");

    // Altered: the flags and description only.
    ZE_VERSIONINFO want = made;
    want.access = 2;
    std::memcpy(want.description, u"changed", sizeof u"changed");
    want.state_id = 9201; // not moved by an alteration
    ASSERT_EQ(r.alter(want), 0);
    EXPECT_EQ(row("SV_V_NEW"), "ZEL|" + std::to_string(made.id) + "|2|0|changed|SV_V_EDITS");

    // Moved from the state the client expects; a missing state refused.
    EXPECT_EQ(r.move(made, 99999), -172);
    // Accepted because made still holds state_id 0, where the row stands. The same record is
    // refused two steps later, when the row is at 9201.
    ASSERT_EQ(r.move(made, 9201), 0);
    EXPECT_EQ(row("SV_V_NEW"), "ZEL|" + std::to_string(made.id) + "|2|9201|changed|SV_V_EDITS");
    EXPECT_NE(r.move(made, 0), 0); // it is no longer at state 0
    EXPECT_EQ(row("SV_V_NEW"), "ZEL|" + std::to_string(made.id) + "|2|9201|changed|SV_V_EDITS");

    // Renamed within its owner.
    const struct {
        // The accepted rename has to stay last: each entry renames from SV_V_NEW, which no longer
        // exists once it succeeds.
        const char16_t* to;
        LONG rc;
    } renames[] = {
        {u"ALICE.SV_V_RX", -171},
        {u"SV_V_R123456789012345678901234567890123456789012345678901234567890", -171},
        {u"ZEL.SV_V_RENAMED", 0},
    };
    for (const auto& k : renames)
        EXPECT_EQ(r.rename(u"SV_V_NEW", k.to), k.rc);
    EXPECT_EQ(row("SV_V_NEW"), "");
    // Only the name differs from the row before: id, status, state, description and parent come
    // through the rename.
    EXPECT_EQ(row("SV_V_RENAMED"), "ZEL|" + std::to_string(made.id) + "|2|9201|changed|SV_V_EDITS");
    EXPECT_EQ(r.rename(u"SV_V_NEW", u"SV_V_RY"), -126);

    // Deleted.
    ASSERT_EQ(r.remove(u"ZEL.SV_V_RENAMED"), 0);
    EXPECT_EQ(row("SV_V_RENAMED"), "");
    // Deleting again gives the not-found code, so the first delete removed the row and did not
    // merely report success.
    EXPECT_EQ(r.remove(u"SV_V_RENAMED"), -126);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}
