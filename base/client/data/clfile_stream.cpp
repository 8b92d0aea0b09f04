// Streams bound to flat files: a query of a file fetches its records as
// rows, an insert into a file writes each executed row as a record. The
// description and its open file stay the program's; the stream holds the
// description in its file_info field until it is closed. Nothing here
// talks to the server.
#include <cstring>

#include "clinsert_int.h"
#include "shapegeom.h"
#include "zel_data.h"
#include "zelalloc.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelfileapi.h"
#include "zelstream_int.h"
#include "zelwstr.h"
#include "zescolumns.h"
#include "zlxfile_handle.h"

namespace {

enum { kFsNameUnits = ZE_FILEINFO_NAME_UNITS, kFsNarrowColumnChars = 32 };

int fsCode(int rc) {
    return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
}

size_t fsUnits(const WCHAR* t, size_t max) {
    size_t n = 0;
    while (n <= max && t[n] != 0)
        ++n;
    return n;
}

// Steps 1 and 2 of both bindings: the description, the names, the state.
int fsChecks(ZE_STREAM s, const _ZE_FileInfo* f, SHORT num_attributes, const WCHAR** columns) {
    int rc = ZES_fileinfo_ok(f);
    if (rc != 0)
        return rc;
    if (f->name[0] == 0)
        return ZE_FILEINFO_NOT_INIT;
    if (fsUnits(f->name, kFsNameUnits) > kFsNameUnits - 1)
        return ZE_INVALID_PARAM_VALUE;
    if (num_attributes <= 0)
        return ZE_INVALID_PARAM_VALUE;
    if (columns == nullptr)
        return ZE_INVALID_POINTER;
    for (SHORT i = 0; i < num_attributes; ++i) {
        if (columns[i] == nullptr)
            return ZE_INVALID_POINTER;
        if (columns[i][0] == 0)
            return ZE_INVALID_PARAM_VALUE;
    }
    if (s->status != STREAM_CLOSED && s->status != STREAM_INACTIVE)
        return ZE_STREAM_IN_PROGRESS;
    return 0;
}

// Step 3: the definitions of the asked columns (-38 for a name the file
// does not have).
int fsColumns(const _ZE_FileInfo* f, SHORT n, const WCHAR** columns, bool any_case,
              ZE_COLUMN_DEFW** out) {
    auto* defs =
        static_cast<ZE_COLUMN_DEFW*>(ZES_calloc(static_cast<size_t>(n), sizeof(ZE_COLUMN_DEFW)));
    if (defs == nullptr)
        return ZE_OUT_OF_CLMEM;
    for (SHORT i = 0; i < n; ++i) {
        const int k =
            f->column_defs != nullptr
                ? ZES_get_coldefs_idx(columns[i], f->num_columns, f->column_defs, any_case ? 0 : 1)
                : -1;
        if (k < 0) {
            ZES_free(defs);
            return ZE_ATTR_NOEXIST;
        }
        defs[i] = f->column_defs[k];
    }
    *out = defs;
    return 0;
}

// The per-column arrays and the shape columns' flags and coordinate
// references from the description's layer.
int fsShapeColumns(ZE_STREAM s, const _ZE_FileInfo* f, LONG flags) {
    STREAM_ROW& row = s->row;
    const size_t n = static_cast<size_t>(row.num_columns > 0 ? row.num_columns : 1);
    row.shape_flags = static_cast<LONG*>(ZES_calloc(n, sizeof(LONG)));
    s->coordrefs = static_cast<SG_COORDREF*>(ZES_calloc(n, sizeof(SG_COORDREF)));
    if (row.shape_flags == nullptr || s->coordrefs == nullptr)
        return ZE_OUT_OF_CLMEM;
    for (SHORT i = 0; i < row.num_columns; ++i) {
        if (row.column_defs[i].zel_type != ZE_SHAPE_TYPE)
            continue;
        row.shape_flags[i] = flags;
        SG_COORDREF ref = nullptr;
        if (SgCoordRefCreate(&ref) != 0)
            return ZE_OUT_OF_CLMEM;
        s->coordrefs[i] = ref;
        if (f->layer.coordref != nullptr) {
            const int rc = SgCoordRefDuplicate(f->layer.coordref, ref);
            if (rc != 0)
                return ZES_map_shape_error_to_client(rc);
        }
    }
    return 0;
}

// The checks and column descriptions both bindings start with; the stream
// gives up its results for the file's columns.
int fsBindColumns(ZE_STREAM s, _ZE_FileInfo* f, SHORT n, const WCHAR** columns, bool read) {
    int rc = fsChecks(s, f, n, columns);
    ZE_COLUMN_DEFW* defs = nullptr;
    if (rc == 0)
        rc = fsColumns(f, n, columns, read, &defs);
    if (rc != 0)
        return rc;
    ZES_stream_free_results(s);
    s->row.num_columns = n;
    s->row.column_defs = defs;
    s->file_info = f;
    return 0;
}

// The row's pointers and the bind descriptions of its n columns.
int fsRowPointers(ZE_STREAM s, SHORT n) {
    if (ZES_allocate_row_pointers(&s->row, 0) != 0)
        return ZE_OUT_OF_CLMEM;
    s->bind_info =
        static_cast<ZES_COLUMN_BIND*>(ZES_calloc(static_cast<size_t>(n), sizeof(ZES_COLUMN_BIND)));
    if (s->bind_info == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_init_column_bind_info(n, s->bind_info);
    return 0;
}

int fsBindRead(ZE_STREAM s, _ZE_FileInfo* f, SHORT n, const WCHAR** columns) {
    int rc = fsBindColumns(s, f, n, columns, true);
    if (rc != 0)
        return rc;
    rc = fsCode(ZES_stream_get_buffers(s, SB_READ_BUFFER));
    if (rc == 0)
        rc = fsShapeColumns(s, f, static_cast<LONG>(f->layer.eflags));
    if (rc == 0)
        rc = fsRowPointers(s, n);
    if (rc != 0)
        return rc;
    for (SHORT i = 0; i < n; ++i) {
        s->row.indicators[i] = ZE_IND_NULL;
        s->row.values[i] = nullptr;
    }
    s->operation = STREAM_FILE_QUERY;
    s->status = STREAM_INITIALIZE;
    return 0;
}

int fsBindWrite(ZE_STREAM s, _ZE_FileInfo* f, SHORT n, const WCHAR** columns) {
    int rc = fsBindColumns(s, f, n, columns, false);
    if (rc != 0)
        return rc;
    STREAM_ROW& row = s->row;
    s->rowid_registration = 0;
    s->raster_column_id = 0;
    rc = fsShapeColumns(s, f,
                        static_cast<LONG>(f->lyr_eflags != 0 ? f->lyr_eflags : f->layer.eflags));
    if (rc == 0)
        rc = fsCode(ZES_stream_get_buffers(s, SB_WRITE_BUFFER));
    if (rc == 0)
        rc = fsRowPointers(s, n);
    if (rc == 0 && s->edit == nullptr) {
        s->edit = static_cast<ZES_STREAM_EDIT*>(ZES_calloc(1, sizeof(ZES_STREAM_EDIT)));
        if (s->edit == nullptr)
            rc = ZE_OUT_OF_CLMEM;
    }
    if (rc != 0)
        return rc;
    for (SHORT i = 0; i < n; ++i)
        row.indicators[i] = ZE_IND_NULL;
    s->operation = STREAM_INSERT_ROW;
    s->status = STREAM_INITIALIZE;
    rc = ZES_fileinfo_type_code(f->file_type);
    if (rc != 0)
        return rc;
    char name[ZE_FILEINFO_NAME_UNITS * 4];
    rc = fsCode(ZES_fromWChars(name, f->name, nullptr, sizeof name, nullptr));
    if (rc != 0)
        return rc;
    auto* o = static_cast<ZE_ZLXINFO*>(f->extfile_handle);
    if (!ZE_zlxfile_exist(name) || o == nullptr)
        return ZE_NO_FILE;
    rc = fsCode(ZE_zlxfile_alloc_feature(o));
    if (rc == 0)
        rc = ZES_zlxfile_init_stream_row_for_write(o, &row);
    s->rowids_left = 0;
    s->next_rowid = 0;
    return rc;
}

// The file of a file stream (-128 for a stream of another kind), by kind.
int fsFile(ZE_STREAM s, ZE_ZLXINFO** out) {
    auto* f = static_cast<_ZE_FileInfo*>(s->file_info);
    if (ZES_stream_is_external_file(s) == 0)
        return ZE_INVALID_STREAM_TYPE;
    const int rc = ZES_fileinfo_type_code(f->file_type);
    if (rc != 0)
        return rc;
    *out = static_cast<ZE_ZLXINFO*>(f->extfile_handle);
    return *out != nullptr ? 0 : static_cast<int>(ZE_NO_FILE);
}

// A binding that failed leaves the stream unbound and inactive, unless the
// stream was bound before (then the binding was refused before it began).
int fsUnbindOnFailure(ZE_STREAM s, const void* before, int rc) {
    if (rc != 0 && before == nullptr && s->file_info != nullptr) {
        ZES_stream_free_results(s);
        s->file_info = nullptr;
        s->operation = STREAM_NONE;
        s->status = STREAM_INACTIVE;
    }
    return rc;
}

} // namespace

int ZES_stream_is_external_file(const _ZE_StreamRecord* s) {
    return s != nullptr && s->file_info != nullptr &&
                   ZES_fileinfo_ok(static_cast<const _ZE_FileInfo*>(s->file_info)) == 0
               ? 1
               : 0;
}

namespace {

// A public binding call: the stream checked and its error cleared, the
// binding made, the stream left unbound when it fails.
int fsBindCall(ZE_STREAM s, ZE_FILEINFO f, SHORT n, const WCHAR** columns,
               int (*bind)(ZE_STREAM, _ZE_FileInfo*, SHORT, const WCHAR**)) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    const void* before = s->file_info;
    return ZES_stream_leave(s, fsUnbindOnFailure(s, before, bind(s, f, n, columns)), 1);
}

} // namespace

int ZE_stream_query_from_fileW_API(ZE_STREAM s, ZE_FILEINFO f, SHORT num_attributes,
                                   const WCHAR** columns) {
    return fsBindCall(s, f, num_attributes, columns, fsBindRead);
}

int ZE_stream_insert_into_fileW_API(ZE_STREAM s, ZE_FILEINFO f, SHORT num_attributes,
                                    const WCHAR** columns) {
    return fsBindCall(s, f, num_attributes, columns, fsBindWrite);
}

int ZES_stream_execute_init_file_query(ZE_STREAM s) {
    ZE_ZLXINFO* o = nullptr;
    const int rc = fsFile(s, &o);
    return rc != 0 ? rc : ZES_zlxfile_init_stream_row_for_read(o, &s->row);
}

int ZES_stream_read_row_from_file(ZE_STREAM s) {
    ZE_ZLXINFO* o = nullptr;
    const int rc = fsFile(s, &o);
    return rc != 0 ? rc : ZES_zlxfile_read_stream_row(o, &s->row);
}

int ZES_stream_write_row_to_file(ZE_STREAM s) {
    ZE_ZLXINFO* o = nullptr;
    const int rc = fsFile(s, &o);
    return rc != 0 ? rc : ZES_zlxfile_write_stream_row(o, &s->row);
}

// ---- Narrow forms ----------------------------------------------------------------------------

namespace {

template <class Wide>
int fsNarrow(ZE_STREAM s, SHORT num_attributes, const CHAR** columns, Wide wide) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    if (num_attributes <= 0)
        return ZE_INVALID_PARAM_VALUE;
    if (columns == nullptr)
        return ZE_INVALID_POINTER;
    ZesWideTexts names;
    rc = names.widen(s->connection, columns, num_attributes, kFsNarrowColumnChars);
    if (rc != 0)
        return rc;
    return wide(names.pointers.data());
}

} // namespace

int ZE_stream_query_from_file_API(ZE_STREAM s, ZE_FILEINFO f, SHORT num_attributes,
                                  const CHAR** columns) {
    return fsNarrow(s, num_attributes, columns, [&](const WCHAR** names) {
        return ZE_stream_query_from_fileW(s, f, num_attributes, names);
    });
}

int ZE_stream_insert_into_file_API(ZE_STREAM s, ZE_FILEINFO f, SHORT num_attributes,
                                   const CHAR** columns) {
    return fsNarrow(s, num_attributes, columns, [&](const WCHAR** names) {
        return ZE_stream_insert_into_fileW(s, f, num_attributes, names);
    });
}
