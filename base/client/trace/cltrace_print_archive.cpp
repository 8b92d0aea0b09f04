// The trace printer of archive descriptions.
#include "cltrace_print.h"
#include "zeldata.h"

// Prints an archive description to the call trace: texts first, then the flags and the start time
// as a calendar block. The literal slot lengths count units, not bytes, and must follow the
// record's arrays if those are resized.
void ZES_apitrace_archiveinfo(const char* label, const _ZE_ArchiveInfo* a, int io) {
    if (!ZES_trace_head(label, "ZE_ARCHIVEINFO", a, io, true))
        return;
    ZES_trace_slot_field(9, 17, "archiving_table:", a->archiving_table, 226);
    ZES_trace_slot_field(9, 15, "history_table:", a->history_table, 226);
    ZES_trace_slot_field(9, 16, "from_date_name:", a->from_date_name, 32);
    ZES_trace_slot_field(9, 14, "to_date_name:", a->to_date_name, 32);
    ZES_trace_slot_field(9, 14, "rowid_column:", a->rowid_column, 32);
    ZES_trace_field(9, 15, "archive_flags:", "%ld", static_cast<long>(a->archive_flags));
    ZES_trace_time_block(9, 15, "start_time:", static_cast<long long>(a->start_time), 28, 14);
}
