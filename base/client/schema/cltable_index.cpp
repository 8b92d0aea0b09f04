// The DBMS indexes of a table (create one or several, describe, delete,
// rebuild with those of its registration's side tables) and the DBMS's
// optimizer statistics.
#include "cltable.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelregistrationapi.h"
#include "zelschemawire.h"

namespace {

enum {
    TI_BAD_REBUILD_MASK = -374, // "Invalid rebuild index mask for this table"
    TI_NOT_REGISTERED = -220,   // "Table not registered"
    TI_INDEX_LEN = 159,         // an index name given to create
    TI_DROP_INDEX_LEN = 192,    // an index name given to delete
    TI_OLD_COLUMN_LEN = 32,     // an index's column text on servers up to 81099
};

// Rebuild mask bits and the registration property each needs.
enum : LONG {
    TI_REBUILD_RASTER = 1,
    TI_REBUILD_LAYER = 2,
    TI_REBUILD_MULTIVERSION = 4,
    TI_REBUILD_XML = 8,
    TI_REBUILD_TABLE = 16,
};
struct TiRebuildBit {
    LONG bit;
    LONG flag; // of the registration's flags
};
const TiRebuildBit kTiRebuildBits[] = {
    {TI_REBUILD_RASTER, 0x40},
    {TI_REBUILD_LAYER, 0x4},
    {TI_REBUILD_MULTIVERSION, 0x8},
    {TI_REBUILD_XML, 0x2000},
};

// The storage keyword of the index calls: the caller's cut to 31
// characters, or an empty one.
void tiKeyword(const WCHAR* keyword, WCHAR (&out)[ZE_KEYWORD_LEN + 1]) {
    size_t n = 0;
    for (; keyword != nullptr && n < ZE_KEYWORD_LEN && keyword[n] != 0; ++n)
        out[n] = keyword[n];
    out[n] = 0;
}

LONG tiRelease(ZE_CONNECTION r) {
    return r->server_release.release;
}

// A table the server can take: 1 to 225 characters, not blanks only.
bool tiValidTable(const WCHAR* table) {
    return ztable::checkTable(table) == 0;
}

// The registration of a table read through the public calls (taken
// without the connection held): 0 with its flags, -220, or a failure.
int tiRegistration(ZE_CONNECTION r, const WCHAR* table, ZE_REGINFO* copy) {
    ZE_REGINFO* info = nullptr;
    int rc = ZE_reginfo_create(&info);
    if (rc != 0)
        return rc;
    rc = ZE_registration_get_infoW(r, table, info);
    if (rc == 0)
        *copy = *info;
    ZE_reginfo_free(info);
    return rc;
}

} // namespace

int ZE_table_create_indexW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column,
                               BOOL unique, BOOL ascending, const WCHAR* index_name,
                               const WCHAR* config_keyword) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    const bool long_index = tiRelease(r) > 81099;
    if (table == nullptr || column == nullptr || index_name == nullptr) {
        rc = ZE_INVALID_POINTER;
    } else {
        const size_t t = ztable::len(table, ZE_TABLE_CREATE_LEN);
        const size_t i = ztable::len(index_name, TI_INDEX_LEN);
        if (t == 0 || t > ZE_TABLE_CREATE_LEN || column[0] == 0 || i == 0 || i > TI_INDEX_LEN ||
            (config_keyword != nullptr &&
             ztable::len(config_keyword, ZE_KEYWORD_LEN) > ZE_KEYWORD_LEN) ||
            (!long_index && ztable::len(column, TI_OLD_COLUMN_LEN) > TI_OLD_COLUMN_LEN))
            rc = ZE_INVALID_PARAM_VALUE;
    }
    WCHAR keyword[ZE_KEYWORD_LEN + 1];
    tiKeyword(config_keyword, keyword);
    if (rc == 0)
        rc = ztable::send(r, long_index ? ZEL_CMD_TableCreateLongIndex : ZEL_CMD_TableCreateIndex,
                          [&](ZES_CHANNEL* ch) {
                              return CH_write_string(ch, table) == 0 &&
                                     (long_index ? CH_write_dynamic_string(ch, column)
                                                 : CH_write_string(ch, column)) == 0 &&
                                     CH_write_long(ch, unique) == 0 &&
                                     CH_write_long(ch, ascending) == 0 &&
                                     CH_write_string(ch, index_name) == 0 &&
                                     CH_write_string(ch, keyword) == 0;
                          });
    return ZES_connection_return(r, rc, 1);
}

int ZE_table_delete_indexW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* index) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (index == nullptr) {
        rc = ZE_INVALID_POINTER;
    } else {
        const size_t i = ztable::len(index, TI_DROP_INDEX_LEN);
        if (i == 0 || i > TI_DROP_INDEX_LEN ||
            (table != nullptr &&
             ztable::len(table, ZE_TABLE_QUALIFIED_LEN) > ZE_TABLE_QUALIFIED_LEN))
            rc = ZE_INVALID_PARAM_VALUE;
    }
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_TableDeleteIndex, [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table != nullptr ? table : u"") == 0 &&
                   CH_write_string(ch, index) == 0;
        });
    return ZES_connection_return(r, rc, 1);
}

int ZE_table_create_indexesW_API(ZE_CONNECTION r, const WCHAR* table, SHORT num_indexes,
                                 const ZE_INDEX_DEFW* index_defs, const WCHAR* config_keyword) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (table == nullptr || index_defs == nullptr)
        rc = ZE_INVALID_POINTER;
    else if (!tiValidTable(table))
        rc = ZE_TABLE_NOEXIST;
    else
        rc = ZES_verify_index_defs(num_indexes, index_defs);
    WCHAR keyword[ZE_KEYWORD_LEN + 1];
    tiKeyword(config_keyword, keyword);
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_TableCreateIndexes, [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_short(ch, num_indexes) == 0 &&
                   CH_write_index_def(ch, num_indexes, index_defs) == 0 &&
                   CH_write_string(ch, keyword) == 0;
        });
    return ZES_connection_return(r, rc, 1);
}

int ZE_table_describe_indexesW_API(ZE_CONNECTION r, const WCHAR* table, SHORT* num_indexes,
                                   ZE_INDEX_DEFW** index_defs) {
    if (num_indexes != nullptr)
        *num_indexes = 0;
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (table == nullptr || num_indexes == nullptr || index_defs == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    *index_defs = nullptr;
    if (!tiValidTable(table))
        return ZES_connection_return(r, ZE_TABLE_NOEXIST, 1);
    rc = ztable::send(r, ZEL_CMD_TableDescribeIndexes,
                      [&](ZES_CHANNEL* ch) { return CH_write_string(ch, table) == 0; });
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    SHORT count = 0;
    ZE_INDEX_DEFW* defs = nullptr;
    rc = CH_read_index_def(r->channel, &count, &defs);
    if (rc != 0 || count < 0) {
        if (rc == 0)
            ZE_table_free_index_descriptionsW_API(count, defs);
        return ZES_connection_return(r, rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : ZE_NET_FAILURE,
                                     1);
    }
    *num_indexes = count;
    *index_defs = defs;
    return ZES_connection_return(r, 0, 1);
}

int ZE_table_rebuild_indexW_API(ZE_CONNECTION r, const WCHAR* table, LONG index_mask) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (table == nullptr) {
        rc = ZE_INVALID_POINTER;
    } else {
        const size_t n = ztable::len(table, ZE_TABLE_QUALIFIED_LEN);
        if (n == 0 || n > ZE_TABLE_QUALIFIED_LEN)
            rc = ZE_INVALID_PARAM_VALUE;
        else if (!ztable::currentServer(r))
            rc = ZE_IOMGR_NOT_AVAILABLE;
        else if ((index_mask & 0x1f) == 0)
            rc = TI_BAD_REBUILD_MASK;
    }
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    // The registration and the table are read through the public calls,
    // which take the connection themselves.
    ZES_connection_return(r, 0, 0);
    ZE_REGINFO reg = {};
    LONG sent = index_mask;
    rc = tiRegistration(r, table, &reg);
    const bool registered = rc == 0;
    if (rc == TI_NOT_REGISTERED) {
        LONG permissions = 0;
        rc = ZE_table_get_permissionsW(r, table, &permissions);
        if (rc == 0)
            rc = index_mask == TI_REBUILD_TABLE ? 0 : TI_BAD_REBUILD_MASK;
        sent = 0;
    } else if (registered && index_mask == TI_REBUILD_TABLE) {
        for (const TiRebuildBit& b : kTiRebuildBits)
            if (reg.flags & b.flag)
                sent |= b.bit;
    } else if (registered) {
        for (const TiRebuildBit& b : kTiRebuildBits)
            if ((index_mask & b.bit) && !(reg.flags & b.flag))
                rc = TI_BAD_REBUILD_MASK;
    }
    const int held = ztable::enter(r);
    if (held != 0)
        return held;
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_TableRebuildIndex, [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_long(ch, sent) == 0 &&
                   (sent == 0 || CH_write_registration(ch, &reg) == 0);
        });
    return ZES_connection_return(r, rc, 1);
}

int ZE_table_update_dbms_statsW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* index,
                                    const WCHAR* mode, LONG keyword) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (table == nullptr)
        rc = ZE_INVALID_POINTER;
    else if ((keyword < 0 || (keyword & (2 | 4 | 16 | 32 | 64 | 128)) == 0) &&
             (index == nullptr || index[0] == 0))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    // Every statistic the server's release knows.
    LONG mask = keyword;
    if (mask == 246) {
        const LONG release = tiRelease(r);
        if (release <= 89999)
            mask = 118;
        if (release <= 81199)
            mask += 8;
        if (release <= 80999)
            mask -= 64;
    }
    // A table the describe cannot find is refused before the statistics.
    ZES_connection_return(r, 0, 0);
    SHORT num_columns = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    rc = ZE_table_describeW(r, table, &num_columns, &defs);
    ZE_table_free_descriptionsW(defs);
    const int held = ztable::enter(r);
    if (held != 0)
        return held;
    if (rc == ZE_TABLE_NOEXIST || !tiValidTable(table))
        return ZES_connection_return(r, ZE_TABLE_NOEXIST, 1);
    rc = ztable::send(r, ZEL_CMD_TableUpdateDbmsStats, [&](ZES_CHANNEL* ch) {
        return CH_write_string(ch, table) == 0 && CH_write_dynamic_string(ch, index) == 0 &&
               CH_write_dynamic_string(ch, mode) == 0 && CH_write_long(ch, mask) == 0;
    });
    return ZES_connection_return(r, rc, 1);
}
