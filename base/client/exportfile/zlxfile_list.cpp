// The header listing of an export file: its name, release, variant and
// volume kind, then the descriptions its header carries in the order of
// the file's form, then its columns.
#include <cstdio>

#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zlxcodes.h"
#include "zlxfile_handle.h"
#include "zlxlist.h"

int ZE_zlxfile_list_header(ZE_ZLXINFO* o) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    FILE* f = o->messages != nullptr ? o->messages : stderr;
    ZES_list_set_file_ptr(f);
    const char* name = o->file_name != nullptr   ? o->file_name
                       : o->std_stream == stdin  ? "<stdin>"
                       : o->std_stream == stdout ? "<stdout>"
                                                 : "NULL";
    const ZLXVERSION& v = o->version;
    std::fprintf(f, "ZELX File:             %s \n", name);
    if (v.major >= 8)
        std::fprintf(f, "Version:               %4.4s %d.%d.%d_%d\n", v.magic, v.major, v.minor,
                     v.patch, v.build);
    else if (v.patch != 0)
        std::fprintf(f, "Version:               %4.4s %d.%d.%d\n", v.magic, v.major, v.minor,
                     v.patch);
    else
        std::fprintf(f, "Version:               %4.4s %d.%d\n", v.magic, v.major, v.minor);
    std::fprintf(f, "Type:                  %s\n", ZES_zlxfile_decode_variant(v.variant));
    if (v.release_code > 80999) {
        std::fprintf(f, "Volume Type:           %s\n", v.kind == 'S' ? "Single" : "Multi");
        if (o->spatial_idxord)
            std::fprintf(f, "Property:              SpatialIndexOrder\n");
    }
    std::fprintf(f, "\n");
    const LONG layer_flags = o->layer != nullptr ? static_cast<LONG>(o->layer->eflags) : 0;
    if (v.release < 810) {
        ZES_list_layer_info(o->layer);
        std::fprintf(f, "\n");
        if (o->layer != nullptr)
            ZES_list_coord_ref(o->layer->coordref, layer_flags, 0);
    } else if (v.release < 900) {
        if (o->has_layer)
            ZES_list_layer_info(o->layer);
        if (o->has_raster)
            ZES_list_rastercolumn_info(f, o->rascol, "");
        if (o->has_layer && o->layer != nullptr)
            ZES_list_coord_ref(o->layer->coordref, layer_flags, 0);
        else if (o->has_raster && o->rascol != nullptr)
            ZES_list_coord_ref(o->rascol->coordref, 0, 0);
        std::fprintf(f, "\n");
    } else {
        if (o->has_layer && o->layer != nullptr) {
            ZES_list_layer_info(o->layer);
            ZES_list_coord_ref(o->layer->coordref, layer_flags, 0);
            std::fprintf(f, "\n");
        }
        if (o->has_raster && o->rascol != nullptr) {
            ZES_list_rastercolumn_info(f, o->rascol, "");
            ZES_list_coord_ref(o->rascol->coordref, 0, 0);
            std::fprintf(f, "\n");
        }
        if (o->has_xml && o->xmlcol != nullptr) {
            ZES_list_xmlcolumn_info(f, o->xmlcol, "");
            std::fprintf(f, "\n");
        }
    }
    ZES_list_attr_schema_list(o->num_columns, o->column_defs);
    std::fprintf(f, "\n");
    return 0;
}
