// Spatial references: records owning their coordinate reference, and the
// entries of the instance's catalogue created, altered, deleted, read and
// listed through the server.
#include <cstring>

#include "clnarrow_record.h"
#include "sgshapeops.h"
#include "shapegeom.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcheck.h"
#include "zelcommands.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelsref.h"

namespace {

// A record counts as live only while its tag holds these four bytes, zero included; srInit writes
// them and srRelease replaces them.
const char kLive[4] = {'S', 'r', 'F', 0};
const char kFreed[4] = {'f', 'R', 's', 0};

// Servers up to this release keep no cluster tolerances.
const LONG kLastWithoutTolerances = 92006;

// A zeroed record with a new coordinate reference, then the tag.
int srInit(ZE_SPATIALREFINFO* s) {
    std::memset(s, 0, sizeof *s);
    int rc = ZE_coordref_create(&s->coordref);
    if (rc != 0)
        return rc;
    // The tag comes last, so a record whose coordinate reference could not be made does not count
    // as live.
    std::memcpy(s->tag, kLive, 4);
    return 0;
}

// Releases what the record owns, marking it freed.
void srRelease(ZE_SPATIALREFINFO* s) {
    std::memcpy(s->tag, kFreed, 4);
    // The public call frees nothing once the process has no connection
    // open; the record's own reference goes with the record all the same.
    if (s->coordref != nullptr && ZE_coordref_free(s->coordref) == ZE_NOT_STARTED)
        SgCoordRefFree(s->coordref);
    s->coordref = nullptr;
}

// Counts units up to the terminator and reads no further than s[max]; a result of max + 1 means
// none was found there. With max 3, "abc" gives 3 and "abcd" gives 4.
size_t srLen(const WCHAR* s, size_t max) {
    size_t n = 0;
    while (n <= max && s[n] != 0)
        ++n;
    return n;
}

// Copies text into a fixed slot that must also hold the terminator: a slot of 4 units takes "abc"
// and refuses "abcd", keeping its old content.
int srSetText(WCHAR* slot, size_t units, const WCHAR* text) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = srLen(text, units);
    if (n >= units)
        return ZE_INVALID_PARAM_VALUE;
    // Clearing the whole slot first terminates the new text and leaves no tail of a longer earlier
    // one.
    std::memset(slot, 0, units * sizeof(WCHAR));
    std::memcpy(slot, text, n * sizeof(WCHAR));
    return 0;
}

int srGetText(const WCHAR* slot, size_t units, WCHAR* out) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    // srLen returns units when the slot has no terminator at all; the copy is then cut to units -
    // 1 so that the zero below still fits in out.
    const size_t n = srLen(slot, units - 1) < units ? srLen(slot, units - 1) : units - 1;
    std::memcpy(out, slot, n * sizeof(WCHAR));
    out[n] = 0;
    return 0;
}

// Common start of the server entries. The callers return an error from here as it is, without
// ZES_connection_return, and the connection's earlier error is cleared only once the connection
// passes the check.
int srEnter(ZE_CONNECTION r) {
    int rc = ZES_connection_ok(r);
    if (rc == 0)
        ZES_clear_connection_error(r);
    return rc;
}

// Reads an entry into the record, keeping the record's own tag and
// coordinate reference, and rebuilds the reference from its text.
int srReadEntry(ZES_CHANNEL* ch, ZE_SPATIALREFINFO* s) {
    // Saved because the read can leave another reference in s->coordref, and the record's own
    // would then be lost.
    ZE_COORDREF own = s->coordref;
    int rc = CH_read_spatialref(ch, s);
    if (s->coordref != own && own != nullptr) {
        // The reader made its own reference: keep the record's.
        if (s->coordref != nullptr && rc == 0)
            SgsCoordRefMemcpy(own, s->coordref);
        if (s->coordref != nullptr)
            SgCoordRefFree(s->coordref);
        s->coordref = own;
    }
    if (rc == 0)
        rc = ZES_rebuild_transmitted_coordsys(s->coordref);
    // Written after a failure as well, so a record whose read broke off can still be freed or used
    // again through the public entries.
    std::memcpy(s->tag, kLive, 4);
    return rc;
}

// The warning of create and alter for servers that keep no tolerances.
int srToleranceWarning(ZE_CONNECTION r, const ZE_SPATIALREFINFO* s, int* warning) {
    ZE_RELEASEW release;
    std::memset(&release, 0, sizeof release);
    int rc = ZE_connection_get_releaseW(r, &release);
    if (rc != 0)
        return rc;
    *warning = 0;
    // Releases above 92006 leave the warning at 0; at 92006 or below, one non-zero tolerance among
    // xy, z and m is enough to set it.
    if (release.release > kLastWithoutTolerances)
        return 0;
    double xy = 0, z = 0, m = 0;
    SgCoordRefGetXYClusterTol(s->coordref, &xy);
    SgCoordRefGetZClusterTol(s->coordref, &z);
    SgCoordRefGetMClusterTol(s->coordref, &m);
    if (xy != 0 || z != 0 || m != 0)
        *warning = ZE_NO_CLUSTER_TOLERANCE_KEPT;
    return 0;
}

// Sends the opcode with the record and reads the status.
int srSendRecord(ZE_CONNECTION r, LONG opcode, ZE_SPATIALREFINFO* s) {
    // The reference is prepared before the opcode goes out, so a failure here leaves nothing half
    // sent on the channel.
    int rc = ZES_prepare_coordsys_for_transmission(s->coordref);
    if (rc != 0)
        return rc;
    rc = ZES_srvr_command(r->channel, opcode);
    if (rc != 0)
        return rc;
    if (CH_write_spatialref(r->channel, s) != 0)
        return ZE_NET_FAILURE;
    LONG status = 0;
    if (CH_read_long(r->channel, &status) != 0)
        return ZE_NET_FAILURE;
    // The server's status goes back unchanged, because ZE_spatialref_create_API has to tell
    // ZE_SPATIALREF_EXISTS from the other codes.
    return status;
}

} // namespace

// Answers 1 for a live record and 0 otherwise, the reverse of the 0-for-success codes around it;
// null is tested before the tag is read.
int ZES_spatialrefinfo_is_ok(const ZE_SPATIALREFINFO* s) {
    return s != nullptr && std::memcmp(s->tag, kLive, 4) == 0 ? 1 : 0;
}

// ---- Records -------------------------------------------------------------------------

int ZE_spatialrefinfo_create_API(ZE_SPATIALREF* out) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    auto* s = static_cast<ZE_SPATIALREFINFO*>(ZES_calloc(1, sizeof(ZE_SPATIALREFINFO)));
    if (s == nullptr)
        return ZE_INTERNAL_NOMEM;
    int rc = srInit(s);
    // The tag is not set yet, so the record is freed directly: ZE_spatialrefinfo_free_API would
    // ignore it.
    if (rc != 0) {
        ZES_free(s);
        return rc;
    }
    *out = s;
    return 0;
}

// Fills a record that must already be live; it does not create tgt.
int ZE_spatialrefinfo_duplicate_API(ZE_SPATIALREF src, ZE_SPATIALREF tgt) {
    if (!ZES_spatialrefinfo_is_ok(src) || !ZES_spatialrefinfo_is_ok(tgt))
        return ZE_SPATIALREFINFO_NOT_INIT;
    // The struct assignment below also overwrites the coordref pointer. Without saving and
    // restoring it, both records would own src's reference and tgt's would be lost; the
    // reference's content is copied separately at the end.
    ZE_COORDREF own = tgt->coordref;
    *tgt = *src;
    tgt->coordref = own;
    return ZE_coordref_duplicate(src->coordref, own);
}

void ZE_spatialrefinfo_free_API(ZE_SPATIALREF s) {
    if (!ZES_spatialrefinfo_is_ok(s))
        return;
    srRelease(s);
    ZES_free(s);
}

int ZE_spatialrefinfo_get_srid_API(ZE_SPATIALREF s, LONG* srid) {
    if (!ZES_spatialrefinfo_is_ok(s))
        return ZE_SPATIALREFINFO_NOT_INIT;
    if (srid == nullptr)
        return ZE_INVALID_POINTER;
    *srid = s->srid;
    return 0;
}

int ZE_spatialrefinfo_get_auth_srid_API(ZE_SPATIALREF s, LONG* auth_srid) {
    if (!ZES_spatialrefinfo_is_ok(s))
        return ZE_SPATIALREFINFO_NOT_INIT;
    if (auth_srid == nullptr)
        return ZE_INVALID_POINTER;
    *auth_srid = s->auth_srid;
    return 0;
}

// Takes any value without a range check. The change stays in the record until create or alter
// sends it.
int ZE_spatialrefinfo_set_auth_srid_API(ZE_SPATIALREF s, LONG auth_srid) {
    if (!ZES_spatialrefinfo_is_ok(s))
        return ZE_SPATIALREFINFO_NOT_INIT;
    s->auth_srid = auth_srid;
    return 0;
}

// No size is passed, so auth_name must have room for ZE_SPATIALREF_AUTH_NAME_LEN units, terminator
// included.
int ZE_spatialrefinfo_get_auth_nameW_API(ZE_SPATIALREF s, WCHAR* auth_name) {
    if (!ZES_spatialrefinfo_is_ok(s))
        return ZE_SPATIALREFINFO_NOT_INIT;
    return srGetText(s->auth_name, ZE_SPATIALREF_AUTH_NAME_LEN, auth_name);
}

int ZE_spatialrefinfo_set_auth_nameW_API(ZE_SPATIALREF s, const WCHAR* auth_name) {
    if (!ZES_spatialrefinfo_is_ok(s))
        return ZE_SPATIALREFINFO_NOT_INIT;
    return srSetText(s->auth_name, ZE_SPATIALREF_AUTH_NAME_LEN, auth_name);
}

int ZE_spatialrefinfo_get_descriptionW_API(ZE_SPATIALREF s, WCHAR* description) {
    if (!ZES_spatialrefinfo_is_ok(s))
        return ZE_SPATIALREFINFO_NOT_INIT;
    return srGetText(s->description, ZE_SPATIALREF_DESCRIPTION_LEN, description);
}

int ZE_spatialrefinfo_set_descriptionW_API(ZE_SPATIALREF s, const WCHAR* description) {
    if (!ZES_spatialrefinfo_is_ok(s))
        return ZE_SPATIALREFINFO_NOT_INIT;
    return srSetText(s->description, ZE_SPATIALREF_DESCRIPTION_LEN, description);
}

// Narrow forms of the texts: the record's setters need no open connection.
int ZE_spatialrefinfo_get_auth_name(ZE_SPATIALREF s, CHAR* auth_name) {
    // The check of the record is left to the wide entry called from the lambda.
    return clnarrow::get(auth_name, ZE_SPATIALREF_AUTH_NAME_LEN,
                         [&](WCHAR* wide) { return ZE_spatialrefinfo_get_auth_nameW(s, wide); });
}

int ZE_spatialrefinfo_set_auth_name(ZE_SPATIALREF s, const CHAR* auth_name) {
    return clnarrow::set_unconnected(
        auth_name, 0, ZE_SPATIALREF_AUTH_NAME_LEN, false,
        [&](const WCHAR* wide) { return ZE_spatialrefinfo_set_auth_nameW(s, wide); });
}

int ZE_spatialrefinfo_get_description(ZE_SPATIALREF s, CHAR* description) {
    return clnarrow::get(description, ZE_SPATIALREF_DESCRIPTION_LEN,
                         [&](WCHAR* wide) { return ZE_spatialrefinfo_get_descriptionW(s, wide); });
}

int ZE_spatialrefinfo_set_description(ZE_SPATIALREF s, const CHAR* description) {
    return clnarrow::set_unconnected(
        description, 0, ZE_SPATIALREF_DESCRIPTION_LEN, false,
        [&](const WCHAR* wide) { return ZE_spatialrefinfo_set_descriptionW(s, wide); });
}

// Copies into a reference the caller has already created; the record's own pointer is not handed
// out.
int ZE_spatialrefinfo_get_coordref_API(ZE_SPATIALREF s, ZE_COORDREF coordref) {
    if (!ZES_spatialrefinfo_is_ok(s))
        return ZE_SPATIALREFINFO_NOT_INIT;
    if (coordref == nullptr)
        return ZE_INVALID_POINTER;
    return ZE_coordref_duplicate(s->coordref, coordref);
}

// Copies the content in, so the record keeps its own reference and the caller still owns coordref.
int ZE_spatialrefinfo_set_coordref_API(ZE_SPATIALREF s, ZE_COORDREF coordref) {
    if (!ZES_spatialrefinfo_is_ok(s))
        return ZE_SPATIALREFINFO_NOT_INIT;
    if (coordref == nullptr)
        return ZE_INVALID_POINTER;
    return ZE_coordref_duplicate(coordref, s->coordref);
}

// ---- Entries on the server -------------------------------------------------------------

int ZE_spatialref_create_API(ZE_CONNECTION r, ZE_SPATIALREF s) {
    int rc = srEnter(r);
    if (rc != 0)
        return rc;
    if (!ZES_spatialrefinfo_is_ok(s))
        return ZES_connection_return(r, ZE_SPATIALREFINFO_NOT_INIT, 1);
    int warning = 0;
    rc = srToleranceWarning(r, s, &warning);
    if (rc == 0)
        rc = srSendRecord(r, ZEL_CMD_SpatialRefCreate, s);
    // An entry follows the status both for a new reference and for one that exists already, and it
    // has to be read off the channel in either case. An existing one therefore ends as success,
    // with s filled from the server's entry.
    if (rc == 0 || rc == ZE_SPATIALREF_EXISTS) {
        rc = srReadEntry(r->channel, s);
        // The warning replaces a success only; an error from the read is returned instead of it.
        if (rc == 0)
            rc = warning;
    }
    return ZES_connection_return(r, rc, 1);
}

// Unlike create, alter reads no entry back after the status, so s is not refreshed from the
// server.
int ZE_spatialref_alter_API(ZE_CONNECTION r, ZE_SPATIALREF s) {
    int rc = srEnter(r);
    if (rc != 0)
        return rc;
    if (!ZES_spatialrefinfo_is_ok(s))
        return ZES_connection_return(r, ZE_SPATIALREFINFO_NOT_INIT, 1);
    int warning = 0;
    rc = srToleranceWarning(r, s, &warning);
    if (rc == 0)
        rc = srSendRecord(r, ZEL_CMD_SpatialRefAlter, s);
    if (rc == 0)
        rc = warning;
    return ZES_connection_return(r, rc, 1);
}

int ZE_spatialref_delete_API(ZE_CONNECTION r, LONG srid) {
    int rc = srEnter(r);
    if (rc != 0)
        return rc;
    rc = ZES_srvr_command(r->channel, ZEL_CMD_SpatialRefDelete);
    LONG status = 0;
    if (rc == 0)
        rc = CH_write_long(r->channel, srid) != 0 || CH_read_long(r->channel, &status) != 0
                 ? ZE_NET_FAILURE
                 : status;
    return ZES_connection_return(r, rc, 1);
}

int ZE_spatialref_get_info_API(ZE_CONNECTION r, LONG srid, ZE_SPATIALREF s) {
    int rc = srEnter(r);
    if (rc != 0)
        return rc;
    if (!ZES_spatialrefinfo_is_ok(s))
        return ZES_connection_return(r, ZE_SPATIALREFINFO_NOT_INIT, 1);
    rc = ZES_srvr_command(r->channel, ZEL_CMD_SpatialRefGetInfo);
    LONG status = 0;
    if (rc == 0)
        rc = CH_write_long(r->channel, srid) != 0 || CH_read_long(r->channel, &status) != 0
                 ? ZE_NET_FAILURE
                 : status;
    if (rc == 0)
        rc = srReadEntry(r->channel, s);
    return ZES_connection_return(r, rc, 1);
}

// Frees what ZE_spatialref_get_info_list_API made: the records lie in one block starting at
// list[0], and list points into it. The caller must pass the list in its original order with the
// count it was given.
void ZE_spatialref_free_info_list_API(LONG count, ZE_SPATIALREF* list) {
    if (list == nullptr || count <= 0 || !ZES_spatialrefinfo_is_ok(list[0]))
        return;
    ZE_SPATIALREFINFO* block = list[0];
    for (LONG i = 0; i < count; ++i)
        srRelease(&block[i]);
    ZES_free(block);
    std::memset(list, 0, sizeof(ZE_SPATIALREF) * static_cast<size_t>(count));
    ZES_free(list);
}

int ZE_spatialref_get_info_list_API(ZE_CONNECTION r, ZE_SPATIALREF** list, LONG* count) {
    // Zeroed before the other checks, so an empty catalogue, or a failure, leaves the caller with
    // a count of 0.
    if (count != nullptr)
        *count = 0;
    int rc = srEnter(r);
    if (rc != 0)
        return rc;
    if (list == nullptr || count == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    *list = nullptr;
    rc = ZES_srvr_command(r->channel, ZEL_CMD_SpatialRefGetInfoList);
    LONG status = 0, n = 0;
    if (rc == 0)
        rc = CH_read_long(r->channel, &status) != 0 ? ZE_NET_FAILURE : status;
    if (rc == 0 && CH_read_long(r->channel, &n) != 0)
        rc = ZE_NET_FAILURE;
    if (rc != 0 || n <= 0)
        return ZES_connection_return(r, rc, 1);
    // The list repeats its count before its entries.
    LONG listed = 0;
    if (CH_read_long(r->channel, &listed) != 0 || listed != n)
        return ZES_connection_return(r, ZE_NET_FAILURE, 1);
    // The records are made as the list's entries arrive: a count the peer
    // does not back with entries costs no more than what came.
    ZE_SPATIALREFINFO* block = nullptr;
    LONG made = 0;
    // Captures by reference, so it works on the block as it stands after the latest growth.
    auto drop = [&](int code) {
        for (LONG i = 0; i < made; ++i)
            srRelease(&block[i]);
        ZES_free(block);
        return ZES_connection_return(r, code, 1);
    };
    for (LONG i = 0; i < n; ++i) {
        // i & (i - 1) is zero for 0 and the powers of two. With n = 5 the block grows at i = 0, 1,
        // 2 and 4 to 1, 2, 4 and 5 records, the last cut down from 8.
        if ((i & (i - 1)) == 0) { // grow at 1, 2, 4, ...
            LONG room = i == 0 ? 1 : 2 * i;
            if (room > n)
                room = n;
            auto* grown = static_cast<ZE_SPATIALREFINFO*>(
                ZES_realloc(block, sizeof(ZE_SPATIALREFINFO) * static_cast<size_t>(room)));
            // A failed realloc leaves the old block in place, and drop still needs it; hence the
            // separate variable.
            if (grown == nullptr)
                return drop(ZE_OUT_OF_CLMEM);
            block = grown;
        }
        rc = srInit(&block[i]);
        if (rc != 0)
            return drop(rc);
        // Counted between the two calls: drop must skip a record that srInit failed on, but must
        // release one whose read failed, as it already owns a reference.
        ++made;
        rc = srReadEntry(r->channel, &block[i]);
        // Only negative codes other than -1 pass through; the rest become ZE_NET_FAILURE.
        if (rc != 0)
            return drop(rc < 0 && rc != -1 ? rc : ZE_NET_FAILURE);
    }
    // The pointers are taken after the last growth, because a realloc may move the block and leave
    // earlier addresses stale.
    auto* pointers =
        static_cast<ZE_SPATIALREF*>(ZES_calloc(static_cast<size_t>(n), sizeof(ZE_SPATIALREF)));
    if (pointers == nullptr)
        return drop(ZE_OUT_OF_CLMEM);
    for (LONG i = 0; i < n; ++i)
        pointers[i] = &block[i];
    *list = pointers;
    *count = n;
    return ZES_connection_return(r, 0, 1);
}
