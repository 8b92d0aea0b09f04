// The trace printer of flat-file descriptions.
#include "cltrace_print.h"
#include "zelfileapi.h"

namespace {

// Writes a flat-file description to the call trace, field by field, followed by its column
// definitions. Nothing of the record is read unless ZES_trace_head asks for the value. File types
// are named by a switch, and each column is handed to the shared column printer under an indexed
// label.
const char* fpFileType(LONG type) {
    switch (type) {
    case ZE_FILEINFO_OBJECT_TYPE_EXPORT_FMT:
        return "ZE_FILEINFO_OBJECT_TYPE_EXPORT_FMT";
    case ZE_FILEINFO_OBJECT_TYPE_SHAPEFILE:
        return "ZE_FILEINFO_OBJECT_TYPE_SHAPEFILE";
    case ZE_FILEINFO_OBJECT_TYPE_COVERAGE:
        return "ZE_FILEINFO_OBJECT_TYPE_COVERAGE";
    default:
        return "ZE_FILEINFO_OBJECT_TYPE *Unknown*";
    }
}

} // namespace

void ZES_apitrace_fileinfo(const char* label, const _ZE_FileInfo* f, int io) {
    if (!ZES_trace_head(label, "ZE_FILEINFO", f, io, true))
        return;
    ZES_trace_slot_field(24, 23, "name:", f->name, ZE_FILEINFO_NAME_UNITS);
    ZES_trace_field(24, 23, "io_mode:", "%ld", static_cast<long>(f->io_mode));
    ZES_trace_field(24, 23, "file_type:", "%s", fpFileType(f->file_type));
    ZES_trace_field(24, 23, "file_version:", "%ld", static_cast<long>(f->file_version));
    // This slot holds narrow text, so the precision bounds the read, one character short of the
    // slot, even when no zero ends it.
    ZES_trace_field(24, 23, "feat_class:", "%.*s", ZE_FILEINFO_FEAT_CLASS_UNITS - 1, f->feat_class);
    ZES_trace_field(24, 23, "lyr_eflags:", "%lu", static_cast<unsigned long>(f->lyr_eflags));
    ZES_trace_field(16, 31, "ADDR of extfile_handle:", "%#llx",
                    ZES_trace_address(f->extfile_handle));
    ZES_trace_field(24, 23, "num_columns:", "%d", f->num_columns);
    if (f->column_defs == nullptr)
        return;
    char element[32];
    // The first column is labelled column_defs[0]; a count of zero or less prints none.
    for (SHORT i = 0; i < f->num_columns; ++i) {
        std::snprintf(element, sizeof element, "column_defs[%d]", i);
        ZES_apitrace_column_def(element, &f->column_defs[i], ZES_IO_INPUT_VALUE);
    }
}
