#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "COruUString.h"
#include "IOruField.h"
#include "OruObjectImpl.h"

class CDbfFieldCollection;
class COruNarrowTextConverter;
class COruVariant;
class COruVariantCollection;
class DbfConverter;
class IOruFieldCollection;
class CJoinTablesInfo;
struct OruFieldView;

namespace xb {
struct XbField;
class XbTable;
class XbRelation;
class XbIndex;
struct XbIndexTag;
} // namespace xb

// The attribute side of a shapefile: one .dbf table, possibly joined with
// further .dbf tables of the same directory, filtered by a where clause
// rewritten as an xBase expression, with an output field list chosen by the
// subfields and the two pseudo fields "#SHAPE#" and "#ID#".
//
// Joins run on the xBase layer's in-memory indexes, and a header flag that
// names a missing production index is ignored in memory. The only file ever
// written beside the data is the attribute index ("<name>.aax", one tag per
// field of the table) when a table is opened with the attribute-index flag:
// it is opened, or made when missing or older than the table, and where
// clauses that compare fields with constants walk only the records it names
// (every row still passes the whole clause). A table that cannot make or
// open its index works without it.
//
// One thread at a time uses a table. Opens and closes are serialised by the
// library's lock; walking, positioning and reading are not, so tables (of the
// same file or of different ones) are read on many threads at once.
class CDbfTable : public COruAllocated {
  public:
    // Error codes.
    enum {
        DBF_OK = 0,
        DBF_NOTOPEN = -1,
        DBF_CHANGED = -2,
        DBF_OPENFAIL = -100,
        DBF_EXCLUSIVEOPENFAIL = -101,
        DBF_ADDINDEXFAIL = -102,
        DBF_CREATEINDEXFAIL = -103,
        DBF_FIELDNOTFOUND = -104,
        DBF_INVALIDSQL = -105,
        DBF_VALIDATIONFAILED = -106,
        DBF_INCORRECTJOINEXPR = -107,
    };
    // Navigation results besides 0 and the xBase layer's negative codes.
    enum { DBF_END = 3 };

    CDbfTable();
    // With qualifiedNames every field is named by its table's alias, a dot
    // and the field name, and no pseudo fields are added.
    explicit CDbfTable(bool qualifiedNames);
    ~CDbfTable();
    CDbfTable(const CDbfTable&) = delete;
    CDbfTable& operator=(const CDbfTable&) = delete;

    // The code page of the table's text (the .cpg line or the workspace
    // setting); a language driver id in the .dbf header overrides it. 1.
    int setCodePage(const COruUString& codePage);

    // Opens `name`.dbf of `directory`. 0 or an error code when the table was
    // opened (getError tells the same), else -1. `name` and every joined
    // table must be a plain name inside the directory.
    int open(const COruUString& directory, const COruUString& name, const COruUString& joinTables,
             const COruUString& subfields, const COruUString& where,
             const COruUString& joinExpression, bool checkChanges, bool useAttributeIndex);
    void close();

    // 0 on a record that passes the filter, 3 at the end (also when the
    // table is not open, failed to open or has changed), or a negative code
    // of the xBase layer.
    int top();
    int skip();
    // Positions on record `recordNumber` (from 1) without the filter test;
    // joined tables follow. 0, 3 past the end or when the table is not open
    // or has changed, or a negative code.
    int go(long recordNumber);

    long getRecNo() const { return m_nRecNo; }
    // The master table's record count (0 before open).
    long getRecordCount() const;
    // Walks and reads stop after `count` records of the master table (a
    // header claiming more records than the shapefile has).
    void limitRecords(long count);
    // The output fields with a reference added; null before open.
    IOruFieldCollection* getFields();
    int getShapeFieldIndex() const { return m_nShapeIndex; }
    int getIdFieldIndex() const { return m_nIdIndex; }
    int getTotalFieldCount() const { return m_nTotalFields; }
    bool isPlainTable() const { return m_bPlain; }
    int getError() const { return m_nError; }
    void getErrorText(COruUString& text) const { text = m_errorText; }
    // The settled code page of the open table (empty: the default).
    const std::string& getCodePageName() const { return m_codePageNarrow; }

    // Reads the current record into `values` (slots in output field order;
    // missing value objects are created). False when nothing was read.
    bool readValues(COruVariantCollection* values);

    // Records read again later, without value objects: the bytes of the
    // current record copied into `out`, for a table without joined tables
    // (false when there is no record, the table has joins or has changed).
    bool copyRecord(std::vector<char>& out);
    // The output fields of such a copy (`size` bytes, the record numbered
    // `recordNumber`): `count` views in output field order, each telling
    // the value readValues would have made (the shape's: none).
    void viewFields(const char* record, std::size_t size, long recordNumber, OruFieldView* views,
                    int count) const;
    // Output field `index` of such a copy as readValues sets it. False for
    // no such field.
    bool readRecordValue(const char* record, std::size_t size, long recordNumber, int index,
                         COruVariant& value) const;
    // Whether the table's text converter reads ASCII bytes as themselves.
    bool readsAsciiAsItself() const;

    // True for a table name that stays inside its directory: not empty, no
    // '/', '\\' or "..", no zero character.
    static bool isSafeTableName(const COruUString& name);
    // The repair of a production-index flag whose index is missing, done in
    // memory only: the xBase layer opens a table whatever the flag says, so
    // nothing is written. False when the .dbf cannot be opened and read.
    static bool clearProductionIndexFlag(const COruUString& dbfPath);
    // The output type of a dBASE field.
    static IOruField::Type dbfFieldType(char type, int length, int decimals);

    // Installs the where clause (empty: none). 0 or -105.
    int setFilter(const COruUString& where);
    // Relates the joins whose TO table is `masterName` to `master`,
    // recursively. 0 or an error code.
    int setupJoins(const COruUString& masterName, xb::XbTable* master,
                   const CJoinTablesInfo& joins);
    // Makes sure the joined table opens and has the join field; no index file
    // is written (joins use in-memory indexes). 0 or an error code.
    int ensureJoinIndex(const COruUString& tableName, const COruUString& fieldName);

    // True while the table has its attribute index open.
    bool hasAttributeIndex() const { return m_attributeIndex != nullptr; }
    // True when the last top() walked only the records the attribute index
    // named for the where clause.
    bool usedAttributeIndex() const;

  private:
    struct OutField {
        int table; // in relation order
        int field;
        IOruField::Type type;
        int decimals;
        int position; // from 1 among all fields of all tables
    };

    bool hasChanged();
    // Sets `value` to the output field `out` of the bytes `data` of its
    // dBASE field.
    void readField(const OutField& out, const xb::XbField& field, const char* data,
                   COruVariant& value) const;
    void settleCodePage(xb::XbTable& master, const COruUString& path);
    void buildFieldList(const COruUString& subfields);
    int fail(int code, const char* key, const COruUString& first,
             const COruUString* second = nullptr);
    bool tablePath(const COruUString& name, COruUString& path, std::string& native,
                   bool probe = true) const;
    xb::XbTable* openTable(const COruUString& name, COruUString& path);
    void openAttributeIndex();
    // Makes the attribute index of the master table and opens it. 0 or a
    // code of the xBase layer.
    int createAttributeIndex();

    COruUString m_directory;
    COruUString m_name;
    COruUString m_path; // of the master .dbf
    std::string m_nativePath;
    std::vector<std::unique_ptr<xb::XbTable>> m_tables; // master first
    std::unique_ptr<xb::XbRelation> m_relation;
    std::unique_ptr<xb::XbIndex> m_attributeIndex;
    std::vector<xb::XbIndexTag> m_attributeIndexTags;
    std::string m_attributeIndexPath; // native
    CDbfFieldCollection* m_pFields = nullptr;
    int m_nTotalFields = 0;
    int m_nShapeIndex = -1;
    int m_nIdIndex = -1;
    bool m_bPlain = true;
    bool m_bBrokenFilter = false;
    bool m_bQualifiedNames = false;
    COruUString m_codePage;
    std::string m_codePageNarrow;
    std::vector<OutField> m_outFields;
    // The output fields' places in a record copy, for viewFields (made on
    // its first call), and the record length they need.
    struct ViewField {
        uint32_t offset; // from the record's start (its deletion flag)
        uint32_t length;
        int decimals;
        IOruField::Type type;
        const xb::XbField* field;
        bool asciiSelf;
    };
    mutable std::vector<ViewField> m_viewFields;
    mutable std::size_t m_viewEnd = 0;
    int64_t m_changeStamp = 0;
    int64_t m_changeSize = 0;
    int m_nError = DBF_OK;
    COruUString m_errorText;
    long m_nRecNo = 0;
    bool m_bCheckChanges = false;
    bool m_bAttributeIndex = false;
    // Text values are handed out narrow with this converter of the table's
    // code page, and converted only when read.
    COruNarrowTextConverter* m_pTextConverter = nullptr;
    // The table's own converter of its code page, current on the calling
    // thread while the table opens, walks or filters: tables on different
    // threads need no common lock to convert.
    std::unique_ptr<DbfConverter> m_converter;
};
