/*
 * Describes one table of a layer and opens the cursors that read it. The constructor settles the
 * row id column, and the field list is built from the engine's column descriptions the first time
 * a field is asked for, then kept. Each search replaces the fields of the joined tables before it
 * makes its cursor, so those fields belong to the latest search. Allocation failures are gathered
 * by a watch, so that a partly built field list or cursor is not taken for a good one.
 */
#include "CZelTableImpl.h"

#include <cstring>
#include <string>
#include <vector>

#include <unicode/fmtable.h>

#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "COruQueryImpl.h"
#include "COruUStringArray.h"
#include "CZelCursorImpl.h"
#include "CZelLayerImpl.h"
#include "CZelValue.h"
#include "CZelWorkspaceImpl.h"
#include "IOruCoordSys.h"
#include "IOruFieldCollection.h"
#include "IOruQuery.h"
#include "ZelTableColumns.h"
#include "kellutil.h"
#include "zellayerapi.h"
#include "zelrecords.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"

namespace {

// Whether a shape attribute's column name is one of the table's own: only
// those can be asked for in the table's queries (an attribute of the
// layer's feature table, owner.F<n>.<column>, cannot).
bool zelOwnColumn(const WCHAR* attribute, const COruUString& table) {
    const std::u16string name(attribute);
    // The last dot parts the column from its table. For table GIS.ROADS, GIS.ROADS.FID gives
    // GIS.ROADS and passes, while GIS.F12.FID gives GIS.F12 and does not; a name without a dot
    // passes.
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos)
        return true;
    return COruUString(name.substr(0, dot).c_str()).isEqualTo(table);
}

} // namespace

// Returns 0 or an error code. Without a connection rowid is left untouched; if the registration
// cannot be read it holds the default name set below; if neither source gives a usable column it
// ends empty, which can happen with a return of 0, so callers must look at both.
long getRowIDColumnName(const COruUString& table, ZE_CONNECTION connection, COruUString& rowid,
                        int coverage) {
    if (!connection)
        return -10;
    rowid = COruUString("ZE_ROW_ID");
    const char* step = "ZE_reginfo_create";
    ZE_REGINFO* registration = nullptr;
    long rc = ZE_reginfo_create(&registration);
    if (rc == 0) {
        step = "ZE_registration_get_info";
        rc = ZE_registration_get_infoW(connection, table.getBuffer(), registration);
    }
    WCHAR column[ZE_MAX_COLUMN_LEN + 1] = {0};
    LONG kind = 0;
    if (rc == 0) {
        step = "ZE_reginfo_get_rowid_column";
        rc = ZE_reginfo_get_rowid_columnW(registration, column, &kind);
    }
    if (rc == 0) {
        // Ends the buffer whatever the engine wrote, before it is read as a string.
        column[ZE_MAX_COLUMN_LEN] = 0;
        if (column[0] != 0) {
            // OBJECTID in GIS.ROADS becomes GIS.ROADS.OBJECTID, or plain OBJECTID on a coverage
            // engine.
            rowid = coverage ? COruUString() : table;
            if (!coverage)
                rowid.append(u'.');
            rowid.append(COruUString(column));
        } else {
            // No registered row id: the feature-id attribute of the shape
            // column.
            bool named = false;
            step = "ZE_table_describe";
            const ZelTableColumns columns(connection, table);
            rc = columns.status();
            if (const ZE_COLUMN_DEFW* shape = columns.firstOfType(ZE_SHAPE_TYPE)) {
                WCHAR attribute[ZE_MAX_COLUMN_LEN + 1] = {0};
                step = "ZE_layer_shape_attribute_name";
                rc = ZE_layer_shape_attribute_nameW(connection, table.getBuffer(),
                                                    shape->column_name, 13, attribute);
                attribute[ZE_MAX_COLUMN_LEN] = 0;
                if (rc == 0 && attribute[0] && zelOwnColumn(attribute, table)) {
                    rowid = COruUString(attribute);
                    named = true;
                }
            }
            if (!named) {
                rowid.remove();
                Formattable a(table);
                printMsg(ORU_LEVEL_WARNING, "kellzel", "msgBADROWIDCOL", &a);
                sendWarning("kellzel", "msgBADROWIDCOL", &a);
            }
        }
    }
    if (registration)
        ZE_reginfo_free(registration);
    // Errors that are not fatal go back to the caller without being printed.
    if (rc != 0 && isZELErrorFatal(rc))
        printZELError(step, rc);
    return rc;
}

// ---- the table ----------------------------------------------------------------------------

CZelTableImpl::CZelTableImpl(CZelLayerImpl* layer, const COruUString& table,
                             CZelWorkspaceImpl* workspace)
    : m_name(table), m_workspace(workspace), m_layer(layer) {
    // Keeps the layer, and through it the workspace, for as long as the table lives: the table
    // holds both as plain pointers. The destructor gives this back.
    m_layer->internalAddRef();
    if (m_workspace->getMajorVersion() > 7) {
        // A fatal error cannot be returned from a constructor, so it is left on the workspace as
        // its broken flag.
        const long rc = getRowIDColumnName(m_name, m_workspace->getConnection(), m_rowIdColumn,
                                           m_workspace->isZELforCoverages());
        if (rc != 0 && isZELErrorFatal(rc))
            m_workspace->setBrokenFlag();
    } else {
        m_rowIdColumn = m_layer->getShapeFieldName();
    }
}

CZelTableImpl::~CZelTableImpl() {
    oruRelease(m_fields);
    oruRelease(m_joinFields);
    // Comes last, as it may delete the layer and let go of the workspace with it.
    m_layer->internalRelease();
}

const COruUString& CZelTableImpl::getShapeColumn() const {
    return m_layer->getShapeFieldName();
}

// Returns a new collection the caller owns, or null when there is no connection, the table cannot
// be described or has no columns, or memory runs out. A non-zero omit, used for joined tables,
// leaves out the shape, the row id and the shape attributes, and rowid is then not read.
IOruFieldCollection* CZelTableImpl::getFieldCollection(CZelWorkspaceImpl* workspace,
                                                       const COruUString& table,
                                                       const COruUString& rowid, int omit) {
    ZE_CONNECTION connection = workspace->getConnection();
    if (!connection)
        return nullptr;
    const ZelTableColumns columns(connection, table);
    if (columns.status() != 0) {
        workspace->reportEngineError("ZE_table_describe", columns.status());
        return nullptr;
    }
    if (columns.count() <= 0)
        return nullptr;
    const bool coverage = workspace->isZELforCoverages() != 0;
    const int major = workspace->getMajorVersion();
    COruUString prefix;
    if (!coverage) {
        prefix = table;
        prefix.append(u'.');
    }
    // A field left out by a failed allocation would put the next field's
    // values under its name: no fields then (the failure is reported).
    const COruAllocWatch watch;
    TOruRef<COruFieldCollectionImpl> fields(new COruFieldCollectionImpl(0));
    if (!fields)
        return nullptr;
    std::u16string shapeColumn;
    for (SHORT i = 0; i < columns.count(); ++i) {
        const ZE_COLUMN_DEFW& c = columns[i];
        const int type = CZelValue::getORUtypeFromZELtype(c.zel_type);
        // Blobs are left out. So are integer columns marked as row ids on versions above 7: the
        // row id is added after the loop as a field of its own type, and would otherwise appear
        // twice.
        if (type == IOruField::TYPE_BLOB || (type == IOruField::TYPE_SHAPE && omit) ||
            (type == IOruField::TYPE_INTEGER && major > 7 &&
             (c.row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL ||
              c.row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER)))
            continue;
        COruUString name;
        if (type == IOruField::TYPE_SHAPE) {
            // The shape goes under a fixed name without the table's prefix; its real column name
            // is kept for the row id and attribute steps below.
            name = COruUString("#SHAPE#");
            shapeColumn = c.column_name;
        } else {
            name = prefix;
            name.append(COruUString(c.column_name));
        }
        // Takes the low 16 bits as an unsigned number, so the width lies between 0 and 65535 and
        // is never negative.
        const long width = static_cast<long>(static_cast<uint16_t>(c.size & 0xffff));
        TOruRef<COruFieldImpl> field(new COruFieldImpl(
            name, width, static_cast<short>(c.decimal_digits), static_cast<IOruField::Type>(type)));
        if (!field || !fields->add(field.get()))
            return nullptr;
    }
    // An empty rowid on a version above 7 means no row id column was found, and the shape
    // attributes are then left out as well.
    if (!shapeColumn.empty() && !omit && (major <= 7 || !rowid.isEmpty())) {
        COruUString rowName;
        if (major > 7) {
            rowName = rowid;
        } else {
            // On older versions this gives the same kind of name as the layer's shape field, such
            // as GIS.ROADS.SHAPE, which the constructor took as the row id column.
            rowName = prefix;
            rowName.append(COruUString(shapeColumn.c_str()));
        }
        TOruRef<COruFieldImpl> rowField(
            new COruFieldImpl(rowName, 16L, static_cast<short>(0), IOruField::TYPE_ROWID));
        if (!rowField || !fields->add(rowField.get()))
            return nullptr;
        if (!coverage && major > 3) {
            // The first attribute that is missing or belongs to another table ends the loop, so
            // the second is not tried without the first.
            for (LONG code : {10, 11}) {
                WCHAR attribute[ZE_MAX_COLUMN_LEN + 1] = {0};
                if (ZE_layer_shape_attribute_nameW(connection, table.getBuffer(),
                                                   shapeColumn.c_str(), code, attribute) != 0)
                    break;
                attribute[ZE_MAX_COLUMN_LEN] = 0;
                if (!zelOwnColumn(attribute, table))
                    break;
                TOruRef<COruFieldImpl> f(new COruFieldImpl(
                    COruUString(attribute), 16L, static_cast<short>(8), IOruField::TYPE_DOUBLE));
                if (!f || !fields->add(f.get()))
                    return nullptr;
            }
        }
    }
    return watch.failed() ? nullptr : fields.take();
}

// The list is built once, so later changes to the table's columns do not show here. A failure is
// not remembered: the next call asks the engine again.
bool CZelTableImpl::developFields() {
    if (m_fields)
        return true;
    m_fields = getFieldCollection(m_workspace, m_name, m_rowIdColumn, 0);
    return m_fields != nullptr;
}

// The field comes with a reference for the caller; the index is handed on to the collection as it
// is.
IOruField* CZelTableImpl::getField(int i) {
    return developFields() ? m_fields->getField(i) : nullptr;
}

int CZelTableImpl::getFieldCount() {
    return developFields() ? m_fields->getFieldCount() : 0;
}

IOruFieldCollection* CZelTableImpl::getFields() {
    return developFields() ? oruWithRef(m_fields) : nullptr;
}

IOruField* CZelTableImpl::getField(const COruUString& name) {
    if (!developFields())
        return nullptr;
    // A negative position means that no field has this name.
    const int at = m_fields->find(name);
    return at >= 0 ? m_fields->getField(at) : nullptr;
}

// Null until a search with join tables has succeeded in reading their fields.
IOruFieldCollection* CZelTableImpl::getJoinTablesFields() {
    return oruWithRef(m_joinFields);
}

IOruField* CZelTableImpl::getJoinTableField(const COruUString& name) {
    if (!m_joinFields)
        return nullptr;
    const int at = m_joinFields->find(name);
    return at >= 0 ? m_joinFields->getField(at) : nullptr;
}

// One table that cannot be read fails the whole list, and m_joinFields is set only at the end, so
// no partial list is left behind.
bool CZelTableImpl::developJTFields(const COruUString& tables) {
    COruUStringArray names;
    tables.parse(u' ', names);
    std::vector<TOruRef<IOruFieldCollection>> found;
    for (int i = 0; i < names.getCount(); ++i) {
        // Two spaces in a row give an empty name, which is skipped.
        if (names[i].isEmpty())
            continue;
        TOruRef<IOruFieldCollection> f(getFieldCollection(m_workspace, names[i], m_rowIdColumn, 1));
        if (!f) {
            Formattable a(names[i]);
            printMsg(ORU_LEVEL_ERROR, "kellzel", "msgJNTBNOTFND", &a);
            return false;
        }
        found.push_back(std::move(f));
    }
    TOruRef<COruFieldCollectionImpl> all(new COruFieldCollectionImpl(0));
    if (!all)
        return false;
    for (auto& f : found)
        for (int i = 0; i < f->getFieldCount(); ++i)
            if (TOruRef<IOruField> field{f->getField(i)})
                all->add(field.get());
    // The old pointer is overwritten without a release, so the caller must have released
    // m_joinFields first, as search2 does. With no fields found it stays null and the result is
    // still true.
    if (all->getFieldCount() > 0)
        m_joinFields = all.take();
    return true;
}

IOruCursor* CZelTableImpl::search(IOruQuery* query) {
    return search2(query, 0, nullptr);
}

IOruCursor* CZelTableImpl::search2(IOruQuery* query, int type, IOruCoordSys* coordSys) {
    if (!query)
        return nullptr;
    // A failed allocation on the way (the join tables' fields, the layer's
    // system, the cursor's set-up) fails the search.
    const COruAllocWatch watch;
    // Done even for a query without joins, so that fields of an earlier search are not found under
    // this one.
    oruRelease(m_joinFields);
    if (!query->getJoinTables().isEmpty() && !developJTFields(query->getJoinTables())) {
        // A join that cannot be read gives a cursor made without a query rather than null; it is
        // marked only when memory was the cause.
        CZelCursorImpl* none = new CZelCursorImpl();
        if (none && watch.failed())
            none->outOfMemory("ZE_table_describe");
        return none;
    }
    // Both branches yield a reference of our own, which layerCs releases. A system passed by the
    // caller takes the place of the layer's.
    TOruRef<IOruCoordSys> layerCs(coordSys ? oruWithRef(coordSys) : m_layer->getCoordSys());
    CZelCursorImpl* cursor = new CZelCursorImpl(query, this, m_workspace, type, layerCs.get());
    // A cursor that is already invalid keeps the state it has.
    if (cursor && cursor->isValid() && watch.failed())
        cursor->outOfMemory("ZE_stream_query");
    return cursor;
}

// Makes its cursor directly instead of through search2, so the join fields of the last search
// stay. The row is the cursor's first, or null when there is none, and the cursor is released on
// return.
IOruRow* CZelTableImpl::getRecord(unsigned long recordNumber, const COruUString& subFields) {
    TOruRef<COruQueryImpl> query(new COruQueryImpl(subFields, COruUString(), COruUString()));
    if (!query)
        return nullptr;
    TOruRef<IOruCoordSys> layerCs(m_layer->getCoordSys());
    TOruRef<CZelCursorImpl> cursor(new CZelCursorImpl(
        query.get(), this, m_workspace, 0, layerCs.get(), static_cast<long>(recordNumber)));
    return cursor ? cursor->next() : nullptr;
}

int CZelTableImpl::getRecCount(IOruQuery* query) {
    const long n = CZelCursorImpl::countRows(query, this, m_workspace);
    // A failed count is given as 0, so callers cannot tell it from an empty result.
    return n < 0 ? 0 : static_cast<int>(n);
}
