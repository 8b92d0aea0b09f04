// The export options object: creation with its defaults, the setters and
// getters of the options and descriptions, and the freeing of everything
// the object holds.
#include "zlxinfo.h"

#include <cstring>

#include "cllayer.h"
#include "cpgcnv.h"
#include "shapegeom.h"
#include "zelalloc.h"
#include "zelconninfo.h"
#include "zellayerapi.h"
#include "zelrasterapi.h"
#include "zelregistrationapi.h"
#include "zelrow.h"
#include "zelschemaapi.h"
#include "zelshape.h"
#include "zelversionapi.h"
#include "zelwstr.h"
#include "zlxcodes.h"
#include "zlxfile_handle.h"

namespace {

// Manages the life of the options object that export and import calls share. ZE_zlxinfo_create
// builds it and sets this marker, the public setters and getters test the marker through
// ZES_zlxinfo_ok before they touch a field, and ZE_zlxinfo_free clears it and releases what the
// object owns. Setters for texts and column definitions prepare a private copy before dropping the
// old one, so a failed call leaves the earlier value. Raster and XML descriptions, the connection
// and the message stream are kept as the caller's pointers instead.
const char kMarker[4] = {'Z', 'l', 'X', 0};
// Written over the marker when freeing begins, so that the object no longer passes ZES_zlxinfo_ok
// while its parts are being released.
const char kFreed[4] = {'x', 'E', 'r', 0};

// room_units counts the terminator and must be at least 1. At most room_units - 1 units are copied
// into zeroed memory, which keeps the copy terminated.
int zoCopyWide(WCHAR** slot, const WCHAR* text, size_t room_units) {
    auto* copy = static_cast<WCHAR*>(ZES_calloc(room_units, sizeof(WCHAR)));
    if (copy == nullptr)
        return ZLX_E_NOMEM;
    ZES_wstrncpy(copy, text, static_cast<int>(room_units - 1));
    // The old text goes last: a failed allocation leaves it in place, and text may even point into
    // it.
    ZES_free(*slot);
    *slot = copy;
    return 0;
}

void zoFreeShape(ZE_SHAPE s) {
    // A read-only shape belongs to a search table.
    if (s != nullptr && !s->read_only)
        ZES_shape_free(s);
}

} // namespace

// Leaves *layer either initialized or null, which lets ZE_zlxinfo_create decide by the pointer
// alone whether there is a layer to free.
int ZES_zlxlayer_create(_ZE_LayerRecord** layer) {
    if (layer == nullptr)
        return ZLX_E_POINTER;
    *layer = static_cast<_ZE_LayerRecord*>(ZES_calloc(1, sizeof(_ZE_LayerRecord)));
    if (*layer == nullptr)
        return ZLX_E_NOMEM;
    int rc = ZES_initialize_layerinfo(*layer);
    if (rc != 0) {
        ZES_free(*layer);
        *layer = nullptr;
    }
    return rc;
}

// Gives the target its own coordinate reference, so both records can be freed separately. Both
// must already be initialized layers. The new reference is complete before the target is touched,
// so a failure leaves the target as it was.
int ZES_zlxlayer_copy(const _ZE_LayerRecord* source, _ZE_LayerRecord* target) {
    if (source == nullptr || target == nullptr)
        return ZLX_E_POINTER;
    if (ZES_layer_info_ok(source) != 0 || ZES_layer_info_ok(target) != 0)
        return ZLX_E_PARAM;
    // Copying onto itself would free the very references that are about to be copied.
    if (source == target)
        return 0;
    SG_COORDREF ref = nullptr;
    if (SgCoordRefCreate(&ref) != 0)
        return ZLX_E_NOMEM;
    // A source without a reference is allowed; the target then gets the newly created one.
    if (source->coordref != nullptr && SgCoordRefDuplicate(source->coordref, ref) != 0) {
        SgCoordRefFree(ref);
        return ZLX_E_COORDREF;
    }
    if (target->coordref != nullptr)
        SgCoordRefFree(target->coordref);
    if (target->secondary_coordref != nullptr)
        SgCoordRefFree(target->secondary_coordref);
    // This also copies the source's two reference pointers. They are replaced at once, as
    // otherwise both records would free the same objects. The secondary reference is not
    // duplicated: the target ends without one.
    std::memcpy(target, source, sizeof *target);
    target->coordref = ref;
    target->secondary_coordref = nullptr;
    return 0;
}

// The type must be the one the value was allocated for, as it alone decides whether an inner
// buffer is freed before the value itself. Types not listed here are taken as a single block.
void ZES_zlxinfo_free_value(LONG type, void* value) {
    if (value == nullptr)
        return;
    switch (type) {
    case ZE_BLOB_TYPE:
        ZES_free(static_cast<ZE_BLOB_INFO*>(value)->blob_buffer);
        break;
    case ZE_CLOB_TYPE:
        ZES_free(static_cast<ZE_CLOB_INFO*>(value)->clob_buffer);
        break;
    case ZE_NCLOB_TYPE:
        ZES_free(static_cast<ZE_NCLOB_INFO*>(value)->nclob_buffer);
        break;
    case ZE_XML_TYPE:
        ZES_free(static_cast<ZE_XMLDOC*>(value)->data);
        break;
    default:
        break;
    }
    ZES_free(value);
}

// Returns 0 for a usable object and an error code otherwise, so the result is not a yes-or-no
// answer. The null test comes first because the marker is read through the pointer.
int ZES_zlxinfo_ok(const ZE_ZLXINFO* o) {
    return o != nullptr && std::memcmp(o->marker, kMarker, 4) == 0 ? 0 : ZLX_E_POINTER;
}

int ZE_zlxinfo_create(ZE_ZLXINFO** out) {
    if (out == nullptr)
        return ZLX_E_POINTER;
    *out = nullptr;
    auto* o = static_cast<ZE_ZLXINFO*>(ZES_calloc(1, sizeof(ZE_ZLXINFO)));
    if (o == nullptr)
        return ZLX_E_NOMEM;
    // Only defaults other than zero are set from here on, since the allocation is zeroed. Column
    // positions start at -1 because 0 is a valid column.
    o->version.kind = 'S';
    o->rowid_type_found = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    o->rowid_type_register = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    o->rowid_index = -1;
    o->alloc_row_buffers = 1;
    o->spatial_col_file = o->spatial_col_target = -1;
    o->raster_col_file = o->raster_col_target = -1;
    o->xml_col_file = o->xml_col_target = -1;
    o->state_id = o->new_state_id = -1;
    o->dbms_id = -1;
    o->anno_30 = 1;
    o->messages = stderr;
    int rc = ZES_zlxlayer_create(&o->layer);
    if (rc == 0)
        rc = ZEW_strcnv_create(&o->strconv);
    // The marker is not yet set, so ZE_zlxinfo_free would return without doing anything; the parts
    // are released by hand.
    if (rc != 0) {
        if (o->layer != nullptr)
            ZE_layerinfo_free_API(o->layer);
        ZEW_strcnv_free(o->strconv);
        ZES_free(o);
        return rc;
    }
    // Set last, so that an object passes ZES_zlxinfo_ok only when it is complete.
    std::memcpy(o->marker, kMarker, 4);
    *out = o;
    return 0;
}

// Does nothing for null or an object without the marker. The connection and the message stream
// belong to the caller and stay open.
void ZE_zlxinfo_free(ZE_ZLXINFO* o) {
    if (ZES_zlxinfo_ok(o) != 0)
        return;
    std::memcpy(o->marker, kFreed, 4);
    ZES_free(o->file_name);
    ZES_free(o->where_clause);
    ZES_free(o->version_name);
    ZES_free(o->version_full_name);
    ZES_free(o->user_name);
    zoFreeShape(o->shape);
    // The values go before column_defs, because the column types tell how each one is freed.
    // Without definitions the type counts as 0 and just the outer block is released.
    if (o->values != nullptr) {
        for (SHORT i = 0; i < o->num_columns; ++i) {
            LONG type = o->column_defs != nullptr ? o->column_defs[i].zel_type : 0;
            void* p = o->values[i];
            // Shapes, the shared raster attribute and types 20 to 31 are skipped: this loop must
            // not free their slots as ordinary values.
            if (p == nullptr || type == ZE_SHAPE_TYPE || p == o->rasterattr ||
                (type >= 20 && type <= 31))
                continue;
            ZES_zlxinfo_free_value(type, p);
        }
    }
    ZES_free(o->values);
    // Comes after the loop, which compares the slots with rasterattr.
    S_zlxfile_raster_release(o);
    ZES_free(o->column_defs);
    ZES_free(o->read_limits);
    ZES_free(o->scratch_text);
    ZES_free(o->date_indices);
    ZES_free(o->indicators);
    ZES_free(o->colmap);
    ZES_free(o->update_cols);
    ZES_free(o->keys);
    ZES_free(o->level_tiles_across);
    ZES_free(o->level_tiles_down);
    ZES_free(o->level_tile_offsets);
    if (o->registration != nullptr)
        ZE_reginfo_free_API(o->registration);
    if (o->versioninfo != nullptr)
        ZE_versioninfo_free_API(o->versioninfo);
    if (o->stateinfo != nullptr)
        ZE_stateinfo_free_API(o->stateinfo);
    if (o->new_stateinfo != nullptr)
        ZE_stateinfo_free_API(o->new_stateinfo);
    if (o->layer != nullptr)
        ZE_layerinfo_free_API(o->layer);
    // Descriptions handed in through the setters have their owner flag at 0 and remain the
    // caller's to free.
    if (o->owns_rascol && o->rascol != nullptr)
        ZE_rascolinfo_free_API(o->rascol);
    if (o->owns_xmlcol && o->xmlcol != nullptr)
        ZE_xmlcolumninfo_free_API(o->xmlcol);
    if (o->server_config != nullptr)
        ZE_serverinfo_free_API(o->server_config);
    // ZE_zlxinfo_get_cpgconv allocated this structure itself, so closing the converter is followed
    // by freeing its memory.
    if (o->own_cpgconv != nullptr) {
        ZES_cpgcnv_close(o->own_cpgconv);
        ZES_free(o->own_cpgconv);
    }
    ZEW_strcnv_free(o->strconv);
    ZES_free(o);
}

// Stores a copy of count definitions. Each one is checked before anything changes, so a rejected
// list leaves the former definitions and their count.
int ZE_zlxinfo_set_column_def(ZE_ZLXINFO* o, SHORT count, const ZE_COLUMN_DEFW* defs) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (defs == nullptr)
        return ZLX_E_POINTER;
    if (count <= 0)
        return ZLX_E_PARAM;
    // A file's raster column is checked as any other column (the engine's
    // check knows only the columns of a table's own rows).
    for (SHORT i = 0; i < count; ++i) {
        // The type is swapped in a local copy for the check alone; the stored definition keeps the
        // raster type.
        ZE_COLUMN_DEFW one = defs[i];
        if (one.zel_type == ZE_RASTER_TYPE)
            one.zel_type = ZE_INT32_TYPE;
        rc = ZES_verify_column_def(1, &one);
        if (rc != 0)
            return rc;
    }
    auto* copy = static_cast<ZE_COLUMN_DEFW*>(
        ZES_malloc(sizeof(ZE_COLUMN_DEFW) * static_cast<size_t>(count)));
    if (copy == nullptr)
        return ZLX_E_NOMEM;
    std::memcpy(copy, defs, sizeof(ZE_COLUMN_DEFW) * static_cast<size_t>(count));
    // Freed only after the copy is filled, so defs may be the object's own array.
    ZES_free(o->column_defs);
    o->column_defs = copy;
    o->num_columns = count;
    return 0;
}

// The caller receives a separate array and releases it with ZES_free. When no definitions are set
// the outputs are 0 and null, and the result is ZLX_E_NO_COLUMNS.
int ZE_zlxinfo_get_column_def(ZE_ZLXINFO* o, SHORT* count, ZE_COLUMN_DEFW** defs) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (count == nullptr || defs == nullptr)
        return ZLX_E_POINTER;
    *count = 0;
    *defs = nullptr;
    if (o->num_columns <= 0 || o->column_defs == nullptr)
        return ZLX_E_NO_COLUMNS;
    auto* copy = static_cast<ZE_COLUMN_DEFW*>(
        ZES_malloc(sizeof(ZE_COLUMN_DEFW) * static_cast<size_t>(o->num_columns)));
    if (copy == nullptr)
        return ZLX_E_NOMEM;
    std::memcpy(copy, o->column_defs, sizeof(ZE_COLUMN_DEFW) * static_cast<size_t>(o->num_columns));
    *count = o->num_columns;
    *defs = copy;
    return 0;
}

int ZE_zlxinfo_set_layerinfo(ZE_ZLXINFO* o, const _ZE_LayerRecord* layer) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (layer == nullptr)
        return ZLX_E_POINTER;
    return ZES_zlxlayer_copy(layer, o->layer);
}

// layer must be an initialized record, since the copy checks its target and frees the references
// it held.
int ZE_zlxinfo_get_layerinfo(ZE_ZLXINFO* o, _ZE_LayerRecord* layer) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (layer == nullptr)
        return ZLX_E_POINTER;
    return ZES_zlxlayer_copy(o->layer, layer);
}

// Keeps the pointer, not a copy, so the caller's description must outlive its use here. The raster
// setter also turns on has_raster; the XML setter has no such flag.
int ZE_zlxinfo_set_rascolinfo(ZE_ZLXINFO* o, ZE_RASCOLINFO* column) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (column == nullptr)
        return ZLX_E_POINTER;
    // An owned description is released when another replaces it. Passing the same pointer again
    // must not free it, hence the comparison.
    if (o->owns_rascol && o->rascol != nullptr && o->rascol != column)
        ZE_rascolinfo_free_API(o->rascol);
    o->rascol = column;
    // From now on ZE_zlxinfo_free leaves this description to the caller.
    o->owns_rascol = 0;
    o->has_raster = 1;
    return 0;
}

int ZE_zlxinfo_set_xmlcolinfo(ZE_ZLXINFO* o, _ZE_XmlColumnInfo* column) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (column == nullptr)
        return ZLX_E_POINTER;
    if (o->owns_xmlcol && o->xmlcol != nullptr && o->xmlcol != column)
        ZE_xmlcolumninfo_free_API(o->xmlcol);
    o->xmlcol = column;
    o->owns_xmlcol = 0;
    return 0;
}

// A null connection is accepted and changes nothing. The connection and dbms_id stay stored even
// if fetching the server configuration then fails.
int ZE_zlxinfo_set_zel_connection(ZE_ZLXINFO* o, _ZE_ClientRecord* connection) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0 || connection == nullptr)
        return rc;
    o->connection = connection;
    // The cached release belongs to the previous connection; this makes
    // ZE_zlxinfo_get_server_release ask again.
    o->server_release_fetched = 0;
    LONG dbms = -1, properties = 0;
    // Failing to learn the database kind is not an error for the caller: dbms_id becomes -1 and
    // the properties count as 0.
    if (ZE_connection_get_dbms_info_API(connection, &dbms, &properties) != 0) {
        dbms = -1;
        properties = 0;
    }
    o->dbms_id = dbms;
    // Created once and refilled for each later connection.
    if (o->server_config == nullptr) {
        rc = ZE_serverinfo_create_API(&o->server_config);
        if (rc != 0)
            return rc;
    }
    rc = ZE_serverconfig_get_info_API(connection, o->server_config);
    if (rc != 0)
        return rc;
    // Tests one bit: properties of 0x30 give 1 and 0x20 give 0. Reached only when the server
    // configuration was read, so after a failure the former value stays.
    o->case_sensitive = (properties & 0x10) != 0 ? 1 : 0;
    return 0;
}

// Keeps the option and the lowest bit of version.flags in step. Clearing leaves the other bits
// alone: flags of 5 become 4.
int ZE_zlxinfo_set_spatial_idxord(ZE_ZLXINFO* o, int on) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    o->spatial_idxord = on != 0 ? 1 : 0;
    if (on)
        o->version.flags |= 1;
    else
        o->version.flags &= static_cast<unsigned char>(~1u);
    return 0;
}

int ZE_zlxinfo_set_volume_size(ZE_ZLXINFO* o, uint64_t size) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    // The upper bound leaves room for the rounding below, whose result must still fit the signed
    // 64-bit field.
    if (size < 4096 || size > static_cast<uint64_t>(INT64_MAX) - 3)
        return ZLX_E_PARAM;
    // Rounds up to a multiple of four, the unit of XDR data: 4097 becomes 4100 and 4096 stays.
    o->volume_size = static_cast<int64_t>((size + 3) & ~static_cast<uint64_t>(3));
    return 0;
}

int ZE_zlxinfo_set_verbose(ZE_ZLXINFO* o, int on) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc == 0)
        o->verbose = on;
    return rc;
}

int ZES_zlxinfo_set_debug(ZE_ZLXINFO* o, int on) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc == 0)
        o->debug = on;
    return rc;
}

// Sets the short and the full name to the same text, in two allocations because each is freed by
// itself.
int ZE_zlxinfo_set_version_name(ZE_ZLXINFO* o, const WCHAR* name) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (name == nullptr || name[0] == 0)
        return ZLX_E_PARAM;
    size_t room = ZES_wstrlen(name) + 1;
    WCHAR* first = nullptr;
    WCHAR* second = nullptr;
    // Both copies are made before either old name is dropped, so the two fields change together or
    // not at all. If the second copy fails, the first is released.
    if (zoCopyWide(&first, name, room) != 0 || zoCopyWide(&second, name, room) != 0) {
        ZES_free(first);
        return ZLX_E_NOMEM;
    }
    ZES_free(o->version_name);
    ZES_free(o->version_full_name);
    o->version_name = first;
    o->version_full_name = second;
    return 0;
}

int ZE_zlxinfo_set_where_clause(ZE_ZLXINFO* o, const WCHAR* text) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (text == nullptr)
        return ZLX_E_POINTER;
    // Allocates more than the text needs: 10 units get room for 36. An empty text is accepted
    // here, unlike in the name setters.
    return zoCopyWide(&o->where_clause, text, 2 * ZES_wstrlen(text) + 16);
}

int ZE_zlxinfo_set_user_name(ZE_ZLXINFO* o, const WCHAR* name) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (name == nullptr || name[0] == 0)
        return ZLX_E_PARAM;
    return zoCopyWide(&o->user_name, name, ZES_wstrlen(name) + 1);
}

// The stream stays the caller's and must remain open while it is in use. An open volume holds its
// own pointer, so it is updated as well.
int ZE_zlxinfo_set_message_stream(ZE_ZLXINFO* o, FILE* stream) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (stream == nullptr)
        return ZLX_E_POINTER;
    o->messages = stream;
    if (o->vol != nullptr)
        o->vol->messages = stream;
    // The file layer's warnings and listings follow the object's stream.
    ZE_zlxfile_set_message_stream(stream);
    return 0;
}

int ZE_zlxinfo_get_message_stream(ZE_ZLXINFO* o, FILE** stream) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (stream == nullptr || o->messages == nullptr)
        return ZLX_E_POINTER;
    *stream = o->messages;
    return 0;
}

// The converter stays owned by the object and is valid until ZE_zlxinfo_free; the caller must not
// free it.
int ZE_zlxinfo_get_strconv(ZE_ZLXINFO* o, ZEW_STRCNV** converter) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (converter == nullptr)
        return ZLX_E_POINTER;
    *converter = o->strconv;
    return 0;
}

// Creates the converter at the first request and returns the same one afterwards. It belongs to
// the object, which closes and frees it.
int ZE_zlxinfo_get_cpgconv(ZE_ZLXINFO* o, ZES_CPGCNV** converter) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (converter == nullptr)
        return ZLX_E_POINTER;
    *converter = nullptr;
    if (o->own_cpgconv == nullptr) {
        auto* c = static_cast<ZES_CPGCNV*>(ZES_calloc(1, sizeof(ZES_CPGCNV)));
        if (c == nullptr)
            return ZLX_E_NOMEM;
        ZES_cpgcnv_initialize(c);
        rc = ZES_cpgcnv_open(c);
        // The object's slot is still null here, so a later call tries again from the start.
        if (rc != 0) {
            ZES_free(c);
            return rc;
        }
        o->own_cpgconv = c;
    }
    *converter = o->own_cpgconv;
    return 0;
}

// Texts longer than the object's arrays are cut, and a null text is stored as an empty one.
int ZE_zlxinfo_set_error(ZE_ZLXINFO* o, int code, int extended, const char* text,
                         const char* text2) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    o->error_code = code;
    o->error_extended = extended;
    // An extended code of 0 counts as none.
    o->error_has_extended = extended != 0 ? 1 : 0;
    std::snprintf(o->error_text, sizeof o->error_text, "%s", text != nullptr ? text : "");
    std::snprintf(o->error_text2, sizeof o->error_text2, "%s", text2 != nullptr ? text2 : "");
    return 0;
}

// Each output may be null if it is not wanted. The text buffers have no size argument, so they
// must be as large as error_text and error_text2.
int ZE_zlxinfo_get_error(ZE_ZLXINFO* o, int* code, int* extended, char* text, char* text2) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (code != nullptr)
        *code = o->error_code;
    if (extended != nullptr)
        *extended = o->error_extended;
    if (text != nullptr)
        std::strcpy(text, o->error_text);
    if (text2 != nullptr)
        std::strcpy(text2, o->error_text2);
    return 0;
}

int ZE_zlxinfo_set_filename(ZE_ZLXINFO* o, const char* name) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    // The name with its terminator has to fit ZLX_NAME_LEN, so a length equal to that limit is
    // refused.
    if (name == nullptr || name[0] == '\0' || std::strlen(name) >= ZLX_NAME_LEN)
        return ZLX_E_PARAM;
    size_t n = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(ZES_malloc(n));
    if (copy == nullptr)
        return ZLX_E_NOMEM;
    std::memcpy(copy, name, n);
    // Released after copying, so name may be the object's current file name.
    ZES_free(o->file_name);
    o->file_name = copy;
    return 0;
}

// An invalid object gives its error code through the same result as the answer, so a nonzero value
// alone does not mean yes. The two questions below answer in the same way.
int ZE_zlxinfo_has_spatial_col(ZE_ZLXINFO* o) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    return o->layer != nullptr && o->layer->table[0] != 0 && o->layer->spatial_column[0] != 0;
}

int ZE_zlxinfo_has_raster_col(ZE_ZLXINFO* o) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    // Judged by the names in the description, not by has_raster, so a description with an empty
    // table or column name counts as no raster column.
    return o->rascol != nullptr && o->rascol->table[0] != 0 && o->rascol->column[0] != 0;
}

int ZE_zlxinfo_has_xml_col(ZE_ZLXINFO* o) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    return o->xmlcol != nullptr && o->xmlcol->table[0] != 0 && o->xmlcol->column_name[0] != 0;
}

// Builds the whole list aside and exchanges it at the end, so a null name or a failed conversion
// leaves the former keys in place.
int ZE_zlxinfo_set_key_columns(ZE_ZLXINFO* o, int count, const char** names) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (names == nullptr)
        return ZLX_E_POINTER;
    if (count <= 0 || count > ZLX_MAX_KEY_COLUMNS)
        return ZLX_E_PARAM;
    auto* keys =
        static_cast<ZLX_KEYCOL*>(ZES_calloc(static_cast<size_t>(count), sizeof(ZLX_KEYCOL)));
    if (keys == nullptr)
        return ZLX_E_NOMEM;
    for (int i = 0; i < count; ++i) {
        // Marks the key as not yet matched to a column of the file or the target.
        keys[i].file_index = keys[i].target_index = -1;
        if (names[i] == nullptr) {
            ZES_free(keys);
            return ZLX_E_POINTER;
        }
        int units = 0;
        // The names arrive in the code page. The converted text is copied before the next name
        // goes through the same converter.
        const WCHAR* w = ZEW_wastrcpy(o->strconv, nullptr, &units, names[i], &rc);
        if (rc != 0) {
            ZES_free(keys);
            return rc;
        }
        // Longer names are cut; the zeroed array supplies the terminator.
        ZES_wstrncpy(keys[i].name, w, ZLX_COLUMN_NAME_LEN - 1);
    }
    ZES_free(o->keys);
    o->keys = keys;
    o->num_keys = count;
    return 0;
}

// No size is passed, so table must have room for the object's table_name and its terminator.
int ZE_zlxinfo_get_table_name(ZE_ZLXINFO* o, WCHAR* table) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (table == nullptr)
        return ZLX_E_POINTER;
    ZES_wstrcpy(table, o->table_name);
    return 0;
}

// Returns a pointer into the object, not a copy: it ends with the object, and a fetch after a
// change of connection overwrites what it shows.
int ZE_zlxinfo_get_server_release(ZE_ZLXINFO* o, const ZE_RELEASEW** release) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (release == nullptr)
        return ZLX_E_POINTER;
    *release = nullptr;
    // Without a connection the call succeeds with a null release, so callers must test the pointer
    // as well as the result.
    if (o->connection == nullptr)
        return 0;
    if (!o->server_release_fetched) {
        rc = ZE_connection_get_releaseW_API(o->connection, &o->server_release);
        if (rc != 0)
            return rc;
        // Set only after a successful fetch, so a failed one is repeated at the next call.
        o->server_release_fetched = 1;
    }
    *release = &o->server_release;
    return 0;
}
