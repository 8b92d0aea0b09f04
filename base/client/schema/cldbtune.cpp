// Storage keywords on the client: keyword and parameter records and their
// lists, storage-keyword files, and the server calls that read, alter, list
// and delete the instance's DBTUNE table.
#include <cstring>

#include "cltable.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zeldatawire.h"
#include "zelerror.h"
#include "zelstorage.h"
#include "zelwstr.h"

namespace {

// Sent in place of a keyword or parameter the caller did not give.
const WCHAR kNone[] = u"_NULL";

// Storage keyword calls need a server above this release.
const LONG kFirstRelease = 91999;

// A name of 1 to 31 characters: 0, -65 or -66.
int dtCheckName(const WCHAR* name) {
    // Null and a bad length get different codes: a null pointer gives ZE_INVALID_POINTER, while an
    // empty or over-long name gives ZE_INVALID_PARAM_VALUE.
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    // The length is measured against the limit, and a result above ZE_DBTUNE_NAME_MAX is how an
    // over-long name shows itself.
    size_t n = ztable::len(name, ZE_DBTUNE_NAME_MAX);
    return n == 0 || n > ZE_DBTUNE_NAME_MAX ? ZE_INVALID_PARAM_VALUE : 0;
}

// Expects a name that dtCheckName has already accepted. No length is tested here, so a longer or
// null name must be turned away by the caller first.
void dtSetName(WCHAR* slot, const WCHAR* name) {
    size_t n = ztable::len(name, ZE_DBTUNE_NAME_MAX);
    // The whole slot is cleared before the copy. The terminator comes from these zeros, and
    // nothing of a longer earlier name stays behind: AB set over ABCD leaves AB followed by zeros.
    std::memset(slot, 0, sizeof(WCHAR) * ZE_DBTUNE_NAME_LEN);
    std::memcpy(slot, name, sizeof(WCHAR) * n);
}

// A copy of a value (null for none): false when memory runs out.
bool dtCopyValue(const WCHAR* value, WCHAR** out) {
    *out = nullptr;
    // No value is a success with a null copy, so callers must test the returned bool and not the
    // pointer to learn of a failure.
    if (value == nullptr)
        return true;
    // The terminator is counted in, so abc takes 4 units and an empty string still gets a block of
    // 1. An empty value therefore stays distinct from none.
    size_t n = ZES_wstrlen(value) + 1;
    *out = static_cast<WCHAR*>(ZES_malloc(sizeof(WCHAR) * n));
    // Only a failed allocation returns false, and *out is null then.
    if (*out == nullptr)
        return false;
    std::memcpy(*out, value, sizeof(WCHAR) * n);
    return true;
}

// Slots of a list's pointer array: count rounded up to an even number.
size_t dtSlots(LONG count) {
    // Adding 1 and clearing the lowest bit rounds up: 3 gives 4, 4 stays 4 and 0 stays 0. The
    // records that follow the pointers thus start at a multiple of two pointer sizes.
    return (static_cast<size_t>(count) + 1) & ~static_cast<size_t>(1);
}

// One block: the even-length pointer array, then count zeroed records.
template <class R> R** dtNewList(LONG count) {
    const size_t slots = dtSlots(count);
    // Pointers and records share one allocation, so a single ZES_free of the list releases both.
    // Memory that the records point to, such as parameter values, is separate and has to be freed
    // before the block.
    auto* block = static_cast<unsigned char*>(
        ZES_calloc(1, sizeof(R*) * slots + sizeof(R) * static_cast<size_t>(count)));
    if (block == nullptr)
        return nullptr;
    auto** list = reinterpret_cast<R**>(block);
    // The records start right after the slots, the padding slot included: a count of 3 has 4
    // slots, so list[0] points just past the fourth pointer. The records lie in one run, which
    // lets list[0] serve as the first record of the calls that take a run and a count.
    auto* records = reinterpret_cast<R*>(block + sizeof(R*) * slots);
    for (LONG i = 0; i < count; ++i)
        list[i] = &records[i];
    return list;
}

// The release gate of the server calls.
int dtGate(ZE_CONNECTION r) {
    // The comparison is strict: release 91999 is refused and 92000 passes. Only the release
    // already held in the connection is read, so nothing is sent.
    return r->server_release.release > kFirstRelease ? 0 : ZE_IOMGR_NOT_AVAILABLE;
}

// The record calls' connection test, then the record's own.
int dtRecord(const void* record, int missing) {
    // The connection test comes first, so its error is returned even when the record is null as
    // well.
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    // The caller chooses the code for a null record, which lets keyword and parameter calls share
    // this test.
    return record == nullptr ? missing : 0;
}

} // namespace

// ---- Parameter records ------------------------------------------------------------------

int ZE_dbtuneparameterinfo_create_API(ZE_DBTUNEPARAM** parameter) {
    // The tested pointer here is the place for the result, so a null one gives
    // ZE_DBTUNEPARAM_NOT_INIT and not ZE_INVALID_POINTER.
    int rc = dtRecord(parameter, ZE_DBTUNEPARAM_NOT_INIT);
    if (rc != 0)
        return rc;
    *parameter = static_cast<ZE_DBTUNEPARAM*>(ZES_calloc(1, sizeof(ZE_DBTUNEPARAM)));
    // The new record is all zeros, that is an empty name and no value.
    // ZE_dbtunekeywordinfo_add_parameter_API refuses it until a name has been set.
    return *parameter == nullptr ? ZE_OUT_OF_CLMEM : 0;
}

// No buffer size is passed: name must have room for ZE_DBTUNE_NAME_MAX characters and the
// terminator.
int ZE_dbtuneparameterinfo_get_nameW_API(const ZE_DBTUNEPARAM* parameter, WCHAR* name) {
    int rc = dtRecord(parameter, ZE_DBTUNEPARAM_NOT_INIT);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = ztable::len(parameter->name, ZE_DBTUNE_NAME_MAX);
    // The characters are copied without a terminator, which is then written at position n.
    std::memcpy(name, parameter->name, sizeof(WCHAR) * n);
    name[n] = 0;
    return 0;
}

// The name is checked before the record is touched, so a refused name leaves the old one in place.
int ZE_dbtuneparameterinfo_set_nameW_API(ZE_DBTUNEPARAM* parameter, const WCHAR* name) {
    int rc = dtRecord(parameter, ZE_DBTUNEPARAM_NOT_INIT);
    if (rc == 0)
        rc = dtCheckName(name);
    if (rc != 0)
        return rc;
    dtSetName(parameter->name, name);
    return 0;
}

// The buffer's size is not passed either. A value stored by ZE_dbtuneparameterinfo_set_valueW_API
// can need ZE_DBTUNE_STRING_MAX characters and a terminator.
int ZE_dbtuneparameterinfo_get_valueW_API(const ZE_DBTUNEPARAM* parameter, WCHAR* value) {
    int rc = dtRecord(parameter, ZE_DBTUNEPARAM_NOT_INIT);
    if (rc != 0)
        return rc;
    if (value == nullptr)
        return ZE_INVALID_POINTER;
    // Without a value the call still returns 0 and leaves the buffer as it was. A caller that must
    // notice this should put an empty string there beforehand.
    if (parameter->value != nullptr)
        ZES_wstrcpy(value, parameter->value);
    return 0;
}

int ZE_dbtuneparameterinfo_set_valueW_API(ZE_DBTUNEPARAM* parameter, const WCHAR* value) {
    int rc = dtRecord(parameter, ZE_DBTUNEPARAM_NOT_INIT);
    if (rc != 0)
        return rc;
    if (value == nullptr)
        return ZE_INVALID_POINTER;
    // An empty value is refused like one that is too long, so this call cannot be used to take a
    // value away.
    size_t n = ztable::len(value, ZE_DBTUNE_STRING_MAX);
    if (n == 0 || n > ZE_DBTUNE_STRING_MAX)
        return ZE_INVALID_PARAM_VALUE;
    // The copy is made before the old value is freed. Running out of memory then leaves the record
    // unchanged, and a caller may even pass the record's own value.
    WCHAR* copy = nullptr;
    if (!dtCopyValue(value, &copy))
        return ZE_OUT_OF_CLMEM;
    ZES_free(parameter->value);
    // The record now owns the copy, and the caller keeps its own string.
    parameter->value = copy;
    return 0;
}

void ZE_dbtuneparameterinfo_free_list_API(LONG count, ZE_DBTUNEPARAM** list) {
    ZES_dbtuneparameterinfo_free_list(list, count);
}

// ---- Keyword records ---------------------------------------------------------------------

int ZE_dbtunekeywordinfo_create_list_API(LONG count, ZE_DBTUNEKEYWORD*** list) {
    int rc = dtRecord(list, ZE_DBTUNEKEYWORD_NOT_INIT);
    if (rc != 0)
        return rc;
    *list = nullptr;
    // *list is already null at this point, so a negative count leaves no stale pointer with the
    // caller.
    if (count < 0)
        return ZE_INVALID_PARAM_VALUE;
    *list = dtNewList<ZE_DBTUNEKEYWORD>(count);
    return *list == nullptr ? ZE_OUT_OF_CLMEM : 0;
}

void ZE_dbtunekeywordinfo_free_list_API(LONG count, ZE_DBTUNEKEYWORD** list) {
    ZES_dbtunekeywordinfo_free_list(list, count);
}

// As with the parameter's name, the buffer needs room for ZE_DBTUNE_NAME_MAX characters and the
// terminator.
int ZE_dbtunekeywordinfo_get_nameW_API(const ZE_DBTUNEKEYWORD* keyword, WCHAR* name) {
    int rc = dtRecord(keyword, ZE_DBTUNEKEYWORD_NOT_INIT);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = ztable::len(keyword->name, ZE_DBTUNE_NAME_MAX);
    std::memcpy(name, keyword->name, sizeof(WCHAR) * n);
    name[n] = 0;
    return 0;
}

int ZE_dbtunekeywordinfo_set_nameW_API(ZE_DBTUNEKEYWORD* keyword, const WCHAR* name) {
    int rc = dtRecord(keyword, ZE_DBTUNEKEYWORD_NOT_INIT);
    if (rc == 0)
        rc = dtCheckName(name);
    if (rc != 0)
        return rc;
    dtSetName(keyword->name, name);
    return 0;
}

// Hands out a deep copy of the parameters: later changes to the list do not reach the keyword, and
// the list outlives it. The caller owns the result and frees it with the count given here.
int ZE_dbtunekeywordinfo_get_parameters_API(const ZE_DBTUNEKEYWORD* keyword, LONG* count,
                                            ZE_DBTUNEPARAM*** list) {
    int rc = dtRecord(keyword, ZE_DBTUNEKEYWORD_NOT_INIT);
    if (rc != 0)
        return rc;
    if (count == nullptr)
        return ZE_INVALID_POINTER;
    if (list == nullptr)
        return ZE_DBTUNEPARAM_NOT_INIT;
    *count = 0;
    *list = nullptr;
    // A null array and a count of 0 or less are both read as no parameters.
    // ZE_dbtunekeywordinfo_add_parameter_API uses the same reading, and the two have to agree.
    const LONG n =
        keyword->parameters != nullptr && keyword->num_parameters > 0 ? keyword->num_parameters : 0;
    // No parameters, no list: an empty block could not be told from the
    // address of a caller's null pointer when it came back to be freed.
    if (n == 0)
        return 0;
    // The caller's count and list stay 0 and null until every record has been copied, so a failure
    // never hands out a partial list.
    ZE_DBTUNEPARAM** copy = dtNewList<ZE_DBTUNEPARAM>(n);
    if (copy == nullptr)
        return ZE_OUT_OF_CLMEM;
    for (LONG i = 0; i < n; ++i) {
        const ZE_DBTUNEPARAM& from = keyword->parameters[i];
        // When copy i fails, only the values before it exist. A failure at i = 2 frees values 0
        // and 1, and the value at 2 was set to null by dtCopyValue.
        if (!dtCopyValue(from.value, &copy[i]->value)) {
            for (LONG j = 0; j < i; ++j)
                ZES_free(copy[j]->value);
            // This one call releases the pointers and the records together, because dtNewList made
            // them as one block.
            ZES_free(copy);
            return ZE_OUT_OF_CLMEM;
        }
        // The name field is copied whole and its last unit is then forced to 0, so the copy is
        // terminated even if the source is not.
        std::memcpy(copy[i]->name, from.name, sizeof from.name);
        copy[i]->name[ZE_DBTUNE_NAME_LEN - 1] = 0;
    }
    *count = n;
    *list = copy;
    return 0;
}

// Adds a parameter, or replaces the value of one with the same name. Name and value are both
// copied, so the caller still owns its parameter record afterwards.
int ZE_dbtunekeywordinfo_add_parameter_API(ZE_DBTUNEKEYWORD* keyword,
                                           const ZE_DBTUNEPARAM* parameter) {
    int rc = dtRecord(keyword, ZE_DBTUNEKEYWORD_NOT_INIT);
    if (rc != 0)
        return rc;
    if (parameter == nullptr)
        return ZE_DBTUNEPARAM_NOT_INIT;
    // A parameter without a name could never be stored or found again.
    if (parameter->name[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    // The value is copied before the keyword is touched. A failure here changes nothing, and the
    // copy stays good even if the parameter is one of the keyword's own records whose value is
    // freed below.
    WCHAR* value = nullptr;
    if (!dtCopyValue(parameter->value, &value))
        return ZE_OUT_OF_CLMEM;
    const LONG n =
        keyword->parameters != nullptr && keyword->num_parameters > 0 ? keyword->num_parameters : 0;
    // A local, terminated copy of the name is used from here on. The parameter may lie inside the
    // array that is about to be reallocated, and its address could then be out of date.
    WCHAR name[ZE_DBTUNE_NAME_LEN];
    std::memcpy(name, parameter->name, sizeof name);
    name[ZE_DBTUNE_NAME_LEN - 1] = 0;
    for (LONG i = 0; i < n; ++i) {
        ZE_DBTUNEPARAM& p = keyword->parameters[i];
        WCHAR have[ZE_DBTUNE_NAME_LEN];
        std::memcpy(have, p.name, sizeof have);
        have[ZE_DBTUNE_NAME_LEN - 1] = 0;
        // Names are matched without regard to case: adding initial where INITIAL exists replaces
        // that value. The stored spelling and the parameter count stay as they are.
        if (ZES_wstrcasecmp(have, name) == 0) {
            ZES_free(p.value);
            // The record takes over the copy made above, so this path must not free it.
            p.value = value;
            return 0;
        }
    }
    auto* grown = static_cast<ZE_DBTUNEPARAM*>(
        ZES_realloc(keyword->parameters, sizeof(ZE_DBTUNEPARAM) * (static_cast<size_t>(n) + 1)));
    // The keyword's pointer has not been replaced yet, so on failure only the new value needs
    // releasing.
    if (grown == nullptr) {
        ZES_free(value);
        return ZE_OUT_OF_CLMEM;
    }
    // The array may have moved, so the new address is stored before anything else can use the old
    // one.
    keyword->parameters = grown;
    // ZES_realloc does not clear the added record, so its name and value are both written here.
    // With n = 2 the new record is at index 2 and the count becomes 3.
    std::memcpy(grown[n].name, name, sizeof name);
    grown[n].value = value;
    keyword->num_parameters = n + 1;
    return 0;
}

// ---- Storage-keyword files --------------------------------------------------------------

int ZE_dbtuneinfo_read_fileW_API(const WCHAR* file_name, const WCHAR* keyword, LONG* count,
                                 ZE_DBTUNEKEYWORD*** list) {
    // File calls work without a connection, so they make no test for one, unlike the record calls
    // above.
    if (list == nullptr)
        return ZE_DBTUNEKEYWORD_NOT_INIT;
    if (count == nullptr || file_name == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    // The reader counts in an int while the caller's count is a LONG, hence the local. It is
    // passed on only after success, so a failed read leaves the count at 0.
    int n = 0;
    int rc = ZES_dbtuneinfo_read_file(list, &n, file_name, keyword);
    // The internal out-of-memory code is turned into the one that callers of the API receive
    // elsewhere.
    if (rc == ZE_INTERNAL_NOMEM)
        rc = ZE_OUT_OF_CLMEM;
    if (rc == 0)
        *count = n;
    return rc;
}

int ZE_dbtuneinfo_write_fileW_API(LONG count, const ZE_DBTUNEKEYWORD* first,
                                  const WCHAR* file_name) {
    if (first == nullptr)
        return ZE_DBTUNEKEYWORD_NOT_INIT;
    if (file_name == nullptr)
        return ZE_INVALID_POINTER;
    // A negative count is taken as 0, and the writer is still called with no keywords.
    const LONG n = count > 0 ? count : 0;
    // The writer walks pointers; the caller gives a run of records.
    auto** run = static_cast<ZE_DBTUNEKEYWORD**>(
        ZES_calloc(static_cast<size_t>(n) + 1, sizeof(ZE_DBTUNEKEYWORD*)));
    // The extra element keeps the allocation from being of size 0 when there are no keywords.
    if (run == nullptr)
        return ZE_OUT_OF_CLMEM;
    // The pointers lead into the caller's own records, and the cast only fits the writer's pointer
    // type. That is why only the pointer array is freed afterwards.
    for (LONG i = 0; i < n; ++i)
        run[i] = const_cast<ZE_DBTUNEKEYWORD*>(&first[i]);
    int rc = ZES_dbtuneinfo_write_file(run, n, file_name);
    ZES_free(run);
    return rc;
}

void ZE_dbtune_free_keyword_listW_API(LONG count, WCHAR** names) {
    ZES_dbtune_free_keyword_list(names, count);
}

void ZE_dbtune_free_parameter_listW_API(LONG count, WCHAR** names) {
    ZES_dbtune_free_parameter_list(names, count);
}

// ---- The DBTUNE table on the server ------------------------------------------------------

int ZE_dbtune_get_listW_API(ZE_CONNECTION r, const WCHAR* keyword, const WCHAR* parameter,
                            LONG* count, ZE_DBTUNEKEYWORD*** list) {
    // A failed enter is returned directly. After a successful one, each exit goes through
    // ZES_connection_return, and a new early return must do the same.
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (list == nullptr)
        return ZES_connection_return(r, ZE_DBTUNEKEYWORD_NOT_INIT, 1);
    // A parameter can only narrow a named keyword, so a parameter without a keyword is refused
    // before anything is sent.
    if (count == nullptr || (parameter != nullptr && keyword == nullptr))
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    *count = 0;
    *list = nullptr;
    // The release is tested before the opcode is sent, so an older server does not receive the
    // command.
    rc = dtGate(r);
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_TableDBTuneGetInfo, [&](ZES_CHANNEL* ch) {
            // Both strings are written in every case, with _NULL for a missing one, so the request
            // keeps the same layout. A call with neither sends _NULL twice.
            return CH_write_string(ch, keyword != nullptr ? keyword : kNone) == 0 &&
                   CH_write_string(ch, parameter != nullptr ? parameter : kNone) == 0;
        });
    if (rc == 0) {
        // The reader writes straight into the caller's list and count. Memory errors keep their
        // meaning, and other read errors are reported as ZE_NET_FAILURE.
        rc = CH_read_dbtuneKeywordInfo_list(r->channel, list, count);
        if (rc == ZE_INTERNAL_NOMEM)
            rc = ZE_OUT_OF_CLMEM;
        else if (rc != 0 && rc != ZE_OUT_OF_CLMEM)
            rc = ZE_NET_FAILURE;
        // A failure part-way may have left something in the outputs, so both are reset.
        if (rc != 0) {
            *count = 0;
            *list = nullptr;
        }
    }
    return ZES_connection_return(r, rc, 1);
}

int ZE_dbtune_alterW_API(ZE_CONNECTION r, LONG count, ZE_DBTUNEKEYWORD* first,
                         ZE_DBTUNE_ERROR_INFO* error_info) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (first == nullptr)
        return ZES_connection_return(r, ZE_DBTUNEKEYWORD_NOT_INIT, 1);
    // Nothing to alter is a success without a call to the server. This is decided before
    // error_info and the release are looked at, but after the test of first.
    if (count <= 0)
        return ZES_connection_return(r, 0, 1);
    if (error_info == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    rc = dtGate(r);
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    // The channel writer takes an array of pointers, while the caller passes records lying side by
    // side.
    auto** run = static_cast<ZE_DBTUNEKEYWORD**>(
        ZES_calloc(static_cast<size_t>(count), sizeof(ZE_DBTUNEKEYWORD*)));
    if (run == nullptr)
        return ZES_connection_return(r, ZE_OUT_OF_CLMEM, 1);
    for (LONG i = 0; i < count; ++i)
        run[i] = &first[i];
    rc = ztable::send(r, ZEL_CMD_TableDBTuneAlter, [&](ZES_CHANNEL* ch) {
        return CH_write_dbtuneKeywordInfo_list(ch, run, count) == 0;
    });
    // The array was needed only while the request was being written, so it goes before the status
    // is examined.
    ZES_free(run);
    // A refusal is followed by three strings, the keyword, the parameter and the config string.
    // They have to be read here, or they would be left on the channel for the next command.
    if (rc != 0 && rc != ZE_NET_FAILURE) {
        // The strings are gathered in a local record, and the caller's is overwritten only when
        // all three have arrived. If one is missing, the status becomes ZE_NET_FAILURE in place of
        // the refusal.
        ZE_DBTUNE_ERROR_INFO got{};
        ZES_CHANNEL* ch = r->channel;
        if (CH_read_string(ch, got.keyword, ZE_DBTUNE_NAME_LEN) != 0 ||
            CH_read_string(ch, got.parameter_name, ZE_DBTUNE_NAME_LEN) != 0 ||
            CH_read_string(ch, got.config_string, ZE_DBTUNE_ERROR_STRING_LEN) != 0)
            rc = ZE_NET_FAILURE;
        else
            *error_info = got;
    }
    return ZES_connection_return(r, rc, 1);
}

namespace {

// The two name listings: the status, a count and that many names.
int dtNames(ZE_CONNECTION r, LONG opcode, LONG* count, WCHAR*** names) {
    // Follows the same enter and return pairing as the other server calls. The two public listings
    // differ only in the opcode they pass.
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (count == nullptr || names == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    *count = 0;
    rc = dtGate(r);
    // These commands carry no arguments, so the writer has nothing to send and reports success.
    if (rc == 0)
        rc = ztable::send(r, opcode, [](ZES_CHANNEL*) { return true; });
    if (rc == 0) {
        LONG n = 0;
        WCHAR** got = nullptr;
        // The names are read into locals, and *names is written only together with a count above
        // 0. Callers must go by the count, since *names keeps its old content when there are no
        // names or the call fails.
        rc = ztable::readNames(r->channel, &n, &got);
        if (rc == 0 && n > 0) {
            *count = n;
            *names = got;
        } else {
            // Reached after a failed read and also after an empty listing. The latter still
            // returns 0, with a count of 0.
            ZES_free(got);
        }
    }
    return ZES_connection_return(r, rc, 1);
}

} // namespace

int ZE_dbtune_get_keyword_listW_API(ZE_CONNECTION r, LONG* count, WCHAR*** keywords) {
    return dtNames(r, ZEL_CMD_TableDBTuneGetKeywords, count, keywords);
}

int ZE_dbtune_get_parameter_listW_API(ZE_CONNECTION r, LONG* count, WCHAR*** parameters) {
    return dtNames(r, ZEL_CMD_TableDBTuneGetParams, count, parameters);
}

int ZE_dbtune_delete_dataW_API(ZE_CONNECTION r, const WCHAR* keyword, const WCHAR* parameter) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    // The keyword is required here, unlike in the listing, so a null one cannot turn into _NULL
    // and widen the deletion.
    if (keyword == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    rc = dtGate(r);
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_TableDBTuneDeleteData, [&](ZES_CHANNEL* ch) {
            // A null parameter is sent as _NULL, which keeps the request at two strings.
            return CH_write_string(ch, keyword) == 0 &&
                   CH_write_string(ch, parameter != nullptr ? parameter : kNone) == 0;
        });
    return ZES_connection_return(r, rc, 1);
}
