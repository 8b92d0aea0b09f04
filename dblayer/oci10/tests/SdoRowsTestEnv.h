#pragma once

// Rows of a test table with an SDO_GEOMETRY column written through a
// stream's object binds, as a loader writes them.

#include <cstdint>
#include <vector>

#include "dboci.h"
#include "dbsdo_feat.h"
#include "dbstream.h"
#include "zelshape.h"

namespace sdotest {

// Writes the shapes (null: a NULL shape) with ids first_id.. by the insert
// statement given (binds :id and :sdo1), in batches of the stream's rows,
// and commits: 0 or the first failure.
inline int storeShapes(_DB_StreamRecord* s, const std::vector<ZE_SHAPE>& shapes,
                       const char16_t* insert, int32_t first_id) {
    int rc = db_sqltype_allocate_buffers(s);
    if (rc != 0)
        return rc;
    db_sqltype_add_update_stmt(s, nullptr, 0);
    DB_SDO_BUFFERS* x = s->sdo;
    DB_SDA_DEF sda;
    db_sda_init(s->conn, &sda);
    sda.nbnd_cols = 2;
    std::vector<int32_t> ids(size_t(x->rows));
    rc = db_sda_prepare_stmt(&sda, insert);
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":id", ids.data(), 4, 3, nullptr, nullptr);
    if (rc == 0)
        rc = db_sqltype_bind_columns2(s, &sda);
    for (size_t first = 0; rc == 0 && first < shapes.size(); first += size_t(x->rows)) {
        int32_t n = 0;
        for (size_t i = first; rc == 0 && i < shapes.size() && n < x->rows; ++i, ++n) {
            ids[size_t(n)] = first_id + int32_t(i);
            if (shapes[i] == nullptr)
                db_sqltype_set_indicator2(s, -1, n);
            else
                rc = db_sqltype_buffer_feature(s, shapes[i], n);
        }
        if (rc == 0)
            rc = db_sda_execute_stmt(&sda, uint32_t(n), 0);
    }
    db_sda_free(&sda);
    return rc != 0 ? rc : db_transaction_commit(s->conn);
}

} // namespace sdotest
