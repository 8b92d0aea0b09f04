// Raster column storage: the operation object's shared pieces, the check of a
// column to be made, the per-column tables, views, the business table's
// column, index and trigger, and the DB_ entry points over them (dbrascol.h).
// DDL commits on its own, so the table and business-table steps undo their
// own earlier statements when a later one fails and report the first
// failure.

#include <vector>

#include "dbenv_flags.h"
#include "dblayer_config.h"
#include "dbname.h"
#include "dbrascol_int.h"
#include "dbraster_names.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbsqltext.h"
#include "dbtable_io.h"
#include "zelconfig.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace dbrascol {

// Builds and runs the Oracle statements behind a raster column and reports their failures in one
// way. The DB_ entry points make a RasterColumnOperation, call one of its methods and hand the
// result to finish. The methods send most SQL through exec, which notes a failed statement in the
// operation; finish then puts that error on the connection and in the log. Creating steps collect
// reverse statements in Undo and run them when a later step fails. Table, view, index and trigger
// names are derived from the column's id, so the creating and dropping code must build them alike.
std::u16string W(const char* s) {
    std::u16string out;
    while (s != nullptr && *s != 0)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s++)));
    return out;
}

int exec(RasterColumnOperation& op, _DB_ConnectionRecord* conn, const std::u16string& sql,
         std::initializer_list<int> tolerated, int* number) {
    Stmt st(conn, 0, 0);
    // Preparing and executing may change the connection's extended error. The copy is put back on
    // failure, so a tolerated error leaves no trace and a real one reaches the connection only
    // through finish.
    const ZE_ERRORW kept = conn->xerr;
    int rc = st.prepare(sql);
    if (rc == 0)
        rc = st.oracle(db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT));
    // The raw number is given out before the tolerated list is applied. That is how alterTable
    // tells a column it added (0) from one that was there already (1430), although both return 0.
    if (number != nullptr)
        *number = rc;
    if (rc == 0)
        return 0;
    conn->xerr = kept;
    for (int t : tolerated)
        if (rc == t)
            return 0;
    return failed(op, st);
}

int failed(RasterColumnOperation& op, Stmt& st) {
    DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
    // A failure must not be noted with code 0, so the statement's status stands in for a missing
    // Oracle number, and -1 when that is 0 too.
    if (e.code == 0)
        e.code = st.sda.status != 0 ? st.sda.status : -1;
    return op.noteStatementFailure(e.code, e.message);
}

std::u16string currentUser(_DB_ConnectionRecord* conn) {
    return W(conn->session_user);
}
std::u16string instanceOwner(_DB_ConnectionRecord* conn) {
    return W(conn->instance_owner);
}

// Only the letters a to z change; any other character, accented letters included, is kept as it
// is.
std::u16string upper(const std::u16string& s) {
    std::u16string out = s;
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
    return out;
}

void copyText(WCHAR* out, size_t units, const std::u16string& s) {
    db_copy_text(out, units, s);
}

std::u16string tableName(const std::u16string& owner, TableKind kind, LONG id) {
    // The array is indexed by TableKind, so its order must follow the enum. Owner GIS, kBlock and
    // id 12 give GIS.ZEL_BLK_12; with an empty owner the result is ZEL_BLK_12, the form used for
    // constraint names.
    static const char* const kPrefix[] = {"ZEL_RAS_", "ZEL_BND_", "ZEL_AUX_", "ZEL_BLK_",
                                          "ZEL_RDT_"};
    std::u16string out = owner.empty() ? std::u16string() : owner + u".";
    return out + W(kPrefix[kind]) + W(std::to_string(id).c_str());
}

std::u16string lineEnd() {
    // The result is often empty, so the pieces of a statement must bring their own separating
    // spaces and not rely on the line break.
    return db_env_pretty_sql() ? std::u16string(u"\n") : std::u16string();
}

std::u16string businessTable(const ZE_RASCOLINFO* rascol) {
    std::u16string owner = W(rascol->owner);
    // With no owner the bare name is returned, as a leading dot would not be valid SQL.
    return owner.empty() ? W(rascol->table) : owner + u"." + W(rascol->table);
}

int finish(_DB_ConnectionRecord* conn, RasterColumnOperation& op, const char* name, int rc,
           bool map942) {
    // Only a statement failure noted in the operation is reported here. Argument errors, refusals
    // such as DB_RAS_NOT_OWNER and codes from helper functions pass through unchanged, without a
    // log line.
    if (rc != DB_ERR_DBMS || !op.statementFailed())
        return rc;
    // A missing table becomes an ordinary result code for the entry points that ask for it, and
    // this return comes before anything is recorded or printed.
    if (map942 && op.statementCode() == 942)
        return ZE_TABLE_NOEXIST;
    DB_OCI_ERROR e{};
    e.code = op.statementCode();
    // The structure was zeroed, so copying one unit less than its size leaves the message
    // terminated.
    ZES_wstrncpy(e.message, op.statementMessage(), DB_OCI_ERRMSG_LEN - 1);
    dberr(conn, e);
    if (e.message[0] != 0)
        dbadm::logf(conn, "\nError: %s()\n       %s (%d)\n       %U", name, "OCI error",
                    static_cast<int>(e.code), e.message);
    else
        dbadm::logf(conn, "\nError: %s()\n       %s (%d)\n", name, "OCI error",
                    static_cast<int>(e.code));
    return DB_ERR_DBMS;
}

} // namespace dbrascol

using namespace dbrascol;

namespace {

// Oracle numbers of the normal flow.
enum {
    // These are compared with the positive Oracle numbers that exec and Stmt give back, not with
    // the negative engine codes.
    kBusy = 54,
    kNoTable = 942,
    kNoColumn = 904,
    kNoData = 1403,
    kNoIndex = 1418,
    kColumnExists = 1430,
    kNoTrigger = 4080,
};
// The describe type of an object column.
enum { kObjectType = 108 };

// Bits of a registration's flags this file reads.
enum { kHistoryTable = 0x100000 };

std::u16string tune(DBTUNE_KEYWORD_INFO* info, int32_t id) {
    // Missing configuration and a missing value both give an empty string, so callers can append
    // the result without a check of their own.
    if (info == nullptr)
        return std::u16string();
    const WCHAR* v = db_get_dbtune_str_param(info, id);
    return v != nullptr ? std::u16string(v) : std::u16string();
}

// The tail of a table statement: its constraint's index clause, the closing
// parenthesis and the table's storage clause.
std::u16string storageTail(DBTUNE_KEYWORD_INFO* info, int32_t index_param, int32_t storage_param) {
    // The closing parenthesis belongs to the column list opened by the caller, so this must be the
    // last piece of the statement. An index value X and a storage value Y give " USING INDEX X)
    // Y"; without X the result is ") Y".
    std::u16string index = tune(info, index_param);
    std::u16string out = index.empty() ? std::u16string(u") ") : u" USING INDEX " + index + u") ";
    return out + tune(info, storage_param);
}

std::u16string ownerOf(const ZE_RASCOLINFO* rascol) {
    return W(rascol->owner);
}

// The per-column tables in the order of locks and drops: the raster data
// table of a GeoRaster column; else raster, band, block, auxiliary.
std::vector<std::u16string> dropOrder(const ZE_RASCOLINFO* rascol) {
    const std::u16string owner = ownerOf(rascol);
    // A GeoRaster column has one table of its own, so the lists for locking, dropping and
    // truncating hold a single name. The view names are the same, which lets dropViews use this
    // list too.
    if (kindOf(rascol) == DB_RASTER_GEORASTER)
        return {tableName(owner, kRdt, rascol->id)};
    return {tableName(owner, kRaster, rascol->id), tableName(owner, kBand, rascol->id),
            tableName(owner, kBlock, rascol->id), tableName(owner, kAux, rascol->id)};
}

// The name is made from the registration's id and owner, so the registration must not be null;
// callers test multiversioned first.
std::u16string adds(const ZE_REGINFO* reg) {
    WCHAR out[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(reg->id, reg->owner, out);
    return out;
}
bool multiversioned(const ZE_REGINFO* reg) {
    // A null registration counts as not multiversioned, so setNull can be called without one.
    return reg != nullptr && (reg->flags & DB_REG_MULTIVERSION) != 0;
}

// The engine-tables trigger of a column.
std::u16string triggerText(const ZE_RASCOLINFO* rascol) {
    const std::u16string c = W(rascol->column);
    const std::u16string t = W(rascol->table);
    const std::u16string r = tableName(ownerOf(rascol), kRaster, rascol->id);
    // This points into c, which therefore has to live until the last piece of the statement is
    // formatted.
    const char16_t* C = c.c_str();
    // The trigger name carries the column id, for example RASTER_LAYER_7, and has no owner, so it
    // is made in the current user's schema. OR REPLACE lets createTrigger run again over an
    // existing trigger.
    std::u16string sql =
        sqlf("CREATE OR REPLACE TRIGGER %s_%d ", RasterColumnOperation::TriggerNamePrefix,
             static_cast<int>(rascol->id));
    sql += sqlf("AFTER INSERT OR DELETE OR UPDATE OF %U ON %U", C, t.c_str()) + lineEnd();
    // The cursor looks up one raster id in the column's raster table; it is opened only when a row
    // gains a raster.
    sql += sqlf(" FOR EACH ROW DECLARE CURSOR rasterID_cursor (newID NUMBER) IS SELECT raster_id "
                "FROM %U WHERE newID = raster_id; rid NUMBER; e EXCEPTION; ",
                r.c_str()) +
           lineEnd();
    // In PL/SQL AND binds tighter than OR, so this reads as an insert with a value, or an update
    // from null to a value.
    sql += sqlf("BEGIN IF INSERTING AND (:new.%U IS NOT NULL) OR UPDATING AND (:new.%U IS NOT NULL "
                "AND :old.%U IS NULL) THEN ",
                C, C, C);
    // A new value must name an existing raster row. With only raster 7 stored, inserting 7 passes,
    // while 8 finds no row and raises e. The doubled percent sign yields the single one of the
    // cursor attribute.
    sql += sqlf("OPEN rasterID_cursor (:new.%U); FETCH rasterID_cursor INTO rid; IF "
                "rasterID_cursor%%NOTFOUND THEN RAISE e; END IF; CLOSE rasterID_cursor; END IF; ",
                C) +
           lineEnd();
    // When a row gives up its raster, the raster row is not deleted but marked by setting
    // raster_flags to its own raster_id.
    sql += sqlf("IF DELETING OR UPDATING AND (:new.%U IS NULL AND :old.%U IS NOT NULL) THEN UPDATE "
                "%U SET raster_flags = raster_id WHERE raster_id = :old.%U; END IF; ",
                C, C, r.c_str(), C) +
           lineEnd();
    // Replacing one raster id directly by another is refused: 7 to 9 fails, while 7 to null and
    // then null to 9 runs through the two branches above. Raising error -20015 makes the user's
    // statement fail, so its row changes are undone.
    sql +=
        sqlf("IF UPDATING AND (:new.%U IS NOT NULL AND :old.%U IS NOT NULL AND :new.%U != :old.%U) "
             "THEN RAISE e; END IF; EXCEPTION WHEN e THEN raise_application_error (-20015, "
             "'Invalid raster ID '||TO_CHAR(:new.%U)); END;",
             C, C, C, C, C);
    return sql;
}

// The GeoRaster trigger of a column.
std::u16string georTriggerText(const ZE_RASCOLINFO* rascol) {
    const std::u16string c = W(rascol->column);
    const std::u16string t = W(rascol->table);
    const std::u16string d = tableName(ownerOf(rascol), kRdt, rascol->id);
    const char16_t* C = c.c_str();
    const char16_t* T = t.c_str();
    // The prefix differs from RASTER_LAYER, so the two kinds of trigger never share a name, and
    // the undo step in georColumnAdd must spell this one the same way.
    std::u16string sql =
        sqlf("CREATE OR REPLACE TRIGGER GEOR_LAYER_%d", static_cast<int>(rascol->id));
    sql += sqlf(" AFTER INSERT OR DELETE OR UPDATE OF %U ON %U", C, T);
    // Deleting a row and giving a row its first raster are passed to Oracle's own GeoRaster
    // routines. The table and column names go in as quoted literals, and the empty literal is
    // passed between them and the new object.
    sql +=
        sqlf(" FOR EACH ROW BEGIN IF DELETING THEN MDSYS.SDO_GEOR_INT.afterDelete(:old.%U); ELSIF "
             "INSERTING OR (UPDATING AND :old.%U IS NULL AND :new.%U IS NOT NULL) THEN "
             "MDSYS.SDO_GEOR_INT.afterInsert('%U', '%U', '', :new.%U",
             C, C, C, T, C, C);
    // This branch handles a raster that is removed or exchanged for one with another rasterid. Its
    // blocks are deleted from the raster data table; an update that keeps the same rasterid does
    // nothing.
    sql +=
        sqlf("); ELSIF UPDATING AND :old.%U IS NOT NULL AND (:new.%U IS NULL OR :new.%U.rasterid "
             "!= :old.%U.rasterid) THEN DELETE %U WHERE rasterid = :old.%U.rasterid; IF :new.%U "
             "IS NOT NULL THEN UPDATE USER_SDO_GEOR_SYSDATA ",
             C, C, C, C, d.c_str(), C, C);
    // For an exchange the system data row is moved to the new rasterid, found by table, column and
    // old id. For a removal this part is skipped.
    sql +=
        sqlf("SET RASTER_ID = :new.%U.rasterid WHERE TABLE_NAME = '%U' AND COLUMN_NAME = '%U' AND "
             "RASTER_ID = :old.%U.rasterid; END IF; END IF; END;",
             C, T, C, C);
    return sql;
}

// Undoes the statements of a step that failed part-way, keeping the first
// failure's extended error and the operation's statement error.
struct Undo {
    _DB_ConnectionRecord* conn;
    std::vector<std::u16string> statements; // run in reverse order on failure
    explicit Undo(_DB_ConnectionRecord* c) : conn(c) {}
    // Add a reverse statement only after its forward statement has succeeded; otherwise an object
    // that existed before could be dropped on failure.
    void add(const std::u16string& sql) { statements.push_back(sql); }
    int fail(int rc) {
        // The reverse statements may set the extended error themselves, so the first failure's
        // copy is put back afterwards.
        const ZE_ERRORW saved = conn->xerr;
        // Running backwards removes later objects first, for example trigger, then index, then
        // column. A reverse statement's result is ignored, so the remaining ones still run and the
        // caller gets the original rc.
        for (size_t i = statements.size(); i-- > 0;)
            db_execute_ddlsql(conn, statements[i].c_str(), 0, 2);
        conn->xerr = saved;
        return rc;
    }
};

} // namespace

// Creation, undo and dropTrigger all use this prefix; changing it would leave triggers already in
// a database out of dropTrigger's reach.
const char* const RasterColumnOperation::TriggerNamePrefix = "RASTER_LAYER";

// Both pointers are kept and nothing is copied, so the connection and the record must outlive the
// operation. The record may be null for verifyTable and dropTrigger, which do not use it.
RasterColumnOperation::RasterColumnOperation(_DB_ConnectionRecord* conn,
                                             const ZE_RASCOLINFO* rascol)
    : conn_(conn), rascol_(rascol) {}

RasterColumnOperation::~RasterColumnOperation() = default;

int RasterColumnOperation::noteStatementFailure(int32_t code, const WCHAR* message) {
    // Only the first failure is kept, so a later one cannot hide the cause. The message is cut to
    // 511 units and terminated explicitly, and a null message becomes an empty one.
    if (!statement_failed_) {
        statement_failed_ = true;
        statement_code_ = code;
        ZES_wstrncpy(statement_message_, message != nullptr ? message : u"", 511);
        statement_message_[511] = 0;
    }
    return DB_ERR_DBMS;
}

// ---- The check of a column to be made ----------------------------------------------------------

int RasterColumnOperation::verifyTable(ZE_RASCOLINFO* rec) {
    if (rec == nullptr)
        return ZE_INVALID_POINTER;
    const std::u16string user = currentUser(conn_);
    WCHAR database[DB_OWNER_UNITS + 1] = {0}, owner[DB_OWNER_UNITS + 1] = {0},
                                    table[DB_TABLE_UNITS + 1] = {0};
    int rc = db_parse_table_name(conn_, rec->table, user.c_str(), database, owner, table);
    if (rc != 0)
        return rc;
    // The table must belong to the current user: with user GIS, a name parsed to owner OTHER is
    // refused, whatever the letter case.
    if (upper(W(owner)) != upper(user))
        return DB_RAS_NOT_OWNER;
    // A blank owner is filled with the current user. A given one is folded to upper case in the
    // record itself and must then agree with the user too.
    if (rec->owner[0] == 0) {
        copyText(rec->owner, 32, user);
    } else {
        UPPERCASE(conn_, rec->owner, 32);
        if (W(rec->owner) != upper(user))
            return DB_RAS_NOT_OWNER;
    }
    // Kind 0 means no storage was asked for, so the configuration decides.
    if (kindOf(rec) == 0) {
        DBTUNE_KEYWORD_INFO* info = nullptr;
        rc = db_read_raster_config(conn_, rec->config_keyword, &info);
        if (rc != 0)
            return rc;
        // A configured value other than these two leaves the kind at 0, and createMetadataTables
        // then uses LONG RAW.
        const std::u16string storage = upper(tune(info, DBTUNE_RASTER_STORAGE));
        if (storage == u"BLOB")
            rec->mask |= (DB_RASTER_BLOB << DB_RASCOL_STORAGE_SHIFT) | DB_RASCOL_STORAGE_CHOSEN;
        else if (storage == u"SDO_GEORASTER")
            rec->mask |=
                (DB_RASTER_GEORASTER << DB_RASCOL_STORAGE_SHIFT) | DB_RASCOL_STORAGE_CHOSEN;
    }
    UPPERCASE(conn_, rec->column, 32);
    // The column was folded to upper case just above, so the comparison uses the name as it will
    // be stored.
    if (W(rec->column) == W(table))
        return DB_RAS_COLUMN_NAMED_AS_TABLE;
    // Only the parsed table part is written back. Were the name left as GIS.T, businessTable would
    // add the owner again and give GIS.GIS.T.
    copyText(rec->table, 160, W(table));

    Stmt st(conn_, 0, 1);
    rc = st.prepare(sqlf("SELECT t.%U FROM %U.%U t", rec->column, rec->owner, rec->table));
    // The query is only described, so no rows are read however large the table is. An unknown
    // column can show up at this step or at the prepare.
    if (rc == 0)
        rc = st.oracle(db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DESCRIBE_ONLY));
    if (rc == kNoColumn)
        return 0; // the column is made later
    if (rc != 0)
        return failed(*this, st);
    DB_COLUMN_PARAMS p{};
    rc = st.oracle(db_sda_describe_params(&st.sda, &p, 1));
    // The same answer is accepted from the describe call, since a missing column is a normal case
    // here.
    if (rc == kNoColumn)
        return 0;
    if (rc != 0)
        return failed(*this, st);
    // The column exists. A GeoRaster column is registered as it is, unless
    // another storage kind was chosen for it; else it must be a nullable
    // integer.
    if (p.type == kObjectType && upper(W(p.type_name)) == u"SDO_GEORASTER") {
        // A GeoRaster column already in the table cannot take another storage. If the
        // configuration chose BLOB above, for example, the chosen bit is set and the column is
        // refused.
        if ((rec->mask & DB_RASCOL_STORAGE_CHOSEN) != 0 && kindOf(rec) != DB_RASTER_GEORASTER)
            return DB_RAS_INVALID_COLUMN_TYPE;
        // The two-bit storage field is cleared before the new kind is set, because OR alone would
        // mix the old kind with the new. The existing bit later makes the creating, dropping,
        // truncating and nulling methods leave the user's column alone.
        rec->mask = (rec->mask & ~(3 << DB_RASCOL_STORAGE_SHIFT)) |
                    (DB_RASTER_GEORASTER << DB_RASCOL_STORAGE_SHIFT) | DB_RASCOL_EXISTING_GEORASTER;
        rec->mask &= ~DB_RASCOL_STORAGE_CHOSEN;
        return 0;
    }
    // Oracle describes INTEGER as a number of scale 0. A NUMBER(10,2) column has scale 2 and is
    // refused.
    const bool integer = p.type == 2 && p.scale == 0;
    if (!integer)
        return DB_RAS_INVALID_COLUMN_TYPE;
    // The column must accept null, because setNull clears it and a row without a raster holds null
    // there.
    if (!p.nullable)
        return DB_RAS_COLUMN_NOT_NULLABLE;
    rec->mask &= ~DB_RASCOL_STORAGE_CHOSEN;
    return 0;
}

// ---- Grants to the instance owner
// ----------------------------------------------------------------

int RasterColumnOperation::setPrivileges(bool grant) {
    if (rascol_ == nullptr)
        return ZE_INVALID_POINTER;
    const std::u16string owner = instanceOwner(conn_);
    // When the instance owner owns the table, no grant is needed, and Oracle refuses a grant to
    // oneself.
    if (upper(ownerOf(rascol_)) == upper(owner))
        return 0;
    const std::u16string table = businessTable(rascol_);
    return exec(*this, conn_,
                grant ? sqlf("GRANT SELECT ON %U TO %U", table.c_str(), owner.c_str())
                      : sqlf("REVOKE SELECT ON %U FROM %U", table.c_str(), owner.c_str()));
}

// ---- The per-column tables ----------------------------------------------------------------------

int RasterColumnOperation::createMetadataTables() {
    if (rascol_ == nullptr)
        return ZE_INVALID_POINTER;
    // The raster data of such a column lies in tables the user made, so none are created here.
    if (existingGeoraster(rascol_))
        return 0;
    DBTUNE_KEYWORD_INFO* info = nullptr;
    int rc = db_read_raster_config(conn_, rascol_->config_keyword, &info);
    if (rc != 0)
        return rc;
    const LONG n = rascol_->id;
    const std::u16string owner = ownerOf(rascol_);
    const std::u16string business = businessTable(rascol_);
    if (kindOf(rascol_) == DB_RASTER_GEORASTER) {
        const std::u16string rdt = tableName(owner, kRdt, n);
        // The raster data table is an object table of Oracle's SDO_RASTER type, keyed by raster,
        // pyramid level, band and block position. The constraint takes the table name without its
        // owner, since a constraint name cannot carry a schema here.
        rc = exec(*this, conn_,
                  u"CREATE TABLE " + rdt + u" OF MDSYS.SDO_RASTER (CONSTRAINT " +
                      tableName(u"", kRdt, n) +
                      u"_pk PRIMARY KEY (rasterId, pyramidLevel, bandBlockNumber, "
                      u"rowBlockNumber, columnBlockNumber)" +
                      storageTail(info, DBTUNE_RDT_INDEX_COMPOSITE, DBTUNE_RDT_STORAGE));
        if (rc != 0)
            return rc;
        // Users of the business table need the same rights on the raster data. If copying them
        // fails, the new table is dropped again, so the step leaves nothing behind.
        rc = db_table_duplicate_grants(conn_, business.c_str(), rdt.c_str(), 1);
        if (rc != 0) {
            Undo undo(conn_);
            undo.add(u"DROP TABLE " + rdt);
            return undo.fail(rc);
        }
        return 0;
    }
    // Kinds other than BLOB get LONG RAW; GeoRaster has already returned above.
    const char* lob = kindOf(rascol_) == DB_RASTER_BLOB ? "BLOB" : "LONG RAW";
    const std::u16string ras = tableName(owner, kRaster, n), bnd = tableName(owner, kBand, n),
                         aux = tableName(owner, kAux, n), blk = tableName(owner, kBlock, n);
    const std::u16string t = tableName(u"", kRaster, n), tb = tableName(u"", kBand, n),
                         ta = tableName(u"", kAux, n);
    // The band table has two unique constraints. This clause serves the first, in mid-statement,
    // while storageTail supplies the second together with the closing parenthesis.
    std::u16string bandIndex = tune(info, DBTUNE_BND_INDEX_ID);
    // Each entry pairs a table's name, needed for its grants and its undo step, with the statement
    // that creates it. All the texts are built before the first one runs.
    const std::u16string statements[4][2] = {
        {ras, u"CREATE TABLE " + ras +
                  u" (raster_id INTEGER NOT NULL, raster_flags INTEGER NULL, description "
                  u"NVARCHAR2(65) NULL, " +
                  lineEnd() + u"CONSTRAINT " + t + u"_uk UNIQUE (raster_id)" +
                  storageTail(info, DBTUNE_RAS_INDEX_ID, DBTUNE_RAS_STORAGE)},
        {bnd, u"CREATE TABLE " + bnd +
                  u" (rasterband_id INTEGER NOT NULL, sequence_nbr INTEGER NOT NULL, raster_id "
                  u"INTEGER NOT NULL, name NVARCHAR2(65) NULL, band_flags INTEGER NOT NULL, "
                  u"band_width INTEGER NOT NULL, band_height INTEGER NOT NULL, band_types INTEGER "
                  u"NOT NULL, block_width INTEGER NOT NULL, block_height INTEGER NOT NULL, "
                  u"block_origin_x FLOAT(64) NOT NULL, block_origin_y FLOAT(64) NOT NULL, eminx "
                  u"FLOAT(64) NOT NULL, eminy FLOAT(64) NOT NULL, emaxx FLOAT(64) NOT NULL, emaxy "
                  u"FLOAT(64) NOT NULL, cdate INTEGER NOT NULL, mdate INTEGER NOT NULL, " +
                  lineEnd() + u"CONSTRAINT " + tb + u"_uk1 UNIQUE (rasterband_id)" +
                  (bandIndex.empty() ? std::u16string() : u" USING INDEX " + bandIndex) +
                  u", CONSTRAINT " + tb + u"_uk2 UNIQUE (raster_id, sequence_nbr)" +
                  storageTail(info, DBTUNE_BND_INDEX_COMPOSITE, DBTUNE_BND_STORAGE)},
        {aux, u"CREATE TABLE " + aux +
                  u" (rasterband_id INTEGER NOT NULL, type INTEGER NOT NULL, object " + W(lob) +
                  u" NOT NULL, " + lineEnd() + u"CONSTRAINT " + ta +
                  u"_uk UNIQUE (rasterband_id, type)" +
                  storageTail(info, DBTUNE_AUX_INDEX_COMPOSITE, DBTUNE_AUX_STORAGE)},
        {blk, u"CREATE TABLE " + blk +
                  u" (rasterband_id INTEGER NOT NULL, rrd_factor INTEGER NOT NULL, row_nbr "
                  u"INTEGER NOT NULL, col_nbr INTEGER NOT NULL, block_data " +
                  W(lob) + u" NOT NULL, " + lineEnd() + u"CONSTRAINT " +
                  sqlf("ZEL_BLK_%d_UK", static_cast<int>(n)) +
                  u" UNIQUE (rasterband_id, rrd_factor, row_nbr, col_nbr)" +
                  storageTail(info, DBTUNE_BLK_INDEX_COMPOSITE, DBTUNE_BLK_STORAGE)},
    };
    Undo undo(conn_);
    for (const auto& s : statements) {
        rc = exec(*this, conn_, s[1]);
        if (rc != 0)
            return undo.fail(rc);
        // The table is listed before its grants are copied, so a failed grant drops this table as
        // well. If the auxiliary table cannot be created, the band table is dropped first and then
        // the raster table.
        undo.add(u"DROP TABLE " + s[0]);
        rc = db_table_duplicate_grants(conn_, business.c_str(), s[0].c_str(), 1);
        if (rc != 0)
            return undo.fail(rc);
    }
    return 0;
}

namespace {

// Locks the tables together (busy when another session holds one), then
// runs the statement head + table + tail on each in turn.
int onLockedTables(RasterColumnOperation& op, _DB_ConnectionRecord* conn,
                   const std::vector<std::u16string>& tables, const char16_t* head,
                   const char16_t* tail) {
    std::u16string lock = u"LOCK TABLE ";
    // One statement names all the tables, for example LOCK TABLE GIS.ZEL_RAS_7, GIS.ZEL_BND_7 and
    // so on, so a table in use is found before any of them is changed.
    for (size_t i = 0; i < tables.size(); ++i)
        lock += (i ? u", " : u"") + tables[i];
    lock += u" IN EXCLUSIVE MODE NOWAIT";
    int number = 0;
    // A missing table fails the whole lock statement. That is tolerated, and the loop below then
    // passes over whichever tables are missing.
    int rc = exec(op, conn, lock, {kNoTable, kNoData}, &number);
    // The busy case gets its own code. As it is not DB_ERR_DBMS, finish passes it on without
    // recording the noted Oracle error.
    if (rc != 0)
        return number == kBusy ? DB_RAS_TABLES_BUSY : rc;
    for (const std::u16string& t : tables) {
        // Tables already gone are skipped, so a drop that stopped part-way can be run again.
        rc = exec(op, conn, head + t + tail, {kNoTable});
        if (rc != 0)
            return rc;
    }
    return 0;
}

} // namespace

int RasterColumnOperation::dropMetadataTables() {
    if (rascol_ == nullptr)
        return ZE_INVALID_POINTER;
    if (existingGeoraster(rascol_))
        return 0;
    // The first failure ends the drop, and the index below is reached only when the tables are
    // gone.
    int rc = onLockedTables(*this, conn_, dropOrder(rascol_), u"DROP TABLE ", u"");
    // The business column's index goes with its tables: the column keeps
    // its (empty) values, and another raster column made on it later makes
    // its own index (the old one would refuse it, the column list being
    // indexed already).
    if (rc == 0 && kindOf(rascol_) != DB_RASTER_GEORASTER)
        rc = exec(*this, conn_,
                  sqlf("DROP INDEX %U.zel_rix_%d", ownerOf(rascol_).c_str(),
                       static_cast<int>(rascol_->id)),
                  {kNoIndex});
    return rc;
}

int RasterColumnOperation::truncate(const ZE_REGINFO* registration) {
    if (rascol_ == nullptr)
        return ZE_INVALID_POINTER;
    if (existingGeoraster(rascol_))
        return 0;
    // GeoRaster data is not truncated here: the update in setNull fires the column's trigger,
    // which deletes the blocks of each raster it clears.
    if (kindOf(rascol_) != DB_RASTER_GEORASTER) {
        const int rc =
            onLockedTables(*this, conn_, dropOrder(rascol_), u"TRUNCATE TABLE ", u" DROP STORAGE");
        if (rc != 0)
            return rc;
    }
    // Nulling the column comes after the truncation. The column's trigger then tries to mark
    // raster rows that no longer exist, which updates nothing and raises no error.
    return setNull(registration);
}

int RasterColumnOperation::setNull(const ZE_REGINFO* registration) {
    if (rascol_ == nullptr)
        return ZE_INVALID_POINTER;
    if (existingGeoraster(rascol_))
        return 0;
    const std::u16string c = W(rascol_->column);
    // Every row is updated, including those already null; for these the trigger conditions are
    // false.
    int rc = exec(*this, conn_,
                  sqlf("UPDATE %U SET %U = NULL", businessTable(rascol_).c_str(), c.c_str()));
    // In a multiversioned table, rows can also lie in the adds table, so its column is cleared as
    // well. It is left alone when the first update failed.
    if (rc == 0 && multiversioned(registration))
        rc = exec(*this, conn_,
                  sqlf("UPDATE %U SET %U = NULL", adds(registration).c_str(), c.c_str()));
    return rc;
}

// ---- Views of a base raster column's tables -----------------------------------------------------

int RasterColumnOperation::createViews() {
    if (rascol_ == nullptr)
        return ZE_INVALID_POINTER;
    // The views carry this column's id and read the tables of the base column. With id 12 and base
    // 7, ZEL_RAS_12 selects from the raster table of column 7.
    const LONG n = rascol_->id, base = rascol_->base_id;
    const std::u16string owner = ownerOf(rascol_);
    if (kindOf(rascol_) == DB_RASTER_GEORASTER) {
        WCHAR from[DB_NAME_OUT_UNITS] = {0};
        db_make_sdo_raster_table_name(conn_, nullptr, base, from);
        const std::u16string view = tableName(owner, kRdt, n);
        int rc = exec(*this, conn_, u"CREATE VIEW " + view + u" AS SELECT * FROM " + W(from));
        if (rc != 0)
            return rc;
        // A view does not pass on the rights of its table, so the business table's grants are
        // copied to it; if that fails, the view is dropped again.
        rc = db_table_duplicate_grants(conn_, businessTable(rascol_).c_str(), view.c_str(), 1);
        if (rc != 0) {
            Undo undo(conn_);
            undo.add(u"DROP VIEW " + view);
            return undo.fail(rc);
        }
        return 0;
    }
    // This array and kinds below are read with the same index, so their orders must match or a
    // view would show the wrong base table.
    void (*const bases[4])(_DB_ConnectionRecord*, _DB_StreamRecord*, LONG,
                           WCHAR*) = {db_make_raster_table_name, db_make_band_table_name,
                                      db_make_auxiliary_table_name, db_make_block_table_name};
    const TableKind kinds[4] = {kRaster, kBand, kAux, kBlock};
    const std::u16string business = businessTable(rascol_);
    Undo undo(conn_);
    for (int i = 0; i < 4; ++i) {
        WCHAR from[DB_NAME_OUT_UNITS] = {0};
        bases[i](conn_, nullptr, base, from);
        const std::u16string view = tableName(owner, kinds[i], n);
        int rc = exec(*this, conn_, u"CREATE VIEW " + view + u" AS SELECT * FROM " + W(from));
        if (rc != 0)
            return undo.fail(rc);
        // Adding the view before its grants are copied means that a failure there removes this
        // view along with the earlier ones.
        undo.add(u"DROP VIEW " + view);
        rc = db_table_duplicate_grants(conn_, business.c_str(), view.c_str(), 1);
        if (rc != 0)
            return undo.fail(rc);
    }
    return 0;
}

int RasterColumnOperation::dropViews() {
    if (rascol_ == nullptr)
        return ZE_INVALID_POINTER;
    for (const std::u16string& v : dropOrder(rascol_)) {
        // Oracle reports a missing view with the same number as a missing table, so views already
        // gone are passed over.
        int rc = exec(*this, conn_, u"DROP VIEW " + v, {kNoTable});
        if (rc != 0)
            return rc;
    }
    return 0;
}

// ---- The business table's column, index and trigger ---------------------------------------------

namespace {

// The business table's GeoRaster column with its unique raster id and its
// trigger, and the adds table's column with its index (addsTable empty when
// the table is not multiversioned); no existing values are counted.
int georColumnAdd(RasterColumnOperation& op, _DB_ConnectionRecord* conn,
                  const ZE_RASCOLINFO* rascol, DBTUNE_KEYWORD_INFO* info,
                  const std::u16string& table, const std::u16string& addsTable,
                  const std::u16string& index) {
    const std::u16string c = W(rascol->column);
    const std::u16string bIndex = tune(info, DBTUNE_B_INDEX_RASTER);
    Undo undo(conn);
    // The column and its unique constraint come in one statement, so either both exist or neither
    // does and no undo is needed yet. The constraint is on the object's rasterid attribute, since
    // the object itself cannot be a key.
    int rc = exec(op, conn,
                  u"ALTER TABLE " + table + u" ADD (" + c +
                      u" SDO_GEORASTER DEFAULT NULL, CONSTRAINT " + index + u" UNIQUE (" + c +
                      u".rasterid)" + (bIndex.empty() ? u")" : u" USING INDEX " + bIndex + u")"));
    if (rc != 0)
        return rc;
    undo.add(u"ALTER TABLE " + table + u" DROP (" + c + u")");
    if ((rc = exec(op, conn, georTriggerText(rascol))) != 0)
        return undo.fail(rc);
    // Without an adds table nothing more can fail, so the trigger needs no undo entry on this
    // path.
    if (addsTable.empty())
        return 0;
    // Entered after the column's own entry, the trigger is dropped before the column it refers to.
    undo.add(sqlf("DROP TRIGGER GEOR_LAYER_%d", static_cast<int>(rascol->id)));
    rc = exec(op, conn,
              u"ALTER TABLE " + addsTable + u" ADD (" + c + u" SDO_GEORASTER DEFAULT NULL)");
    if (rc != 0)
        return undo.fail(rc);
    undo.add(u"ALTER TABLE " + addsTable + u" DROP (" + c + u")");
    std::u16string sql = u"CREATE INDEX " + index + u"_a ON " + addsTable + u" (" + c + u")";
    const std::u16string aIndex = tune(info, DBTUNE_A_INDEX_RASTER);
    if (!aIndex.empty())
        sql += u" " + aIndex;
    if ((rc = exec(op, conn, sql)) != 0)
        return undo.fail(rc);
    return 0;
}

} // namespace

int RasterColumnOperation::alterTable(const ZE_REGINFO* registration) {
    if (rascol_ == nullptr || registration == nullptr)
        return ZE_INVALID_POINTER;
    // The user's GeoRaster column stays untouched: no column, index or trigger is added for it.
    if (existingGeoraster(rascol_))
        return 0;
    const bool mv = multiversioned(registration);
    const bool history = (registration->flags & kHistoryTable) != 0;
    const std::u16string addsTable = mv ? adds(registration) : std::u16string();
    const std::u16string index = sqlf("zel_rix_%d", static_cast<int>(rascol_->id));
    DBTUNE_KEYWORD_INFO* info = nullptr;
    // The index clauses come from the layer configuration, whereas createMetadataTables reads the
    // raster configuration.
    int rc = db_read_layer_config(conn_, rascol_->config_keyword, &info);
    if (rc != 0)
        return rc;
    const std::u16string table = businessTable(rascol_);
    const std::u16string c = W(rascol_->column);
    const char16_t* C = c.c_str();
    // GeoRaster columns take their own path, which skips the count of existing values below.
    if (kindOf(rascol_) == DB_RASTER_GEORASTER)
        return georColumnAdd(*this, conn_, rascol_, info, table, mv ? addsTable : u"", index);

    // A column that already holds rasters cannot become a raster column.
    std::u16string count =
        mv ? sqlf("SELECT COUNT(*) FROM (SELECT t.%U FROM %U t WHERE t.%U IS NOT NULL UNION "
                  "SELECT tt.%U FROM %U tt WHERE tt.%U IS NOT NULL)",
                  C, addsTable.c_str(), C, C, table.c_str(), C)
           : sqlf("SELECT COUNT(*) FROM %U t WHERE t.%U IS NOT NULL", table.c_str(), C);
    {
        // The inner scope frees the counting statement before any DDL runs on the business table.
        Stmt st(conn_, 0, 1);
        int32_t values = 0;
        rc = st.prepare(count);
        if (rc == 0)
            rc = db_sda_define_by_pos(&st.sda, 1, &values, 4, oradrv::ext::INT, nullptr, nullptr,
                                      nullptr);
        if (rc == 0)
            rc = st.oracle(db_sda_execute_and_fetch(&st.sda, 1));
        // An unknown column means it has still to be added, so there is nothing to count and the
        // work goes on.
        if (rc != 0 && rc != kNoData && rc != kNoColumn)
            return failed(*this, st);
        // One non-null value is enough to refuse: the trigger checks only new changes, so older
        // values would never be matched with a raster.
        if (rc == 0 && values > 0)
            return DB_RAS_COLUMN_HAS_VALUES;
    }

    Undo undo(conn_);
    int number = 0;
    // verifyTable accepts an existing nullable integer column, so finding it in place is a normal
    // case here.
    rc = exec(*this, conn_, sqlf("ALTER TABLE %U ADD (%U INTEGER DEFAULT NULL)", table.c_str(), C),
              {kColumnExists}, &number);
    if (rc != 0)
        return rc;
    // Only a column added by this call may be dropped on failure. When number is 1430 the column
    // was the user's before, and dropping it would destroy their column.
    if (number == 0)
        undo.add(sqlf("ALTER TABLE %U DROP (%U)", table.c_str(), C));
    // A unique index ties a raster to at most one row, while rows with null are not restricted.
    // With the history bit set the index is plain, so several rows may hold the same raster id.
    std::u16string sql = sqlf("%s %U ON %U (%U)", history ? "CREATE INDEX" : "CREATE UNIQUE INDEX",
                              index.c_str(), table.c_str(), C);
    const std::u16string bIndex = tune(info, DBTUNE_B_INDEX_RASTER);
    if (!bIndex.empty())
        sql += u" " + bIndex;
    if ((rc = exec(*this, conn_, sql)) != 0)
        return undo.fail(rc);
    // The index needs its own undo entry, because a column that was there before stays and would
    // keep the index.
    undo.add(sqlf("DROP INDEX %U.%U", W(rascol_->owner).c_str(), index.c_str()));
    if ((rc = exec(*this, conn_, triggerText(rascol_))) != 0)
        return undo.fail(rc);
    undo.add(sqlf("DROP TRIGGER %s_%d", TriggerNamePrefix, static_cast<int>(rascol_->id)));
    if (mv) {
        // The adds table gets the same column under the same rule: number is written again by this
        // call and decides whether the column may be dropped.
        rc = exec(*this, conn_,
                  sqlf("ALTER TABLE %U ADD (%U INTEGER DEFAULT NULL)", addsTable.c_str(), C),
                  {kColumnExists}, &number);
        if (rc != 0)
            return undo.fail(rc);
        if (number == 0)
            undo.add(sqlf("ALTER TABLE %U DROP (%U)", addsTable.c_str(), C));
        // The index on the adds table is never unique, so one raster id may appear there in
        // several rows. Its suffix keeps the name apart from the business table's index, for
        // example zel_rix_7 and zel_rix_7_a.
        sql = sqlf("CREATE INDEX %U_a ON %U (%U)", index.c_str(), addsTable.c_str(), C);
        const std::u16string aIndex = tune(info, DBTUNE_A_INDEX_RASTER);
        if (!aIndex.empty())
            sql += u" " + aIndex;
        // This is the last step, so its own index needs no undo entry; a failure takes back
        // everything added before it.
        if ((rc = exec(*this, conn_, sql)) != 0)
            return undo.fail(rc);
    }
    return 0;
}

int RasterColumnOperation::createTrigger() {
    if (rascol_ == nullptr)
        return ZE_INVALID_POINTER;
    // The text below fits integer columns only; the GeoRaster trigger is made in georColumnAdd
    // together with its column.
    if (existingGeoraster(rascol_) || kindOf(rascol_) == DB_RASTER_GEORASTER)
        return 0;
    return exec(*this, conn_, triggerText(rascol_));
}

// The id alone is enough to form the name, so this works after the column's record is gone. A
// trigger that does not exist counts as dropped.
int RasterColumnOperation::dropTrigger(LONG id) {
    return exec(*this, conn_, sqlf("DROP TRIGGER %s_%d", TriggerNamePrefix, static_cast<int>(id)),
                {kNoTrigger});
}

namespace {

// An entry point on one raster column: the column is required, and a failed
// statement is reported under the entry point's name.
template <class Work>
int onColumn(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol, const char* name, Work work,
             bool map942 = false) {
    if (conn == nullptr || rascol == nullptr)
        return ZE_INVALID_POINTER;
    // The operation lives until finish returns, because the error noted by the work is read from
    // it there. The work runs first, as its result is an argument of finish.
    RasterColumnOperation op(conn, rascol);
    return finish(conn, op, name, work(op), map942);
}

} // namespace

// ---- Entry points
// --------------------------------------------------------------------------------

int DB_rastercolumn_verify_table(_DB_ConnectionRecord* conn, ZE_RASCOLINFO* rascol) {
    if (conn == nullptr || rascol == nullptr)
        return ZE_INVALID_POINTER;
    // The record goes to verifyTable as an argument because the check writes to it: owner, table,
    // column and mask may change, even when the check later fails.
    RasterColumnOperation op(conn, nullptr);
    return finish(conn, op, "DB_rastercolumn_verify_table", op.verifyTable(rascol));
}

int DB_rastercolumn_grant_zel_privileges(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                         int grant) {
    // The final true makes a missing business table answer ZE_TABLE_NOEXIST, without an error on
    // the connection or in the log.
    return onColumn(
        conn, rascol, "DB_rastercolumn_grant_zel_privileges",
        [&](RasterColumnOperation& op) { return op.setPrivileges(grant != 0); }, true);
}

int DB_rastercolumn_create_tables(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    return onColumn(conn, rascol, "DB_rastercolumn_create_tables",
                    [&](RasterColumnOperation& op) { return op.createMetadataTables(); });
}

int DB_rastercolumn_drop_tables(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    return onColumn(conn, rascol, "DB_rastercolumn_drop_tables",
                    [&](RasterColumnOperation& op) { return op.dropMetadataTables(); });
}

// The registration is required here, unlike in the nulling and truncating calls; alterTable
// refuses a null one.
int DB_rastercolumn_alter_user_table(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                     const ZE_REGINFO* registration) {
    return onColumn(conn, rascol, "DB_rastercolumn_alter_user_table",
                    [&](RasterColumnOperation& op) { return op.alterTable(registration); });
}

int DB_rastercolumn_create_user_trigger(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    return onColumn(conn, rascol, "DB_rastercolumn_create_user_trigger",
                    [&](RasterColumnOperation& op) { return op.createTrigger(); });
}

int DB_rastercolumn_drop_user_trigger(_DB_ConnectionRecord* conn, LONG rastercolumn_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // No record is needed, since the trigger is named by id, so onColumn with its check for a
    // record is not used.
    RasterColumnOperation op(conn, nullptr);
    return finish(conn, op, "DB_rastercolumn_drop_user_trigger", op.dropTrigger(rastercolumn_id));
}

int DB_rastercolumn_set_null(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                             const ZE_REGINFO* registration) {
    // A missing business or adds table is again answered with ZE_TABLE_NOEXIST and not recorded.
    return onColumn(
        conn, rascol, "DB_rastercolumn_set_null",
        [&](RasterColumnOperation& op) { return op.setNull(registration); }, true);
}

int DB_rastercolumn_truncate_tables(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                    const ZE_REGINFO* registration) {
    // Here error 942 is not mapped: missing raster tables are already tolerated, so it can only
    // come from the nulling step and is reported as a DBMS error.
    return onColumn(conn, rascol, "DB_rastercolumn_truncate_tables",
                    [&](RasterColumnOperation& op) { return op.truncate(registration); });
}

int DB_rastercolumn_create_views(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    return onColumn(conn, rascol, "DB_rastercolumn_create_views",
                    [&](RasterColumnOperation& op) { return op.createViews(); });
}

int DB_rastercolumn_drop_views(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    return onColumn(conn, rascol, "DB_rastercolumn_drop_views",
                    [&](RasterColumnOperation& op) { return op.dropViews(); });
}
