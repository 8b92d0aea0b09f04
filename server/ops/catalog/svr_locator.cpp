// Address locators on the server. See svr_locator.h.
#include "svr_locator.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "svr_registry.h"
#include "svr_table_change.h"
#include "zelchanl.h"
#include "zeldatawire.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelwstr.h"

using namespace svtable;

namespace {

enum {
    kLocatorTableText = ZE_MAX_TABLE_NAME_LEN, // a table as the client sends it
    kNameText = 2 * ZE_LOCATOR_NAME_UNITS + 2, // "owner.name"
    kLocatorNoPermission = -25,
    kNoTableLocator = -272, // "Table has no associated locator"
    kLocatorFlag = 0x100,   // the registration's "has a locator" flag
    kLocatorIdItem = 17,    // shared-state draw of a locator id
    kRecordIdItem = 16,     // shared-state draw of a metadata record id
    kReaderNoMemory = -999,
};

// A locator record read from the channel or filled by the layer, its
// property arrays freed on the way out.
struct SvLocator {
    ZE_LOCATORINFO_REC rec;
    SvLocator() { std::memset(&rec, 0, sizeof rec); }
    ~SvLocator() { DB_locator_free_properties(&rec); }
    SvLocator(const SvLocator&) = delete;
    SvLocator& operator=(const SvLocator&) = delete;
};

// The reader's code as the handlers answer it: -12 for an exhausted heap.
int svReaderCode(int rc) {
    return rc == kReaderNoMemory ? static_cast<int>(ZE_OUT_OF_SVMEM) : rc;
}

// Texts from the wire end within their fields.
void svTerminate(ZE_LOCATORINFO_REC* l) {
    l->name[ZE_LOCATOR_NAME_UNITS - 1] = 0;
    l->owner[ZE_LOCATOR_NAME_UNITS - 1] = 0;
    l->category[ZE_LOCATOR_NAME_UNITS - 1] = 0;
    l->description[ZE_LOCATOR_DESCRIPTION_UNITS - 1] = 0;
    for (LONG i = 0; i < l->num_properties; ++i) {
        l->properties[i][ZE_LOCATOR_PROPERTY_UNITS - 1] = 0;
        l->values[i][ZE_LOCATOR_VALUE_UNITS - 1] = 0;
    }
}

// What a stored locator must hold, whatever the client checked: a name
// without "." (-274), a category (-273), a type of 0 to 2 (-277), and
// properties with names (-66).
int svCheckLocator(const ZE_LOCATORINFO_REC* l) {
    if (l->name[0] == 0 || ZES_wstrchr(l->name, u'.') != nullptr)
        return ZE_LOCATOR_NAME;
    if (l->category[0] == 0)
        return ZE_LOCATOR_CATEGORY;
    if (static_cast<ULONG>(l->type) > 2)
        return ZE_LOCATOR_TYPE;
    if (l->num_properties < 0 || (l->num_properties > 0 && (!l->properties || !l->values)))
        return ZE_INVALID_PARAM_VALUE;
    for (LONG i = 0; i < l->num_properties; ++i)
        if (l->properties[i] == nullptr || l->properties[i][0] == 0 || l->values[i] == nullptr)
            return ZE_INVALID_PARAM_VALUE;
    return 0;
}

// A fresh id from the instance's generator: -1 when the draw fails.
int svDraw(srvr_info* handle, int item, LONG* id) {
    const int32_t drawn =
        handle->sharedState != nullptr ? SM_shared_info(handle->sharedState, item) : 0;
    if (drawn < 1)
        return ZE_FAILURE;
    *id = drawn;
    return 0;
}

// The connected user owns what owner names, or administers the instance.
bool svUserOwns(srvr_info* handle, const WCHAR* owner) {
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if (DB_instance_get_current_user(handle->dbConnection, user) != 0)
        return false;
    return ZES_wstrcasecmp(owner, user) == 0 ||
           DB_instance_user_is_zel_admin(handle->dbConnection, user) == 1;
}

// Runs a write in an update unit of its own (unless the client's
// transaction is open): committed, or rolled back with the error kept.
template <typename Write> int svInUnit(srvr_info* handle, Write write) {
    int rc = DB_trans_updt_start(handle->dbConnection);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    return svEndTableChange(handle, write());
}

// Stores a locator with fresh record ids for its properties.
int svWriteLocator(srvr_info* handle, const ZE_LOCATORINFO_REC* l, bool insert) {
    std::vector<int32_t> ids(static_cast<size_t>(l->num_properties));
    for (LONG i = 0; i < l->num_properties; ++i) {
        LONG id = 0;
        if (svDraw(handle, kRecordIdItem, &id) != 0)
            return ZE_FAILURE;
        ids[static_cast<size_t>(i)] = id;
    }
    const WCHAR* const* names = l->properties;
    const WCHAR* const* values = l->values;
    int rc = insert ? DB_sp_zellocators_def_insert(handle->dbConnection, l, ids.data(), names,
                                                   values, l->num_properties)
                    : DB_sp_zellocators_def_update(handle->dbConnection, l, ids.data(), names,
                                                   values, l->num_properties);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

// The registration of a table that must be registered: -220 otherwise.
int svRegistration(srvr_info* handle, const WCHAR* table, ZE_REGINFO* reg) {
    const int registered = svRegistered(handle, table, reg);
    if (registered < 0)
        return registered;
    return registered == 0 ? static_cast<int>(SV_REG_NOT_REGISTERED) : 0;
}

// Sets or clears the registration's locator flag and stores it.
int svSetLocatorFlag(srvr_info* handle, ZE_REGINFO* reg, bool on) {
    reg->flags = on ? (reg->flags | kLocatorFlag) : (reg->flags & ~kLocatorFlag);
    int rc = registration_alter(registry_of(handle), reg);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

} // namespace

// ---- Operations ----------------------------------------------------------------------

int locator_create(srvr_info* handle, ZE_LOCATORINFO_REC* l) {
    int rc = svRefuseReadOnly(handle);
    if (rc == 0)
        rc = svCheckLocator(l);
    if (rc != 0)
        return rc;
    return svInUnit(handle, [&] {
        int r = DB_instance_get_current_user(handle->dbConnection, l->owner);
        if (r != 0) {
            svTableXerr(handle, r);
            return r;
        }
        LONG id = 0;
        if (svDraw(handle, kLocatorIdItem, &id) != 0)
            return static_cast<int>(ZE_FAILURE);
        l->locator_id = id;
        return svWriteLocator(handle, l, true);
    });
}

int locator_alter(srvr_info* handle, const ZE_LOCATORINFO_REC* l) {
    int rc = svRefuseReadOnly(handle);
    if (rc == 0)
        rc = svCheckLocator(l);
    if (rc != 0)
        return rc;
    // The stored locator decides whose it is; its id and owner stay.
    SvLocator stored;
    rc = locator_get_info_by_id(handle, l->locator_id, &stored.rec);
    if (rc != 0)
        return rc;
    if (!svUserOwns(handle, stored.rec.owner))
        return kLocatorNoPermission;
    ZE_LOCATORINFO_REC changed = *l;
    std::memcpy(changed.owner, stored.rec.owner, sizeof changed.owner);
    return svInUnit(handle, [&] { return svWriteLocator(handle, &changed, false); });
}

int locator_remove(srvr_info* handle, LONG locator_id) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    SvLocator stored;
    rc = locator_get_info_by_id(handle, locator_id, &stored.rec);
    if (rc != 0)
        return rc;
    if (!svUserOwns(handle, stored.rec.owner))
        return kLocatorNoPermission;
    return svInUnit(handle, [&] {
        LONG* regs = nullptr;
        LONG count = 0;
        int r = DB_sp_zellocators_def_delete(handle->dbConnection, locator_id, &regs, &count);
        if (r != 0) {
            svTableXerr(handle, r);
            return r;
        }
        // The tables that named no other locator lose their flag.
        for (LONG i = 0; r == 0 && i < count; ++i) {
            ZE_REGINFO reg;
            std::memset(&reg, 0, sizeof reg);
            r = registration_get_by_id(registry_of(handle), regs[i], &reg);
            if (r == 0)
                r = svSetLocatorFlag(handle, &reg, false);
        }
        std::free(regs);
        return r;
    });
}

int locator_get_info(srvr_info* handle, const WCHAR* name, ZE_LOCATORINFO_REC* l) {
    int rc = DB_locator_get_info(handle->dbConnection, name, l);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int locator_get_info_by_id(srvr_info* handle, LONG id, ZE_LOCATORINFO_REC* l) {
    int rc = DB_locator_get_info_by_id(handle->dbConnection, id, l);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int locator_get_info_list(srvr_info* handle, const WCHAR* where, ZE_LOCATORINFO_REC** list,
                          LONG* count) {
    int rc = DB_locator_get_info_list(handle->dbConnection, where, list, count);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int table_add_locator(srvr_info* handle, const WCHAR* table, ZE_LOCATORINFO_REC* l) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    rc = svRegistration(handle, table, &reg);
    if (rc != 0)
        return rc;
    if (!svUserOwns(handle, reg.owner))
        return kLocatorNoPermission;
    if (l->locator_id != 0) {
        SvLocator stored;
        rc = locator_get_info_by_id(handle, l->locator_id, &stored.rec);
    } else {
        rc = locator_create(handle, l);
    }
    if (rc != 0)
        return rc;
    return svInUnit(handle, [&] {
        LONG record = 0;
        if (svDraw(handle, kRecordIdItem, &record) != 0)
            return static_cast<int>(ZE_FAILURE);
        int r = DB_registered_table_add_locator(handle->dbConnection, &reg, l->locator_id, record);
        if (r != 0) {
            svTableXerr(handle, r);
            return r;
        }
        return (reg.flags & kLocatorFlag) != 0 ? 0 : svSetLocatorFlag(handle, &reg, true);
    });
}

int table_delete_locator(srvr_info* handle, const WCHAR* table, LONG locator_id) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    rc = svRegistration(handle, table, &reg);
    if (rc != 0)
        return rc;
    if ((reg.flags & kLocatorFlag) == 0)
        return kNoTableLocator;
    if (!svUserOwns(handle, reg.owner))
        return kLocatorNoPermission;
    return svInUnit(handle, [&] {
        int none_left = 0;
        int r =
            DB_registered_table_delete_locator(handle->dbConnection, &reg, locator_id, &none_left);
        if (r != 0) {
            svTableXerr(handle, r);
            return r;
        }
        return none_left ? svSetLocatorFlag(handle, &reg, false) : 0;
    });
}

int table_get_locator(srvr_info* handle, const WCHAR* table, LONG** ids, LONG* count) {
    *ids = nullptr;
    *count = 0;
    ZE_REGINFO reg;
    int rc = svRegistration(handle, table, &reg);
    if (rc != 0)
        return rc;
    if ((reg.flags & kLocatorFlag) == 0)
        return kNoTableLocator;
    rc = DB_registered_table_get_locator(handle->dbConnection, &reg, ids, count);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

// ---- Handlers ------------------------------------------------------------------------

namespace {

// Reads a locator record: 0, or the status to answer.
int svReadLocator(ZES_CHANNEL* ch, SvLocator* l) {
    int rc = CH_read_locator(ch, &l->rec);
    if (rc != 0)
        return svReaderCode(rc);
    svTerminate(&l->rec);
    return 0;
}

// Answers the status and, on 0, one locator ("repeat": a failed write of
// the record is followed by one more status).
int svAnswerLocator(ZES_CHANNEL* ch, int rc, const ZE_LOCATORINFO_REC& l) {
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_locator(ch, &l) != 0) {
        clntret(ch, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    return 0;
}

} // namespace

namespace {

// A command that carries one locator record: read, then the operation.
int svOnRecord(srvr_info* handle, int (*operation)(srvr_info*, ZE_LOCATORINFO_REC*)) {
    ZES_CHANNEL* ch = handle->channel;
    SvLocator l;
    int rc = svReadLocator(ch, &l);
    if (rc == 0)
        rc = operation(handle, &l.rec);
    return clntret(ch, rc);
}

int svAlter(srvr_info* handle, ZE_LOCATORINFO_REC* l) {
    return locator_alter(handle, l);
}

} // namespace

int SV_locator_alter(srvr_info* handle) {
    return svOnRecord(handle, svAlter);
}

int SV_locator_create(srvr_info* handle) {
    return svOnRecord(handle, locator_create);
}

int SV_locator_delete(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    if (CH_read_long(ch, &id) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    return clntret(ch, locator_remove(handle, id));
}

int SV_locator_get_info(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR name[kNameText];
    if (CH_read_string(ch, name, kNameText) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    SvLocator l;
    int rc = locator_get_info(handle, name, &l.rec);
    return svAnswerLocator(ch, rc, l.rec);
}

int SV_locator_get_info_by_id(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    if (CH_read_long(ch, &id) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    SvLocator l;
    int rc = locator_get_info_by_id(handle, id, &l.rec);
    return svAnswerLocator(ch, rc, l.rec);
}

int SV_locator_get_info_list(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR* where = nullptr;
    int rc = CH_read_dynamic_string(ch, &where);
    if (rc != 0)
        return clntret(ch, rc == kReaderNoMemory ? static_cast<int>(ZE_OUT_OF_SVMEM)
                                                 : static_cast<int>(ZE_NET_FAILURE));
    ZE_LOCATORINFO_REC* list = nullptr;
    LONG count = 0;
    rc = locator_get_info_list(handle, where, &list, &count);
    std::free(where);
    if (clntret(ch, rc) == 0 && rc == 0 &&
        (CH_write_long(ch, count) != 0 ||
         (count > 0 && CH_write_locator_list(ch, list, count) != 0))) {
        clntret(ch, ZE_NET_FAILURE);
        rc = ZE_NET_FAILURE;
    }
    DB_locator_free_list(list, count);
    return rc;
}

int SV_table_add_locator(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kLocatorTableText];
    if (CH_read_string(ch, table, kLocatorTableText) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    SvLocator l;
    int rc = svReadLocator(ch, &l);
    if (rc == 0)
        rc = table_add_locator(handle, table, &l.rec);
    return clntret(ch, rc);
}

int SV_table_delete_locator(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kLocatorTableText];
    LONG id = 0;
    if (CH_read_string(ch, table, kLocatorTableText) != 0 || CH_read_long(ch, &id) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    return clntret(ch, table_delete_locator(handle, table, id));
}

int SV_table_get_locator(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kLocatorTableText];
    if (CH_read_string(ch, table, kLocatorTableText) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    LONG* ids = nullptr;
    LONG count = 0;
    int rc = table_get_locator(handle, table, &ids, &count);
    if (clntret(ch, rc) == 0 && rc == 0 &&
        (CH_write_long(ch, count) != 0 || (count > 0 && CH_write_fid_array(ch, ids, count) != 0))) {
        clntret(ch, ZE_NET_FAILURE);
        rc = ZE_NET_FAILURE;
    }
    std::free(ids);
    return rc;
}
