// The shape of business rows an update stream changes on a layer kept in
// F<n> (see dbfeat.h): the feature ids of the rows the update selects are
// read before the business update; afterwards every row that has a feature
// gets its F<n> row rewritten and its grid rows replaced, and a row without
// one gets a new feature id, its feature row and grid rows.

#include <cstdlib>
#include <cstring>
#include <string>

#include "OraDriver.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbfeat.h"
#include "dbfeat_int.h"
#include "dbparams.h"
#include "dbspix_edit.h"
#include "dbstream.h"
#include "dbvalue.h"
#include "zelerror.h"
#include "zelshape.h"

namespace ext = oradrv::ext;

namespace {

enum { kBatch = 100 };

bool append(int32_t** list, int32_t* count, int32_t* capacity, int32_t value) {
    if (*count == *capacity) {
        const int32_t n = *capacity > 0 ? *capacity * 2 : kBatch;
        auto* grown = static_cast<int32_t*>(std::realloc(*list, size_t(n) * sizeof(int32_t)));
        if (!grown)
            return false;
        *list = grown;
        *capacity = n;
    }
    (*list)[(*count)++] = value;
    return true;
}

// A statement of this file on its own descriptor, freed on every path.
struct Statement {
    DB_SDA_DEF sda{};
    ~Statement() {
        if (sda.tag[0] != 0)
            db_sda_free(&sda);
    }
};

// The where clause's own placeholder, bound to the row's slot.
int bindWhere(_DB_StreamRecord* stream, Statement& st, const DB_FeatureWhere* w) {
    if (!w->bind_name)
        return 0;
    return S_bind_column(stream, &st.sda, w->bind_name, w->bind_def, w->bind_slot, w->bind_ind,
                         w->bind_len, 0, 0);
}

} // namespace

int db_feature_rows_select(_DB_StreamRecord* stream, const DB_FeatureWhere* w) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || !w || !w->target || !w->shape)
        return ZE_INVALID_POINTER;
    f->sel_count = 0;
    f->new_count = 0;
    try {
        // The row id names a row without a feature; without a row-id column
        // such rows are counted only.
        const bool ids = w->row_id && w->row_id[0] != 0;
        std::u16string sql = u"SELECT " + std::u16string(w->shape) + u", " +
                             (ids ? std::u16string(w->row_id) : std::u16string(u"0")) + u" FROM " +
                             w->target;
        if (w->where && w->where[0] != 0)
            sql += u" WHERE (" + std::u16string(w->where) + u")";
        // The clause's parameters take the values of this execution.
        const int params = db_stream_parameter_count(stream);
        Statement st;
        int rc = db_feature_prepare(stream, &st.sda, 1 + params, 2, sql);
        if (rc != 0)
            return rc;
        int32_t fids[kBatch], rows[kBatch];
        int16_t fid_ind[kBatch], row_ind[kBatch];
        if (db_sda_define_array_by_pos(&st.sda, 1, fids, 4, ext::INT, fid_ind, nullptr, 4,
                                       nullptr) != 0 ||
            db_sda_define_array_by_pos(&st.sda, 2, rows, 4, ext::INT, row_ind, nullptr, 4,
                                       nullptr) != 0)
            return db_feature_failed(
                stream, &st.sda, "S_init_select_existing_features_xml: OCI Define Error (%d).\n");
        if (bindWhere(stream, st, w) != 0)
            return db_feature_failed(stream, &st.sda,
                                     "S_init_select_existing_features: OCI Bind Error (%d).\n");
        if (params > 0 && (rc = db_stream_set_parameter_values(stream, &st.sda)) != 0)
            return rc;
        int32_t seen = 0;
        rc = db_sda_execute_and_fetch(&st.sda, kBatch);
        for (;;) {
            if (rc != 0 && rc != 1403)
                return db_feature_failed(
                    stream, &st.sda,
                    "S_update_existing_features_xml: OCI Execute/Fetch Error (%d).\n");
            const int32_t got = st.sda.rpc - seen;
            for (int32_t i = 0; i < got; ++i) {
                const bool ok = fid_ind[i] != -1
                                    ? append(&f->sel_fids, &f->sel_count, &f->sel_capacity, fids[i])
                                    : append(&f->new_rows, &f->new_count, &f->new_capacity,
                                             row_ind[i] == -1 ? 0 : rows[i]);
                if (!ok)
                    return DB_ERR_NO_MEMORY;
            }
            seen = st.sda.rpc;
            if (rc == 1403 || got < kBatch)
                break;
            rc = db_sda_fetch(&st.sda, kBatch);
        }
        return 0;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

int32_t db_feature_rows_selected(const _DB_StreamRecord* stream) {
    const DB_FeatureEdit* f = stream ? stream->feature_edit : nullptr;
    return f ? f->sel_count + f->new_count : 0;
}

int db_feature_rows_write(_DB_StreamRecord* stream, _ZE_ShapeRecord* feature,
                          const DB_FeatureWhere* w) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || !w || !feature)
        return ZE_INVALID_POINTER;
    int rc = 0;
    // Rows with their feature: the F<n> rows rewritten, the grid rows
    // replaced.
    if (f->sel_count > 0) {
        int32_t first = f->sel_fids[0];
        rc = db_init_update_one_feature(stream, feature, &first);
        if (rc == 0)
            rc = db_execute_update_features(stream, f->sel_count, f->sel_fids);
        if (rc == 0)
            rc = db_execute_insert_spix(stream);
        if (rc != 0)
            return rc;
    }
    if (f->new_count == 0)
        return 0;
    // Rows without one: each is named by its row id.
    if (!w->row_id || w->row_id[0] == 0)
        return -186;
    try {
        Statement st;
        const std::u16string sql = u"UPDATE " + std::u16string(w->target) + u" SET " + w->shape +
                                   u" = :fid WHERE " + w->row_id + u" = :rid";
        rc = db_feature_prepare(stream, &st.sda, 2, 0, sql);
        if (rc != 0)
            return rc;
        int32_t fid = 0, rid = 0;
        if (db_sda_bind_by_name(&st.sda, ":fid", &fid, 4, ext::INT, nullptr, nullptr) != 0 ||
            db_sda_bind_by_name(&st.sda, ":rid", &rid, 4, ext::INT, nullptr, nullptr) != 0)
            return db_feature_failed(stream, &st.sda,
                                     "S_init_update_table_by_rowid OCI Bind Error (%d).\n");
        // The update of one row by its row id writes the new feature with
        // the one-row insert; an update by where clause with the stream's.
        const bool one_row = w->bind_name != nullptr;
        rc = one_row ? db_init_insert_row_feature(stream) : db_init_insert_feature(stream);
        for (int32_t i = 0; i < f->new_count && rc == 0; ++i) {
            rid = f->new_rows[i];
            if ((fid = db_layer_get_fid_range(stream, 1)) < 0)
                return fid;
            if (db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT) != 0)
                return db_feature_failed(
                    stream, &st.sda, "S_update_non_existent_features: OCI Execute Error (%d).\n");
            if (one_row) {
                rc = db_bind_insert_update_row_feature(stream, f->shape_column, feature, 1);
                if (rc == 0)
                    rc = db_execute_insert_row_feature(stream, &fid);
            } else {
                rc = db_bind_insert_update_feature(stream, f->shape_column, feature, 1);
                if (rc == 0)
                    rc = db_execute_insert_feature(stream, &fid);
            }
        }
        return rc;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}
