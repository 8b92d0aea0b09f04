/*
 * Runs one search of a table on an engine stream and hands its rows out as features, or only
 * counts them. Construction does the whole set-up: the query is defined on a stream, its spatial
 * filters are prepared, it is executed, its result columns are described and bound, and the first
 * row that passes is read ahead. The cursor keeps that one row in hand: next() gives it away and
 * reads on, hasMore() only looks whether it is there. Errors do not leave as exceptions but end
 * the search, with the status and text stored and the row in hand dropped. A stream read to its
 * last row goes back to the workspace, so a later search of the same table can define its query on
 * it again.
 */
#include "CZelCursorImpl.h"

#include <algorithm>
#include <cmath>

#include <unicode/fmtable.h>

#include "COruDate.h"
#include "COruFeatureImpl.h"
#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "COruMultiPointImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "COruVariant.h"
#include "COruZELRowImpl.h"
#include "CZelLayerImpl.h"
#include "CZelTableImpl.h"
#include "CZelValue.h"
#include "CZelWorkspaceImpl.h"
#include "IOruCoordSys.h"
#include "IOruEnvelope.h"
#include "IOruFeatureGeometry.h"
#include "IOruFieldCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruQuery.h"
#include "IOruSpatialFilter.h"
#include "IOruSpatialFilterEnum.h"
#include "IOruSpatialQuery.h"
#include "OruApplicators.h"
#include "OruDateConverter.h"
#include "ZelBlocks.h"
#include "kellgeomops.h"
#include "kellutil.h"
#include "zelcoordref.h"
#include "zeldata.h"
#include "zeldataapi.h"
#include "zellogapi.h"
#include "zelrecords.h"
#include "zelrow.h"
#include "zelshapeapi.h"
#include "zelshapes.h"
#include "zelstreamapi.h"

namespace {

// Stands for the row id where the table's own column name is not used: it is accepted among the
// subfields, and it is the column asked of servers up to major version 7.
const char16_t kRowIdWord[] = u"ZE_ROW_ID";

std::u16string zelText(const COruUString& s) {
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

// The part after the last '.'.
std::u16string zelBareName(const std::u16string& name) {
    // "OWNER.ROADS.OBJECTID" gives "OBJECTID"; a name without a dot comes back whole.
    size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(dot + 1);
}

// Splits at blanks, tabs and line ends, and a run of them makes no empty word: "NAME  TYPE" gives
// two words. Other signs do not separate, so "NAME,TYPE" stays one word.
std::vector<std::u16string> zelWords(const COruUString& text) {
    std::vector<std::u16string> out;
    std::u16string t = zelText(text), word;
    for (char16_t c : t) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            if (!word.empty())
                out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no blank after it to close it.
    if (!word.empty())
        out.push_back(word);
    return out;
}

// The name a field asks for in the column list.
bool zelColumnOf(IOruField* field, CZelTableImpl* table, bool withJoins, std::u16string& out) {
    // A false result means that the field has no column to ask for, and columnNames then leaves it
    // out without a message.
    switch (field->getType()) {
    case IOruField::TYPE_SHAPE:
        out = zelText(table->getShapeColumn());
        return true;
    case IOruField::TYPE_ROWID:
        if (table->getWorkspace()->getMajorVersion() > 7) {
            out = zelText(field->getName());
            return true;
        }
        // Up to version 7 a search over joined tables gets no row-id column at all.
        if (withJoins)
            return false;
        out = kRowIdWord;
        return true;
    default:
        out = zelText(field->getName());
        return true;
    }
}

} // namespace

// ---- the where clause ------------------------------------------------------------------

int DBMSIDToDateFormatID(int dbmsId) {
    // Picks the form in which dates are written into the where clause. Ids 4 and 8 share one form,
    // and an id not listed here gets the Oracle form.
    switch (dbmsId) {
    case 2:
        return ORU_DATEFMT_INFORMIX;
    case 3:
        return ORU_DATEFMT_SQL;
    case 4:
    case 8:
        return ORU_DATEFMT_DB2;
    case 5:
        return ORU_DATEFMT_SQL2;
    case 6:
        return ORU_DATEFMT_COVERAGES;
    default:
        return ORU_DATEFMT_ORACLE;
    }
}

// Rewrites the wildcard and the keyword for coverages: "NAME like 'A%'" becomes "NAME lk 'A*'".
// The keyword is met only with a blank on both sides and in all small or all capital letters;
// "Like" stays as it is.
COruUString convert2ZELforCovr(const COruUString& where) {
    const std::u16string w = zelText(where);
    std::u16string out;
    for (size_t i = 0; i < w.size(); ++i) {
        if (w[i] == u'%') {
            out += u'*';
        } else if (w.compare(i, 6, u" like ") == 0 || w.compare(i, 6, u" LIKE ") == 0) {
            out += u" lk ";
            // The match is six characters long: five are skipped here, the sixth by the loop's own
            // step.
            i += 5;
        } else {
            out += w[i];
        }
    }
    return COruUString(out.c_str());
}

// ---- construction ---------------------------------------------------------------------

CZelCursorImpl::CZelCursorImpl() = default;

// The search runs inside the constructor, so the new cursor may already have failed or be at its
// end, and callers ask for its state before they use it. A record id of 0 or more limits the
// search to that one row.
CZelCursorImpl::CZelCursorImpl(IOruQuery* query, CZelTableImpl* table, CZelWorkspaceImpl* workspace,
                               int type, IOruCoordSys* dataCoordSys, long recordId)
    : m_query(oruWithRef(query)), m_table(oruWithRef(table)),
      m_workspace(oruWithRef(static_cast<CZelWorkspaceImpl*>(workspace))),
      m_dataCoordSys(oruWithRef(dataCoordSys)), m_type(type), m_recordId(recordId) {
    init();
}

// Defines the query and describes its columns without executing it. countRows uses such a cursor,
// whose stream countByLog then executes into a log file.
CZelCursorImpl::CZelCursorImpl(IOruQuery* query, CZelTableImpl* table, CZelWorkspaceImpl* workspace,
                               PrepareOnly)
    : m_query(oruWithRef(query)), m_table(oruWithRef(table)), m_workspace(oruWithRef(workspace)),
      m_prepareOnly(true) {
    init();
}

// The stream is given up here in the body, while the workspace and table references still live:
// freeStream may hand the stream to the workspace under the table's name.
CZelCursorImpl::~CZelCursorImpl() {
    m_current.reset();
    freeStream();
    if (m_fetchShape)
        ZE_shape_free(m_fetchShape);
}

// Ends the cursor's hold on its stream, either by passing it to the workspace or by freeing it.
// The member is cleared first, so a second call finds nothing to do. If the close fails or the
// workspace does not take the stream, it is freed like one that was read only in part.
void CZelCursorImpl::freeStream() {
    ZE_STREAM stream = m_stream;
    m_stream = nullptr;
    if (!stream)
        return;
    // A stream that gave its last row stays with the workspace, closed, for
    // the table's next search.
    if (m_finished && m_status == 0 && !m_prepareOnly && m_workspace && m_table &&
        ZE_stream_close(stream, TRUE) == 0 &&
        m_workspace->keepQueryStream(zelText(m_table->getName()), m_streamConnection, stream))
        return;
    ZE_stream_free(stream);
}

// The copy runs the search again from its first row; the position of this cursor is not carried
// over.
IOruObject* CZelCursorImpl::clone() const {
    if (!m_query)
        return new CZelCursorImpl();
    return new CZelCursorImpl(m_query.get(), m_table.get(), m_workspace.get(), m_type,
                              m_dataCoordSys.get(), m_recordId);
}

// The common end of a failed search. The dropped row makes hasMore() answer 0, m_atEnd stops the
// fetch loop, and a status other than 0 keeps reset() from executing again and freeStream() from
// passing the stream on. The state lasts until init() clears it.
void CZelCursorImpl::fail(long status, const COruUString& text) {
    m_status = status;
    m_errorText = text;
    m_atEnd = true;
    m_current.reset();
    if (!text.isEmpty())
        printMsg(ORU_LEVEL_ERROR, text);
}

void CZelCursorImpl::outOfMemory(const char* step) {
    COruUString text;
    getZELErrorMsg(step, ZE_OUT_OF_CLMEM, text);
    fail(ZE_OUT_OF_CLMEM, text);
}

// Builds the error text, adds what the database says, and then fails the search. The database's
// words are asked for with the stream, so this must come before the stream handle is cleared
// below.
void CZelCursorImpl::engineFailure(const char* call, long status, const COruUString* sql) {
    COruUString text;
    if (sql)
        text = *sql;
    getZELErrorMsg(call, status, text);
    COruUString database;
    getExtendedZELerror(status, database, nullptr, m_stream);
    // The database's text goes in brackets behind the message. For status -42 it is left out;
    // callers pass the refused condition for that status instead.
    if (!database.isEmpty() && status != -42) {
        text.append(u" [");
        text.append(database);
        text.append(u"]");
    }
    // With the handle cleared, freeStream() neither frees it nor hands it to the workspace.
    if (isZELErrorFatal(status)) {
        // The stream went with the connection.
        m_stream = nullptr;
        m_workspace->setBrokenFlag();
    }
    fail(status, text);
}

// ---- set-up -----------------------------------------------------------------------------

std::vector<std::u16string> CZelCursorImpl::columnNames(IOruQuery* query, CZelTableImpl* table,
                                                        bool withJoins) {
    // The order of the names is the order of the result columns: describeColumns pairs the two by
    // position, so a name must not be moved or dropped once the query is defined.
    std::vector<std::u16string> names;
    if (!query || !table)
        return names;
    const std::vector<std::u16string> subfields = zelWords(query->getSubFields());
    TOruRef<IOruFieldCollection> fields(table->getFields());
    const bool coverage = table->getWorkspace()->isZELforCoverages() != 0;
    // The word for all fields counts only when it stands alone; beside other words it is looked up
    // like a field name.
    if (subfields.size() == 1 && subfields[0] == u"#ALL#") {
        const int n = fields ? fields->getFieldCount() : 0;
        for (int i = 0; i < n; ++i) {
            TOruRef<IOruField> f(fields->getField(i));
            std::u16string name;
            if (f && zelColumnOf(f.get(), table, withJoins, name))
                names.push_back(name);
        }
        // The joined tables' fields follow the table's own, under their names as they stand.
        if (TOruRef<IOruFieldCollection> joins{table->getJoinTablesFields()}) {
            for (int i = 0; i < joins->getFieldCount(); ++i)
                if (TOruRef<IOruField> f{joins->getField(i)})
                    names.push_back(zelText(f->getName()));
        }
        return names;
    }
    const std::u16string tableName = zelText(table->getName());
    for (const std::u16string& sub : subfields) {
        // The name to look up among the table's fields. For a table ROADS the word NAME becomes
        // ROADS.NAME; on coverages it stays NAME, and a word that already has a dot is taken as
        // given.
        std::u16string wanted;
        if (sub == u"#SHAPE#")
            wanted = sub;
        else if (sub == u"#ID#" || sub == kRowIdWord)
            wanted = zelText(table->getRowIdColumn());
        else if (sub.find(u'.') == std::u16string::npos)
            wanted = coverage ? sub : tableName + u"." + sub;
        else
            wanted = sub;
        TOruRef<IOruField> field;
        if (fields && !wanted.empty()) {
            const int at = fields->find(COruUString(wanted.c_str()));
            if (at >= 0)
                field.reset(fields->getField(at));
        }
        // A dotted word that is not one of the table's own fields may belong to a joined table.
        if (!field && sub.find(u'.') != std::u16string::npos)
            field.reset(table->getJoinTableField(COruUString(sub.c_str())));
        std::u16string name;
        if (field && zelColumnOf(field.get(), table, withJoins, name)) {
            names.push_back(name);
        } else if (!field) {
            // An unknown name is reported and left out, and the search goes on with the other
            // columns.
            Formattable a(COruUString(sub.c_str()));
            printMsg(ORU_LEVEL_ERROR, "kellzel", "msgFLDNOTFND", &a);
        }
    }
    return names;
}

// Defines the query on m_stream without executing it. setUpStream may call it a second time for a
// new stream, so the names and the hidden-shape mark are built from nothing on each call.
bool CZelCursorImpl::streamQuery() {
    const std::vector<std::u16string> joins = zelWords(m_query->getJoinTables());
    m_names = columnNames(m_query.get(), m_table.get(), !joins.empty());
    // With no column to ask for, the set-up stops without an error status: the cursor is not ready
    // and stays at its end.
    if (m_names.empty())
        return false;
    // The filters are met by the shapes: a query with filters that does not
    // ask for the shape column fetches it all the same, unseen.
    m_hiddenShape = false;
    // Filters are asked of the query itself, because m_filters is filled only after the query has
    // been defined.
    if (hasSpatialFilters()) {
        const COruUString shape = m_table->getShapeColumn();
        bool asked = false;
        for (const std::u16string& n : m_names)
            asked = asked || COruUString(n.c_str()).isEqualTo(shape);
        if (!asked) {
            // The unseen shape must be the last name, since describeColumns knows it by that
            // place. With NAME asked for and SHAPE the shape column, the list becomes NAME, SHAPE,
            // and the rows show NAME alone.
            m_names.push_back(zelText(shape));
            m_hiddenShape = true;
        }
    }
    std::vector<std::u16string> tables;
    tables.push_back(zelText(m_table->getName()));
    tables.insert(tables.end(), joins.begin(), joins.end());

    COruUString where;
    // Record id 12 with the row-id column OBJECTID gives "OBJECTID = 12". The query's own where
    // clause and order are not used then, while its spatial filters still apply.
    if (m_recordId >= 0) {
        // One row by its id.
        if (m_table->getRowIdColumn().isEmpty()) {
            fail(-10, COruUString("The table has no row-id column."));
            return false;
        }
        where = m_table->getRowIdColumn();
        where.append(COruUString((" = " + std::to_string(m_recordId)).c_str()));
    } else if (!m_query->getWhereClause().isEmpty()) {
        // Dates are rewritten into the form of the connected database, so the text sent can differ
        // from the text the caller set.
        OruDateConverter converter;
        if (!converter.convert(where, m_query->getWhereClause(),
                               DBMSIDToDateFormatID(m_workspace->getDBMSID()))) {
            // A date the converter cannot read is not dropped from the
            // condition: the query would select rows the caller excluded.
            fail(-42, COruUString("A date in the where clause cannot be read."));
            return false;
        }
        // The rewriting for coverages comes second and works on the clause with its dates already
        // converted.
        if (m_workspace->isZELforCoverages())
            where = convert2ZELforCovr(where);
    }

    // These pointers lead into the strings of tables and m_names. Neither list may be changed
    // until the query has been defined on the stream.
    std::vector<WCHAR*> tablePtrs, columnPtrs;
    for (std::u16string& t : tables)
        tablePtrs.push_back(&t[0]);
    for (std::u16string& c : m_names)
        columnPtrs.push_back(&c[0]);
    // A single row needs no order, so a search by record id takes the plain path even when the
    // query names one.
    const bool ordered = !m_query->getOrderBy().isEmpty() && m_recordId < 0;
    if (!ordered) {
        // The plain query (a description without a by clause): defined
        // again on a stream kept from the table's last search, its answer
        // comes with the execution's.
        ZE_SQL_CONSTRUCTW construct{};
        construct.num_tables = static_cast<LONG>(tablePtrs.size());
        construct.tables = tablePtrs.data();
        construct.where = where.isEmpty() ? nullptr : const_cast<WCHAR*>(where.getBuffer());
        const int rc = ZE_stream_queryW(m_stream, static_cast<SHORT>(columnPtrs.size()),
                                        const_cast<const WCHAR**>(columnPtrs.data()), &construct);
        if (rc != 0) {
            // The condition shown for a refusal is the converted one that was sent, not the
            // caller's text.
            engineFailure("ZE_stream_query", rc, rc == -42 ? &where : nullptr);
            return false;
        }
        return true;
    }
    // Each step runs only while the ones before it succeeded, and rc keeps the first error. The
    // description is thus freed at one place, whichever step failed.
    ZE_QUERYINFO info = nullptr;
    int rc = ZE_queryinfo_create(&info);
    if (rc == 0)
        rc = ZE_queryinfo_set_tablesW(info, static_cast<LONG>(tablePtrs.size()), tablePtrs.data(),
                                      nullptr);
    if (rc == 0 && !where.isEmpty())
        rc = ZE_queryinfo_set_where_clauseW(info, where.getBuffer());
    if (rc == 0)
        rc = ZE_queryinfo_set_columnsW(info, static_cast<LONG>(columnPtrs.size()),
                                       columnPtrs.data());
    if (rc == 0)
        rc = ZE_queryinfo_set_by_clauseW(info, m_query->getOrderBy().getBuffer());
    if (rc == 0)
        rc = ZE_stream_query_with_info(m_stream, info);
    if (info)
        ZE_queryinfo_free(info);
    if (rc != 0) {
        engineFailure("ZE_stream_query_with_info", rc, rc == -42 ? &where : nullptr);
        return false;
    }
    return true;
}

// Tells only whether there is a filter at all; streamQuery needs this to settle the column list
// before any filter has been prepared.
bool CZelCursorImpl::hasSpatialFilters() const {
    TOruRef<IOruSpatialQuery> spatial =
        oruQuery<IOruSpatialQuery>(m_query.get(), ORU_IID_SPATIALQUERY);
    TOruRef<IOruSpatialFilterEnum> filters(spatial ? spatial->getSpatialFilters() : nullptr);
    if (!filters)
        return false;
    // The walk may be the query's own: it is left at its start.
    const bool any = static_cast<bool>(TOruRef<IOruSpatialFilter>(filters->next()));
    filters->reset();
    return any;
}

// Brings the filters into the data's coordinate system, passes them to the stream and works out
// the clip area. It starts from empty lists, because it runs again when a kept stream had to be
// replaced. A query without filters is a success.
bool CZelCursorImpl::initSpatialFilters() {
    m_filters.clear();
    m_clipArea.reset();
    m_clip = false;
    m_clipIsRectangle = false;
    TOruRef<IOruSpatialQuery> spatial =
        oruQuery<IOruSpatialQuery>(m_query.get(), ORU_IID_SPATIALQUERY);
    TOruRef<IOruSpatialFilterEnum> filters(spatial ? spatial->getSpatialFilters() : nullptr);
    if (!filters)
        return true;
    TOruRef<IOruCoordSys> filterCs(m_query->getFilterCoordSys());
    // Made only when both systems are known. Otherwise the filters' coordinates are taken to be
    // those of the data.
    std::unique_ptr<COruPointCoordSysApplicator> toData;
    if (filterCs && m_dataCoordSys)
        toData.reset(new COruPointCoordSysApplicator(*filterCs.get(), *m_dataCoordSys.get()));
    filters->reset();
    // Clipping is on when the query or any one of its filters asks for it, and the area is then
    // made from all the filters together.
    bool clipWanted = spatial->getClip() != 0;
    for (TOruRef<IOruSpatialFilter> f(filters->next()); f; f.reset(filters->next())) {
        TOruRef<IOruGeometry> g(f->getGeometry());
        TOruRef<IOruGeometry> t;
        if (g && toData)
            t.reset(FilterGeometryApplicator(g.get(), *toData));
        else if (g)
            t.reset(oruWithRef(g.get()));
        TOruRef<IOruFeatureGeometry> fg =
            oruQuery<IOruFeatureGeometry>(t.get(), ORU_IID_FEATUREGEOMETRY);
        // A filter that cannot be brought into the layer's system fails the
        // search: leaving it out would return rows the caller excluded.
        if (!fg) {
            fail(-1, COruUString("A spatial filter cannot be projected into the layer's "
                                 "coordinate system."));
            return false;
        }
        int relation = f->getRelation();
        // An unknown relation does not stop the search: it is reported and met as an intersection
        // of envelopes.
        if (relation != ORU_SPATIALREL_ENVELOPE_INTERSECTION &&
            relation != ORU_SPATIALREL_AREA_INTERSECTION) {
            printMsg(ORU_LEVEL_ERROR, "kellzel", "msgUNKNSPREL");
            relation = ORU_SPATIALREL_ENVELOPE_INTERSECTION;
        }
        clipWanted = clipWanted || f->getClip() != 0;
        ZelFilter entry;
        entry.geometry.reset(fg.take());
        entry.relation = relation;
        m_filters.push_back(std::move(entry));
    }
    if (m_filters.empty())
        return true;
    // The engine narrows the rows by the filters' shapes where the layer
    // has a spatial index; every fetched shape is then tested against the
    // filters here, as the shapefile source tests its candidates.
    CZelLayerImpl* layer = m_table->getLayer();
    if (layer->hasSpatialIndex()) {
        const int rc =
            zelSetSpatialConstraints(m_stream, layer, m_query->getSearchOrder(), m_filters);
        // The constraints only save fetches, since makeShape tests every shape it converts against
        // the filters. A refusal that leaves the connection alive is therefore passed over, and
        // just a fatal one ends the search.
        if (rc != 0 && isZELErrorFatal(rc)) {
            engineFailure("ZE_stream_set_spatial_constraints", rc, nullptr);
            return false;
        }
    }
    if (clipWanted)
        m_clipArea.reset(zelClipArea(m_filters));
    // When no area can be made from the filters, clipping stays off even though it was asked for.
    m_clip = clipWanted && m_clipArea;
    // m_clipBounds is read only while this flag is true; finishShape uses it to spare shapes that
    // lie inside.
    m_clipIsRectangle = m_clip && zelClipRectangle(m_clipArea.get(), m_clipBounds);
    return true;
}

// Brings the cursor back to an empty state and then sets the search up. Until the set-up succeeds,
// the cursor is at its end and not ready.
void CZelCursorImpl::init() {
    m_current.reset();
    m_ready = false;
    m_atEnd = true;
    m_status = 0;
    m_errorText.remove();
    m_values.clear();
    m_columns.clear();
    m_hiddenShapeColumn = 0;
    m_fields.reset();
    m_rowNames.reset();
    freeStream();
    // Cleared only after freeStream(), which reads it to decide whether the stream may be kept.
    m_finished = false;
    // A cursor without a query, table or workspace stays empty, without an error.
    if (!m_query || !m_table || !m_workspace)
        return;
    // What a failed allocation of the set-up leaves out (a field, a column
    // name, a filter) would change the answer.
    const COruAllocWatch watch;
    setUp();
    // An error the set-up has already reported keeps its own status and text.
    if (watch.failed() && m_status == 0)
        outOfMemory("ZE_stream_query");
}

// The projection and the accuracy are worked out before the stream is set up, because setUpStream
// already fetches and finishes the first row with them.
void CZelCursorImpl::setUp() {

    // Geometry from the data's system into the query's feature system, and
    // the output accuracy in its units.
    m_projector.reset();
    TOruRef<IOruCoordSys> outCs(m_query->getFeatureCoordSys());
    TOruRef<IOruCoordSys> filterCs(m_query->getFilterCoordSys());
    // Without both systems there is no projector, and geometries are handed out in the data's
    // system.
    if (m_dataCoordSys && outCs)
        m_projector.reset(new COruPointCoordSysApplicator(*m_dataCoordSys.get(), *outCs.get()));
    m_accuracy = m_query->getAccuracy();
    COruPt p;
    // The accuracy is given in the filter system's units and must be turned into the output's.
    // When the point or a system is missing, or a projection fails, the query's number stays as it
    // is.
    if (m_accuracy > 0 && m_query->getAccuracyPoint(p) && filterCs && outCs) {
        COruPointCoordSysApplicator toOut(*filterCs.get(), *outCs.get());
        // Projects two points that lie one accuracy apart and takes half their distance. If the
        // projected points differ by 6 in x and 8 in y, they are 10 apart and the accuracy becomes
        // 5.
        COruPt a = p, b(p.x + m_accuracy, p.y);
        if (toOut.apply(a) == 1 && toOut.apply(b) == 1)
            m_accuracy = std::hypot(b.x - a.x, b.y - a.y) / 2;
    }

    ZE_CONNECTION connection = m_workspace->getConnection();
    if (!connection) {
        COruUString text;
        if (!getMsg(text, "kellzel", "msgZELNOCONNERROR") || text.isEmpty())
            text = COruUString("The engine workspace has no connection.");
        fail(-10, text);
        return;
    }
    // The table's last search may have left its stream: the same query
    // defined on it again travels with the execution.
    m_stream = m_prepareOnly
                   ? nullptr
                   : m_workspace->takeQueryStream(zelText(m_table->getName()), connection);
    // Remembered because a refusal on a kept stream is tried once more on a new one, while a
    // refusal on a new stream is final.
    const bool kept = m_stream != nullptr;
    if (!kept && !createStream(connection))
        return;
    // freeStream() hands the stream back together with the connection it belongs to.
    m_streamConnection = connection;
    // The shapes are fetched into a shape of the layer's coordinate
    // reference (a shape without one takes none).
    if (!m_fetchShape) {
        // One shape serves all fetches of the cursor. If it cannot be made, takeShape treats every
        // row as one without a shape: kept when there are no filters, passed over when there are.
        ZE_COORDREF ref = static_cast<ZE_COORDREF>(m_table->getLayer()->createCoordRef());
        if (!ref || ZE_shape_create(ref, &m_fetchShape) != 0)
            m_fetchShape = nullptr;
        if (ref)
            ZE_coordref_free(ref);
    }
    // The result is not needed here: errors stand in m_status, and m_ready tells whether the
    // columns were described.
    setUpStream(connection, kept);
}

bool CZelCursorImpl::createStream(ZE_CONNECTION connection) {
    const int rc = ZE_stream_create(connection, &m_stream);
    if (rc == 0)
        return true;
    // Nothing later may take the handle of a failed create for a stream.
    m_stream = nullptr;
    printZELError("ZE_stream_create", rc);
    // A connection on which no stream can be made is treated as lost.
    m_workspace->setBrokenFlag();
    fail(rc, zelErrorText(rc));
    return false;
}

// The order matters: the query is defined, then filtered, then executed, and the values are bound
// in describeColumns, after the execution but before the first fetch that fills them.
bool CZelCursorImpl::setUpStream(ZE_CONNECTION connection, bool kept) {
    if (!streamQuery() || !initSpatialFilters())
        return false;
    // Describing the columns sets m_ready, which countRows checks before it counts.
    if (m_prepareOnly)
        return describeColumns();
    // Run before its columns are described, so that a query defined again
    // as the stream last defined it is answered with its execution.
    int rc = execute();
    // Tried again once at most. A fatal error is left out, since the connection that a new stream
    // would need is lost with it.
    if (rc != 0 && kept && !isZELErrorFatal(rc)) {
        // Refused on the kept stream (the table changed since, or the
        // filters): set up again on a stream of its own, each step
        // answered in its turn as for a first search.
        ZE_stream_free(m_stream);
        m_stream = nullptr;
        if (!createStream(connection) || !streamQuery() || !initSpatialFilters())
            return false;
        rc = execute();
    }
    if (rc != 0) {
        executeFailure(rc);
        return false;
    }
    if (!describeColumns())
        return false;
    // Reads the first row ahead. A failure in this fetch shows in m_status, not in the result of
    // this method.
    performQuery();
    return true;
}

// Makes the output field and the value holder of each result column. m_fields, m_values and
// m_columns run in step: entry i of all three belongs to the same field, and performQuery relies
// on it.
bool CZelCursorImpl::describeColumns() {
    SHORT count = 0;
    int rc = ZE_stream_num_result_columns(m_stream, &count);
    if (rc != 0) {
        engineFailure("ZE_stream_num_result_columns", rc, nullptr);
        return false;
    }
    // The described names are compared with the bare column name, so a qualifying table name is
    // cut off first.
    const std::u16string rowIdName = m_workspace->getMajorVersion() > 7
                                         ? zelBareName(zelText(m_table->getRowIdColumn()))
                                         : std::u16string(kRowIdWord);
    TOruRef<COruFieldCollectionImpl> fields(new COruFieldCollectionImpl(0));
    if (!fields) {
        outOfMemory("ZE_stream_describe_column");
        return false;
    }
    size_t listed = 0;
    for (SHORT column = 1; column <= count; ++column) {
        ZE_COLUMN_DEFW def{};
        rc = ZE_stream_describe_columnW(m_stream, column, &def);
        if (rc != 0) {
            printZELError("ZE_stream_describe_column", rc);
            continue;
        }
        // Ends the name even when it fills the whole array, since the string below is read up to
        // the first zero.
        def.column_name[ZE_MAX_COLUMN_LEN - 1] = 0;
        std::unique_ptr<CZelValue> value(new CZelValue);
        const std::u16string described(def.column_name);
        // Both the name and the type must fit: a column of the row id's name with another type
        // keeps its own type.
        if (def.zel_type == ZE_INT32_TYPE &&
            COruUString(described.c_str()).isEqualTo(COruUString(rowIdName.c_str())))
            value->setZELTypeToRowID();
        else
            value->setZELType(def.zel_type, def.size + 1);
        // A field goes by the name that was asked for at its position; the engine's own name
        // serves only past the end of the list.
        std::u16string name = listed < m_names.size() ? m_names[listed] : described;
        ++listed;
        int type = value->getFieldType();
        // The shape fetched for the filters gets no field and no value, so the caller's rows do
        // not show it. Only its column number is kept. With the names NAME, SHAPE this is column
        // 2, where listed has just reached 2.
        if (m_hiddenShape && listed == m_names.size() && type == IOruField::TYPE_SHAPE) {
            m_hiddenShapeColumn = column;
            continue;
        }
        if (type == IOruField::TYPE_SHAPE)
            name = u"#SHAPE#";
        else if (type == IOruField::TYPE_ROWID && m_workspace->getMajorVersion() <= 7)
            name = zelText(m_table->getShapeColumn());
        TOruRef<COruFieldImpl> field(new COruFieldImpl(
            COruUString(name.c_str()), static_cast<long>(def.size),
            static_cast<short>(def.decimal_digits), static_cast<IOruField::Type>(type)));
        // A field left out would put the next column's values under its
        // name.
        if (!field || !fields->add(field.get())) {
            outOfMemory("ZE_stream_describe_column");
            return false;
        }
        // A field of type 56 keeps its place but gets -1 for its column: it is neither bound nor
        // read, and its value in the row stays unset.
        m_columns.push_back(type == 56 ? static_cast<short>(-1) : column);
        m_values.push_back(std::move(value));
    }
    m_fields.reset(fields.take());
    // The values are held by pointer, so the storage bound here did not move while the list grew.
    // It must stay in place as long as rows are fetched from this stream.
    bindValues();
    // The rows' names are looked up for these fields.
    try {
        // One index of names is shared by all rows of the search. If it cannot be made, makeRow
        // gives each row its own names instead, so this failure does not end the search.
        m_rowNames = std::make_shared<ZelRowNameIndex>();
        if (m_workspace->isZELforCoverages() == 0)
            m_rowNames->table = m_table->getName();
        m_rowNames->rowIdColumn = m_table->getRowIdColumn();
    } catch (...) {
        m_rowNames.reset();
    }
    // Set last, when fields, columns and bindings are complete.
    m_ready = true;
    return true;
}

// ---- fetching -------------------------------------------------------------------------

void CZelCursorImpl::reset() {
    m_current.reset();
    // A failed search cannot be restarted this way. Otherwise the definition, filters and bindings
    // are still on the stream, and executing it again is enough to start over.
    if (!m_ready || !m_stream || m_status != 0)
        return;
    const int rc = execute();
    if (rc != 0) {
        executeFailure(rc);
        return;
    }
    performQuery();
}

void CZelCursorImpl::bindValues() {
    // The fetch copies each bound value into its own storage, at every
    // execution of the stream's definition; a value the stream refuses to
    // bind is read by its get call.
    for (size_t i = 0; i < m_values.size(); ++i)
        if (m_columns[i] > 0)
            m_values[i]->bind(m_stream, m_columns[i]);
}

void CZelCursorImpl::executeFailure(int rc) {
    // A refused where clause is named in the error.
    COruUString sql = m_query->getWhereClause();
    engineFailure("ZE_stream_execute", rc, rc == -42 ? &sql : nullptr);
}

int CZelCursorImpl::execute() {
    // An executed stream has rows to give again. freeStream() must not take it for one that was
    // read to its end.
    m_finished = false;
    const int rc = ZE_stream_execute(m_stream);
    if (rc != 0)
        return rc;
    m_atEnd = false;
    // The shape cache is asked for a new ticket at the first shape of each execution.
    m_shapeTicket = 0;
    m_shapeCacheBegun = false;
    return 0;
}

// Turns the fetched shape into a geometry with x and y only. An empty shape, an engine refusal and
// an unknown kind all give null, and makeShape decides what that means for the row.
IOruFeatureGeometry* CZelCursorImpl::convertShape(LONG type) {
    LONG count = 0;
    if (ZE_shape_get_num_points(m_fetchShape, 0, 0, &count) != 0 || count <= 0)
        return nullptr;
    // A shape has at most as many parts and subparts as points. Each shape
    // query reads the record again: the numbers of parts and subparts are
    // told by the offsets the points came with (they rise from 0; the
    // entries after the last stay negative).
    const size_t room = static_cast<size_t>(count) + 1;
    m_partOffsets.assign(room, -1);
    m_subpartOffsets.assign(room, -1);
    // The buffer only grows, so it may be longer than this shape. Count is the number of valid
    // points, not the buffer's size.
    if (m_points.size() < static_cast<size_t>(count))
        m_points.resize(static_cast<size_t>(count));
    if (ZE_shape_get_all_points(m_fetchShape, ZE_RIGHT_HAND_ROTATION, m_partOffsets.data(),
                                m_subpartOffsets.data(), m_points.data(), nullptr, nullptr) != 0)
        return nullptr;
    // Counts the entries that were filled in. A shape of 7 points with parts starting at 0 and 4
    // leaves 0, 4, -1 and so on, which gives 2 parts.
    LONG parts = 0, subparts = 0;
    while (static_cast<size_t>(parts) < room && m_partOffsets[static_cast<size_t>(parts)] >= 0)
        ++parts;
    while (static_cast<size_t>(subparts) < room &&
           m_subpartOffsets[static_cast<size_t>(subparts)] >= 0)
        ++subparts;
    // The geometry copies what it is given: the arrays are kept from shape
    // to shape.
    std::vector<COruPt>& pts = m_geometryPoints;
    pts.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < pts.size(); ++i)
        pts[i] = COruPt(m_points[i].x, m_points[i].y);
    std::vector<unsigned long>& partOffsets = m_geometryParts;
    partOffsets.assign(m_partOffsets.begin(), m_partOffsets.begin() + parts);
    std::vector<unsigned long>& subOffsets = m_geometrySubparts;
    subOffsets.assign(m_subpartOffsets.begin(), m_subpartOffsets.begin() + subparts);
    // Each kind occurs as a plain number and as one 256 higher, and both make the same geometry: 8
    // and 264 are polygons. A kind added here must also be admitted in makeShape.
    switch (type) {
    case 1:
    case 257:
        return new COruMultiPointImpl(pts.data(), static_cast<unsigned long>(count), 0);
    case 2:
    case 4:
    case 258:
    case 260:
        // Every part of a line is one path: the subparts give where each
        // starts.
        return new COruPolylineImpl(pts.data(), static_cast<unsigned long>(count),
                                    static_cast<unsigned long>(subparts), subOffsets.data(), 0);
    case 8:
    case 264:
        return new COruPolygonImpl(pts.data(), static_cast<unsigned long>(count),
                                   static_cast<unsigned long>(parts), partOffsets.data(),
                                   static_cast<unsigned long>(subparts), subOffsets.data(), 0);
    default:
        return nullptr;
    }
}

// makeShape gives up its geometry to this call and goes on with the one that comes back, which is
// null when nothing is left of the shape.
IOruFeatureGeometry* CZelCursorImpl::finishShape(IOruFeatureGeometry* raw) {
    // A shape strictly inside a clip rectangle is not clipped (clipping
    // would give the same shape back); a clip polygon of another form cuts
    // every shape. Densified only on the way into another coordinate system.
    const bool clip = m_clip && !(m_clipIsRectangle && zelStrictlyInside(raw, m_clipBounds));
    return finishFeatureGeometry(raw, clip ? m_clipArea.get() : nullptr,
                                 m_projector ? m_query->getDensifyTolerance() : 0,
                                 m_projector.get(), m_accuracy);
}

namespace {
// The values of a search's rows, made in the blocks its rows reuse.
using ZelRowVariant = TZelBlocks<COruVariant>;
} // namespace

// Reads on until a row passes and leaves it in m_current. When it returns without a row, the
// search is over, by its natural end or by a failure that has been reported.
void CZelCursorImpl::performQuery() {
    m_current.reset();
    while (!m_atEnd && m_stream) {
        const int rc = ZE_stream_fetch(m_stream);
        // The only place that marks the stream as read to its end, which freeStream() requires
        // before it lets the workspace keep it.
        if (rc == ZE_FINISHED) {
            m_atEnd = true;
            m_finished = true;
            return;
        }
        if (rc != 0) {
            printZELError("ZE_stream_fetch", rc);
            engineFailure("ZE_stream_fetch", rc, nullptr);
            return;
        }
        const int n = m_fields ? m_fields->getFieldCount() : 0;
        // Without any field there is no row to build: the stream is read through and nothing is
        // handed out.
        if (n == 0)
            continue;
        // A row made while an allocation failed may lack a value or its
        // shape, and a row passed over may have been passed over for it:
        // the search fails instead.
        const COruAllocWatch watch;
        TOruRef<COruVariantCollection> values(new TZelBlocks<COruVariantCollection>(n));
        if (!values || values->getCount() != n) {
            outOfMemory("ZE_stream_fetch");
            return;
        }
        TOruRef<IOruFeatureGeometry> geometry;
        bool keep = true;
        if (m_hiddenShapeColumn > 0) {
            // The shape fetched for the filters only: the caller did not
            // ask for it.
            TOruRef<IOruFeatureGeometry> tested;
            // Tested before any other value is read, so a row that the filters reject costs no
            // further get calls.
            const int taken = takeShape(m_hiddenShapeColumn, tested);
            if (taken < 0)
                return;
            keep = taken == 1;
        }
        for (int i = 0; keep && i < n; ++i) {
            CZelValue& v = *m_values[static_cast<size_t>(i)];
            const short column = m_columns[static_cast<size_t>(i)];
            if (column < 0)
                continue;
            TOruRef<COruVariant> variant;
            if (v.getFieldType() == IOruField::TYPE_SHAPE) {
                const int taken = takeShape(column, geometry);
                if (taken < 0)
                    return;
                if (taken == 0) {
                    keep = false;
                    break;
                }
                // A row may stay without a geometry; its shape value is then left unset.
                if (geometry) {
                    variant.reset(new ZelRowVariant(geometry.get()));
                    if (!variant) {
                        outOfMemory("ZE_stream_get_shape");
                        return;
                    }
                }
            } else {
                const int got = v.read(m_stream, column);
                if (got != 0) {
                    engineFailure("ZE_stream_get", got, nullptr);
                    return;
                }
                // A null leaves its place in the row unset. Later values keep their positions,
                // because they are stored by index.
                if (v.getIndicator() != CZelValue::kPresent)
                    continue;
                bool read = false;
                // Notes that a value was read even if its variant could not be made. The check
                // after the switch needs this to tell a failed allocation from a value that gave
                // nothing to hold.
                auto hold = [&](COruVariant* made) {
                    read = true;
                    variant.reset(made);
                };
                // The value's field type decides which C++ type carries it. A type not listed
                // leaves the value unset, without an error.
                switch (v.getFieldType()) {
                case 4:
                case -99: {
                    long x = 0;
                    v.getValue(x);
                    hold(new ZelRowVariant(x));
                    break;
                }
                case 5: {
                    short x = 0;
                    v.getValue(x);
                    hold(new ZelRowVariant(x));
                    break;
                }
                case 6: {
                    float x = 0;
                    v.getValue(x);
                    hold(new ZelRowVariant(x));
                    break;
                }
                case 8: {
                    double x = 0;
                    v.getValue(x);
                    hold(new ZelRowVariant(x));
                    break;
                }
                case 12: {
                    const char16_t* text = nullptr;
                    // The variant makes the text's one copy.
                    if (v.getValue(text))
                        hold(new ZelRowVariant(text, COruVariant::TextInBlock()));
                    break;
                }
                case 13:
                case 15: {
                    std::u16string text;
                    if (v.getValue(text))
                        hold(new ZelRowVariant(text.c_str(), COruVariant::TextInBlock()));
                    break;
                }
                case 91: {
                    COruDate date;
                    if (v.getValue(date))
                        hold(new ZelRowVariant(date));
                    break;
                }
                default:
                    break;
                }
                // A value read but not held (its variant, or the text or
                // date inside it, not made).
                if (read && (!variant || variant->type() == ORU_VT_EMPTY)) {
                    outOfMemory("ZE_stream_get");
                    return;
                }
                // Just the two floating types take over the precision of their field.
                if (variant && (v.getFieldType() == 6 || v.getFieldType() == 8)) {
                    TOruRef<IOruField> f(m_fields->getField(i));
                    if (f)
                        variant->setPrecision(f->getPrecision());
                }
            }
            if (variant)
                values->set(i, variant.get());
        }
        if (watch.failed()) {
            outOfMemory("ZE_stream_fetch");
            return;
        }
        if (!keep)
            continue;
        TOruRef<COruZELRowImpl> row(makeRow(*values.get()));
        if (row)
            m_current.reset(new TZelBlocks<COruFeatureImpl>(row.get(), geometry.get()));
        if (!m_current || watch.failed()) {
            outOfMemory("ZE_stream_fetch");
            return;
        }
        // A search by record id ends with its first row, and no further fetch is made. The stream
        // was then not read to its end, so it is freed later instead of kept.
        if (m_recordId >= 0)
            m_atEnd = true;
        return;
    }
}

COruZELRowImpl* CZelCursorImpl::makeRow(const COruVariantCollection& values) const {
    // The rows of a search share their table name and row-id column.
    if (m_rowNames)
        return new TZelBlocks<COruZELRowImpl>(*m_fields.get(), values, m_rowNames);
    // The way without the shared index: the row is told its table name and row-id column itself.
    // On coverages the table name is empty, as it is in the shared index.
    const bool coverage = m_workspace->isZELforCoverages() != 0;
    COruZELRowImpl* row =
        new COruZELRowImpl(*m_fields.get(), values, coverage ? COruUString() : m_table->getName());
    if (row)
        row->setRowIDColumnName(m_table->getRowIdColumn());
    return row;
}

// Fetches the shape of the current row and finishes it, from the table's shape cache where
// possible. Returns 1 to keep the row, 0 to pass it over, and -1 when the search has failed and
// the error is already reported.
int CZelCursorImpl::takeShape(short column, TOruRef<IOruFeatureGeometry>& geometry) {
    geometry.reset();
    const int got =
        m_fetchShape ? ZE_stream_get_shape(m_stream, column, m_fetchShape) : ZE_NULL_VALUE;
    // A row without a shape stays, without geometry, unless it must meet a
    // filter.
    if (got == ZE_NULL_VALUE)
        return m_filters.empty() ? 1 : 0;
    if (got != 0) {
        engineFailure("ZE_stream_get_shape", got, nullptr);
        return -1;
    }
    // Put off until a shape has been fetched, because the cache key includes the coordinate
    // reference read from it. A ticket of 0 means that this execution works without the cache.
    if (!m_shapeCacheBegun)
        m_shapeTicket = beginShapeCache();
    CZelShapeCache& cache = m_table->shapeCache();
    if (m_shapeTicket) {
        IOruFeatureGeometry* kept = nullptr;
        const int known = cache.find(m_shapeTicket, *m_fetchShape, kept);
        // 0 means the shape is not known yet, 1 that its finished geometry is at hand, and another
        // answer that it was passed over before under the same settings.
        if (known != 0) {
            geometry.reset(kept);
            return known == 1 ? 1 : 0;
        }
    }
    // A shape made while an allocation failed (points, parts or the
    // filters' test short) is neither handed out nor kept for later
    // searches.
    const COruAllocWatch watch;
    const int made = makeShape(geometry);
    if (watch.failed()) {
        geometry.reset();
        outOfMemory("ZE_stream_get_shape");
        return -1;
    }
    // Rejected shapes are noted as well, so a later search with the same settings need not convert
    // and test them again.
    if (m_shapeTicket)
        cache.keep(m_shapeTicket, *m_fetchShape, made == 1, geometry.get());
    return made;
}

// Decides whether the fetched shape is kept, returning 1 or 0, and makes its finished geometry.
// The kind is checked first, before the cost of a conversion.
int CZelCursorImpl::makeShape(TOruRef<IOruFeatureGeometry>& geometry) {
    LONG kind = 0;
    if (ZE_shape_get_type(m_fetchShape, &kind) != 0)
        return 0;
    // Shapes of other kinds than the cursor's are passed over.
    const bool wanted = kind == 0 || m_type == 0 || (m_type == 1 && (kind == 1 || kind == 257)) ||
                        (m_type == 2 && (kind == 2 || kind == 4 || kind == 258 || kind == 260)) ||
                        (m_type == 3 && (kind == 8 || kind == 264));
    // A cursor type of 0 takes all kinds; type 3 takes 8 and 264 but not 2. Kind 0 passes here and
    // gets no geometry from convertShape, so its row stays when there are no filters and is
    // dropped when there are.
    if (!wanted)
        return 0;
    geometry.reset(convertShape(kind));
    // The filters must be tested before the shape is finished: they were brought into the data's
    // coordinate system, and finishing may clip the shape or project it out of that system.
    if (!m_filters.empty() && (!geometry || !zelPassesFilters(geometry.get(), m_filters)))
        return 0;
    if (geometry) {
        geometry.reset(finishShape(geometry.take()));
        // Cut away or projected out of reach: passed over.
        if (!geometry)
            return 0;
    }
    return 1;
}

// Collects what the finished form of a shape depends on. A setting that changes the result of
// makeShape or finishShape must be listed here too, or a search could be given shapes finished for
// another one. False means that the settings cannot be described and nothing is cached.
bool CZelCursorImpl::describeShapeSettings(CZelShapeKey& key) const {
    key.settings.assign({double(m_type), m_clip ? 1.0 : 0.0, m_accuracy,
                         m_projector ? m_query->getDensifyTolerance() : 0.0,
                         double(m_filters.size())});
    if (!zelDescribeFilters(m_filters, key.settings))
        return false;
    // Without a projector both texts stay empty, since the shapes are not moved to another system.
    key.dataCs.clear();
    key.outCs.clear();
    if (m_projector) {
        TOruRef<IOruCoordSys> outCs(m_query->getFeatureCoordSys());
        key.dataCs = coordSysKeyText(m_dataCoordSys.get());
        key.outCs = coordSysKeyText(outCs.get());
        // Systems known by neither text nor code cannot be told apart.
        if (key.dataCs.empty() || key.outCs.empty())
            return false;
    }
    return true;
}

uint64_t CZelCursorImpl::beginShapeCache() {
    // Set before anything can go wrong, so a failed attempt is not repeated for each row of this
    // execution.
    m_shapeCacheBegun = true;
    CZelShapeKey key;
    if (!m_fetchShape || !describeShapeSettings(key))
        return 0;
    // The stored points are read by the shape's reference: its origins and
    // units are part of what its finished form depends on.
    ZE_COORDREF ref = nullptr;
    if (ZE_coordref_create(&ref) != 0)
        return 0;
    // Zeros to start with, so that entries the reference does not fill have a fixed value in the
    // key.
    LFLOAT xy[3] = {0, 0, 0}, z[2] = {0, 0}, m[2] = {0, 0};
    const bool read = ZE_shape_get_coordref(m_fetchShape, ref) == 0 &&
                      ZE_coordref_get_xy(ref, &xy[0], &xy[1], &xy[2]) == 0;
    if (read) {
        // A reference without Z or measures tells none.
        ZE_coordref_get_z(ref, &z[0], &z[1]);
        ZE_coordref_get_m(ref, &m[0], &m[1]);
    }
    ZE_coordref_free(ref);
    if (!read)
        return 0;
    key.settings.insert(key.settings.end(), {xy[0], xy[1], xy[2], z[0], z[1], m[0], m[1]});
    return m_table->shapeCache().begin(key);
}

// Gives away the row in hand, then reads the following one ahead. If that read fails, the row
// already taken is still returned, and the error shows only in the cursor's state. Past the end it
// returns null without touching the stream.
IOruRow* CZelCursorImpl::next() {
    TOruRef<IOruFeature> result(m_current.take());
    if (result)
        performQuery();
    return result.take();
}

int CZelCursorImpl::hasMore() {
    return m_current ? 1 : 0;
}

// ---- counting ---------------------------------------------------------------------------

long CZelCursorImpl::countRows(IOruQuery* query, CZelTableImpl* table,
                               CZelWorkspaceImpl* workspace) {
    // There are three ways to count: by a log file on the server, by fetching the rows of the
    // query, and by a plain SQL count when there is no query. A result of -1 means that the count
    // failed; 0 is a real count.
    if (!table || !workspace)
        return -1;
    if (query && workspace->getCountMode() != 1) {
        // Lives only inside this block: its stream is freed before the rows are counted by
        // fetching, should that be needed.
        TOruRef<CZelCursorImpl> prepared(
            new CZelCursorImpl(query, table, workspace, PrepareOnly()));
        // The server's log file takes every row of the attribute query,
        // whatever the spatial constraints: those are counted by fetching.
        if (!prepared || !prepared->m_ready)
            return -1;
        if (prepared->m_filters.empty())
            return prepared->countByLog();
    }
    if (query) {
        // The rows of the query by their ids: every filter and condition of
        // the search applies.
        // One small column per row: the row id, else the first plain
        // field, else the shape.
        COruUString kept = query->getSubFields();
        COruUString counted("#SHAPE#");
        if (!table->getRowIdColumn().isEmpty()) {
            counted = COruUString("#ID#");
        } else if (TOruRef<IOruFieldCollection> fields{table->getFields()}) {
            for (int i = 0; i < fields->getFieldCount(); ++i) {
                TOruRef<IOruField> f(fields->getField(i));
                if (f && f->getType() != IOruField::TYPE_SHAPE &&
                    f->getType() != IOruField::TYPE_BLOB) {
                    counted = f->getName();
                    break;
                }
            }
        }
        // The query belongs to the caller. The cursor reads the subfields while it is constructed
        // and not later, so they are exchanged for just that moment and put back before anything
        // can return.
        query->setSubFields(counted);
        TOruRef<CZelCursorImpl> cursor(new CZelCursorImpl(query, table, workspace, 0, nullptr));
        query->setSubFields(kept);
        if (!cursor || !cursor->isValid())
            return -1;
        long n = 0;
        for (TOruRef<IOruRow> r(cursor->next()); r; r.reset(cursor->next()))
            ++n;
        // A failed fetch ends the loop just as the last row does. The state is asked once more so
        // that a partial count is not returned.
        return cursor->isValid() ? n : -1;
    }
    ZE_CONNECTION connection = workspace->getConnection();
    if (!connection)
        return -1;
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(connection, &stream);
    if (rc != 0) {
        workspace->reportEngineError("ZE_stream_create", rc);
        return -1;
    }
    std::u16string sql = u"select count(*) from " + zelText(table->getName());
    // Names the call in progress, so that the one report at the end can tell which step failed.
    const char* step = "ZE_stream_prepare_sql";
    rc = ZE_stream_prepare_sqlW(stream, sql.c_str());
    if (rc == 0) {
        step = "ZE_stream_execute";
        rc = ZE_stream_execute(stream);
    }
    if (rc == 0) {
        step = "ZE_stream_fetch";
        rc = ZE_stream_fetch(stream);
    }
    long n = -1;
    ZE_COLUMN_DEFW def{};
    if (rc == 0) {
        step = "ZE_stream_describe_column";
        rc = ZE_stream_describe_columnW(stream, 1, &def);
    }
    if (rc == 0) {
        // The count is read by the get call that fits the type the engine described. A floating
        // count is cut to a whole number: 1200.0 gives 1200.
        switch (def.zel_type) {
        case ZE_INT16_TYPE: {
            SHORT v = 0;
            rc = ZE_stream_get_smallint(stream, 1, &v);
            n = v;
            break;
        }
        case ZE_INT32_TYPE: {
            LONG v = 0;
            rc = ZE_stream_get_integer(stream, 1, &v);
            n = v;
            break;
        }
        case ZE_FLOAT32_TYPE: {
            FLOAT v = 0;
            rc = ZE_stream_get_float(stream, 1, &v);
            n = static_cast<long>(v);
            break;
        }
        case ZE_FLOAT64_TYPE: {
            LFLOAT v = 0;
            rc = ZE_stream_get_double(stream, 1, &v);
            n = static_cast<long>(v);
            break;
        }
        default:
            // No engine call has failed in this case, so only this message is written and -1 goes
            // back.
            printMsg(ORU_LEVEL_ERROR, COruUString("Unknown engine type of a count"));
            n = -1;
            break;
        }
        step = "ZE_stream_get";
    }
    if (rc != 0) {
        workspace->reportEngineError(step, rc);
        n = -1;
    }
    // After a fatal error the stream went with its connection and is not freed here.
    if (!isZELErrorFatal(rc))
        ZE_stream_free(stream);
    return n;
}

// Lets the server write the result of the prepared query into a log file and asks for its length,
// so no row is fetched. It is meant for a query without spatial filters, which countRows makes
// sure of.
long CZelCursorImpl::countByLog() {
    ZE_CONNECTION connection = m_workspace->getConnection();
    if (!connection || !m_stream)
        return -1;
    WCHAR name[ZE_LOGFILE_NAME_UNITS + 1] = {0};
    const char* step = "ZE_log_make_name";
    int rc = ZE_log_make_nameW(connection, name);
    // One unit more than the longest name was reserved, so the name is ended even if the engine
    // fills all the others.
    name[ZE_LOGFILE_NAME_UNITS] = 0;
    ZE_LOGINFO info = nullptr;
    ZE_LOG log = -1;
    bool opened = false;
    if (rc == 0) {
        step = "ZE_loginfo_create";
        rc = ZE_loginfo_create(&info);
    }
    if (rc == 0) {
        const COruUString& spatial = m_table->getLayer()->getSpatialColumn();
        rc = ZE_loginfo_set_nameW(info, name);
        if (rc == 0)
            rc = ZE_loginfo_set_target_objectW(info, 2, m_table->getName().getBuffer(),
                                               spatial.getBuffer());
        if (rc == 0)
            rc = ZE_loginfo_set_persistence(info, 0);
    }
    if (rc == 0) {
        step = "ZE_log_open_log";
        rc = ZE_log_open_log(connection, info, 1, &log);
        // Kept apart from rc, which later steps may overwrite: a log that was opened must be
        // closed and deleted even if the query then fails.
        opened = rc == 0;
    }
    if (rc == 0) {
        // The log is attached before the execution, which is the step that fills it.
        step = "ZE_stream_set_logfile";
        rc = ZE_stream_set_logfile(m_stream, log, 1);
    }
    if (rc == 0) {
        step = "ZE_stream_execute";
        rc = ZE_stream_execute(m_stream);
    }
    long count = -1;
    if (rc == 0) {
        step = "ZE_log_count";
        // A negative answer is an error code and not a count, so it is passed on as the status.
        const int n = ZE_log_count(connection, log);
        if (n < 0)
            rc = n;
        else
            count = n;
    }
    if (rc != 0) {
        COruUString sql = m_query->getWhereClause();
        engineFailure(step, rc, rc == -42 ? &sql : nullptr);
    }
    // The log is temporary and is removed after success and failure alike, except when a fatal
    // error has taken the connection that these calls need.
    if (opened && !isZELErrorFatal(rc)) {
        ZE_log_close(connection, log);
        ZE_log_deleteW(connection, name);
    }
    if (info)
        ZE_loginfo_free(info);
    return rc == 0 ? count : -1;
}
