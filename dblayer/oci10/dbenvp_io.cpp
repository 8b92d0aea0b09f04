// Envelopes of a layer's features (dbenvp_io.h).

#include "dbenvp_io.h"

#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_io.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbspix_io.h"
#include "dbutil.h"
#include "shapegeom.h"
#include "zelcheck.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecords.h"
#include "zelwstr.h"

using dbadm::logf;
using dbadm::sqlf;

namespace {

constexpr double kStartMin = 9223372036854775808.0; // 2^63

void start(double env[4], double* zmin, double* zmax) {
    env[0] = env[1] = kStartMin;
    env[2] = env[3] = 0;
    *zmin = *zmax = 0;
}

// The layer's storage kind: from its flags, or the cache when they are 0.
int kindOf(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int32_t* kind) {
    if (layer->eflags != 0) {
        *kind = db_layer_storage_of_flags(layer->eflags);
        return 0;
    }
    return db_layer_get_storage_type(conn, nullptr, layer->layer_id, kind);
}

bool sameTable(const WCHAR* name, const _ZE_LayerRecord* layer) {
    const std::u16string full = std::u16string(layer->owner) + u"." + layer->table;
    return ZES_wstrcasecmp(name, full.c_str()) == 0 || ZES_wstrcasecmp(name, layer->table) == 0;
}

// The aggregate statement over the layer's envelope columns.
std::u16string statement(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                         const ZE_SQL_CONSTRUCTW* construct) {
    const std::u16string f = sqlf("%U.F%d", layer->owner, static_cast<int>(layer->layer_id));
    const WCHAR* g = layer->spatial_column;
    const std::u16string t = std::u16string(layer->owner) + u"." + layer->table;
    const WCHAR* where =
        construct && construct->where && construct->where[0] ? construct->where : nullptr;
    while (where && *where == u' ')
        ++where;
    if (where && !*where)
        where = nullptr;
    std::u16string from;
    bool layer_named = false, alias = false, others = false;
    for (int i = 0; construct && i < construct->num_tables; ++i) {
        const WCHAR* name = construct->tables[i];
        if (!name)
            continue;
        if (sameTable(name, layer)) {
            layer_named = true;
        } else if (ZES_wstrcasecmp(name, g) == 0) {
            from += sqlf("%U %U, ", f.c_str(), g);
            alias = true;
        } else {
            from += sqlf("%U, ", name);
            others = true;
        }
    }
    if (!alias)
        from += sqlf("%U %U, ", f.c_str(), g);
    if (others || where || layer_named) {
        from += t + u", ";
        layer_named = true;
    }
    from.resize(from.size() - 2);
    logf(conn, "ENVP_fromclause: %U\n", from.c_str());
    std::u16string sql = sqlf("SELECT MIN(%U.eminx), MIN(%U.eminy), MAX(%U.emaxx), MAX(%U.emaxy), "
                              "MIN(%U.eminz), MAX(%U.emaxz) FROM %U where ",
                              g, g, g, g, g, g, from.c_str());
    if (where)
        sql += sqlf(" (%U)", where);
    if (others || layer_named)
        sql += sqlf("%s %U.fid = %U.%U", where ? " and " : "", g, t.c_str(), g);
    if (where || others || layer_named)
        sql += u" and ";
    sql += sqlf(" %U.entity != 0 and %U.numofpts != 0", g, g);
    logf(conn, "ENVP_sqlstmt: %U\n", sql.c_str());
    return sql;
}

// Runs the aggregate and takes what it returns that is not NULL.
int aggregate(_DB_ConnectionRecord* conn, const std::u16string& sql, double env[4], double* zmin,
              double* zmax) {
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 6;
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc != 0)
        return rc;
    double v[6] = {0, 0, 0, 0, 0, 0};
    int16_t ind[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6 && rc == 0; ++i)
        rc = db_sda_define_by_pos(&st.sda, i + 1, &v[i], 8, oradrv::ext::FLT, &ind[i], nullptr,
                                  nullptr);
    if (rc != 0) {
        logf(conn, "S_exec_get_envelope() OCI Define Error(%d).\n", rc);
        dberr(conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    if (rc != 0 && rc != 24347 && rc != 1403) {
        const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
        logf(conn, "S_exec_get_envelope() Fetch Error (%d)\n", static_cast<int>(e.code));
        dberr(conn, e);
        return ZE_DBMS_ERROR;
    }
    if (rc == 1403)
        return 0;
    double* out[6] = {&env[0], &env[1], &env[2], &env[3], zmin, zmax};
    for (int i = 0; i < 6; ++i)
        if (ind[i] != -1)
            *out[i] = v[i];
    return 0;
}

// One level's cell extremes in system units; a level without rows keeps
// its start values.
int spixLevel(_DB_ConnectionRecord* conn, const std::u16string& sql, int64_t size, int64_t mask,
              int64_t box[4]) {
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 4;
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc != 0)
        return rc;
    uint8_t num[4][22] = {};
    int16_t ind[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && rc == 0; ++i)
        rc = db_sda_define_by_pos(&st.sda, i + 1, num[i], 22, oradrv::ext::VNU, &ind[i], nullptr,
                                  nullptr);
    if (rc != 0) {
        logf(conn, "S_spix_get_envelope() OCI Define Error(%d).\n", rc);
        dberr(conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    if (rc == 1403 || (rc == 0 && ind[0] == -1)) {
        if (rc != 0)
            dberr(conn, db_sda_oci_error(&st.sda));
        return 0;
    }
    if (rc != 0 && rc != 24347) {
        const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
        logf(conn, "S_spix_get_envelope() Fetch Error (%d)\n", static_cast<int>(e.code));
        dberr(conn, e);
        return ZE_DBMS_ERROR;
    }
    int64_t cell[4];
    for (int i = 0; i < 4; ++i)
        if (ind[i] == -1 || !db_varnumber_to_int64(num[i], &cell[i]))
            return -139;
    constexpr int64_t kCap = 9007199254740992; // 2^53
    for (int i = 0; i < 4; ++i)
        cell[i] &= mask;
    box[0] = cell[0] * size;
    box[1] = cell[1] * size;
    box[2] = std::min<int64_t>((cell[2] + 1) * size, kCap);
    box[3] = std::min<int64_t>((cell[3] + 1) * size, kCap);
    return 0;
}

} // namespace

int db_get_envelope_by_spix(_DB_ConnectionRecord* conn, double env[4], double* zmin, double* zmax,
                            _ZE_LayerRecord* layer) {
    if (!conn || !env || !zmin || !zmax || !layer)
        return ZE_INVALID_POINTER;
    try {
        *zmin = *zmax = 0;
        int64_t sizes[3];
        WCHAR s[200];
        int rc = db_spix_sizes_and_name(conn, layer, sizes, s, 200);
        if (rc != 0)
            return rc;
        const int n = static_cast<int>(layer->layer_id);
        const std::u16string hint = sqlf("/*+ INDEX(S%d S%d_IX1) */ ", n, n);
        const std::u16string level[3] = {
            sqlf("SELECT %U MIN(GX),MIN(GY),MAX(GX),MAX(GY) FROM %U WHERE gx < %d", hint.c_str(), s,
                 DB_GRID_LEVEL2_OFFSET),
            sqlf("SELECT %U MIN(GX),MIN(GY),MAX(GX),MAX(GY) FROM %U WHERE gx >= %d and gx < %d",
                 hint.c_str(), s, DB_GRID_LEVEL2_OFFSET, DB_GRID_LEVEL3_OFFSET),
            sqlf("SELECT %U MIN(GX),MIN(GY),MAX(GX),MAX(GY) FROM %U WHERE gx >= %d ", hint.c_str(),
                 s, DB_GRID_LEVEL3_OFFSET)};
        const int64_t masks[3] = {0xFFFFFF, 0xFFFFFF, 0x1FFFFFF};
        int64_t all[4] = {INT64_MAX, INT64_MAX, -INT64_MAX, -INT64_MAX};
        for (int l = 0; l < db_grid_level_count(sizes); ++l) {
            int64_t box[4] = {INT64_MAX, INT64_MAX, -INT64_MAX, -INT64_MAX};
            if ((rc = spixLevel(conn, level[l], sizes[l], masks[l], box)) != 0)
                return rc;
            all[0] = std::min(all[0], box[0]);
            all[1] = std::min(all[1], box[1]);
            all[2] = std::max(all[2], box[2]);
            all[3] = std::max(all[3], box[3]);
        }
        double fx = 0, fy = 0, units = 1;
        SgCoordRefGetXY(layer->coordref, &fx, &fy, &units);
        for (int i = 0; i < 4; ++i)
            SgsValueToPlane((i % 2) ? fy : fx, units, 0, 0, all[i], &env[i]);
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_layer_calculate_envelope(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                                int use_index, double envelope[4], double* zmin, double* zmax) {
    if (!conn || !layer || !envelope || !zmin || !zmax)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        start(envelope, zmin, zmax);
        int32_t kind = 0;
        int rc = kindOf(conn, layer, &kind);
        if (rc != 0)
            return rc;
        if (!db_layer_storage_is_engine(kind))
            return DB_LAYER_STORAGE_INVALID;
        if (state)
            return ZE_INVALID_PARAM_VALUE; // state selections are not served yet
        if (use_index)
            return db_get_envelope_by_spix(conn, envelope, zmin, zmax, layer);
        return aggregate(conn, statement(conn, layer, construct), envelope, zmin, zmax);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_envelope_get_by_fids(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, int32_t count,
                            const int32_t* fids, const ZE_SQL_CONSTRUCTW* construct,
                            double envelope[4], double* zmin, double* zmax) {
    if (!conn || !layer || !envelope || !zmin || !zmax || (count > 0 && !fids))
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        start(envelope, zmin, zmax);
        if (count <= 0)
            return ZE_INVALID_PARAM_VALUE;
        int32_t kind = 0;
        int rc = kindOf(conn, layer, &kind);
        if (rc != 0)
            return rc;
        if (!db_layer_storage_is_engine(kind))
            return DB_LAYER_STORAGE_INVALID;
        std::u16string sql = statement(conn, layer, construct);
        sql += sqlf(" and  %U.fid in (", layer->spatial_column);
        for (int32_t i = 0; i < count; ++i)
            sql += sqlf("%d,", static_cast<int>(fids[i]));
        sql.back() = u')';
        return aggregate(conn, sql, envelope, zmin, zmax);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}
