// The layer side of binding an export file to a table: the match of the
// file's layer against a target layer (with the raise of a basic-precision
// file to a high-precision target), and the descriptions of a new target
// layer, raster column and XML column made from the file's.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "projeng.h"
#include "shapegeom.h"
#include "zelalloc.h"
#include "zelcoordref.h"
#include "zellayer.h"
#include "zellayerapi.h"
#include "zellist.h"
#include "zelrasterapi.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelwstr.h"
#include "zlxcodes.h"
#include "zlxfile_handle.h"

namespace {

// The match mask picks the flag bits that S_Layer_Match compares, and differences outside it are
// ignored. The storage bits are cleared as a group before a new storage form is set.
enum : ULONG {
    kLbMatchMask = 0x6d001f, // shape kinds, 3D, measures, annotation, CAD
    kLbStorageBits = 0x3f000000,
    kLbFile901Bit = 0x800000,
    kLbPrivSelectInsert = 0xa,
};
// The three "missing" codes are the wanted answer when a new target is probed, and the "exists"
// codes are returned when the probe finds something. The codes for differing coordinate references
// and for precision are handed on as warnings after the work is done.
enum {
    kLbLayerMismatch = -24,
    kLbLayerExists = -19,
    kLbLayerMissing = -20,
    kLbCoordrefsDiffer = -138,
    kLbRasterExists = -194,
    kLbRasterMissing = -226,
    kLbXmlExists = -331,
    kLbXmlMissing = -343,
    kLbPrecisionNotOk = -375,
};
// The tolerance is absolute, not relative to the size of the origin or scale compared.
constexpr double kLbTolerance = 1e-8;

// Both systems absent, or equal by the projection engine.
bool lbSameCoordsys(SG_COORDREF a, SG_COORDREF b) {
    // The objects fetched here belong to this function and are deleted before it returns. A system
    // present on one side only counts as a difference.
    pe_object* x = nullptr;
    pe_object* y = nullptr;
    SgCoordRefGetCoordSysObject(a, &x);
    SgCoordRefGetCoordSysObject(b, &y);
    const bool same = (x == nullptr && y == nullptr) ||
                      (x != nullptr && y != nullptr && pe_coordsys_eq(x, y) != 0);
    if (x != nullptr)
        pe_coordsys_del(x);
    if (y != nullptr)
        pe_coordsys_del(y);
    return same;
}

// Vertical systems: both absent, or of the same text form.
bool lbSameVertcs(SG_COORDREF a, SG_COORDREF b) {
    pe_object* x = nullptr;
    pe_object* y = nullptr;
    SgCoordRefGetVertCs(a, &x);
    SgCoordRefGetVertCs(b, &y);
    bool same = x == nullptr && y == nullptr;
    if (x != nullptr && y != nullptr) {
        char tx[PE_TEXT_LEN] = "", ty[PE_TEXT_LEN] = "";
        // A system that cannot be turned into text yields no positive length and makes the two
        // count as different, so a failed conversion cannot pass as a match.
        same = pe_vertcs_to_string(x, tx) > 0 && pe_vertcs_to_string(y, ty) > 0 &&
               std::strcmp(tx, ty) == 0;
    }
    if (x != nullptr)
        pe_vertcs_del(x);
    if (y != nullptr)
        pe_vertcs_del(y);
    return same;
}

bool lbEmpty(const WCHAR* s) {
    return s == nullptr || s[0] == 0;
}

// The length counts the terminator, so at most units - 1 units are copied. A null source leaves
// the field blank, which callers use to clear the database name.
void lbCopy(WCHAR* into, const WCHAR* from, int units) {
    std::memset(into, 0, sizeof(WCHAR) * static_cast<size_t>(units));
    if (from != nullptr)
        ZES_wstrncpy(into, from, units - 1);
}

// The keyword given, or "DEFAULTS" (also for one of 32 units or more).
void lbKeyword(WCHAR* into, const WCHAR* keyword) {
    // A keyword that is too long is replaced, not cut, since a shortened keyword could name
    // another entry. The longest one kept has 31 units, which with its terminator fills the field.
    if (lbEmpty(keyword) || ZES_wstrlen(keyword) >= 32)
        lbCopy(into, u"DEFAULTS", 32);
    else
        lbCopy(into, keyword, 32);
}

// A coordinate reference rebuilt from its own description text.
int lbRebuildFromDescription(SG_COORDREF ref) {
    // A missing reference or an empty description is not an error. The reference is then left as
    // it is and the caller goes on.
    if (ref == nullptr)
        return 0;
    char text[SG_DESCRIPTION_MAX] = "";
    if (SgCoordRefGetDescription(ref, text) != 0 || text[0] == '\0')
        return 0;
    WCHAR wide[SG_DESCRIPTION_MAX] = {0};
    int len = 0;
    if (ZES_toWChars(wide, text, nullptr, SG_DESCRIPTION_MAX - 1, &len) != 0)
        return ZLX_E_CONVERSION;
    // The text is ended at the converted length, held inside the buffer even if that length
    // reaches its size.
    wide[len < SG_DESCRIPTION_MAX ? len : SG_DESCRIPTION_MAX - 1] = 0;
    return ZE_coordref_set_by_descriptionW_API(ref, wide);
}

} // namespace

// The result is terminated in both branches, and a null name or a failed conversion gives an empty
// string. The size is in bytes, so callers reserve four bytes per unit plus a little room.
void S_zlxbind_narrow(const WCHAR* name, char* out, int size) {
    // A name field may fill its room without a terminator.
    WCHAR w[ZE_MAX_COLUMN_LEN + 1] = {0};
    if (name != nullptr)
        ZES_wstrncpy(w, name, ZE_MAX_COLUMN_LEN);
    int len = 0;
    if (name == nullptr || ZES_fromWChars(out, w, nullptr, size - 1, &len) != 0)
        out[0] = '\0';
    else
        out[len < size ? len : size - 1] = '\0';
}

// The checks run in the order origin, scale, Z origin, entity types, coordinate systems, and the
// first difference ends them. The text buffer must hold ZLX_ERROR_TEXT_LEN characters. The result
// tells the caller the kind of difference, while code and text give the detail for the error
// record.
int S_Layer_Match(const _ZE_LayerRecord* target, const _ZE_LayerRecord* file, int* code,
                  char* text) {
    *code = 0;
    text[0] = '\0';
    double tx = 0, ty = 0, tu = 1, fx = 0, fy = 0, fu = 1;
    double tz = 0, tzu = 1, fz = 0, fzu = 1;
    SgCoordRefGetXY(target->coordref, &tx, &ty, &tu);
    SgCoordRefGetXY(file->coordref, &fx, &fy, &fu);
    SgCoordRefGetZ(target->coordref, &tz, &tzu);
    SgCoordRefGetZ(file->coordref, &fz, &fzu);
    if (std::fabs(tx - fx) > kLbTolerance || std::fabs(ty - fy) > kLbTolerance) {
        *code = -2;
        std::strcpy(text, "INCOMPATIBLE_FALSE_ORIGIN_XY");
        return kLbLayerMismatch;
    }
    if (std::fabs(tu - fu) > kLbTolerance) {
        *code = -3;
        std::strcpy(text, "INCOMPATIBLE_SCALE_XY");
        return kLbLayerMismatch;
    }
    if (std::fabs(tz - fz) > kLbTolerance) {
        *code = -4;
        std::strcpy(text, "INCOMPATIBLE_FALSE_ORIGIN_Z");
        return kLbLayerMismatch;
    }
    // The test goes one way: the file may not have a kind that the target lacks, but the target
    // may allow more. With file bits 0x13 and target bits 0x11 the extra bit is 0x2 and the match
    // fails. The other way round nothing is left over and the check passes.
    const ULONG extra = (file->eflags & kLbMatchMask) & ~(target->eflags & kLbMatchMask);
    if (extra != 0) {
        *code = -6;
        std::snprintf(text, ZLX_ERROR_TEXT_LEN, "INCOMPATIBLE_ENTITY_TYPE: %8.8X",
                      static_cast<unsigned>(extra));
        return ZLX_E_ENTITY_TYPE;
    }
    // Both the horizontal and the vertical systems must agree. This gets its own result code,
    // because S_zlxbind_match_layer lets the load continue after it.
    if (!lbSameCoordsys(target->coordref, file->coordref) ||
        !lbSameVertcs(target->coordref, file->coordref)) {
        *code = -7;
        std::strcpy(text, "INCOMPATIBLE_COORDSYS");
        return kLbCoordrefsDiffer;
    }
    return 0;
}

// A return of 0 means the load may go on: the layers match, the file was raised to high precision,
// or just the coordinate systems differ. In that last case the code goes to remembered, which is
// not written otherwise, so the caller must set it beforehand.
int S_zlxbind_match_layer(ZE_ZLXINFO* o, _ZE_LayerRecord* target, int operation, int* remembered) {
    int code = 0;
    char text[ZLX_ERROR_TEXT_LEN];
    int rc = S_Layer_Match(target, o->layer, &code, text);
    if (rc == 0)
        return 0;
    LONG tp = 0, fp = 0;
    ZE_coordref_get_precision_API(target->coordref, &tp);
    ZE_coordref_get_precision_API(o->layer->coordref, &fp);
    // Files up to release code 92000 may report no precision. Unless the top flag bit is set, they
    // are taken as basic precision, so that the raise below can apply to them.
    if (o->version.release_code <= 92000 && fp == 0 && (o->layer->eflags & 0x80000000u) == 0)
        fp = 32;
    // Differing origins or scales are expected between a basic and a high-precision reference, so
    // this result is not an error for a 32-bit file and a 64-bit target. The opposite direction is
    // not converted and falls through to the error.
    if (rc == kLbLayerMismatch && tp == 64 && fp == 32) {
        if (o->verbose) {
            const bool update = operation == 6 || operation == 7;
            std::fprintf(o->messages, "%s",
                         update ? "UPDATE: ZELX from basic to high precision.\n"
                                : "INIT/APPEND: ZELX from basic to high "
                                  "precision.\n");
        }
        // For files before release 810 the storage form and the precision flag are put in order
        // before the raise, which works on this same record.
        if (o->version.release < 810) {
            o->layer->eflags |= ZE_LAYER_STORAGE_BINARY;
            o->layer->layer_flags &= ~static_cast<ULONG>(ZE_LAYER_PRECISION_DEFAULT);
        }
        // The handle's own layer record is passed for the change, along with the target's
        // coordinate reference, so later steps work with the raised layer.
        rc = ZE_layerinfo_set_high_precision_API(o->connection, o->layer, target->coordref);
        if (rc != 0)
            ZE_zlxinfo_set_error(o, rc, 0, "\n  Error in ZE_layerinfo_set_high_precision()",
                                 nullptr);
        return rc;
    }
    // The error is recorded even when 0 is returned below, so its text stays available for the
    // remembered code.
    ZE_zlxinfo_set_error(o, rc, code, text, nullptr);
    if (rc == kLbCoordrefsDiffer) {
        *remembered = rc;
        return 0;
    }
    return rc;
}

// Leading blanks are skipped and the first letter alone decides, in upper case: " W2" gives the
// WKB form, while "w" gives 0. A result of 0 adds no storage bit when the caller merges it into
// the flags.
LONG S_decode_storage_type(const char* storage) {
    if (storage == nullptr)
        return 0;
    while (*storage == ' ' || *storage == '\t')
        ++storage;
    switch (*storage) {
    case 'B':
        return ZE_LAYER_STORAGE_BINARY;
    case 'W':
        return ZE_LAYER_STORAGE_WKB;
    case 'Q':
        return ZE_LAYER_STORAGE_SQL;
    case 'S':
        return ZE_LAYER_STORAGE_EXTERNAL;
    default:
        return 0;
    }
}

// The grid sizes come from one of three sources: the caller's values, zeros for a database type,
// or a size computed from the layer's extent. If none applies, the layer is left untouched and 0
// is returned. The layer must already have its coordinate reference and envelope, since the
// computed size is taken from them.
int S_validate_spatial_index_parameters(ZE_ZLXINFO* o, const LFLOAT grid[4], int flags,
                                        const WCHAR* keyword, const char* storage,
                                        _ZE_LayerRecord* layer) {
    (void)keyword;
    // An S in either case counts at any position, unless the text begins with '0'.
    const bool dbms_type =
        storage != nullptr && storage[0] != '0' &&
        (std::strchr(storage, 'S') != nullptr || std::strchr(storage, 's') != nullptr);
    const ZE_RELEASEW* release = nullptr;
    ZE_zlxinfo_get_server_release(o, &release);
    const LONG server = release != nullptr ? release->release : 0;
    LONG kind = 0;
    LFLOAT g1 = 0, g2 = 0, g3 = 0;
    // The kind of index is taken from the file's layer, while the sizes are later set on the new
    // one.
    ZES_layerinfo_get_spatial_index(o->layer, &kind, &g1, &g2, &g3, 0);
    const bool file_grid = kind == ZE_SPATIALINDEX_GRID;
    const LONG dbms = o->dbms_id;
    // These are the databases whose layers need a grid. For dbms_id 1 that holds only when the
    // storage is not a database type, and 7 is not among them.
    const bool needs_grid = dbms == -1 || dbms == 3 || dbms == 4 || dbms == 5 || dbms == 6 ||
                            dbms >= 8 || (dbms == 1 && !dbms_type);
    // No array, or the values 0, 0, 0, -5, asks for an automatic choice. The fourth element serves
    // as this marker and is not passed on.
    const bool automatic =
        grid == nullptr || (grid[0] == 0 && grid[1] == 0 && grid[2] == 0 && grid[3] == -5);
    bool set = false;
    LFLOAT n1 = 0, n2 = 0, n3 = 0;
    bool compute = false;
    // Explicit sizes are taken as given, with no check against the extent.
    if (!automatic) {
        n1 = grid[0];
        n2 = grid[1];
        n3 = grid[2];
        set = true;
    } else if (dbms_type) {
        if (file_grid)
            set = true; // all three 0
    } else if (needs_grid && !file_grid) {
        compute = true;
    }
    // This adds the case the branches above leave out: a database type on a server up to 80999. An
    // unknown release counts as 0 and so falls under it.
    if (automatic && server <= 80999 && needs_grid && !file_grid)
        compute = true;
    if (compute) {
        double fx = 0, fy = 0, units = 1;
        SgCoordRefGetXY(layer->coordref, &fx, &fy, &units);
        // Written this way, the test also catches a NaN, which a plain "units <= 0" would let
        // through to the divisions.
        if (!(units > 0))
            units = 1;
        // One cell covers a 64th of the larger distance from the false origin to the upper edge of
        // the envelope, but at least 256 system units. With origin 0, scale 1 and a largest edge
        // of 64000 the cell is 1000. With scale 100 and an edge of 100 it is first 2, which makes
        // 200 units, so it is raised to 3.
        n1 = std::ceil(std::fmax(layer->envelope.maxx - fx, layer->envelope.maxy - fy) / 64.0);
        if (n1 * units < 256)
            n1 = std::trunc(std::ceil(256.0 / units));
        n2 = n3 = 0;
        set = true;
    }
    if (!set)
        return 0;
    int rc = ZE_layerinfo_set_grid_sizes_API(layer, n1, n2, n3);
    if (rc != 0)
        return rc;
    rc = ZE_layerinfo_set_sparse_grids_API(layer, (flags & 0x20) != 0);
    if (rc != 0)
        return rc;
    char text[160];
    // The parameters are read back from the layer, so the message shows what was set and not what
    // was asked for.
    ZES_layerinfo_get_spatial_index(layer, &kind, &g1, &g2, &g3, 0);
    std::fprintf(o->messages, "Set Spatial Index parameters to:  %s\n",
                 ZES_decode_spatial_index_parameters(
                     kind, g1, g2, g3, static_cast<LONG>(layer->layer_flags), 1, text));
    return 0;
}

// The output record must already exist and pass the check below. It starts as a copy of the file's
// layer and is then given the new identity, index, flags and precision. Besides 0, the result may
// be kLbPrecisionNotOk, and the record is then complete as well, so callers must not treat that
// code like the other errors.
int ZE_zlxfile_set_new_layerinfo(ZE_ZLXINFO* o, const WCHAR* owner, const WCHAR* table,
                                 const WCHAR* spatial_column, const WCHAR* keyword,
                                 ULONG minimum_id, const LFLOAT* grid, int flags,
                                 const char* storage, int autolocking, int precision,
                                 _ZE_LayerRecord* out) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (out == nullptr || o->layer == nullptr || o->connection == nullptr)
        return ZLX_E_POINTER;
    if (lbEmpty(table) || lbEmpty(spatial_column))
        return ZLX_E_PARAM;
    rc = ZES_layer_info_ok(out) == 0 ? 0 : ZLX_E_POINTER;
    if (rc != 0)
        return rc;
    {
        // The probe asks the database whether this column is already a layer. Its coordinate
        // reference is released before the record that points to it. Only the "missing" answer
        // lets the work go on, and other failures are returned as they are.
        _ZE_LayerRecord* probe = nullptr;
        rc = ZES_zlxlayer_create(&probe);
        if (rc != 0)
            return rc;
        rc = ZE_layer_get_infoW_API(o->connection, table, spatial_column, probe);
        SgCoordRefFree(probe->coordref);
        ZES_free(probe);
        if (rc == 0)
            return kLbLayerExists;
        if (rc != kLbLayerMissing)
            return rc;
    }
    // The rebuild changes the file's own reference and must come before the copy, so that the new
    // layer starts from the rebuilt one.
    rc = lbRebuildFromDescription(o->layer->coordref);
    if (rc != 0)
        return rc;
    rc = ZES_zlxlayer_copy(o->layer, out);
    if (rc != 0)
        return rc;
    lbCopy(out->owner, owner, ZE_LAYER_NAME_LEN);
    lbCopy(out->table, table, ZE_LAYER_TABLE_LEN);
    lbCopy(out->spatial_column, spatial_column, ZE_LAYER_NAME_LEN);
    // The database name and the id copied from the file belong to the old layer and are cleared.
    lbCopy(out->database, nullptr, ZE_LAYER_NAME_LEN);
    out->minimum_id = minimum_id;
    out->layer_id = 0;
    // This has to follow the copy, because it reads the new layer's envelope and reference and
    // writes its grids.
    rc = S_validate_spatial_index_parameters(o, grid, flags, keyword, storage, out);
    if (rc != 0)
        return rc;
    // Without a version state the layer is created in load mode.
    if (o->state_id < 0)
        out->eflags |= ZE_LAYER_LOAD_MODE;
    out->privileges |= static_cast<LONG>(kLbPrivSelectInsert);
    if (autolocking)
        out->eflags &= ~static_cast<ULONG>(ZE_LAYER_AUTOLOCK_OFF);
    else
        out->eflags |= ZE_LAYER_AUTOLOCK_OFF;
    // Precision.
    int remembered = 0;
    // A layer flagged as default or mixed precision counts as 32 here, whatever its high-precision
    // bit says.
    LONG current = 32;
    if ((out->layer_flags & (ZE_LAYER_PRECISION_DEFAULT | ZE_LAYER_PRECISION_MIXED)) == 0)
        current = (out->eflags & ZE_LAYER_HIGH_PRECISION) != 0 ? 64 : 32;
    LONG chosen = -1;
    // A request for 32 gives basic precision and one for 64 gives high. A request of 0 keeps high
    // precision if the file has it and otherwise marks the layer as default precision.
    if (precision == 32 || (precision == 0 && current != 64)) {
        // Only an explicit 32 for a 64-bit file gets here. The lowering is carried out all the
        // same, and the code is kept to be returned at the end.
        if (current == 64)
            remembered = kLbPrecisionNotOk;
        out->eflags &= ~static_cast<ULONG>(ZE_LAYER_HIGH_PRECISION);
        out->layer_flags &= ~static_cast<ULONG>(ZE_LAYER_PRECISION_DEFAULT);
        chosen = 32;
        if (precision == 0) {
            out->layer_flags |= ZE_LAYER_PRECISION_DEFAULT;
            // With default precision the server's setting decides the coordinate reference: it
            // gets 64 if the server's default is 64, while the layer itself keeps the default flag
            // and a clear high-precision bit.
            if (o->server_config != nullptr && o->server_config->default_precision == 64)
                chosen = 64;
        }
    } else if (precision == 64 || precision == 0) {
        out->eflags |= ZE_LAYER_HIGH_PRECISION;
        out->layer_flags &= ~static_cast<ULONG>(ZE_LAYER_PRECISION_DEFAULT);
        chosen = 64;
    }
    rc = ZE_coordref_set_precision_API(out->coordref, chosen);
    if (rc != 0)
        return rc;
    if (o->version.release < 901)
        out->eflags &= ~static_cast<ULONG>(kLbFile901Bit);
    // The storage bits copied from the file are removed first, since merging the new form into
    // them could leave two forms set at once.
    out->eflags &= ~static_cast<ULONG>(kLbStorageBits);
    out->eflags |= static_cast<ULONG>(S_decode_storage_type(storage));
    lbKeyword(out->config_keyword, keyword);
    return remembered;
}

// The order is the same as for a layer: probe the database, rebuild the reference, copy, then
// overwrite the identity. The output record must have been created by the caller.
int ZE_zlxfile_set_new_rascolinfo(ZE_ZLXINFO* o, const WCHAR* owner, const WCHAR* table,
                                  const WCHAR* raster_column, const WCHAR* keyword,
                                  ULONG minimum_image_id, ZE_RASCOLINFO* out) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (out == nullptr || o->rascol == nullptr || o->connection == nullptr)
        return ZLX_E_POINTER;
    if (lbEmpty(table) || lbEmpty(raster_column))
        return ZLX_E_PARAM;
    {
        ZE_RASCOLINFO* probe = nullptr;
        rc = ZE_rascolinfo_create_API(&probe);
        if (rc != 0)
            return rc;
        rc = ZE_rastercolumn_get_info_by_nameW_API(o->connection, table, raster_column, probe);
        // The probe is released before its result is looked at, so none of the return paths below
        // leaks it.
        ZE_rascolinfo_free_API(probe);
        if (rc == 0)
            return kLbRasterExists;
        if (rc != kLbRasterMissing)
            return rc;
    }
    rc = lbRebuildFromDescription(o->rascol->coordref);
    if (rc != 0) {
        // This failure is printed here, unlike in the layer function, which just returns the code.
        std::fprintf(o->messages, "Error: Cannot create projection/geographic coordinate system "
                                  "from description string.\n");
        return rc;
    }
    rc = ZES_rascolinfo_duplicate(o->rascol, out);
    if (rc != 0)
        return rc;
    lbCopy(out->owner, owner, 32);
    lbCopy(out->table, table, 160);
    lbCopy(out->column, raster_column, 32);
    lbCopy(out->database, nullptr, 32);
    out->id = 0;
    out->minimum_id = static_cast<LONG>(minimum_image_id);
    // Bits 8 to 15 of the copied mask are cleared and the others keep the file's values.
    out->mask &= ~static_cast<LONG>(0xff00);
    out->privileges |= static_cast<LONG>(kLbPrivSelectInsert);
    lbKeyword(out->config_keyword, keyword);
    return 0;
}

// The pattern is that of the layer and raster functions without a coordinate reference to rebuild.
// The index owner is used only if the file's column has an index.
int ZE_zlxfile_set_new_xmlcolinfo(ZE_ZLXINFO* o, const WCHAR* index_owner, const WCHAR* table,
                                  const WCHAR* xml_column, const WCHAR* keyword, int minimum_id,
                                  _ZE_XmlColumnInfo* out) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (out == nullptr || o->xmlcol == nullptr || o->connection == nullptr)
        return ZLX_E_POINTER;
    if (lbEmpty(table) || lbEmpty(xml_column))
        return ZLX_E_PARAM;
    {
        ZE_XMLCOLUMNINFO probe = nullptr;
        rc = ZE_xmlcolumninfo_create_API(&probe);
        if (rc != 0)
            return rc;
        rc = ZE_xmlcolumn_get_infoW_API(o->connection, table, xml_column, probe);
        ZE_xmlcolumninfo_free_API(probe);
        if (rc == 0)
            return kLbXmlExists;
        if (rc != kLbXmlMissing)
            return rc;
    }
    rc = ZES_xmlcolumninfo_duplicate(o->xmlcol, out);
    if (rc != 0)
        return rc;
    lbCopy(out->table, table, ZE_XMLCOLUMN_TABLE_UNITS);
    lbCopy(out->column_name, xml_column, ZE_XMLCOLUMN_COLUMN_UNITS);
    // The id starts at 0 for the new column, so the one from the file is not carried over.
    out->xmlcolumn_id = 0;
    out->minimum_id = minimum_id;
    lbKeyword(out->config_keyword, keyword);
    if (out->index != nullptr) {
        lbCopy(out->index->owner, index_owner, ZE_XMLINDEX_OWNER_UNITS);
        LONG kept = 0;
        // Tags without a name are removed in place and the rest keep their order. The write
        // position is at or behind the read position, so no unread tag is overwritten. Tags named
        // A, empty, B become A, B with a count of 2.
        for (LONG i = 0; i < out->index->num_tags; ++i)
            if (out->index->tags[i].name[0] != 0)
                out->index->tags[kept++] = out->index->tags[i];
        out->index->num_tags = kept;
    }
    return 0;
}
