// Locators on a connection: made, altered, deleted and read (by name, by id
// or as a list), the locators of a table, and the named-property functions
// of a description.
#include <cstring>
#include <vector>

#include "cltable.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelconninfo.h"
#include "zeldata_int.h"
#include "zeldataapi.h"
#include "zeldatawire.h"
#include "zelerror.h"
#include "zellocateapi.h"
#include "zelschemaapi.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

// kNameMost limits the 8-bit names too, where lcWidenName counts bytes instead of units.
// kReaderNoMemory is an internal code: lcReaderCode and lcWidenName turn it into ZE_OUT_OF_CLMEM,
// so a new path that can meet it has to translate it as well.
enum {
    kNameMost = 64,         // a locator name as the look-up takes it
    kNotFound = -275,       // "Locator does not exist"
    kMultipleValues = -368, // "Locator property has multiple values"
    kReaderNoMemory = -999,
};

// The reader's code as the caller gets it: -13 for an exhausted heap,
// -10 for the rest.
int lcReaderCode(int rc) {
    return rc == kReaderNoMemory ? static_cast<int>(ZE_OUT_OF_CLMEM)
                                 : static_cast<int>(ZE_NET_FAILURE);
}

// Reads one locator into the caller's record (its tag kept).
int lcReadRecord(ZES_CHANNEL* ch, ZE_LOCATORINFO_REC* l) {
    int rc = CH_read_locator(ch, l);
    // The tag is put back before the reader's result is looked at, so the record carries it even
    // after a failed read.
    std::memcpy(l->tag, "LoC", 4);
    return rc != 0 ? lcReaderCode(rc) : 0;
}

// The locator's name as the look-up takes it: 0, -65 or -275.
int lcCheckName(const WCHAR* name) {
    // A null name is a caller's error, while an empty, over-long or blank one is answered as a
    // locator that does not exist, without asking the server.
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = ztable::len(name, kNameMost);
    return n == 0 || n > kNameMost || ztable::blank(name) ? kNotFound : 0;
}

// A command that sends one record and answers a status.
int lcSendRecord(ZE_CONNECTION r, LONG opcode, const ZE_LOCATORINFO_REC* l) {
    // A failed enter returns at once. After a successful one every path has to leave through
    // ZES_connection_return, which is why the record is checked only after entering.
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    // The record is checked before the command goes out, so a refused record puts nothing on the
    // channel.
    rc = ZES_locator_checked(l);
    if (rc == 0)
        rc = ztable::send(r, opcode, [&](ZES_CHANNEL* ch) { return CH_write_locator(ch, l) == 0; });
    return ZES_connection_return(r, rc, 1);
}

// A list block: the record pointers (room for count rounded up to even),
// then count initialised records; null when it cannot be had.
ZE_LOCATORINFO_REC** ZES_locator_list_block(LONG count) {
    // Three records take 4 pointer slots and four also take 4. With 4-byte pointers an even number
    // of slots keeps the first record at a multiple of 8 bytes from the start of the block.
    const size_t pointers = (static_cast<size_t>(count) + 1) / 2 * 2;
    const size_t size = pointers * sizeof(ZE_LOCATORINFO_REC*) +
                        static_cast<size_t>(count) * sizeof(ZE_LOCATORINFO_REC);
    // Pointers and records share one allocation, so the records lie one after another.
    // ZE_locator_get_info_listW_API relies on this when it hands block[0] to the list reader as an
    // array.
    auto* block = static_cast<unsigned char*>(ZES_calloc(1, size));
    if (block == nullptr)
        return nullptr;
    auto** list = reinterpret_cast<ZE_LOCATORINFO_REC**>(block);
    auto* records = reinterpret_cast<ZE_LOCATORINFO_REC*>(block + pointers * sizeof(void*));
    for (LONG i = 0; i < count; ++i) {
        list[i] = &records[i];
        // Each record is initialised before anyone reads into it, so a list that was filled only
        // in part can still be freed over its full count.
        ZES_initialize_locatorinfo(list[i]);
    }
    return list;
}

} // namespace

// Altering only sends the record. Unlike creating and deleting, it does not run the build step of
// the locator application.
int ZE_locator_alter_API(ZE_CONNECTION r, ZE_LOCATORINFO l) {
    return lcSendRecord(r, ZEL_CMD_LocatorAlter, l);
}

// Runs the build step for a locator whose type is not 0, then sends the create command. A record
// that fails either check skips the build and goes to lcSendRecord, whose own check decides the
// code the caller gets.
int ZE_locator_create_API(ZE_CONNECTION r, ZE_LOCATORINFO l) {
    // A locator of type 1 or 2 is built by the server-side locator
    // application first; when that fails nothing is sent.
    if (ZES_locator_info_ok(l) == 0 && ZES_verify_locator(l) == 0 && l->type != 0) {
        int rc = ztable::enter(r);
        if (rc != 0)
            return rc;
        // Mode 0 is the building call; ZE_locator_deleteW_API passes 1 for taking down.
        rc = S_build_locator(r, l, 0);
        if (rc != 0)
            return ZES_connection_return(r, rc, 1);
        // This gives back the hold from the enter above, because lcSendRecord enters again for
        // itself. On the failing path ZES_connection_return ends the hold instead.
        ZES_concurrency_unlock(r);
    }
    return lcSendRecord(r, ZEL_CMD_LocatorCreate, l);
}

// Looks a locator up by name. The steps are chained on rc: the name and the caller's record are
// checked first, the command is sent only if both pass, and the answer is read only if the send
// succeeded, so the channel is not read when no answer is due.
int ZE_locator_get_infoW_API(ZE_CONNECTION r, const WCHAR* name, ZE_LOCATORINFO l) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = lcCheckName(name);
    if (rc == 0)
        rc = ZES_locator_info_ok(l);
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_LocatorGetInfo,
                          [&](ZES_CHANNEL* ch) { return CH_write_string(ch, name) == 0; });
    if (rc == 0)
        rc = lcReadRecord(r->channel, l);
    return ZES_connection_return(r, rc, 1);
}

// The same exchange as the look-up by name, with the id as the only argument. The id is not
// checked here; ZE_table_get_locator_listW_API calls this look-up once for each id it was given.
int ZE_locator_get_info_by_id_API(ZE_CONNECTION r, LONG id, ZE_LOCATORINFO l) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = ZES_locator_info_ok(l);
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_LocatorGetInfoById,
                          [&](ZES_CHANNEL* ch) { return CH_write_long(ch, id) == 0; });
    if (rc == 0)
        rc = lcReadRecord(r->channel, l);
    return ZES_connection_return(r, rc, 1);
}

int ZE_locator_deleteW_API(ZE_CONNECTION r, const WCHAR* name) {
    // The look-up is a public call that takes the connection itself.
    ZE_LOCATORINFO_REC local;
    // The local record is made ready before the look-up, so its properties can be released on
    // every path, including the one where the look-up fails.
    std::memset(&local, 0, sizeof local);
    ZES_initialize_locatorinfo(&local);
    // The delete command takes an id, not a name, so the look-up comes first. It also brings the
    // type and the properties that the take-down step below needs.
    int rc = ZE_locator_get_infoW(r, name, &local);
    if (rc != 0) {
        ZES_locatorinfo_free_properties(&local);
        return rc;
    }
    rc = ztable::enter(r);
    if (rc == 0) {
        // The server's row goes first and the take-down follows only when that succeeded. A
        // refused delete therefore leaves what the locator built in place.
        rc = ztable::send(r, ZEL_CMD_LocatorDelete, [&](ZES_CHANNEL* ch) {
            return CH_write_long(ch, local.locator_id) == 0;
        });
        // A locator with a build step has it run once more, to take down
        // what it built; its result is not the call's.
        if (rc == 0 && local.type != 0)
            S_build_locator(r, &local, 1);
        rc = ZES_connection_return(r, rc, 1);
    }
    ZES_locatorinfo_free_properties(&local);
    return rc;
}

// Reads a count and then that many records into one block. The count is set to 0 before anything
// can fail, and the list pointer gets a block only when all the records were read.
int ZE_locator_get_info_listW_API(ZE_CONNECTION r, const WCHAR* where, ZE_LOCATORINFO** list,
                                  LONG* count) {
    if (count != nullptr)
        *count = 0;
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (list == nullptr || count == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    rc = ztable::send(r, ZEL_CMD_LocatorGetInfoList,
                      [&](ZES_CHANNEL* ch) { return CH_write_dynamic_string(ch, where) == 0; });
    LONG n = 0;
    if (rc == 0 && CH_read_long(r->channel, &n) != 0)
        rc = ZE_NET_FAILURE;
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    // An empty answer is a success with count 0. The caller's list pointer is not written here, so
    // callers have to go by the count.
    if (n <= 0) {
        *count = n < 0 ? 0 : n;
        return ZES_connection_return(r, 0, 1);
    }
    // The count is the peer's: checked against what the channel may carry
    // before anything is allocated.
    if (static_cast<size_t>(n) > CH_get_wire_limit(r->channel) / ZES_LOCATOR_IMAGE)
        return ZES_connection_return(r, ZE_NET_FAILURE, 1);
    ZE_LOCATORINFO_REC** block = ZES_locator_list_block(n);
    if (block == nullptr) // the records the server sent stay unread
        return ZES_connection_return(r, ZE_OUT_OF_CLMEM, 1);
    LONG got = 0;
    // The reader fills the records as one array starting at block[0] and reports in got how many
    // it read. The tags are then set one by one, as lcReadRecord does for a single record.
    rc = CH_read_locator_list(r->channel, block[0], n, &got);
    for (LONG i = 0; rc == 0 && i < n; ++i)
        std::memcpy(block[i]->tag, "LoC", 4);
    // Fewer or more records than announced count as a network failure, even when the reader itself
    // reported none. The whole block is freed over n, since every record in it was initialised.
    if (rc != 0 || got != n) {
        ZE_locator_free_info_list_API(n, block);
        *list = nullptr;
        return ZES_connection_return(r, rc != 0 ? lcReaderCode(rc) : ZE_NET_FAILURE, 1);
    }
    *list = block;
    *count = n;
    return ZES_connection_return(r, 0, 1);
}

// ---- Narrow forms: names through the connection's code page ------------------------

namespace {

// Turns an 8-bit name into a zero-filled buffer of 65 units. The limit is tested in bytes before
// converting, so a 65-byte name is answered as not found even if it would make fewer units.
int lcWidenName(ZE_CONNECTION r, const CHAR* name, std::vector<WCHAR>* out) {
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = std::strlen(name);
    if (n == 0 || n > kNameMost)
        return kNotFound;
    out->assign(kNameMost + 1, 0);
    int rc = ZES_toWChars(out->data(), name, &r->converter, kNameMost + 1, nullptr);
    // Two different codes can mean an exhausted heap here, and both become the one public code;
    // other conversion errors pass through unchanged.
    return rc == ZE_INTERNAL_NOMEM || rc == kReaderNoMemory ? static_cast<int>(ZE_OUT_OF_CLMEM)
                                                            : rc;
}

} // namespace

int ZE_locator_delete_API(ZE_CONNECTION r, const CHAR* name) {
    int rc = ZES_connection_okA(r);
    std::vector<WCHAR> w;
    if (rc == 0)
        rc = lcWidenName(r, name, &w);
    // The buffer is used only when rc is 0, that is after lcWidenName has filled it; before that
    // the vector is empty.
    return rc != 0 ? rc : ZE_locator_deleteW(r, w.data());
}

int ZE_locator_get_info_API(ZE_CONNECTION r, const CHAR* name, ZE_LOCATORINFO l) {
    int rc = ZES_connection_okA(r);
    std::vector<WCHAR> w;
    if (rc == 0)
        rc = lcWidenName(r, name, &w);
    return rc != 0 ? rc : ZE_locator_get_infoW(r, w.data(), l);
}

int ZE_locator_get_info_list_API(ZE_CONNECTION r, const CHAR* where, ZE_LOCATORINFO** list,
                                 LONG* count) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    WCHAR* w = nullptr;
    // A null condition is not converted but handed on as null, so the wide form sees the same
    // difference between no condition and an empty one.
    if (where != nullptr && (rc = ZES_alloc_copy_wstring(&r->converter, where, &w)) != 0)
        return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
    rc = ZE_locator_get_info_listW(r, w, list, count);
    ZES_free(w);
    return rc;
}

// ---- Named properties -------------------------------------------------------------

int ZE_locatorinfo_set_propertyW_API(ZE_LOCATORINFO l, const WCHAR* name, LONG count,
                                     WCHAR** values) {
    // Replaces all the values of one property by rebuilding the whole name and value list. Names
    // are compared without regard to case: with A=1, B=2, B=3 in place, setting "b" to the single
    // value 9 leaves A=1, b=9. The replaced property moves to the end and takes the caller's
    // spelling.
    int rc = ZES_locator_info_ok(l);
    if (rc != 0)
        return rc;
    if (name == nullptr || name[0] == 0 || values == nullptr || count == 0)
        return ZE_INVALID_PARAM_VALUE;
    if (count < 0)
        return ZE_INVALID_PARAM_VALUE;
    LONG have = 0;
    WCHAR** names = nullptr;
    WCHAR** vals = nullptr;
    rc = ZE_locatorinfo_get_property_valuesW(l, &have, &names, &vals);
    if (rc != 0)
        return rc;
    // The vectors borrow pointers from the fetched lists and from the caller; no text is copied
    // here.
    std::vector<WCHAR*> n, v;
    for (LONG i = 0; i < have; ++i)
        if (ZES_wstrcasecmp(names[i], name) != 0) {
            n.push_back(names[i]);
            v.push_back(vals[i]);
        }
    for (LONG i = 0; i < count; ++i) {
        n.push_back(const_cast<WCHAR*>(name));
        v.push_back(values[i]);
    }
    // The set call has to come before the fetched lists are freed, because n and v still point
    // into them.
    rc = ZE_locatorinfo_set_property_valuesW(l, static_cast<LONG>(n.size()), n.data(), v.data());
    if (have != 0)
        ZE_locatorinfo_free_property_valuesW(have, names, vals);
    return rc;
}

// A property of one value is set through the list form with a one-element array, so any values it
// had before are all replaced.
int ZE_locatorinfo_set_single_propertyW_API(ZE_LOCATORINFO l, const WCHAR* name,
                                            const WCHAR* value) {
    WCHAR* one[] = {const_cast<WCHAR*>(value)};
    return ZE_locatorinfo_set_propertyW(l, name, 1, one);
}

// Collects the values of one property in two passes, first counting the matches and then copying
// them. A property that is absent gives success with count 0 and a null list. The caller frees the
// result with ZE_locatorinfo_free_property_valueW.
int ZE_locatorinfo_get_property_valueW_API(ZE_LOCATORINFO l, const WCHAR* name, LONG* count,
                                           WCHAR*** values) {
    if (count == nullptr || values == nullptr)
        return ZE_INVALID_POINTER;
    if (name == nullptr || name[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    *count = 0;
    *values = nullptr;
    LONG have = 0;
    WCHAR** names = nullptr;
    WCHAR** vals = nullptr;
    int rc = ZE_locatorinfo_get_property_valuesW(l, &have, &names, &vals);
    if (rc != 0)
        return rc;
    LONG found = 0;
    for (LONG i = 0; i < have; ++i)
        if (ZES_wstrcasecmp(names[i], name) == 0)
            ++found;
    if (found > 0) {
        // The out != nullptr test in the loop below covers a failed allocation here, so both kinds
        // of heap failure end in the one ZE_OUT_OF_CLMEM further down.
        auto** out = static_cast<WCHAR**>(ZES_calloc(static_cast<size_t>(found), sizeof(WCHAR*)));
        LONG k = 0;
        for (LONG i = 0; out != nullptr && i < have; ++i) {
            if (ZES_wstrcasecmp(names[i], name) != 0)
                continue;
            out[k] = static_cast<WCHAR*>(ZES_calloc(512, sizeof(WCHAR)));
            if (out[k] == nullptr) {
                // At this point k is the number of slots already filled, so exactly those texts
                // and the array are released.
                ZE_locatorinfo_free_property_valueW(k, out);
                out = nullptr;
                break;
            }
            // Each value has a zeroed slot of 512 units and at most 511 are copied, so a longer
            // value is cut. k moves on only after its slot was allocated.
            ZES_wstrncpy(out[k++], vals[i], 511);
        }
        if (out == nullptr) {
            rc = ZE_OUT_OF_CLMEM;
        } else {
            *values = out;
            *count = found;
        }
    }
    if (have != 0)
        ZE_locatorinfo_free_property_valuesW(have, names, vals);
    return rc;
}

void ZE_locatorinfo_free_property_valueW_API(LONG count, WCHAR** values) {
    if (values == nullptr)
        return;
    for (LONG i = 0; i < count; ++i)
        ZES_free(values[i]);
    ZES_free(values);
}

// Gives the value only when the property has exactly one. An absent property, with count 0, gets
// the same -368 as one with several values.
int ZE_locatorinfo_get_single_property_valueW_API(ZE_LOCATORINFO l, const WCHAR* name,
                                                  WCHAR* value) {
    if (value == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    LONG count = 0;
    WCHAR** values = nullptr;
    int rc = ZE_locatorinfo_get_property_valueW(l, name, &count, &values);
    if (rc == 0 && count != 1)
        rc = kMultipleValues;
    if (rc == 0) {
        ZES_wstrncpy(value, values[0], 255);
        // The text is ended at index 254, so the caller gets at most 254 units.
        // ZE_table_rematchW_API cuts its table name to the same length.
        value[254] = 0;
    }
    // This runs on every path; a null list, as after an error, is ignored by the free function.
    ZE_locatorinfo_free_property_valueW(count, values);
    return rc;
}

// ---- The locators of a table ---------------------------------------------------------

int ZE_table_add_locatorW_API(ZE_CONNECTION r, const WCHAR* table, ZE_LOCATORINFO l) {
    // Links a locator to a table. The table name and the record are both checked before the
    // command is sent, and they go out in that order, name first.
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = ztable::checkTable(table);
    if (rc == 0)
        rc = ZES_locator_checked(l);
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_TableAddLocator, [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_locator(ch, l) == 0;
        });
    return ZES_connection_return(r, rc, 1);
}

// Takes two exchanges: the locator's id is looked up by name, then the link is removed by id. The
// connection is not held between the two.
int ZE_table_delete_locatorW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* name) {
    int rc = ZES_connection_okA(r);
    if (rc == 0)
        rc = ztable::checkTable(table);
    if (rc != 0)
        return rc;
    // The look-up is a public call that takes the connection itself.
    ZE_LOCATORINFO_REC local;
    std::memset(&local, 0, sizeof local);
    ZES_initialize_locatorinfo(&local);
    rc = ZE_locator_get_infoW(r, name, &local);
    // Only the id is used after this, so the properties can go before the result of the look-up is
    // tested, which covers both outcomes.
    ZES_locatorinfo_free_properties(&local);
    if (rc != 0)
        return rc;
    rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = ztable::send(r, ZEL_CMD_TableDeleteLocator, [&](ZES_CHANNEL* ch) {
        return CH_write_string(ch, table) == 0 && CH_write_long(ch, local.locator_id) == 0;
    });
    return ZES_connection_return(r, rc, 1);
}

namespace {

// The ids of the locators linked to a table (free with ZES_free).
int S_table_get_locator(ZE_CONNECTION r, const WCHAR* table, LONG** ids, LONG* count) {
    *ids = nullptr;
    *count = 0;
    // From here the connection is held, and ZES_connection_return closes every later path.
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = ztable::send(r, ZEL_CMD_TableGetLocator,
                      [&](ZES_CHANNEL* ch) { return CH_write_string(ch, table) == 0; });
    LONG n = 0;
    if (rc == 0 && CH_read_long(r->channel, &n) != 0)
        rc = ZE_NET_FAILURE;
    // No linked locators is a success: rc is 0, the id pointer stays null and the count stays 0.
    if (rc != 0 || n <= 0)
        return ZES_connection_return(r, rc, 1);
    // The count comes from the channel, so it is compared with the number of ids the wire limit
    // allows before it sizes an allocation.
    if (static_cast<size_t>(n) > CH_get_wire_limit(r->channel) / sizeof(LONG))
        return ZES_connection_return(r, ZE_NET_FAILURE, 1);
    auto* a = static_cast<LONG*>(ZES_calloc(static_cast<size_t>(n), sizeof(LONG)));
    if (a == nullptr) {
        // The ids read one at a time and dropped, so the channel stays in step.
        LONG one = 0;
        for (LONG i = 0; i < n && rc == 0; ++i)
            if (CH_read_long(r->channel, &one) != 0)
                rc = ZE_NET_FAILURE;
        return ZES_connection_return(r, rc != 0 ? rc : static_cast<int>(ZE_OUT_OF_CLMEM), 1);
    }
    if (CH_read_fid_array(r->channel, a, n) != 0) {
        ZES_free(a);
        return ZES_connection_return(r, ZE_NET_FAILURE, 1);
    }
    *ids = a;
    *count = n;
    return ZES_connection_return(r, 0, 1);
}

} // namespace

// Fetches the ids in one exchange and then each locator in an exchange of its own, so a table with
// 5 locators costs 6. Success with no locators leaves the list pointer unwritten and the number 0.
int ZE_table_get_locator_listW_API(ZE_CONNECTION r, const WCHAR* table, ZE_LOCATORINFO** list,
                                   LONG* num) {
    if (num != nullptr)
        *num = 0;
    int rc = ZES_connection_okA(r);
    if (rc == 0)
        rc = ztable::checkTable(table);
    if (rc == 0 && (list == nullptr || num == nullptr))
        rc = ZE_INVALID_POINTER;
    if (rc != 0)
        return rc;
    LONG* ids = nullptr;
    LONG count = 0;
    rc = S_table_get_locator(r, table, &ids, &count);
    if (rc != 0 || count <= 0)
        return rc;
    ZE_LOCATORINFO_REC** block = ZES_locator_list_block(count);
    if (block == nullptr) {
        ZES_free(ids);
        return ZE_OUT_OF_CLMEM;
    }
    for (LONG i = 0; i < count; ++i) {
        rc = ZE_locator_get_info_by_id(r, ids[i], block[i]);
        if (rc != 0) {
            // The block is freed over the full count, not just up to i, because the records not
            // yet read were initialised with the block.
            ZE_locator_free_info_list(count, block);
            ZES_free(ids);
            *num = 0;
            return rc;
        }
    }
    ZES_free(ids);
    *list = block;
    *num = count;
    return 0;
}

void ZE_table_free_locator_list_API(LONG count, ZE_LOCATORINFO* list) {
    ZE_locator_free_info_list_API(count, list);
}

// Narrow forms: the table through the connection's code page (226 units),
// a locator name of up to 31 bytes (32 units).
namespace {

// Does the shared part of the narrow table calls: checks the connection, widens the table name and
// passes it to call, whose result is returned. The flag given lets a caller have its own pointer
// argument refused in the same place. The wide name lives only until call returns.
template <typename Call> int lcOnTable(ZE_CONNECTION r, const CHAR* table, bool given, Call call) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (table == nullptr || !given)
        return ZE_INVALID_POINTER;
    const size_t n = std::strlen(table);
    // A name that is empty or too long in bytes cannot match a table, so it is answered as a
    // missing table without converting it.
    if (n == 0 || n > ZE_TABLE_QUALIFIED_LEN)
        return ZE_TABLE_NOEXIST;
    std::vector<WCHAR> w(ZE_TABLE_QUALIFIED_LEN + 1, 0);
    rc = ZES_toWChars(w.data(), table, &r->converter, ZE_TABLE_QUALIFIED_LEN + 1, nullptr);
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
    return call(w.data());
}

} // namespace

int ZE_table_add_locator_API(ZE_CONNECTION r, const CHAR* table, ZE_LOCATORINFO l) {
    return lcOnTable(r, table, true,
                     [&](const WCHAR* t) { return ZE_table_add_locatorW(r, t, l); });
}

int ZE_table_delete_locator_API(ZE_CONNECTION r, const CHAR* table, const CHAR* name) {
    // The name's null test goes in as the flag, so the function passed here runs only with a name
    // to convert.
    return lcOnTable(r, table, name != nullptr, [&](const WCHAR* t) {
        WCHAR w[ZE_LOCATOR_NAME_UNITS] = {0};
        int rc = ZES_toWChars(w, name, &r->converter, ZE_LOCATOR_NAME_UNITS, nullptr);
        if (rc != 0)
            return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
        return ZE_table_delete_locatorW(r, t, w);
    });
}

int ZE_table_get_locator_list_API(ZE_CONNECTION r, const CHAR* table, ZE_LOCATORINFO** list,
                                  LONG* num) {
    return lcOnTable(r, table, true,
                     [&](const WCHAR* t) { return ZE_table_get_locator_listW(r, t, list, num); });
}

// ---- Named properties, narrow forms (the process's default code page) ---------------

namespace {

enum { kNarrowName = 32, kNarrowValue = 256 };

// A property name as UTF-16 (a null name is the empty text).
int lcWideName(const CHAR* name, std::vector<WCHAR>* out) {
    return zdWiden(name != nullptr ? name : "", *out, kNarrowName);
}

} // namespace

// Widens the values and hands them to the wide form. A null array or a count of 0 or less is not
// refused here: the loop does nothing and the wide form returns the error.
int ZE_locatorinfo_set_property_API(ZE_LOCATORINFO l, const CHAR* name, LONG count, CHAR** values) {
    std::vector<WCHAR> w;
    int rc = lcWideName(name, &w);
    if (rc != 0)
        return rc;
    std::vector<std::vector<WCHAR>> texts;
    std::vector<WCHAR*> wv;
    for (LONG i = 0; values != nullptr && i < count; ++i) {
        if (values[i] == nullptr)
            return ZE_INVALID_POINTER;
        if (std::strlen(values[i]) > kNarrowValue)
            return ZE_INVALID_PARAM_VALUE;
        texts.emplace_back();
        rc = zdWiden(values[i], texts.back(), kNarrowValue);
        if (rc != 0)
            return rc;
    }
    // The pointers are taken only once texts has stopped growing, so none of them depends on
    // storage that a later insertion might move.
    for (auto& t : texts)
        wv.push_back(t.data());
    return ZE_locatorinfo_set_propertyW(l, w.data(), count,
                                        values != nullptr ? wv.data() : nullptr);
}

// A null value is refused with ZE_INVALID_POINTER by the list form, which tests each element.
int ZE_locatorinfo_set_single_property_API(ZE_LOCATORINFO l, const CHAR* name, const CHAR* value) {
    CHAR* one[] = {const_cast<CHAR*>(value)};
    return ZE_locatorinfo_set_property(l, name, 1, one);
}

int ZE_locatorinfo_get_property_value_API(ZE_LOCATORINFO l, const CHAR* name, LONG* count,
                                          CHAR*** values) {
    if (count == nullptr || values == nullptr)
        return ZE_INVALID_POINTER;
    if (name == nullptr || name[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    std::vector<WCHAR> w;
    int rc = lcWideName(name, &w);
    LONG n = 0;
    WCHAR** wide = nullptr;
    if (rc == 0)
        rc = ZE_locatorinfo_get_property_valueW(l, w.data(), &n, &wide);
    // With no values the count is set to 0 and the values pointer is left alone. On an error
    // neither output is written.
    if (rc != 0 || n == 0) {
        if (rc == 0)
            *count = 0;
        return rc;
    }
    auto** out = static_cast<CHAR**>(ZES_calloc(static_cast<size_t>(n), sizeof(CHAR*)));
    if (out == nullptr)
        rc = ZE_OUT_OF_CLMEM;
    // Each value is narrowed into its own buffer of 256 bytes. The first failure stops the loop
    // through rc, and the values are then given up as a whole.
    for (LONG i = 0; rc == 0 && i < n; ++i) {
        if (wide[i] == nullptr) {
            rc = ZE_INVALID_POINTER;
        } else if (zdLen(wide[i]) > kNarrowValue) {
            rc = ZE_INVALID_PARAM_VALUE;
        } else if ((out[i] = static_cast<CHAR*>(ZES_calloc(kNarrowValue, 1))) == nullptr) {
            rc = ZE_OUT_OF_CLMEM;
        } else {
            rc = zdNarrow(wide[i], out[i], kNarrowValue);
        }
    }
    ZE_locatorinfo_free_property_valueW(n, wide);
    if (rc != 0) {
        // Runs over all n slots, of which those not reached are still null, and does nothing when
        // the array itself could not be had.
        ZE_locatorinfo_free_property_value(n, out);
        return rc;
    }
    *count = n;
    *values = out;
    return 0;
}

void ZE_locatorinfo_free_property_value_API(LONG count, CHAR** values) {
    if (values == nullptr)
        return;
    for (LONG i = 0; i < count; ++i)
        ZES_free(values[i]);
    ZES_free(values);
}

int ZE_locatorinfo_get_single_property_value_API(ZE_LOCATORINFO l, const CHAR* name, CHAR* value) {
    if (value == nullptr || name == nullptr || name[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    std::vector<WCHAR> w;
    int rc = lcWideName(name, &w);
    WCHAR one[kNarrowValue] = {0};
    if (rc == 0)
        rc = ZE_locatorinfo_get_single_property_valueW(l, w.data(), one);
    // The wide call ends its text by index 254, which fits the 256-unit buffer, and nothing is
    // written to value unless that call succeeded.
    return rc != 0 ? rc : zdNarrow(one, value, kNarrowValue - 1);
}
