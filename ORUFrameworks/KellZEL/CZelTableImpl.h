#pragma once

#include "COruString.h"
#include "COruUString.h"
#include "CZelShapeCache.h"
#include "IOruTable.h"
#include "OruObjectImpl.h"
#include "zelerrors.h"

class CZelLayerImpl;
class CZelWorkspaceImpl;
class IOruCoordSys;
class IOruFieldCollection;

// The table of an engine layer (interface ids 4, 42): its fields, its
// row-id column, the fields of the join tables of the last search, its
// record count and its searches.
class CZelTableImpl : public TOruObject<IOruTable, ORU_IID_DATASET, ORU_IID_TABLE>,
                      public COruAllocated {
  public:
    CZelTableImpl(CZelLayerImpl* layer, const COruUString& table, CZelWorkspaceImpl* workspace);
    ~CZelTableImpl() override;
    CZelTableImpl(const CZelTableImpl&) = delete;
    CZelTableImpl& operator=(const CZelTableImpl&) = delete;

    void addDataListener(IOruDataListener*) override {}
    void removeDataListener(IOruDataListener*) override {}
    const COruUString& getName() const override { return m_name; }
    IOruCursor* search(IOruQuery* query) override;
    IOruField* getField(int i) override;
    int getFieldCount() override;
    IOruFieldCollection* getFields() override;
    IOruField* getField(const COruUString& name) override;
    IOruRow* getRecord(unsigned long recordNumber, const COruUString& subFields) override;
    int getRecCount(IOruQuery* query) override;

    // A cursor over the query's rows whose shapes are of `type` (0: all),
    // delivered in `coordSys`'s frame when it is given (else the layer's);
    // an empty cursor when a join table cannot be described; null for a
    // null query.
    IOruCursor* search2(IOruQuery* query, int type, IOruCoordSys* coordSys);
    IOruFieldCollection* getJoinTablesFields();
    IOruField* getJoinTableField(const COruUString& name);
    const COruUString& getShapeColumn() const;
    const COruUString& getRowIdColumn() const { return m_rowIdColumn; }
    CZelLayerImpl* getLayer() const { return m_layer; }
    CZelWorkspaceImpl* getWorkspace() const { return m_workspace; }
    // The finished shapes of the table's features, kept from search to
    // search.
    CZelShapeCache& shapeCache() { return m_shapeCache; }

    // The fields of any engine table: every column but BLOBs (and the shape
    // column when `omit`), registered row-id columns shown as the row-id
    // field; with the shape column and not `omit`, the row-id field and the
    // area and length fields after the columns. Null on failure.
    static IOruFieldCollection* getFieldCollection(CZelWorkspaceImpl* workspace,
                                                   const COruUString& table,
                                                   const COruUString& rowid, int omit);

  private:
    bool developFields();
    bool developJTFields(const COruUString& tables);

    IOruFieldCollection* m_fields = nullptr;
    COruUString m_name;
    CZelWorkspaceImpl* m_workspace;
    CZelLayerImpl* m_layer;
    IOruFieldCollection* m_joinFields = nullptr;
    COruUString m_rowIdColumn;
    CZelShapeCache m_shapeCache;
};

// The row-id column of a table (qualified with the table's name unless
// `coverage`): the registered one, else the feature-id attribute of its
// shape column. 0 when found, else the engine status (-10 without a
// connection).
long getRowIDColumnName(const COruUString& table, ZE_CONNECTION connection, COruUString& rowid,
                        int coverage);
