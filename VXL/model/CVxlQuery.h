#pragma once

#include <cstdint>

#include "COruUString.h"
#include "CVxlObject.h"

class CVxlBuffer;
class CVxlCoordSys;
class CVxlSpatialQuery;
class IOruQuery;

// An attribute query of a request or of a layer (QUERY): where clause,
// subfields, joins, order, search order, filter operator, accuracy, feature
// limit, densify tolerances, feature and filter coordinate systems and a
// buffer. Components combine query nodes (merge) and turn them into the
// data-object query with which a feature class is searched (getOruQuery).
class CVxlQuery : public CVxlObject {
  public:
    // An empty query: subfields "#ALL#", feature limit -1, accuracy 0, both
    // densify tolerances -1. A map-units code of 0 is taken as 1.
    explicit CVxlQuery(int mapUnits);
    ~CVxlQuery() override;

    // Reads a QUERY or SPATIALQUERY element (its query part). Always true
    // for a query element; false only when `element` is no query at all.
    bool read(IVxlObject* element) override;
    // Appends the QUERY element text (readable again by the request parser).
    void toString(COruUString& out) override;

    // Added operations, in this order.
    // This node as a spatial query with a reference added, or null.
    virtual CVxlSpatialQuery* castToSpatialQuery();
    // Appends the short QUERY description of the service information; true.
    virtual bool getFSInfo(COruUString& out);
    // A new data-object query from the current settings (one reference for
    // the caller), or null when none can be made.
    virtual IOruQuery* getOruQuery();
    // Densifies the spatial filters' geometries; nothing for an attribute query.
    virtual void densifyFilters();
    // Combines `other` into this query so that both restrictions hold.
    // True when merged (or `other` is null). False when refused because a
    // where clause or join condition is not one balanced expression (such a
    // clause could escape the condition it is joined to): the query is then
    // unchanged.
    virtual bool merge(CVxlQuery* other);

    // Copies the node's settings into a data-object query: accuracy, join
    // tables, join expression, densify tolerance, search order and the two
    // coordinate systems.
    void setQuery(IOruQuery* query);

    // Nodes with a reference added, or null.
    CVxlCoordSys* getFeatureCoordSys();
    CVxlCoordSys* getFilterCoordSys();
    CVxlBuffer* getBuffer();

    double getAccuracy() const { return m_accuracy; }
    const COruUString& getJoinTables() const { return m_joinTables; }
    const COruUString& getJoinExpression() const { return m_joinExpression; }
    // The where clause with the XML entities replaced by their characters.
    const COruUString& getWhereClause() const { return m_whereClause; }
    const COruUString& getOrderBy() const { return m_orderBy; }
    const COruUString& getSubFields() const { return m_subFields; }
    const COruUString& getSearchOrder() const { return m_searchOrder; }
    const COruUString& getFilterOperator() const { return m_filterOperator; }
    // -1: no limit.
    int getFeatureLimit() const { return m_featureLimit; }
    double getFilterDensifyTolerance() const { return m_filterDensifyTolerance; }
    double getDensifyTolerance() const { return m_densifyTolerance; }

    void setJoinTables(const COruUString& text) { m_joinTables = text; }
    void setJoinExpression(const COruUString& text) { m_joinExpression = text; }
    void setSubFields(const COruUString& text) { m_subFields = text; }
    void setOrderBy(const COruUString& text) { m_orderBy = text; }
    // Where text = `text`; where clause = `text` with the entities replaced.
    void setWhereClause(const COruUString& text);
    void setFeatureLimit(int limit) { m_featureLimit = limit; }
    // Release the old node and hold the new one (null allowed).
    void setFeatureCoordSys(CVxlCoordSys* coordSys);
    void setFilterCoordSys(CVxlCoordSys* coordSys);
    void setFilterDensifyTolerance(double tolerance) { m_filterDensifyTolerance = tolerance; }
    void setDensifyTolerance(double tolerance) { m_densifyTolerance = tolerance; }

  protected:
    // The query part of the reading, shared with the spatial query.
    bool readQuery(IVxlObject* element);
    // Everything read back to the empty query's values.
    void clearRead();
    // The coordinate-system and buffer lines of the written forms.
    // Opens the element `tag` with its where, join and subfield attributes.
    void appendHead(COruUString& out, const char16_t* tag);
    void appendChildren(COruUString& out, bool withCoordSys);

    COruUString m_joinTables;
    COruUString m_joinExpression;
    COruUString m_whereText;
    COruUString m_whereClause;
    COruUString m_subFields;
    COruUString m_searchOrder;
    COruUString m_filterOperator;
    COruUString m_orderBy;
    double m_accuracy = 0.0;
    int32_t m_featureLimit = -1;
    CVxlCoordSys* m_featureCoordSys = nullptr;
    CVxlCoordSys* m_filterCoordSys = nullptr;
    CVxlBuffer* m_buffer = nullptr;
    double m_filterDensifyTolerance = -1.0;
    double m_densifyTolerance = -1.0;
    int32_t m_mapUnits = 1;
    // The map units given to the constructor (a filter coordinate system
    // read may replace the current ones).
    int32_t m_givenMapUnits = 1;
};
