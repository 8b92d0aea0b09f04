// XML columns and XML indexes on the server. See svr_xml.h.
#include "svr_xml.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "svr_archive.h"
#include "svr_funcs.h"
#include "svr_registry.h"
#include "svr_table_change.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelschemawire.h"
#include "zelstrmbuf.h"
#include "zelwstr.h"

using namespace svtable;

namespace {

enum {
    kTableText = ZE_XMLCOLUMN_TABLE_UNITS,
    kColumnText = ZE_XMLCOLUMN_COLUMN_UNITS,
    kIndexNameText = ZE_XMLINDEX_QUALIFIED_UNITS,
    kNotOwner = -96,       // "The user must be the table owner"
    kBadDatabase = -162,   // "Invalid database name"
    kBadColumnType = -53,  // "Invalid column data type"
    kPropertyFixed = -415, // a column property that cannot be changed
    kXmlFlag = 0x2000,     // the registration's "has an XML column" flag
    kXmlReaderNoMemory = -999,
    kIndexTemplate = 1, // an index shared by the columns that name it
};

int svReaderCode(int rc) {
    return rc == kXmlReaderNoMemory ? static_cast<int>(ZE_OUT_OF_SVMEM)
                                    : static_cast<int>(ZE_NET_FAILURE);
}

_DB_ConnectionRecord* conn(srvr_info* handle) {
    return handle->dbConnection;
}

bool caseSensitive(srvr_info* handle) {
    return DB_dbms_is_case_sensitive(conn(handle)) != 0;
}

bool sameText(srvr_info* handle, const WCHAR* a, const WCHAR* b) {
    return caseSensitive(handle) ? ZES_wstrcmp(a, b) == 0 : ZES_wstrcasecmp(a, b) == 0;
}

// An index record whose tags are released on the way out.
struct SvIndex {
    _ZE_XmlIndexInfo rec;
    SvIndex() { ZES_initialize_xmlindex(&rec); }
    ~SvIndex() { ZES_xmlindex_free_tags(&rec); }
    SvIndex(const SvIndex&) = delete;
    SvIndex& operator=(const SvIndex&) = delete;
};

struct SvColumn {
    _ZE_XmlColumnInfo rec;
    SvColumn() { ZES_initialize_xmlcolumn(&rec); }
    ~SvColumn() { ZES_xmlcolumn_free_index(&rec); }
    SvColumn(const SvColumn&) = delete;
    SvColumn& operator=(const SvColumn&) = delete;
};

void terminate(_ZE_XmlIndexInfo* x) {
    x->owner[ZE_XMLINDEX_OWNER_UNITS - 1] = 0;
    x->name[ZE_XMLINDEX_NAME_UNITS - 1] = 0;
    x->description[ZE_XMLINDEX_DESCRIPTION_UNITS - 1] = 0;
    for (LONG i = 0; x->tags != nullptr && i < x->num_tags; ++i) {
        x->tags[i].name[ZE_XMLTAG_NAME_UNITS - 1] = 0;
        x->tags[i].description[ZE_XMLTAG_DESCRIPTION_UNITS - 1] = 0;
    }
}

void terminate(_ZE_XmlColumnInfo* c) {
    c->table[ZE_XMLCOLUMN_TABLE_UNITS - 1] = 0;
    c->column_name[ZE_XMLCOLUMN_COLUMN_UNITS - 1] = 0;
    c->config_keyword[ZE_XMLCOLUMN_KEYWORD_UNITS - 1] = 0;
    if (c->index != nullptr)
        terminate(c->index);
}

// The name an index is looked up by: "owner.name", or the name alone.
void indexLookupName(const _ZE_XmlIndexInfo& x, WCHAR (&out)[kIndexNameText]) {
    if (x.owner[0] != 0)
        ZES_wsprintf(out, kIndexNameText, "%U.%U", x.owner, x.name);
    else
        ZES_wsprintf(out, kIndexNameText, "%U", x.name);
}

// Each tag's path is a location path the XPath search takes (the first
// failure's code, with the connection's error record filled).
int validateIndex(srvr_info* handle, const _ZE_XmlIndexInfo* x) {
    if (x->num_tags < 0 || (x->num_tags > 0 && x->tags == nullptr))
        return ZE_INVALID_PARAM_VALUE;
    for (LONG i = 0; i < x->num_tags; ++i) {
        int rc = DB_xpath_validate_tag(conn(handle), x->tags[i].name);
        if (rc != 0) {
            svTableXerr(handle, rc);
            return rc;
        }
    }
    return 0;
}

// Equal indexes: owner, name, type and tag count, and for every tag of a a
// tag of b with the same path (searched from the same position onward,
// wrapping round) and the same type, alias, description and exclusion.
bool sameIndex(srvr_info* handle, const _ZE_XmlIndexInfo& a, const _ZE_XmlIndexInfo& b) {
    if (!sameText(handle, a.owner, b.owner) || !sameText(handle, a.name, b.name) ||
        a.index_type != b.index_type || a.num_tags != b.num_tags)
        return false;
    for (LONG i = 0; i < a.num_tags; ++i) {
        bool found = false;
        for (LONG k = 0; k < b.num_tags && !found; ++k) {
            const XMLTAG_INFO& t = b.tags[(i + k) % b.num_tags];
            if (!sameText(handle, a.tags[i].name, t.name))
                continue;
            found = a.tags[i].data_type == t.data_type && a.tags[i].alias == t.alias &&
                    sameText(handle, a.tags[i].description, t.description) &&
                    a.tags[i].excluded == t.excluded;
            if (!found)
                return false;
        }
        if (!found)
            return false;
    }
    return true;
}

// Runs work in one definition transaction: committed and the XML
// definitions marked changed, or rolled back with the failure's error kept.
template <typename Work> int inDefinition(srvr_info* handle, Work work) {
    int rc = DB_trans_def_start(conn(handle));
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    rc = work();
    // The stamp that sends every server to read the columns again moves in
    // the same unit of work: touched after the commit, its row would stay
    // locked until this connection's next commit, and every other server
    // changing an XML column would wait for it.
    if (rc == 0 && handle->sharedState != nullptr)
        rc = SM_xml_touch(handle->sharedState);
    if (rc == 0)
        rc = DB_trans_def_commit(conn(handle));
    if (rc != 0) {
        svTableXerr(handle, rc);
        DB_trans_updt_rollback(conn(handle));
        return rc;
    }
    return 0;
}

// The next look-up of a column reads the instance's stamps first, so a
// definition another server changed within the stamp interval is read
// again.
void freshDefinitions(srvr_info* handle) {
    if (handle->sharedState != nullptr)
        SM_read_stamps_at_next_use(handle->sharedState);
}

// The document's bytes as the client holds them.
const unsigned char* docBytes(const ZE_XMLDOC* doc) {
    static const unsigned char kNothing[1] = {0};
    return doc != nullptr && doc->data != nullptr ? doc->data : kNothing;
}

// The registration of the column's table with the owner and database
// checks: 0, -220, -96, -162 or the lookup's failure.
int ownedRegistration(srvr_info* handle, const WCHAR* table, ZE_REGINFO* reg) {
    const int registered = svRegistered(handle, table, reg);
    if (registered < 0)
        return registered;
    if (registered == 0)
        return SV_REG_NOT_REGISTERED;
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    int rc = DB_instance_get_current_user(conn(handle), user);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    if (!sameText(handle, user, reg->owner)) {
        handle->connectionError.zel_error = kNotOwner;
        return kNotOwner;
    }
    if (reg->database[0] != 0 && handle->plainDatabase[0] != 0 &&
        !sameText(handle, reg->database, handle->plainDatabase)) {
        handle->connectionError.zel_error = kBadDatabase;
        return kBadDatabase;
    }
    return 0;
}

int setXmlFlag(srvr_info* handle, ZE_REGINFO* reg, bool on) {
    reg->flags = on ? (reg->flags | kXmlFlag) : (reg->flags & ~kXmlFlag);
    int rc = registration_alter(registry_of(handle), reg);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

// The column on one table (inside the caller's transaction).
int createOnTable(srvr_info* handle, _ZE_XmlColumnInfo* column, ZE_REGINFO* reg) {
    _DB_ConnectionRecord* c = conn(handle);
    bool madeIndex = false;
    if (column->index != nullptr) {
        _ZE_XmlIndexInfo* x = column->index;
        int rc = validateIndex(handle, x);
        if (rc != 0)
            return rc;
        WCHAR name[kIndexNameText];
        indexLookupName(*x, name);
        SvIndex stored;
        rc = DB_xmlindex_get_info(c, name, &stored.rec);
        if (x->index_type == 1) {
            if (rc != 0)
                return rc;
            std::memcpy(x->owner, stored.rec.owner, sizeof x->owner);
            if (!sameIndex(handle, *x, stored.rec))
                return DB_XML_INDEX_EXISTS;
            db_xmlindex_id(x) = db_xmlindex_id(&stored.rec);
        } else {
            if (rc == 0)
                return DB_XML_INDEX_EXISTS;
            if (rc != DB_XML_INDEX_NOT_FOUND)
                return rc;
            if (x->index_type == 3 || x->index_type == 4) {
                if (x->num_tags > 0) {
                    x->index_type = 2;
                } else {
                    ZES_xmlcolumn_free_index(column);
                }
            }
            if (column->index != nullptr) {
                rc = DB_xmlindex_create(c, column->index);
                if (rc != 0)
                    return rc;
                madeIndex = true;
            }
        }
    }
    int rc = DB_xmlcolumn_create(c, column, reg);
    if (rc == 0) {
        rc = setXmlFlag(handle, reg, true);
        if (rc != 0) {
            const ZE_ERRORW kept = DB_instance_get_xerr(c);
            DB_xmlcolumn_delete(c, column, reg);
            DB_instance_set_xerr(c, &kept);
        }
    }
    if (rc != 0 && madeIndex) {
        const ZE_ERRORW kept = DB_instance_get_xerr(c);
        DB_xmlindex_delete(c, column->index->name);
        DB_instance_set_xerr(c, &kept);
    }
    return rc;
}

// The column's index definition removed: its index table, then the
// definition unless it is a template.
int deleteIndexDefinition(srvr_info* handle, const _ZE_XmlColumnInfo& column) {
    if (column.index == nullptr)
        return 0;
    int rc = DB_xml_delete_index_table(conn(handle), column.xmlcolumn_id);
    if (rc != 0 && rc != -37)
        return rc;
    if (column.index->index_type == 1)
        return 0;
    return DB_xmlindex_delete(conn(handle), column.index->name);
}

// A copy of the column record for the history table (its own index under
// the history rule; a template is shared): 0 or the copy's failure.
int historyCopy(srvr_info* handle, const _ZE_XmlColumnInfo* column, const ZE_REGINFO& history,
                _ZE_XmlColumnInfo* copy) {
    const int rc = ZES_xmlcolumninfo_duplicate(column, copy);
    if (rc != 0)
        return rc;
    WCHAR name[DB_NAME_OUT_UNITS] = {0};
    DB_table_make_name(conn(handle), history.owner, history.table, name);
    std::memset(copy->table, 0, sizeof copy->table);
    ZES_wstrncpy(copy->table, name, kTableText - 1);
    copy->xmlcolumn_id = 0;
    if (copy->index != nullptr && copy->index->index_type != kIndexTemplate) {
        archive_history_index_name(copy->index->name);
        db_xmlindex_id(copy->index) = 0;
    }
    return 0;
}

// Runs `apply` on the history's copy of the column record: 0 or the
// failure of the copy or of `apply`.
template <class Apply>
int onHistoryCopy(srvr_info* handle, const _ZE_XmlColumnInfo* column, const ZE_REGINFO& history,
                  Apply apply) {
    _ZE_XmlColumnInfo copy;
    ZES_initialize_xmlcolumn(&copy);
    int rc = historyCopy(handle, column, history, &copy);
    if (rc == 0)
        rc = apply(&copy);
    ZES_xmlcolumn_free_index(&copy);
    return rc;
}

// Runs `undo` after a failure, the failure's error record kept.
template <class Undo> void undoKeepingError(srvr_info* handle, Undo undo) {
    const ZE_ERRORW kept = handle->connectionError;
    undo();
    handle->connectionError = kept;
}

} // namespace

// ---- Operations ----------------------------------------------------------------------

int xmlindex_create(srvr_info* handle, _ZE_XmlIndexInfo* index) {
    int rc = svRefuseReadOnly(handle);
    if (rc == 0)
        rc = validateIndex(handle, index);
    if (rc != 0)
        return rc;
    return inDefinition(handle, [&] { return DB_xmlindex_create(conn(handle), index); });
}

int xmlindex_alter(srvr_info* handle, _ZE_XmlIndexInfo* index) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    WCHAR name[kIndexNameText];
    indexLookupName(*index, name);
    SvIndex stored;
    rc = xmlindex_get_info(handle, name, &stored.rec);
    if (rc != 0)
        return rc;
    if (stored.rec.index_type != index->index_type) {
        handle->connectionError.zel_error = DB_XML_INDEX_FIELD_FIXED;
        return DB_XML_INDEX_FIELD_FIXED;
    }
    rc = validateIndex(handle, index);
    if (rc != 0)
        return rc;
    return inDefinition(handle, [&] { return DB_xmlindex_alter(conn(handle), index); });
}

int xmlindex_delete(srvr_info* handle, const WCHAR* name) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    SvIndex stored;
    rc = xmlindex_get_info(handle, name, &stored.rec);
    if (rc != 0)
        return rc;
    return inDefinition(handle, [&] { return DB_xmlindex_delete(conn(handle), name); });
}

int xmlindex_get_info(srvr_info* handle, const WCHAR* name, _ZE_XmlIndexInfo* index) {
    int rc = DB_xmlindex_get_info(conn(handle), name, index);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int xmlindex_get_list(srvr_info* handle, LONG* count, _ZE_XmlIndexInfo** list) {
    int rc = DB_xmlindex_get_list(conn(handle), count, list);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int generate_xmlindex_from_doc(srvr_info* handle, const ZE_XMLDOC* doc, _ZE_XmlIndexInfo* index) {
    DB_XmlTagValues values{};
    int rc =
        DB_xml_parse_doc(conn(handle), docBytes(doc), doc != nullptr ? doc->length : 0, nullptr,
                         caseSensitive(handle), &values, nullptr, nullptr, nullptr, nullptr);
    if (rc == 0)
        rc = DB_xml_copy_xmlindexinfo_from_tags(index, caseSensitive(handle), &values);
    DB_xml_free_tag_values(values.first, values.count);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int xmldoc_get_tag_conflicts(srvr_info* handle, const ZE_XMLDOC* doc, const _ZE_XmlIndexInfo* index,
                             LONG* count, XMLTAG_INFO** tags) {
    *count = 0;
    *tags = nullptr;
    DB_XmlTagValues values{};
    DB_XmlTagValues conflicts{};
    int rc =
        DB_xml_parse_doc(conn(handle), docBytes(doc), doc != nullptr ? doc->length : 0, index,
                         caseSensitive(handle), &values, &conflicts, nullptr, nullptr, nullptr);
    if (rc == 0 && conflicts.count > 0) {
        *tags = static_cast<XMLTAG_INFO*>(
            ZES_calloc(static_cast<size_t>(conflicts.count), sizeof(XMLTAG_INFO)));
        if (*tags == nullptr) {
            rc = ZE_OUT_OF_SVMEM;
        } else {
            LONG n = 0;
            for (const XMLTAG_VALUE* v = conflicts.first; v != nullptr && n < conflicts.count;
                 v = v->next, ++n) {
                ZES_initialize_xmltag(&(*tags)[n]);
                ZES_wstrncpy((*tags)[n].name, v->path, ZE_XMLTAG_NAME_UNITS - 1);
                (*tags)[n].data_type = v->kind;
            }
            *count = n;
        }
    }
    DB_xml_free_tag_values(values.first, values.count);
    DB_xml_free_tag_values(conflicts.first, conflicts.count);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int xmlcolumn_create(srvr_info* handle, _ZE_XmlColumnInfo* column) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    rc = ownedRegistration(handle, column->table, &reg);
    if (rc != 0)
        return rc;
    // The column name as the database keeps identifiers.
    if (!caseSensitive(handle))
        for (WCHAR* p = column->column_name; *p != 0; ++p)
            if (*p >= u'a' && *p <= u'z')
                *p = static_cast<WCHAR>(*p - 32);
    if (sameText(handle, column->column_name, reg.rowid_column)) {
        handle->connectionError.zel_error = kBadColumnType;
        return kBadColumnType;
    }
    if ((reg.flags & kXmlFlag) != 0) {
        SvColumn existing;
        if (DB_xmlcolumn_get_info(conn(handle), column->table, column->column_name,
                                  &existing.rec) == 0) {
            handle->connectionError.zel_error = DB_XML_COLUMN_EXISTS;
            return DB_XML_COLUMN_EXISTS;
        }
    }
    if (column->config_keyword[0] == 0)
        ZES_wstrcpy(column->config_keyword, u"DEFAULTS");
    rc = inDefinition(handle, [&] { return createOnTable(handle, column, &reg); });
    if (rc != 0 || (reg.flags & SV_REG_ARCHIVE) == 0)
        return rc;
    // An archiving table's history keeps the column too, its own index
    // named by the history rule; when that fails the table's column goes
    // again.
    ZE_REGINFO history;
    rc = archive_get_history_registration(handle, &reg, &history);
    if (rc == 0)
        rc = onHistoryCopy(handle, column, history, [&](_ZE_XmlColumnInfo* copy) {
            return inDefinition(handle, [&] { return createOnTable(handle, copy, &history); });
        });
    if (rc != 0)
        undoKeepingError(handle,
                         [&] { xmlcolumn_delete(handle, column->table, column->column_name); });
    return rc;
}

namespace {

// A column's new index definition: a template is looked up and lends its
// id, any other index is created under its name.
int defineIndex(srvr_info* handle, _ZE_XmlIndexInfo* x) {
    _DB_ConnectionRecord* c = conn(handle);
    if (x->index_type == kIndexTemplate) {
        WCHAR name[kIndexNameText];
        indexLookupName(*x, name);
        SvIndex tpl;
        const int r = DB_xmlindex_get_info(c, name, &tpl.rec);
        if (r == 0)
            db_xmlindex_id(x) = db_xmlindex_id(&tpl.rec);
        return r;
    }
    x->index_type = 2;
    return DB_xmlindex_create(c, x);
}

// The column of one table altered to the record.
int alterOn(srvr_info* handle, _ZE_XmlColumnInfo* column, ZE_REGINFO& reg) {
    SvColumn stored;
    int rc = xmlcolumn_get_info(handle, column->table, column->column_name, &stored.rec);
    if (rc != 0)
        return rc;
    // A compressed column stays compressed.
    if ((column->mode_flags & ZE_XMLCOLUMN_UNCOMPRESS_MODE) != 0 &&
        (stored.rec.mode_flags & ZE_XMLCOLUMN_UNCOMPRESS_MODE) == 0) {
        handle->connectionError.zel_error = kPropertyFixed;
        return kPropertyFixed;
    }
    const bool oldIndex = stored.rec.index != nullptr;
    const bool newIndex = column->index != nullptr;
    if (newIndex) {
        rc = validateIndex(handle, column->index);
        if (rc != 0)
            return rc;
    }
    // The index keeps its type; its tags, aliases and descriptions may change.
    if (oldIndex && newIndex && column->index->index_type != stored.rec.index->index_type) {
        handle->connectionError.zel_error = DB_XML_INDEX_FIELD_FIXED;
        return DB_XML_INDEX_FIELD_FIXED;
    }
    const bool sameTags =
        oldIndex && newIndex && sameIndex(handle, *column->index, *stored.rec.index);
    if (oldIndex && newIndex)
        db_xmlindex_id(column->index) = db_xmlindex_id(stored.rec.index);
    column->xmlcolumn_id = stored.rec.xmlcolumn_id;
    column->mode_flags = (column->mode_flags & ZE_XMLCOLUMN_UNCOMPRESS_MODE) |
                         (stored.rec.mode_flags & ~ZE_XMLCOLUMN_ALTER_INDEX_MODE);
    if (column->config_keyword[0] == 0)
        ZES_wstrcpy(column->config_keyword, stored.rec.config_keyword);
    return inDefinition(handle, [&] {
        _DB_ConnectionRecord* c = conn(handle);
        if (column->minimum_id != stored.rec.minimum_id && handle->sharedState != nullptr) {
            int r = SM_xml_set_id_start(handle->sharedState, &reg, column->column_name,
                                        column->xmlcolumn_id, column->minimum_id);
            if (r != 0)
                return r;
        }
        // An alteration that stopped halfway is finished first; the tags
        // then all get new ids and rows. A layer without the step-wise
        // alteration rebuilds the index below.
        int redo = 0;
        if ((stored.rec.mode_flags & ZE_XMLCOLUMN_ALTER_INDEX_MODE) != 0) {
            const int r = DB_xml_redo_alter_index(c, &stored.rec);
            if (r != 0 && r != DB_ERR_NOT_SUPPORTED)
                return r;
            redo = 1;
        }
        // The column stays in alter-index mode until its index is done.
        column->mode_flags |= ZE_XMLCOLUMN_ALTER_INDEX_MODE;
        int r = DB_xmlcolumn_alter(c, &stored.rec, column);
        column->mode_flags &= ~ZE_XMLCOLUMN_ALTER_INDEX_MODE;
        if (r != 0)
            return r;
        bool rebuild = newIndex && !sameTags;
        // A changed index is altered tag by tag: the rows of the tags that
        // stay are kept, the documents get rows for the new tags only.
        if (rebuild && oldIndex) {
            int changed = 0;
            r = DB_xml_alter_index(c, column, stored.rec.index, redo, &changed);
            if (r == 0 && changed != 0)
                r = DB_xml_index_values(c, column->table, column->column_name, column->index);
            if (r != DB_ERR_NOT_SUPPORTED) {
                if (r != 0)
                    return r;
                rebuild = false;
            }
        }
        // Otherwise the old definition and its rows go, the new definition
        // is made and every document is indexed again.
        if (rebuild && oldIndex)
            r = deleteIndexDefinition(handle, stored.rec);
        if (r == 0 && rebuild)
            r = defineIndex(handle, column->index);
        if (r == 0 && oldIndex && !newIndex)
            r = deleteIndexDefinition(handle, stored.rec);
        if (r == 0 && rebuild)
            r = DB_xml_create_index_table(c, column);
        if (r == 0 && rebuild)
            r = DB_xml_index_values(c, column->table, column->column_name);
        // Out of alter-index mode.
        if (r == 0)
            r = DB_xmlcolumn_alter(c, nullptr, column);
        return r;
    });
}

} // namespace

int xmlcolumn_alter(srvr_info* handle, _ZE_XmlColumnInfo* column) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    rc = ownedRegistration(handle, column->table, &reg);
    if (rc != 0)
        return rc;
    // The change starts from the definition as stored, not as this server
    // last read it: another server may have altered the column since.
    freshDefinitions(handle);
    // The record as it was, to go back to when the history's copy fails.
    SvColumn before;
    rc = xmlcolumn_get_info(handle, column->table, column->column_name, &before.rec);
    if (rc == 0)
        rc = alterOn(handle, column, reg);
    if (rc != 0 || (reg.flags & SV_REG_ARCHIVE) == 0)
        return rc;
    ZE_REGINFO history;
    rc = archive_get_history_registration(handle, &reg, &history);
    if (rc == 0) {
        rc = onHistoryCopy(handle, column, history,
                           [&](_ZE_XmlColumnInfo* copy) { return alterOn(handle, copy, history); });
        // A history made before the column has none.
        if (rc == DB_XML_COLUMN_NOT_FOUND) {
            std::memset(&handle->connectionError, 0, sizeof handle->connectionError);
            rc = 0;
        }
    }
    if (rc != 0)
        undoKeepingError(handle, [&] { alterOn(handle, &before.rec, reg); });
    return rc;
}

namespace {

// The column of one table deleted with its index definition; the table's
// XML flag goes with its last XML column.
int deleteOn(srvr_info* handle, const WCHAR* table, const WCHAR* column, ZE_REGINFO* reg) {
    SvColumn stored;
    int rc = xmlcolumn_get_info(handle, table, column, &stored.rec);
    if (rc != 0)
        return rc;
    return inDefinition(handle, [&] {
        _DB_ConnectionRecord* c = conn(handle);
        int r = deleteIndexDefinition(handle, stored.rec);
        if (r == 0)
            r = DB_xmlcolumn_delete(c, &stored.rec, reg);
        if (r != 0)
            return r;
        // The table keeps its flag while another XML column remains.
        r = DB_xml_registration_columns(
            c, reg->id, [](const WCHAR*, int32_t, int32_t, void*) { return 1; }, nullptr);
        if (r == 1)
            return 0;
        if (r != 0)
            return r;
        return setXmlFlag(handle, reg, false);
    });
}

} // namespace

int xmlcolumn_delete(srvr_info* handle, const WCHAR* table, const WCHAR* column) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    rc = ownedRegistration(handle, table, &reg);
    if (rc != 0)
        return rc;
    freshDefinitions(handle);
    rc = deleteOn(handle, table, column, &reg);
    if (rc != 0 || (reg.flags & SV_REG_ARCHIVE) == 0)
        return rc;
    // The history's copy goes too; a history made before the column has
    // none.
    ZE_REGINFO history;
    rc = archive_get_history_registration(handle, &reg, &history);
    if (rc != 0)
        return rc;
    WCHAR name[DB_NAME_OUT_UNITS] = {0};
    DB_table_make_name(conn(handle), history.owner, history.table, name);
    rc = deleteOn(handle, name, column, &history);
    if (rc == DB_XML_COLUMN_NOT_FOUND) {
        std::memset(&handle->connectionError, 0, sizeof handle->connectionError);
        rc = 0;
    }
    return rc;
}

int xmlcolumn_get_info(srvr_info* handle, const WCHAR* table, const WCHAR* column,
                       _ZE_XmlColumnInfo* record) {
    int rc = DB_xmlcolumn_get_info(conn(handle), table, column, record);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int xmlindex_update_text_index(srvr_info* handle, const WCHAR* table, const WCHAR* column) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    const int registered = svRegistered(handle, table, &reg);
    if (registered < 0)
        return registered;
    if (registered == 0)
        return SV_REG_NOT_REGISTERED;
    SvColumn stored;
    rc = xmlcolumn_get_info(handle, table, column, &stored.rec);
    if (rc != 0)
        return rc;
    rc = DB_xmlindex_update_text_index(conn(handle), &stored.rec);
    if (rc != 0) {
        svTableXerr(handle, rc);
        DB_trans_updt_rollback(conn(handle));
    }
    return rc;
}

int xml_columns_delete(srvr_info* handle, bool all, ZE_REGINFO* reg) {
    if ((reg->flags & kXmlFlag) == 0)
        return 0;
    _DB_ConnectionRecord* c = conn(handle);
    int rc = 0;
    if (all) {
        rc = DB_xml_columns_delete_all(c, reg);
        if (rc == DB_XML_COLUMN_NOT_FOUND)
            rc = 0;
        if (rc != 0)
            svTableXerr(handle, rc);
    } else {
        // Each column emptied, its document ids starting again at its
        // minimum id.
        struct Column {
            WCHAR name[ZE_XMLCOLUMN_COLUMN_UNITS + 1];
            int32_t id;
            int32_t minimum;
        };
        std::vector<Column> columns;
        rc = DB_xml_registration_columns(
            c, reg->id,
            [](const WCHAR* name, int32_t id, int32_t minimum, void* argument) {
                Column k{};
                ZES_wstrncpy(k.name, name, ZE_XMLCOLUMN_COLUMN_UNITS);
                k.id = id;
                k.minimum = minimum;
                static_cast<std::vector<Column>*>(argument)->push_back(k);
                return 0;
            },
            &columns);
        for (const Column& k : columns) {
            rc = DB_xml_column_truncate(c, reg, k.name);
            if (rc == 0 && handle->sharedState != nullptr)
                rc = SM_xml_set_id_start(handle->sharedState, reg, k.name, k.id, k.minimum);
            if (rc != 0)
                break;
        }
        if (rc != 0)
            svTableXerr(handle, rc);
    }
    if (handle->sharedState != nullptr)
        SM_xml_touch(handle->sharedState);
    return rc;
}

// ---- Handlers ------------------------------------------------------------------------

namespace {

int readIndex(ZES_CHANNEL* ch, SvIndex* x) {
    int rc = CH_read_xml_index(ch, &x->rec);
    if (rc != 0)
        return svReaderCode(rc);
    terminate(&x->rec);
    return 0;
}

int readColumn(ZES_CHANNEL* ch, SvColumn* c) {
    int rc = CH_read_xml_column(ch, &c->rec);
    if (rc != 0)
        return svReaderCode(rc);
    terminate(&c->rec);
    return 0;
}

// A document read whole; its bytes freed on the way out.
struct SvDoc {
    ZE_XMLDOC doc{};
    ~SvDoc() { ZES_free(doc.data); }
};

int answerIndex(ZES_CHANNEL* ch, int rc, const _ZE_XmlIndexInfo& x) {
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_xml_index(ch, &x) != 0) {
        clntret(ch, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    return 0;
}

int onIndex(srvr_info* handle, int (*operation)(srvr_info*, _ZE_XmlIndexInfo*)) {
    clear_connection_error(handle);
    SvIndex x;
    int rc = readIndex(handle->channel, &x);
    if (rc == 0)
        rc = operation(handle, &x.rec);
    return clntret(handle->channel, rc);
}

int onColumn(srvr_info* handle, int (*operation)(srvr_info*, _ZE_XmlColumnInfo*)) {
    clear_connection_error(handle);
    SvColumn c;
    int rc = readColumn(handle->channel, &c);
    if (rc == 0)
        rc = S_check_history(handle, c.rec.table);
    if (rc == 0)
        rc = operation(handle, &c.rec);
    return clntret(handle->channel, rc);
}

int createChecked(srvr_info* handle, _ZE_XmlIndexInfo* x) {
    int rc = DB_check_identifier(conn(handle), x->name);
    return rc != 0 ? rc : xmlindex_create(handle, x);
}

} // namespace

int SV_xmlindex_alter_template(srvr_info* handle) {
    return onIndex(handle, xmlindex_alter);
}

int SV_xmlindex_create_template(srvr_info* handle) {
    return onIndex(handle, createChecked);
}

int SV_xmlindex_delete_template(srvr_info* handle) {
    clear_connection_error(handle);
    WCHAR name[kIndexNameText];
    if (CH_read_string(handle->channel, name, kIndexNameText) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    return clntret(handle->channel, xmlindex_delete(handle, name));
}

int SV_xmlindex_get_info(srvr_info* handle) {
    clear_connection_error(handle);
    WCHAR name[kIndexNameText];
    if (CH_read_string(handle->channel, name, kIndexNameText) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    SvIndex x;
    int rc = xmlindex_get_info(handle, name, &x.rec);
    return answerIndex(handle->channel, rc, x.rec);
}

int SV_xmlindex_get_list(srvr_info* handle) {
    clear_connection_error(handle);
    ZES_CHANNEL* ch = handle->channel;
    LONG count = 0;
    _ZE_XmlIndexInfo* list = nullptr;
    int rc = xmlindex_get_list(handle, &count, &list);
    if (clntret(ch, rc) == 0 && rc == 0) {
        bool ok = CH_write_long(ch, count) == 0;
        for (LONG i = 0; ok && i < count; ++i)
            ok = CH_write_xml_index(ch, &list[i]) == 0;
        if (!ok) {
            clntret(ch, ZE_NET_FAILURE);
            rc = ZE_NET_FAILURE;
        }
    }
    for (LONG i = 0; i < count; ++i)
        DB_xmlindex_free_tags(&list[i]);
    ZES_free(list);
    return rc;
}

int SV_xmlindex_generate_from_doc(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    SvDoc doc;
    SvIndex x;
    int rc = CH_read_xmldoc(ch, &doc.doc) != 0 ? static_cast<int>(ZE_NET_FAILURE) : 0;
    if (rc == 0)
        rc = readIndex(ch, &x);
    if (rc == 0)
        rc = generate_xmlindex_from_doc(handle, &doc.doc, &x.rec);
    return answerIndex(ch, rc, x.rec);
}

int SV_xmldoc_get_tag_conflicts(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    SvDoc doc;
    SvIndex x;
    if (CH_read_xmldoc(ch, &doc.doc) != 0 || readIndex(ch, &x) != 0)
        return ZE_NET_FAILURE;
    LONG count = 0;
    XMLTAG_INFO* tags = nullptr;
    int rc = xmldoc_get_tag_conflicts(handle, &doc.doc, &x.rec, &count, &tags);
    if (clntret(ch, rc) == 0 && rc == 0 &&
        (CH_write_long(ch, count) != 0 ||
         (count > 0 && CH_write_xml_tag_array(ch, tags, count) != 0)))
        rc = ZE_NET_FAILURE;
    ZES_free(tags);
    return rc;
}

int SV_xmlindex_update_text_index(srvr_info* handle) {
    clear_connection_error(handle);
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText + 1];
    WCHAR column[kColumnText + 1];
    if (CH_read_string(ch, table, kTableText + 1) != 0 ||
        CH_read_string(ch, column, kColumnText + 1) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    return clntret(ch, xmlindex_update_text_index(handle, table, column));
}

int SV_xmlcolumn_alter(srvr_info* handle) {
    return onColumn(handle, xmlcolumn_alter);
}

int SV_xmlcolumn_create(srvr_info* handle) {
    return onColumn(handle, xmlcolumn_create);
}

int SV_xmlcolumn_delete(srvr_info* handle) {
    clear_connection_error(handle);
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText + 1];
    WCHAR column[kColumnText + 1];
    if (CH_read_string(ch, table, kTableText + 1) != 0 ||
        CH_read_string(ch, column, kColumnText + 1) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    int rc = S_check_history(handle, table);
    if (rc == 0)
        rc = xmlcolumn_delete(handle, table, column);
    return clntret(ch, rc);
}

int SV_xmlcolumn_get_info(srvr_info* handle) {
    clear_connection_error(handle);
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText + 1];
    WCHAR column[kColumnText + 1];
    if (CH_read_string(ch, table, kTableText + 1) != 0 ||
        CH_read_string(ch, column, kColumnText + 1) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    SvColumn c;
    int rc = xmlcolumn_get_info(handle, table, column, &c.rec);
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_xml_column(ch, &c.rec) != 0)
        return ZE_NET_FAILURE;
    return 0;
}

// ---- Document ids of inserted rows -------------------------------------------------------

int xml_get_new_id(SharedStateHandle* shared_state, const ZE_REGINFO* registration,
                   STREAM_ROW* row) {
    if (shared_state == nullptr || registration == nullptr || row == nullptr)
        return ZE_INVALID_POINTER;
    for (SHORT i = 0; i < row->num_columns; ++i) {
        if (row->column_defs[i].zel_type != ZE_XML_TYPE || row->indicators[i] != 2 ||
            row->values[i] == nullptr)
            continue;
        ZE_XMLDOC* doc = static_cast<ZE_XMLDOC*>(row->values[i]);
        const int id =
            SM_xml_get_id_range(shared_state, registration, row->column_defs[i].column_name, 1);
        if (id <= 0)
            return id;
        doc->xml_id = id;
    }
    return 0;
}

int xml_table_get_id_range(srvr_info* handle, LONG registration_id, const WCHAR* column_name,
                           LONG count) {
    if (handle == nullptr || column_name == nullptr)
        return ZE_INVALID_POINTER;
    if (handle->sharedState == nullptr)
        return -1;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    int rc = CB_registration_get_by_id(handle, registration_id, &reg);
    if (rc != 0)
        return rc < 0 ? rc : ZE_INVALID_PARAM_VALUE;
    return SM_xml_get_id_range(handle->sharedState, &reg, column_name, count);
}
