/*
 * Reads a .dbf table, alone or joined to others, and turns its records into typed values. open
 * settles the code page, relates the joined tables, builds the output field list and sets the
 * filter, in that order; top, skip and go then move the relation, and readValues reads the record
 * it stands on. copyRecord hands out raw bytes that viewFields and readRecordValue decode without
 * moving the table. A failure kept in m_nError stops moving and reading until the next open. Steps
 * that convert names, filters or keys run under the table's own converter.
 */
#include "CDbfTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include "CDbfFieldCollection.h"
#include "CJoinTablesInfo.h"
#include "COruDate.h"
#include "COruFieldImpl.h"
#include "COruNarrowTextConverter.h"
#include "COruUStringArray.h"
#include "COruVariant.h"
#include "IOruDeferredValues.h"
#include "OruMutex.h"
#include "XbIndex.h"
#include "XbRelation.h"
#include "XbTable.h"
#include "dbfcodepage.h"
#include "dbfwhere.h"
#include "efile.h"
#include "kellfilertns.h"
#include "kellutil.h"

namespace {

const char* const kBundle = "kelldbf";

bool equalsIgnoreCase(const icu::UnicodeString& a, const icu::UnicodeString& b) {
    return a.caseCompare(b, U_FOLD_CASE_DEFAULT) == 0;
}

// Change time (ns) and size of a file; false when it cannot be read.
bool fileStamp(const std::string& native, int64_t& time, int64_t& size) {
    struct stat st;
    if (::stat(native.c_str(), &st) != 0)
        return false;
    // Seconds and nanoseconds are joined into one number, so 5 s and 7 ns give 5000000007 and two
    // changes within the same second still differ.
    time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    size = static_cast<int64_t>(st.st_size);
    return true;
}

// Probes the current converter with four plain letters. settleCodePage calls it after each attempt
// to learn whether the page it has just set can convert at all.
bool convertsTemp() {
    icu::UnicodeString u;
    return dbfToUnicode("temp", 4, u) && !u.isEmpty();
}

// The narrow form of a name in the current code page ("" when it does not
// convert).
std::string narrow(const icu::UnicodeString& s) {
    std::string out;
    if (!dbfFromUnicode(s, out))
        out.clear();
    return out;
}

COruUString wide(const std::string& s) {
    icu::UnicodeString u;
    dbfToUnicode(s.data(), s.size(), u);
    return COruUString(u);
}

// The value object of a slot (the collection's, no reference added),
// created when missing; null when it cannot be made or set.
COruVariant* slot(COruVariantCollection* values, long index) {
    if (COruVariant* v = values->peek(index))
        return v;
    TOruRef<COruVariant> v(new COruVariant());
    if (!v || !values->set(index, v.get()))
        return nullptr;
    return v.get(); // the collection holds it now
}

// The month must already be known to be 1 to 12, as it indexes the table; readField checks that
// first. 2000 is a leap year by the 400 rule, while 1900 is not.
int daysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Reads exactly n digits, so it serves the four-digit year too: "2024" gives 2024. A blank or any
// other character gives -1, which no real date part can be.
int twoDigits(const char* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// The length of a text field's bytes without their trailing blanks and
// zeros. Wide text fields are mostly padding: eight bytes of blanks (or of
// zeros) at a time, then byte by byte.
int32_t textLength(const char* data, std::size_t n) {
    // For "ABC" and 17 blanks, n goes from 20 to 12 to 4 by words, and the byte loop takes it to
    // 3. A word that mixes blanks and zeros matches neither pattern and is left to the byte loop,
    // so the result is the same. The copy through memcpy avoids an unaligned read.
    while (n >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, data + n - 8, sizeof word);
        if (word != 0x2020202020202020ull && word != 0)
            break;
        n -= 8;
    }
    while (n > 0 && (data[n - 1] == ' ' || data[n - 1] == '\0'))
        --n;
    return static_cast<int32_t>(n);
}

// A logical field's value: 1, 0, or -1 for none.
int logicalValue(const xb::XbField& field, const char* data) {
    // A field of length 0 reads as a blank, so its data is not touched.
    const char c = field.length > 0 ? data[0] : ' ';
    if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
        return 1;
    if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
        return 0;
    return -1;
}

} // namespace

CDbfTable::CDbfTable() : m_converter(new DbfConverter()) {}

// With qualified names, buildFieldList puts the alias before the main table's fields too, and
// leaves out #SHAPE# and #ID#.
CDbfTable::CDbfTable(bool qualifiedNames)
    : m_bQualifiedNames(qualifiedNames), m_converter(new DbfConverter()) {}

CDbfTable::~CDbfTable() {
    close();
}

// The name is only stored here. settleCodePage uses it at the next open, and a code page named by
// the table's own language driver takes precedence over it.
int CDbfTable::setCodePage(const COruUString& codePage) {
    m_codePage = codePage;
    return 1;
}

// A name must be a single entry of the table directory, so separators, zero characters and any
// ".." are refused; "roads" passes, while "../roads" and "a..b" do not.
bool CDbfTable::isSafeTableName(const COruUString& name) {
    if (name.isEmpty())
        return false;
    for (int32_t i = 0; i < name.length(); ++i) {
        const UChar c = name.charAt(i);
        if (c == u'/' || c == u'\\' || c == 0)
            return false;
    }
    return name.indexOf(u"..") < 0;
}

// The result says only that the file can be opened and yields its 32 header bytes. open and
// ensureJoinIndex use it to tell a file with no readable header from other failures.
bool CDbfTable::clearProductionIndexFlag(const COruUString& dbfPath) {
    EFile file(dbfPath);
    if (!file.Open(1, 0, 1, 1, 0))
        return false;
    unsigned char header[32];
    const bool ok = file.Read(header, sizeof header) == sizeof header;
    file.Close();
    // Bit 0 of byte 28 names a production index. The xBase layer opens the
    // table whether or not that index exists, so the flag needs no repair on
    // disk (the directory may well be read-only).
    return ok;
}

IOruField::Type CDbfTable::dbfFieldType(char type, int length, int decimals) {
    switch (type) {
    case 'C':
        return IOruField::TYPE_TEXT;
    case 'D':
        return IOruField::TYPE_DATE;
    case 'L':
        return IOruField::TYPE_LOGICAL;
    case 'N':
        // Nine digits at most give 999999999, which fits a 32-bit integer. Ten digits could reach
        // 9999999999, so an N field of width 10 without decimals becomes a double.
        return (decimals == 0 && length < 10) ? IOruField::TYPE_INTEGER : IOruField::TYPE_DOUBLE;
    case 'F':
        return IOruField::TYPE_DOUBLE;
    default:
        return IOruField::TYPE_OTHER;
    }
}

// Records, logs and returns the code, so a caller can return the result directly. The code stays
// in m_nError, where it makes top, skip, go and readValues refuse. If the bundle has no text, the
// key itself becomes the error text.
int CDbfTable::fail(int code, const char* key, const COruUString& first,
                    const COruUString* second) {
    Formattable a(first);
    Formattable b(second ? static_cast<const icu::UnicodeString&>(*second) : icu::UnicodeString());
    if (!getMsg(m_errorText, kBundle, key, &a, second ? &b : nullptr))
        m_errorText = key;
    printMsg(ORU_LEVEL_ERROR, kBundle, key, &a, second ? &b : nullptr);
    m_nError = code;
    return code;
}

// The .dbf of a table: "<name>.dbf" in the directory, or the one entry whose
// name equals it ignoring case (join expressions are upper-cased, files
// rarely are).
// Without `probe` the exact name is given as it stands (the caller's open
// tells whether it is there).
bool CDbfTable::tablePath(const COruUString& name, COruUString& path, std::string& native,
                          bool probe) const {
    path = m_directory;
    COruUString file(name);
    file.append(u".dbf");
    path.addFile(file);
    char buf[ORU_FS_PATH_MAX];
    if (veloru_getFileSystemPath(path, buf) != 0)
        return false;
    native = buf;
    if (!probe)
        return true;
    struct stat st;
    // The exact name wins when it exists; the directory is read only when it does not.
    if (::stat(native.c_str(), &st) == 0)
        return true;
    char dirBuf[ORU_FS_PATH_MAX];
    if (veloru_getFileSystemPath(m_directory, dirBuf) != 0)
        return false;
    DIR* dir = ::opendir(dirBuf[0] ? dirBuf : ".");
    if (!dir)
        return true; // the open reports it
    std::vector<std::string> found;
    while (const dirent* e = ::readdir(dir)) {
        COruUString entry;
        veloru_setFileSystemPath(entry, e->d_name);
        if (equalsIgnoreCase(entry, file))
            found.push_back(e->d_name);
    }
    ::closedir(dir);
    // Without a match, path and native keep the exact name, so the caller's open fails on that
    // name and reports it.
    if (found.empty())
        return true;
    // readdir gives no fixed order. Sorting makes the choice repeatable when several names differ
    // only in case: of "Roads.dbf" and "ROADS.dbf", the second comes first by its bytes.
    std::sort(found.begin(), found.end());
    std::string dirText = dirBuf;
    // An empty directory gets no slash, as "/roads.dbf" would point at the root instead of the
    // current directory.
    if (!dirText.empty() && dirText.back() != '/')
        dirText += '/';
    native = dirText + found.front();
    COruUString entry;
    veloru_setFileSystemPath(entry, found.front().c_str());
    path = m_directory;
    path.addFile(entry);
    return true;
}

// Works on whichever converter is current, so the caller must have entered the table's scope. The
// name is tried as given, then normalized, then in the forms the converter layer knows; each
// attempt is tested before the next one is made.
void CDbfTable::settleCodePage(xb::XbTable& master, const COruUString& path) {
    COruUString name = m_codePage;
    const COruUString fromLdid = codePageFromLdid(master.languageDriver());
    if (!fromLdid.isEmpty())
        name = fromLdid;
    std::string text = COruUString(name).toUTF8();
    setDbfConverter(text.empty() ? nullptr : text.c_str());
    // An empty name selects the default page. If that page converts, no further form is tried.
    if (!convertsTemp()) {
        text = COruUString(normalizeCodePage(name)).toUTF8();
        setDbfConverter(text.empty() ? nullptr : text.c_str());
        // "1252" becomes "cp1252" and "88591" becomes "ISO-8859-1". The bare "8859" has no part
        // number and takes the "cp" form.
        if (!convertsTemp() && !text.empty()) {
            // The converter layer knows most pages by "cp" and their number,
            // the ISO 8859 parts by their full names ("885910" is part 10).
            const std::string cp = text.size() > 4 && text.compare(0, 4, "8859") == 0
                                       ? "ISO-8859-" + text.substr(4)
                                       : "cp" + text;
            setDbfConverter(cp.c_str());
            // The text follows the form that worked, so that the name kept at the end matches the
            // converter actually set.
            if (convertsTemp())
                text = cp;
        }
    }
    // Conversion alone is not enough: the page must also read the table's plain bytes as ASCII. A
    // page that fails this gets a warning, a page that cannot convert at all gets an error, and
    // both end in the default page.
    if (convertsTemp() && !dbfConverterFitsTables()) {
        // UTF-16, UTF-32, BOCU-1, EBCDIC and other pages in which the
        // table's own bytes (field names, blanks, digits) are no ASCII:
        // the header would be read as garbage.
        Formattable a(COruUString(text.c_str())), b(path);
        printMsg(ORU_LEVEL_WARNING, kBundle, "msgCODEPAGENOTFORTABLES", &a, &b);
        text.clear();
        setDbfConverter(nullptr);
    } else if (!convertsTemp()) {
        Formattable a(COruUString(text.c_str())), b(path);
        printMsg(ORU_LEVEL_ERROR, kBundle, "msgINVALIDCODEPAGE", &a, &b);
        // Text is read in the default code page rather than not at all.
        text.clear();
        setDbfConverter(nullptr);
    }
    // Empty here means that the default page is in use.
    m_codePageNarrow = text;
}

// The returned pointer is borrowed: m_tables owns the table until close, and growth of the vector
// moves only the owning pointers, not the tables. On failure path still names the file that was
// tried, for the caller's message.
xb::XbTable* CDbfTable::openTable(const COruUString& name, COruUString& path) {
    std::string native;
    if (!tablePath(name, path, native))
        return nullptr;
    auto table = std::make_unique<xb::XbTable>();
    COruUString alias(name);
    // The root locale keeps the result independent of the user's language; under Turkish rules an
    // "i" would not become "I".
    alias.toUpper(icu::Locale::getRoot());
    if (table->open(native, narrow(alias)) != xb::XB_OK)
        return nullptr;
    m_tables.push_back(std::move(table));
    return m_tables.back().get();
}

int CDbfTable::open(const COruUString& directory, const COruUString& name,
                    const COruUString& joinTables, const COruUString& subfields,
                    const COruUString& where, const COruUString& joinExpression, bool checkChanges,
                    bool useAttributeIndex) {
    // Whatever an earlier open left is dropped first, so one object can be opened repeatedly.
    close();
    m_bCheckChanges = checkChanges;
    m_bAttributeIndex = useAttributeIndex;
    m_directory = directory;
    m_name = name;
    m_nError = DBF_OK;
    m_errorText.remove();
    m_nTotalFields = 0;
    m_bPlain = where.isEmpty() && joinTables.isEmpty();

    // setFilter and ensureJoinIndex lock this mutex again while it is held here, so it has to
    // allow the same thread to take it more than once.
    OruMutexLock lock(g_DbfMutex);
    installDbfTextHooks();
    // The code page is settled on the table's own converter.
    DbfConverterScope scope(*m_converter);

    if (!isSafeTableName(name)) {
        fail(DBF_NOTOPEN, "msgOPENFAIL", name);
        return DBF_NOTOPEN;
    }
    // The exact name is opened first; only when that fails is the
    // directory asked for the name in another case.
    if (!tablePath(name, m_path, m_nativePath, false)) {
        fail(DBF_NOTOPEN, "msgOPENFAIL", name);
        return DBF_NOTOPEN;
    }
    // A table the xBase layer opens has its 32 header bytes, which is all
    // the header check asks: it is made (with its own open and read) only to
    // tell why an open failed.
    auto master = std::make_unique<xb::XbTable>();
    int opened = master->open(m_nativePath);
    if (opened != xb::XB_OK) {
        const std::string exact = m_nativePath;
        if (!tablePath(name, m_path, m_nativePath)) {
            fail(DBF_NOTOPEN, "msgOPENFAIL", name);
            return DBF_NOTOPEN;
        }
        // A second attempt makes sense only if the directory search found a different name.
        if (m_nativePath != exact)
            opened = master->open(m_nativePath);
    }
    if (opened != xb::XB_OK) {
        // Both branches return DBF_NOTOPEN; m_nError and the error text tell an unreadable header
        // from a table that would not open.
        if (!clearProductionIndexFlag(m_path)) {
            fail(DBF_VALIDATIONFAILED, "msgVALIDATIONFAILED", m_path);
            return DBF_NOTOPEN;
        }
        fail(DBF_NOTOPEN, "msgOPENFAIL", m_path);
        return DBF_NOTOPEN;
    }
    m_tables.push_back(std::move(master));
    xb::XbTable* table = m_tables.front().get();

    // Comes before the alias, the joins and the field list, since those convert names and would
    // otherwise use a converter that is not yet set.
    settleCodePage(*table, m_path);
    m_pTextConverter = makeDbfTextConverter();
    COruUString alias(name);
    alias.toUpper(icu::Locale::getRoot());
    table->setAlias(narrow(alias));
    m_relation = std::make_unique<xb::XbRelation>(table);
    m_relation->setSkipUnmatched(true);
    // The two extra are #SHAPE# and #ID#: a table of 5 fields counts 7 here, and each joined table
    // adds its own fields later.
    m_nTotalFields = table->fieldCount() + 2;

    // The result of setupJoins is not looked at here because fail has already stored it:
    // buildFieldList then returns at once, the filter is passed over, and the code is returned at
    // the end.
    if (!joinExpression.isEmpty()) {
        TOruRef<CJoinTablesInfo> joins(new CJoinTablesInfo());
        if (!joins || !joins->parse(joinExpression))
            fail(DBF_INCORRECTJOINEXPR, "msgINCORRECTJOINEXPR", joinExpression);
        else
            setupJoins(alias, table, *joins.get());
    }

    buildFieldList(subfields);
    if (m_nError == DBF_OK)
        setFilter(where);

    if ((checkChanges || useAttributeIndex) &&
        !fileStamp(m_nativePath, m_changeStamp, m_changeSize)) {
        // If the file cannot be examined now, the time noted by the table layer stands in. A size
        // of -1 tells hasChanged to compare the time alone.
        m_changeStamp = table->openedChangeTime();
        m_changeSize = -1;
    }
    // Trouble with the index is logged but not put into m_nError, so the table stays usable
    // without it.
    if (useAttributeIndex)
        openAttributeIndex();

    return m_nError;
}

// The index lies beside the table under the same name with the ending ".aax". A current one is
// opened, a stale one is replaced, a missing one is created, and one that fails to open for
// another reason is left on disk with a warning.
void CDbfTable::openAttributeIndex() {
    COruUString path = m_directory;
    COruUString file(m_name);
    file.append(u".aax");
    path.addFile(file);
    Formattable a(path);
    char buf[ORU_FS_PATH_MAX];
    if (!m_relation || veloru_getFileSystemPath(path, buf) != 0) {
        printMsg(ORU_LEVEL_WARNING, kBundle, "msgCANNOTOPENATTRINDEX", &a);
        return;
    }
    m_attributeIndexPath = buf;
    // Text keys are made and compared in the table's code page.
    DbfConverterScope scope(*m_converter);
    struct stat st;
    if (::stat(m_attributeIndexPath.c_str(), &st) == 0) {
        auto index = std::make_unique<xb::XbIndex>();
        // The name of the text order is passed along on opening as on creating, because the order
        // of text keys depends on the code page.
        const int rc = index->open(m_attributeIndexPath, *m_tables.front(), dbfTextOrderName());
        if (rc == xb::XB_OK) {
            m_attributeIndex = std::move(index);
        } else if (rc == xb::XB_INDEX_STALE) {
            // Made for an older state of the table (or another one).
            ::unlink(m_attributeIndexPath.c_str());
            printMsg(ORU_LEVEL_INFO1, kBundle, "msgRECREATEATTRINDEX", &a);
            if (createAttributeIndex() != 0)
                printMsg(ORU_LEVEL_WARNING, kBundle, "msgCANNOTCREATEATTRINDEX", &a);
        } else {
            printMsg(ORU_LEVEL_WARNING, kBundle, "msgCANNOTOPENATTRINDEX", &a);
        }
    } else {
        printMsg(ORU_LEVEL_INFO1, kBundle, "msgCREATEATTRINDEX", &a);
        if (createAttributeIndex() != 0)
            printMsg(ORU_LEVEL_WARNING, kBundle, "msgCANNOTCREATEATTRINDEX", &a);
    }
    // The relation borrows the index, which m_attributeIndex keeps alive; the pointer is null when
    // none could be opened or made.
    m_relation->setKeyLookup(m_attributeIndex.get());
}

bool CDbfTable::usedAttributeIndex() const {
    return m_relation && m_attributeIndex && m_relation->usedKeyLookup();
}

int CDbfTable::createAttributeIndex() {
    // The earlier index object is let go before its file is written anew.
    m_attributeIndex.reset();
    if (m_tables.empty() || m_attributeIndexPath.empty())
        return xb::XB_ERR_ARGS;
    xb::XbTable& master = *m_tables.front();
    // One ascending tag per field, named as the field and keyed by it.
    m_attributeIndexTags.clear();
    for (const xb::XbField& f : master.fields())
        m_attributeIndexTags.push_back({f.name, f.name});
    const std::string order = dbfTextOrderName();
    int rc = xb::XbIndex::create(m_attributeIndexPath, master, m_attributeIndexTags, order);
    if (rc != xb::XB_OK)
        return rc;
    auto index = std::make_unique<xb::XbIndex>();
    // The new file is opened at once for use. If it already counts as stale, that is reported as
    // an index error, because making it again would not be a remedy.
    rc = index->open(m_attributeIndexPath, master, order);
    if (rc != xb::XB_OK)
        return rc == xb::XB_INDEX_STALE ? xb::XB_ERR_INDEX : rc;
    m_attributeIndex = std::move(index);
    return 0;
}

void CDbfTable::close() {
    OruMutexLock lock(g_DbfMutex);
    // The relation goes first because it holds plain pointers to the index and the tables; only
    // then may their owners be emptied. The cached view fields must go as well, as they point into
    // a table's field descriptions.
    m_relation.reset();
    m_attributeIndex.reset();
    m_attributeIndexTags.clear();
    m_attributeIndexPath.clear();
    m_tables.clear();
    oruRelease(m_pFields);
    m_outFields.clear();
    m_viewFields.clear();
    m_viewEnd = 0;
    m_nShapeIndex = m_nIdIndex = -1;
    m_bBrokenFilter = false;
    m_nRecNo = 0;
    m_codePageNarrow.clear();
    oruRelease(m_pTextConverter);
    m_converter->clear();
}

IOruFieldCollection* CDbfTable::getFields() {
    return oruWithRef(m_pFields);
}

// Works down the join tree, depth first. With B joined to A and C joined to B, the call for A
// relates B, then calls itself for B, which relates C. Joins to other tables are passed over here,
// and the first failure ends the whole walk.
int CDbfTable::setupJoins(const COruUString& masterName, xb::XbTable* master,
                          const CJoinTablesInfo& joins) {
    for (int i = 0; i < joins.getCount(); ++i) {
        const CJoinTablesInfo::Join* join = joins.getJoin(i);
        if (!equalsIgnoreCase(join->toTable, masterName))
            continue;
        // The table and its field are checked before openTable, so that each kind of failure gets
        // its own code and nothing is added to m_tables for a join that cannot work.
        int rc = ensureJoinIndex(join->fromTable, join->fromField);
        if (rc != DBF_OK)
            return rc;
        // A table joined twice (or a join back to a table of the chain)
        // would relate without end.
        const std::string alias = narrow(join->fromTable);
        for (const auto& t : m_tables) {
            if (equalsIgnoreCase(COruUString(t->alias().c_str(), nullptr), join->fromTable) ||
                t->alias() == alias)
                return fail(DBF_INCORRECTJOINEXPR, "msgINCORRECTJOINEXPR", join->fromTable);
        }
        COruUString path;
        xb::XbTable* slave = openTable(join->fromTable, path);
        if (!slave)
            return fail(DBF_OPENFAIL, "msgOPENFAIL", path.isEmpty() ? join->fromTable : path);
        const std::string toField = narrow(join->toField);
        const std::string fromField = narrow(join->fromField);
        std::string error;
        // The key field is looked up in the table joined to and the other field in the joined one;
        // an unknown field on either side ends as DBF_FIELDNOTFOUND. A join type other than "SCAN"
        // is related as exact.
        if (toField.empty() || master->fieldIndex(toField) < 0 ||
            m_relation->addSlave(master, slave, toField, fromField,
                                 join->type == COruUString("SCAN") ? xb::XB_RELATE_SCAN
                                                                   : xb::XB_RELATE_EXACT,
                                 &error) != xb::XB_OK)
            return fail(DBF_FIELDNOTFOUND, "msgFIELDNOTFOUND", join->toField, &path);
        m_nTotalFields += slave->fieldCount();
        rc = setupJoins(join->fromTable, slave, joins);
        if (rc != DBF_OK)
            return rc;
    }
    return DBF_OK;
}

// Makes no index: it checks the name, the header, the opening and the field, each with its own
// error. The table opened for this is local and closes on return.
int CDbfTable::ensureJoinIndex(const COruUString& tableName, const COruUString& fieldName) {
    OruMutexLock lock(g_DbfMutex);
    if (!isSafeTableName(tableName))
        return fail(DBF_OPENFAIL, "msgOPENFAIL", tableName);
    COruUString path;
    std::string native;
    if (!tablePath(tableName, path, native))
        return fail(DBF_OPENFAIL, "msgOPENFAIL", tableName);
    if (!clearProductionIndexFlag(path))
        return fail(DBF_VALIDATIONFAILED, "msgVALIDATIONFAILED", path);
    xb::XbTable table;
    if (table.open(native) != xb::XB_OK)
        return fail(DBF_OPENFAIL, "msgOPENFAIL", path);
    const std::string field = narrow(fieldName);
    if (field.empty() || table.fieldIndex(field) < 0)
        return fail(DBF_FIELDNOTFOUND, "msgFIELDNOTFOUND", fieldName, &path);
    // The relation indexes the field in memory on first use.
    return DBF_OK;
}

// Runs after the joins, since it walks the relation's tables in order. Output field i of m_pFields
// and entry i of m_outFields must describe the same column; the readers depend on that.
void CDbfTable::buildFieldList(const COruUString& subfields) {
    if (m_nError != DBF_OK || !m_relation)
        return;
    COruUStringArray items;
    subfields.parse(static_cast<UChar>(u' '), items);
    // "#ALL#" counts only as the sole item; in a longer list it is treated as a field name like
    // the others.
    const bool all = items.getCount() == 1 && equalsIgnoreCase(items[0], COruUString("#ALL#"));
    m_pFields = new CDbfFieldCollection();
    if (!m_pFields)
        return;
    int position = 0;
    const std::vector<xb::XbTable*>& tables = m_relation->tables();
    for (size_t t = 0; t < tables.size(); ++t) {
        const xb::XbTable* table = tables[t];
        const std::vector<xb::XbField>& fields = table->fields();
        for (size_t f = 0; f < fields.size(); ++f) {
            // Counts the columns passed over as well. If only the second of three fields is asked
            // for, its position is 2 though it is output field 0.
            ++position;
            std::string raw = fields[f].name;
            // Fields of joined tables carry their alias, as in "ROADS.NAME", so equal names in two
            // tables stay apart.
            if (t > 0 || m_bQualifiedNames)
                raw = table->alias() + "." + raw;
            COruUString name = wide(raw);
            if (!all && items.find(name) < 0)
                continue;
            name.toUpper(icu::Locale::getRoot());
            const IOruField::Type type =
                dbfFieldType(fields[f].type, fields[f].length, fields[f].decimals);
            TOruRef<COruFieldImpl> field(
                new COruFieldImpl(name, static_cast<long>(fields[f].length),
                                  static_cast<short>(fields[f].decimals), type));
            if (!field)
                continue;
            m_pFields->add(field.get());
            m_outFields.push_back(
                {static_cast<int>(t), static_cast<int>(f), type, fields[f].decimals, position});
        }
    }
    // These two have no bytes in the record and come after the table fields, so they do not shift
    // the pairing with m_outFields. A list of 3 fields with both gets the shape at index 3 and the
    // record number at 4.
    if (!m_bQualifiedNames) {
        const COruUString shape("#SHAPE#"), id("#ID#");
        if (all || items.find(shape) >= 0) {
            TOruRef<COruFieldImpl> field(
                new COruFieldImpl(shape, 0L, static_cast<short>(0), IOruField::TYPE_SHAPE));
            if (field) {
                m_pFields->add(field.get());
                m_nShapeIndex = m_pFields->getFieldCount() - 1;
            }
        }
        if (all || items.find(id) >= 0) {
            TOruRef<COruFieldImpl> field(
                new COruFieldImpl(id, 16L, static_cast<short>(0), IOruField::TYPE_ROWID));
            if (field) {
                m_pFields->add(field.get());
                m_nIdIndex = m_pFields->getFieldCount() - 1;
            }
        }
    }
    // A name that matched nothing is logged, but the table still opens with the fields that were
    // found.
    if (!all) {
        for (int i = 0; i < items.getCount(); ++i) {
            const COruUString& item = items[i];
            if (equalsIgnoreCase(item, COruUString("#ID#")) ||
                equalsIgnoreCase(item, COruUString("#SHAPE#")))
                continue;
            if (m_pFields->find(item) < 0) {
                Formattable a(item);
                printMsg(ORU_LEVEL_ERROR, kBundle, "msgFLDNOTFND", &a);
            }
        }
    }
    // The list must be complete here, as the interfaces are noted for the entries present now.
    m_pFields->seal();
}

// The clause goes from Unicode to the table's code page, then to an xBase expression, then to the
// relation. The steps are chained, so the first that fails stops the rest.
int CDbfTable::setFilter(const COruUString& where) {
    if (where.isEmpty() || !m_relation)
        return DBF_OK;
    OruMutexLock lock(g_DbfMutex);
    DbfConverterScope scope(*m_converter);
    std::string clause, expression;
    std::string reason;
    // A zero character would cut the clause short: refused like any clause
    // that does not parse.
    const bool ok = where.indexOf(static_cast<UChar>(0)) < 0 && dbfFromUnicode(where, clause) &&
                    sqlToXbaseExpression(clause.c_str(), expression) &&
                    m_relation->setQuery(expression, &reason) == xb::XB_OK;
    if (!ok) {
        // A clause that is not understood must not act as no filter, which would return every
        // record; with this flag top and skip report the end instead.
        m_bBrokenFilter = true;
        return fail(DBF_INVALIDSQL, "msgINVALIDSQL", where);
    }
    return DBF_OK;
}

bool CDbfTable::hasChanged() {
    if (!m_bCheckChanges || m_nativePath.empty())
        return false;
    int64_t time = 0, size = 0;
    const bool read = fileStamp(m_nativePath, time, size);
    // A file that can no longer be examined counts as changed.
    if (read && time == m_changeStamp && (m_changeSize < 0 || size == m_changeSize))
        return false;
    // Once noticed, the change stays in m_nError and further moves and reads are refused until the
    // table is opened again.
    m_nError = DBF_CHANGED;
    return true;
}

long CDbfTable::getRecordCount() const {
    // This is the main table's count; neither the filter nor the joins reduce it.
    return m_relation && m_relation->master() ? long(m_relation->master()->recordCount()) : 0;
}

void CDbfTable::limitRecords(long count) {
    // A negative count is ignored, as it would turn into a huge limit when cast to unsigned.
    if (m_relation && m_relation->master() && count >= 0)
        m_relation->master()->limitRecords(static_cast<uint32_t>(count));
}

int CDbfTable::top() {
    // A table with an error, an unusable filter or a changed file answers like one that has no
    // records; m_nError holds the reason.
    if (!m_relation || m_nError != DBF_OK || m_bBrokenFilter || hasChanged())
        return DBF_END;
    // The filter's text comparisons convert with the table's converter.
    DbfConverterScope scope(*m_converter);
    const int rc = m_relation->top();
    // The relation decides where it lands, so the number is read back from the master. Later,
    // readValues gives it out as #ID#.
    m_nRecNo = static_cast<long>(m_relation->master()->recno());
    if (rc == xb::XB_OK)
        return 0;
    return rc == xb::XB_EOF ? DBF_END : rc;
}

int CDbfTable::skip() {
    if (!m_relation || m_nError != DBF_OK || m_bBrokenFilter || hasChanged())
        return DBF_END;
    DbfConverterScope scope(*m_converter);
    const int rc = m_relation->skip();
    // Records that the filter passes over make the number jump, so it is read back and not counted
    // up.
    m_nRecNo = static_cast<long>(m_relation->master()->recno());
    if (rc == xb::XB_OK)
        return 0;
    return rc == xb::XB_EOF ? DBF_END : rc;
}

int CDbfTable::go(long recordNumber) {
    if (!m_relation || m_nError != DBF_OK || hasChanged())
        return DBF_END;
    // Records are numbered from 1, and the table layer takes 32 bits. Without this test,
    // 4294967297 would be cut to 1 and fetch the wrong record.
    if (recordNumber < 1 || static_cast<unsigned long>(recordNumber) > 0xFFFFFFFFul)
        return xb::XB_ERR_RANGE;
    // Joined tables follow by text keys in the table's code page; a table
    // alone converts nothing when it goes to a record.
    std::optional<DbfConverterScope> scope;
    if (m_relation->tables().size() > 1)
        scope.emplace(*m_converter);
    const int rc = m_relation->go(static_cast<uint32_t>(recordNumber));
    m_nRecNo = recordNumber;
    return rc == xb::XB_EOF ? DBF_END : rc;
}

// Fills slot i with output field i of the current record. The #ID# slot gets the record number,
// and the slot of #SHAPE# is left untouched.
bool CDbfTable::readValues(COruVariantCollection* values) {
    if (!values || !m_relation || m_nError != DBF_OK || hasChanged())
        return false;
    if (m_relation->master()->eof())
        return false;
    if (m_nIdIndex >= 0) {
        if (COruVariant* v = slot(values, m_nIdIndex))
            *v = static_cast<long>(m_nRecNo);
    }
    const std::vector<xb::XbTable*>& tables = m_relation->tables();
    for (size_t i = 0; i < m_outFields.size(); ++i) {
        const OutField& out = m_outFields[i];
        // Value objects already in the collection are reused from one record to the next, so
        // readField has to overwrite each one, with an empty value where the record has none.
        COruVariant* v = slot(values, static_cast<long>(i));
        if (!v)
            continue;
        const xb::XbTable* table = tables[static_cast<size_t>(out.table)];
        readField(out, table->fields()[static_cast<size_t>(out.field)], table->fieldData(out.field),
                  *v);
    }
    return true;
}

void CDbfTable::readField(const OutField& out, const xb::XbField& field, const char* data,
                          COruVariant& value) const {
    COruVariant* v = &value;
    switch (out.type) {
    case IOruField::TYPE_INTEGER: {
        // Nine digits at most fit the field; text that reads as more
        // ("1e99", "inf", "nan") is no value of it.
        // Blanks and asterisks (a value too wide when written) are no
        // value; so is text that reads as more than the field holds.
        double number = 0.0;
        // The range is tested before the cast, and a NaN fails both comparisons. A fraction is cut
        // off, so "12.7" gives 12.
        if (xb::numberFieldValue(data, field.length, number) && number >= -2147483648.0 &&
            number <= 2147483647.0)
            *v = static_cast<long>(number);
        else
            *v = COruVariant();
        break;
    }
    case IOruField::TYPE_DOUBLE: {
        double number = 0.0;
        if (xb::numberFieldValue(data, field.length, number)) {
            *v = number;
            v->setPrecision(out.decimals);
        } else {
            *v = COruVariant();
        }
        break;
    }
    case IOruField::TYPE_TEXT: {
        // Text is handed out with the table's snapshot converter, which any
        // thread may use: nothing here converts with the current one.
        v->setNarrowText(data, textLength(data, field.length), m_pTextConverter);
        break;
    }
    case IOruField::TYPE_DATE: {
        // The layout is year, month, day without separators. "20240229" is taken, as 2024 is a
        // leap year, and "20230229" gives no value. A field shorter than 8 bytes yields -1 without
        // being read.
        const int year = field.length >= 8 ? twoDigits(data, 4) : -1;
        const int month = field.length >= 8 ? twoDigits(data + 4, 2) : -1;
        const int day = field.length >= 8 ? twoDigits(data + 6, 2) : -1;
        // A date the calendar does not have ("20201345") is no date.
        if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
            *v = COruVariant();
        } else {
            COruDate date;
            date.set(year, month, day, 0, 0, 0);
            *v = date;
        }
        break;
    }
    case IOruField::TYPE_LOGICAL: {
        const int logical = logicalValue(field, data);
        if (logical >= 0)
            *v = logical;
        else
            *v = COruVariant();
        break;
    }
    default:
        *v = COruVariant();
        break;
    }
}

// Copies the current record's bytes for later decoding by viewFields or readRecordValue. Joined
// records are refused, since one buffer holds the main table's bytes alone. out is changed only
// once a record is there to copy.
bool CDbfTable::copyRecord(std::vector<char>& out) {
    if (!m_relation || m_nError != DBF_OK || m_relation->tables().size() != 1 || hasChanged())
        return false;
    const xb::XbTable* master = m_relation->master();
    if (master->eof())
        return false;
    const std::size_t n = std::size_t(master->recordLength());
    out.resize(n);
    if (n > 0)
        std::memcpy(out.data(), master->record(), n);
    return true;
}

bool CDbfTable::readsAsciiAsItself() const {
    // False as long as no table is open, because there is no converter to ask.
    return m_pTextConverter && m_pTextConverter->readsAsciiAsItself();
}

void CDbfTable::viewFields(const char* record, std::size_t size, long recordNumber,
                           OruFieldView* views, int count) const {
    // Columns are looked up in the master table, so the bytes must come from a table without
    // joins, as copyRecord ensures. Text views point into record, which has to outlive them.
    const xb::XbTable* master = m_relation ? m_relation->master() : nullptr;
    // close empties the cache, so the sizes differ after a new open and the layout is worked out
    // afresh.
    if (master && m_viewFields.size() != m_outFields.size()) {
        // Where each output field's bytes lie in a record and how they
        // read, worked out once.
        m_viewFields.clear();
        m_viewEnd = 0;
        const bool asciiSelf = readsAsciiAsItself();
        for (const OutField& out : m_outFields) {
            const xb::XbField& field = master->fields()[static_cast<std::size_t>(out.field)];
            ViewField v;
            // The first byte of a record comes before its fields, so a field at offset 0 with
            // length 10 takes bytes 1 to 10.
            v.offset = field.offset + 1;
            v.length = field.length;
            v.decimals = out.decimals;
            v.type = out.type;
            v.field = &field;
            v.asciiSelf = asciiSelf;
            // The end of the farthest field. One comparison with the record's size then covers all
            // fields, and the loop below needs no check of its own.
            m_viewEnd = std::max<std::size_t>(m_viewEnd, std::size_t(v.offset) + v.length);
            m_viewFields.push_back(v);
        }
    }
    // If the record is too short, no field is decoded directly and each takes the branch for
    // indexes past the end.
    const int fields = master && size >= m_viewEnd ? static_cast<int>(m_viewFields.size()) : 0;
    for (int i = 0; i < count; ++i) {
        OruFieldView& view = views[i];
        // With 3 table fields, #SHAPE# at 3 and #ID# at 4, index 3 comes out Absent and index 4
        // Integer. The number is stored for the other kinds as well, but has a meaning only for
        // Integer.
        if (i >= fields) {
            // The record number, the shape's field (no value), or a record
            // too short for its fields (read as values, which fail).
            view.kind = i == m_nIdIndex                             ? OruFieldView::Integer
                        : i < static_cast<int>(m_viewFields.size()) ? OruFieldView::Other
                                                                    : OruFieldView::Absent;
            view.integer = recordNumber;
            continue;
        }
        const ViewField& v = m_viewFields[static_cast<std::size_t>(i)];
        const char* data = record + v.offset;
        // Absent stands unless the field proves to have a value, so blank or unreadable numbers
        // need no branch of their own.
        view.kind = OruFieldView::Absent;
        switch (v.type) {
        case IOruField::TYPE_INTEGER: {
            double number = 0.0;
            // The same test as in readField, so a field gives the same number whether it is viewed
            // or read as a value.
            if (xb::numberFieldValue(data, v.length, number) && number >= -2147483648.0 &&
                number <= 2147483647.0) {
                view.kind = OruFieldView::Integer;
                view.integer = static_cast<long>(number);
            }
            break;
        }
        case IOruField::TYPE_DOUBLE: {
            double number = 0.0;
            if (xb::numberFieldValue(data, v.length, number)) {
                view.kind = OruFieldView::Real;
                view.real = number;
                view.precision = v.decimals;
            }
            break;
        }
        case IOruField::TYPE_TEXT:
            // The raw bytes can stand as text only if the code page reads ASCII as itself;
            // otherwise the kind sends the caller to a converted value.
            view.kind = v.asciiSelf ? OruFieldView::Text : OruFieldView::Other;
            view.text = data;
            view.length = textLength(data, v.length);
            break;
        case IOruField::TYPE_LOGICAL:
            // A boolean value, read as one when asked.
            if (logicalValue(*v.field, data) >= 0)
                view.kind = OruFieldView::Other;
            break;
        case IOruField::TYPE_DATE:
            // The digits are not checked here. A date the calendar lacks shows up as an empty
            // value when it is read through readRecordValue.
            view.kind = OruFieldView::Other;
            break;
        default:
            break;
        }
    }
}

// Decodes one field from a copied record without touching the table's position, through the same
// readField as readValues. As with viewFields, the bytes must be those of the master table.
bool CDbfTable::readRecordValue(const char* record, std::size_t size, long recordNumber, int index,
                                COruVariant& value) const {
    // Emptied first, so a false result never leaves the value of an earlier call behind.
    value = COruVariant();
    if (index == m_nIdIndex) {
        value = recordNumber;
        return true;
    }
    const xb::XbTable* master = m_relation ? m_relation->master() : nullptr;
    // The index of #SHAPE# lies past m_outFields and ends here, with an empty value and false.
    if (!master || index < 0 || static_cast<std::size_t>(index) >= m_outFields.size())
        return false;
    const OutField& out = m_outFields[static_cast<std::size_t>(index)];
    const xb::XbField& field = master->fields()[static_cast<std::size_t>(out.field)];
    // A field at offset 10 with length 5 needs 16 bytes, the leading byte included; a shorter
    // record is refused before anything is read.
    if (std::size_t(field.offset) + 1 + field.length > size)
        return false;
    readField(out, field, record + 1 + field.offset, value);
    return true;
}
