// Rebuilding a layer's grid index from its features, densely from their
// envelopes or sparsely from their shapes, going on after a snapshot that
// became too old (dbspix_io.h).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dbenvp_io.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_io.h"
#include "dboci.h"
#include "dbs_sequence.h"
#include "dbs_state_block.h"
#include "dbspix_edit.h"
#include "dbspix_io.h"
#include "dbutil.h"
#include "shapegeom.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zellayergrid.h"
#include "zelshape.h"
#include "zelwstr.h"

using dbadm::logf;
using dbadm::sqlf;

namespace {

// Rebuilds a layer's grid index and proposes grid sizes for a layer. For a rebuild,
// DB_layer_generate_spix removes the old rows and lets Rebuild::run read the features in id order
// through a FeatureCursor, turn each envelope into system units and then into grid cells, and file
// the cells through a BulkInsert; a sparse layer may also need the shape itself, which ShapeReader
// fetches by row id. The id order matters, because a read that breaks off is taken up again after
// the last filed feature. The proposal works from all envelopes for lines and areas, and from the
// point density otherwise.
enum { kRows = 100 };
constexpr int32_t kSnapshotTooOld = 1555;
// Resumptions in a row that file nothing before the read gives up.
constexpr int kFruitlessResumptions = 10;

// Up to 100 index rows, written by one array insert.
struct BulkInsert {
    _DB_ConnectionRecord* conn;
    DB_SDA_DEF sda{};
    bool prepared = false;
    // Rows waiting in the arrays; below 100 between successful calls of add().
    int32_t count = 0;
    int32_t since_commit = 0;
    int32_t fid[kRows];
    // One array per column, not per row, so that each can be bound on its own with a stride of 8
    // bytes.
    int64_t num[6][kRows]; // gx, gy and the envelope, as 64-bit integers

    explicit BulkInsert(_DB_ConnectionRecord* c) : conn(c) {}
    // Rows still waiting are dropped here, not written: the owner has to call flush() first.
    ~BulkInsert() {
        if (prepared)
            db_sda_free(&sda);
    }
    int prepare(const WCHAR* table, const char* who) {
        db_sda_init(conn, &sda);
        sda.nbnd_cols = 7;
        // Set before the statement is prepared, so that the destructor also releases it when
        // preparing fails.
        prepared = true;
        int rc = db_sda_prepare_stmt(
            &sda,
            sqlf("INSERT INTO %U VALUES ( :fid, :gx, :gy, :eminx, :eminy, :emaxx, :emaxy )", table)
                .c_str());
        if (rc != 0)
            return rc;
        // Cells bind as 64-bit integers: the stand-in's VARNUM array binds fail.
        rc = db_sda_bind_array_of_struct(&sda, ":fid", fid, 4, oradrv::ext::INT, nullptr, nullptr,
                                         4, 0, 0);
        static const char* const kNames[6] = {":gx", ":gy", ":eminx", ":eminy", ":emaxx", ":emaxy"};
        // The statement keeps the addresses of fid and num and reads them at each execution, so
        // the object must stay where it is once prepared.
        for (int i = 0; i < 6 && rc == 0; ++i)
            rc = db_sda_bind_array_of_struct(&sda, kNames[i], num[i], 8, oradrv::ext::INT, nullptr,
                                             nullptr, 8, 0, 0);
        if (rc != 0) {
            logf(conn, "%s Execute Error (%d)\n", who, rc);
            dberr(conn, db_sda_oci_error(&sda));
            return ZE_DBMS_ERROR;
        }
        return 0;
    }
    int add(int32_t id, int64_t gx, int64_t gy, const int64_t env[4]) {
        fid[count] = id;
        const int64_t v[6] = {gx, gy, env[0], env[1], env[2], env[3]};
        for (int i = 0; i < 6; ++i)
            num[i][count] = v[i];
        // An error comes from the flush and so concerns the whole batch, not just this row. After
        // one, nothing more may be added: count is still 100 and the next row would land past the
        // arrays.
        return ++count == kRows ? flush() : 0;
    }
    int flush() {
        if (count == 0)
            return 0;
        if (db_sda_execute_stmt(&sda, static_cast<uint32_t>(count), DB_EXEC_DEFAULT) != 0) {
            const DB_OCI_ERROR e = db_sda_oci_error(&sda);
            logf(conn, "S_execute_insert Execute Error (%d)\n", static_cast<int>(e.code));
            dberr(conn, e);
            return ZE_DBMS_ERROR;
        }
        since_commit += count;
        count = 0;
        // Full batches hold 100 rows, so this commits after every 25th. Rows are therefore
        // permanent before the rebuild is complete, and undoing a failed one takes a delete, not a
        // rollback.
        if (since_commit >= 2500) {
            db_transaction_commit(conn);
            since_commit = 0;
        }
        return 0;
    }
};

// The features of F<n> in feature id order, 100 rows a fetch: the dense
// read takes fid and the envelope, the sparse one also the number of
// points, the entity and the row id.
struct FeatureCursor {
    _DB_ConnectionRecord* conn;
    // Borrowed: the name's buffer has to outlive the cursor, since start() reads it again on each
    // resumption.
    const WCHAR* table;
    bool sparse;
    DB_SDA_DEF sda{};
    bool open = false;
    int32_t fid[kRows], points[kRows], entity[kRows];
    // Indexed by column, then row: env[2][r] is the maximum x of row r. Every fetch fills the
    // arrays from row 0 again.
    double env[4][kRows];
    WCHAR rowid[kRows][20];

    FeatureCursor(_DB_ConnectionRecord* c, const WCHAR* f, bool s) : conn(c), table(f), sparse(s) {}
    ~FeatureCursor() { close(); }
    void close() {
        if (open)
            db_sda_free(&sda);
        open = false;
    }
    // The Oracle code of a read's outcome: 0, 1403 or the failure's.
    int oracleCode(int rc) {
        // 1403 is Oracle's end of data. It is no failure, and the last rows may arrive together
        // with it.
        if (rc == 0 || rc == 1403)
            return rc;
        // The driver's return code does not tell one failure from another; the Oracle code does,
        // and run() needs it to recognise a snapshot that is too old.
        const DB_OCI_ERROR e = db_sda_oci_error(&sda);
        return e.code != 0 ? static_cast<int>(e.code) : rc;
    }
    // The statement (after a feature id when after >= 0) prepared, defined,
    // executed and its first rows fetched: the Oracle code.
    int start(int64_t after) {
        // Makes start() repeatable: the former statement is released before sda is used for the
        // new one.
        close();
        std::u16string sql;
        if (!sparse)
            sql = after < 0
                      ? sqlf("SELECT fid, eminx, eminy, emaxx, emaxy from %U ORDER BY fid", table)
                      : sqlf("SELECT fid, eminx, eminy, emaxx, emaxy from %U where fid > "
                             "%d order by fid",
                             table, static_cast<int>(after));
        else
            sql = after < 0 ? sqlf("SELECT fid,numofpts,entity,eminx,eminy,emaxx,emaxy,ROWID FROM "
                                   "%U ORDER BY fid",
                                   table)
                            : sqlf("SELECT fid,numofpts,entity,eminx,eminy,emaxx, emaxy,ROWID FROM "
                                   "%U where fid > %d order by fid",
                                   table, static_cast<int>(after));
        db_sda_init(conn, &sda);
        // Set before preparing, so that close() releases the statement whichever of the next steps
        // fails.
        open = true;
        sda.ndfn_cols = sparse ? 8 : 5;
        int rc = db_sda_prepare_stmt(&sda, sql.c_str());
        if (rc != 0)
            return oracleCode(rc);
        // The positions follow the select list, so the defines below have to keep its order: fid,
        // then points and entity when sparse, the four envelope columns, and the row id last.
        int pos = 1;
        rc = db_sda_define_array_by_pos(&sda, pos++, fid, 4, oradrv::ext::INT, nullptr, nullptr, 4,
                                        nullptr);
        if (sparse) {
            if (rc == 0)
                rc = db_sda_define_array_by_pos(&sda, pos++, points, 4, oradrv::ext::INT, nullptr,
                                                nullptr, 4, nullptr);
            if (rc == 0)
                rc = db_sda_define_array_by_pos(&sda, pos++, entity, 4, oradrv::ext::INT, nullptr,
                                                nullptr, 4, nullptr);
        }
        for (int i = 0; i < 4 && rc == 0; ++i)
            rc = db_sda_define_array_by_pos(&sda, pos++, env[i], 8, oradrv::ext::FLT, nullptr,
                                            nullptr, 8, nullptr);
        if (sparse && rc == 0)
            rc = db_sda_define_array_by_pos(&sda, pos++, rowid, sizeof rowid[0], oradrv::ext::STR,
                                            nullptr, nullptr, sizeof rowid[0], nullptr);
        if (rc != 0)
            return oracleCode(rc);
        return oracleCode(db_sda_execute_and_fetch(&sda, kRows));
    }
    int next() { return oracleCode(db_sda_fetch(&sda, kRows)); }
    // The rows fetched since the statement was executed, not those of the last fetch; run() takes
    // the difference.
    int rows() { return db_sda_get_rpc(&sda); }
};

// One feature's shape read by its row id from F<n>.points, piece by piece,
// and decoded for the layer's storage.
struct ShapeReader {
    _DB_ConnectionRecord* conn;
    const _ZE_LayerRecord* layer;
    const WCHAR* table;
    DB_SDA_DEF sda{};
    bool prepared = false;
    // Bound once by address: read() overwrites the text and the same statement is executed again.
    WCHAR rowid[20] = {0};
    std::vector<unsigned char> buffer;
    int16_t ind = 0;
    uint16_t rcode = 0;
    // Owned here and replaced by the next read(), so a caller may use the pointer only until then.
    SG_SHAPE shape = nullptr;

    ShapeReader(_DB_ConnectionRecord* c, const _ZE_LayerRecord* l, const WCHAR* f)
        : conn(c), layer(l), table(f) {}
    ~ShapeReader() {
        reset();
        if (shape)
            SgShapeFree(shape);
    }
    void reset() {
        if (prepared)
            db_sda_free(&sda);
        prepared = false;
    }
    int prepare() {
        db_sda_init(conn, &sda);
        sda.nbnd_cols = 1;
        sda.ndfn_cols = 1;
        // Set first, so that reset() releases the statement even if preparing or binding fails.
        prepared = true;
        int rc = db_sda_prepare_stmt(
            &sda, sqlf("SELECT points from %U WHERE ROWID = :row_id", table).c_str());
        if (rc == 0)
            rc = db_sda_bind_by_name(&sda, ":row_id", rowid, sizeof rowid, oradrv::ext::STR,
                                     nullptr, nullptr);
        // Size 0: the value arrives in pieces.
        if (rc == 0)
            rc = db_sda_define_by_pos(&sda, 1, nullptr, 0, oradrv::ext::LBI, &ind, nullptr, &rcode);
        return rc;
    }
    int dbFailed() {
        // The error has to be taken from the statement before reset() frees it. After the reset
        // the next read prepares a new one.
        dberr(conn, db_sda_oci_error(&sda));
        reset();
        return ZE_DBMS_ERROR;
    }
    // The bytes of the row's points into buffer: 0, -12 or -51.
    int fetchPoints(size_t* length) {
        if (!prepared && prepare() != 0)
            return dbFailed();
        // Executes without fetching; the fetch below then asks for the first piece.
        if (db_sda_execute_nrows(&sda, 0) != 0)
            return dbFailed();
        int rc = db_sda_fetch(&sda, 1);
        size_t have = 0;
        // 99 is OCI's request for a buffer for the next piece. For 150000 bytes the loop runs
        // three times: the buffer grows to 60000, 120000 and 180000, and have ends at 60000 +
        // 60000 + 30000.
        while (rc == 99) {
            if (buffer.size() < have + 60000)
                buffer.resize(have + 60000);
            // Holds the room offered on the way in and the bytes delivered once the fetch returns,
            // so it is added to have only after that fetch.
            uint32_t piece = 60000;
            if (db_sda_set_piecewise_info(&sda, buffer.data() + have, piece, &ind, &piece,
                                          &rcode) != 0)
                return dbFailed();
            rc = db_sda_fetch(&sda, 1);
            if (rc == 0 || rc == 99 || rc == 1403)
                have += piece;
        }
        // The buffer is reused and does not shrink, so bytes of an earlier feature may lie in it;
        // only the length tells what belongs to this row.
        if (rc == 1403 || ind == -1)
            have = 0; // the row is gone or holds no points: nothing to file
        else if (rc != 0)
            return dbFailed();
        *length = have;
        return 0;
    }
    // The shape of the row: 0 with *out (owned here), -12, -51 or a
    // decoding code.
    int read(const WCHAR* id, int32_t fid, int32_t points, int32_t entity, SG_SHAPE* out) {
        std::memset(rowid, 0, sizeof rowid);
        // At most 19 characters are copied, which leaves the zeroed last one as the terminator.
        for (int i = 0; i < 19 && id[i]; ++i)
            rowid[i] = id[i];
        size_t length = 0;
        int rc = fetchPoints(&length);
        if (rc != 0)
            return rc;
        if (shape) {
            SgShapeFree(shape);
            shape = nullptr;
        }
        // Lack of memory gets its own code because fileFeature() stops the rebuild on it, while it
        // answers other shape errors by filing the envelope's cells.
        if ((rc = SgShapeCreate(layer->coordref, &shape)) != 0)
            return rc == SG_OUT_OF_MEMORY ? ZE_OUT_OF_SVMEM : ZES_map_shape_error_to_zel(rc);
        *out = shape;
        // A raised layer's features stored before the raise are on its
        // former grid: they are filed on the new one.
        SG_COORDREF basic = (layer->layer_flags & ZE_LAYER_PRECISION_MIXED) != 0
                                ? layer->secondary_coordref
                                : nullptr;
        return db_spix_shape_of_points(layer->coordref, basic, layer->eflags, fid, points,
                                       static_cast<int16_t>(entity), buffer.data(), length, shape);
    }
};

// One rebuild: the layer, its names and sizes, what was filed.
struct Rebuild {
    _DB_ConnectionRecord* conn;
    _ZE_LayerRecord* layer;
    bool sparse, quiet;
    // The cell sizes in system units. They, the origin and the scale below are filled in by the
    // caller before run().
    int64_t sizes[3];
    double fx = 0, fy = 0, units = 1;
    // The most cells one feature may take, 8000 when the connection sets no positive limit.
    int64_t limit;
    WCHAR f[200], s[200];
    BulkInsert bulk;
    ShapeReader reader;
    // Reused from feature to feature with its capacity; released with free(), so it has to come
    // from the C allocator.
    DB_GridRecord* records = nullptr;
    int32_t capacity = 0;

    Rebuild(_DB_ConnectionRecord* c, _ZE_LayerRecord* l, bool q)
        : conn(c), layer(l), sparse((l->layer_flags & ZE_LAYER_SPARSE_GRID) != 0), quiet(q),
          limit(c->max_grids_per_feature > 0 ? c->max_grids_per_feature : 8000), bulk(c),
          reader(c, l, f) {}
    ~Rebuild() { std::free(records); }

    const char* name() const {
        return sparse ? "S_layer_generate_sparse_spix" : "S_layer_generate_spix";
    }

    // The rows of one feature (its envelope in system units).
    int fileFeature(const FeatureCursor& cur, int r, const int64_t env[4]) {
        const int32_t id = cur.fid[r];
        int64_t range[4];
        if (sparse) {
            // Only the first size counts here. With a size of 1000 the envelope 2500, 700, 3100,
            // 900 gives columns 2 to 3 and row 0, which is two cells.
            for (int k = 0; k < 4; ++k)
                range[k] = env[k] / sizes[0];
            // One or two cells are filed without reading the shape: a shape that fills its
            // envelope from end to end reaches both, so the costly read could not drop either.
            if (db_grid_cell_count(range) > 2) {
                SG_SHAPE shape = nullptr;
                int rc = reader.read(cur.rowid[r], id, cur.points[r], cur.entity[r], &shape);
                // Only lack of memory and database failures end the rebuild here. After any other
                // code the feature goes on to the envelope's cells below.
                if (rc == ZE_OUT_OF_SVMEM || rc == DB_ERR_DBMS)
                    return rc;
                // A stored shape is not judged again: one the geometry
                // library would not build now is filed under every cell of
                // its envelope (a search still tests the shape itself).
                if (rc == 0) {
                    int32_t count = 0;
                    // A nil shape covers no cell: it gets no rows, and this counts as success.
                    if (SgShapeIsNil(shape))
                        return 0;
                    rc = S_create_feature_spix_records(
                        shape, id, sizes, static_cast<int32_t>(limit), &capacity, &count, &records);
                    for (int32_t i = 0; rc == 0 && i < count; ++i)
                        rc = bulk.add(id, records[i].gx, records[i].gy, env);
                    // The envelope's cells are used only if the records could not be made, none
                    // was produced, and the cause was neither memory nor the database. In every
                    // other case the outcome is final, so a feature is not filed both by shape and
                    // by envelope.
                    if (rc == 0 || rc == ZE_OUT_OF_SVMEM || rc == DB_ERR_DBMS || count > 0)
                        return rc;
                }
            }
        } else {
            // A dense layer is filed by its envelope alone, with all three sizes taking part in
            // the choice of cells.
            int rc = S_compute_feat_grid_envp(sizes[0], sizes[1], sizes[2], env[0], env[1], env[2],
                                              env[3], range);
            if (rc != 0)
                return rc;
        }
        // Checked before the first insert, so a feature that is too large adds no rows at all.
        // With a limit of 8000, 89 by 89 cells (7921) pass and 90 by 90 (8100) do not.
        if (db_grid_cell_count(range) > limit)
            return DB_GRID_TOO_SMALL;
        int rc = 0;
        // Both ends of the range are included, so an envelope within one cell still gives one row.
        for (int64_t gx = range[0]; rc == 0 && gx <= range[2]; ++gx)
            for (int64_t gy = range[1]; rc == 0 && gy <= range[3]; ++gy)
                rc = bulk.add(id, gx, gy, env);
        return rc;
    }

    int fileBatch(const FeatureCursor& cur, int n) {
        for (int r = 0; r < n; ++r) {
            // A maximum x below the minimum marks an empty envelope. The feature is skipped but
            // still counts as read.
            if (cur.env[2][r] < cur.env[0][r])
                continue; // no usable envelope: no rows
            // To the nearest system unit, below the false origin too (a
            // cast alone would round those towards it).
            auto unitsOf = [&](double v, double origin) {
                // With origin 0 and 10 units, -0.26 becomes -2.6, then -2.1 after adding a half,
                // and the floor gives -3; a cast of -2.1 would give -2.
                return static_cast<int64_t>(std::floor(0.5 + (v - origin) * units));
            };
            const int64_t env[4] = {unitsOf(cur.env[0][r], fx), unitsOf(cur.env[1][r], fy),
                                    unitsOf(cur.env[2][r], fx), unitsOf(cur.env[3][r], fy)};
            const int rc = fileFeature(cur, r, env);
            if (rc != 0)
                return rc;
        }
        return 0;
    }

    int failed(int rc) {
        logf(conn,
             rc == DB_GRID_TOO_SMALL ? "Error (%d), Spatial Index grid size is too small\n"
                                       "Inserting Spatial Index Records for layer %d\n"
                                     : "Error (%d), Inserting Spatial Index Records for layer %d\n",
             rc, static_cast<int>(layer->layer_id));
        // Part of the rows may be committed already, so all of the layer's rows are deleted and
        // the deletion is committed: the index ends up empty rather than partly filled. The
        // caller's code is passed on unchanged.
        S_delete_all_spix_recs(conn, layer->layer_id);
        db_transaction_commit(conn);
        return rc;
    }

    int readFailed(FeatureCursor& cur, int code) {
        logf(conn, "%s Error (%d)\n", name(), code);
        // The error is read from the cursor's statement, so this has to come before close().
        dberr(conn, db_sda_oci_error(&cur.sda));
        cur.close();
        return ZE_DBMS_ERROR;
    }

    int run() {
        // The names come first: the insert needs s, while the cursor and the shape reader use f.
        int rc = db_make_feature_table_name(conn, layer->layer_id, f, 200);
        if (rc == 0)
            rc = db_make_spix_table_name(conn, layer->layer_id, s, 200);
        if (rc == 0)
            rc = bulk.prepare(s, sparse ? "S_insert_sparse_spix_array" : "S_insert_spix_array");
        if (rc != 0)
            return rc;
        FeatureCursor cur(conn, f, sparse);
        int64_t lastFid = -1; // none filed yet: a resumption starts again
        // seen counts the rows of the current cursor, total those of all cursors, and fruitless
        // the resumptions since rows last arrived.
        int seen = 0, fruitless = 0, total = 0;
        int code = cur.start(-1);
        for (;;) {
            // Oracle reports 1555 when the undo data for the query's consistent view has been
            // overwritten, which a long read alongside many commits invites. After ten resumptions
            // without a row the code falls through to readFailed().
            if (code == kSnapshotTooOld && fruitless < kFruitlessResumptions) {
                // The snapshot is too old: a new cursor after the last filed feature.
                ++fruitless;
                // A new cursor counts its rows from zero again.
                seen = 0;
                if (lastFid < 0)
                    logf(conn, "%s: snapshot too old, reading again from the start\n", name());
                else
                    logf(conn, "%s: snapshot too old, reading again after feature %d\n", name(),
                         static_cast<int>(lastFid));
                // Nothing is filed twice: lastFid moves only after a whole batch, and the new
                // cursor starts behind it.
                code = cur.start(lastFid);
                continue;
            }
            if (code != 0 && code != 1403)
                return readFailed(cur, code);
            const int cumulative = cur.rows();
            // With 250 features the cumulative counts are 100, 200 and 250, so n is 100, 100 and
            // 50. The last 50 come with code 1403 and are still filed before the loop ends.
            const int n = cumulative - seen;
            if (!quiet && cumulative != 0 && cumulative % 500 == 0)
                std::printf("Generated Spatial Index for %d feature(s)\n", cumulative);
            if (n > 0) {
                fruitless = 0;
                if ((rc = fileBatch(cur, n)) != 0) {
                    cur.close();
                    return failed(rc);
                }
                // Counts features read by the current cursor, whereas the insert's own commits
                // count index rows.
                if (cumulative % 10000 == 0 && db_transaction_commit(conn) != 0) {
                    logf(conn, "Error (%d), Performing incremental commit\n", ZE_DBMS_ERROR);
                    cur.close();
                    return failed(ZE_DBMS_ERROR);
                }
                // Some rows of this feature may still wait in the insert's arrays. They outlast a
                // change of cursor, so the feature counts as filed.
                lastFid = cur.fid[n - 1];
                total += n;
            }
            seen = cumulative;
            // A short batch ends the read as well, even if the code is still 0.
            if (code == 1403 || n < kRows)
                break;
            code = cur.next();
        }
        cur.close();
        // The last batch is seldom full; without this flush its rows would be lost, and it must
        // precede the commit.
        if ((rc = bulk.flush()) != 0)
            return failed(rc);
        if (db_transaction_commit(conn) != 0) {
            logf(conn, "Error (%d), Performing commit\n", ZE_DBMS_ERROR);
            S_delete_all_spix_recs(conn, layer->layer_id);
            return ZE_DBMS_ERROR;
        }
        if (!quiet)
            std::printf("Generated Spatial Index for %d feature(s)\n", total);
        return 0;
    }
};

} // namespace

// Removes the old rows first and then files new ones, so a failure on the way does not bring the
// former index back. Any exception is reported as lack of memory, after the statements and buffers
// have been released by their destructors.
int DB_layer_generate_spix(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, int quiet) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        if (!db_layer_storage_is_engine(db_layer_storage_of_flags(layer->eflags)))
            return DB_LAYER_STORAGE_INVALID; // the kinds without F<n> and S<n>
        if (!quiet)
            std::printf("Removing Old Spatial Index Records . . .\n");
        int rc = S_delete_all_spix_recs(conn, layer->layer_id);
        if (rc == 0)
            rc = DB_layer_disable_spix_indices(conn, layer->layer_id);
        if (rc != 0)
            return rc;
        // The old rows are gone by now, so a layer without a grid is left with an empty index.
        if (layer->grid[0] == -1)
            return 0; // no grid index
        Rebuild build(conn, layer, quiet != 0);
        // Has to succeed before run(), which divides by the first size.
        if ((rc = db_layer_grid_sizes(layer, build.sizes)) != 0)
            return rc;
        SgCoordRefGetXY(layer->coordref, &build.fx, &build.fy, &build.units);
        return build.run();
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Grid size proposal ------------------------------------------------------------------------

namespace {

// Layers with one of these bits have shapes with an extent to measure; without any of them the
// layer is taken to hold points.
constexpr ULONG kLineOrAreaBits =
    ZE_EFLAG_SIMPLE_LINE | ZE_EFLAG_LINE | ZE_EFLAG_AREA | ZE_EFLAG_MULTIPART;

// The estimator fed every envelope of F<n>: its three sizes.
int sizesFromEnvelopes(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, double out[3]) {
    ZE_LAYERGRID grid = nullptr;
    int rc = ZES_LayerGrid_create_from_coordref(&grid, layer->coordref);
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_SVMEM : rc;
    // Releases the estimator on every way out, also when an exception passes through.
    struct Freed {
        ZE_LAYERGRID g;
        ~Freed() { ZES_LayerGrid_free(g); }
    } freed{grid};
    // An ST_GEOMETRY layer's envelopes are its values' own.
    const bool st_layer = (layer->eflags & DB_LAYER_STORAGE_SQLTYPE) != 0;
    // Filled and used only for layers that have a feature table; an ST_GEOMETRY layer is read from
    // its own table instead.
    WCHAR f[200];
    if (!st_layer && (rc = db_make_feature_table_name(conn, layer->layer_id, f, 200)) != 0)
        return rc;
    const WCHAR* g = layer->spatial_column;
    const std::u16string sql =
        st_layer ? sqlf("SELECT a.%U.minx,a.%U.miny,a.%U.maxx,a.%U.maxy FROM %U.%U a", g, g, g, g,
                        layer->owner, layer->table)
                 : sqlf("SELECT  eminx, eminy, emaxx, emaxy from %U", f);
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 4;
    double e[4][kRows];
    rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc != 0)
        return rc;
    for (int i = 0; i < 4 && rc == 0; ++i)
        rc = db_sda_define_array_by_pos(&st.sda, i + 1, e[i], 8, oradrv::ext::FLT, nullptr, nullptr,
                                        8, nullptr);
    int seen = 0;
    for (bool first = true; rc == 0; first = false) {
        // The first round executes and fetches, later ones only fetch. As in the rebuild, the row
        // count is cumulative and seen gives the rows already applied.
        const int code =
            first ? db_sda_execute_and_fetch(&st.sda, kRows) : db_sda_fetch(&st.sda, kRows);
        if (code != 0 && code != 1403) {
            rc = code;
            break;
        }
        const int total = db_sda_get_rpc(&st.sda);
        for (int r = 0; r < total - seen && rc == 0; ++r) {
            const ZE_ENVELOPE env{e[0][r], e[1][r], e[2][r], e[3][r]};
            rc = ZES_LayerGrid_apply_envelope(grid, &env);
        }
        // Goes on only after a full batch without end of data; a short one is the last.
        const bool more = code == 0 && total - seen == kRows;
        seen = total;
        if (!more)
            break;
    }
    if (rc != 0) {
        const DB_OCI_ERROR err = db_sda_oci_error(&st.sda);
        logf(conn, "DB_layer_calculate_grid_sizes Error (%d)\n", static_cast<int>(err.code));
        dberr(conn, err);
        return ZE_DBMS_ERROR;
    }
    rc = ZES_LayerGrid_get_grid_sizes(grid, &out[0], &out[1], &out[2]);
    // Without any row the sizes rest on nothing, so the result is an error even though the
    // estimator gave some.
    if (rc == 0 && seen == 0)
        return DB_NO_SHAPES_SELECTED;
    return rc;
}

// One level for points: the side of a square holding one point on average
// over the layer's envelope.
int sizeFromPoints(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, double out[3]) {
    out[0] = out[1] = out[2] = 0;
    double env[4] = {layer->envelope.minx, layer->envelope.miny, layer->envelope.maxx,
                     layer->envelope.maxy};
    // A minimum above its maximum means that the layer has no recorded envelope, so one is
    // computed from its shapes.
    if (env[0] > env[2] || env[1] > env[3]) {
        double zmin = 0, zmax = 0;
        const int rc =
            DB_layer_calculate_envelope(conn, layer, nullptr, nullptr, 0, env, &zmin, &zmax);
        if (rc != 0)
            return rc;
    }
    // Written as negations so that NaN is refused too. Points on one horizontal or vertical line
    // also end here, since their envelope has no area to divide.
    if (!(env[2] > env[0]) || !(env[3] > env[1]))
        return DB_NO_SHAPES_SELECTED;
    // The rows of an ST_GEOMETRY layer are its table's.
    WCHAR f[200];
    int rc = 0;
    if (layer->eflags & DB_LAYER_STORAGE_SQLTYPE)
        ZES_wsprintf(f, 200, "%U.%U", layer->owner, layer->table);
    else
        rc = db_make_feature_table_name(conn, layer->layer_id, f, 200);
    uint32_t rows = 0;
    if (rc == 0)
        rc = DBS_table_get_row_count(conn, f, &rows);
    if (rc != 0)
        return rc;
    if (rows == 0)
        return DB_NO_SHAPES_SELECTED;
    // An envelope of 1000 by 400 with 4000 rows gives 100 square units per point and so a side of
    // 10. The row count is known to be above zero here.
    const double size = std::sqrt((env[2] - env[0]) * (env[3] - env[1]) / rows);
    double fx = 0, fy = 0, units = 1;
    SgCoordRefGetXY(layer->coordref, &fx, &fy, &units);
    int64_t stored = 0;
    // A side is a length, not a position, so the origin passed is 0. If it comes to 255 system
    // units or fewer, no size is proposed and out stays zero.
    if (SgsValueToSystem(0.0, units, size, &stored) != 0 || stored <= 255)
        return DB_NO_SHAPES_SELECTED;
    // Only the first level is set; the other two stay 0.
    out[0] = size;
    return 0;
}

} // namespace

int DB_layer_calculate_grid_sizes(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                  double* gsize1, double* gsize2, double* gsize3) {
    if (!conn || !layer || !gsize1 || !gsize2 || !gsize3)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        const int32_t kind = db_layer_storage_of_flags(layer->eflags);
        // Unlike the rebuild, this also accepts ST_GEOMETRY layers, whose envelopes and rows can
        // be read from their own table.
        if (!db_layer_storage_is_engine(kind) && kind != DB_LAYER_STORAGE_SQLTYPE)
            return DB_LAYER_STORAGE_INVALID;
        double out[3] = {0, 0, 0};
        const int rc = (layer->eflags & kLineOrAreaBits) ? sizesFromEnvelopes(conn, layer, out)
                                                         : sizeFromPoints(conn, layer, out);
        // For lines and areas the caller's values stay untouched on failure. For points they are
        // written in any case, so a failure leaves zeros there.
        if (rc == 0 || !(layer->eflags & kLineOrAreaBits)) {
            *gsize1 = out[0];
            *gsize2 = out[1];
            *gsize3 = out[2];
        }
        return rc;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}
