// Printers of the call trace for the administration and bookkeeping
// records: column statistics, instances and their processes, users and
// locks, server settings, object locks, metadata, locators and log files.
#include <ctime>

#include "cltrace_print.h"
#include "zeldata.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelstats.h"

namespace {

// Writes administration and bookkeeping records to the call trace as one labelled line per field,
// with codes turned into names where a table exists. A printer of a record first calls
// ZES_trace_head and returns when it answers false, because the record may then be null or wanted
// only as an address. Fixed text slots go out through adSlot, which carries their length along,
// and stored times through ZES_trace_time_block. The indents and widths are literals at the call,
// so a changed number moves that one line. The tables end at a null name, since 0 is also a real
// code in several of them.
const ZesTraceName kInstanceModes[] = {
    {1, "ZE_INSTANCE_ACCEPTING"},
    {2, "ZE_INSTANCE_BLOCKING"},
    {0, nullptr},
};
// Code 0 appears twice here: the first entry is the layer read lock, the last only ends the table.
// The search must therefore stop on the null name and not on the code, and a new entry has to go
// before the last one.
const ZesTraceName kInstanceLayerLocks[] = {
    {0, "ZE_INSTANCE_LAYER_READ_LOCK"}, {1, "ZE_INSTANCE_LAYER_WRITE_LOCK"},
    {2, "ZE_INSTANCE_AREA_READ_LOCK"},  {3, "ZE_INSTANCE_AREA_WRITE_LOCK"},
    {4, "ZE_INSTANCE_AUTO_LOCK"},       {0, nullptr},
};
// The two tree locks come first, then the plain state locks, then the automatic ones, with shared
// before exclusive in each pair. Code 3 thus prints as ZE_STATE_EXCLUSIVE_LOCK.
const ZesTraceName kStateLocks[] = {
    {0, "ZE_STATE_TREE_SHARED_LOCK"},
    {1, "ZE_STATE_TREE_EXCLUSIVE_LOCK"},
    {2, "ZE_STATE_SHARED_LOCK"},
    {3, "ZE_STATE_EXCLUSIVE_LOCK"},
    {4, "ZE_STATE_SHARED_AUTOLOCK"},
    {5, "ZE_STATE_EXCLUSIVE_AUTOLOCK"},
    {0, nullptr},
};
// The codes are not contiguous: 99 stands for no lock set, so this has to stay a searched table
// and cannot become an array indexed by code.
const ZesTraceName kObjectLocks[] = {
    {0, "ZE_OBJECTLOCK_SHARED_LOCK"},
    {1, "ZE_OBJECTLOCK_EXCLUSIVE_LOCK"},
    {2, "ZE_OBJECTLOCK_EXCLUSIVE_AUTOLOCK"},
    {99, "ZE_OBJECTLOCK_NO_LOCK_SET"},
    {0, nullptr},
};
// Codes outside this list print as "Other", the fallback given in ZES_apitrace_objectlockinfo, so
// an application with its own number is still shown, though without the number.
const ZesTraceName kApplications[] = {
    {1, "User"},
    {999, "VelZEL Internal"},
    {1001, "Velstore"},
    {0, nullptr},
};
const ZesTraceName kTrimLocking[] = {
    {1, "None"},
    {2, "All"},
    {3, "Compress"},
    {0, nullptr},
};

// The slot is taken by reference to an array so that N is deduced from the record's declaration,
// in units and not in bytes. A plain pointer does not compile here, which keeps the length from
// being lost. If a slot is resized in its record, the bound follows by itself.
template <size_t N> void adSlot(int indent, int width, const char* name, const WCHAR (&slot)[N]) {
    ZES_trace_slot_field(indent, width, name, slot, N);
}

// Any nonzero value counts as on, so 1 and -1 both print "ON".
const char* adOnOff(LONG v) {
    return v != 0 ? "ON" : "OFF";
}
// Only 32 gives "32-bit"; every other value, 0 included, prints as "64-bit", so this line does not
// reveal an unusual setting.
const char* adPrecision(LONG v) {
    return v == 32 ? "32-bit" : "64-bit";
}

} // namespace

// The label line and the calendar lines take separate indents and widths, because callers set the
// calendar block further in than its label: creation_date stands at 24 and its five lines at 28.
void ZES_trace_time_block(int indent, int label_width, const char* label, long long stored,
                          int lines_indent, int lines_width) {
    // The label has no value of its own, so an empty text is printed after it; the time follows on
    // the lines below.
    ZES_trace_field(indent, label_width, label, "%s", "");
    const time_t when = static_cast<time_t>(stored);
    struct tm local = {};
    // localtime_r answers null when the year does not fit its field, which a damaged or huge
    // stored value can cause. The structure is then cleared again, so that five zeros are printed
    // and not a half-filled date.
    if (localtime_r(&when, &local) == nullptr)
        local = tm{};
    ZES_trace_calendar(lines_indent, lines_width, &local);
}

// The count is a whole number and the four measures are doubles shown with five decimals, so a
// std_dev of 1.234567 appears as 1.23457 and anything below 0.000005 appears as zero.
void ZES_apitrace_stats(const char* label, const ZE_STATS* s, int io) {
    if (!ZES_trace_head(label, "ZE_STATS", s, io, true))
        return;
    ZES_trace_field(24, 12, "count:", "%d", s->count);
    ZES_trace_field(24, 12, "min:", "%.5f", s->min);
    ZES_trace_field(24, 12, "average:", "%.5f", s->average);
    ZES_trace_field(24, 12, "max:", "%.5f", s->max);
    ZES_trace_field(24, 12, "std_dev:", "%.5f", s->std_dev);
}

// ---- Instances ----------------------------------------------------------------------

void ZES_apitrace_instance_info(const char* label, const ZE_INSTANCEINFO* i, int io) {
    // For a null pointer or an address code the head has already written the whole output, so
    // nothing of the record may be read after a false answer. The same check opens the other
    // record printers here.
    if (!ZES_trace_head(label, "ZE_INSTANCEINFO", i, io, true))
        return;
    ZES_trace_field(24, 23, "instance_id:", "%d", i->id);
    adSlot(24, 24, "instance_name:", i->name);
    adSlot(24, 11, "owner:", i->owner);
    adSlot(24, 13, "database:", i->database);
    ZES_trace_field(24, 14, "status:", "%d", i->status);
    // The creation date is kept as seconds since 1970 and is shown in the local time of the
    // process that writes the trace, so the same record can read differently on two machines.
    ZES_trace_time_block(24, 18, "creation_date:", i->creation_date, 28, 14);
}

void ZES_apitrace_instance_status(const char* label, const ZE_INSTANCE_STATUS* s, int io) {
    if (!ZES_trace_head(label, "ZE_INSTANCE_STATUS", s, io, true))
        return;
    // The connection count is printed as it stands, while the mode below goes through its table: 1
    // gives ZE_INSTANCE_ACCEPTING, and 0, which has no named entry, gives "UNKNOWN".
    ZES_trace_field(24, 16, "connections:", "%d", s->connections);
    ZES_trace_field(24, 16, "system_mode:", "%s",
                    ZES_trace_lookup(kInstanceModes, s->system_mode, "UNKNOWN"));
}

void ZES_apitrace_instance_stats(const char* label, const ZE_INSTANCE_STATS* s, int io) {
    if (!ZES_trace_head(label, "ZE_INSTANCE_STATS", s, io, true))
        return;
    // The process's values in their stored order; the count of shapes
    // buffered (index 7) has no line.
    static const struct {
        const char* name;
        // The index is stored beside the name because the lines do not match the array one to one:
        // the eighth line, fb_kbytes, reads values[8]. Adding or moving a line means giving its
        // own index, not relying on its place in the list.
        int index;
    } kLines[] = {{"pid:", 0},      {"rcount:", 1},     {"wcount:", 2},   {"opcount:", 3},
                  {"numlocks:", 4}, {"fb_partial:", 5}, {"fb_count:", 6}, {"fb_kbytes:", 8}};
    for (const auto& l : kLines)
        ZES_trace_field(24, 15, l.name, "%d", s->values[l.index]);
}

void ZES_apitrace_instance_user(const char* label, const ZE_INSTANCE_USER* u, int io) {
    if (!ZES_trace_head(label, "ZE_INSTANCE_USER", u, io, true))
        return;
    ZES_trace_field(24, 15, "svrpid:", "%d", u->pid);
    // The start time is printed as the raw stored number and not as a calendar block, unlike the
    // creation date of an instance.
    ZES_trace_field(24, 15, "cstime:", "%d", u->start_time);
    ZES_trace_field(24, 15, "xdr_needed:", "%s", ZES_trace_bool(u->xdr_needed));
    adSlot(24, 15, "sysname:", u->os_name);
    adSlot(24, 15, "nodename:", u->host_name);
    adSlot(24, 15, "username:", u->user_name);
}

void ZES_apitrace_instance_lock(const char* label, const ZE_INSTANCE_LOCK* l, int io) {
    if (!ZES_trace_head(label, "ZE_INSTANCE_LOCK", l, io, true))
        return;
    ZES_trace_field(24, 14, "pid:", "%d", l->pid);
    ZES_trace_field(24, 14, "layer_id:", "%d", l->layer_id);
    ZES_trace_field(24, 14, "lock_type:", "%s",
                    ZES_trace_lookup(kInstanceLayerLocks, l->lock_type, "UNKNOWN"));
}

void ZES_apitrace_instance_state_lock(const char* label, const ZE_INSTANCE_STATE_LOCK* l, int io) {
    if (!ZES_trace_head(label, "ZE_INSTANCE_STATE_LOCK", l, io, true))
        return;
    ZES_trace_field(24, 14, "pid:", "%d", l->pid);
    // The cast makes the argument match %lld whatever integer type the state id is declared with;
    // a mismatch in a variable argument list is undefined behaviour.
    ZES_trace_field(24, 13, "state_id:", "%lld", static_cast<long long>(l->state_id));
    ZES_trace_field(24, 14, "lock_type:", "%s",
                    ZES_trace_lookup(kStateLocks, l->lock_type, "UNKNOWN"));
}

void ZES_apitrace_instance_table_lock(const char* label, const ZE_INSTANCE_TABLE_LOCK* l, int io) {
    if (!ZES_trace_head(label, "ZE_INSTANCE_TABLE_LOCK", l, io, true))
        return;
    ZES_trace_field(24, 14, "pid:", "%d", l->pid);
    ZES_trace_field(24, 20, "registration_id:", "%d", l->registration_id);
    // Table lock codes are named by the shared helper from cltrace_print.h and not by a table
    // here, whereas layer, state and object locks each have their own table above, since the same
    // number means a different lock in each.
    ZES_trace_field(24, 14, "lock_type:", "%s", ZES_trace_table_lock_type(l->lock_type));
}

void ZES_apitrace_instance_version_lock(const char* label, const ZE_INSTANCE_VERSION_LOCK* l,
                                        int io) {
    if (!ZES_trace_head(label, "ZE_INSTANCE_VERSION_LOCK", l, io, true))
        return;
    ZES_trace_field(24, 14, "pid:", "%d", l->pid);
    ZES_trace_field(24, 15, "version_id:", "%d", l->version_id);
    ZES_trace_field(24, 14, "lock_type:", "%s", ZES_trace_version_lock_type(l->lock_mode));
}

// The record is the wide-character form, but the type word in the trace is ZE_INSTANCE_CONFIG
// without the W, so anything that searches the trace must look for that word.
void ZES_apitrace_instance_config(const char* label, const ZE_INSTANCE_CONFIGW* c, int io) {
    if (!ZES_trace_head(label, "ZE_INSTANCE_CONFIG", c, io, true))
        return;
    // The array copies values out of the record, so it is built anew at each call and only after
    // the head check; making it static would freeze the numbers of the first call. The order of
    // the entries is the order of the lines.
    const struct {
        const char* name;
        LONG value;
    } numbers[] = {
        {"max_connections:", c->max_connections},
        {"max_locks:", c->max_locks},
        {"child_timeout:", c->child_timeout},
        {"min_net_block_size:", c->min_net_block_size},
        {"max_net_block_size:", c->max_net_block_size},
        {"min_net_obj_count:", c->min_net_obj_count},
        {"max_mem_dissolve:", c->max_mem_dissolve},
        {"max_blob_size:", c->max_blob_size},
        {"max_mem_blob:", c->max_mem_blob},
        {"auto_commit_freq:", c->auto_commit_freq},
        {"max_init_feats:", c->max_init_feats},
        {"max_distinct:", c->max_distinct},
        {"max_streams:", c->max_streams},
        {"max_layers:", c->max_layers},
        {"max_registrations:", c->max_registrations},
        {"shape_point_buf_size:", c->shape_point_buf_size},
        {"attribute_buf_size:", c->attribute_buf_size},
        {"blob_buf_size:", c->blob_buf_size},
        {"max_array_size:", c->max_array_size},
        {"max_array_bytes:", c->max_array_bytes},
        {"max_time_diff:", c->max_time_diff},
    };
    for (const auto& n : numbers)
        ZES_trace_field(24, 25, n.name, "%d", n.value);
    adSlot(24, 25, "home_path:", c->home_path);
    adSlot(24, 25, "log_path:", c->log_path);
    adSlot(24, 25, "tmp_path:", c->tmp_path);
    ZES_trace_field(24, 25, "dbms_id:", "%d", c->dbms_id);
    ZES_trace_field(24, 25, "client_count:", "%d", c->client_count);
    ZES_trace_field(24, 25, "state_caching:", "%s", adOnOff(c->state_caching));
    ZES_trace_field(24, 25, "tcp_keepalive:", "%s", adOnOff(c->tcp_keepalive));
    // This flag prints as YES or NO, not ON or OFF like its neighbours, so adOnOff cannot replace
    // the expression without changing the trace.
    ZES_trace_field(24, 25, "instance_read_only:", "%s", c->instance_read_only ? "YES" : "NO");
    ZES_trace_field(24, 25, "default_precision :", "%s", adPrecision(c->default_precision));
    ZES_trace_field(24, 25, "state_autolocking:", "%s", adOnOff(c->state_autolocking));
}

// The lines stand at indent 11 here, not at 24 as in the other printers. Labels are written out
// with their own capitals and, in the first block, a blank before the colon; they differ on
// purpose of layout from those of ZES_apitrace_instance_config and cannot be shared with it.
void ZES_apitrace_svrinfo(const char* label, const _ZE_ServerInfoRecord* s, int io) {
    if (!ZES_trace_head(label, "ZE_SERVERINFO", s, io, true))
        return;
    // Plain numbers are gathered in name and value pairs and printed by one loop. Flags, paths and
    // named codes need other formats and are written singly afterwards, so moving an entry between
    // the two groups also moves its line.
    const struct {
        const char* name;
        LONG value;
    } limits[] = {
        {"Max_connections :", s->max_connections},
        {"Child_timeout :", s->child_timeout},
        {"Min_net_block_size :", s->min_buf_size},
        {"Max_net_block_size :", s->max_buf_size},
        {"Min_net_obj_count :", s->min_buf_objects},
        {"Max_blob_size :", s->max_blob_size},
        {"Max_mem_blob :", s->blob_mem},
        {"Auto_commit_freq :", s->autocommit},
        {"Max_init_feats :", s->max_initial_feats},
        {"Max_distinct :", s->max_distinct},
        {"Stream_pool_size :", s->stream_pool_size},
        {"ShPts_buf_size :", s->shape_pts_buf_size},
        {"Attr_buf_size :", s->attr_buf_size},
        {"Raster_buf_size :", s->raster_buf_size},
        {"Max_array_size :", s->max_array_size},
        {"Max_array_bytes :", s->max_array_bytes},
        {"Max_time_diff :", s->max_time_diff},
        {"Status:", s->status},
    };
    for (const auto& l : limits)
        ZES_trace_field(11, 25, l.name, "%d", l.value);
    ZES_trace_field(11, 25, "State_caching:", "%s", ZES_trace_bool(s->state_caching));
    ZES_trace_field(11, 25, "State_autolocking:", "%s", ZES_trace_bool(s->state_autolocking));
    ZES_trace_field(11, 25, "TCP_keepalive:", "%s", ZES_trace_bool(s->tcp_keepalive));
    ZES_trace_field(11, 25, "Instance_read_only:", "%s", ZES_trace_bool(s->read_only));
    ZES_trace_field(11, 25, "Default_precision:", "%s", adPrecision(s->default_precision));
    ZES_trace_field(11, 25, "Tlm_interval:", "%d", s->tlm_interval);
    adSlot(11, 25, "log_path:", s->log_path);
    adSlot(11, 25, "tmp_path:", s->temp_dir);
    adSlot(11, 25, "home_path:", s->home_path);
    ZES_trace_field(11, 25, "Logfile_pool_size:", "%d", s->logfile_pool_size);
    ZES_trace_field(11, 25, "Min_standalone_logs:", "%d", s->min_standalone_logs);
    ZES_trace_field(11, 25, "Max_standalone_logs:", "%d", s->max_standalone_logs);
    ZES_trace_field(11, 25, "Allow_session_logfile:", "%s",
                    ZES_trace_bool(s->allow_session_logfile));
    ZES_trace_field(11, 25, "Hold_log_pool_tables:", "%s", ZES_trace_bool(s->hold_logpool_tables));
    ZES_trace_field(11, 25, "State_autolocking:", "%s", ZES_trace_bool(s->state_autolocking));
    // A second block of plain numbers, kept apart from the first because its lines come after the
    // log file settings in the output.
    const struct {
        const char* name;
        LONG value;
    } more[] = {
        {"client_count:", s->client_count},       {"dbms_id:", s->dbms_id},
        {"dbms_properties:", s->dbms_properties}, {"LargeIdBlock:", s->large_id_block},
        {"SmallIdBlock:", s->small_id_block},     {"Procstats:", s->procstats},
    };
    for (const auto& m : more)
        ZES_trace_field(11, 25, m.name, "%d", m.value);
    ZES_trace_field(11, 25, "Precision10:", "%s", ZES_trace_bool(s->precision10));
    ZES_trace_field(11, 25, "Detect8XNullShape:", "%s", ZES_trace_bool(s->detect8x_null_shape));
    ZES_trace_field(11, 25, "DisableAutoReg:", "%s", ZES_trace_bool(s->disable_autoreg));
    ZES_trace_field(11, 25, "DisableDC:", "%s", ZES_trace_bool(s->disable_dc));
    ZES_trace_field(11, 25, "Layer_autolocking:", "%s", ZES_trace_bool(s->layer_autolocking));
    // The codes start at 1, so 0 finds no name and prints "Unknown", spelled here with small
    // letters, unlike the "UNKNOWN" of the lock printers.
    ZES_trace_field(11, 25, "TrimLockingType:", "%s",
                    ZES_trace_lookup(kTrimLocking, s->trim_locking, "Unknown"));
    ZES_trace_field(11, 25, "MaxGridsPerFeat:", "%d", s->max_grids_per_feat);
}

// ---- Locks, metadata, locators and log files ------------------------------------------

void ZES_apitrace_objectlockinfo(const char* label, const ZE_OBJECTLOCKINFO* o, int io) {
    if (!ZES_trace_head(label, "ZE_OBJECTLOCKINFO", o, io, true))
        return;
    ZES_trace_field(24, 14, "pid:", "%d", o->pid);
    adSlot(24, 13, "owner:", o->owner);
    ZES_trace_field(24, 13, "object_id:", "%d", o->object_id);
    ZES_trace_field(24, 13, "object_type:", "%d", o->object_type);
    ZES_trace_field(24, 13, "application:", "%s",
                    ZES_trace_lookup(kApplications, o->application, "Other"));
    // The code is cut to a signed 16-bit value before the search, so only its low half decides: a
    // stored 65537 is looked up as 1 and prints as the exclusive lock.
    ZES_trace_field(24, 14, "lock_type:", "%s",
                    ZES_trace_lookup(kObjectLocks, static_cast<SHORT>(o->lock_type), "UNKNOWN"));
}

void ZES_apitrace_metadatainfo(const char* label, const ZE_METADATAINFO* m, int io) {
    if (!ZES_trace_head(label, "ZE_METADATAINFO", m, io, true))
        return;
    ZES_trace_field(24, 23, "record_id:", "%d", m->id);
    adSlot(24, 23, "object_name:", m->object_name);
    adSlot(24, 23, "object_owner:", m->object_owner);
    ZES_trace_field(24, 23, "object_type:", "%d", m->object_type);
    adSlot(24, 24, "class_name:", m->class_name);
    adSlot(24, 23, "property:", m->property);
    adSlot(24, 23, "value:", m->value);
    adSlot(24, 23, "description:", m->description);
    // Width 0 asks for no padding, so the blanks after the colon are part of the label itself.
    ZES_trace_field(24, 0, "date:    ", "%s", "");
    const time_t when = static_cast<time_t>(m->date_modified);
    struct tm local = {};
    // The time is broken down here and not by ZES_trace_time_block, because this record prints its
    // own three lines at the width of its other fields. On failure all three are 0, and day 0
    // cannot come from a valid time, as tm_mday starts at 1.
    if (localtime_r(&when, &local) == nullptr)
        local = tm{};
    ZES_trace_field(24, 23, "sec:", "%d", local.tm_sec);
    ZES_trace_field(24, 23, "hour:", "%d", local.tm_hour);
    ZES_trace_field(24, 23, "day:", "%d", local.tm_mday);
}

void ZES_apitrace_locatorinfo(const char* label, const ZE_LOCATORINFO_REC* l, int io) {
    if (!ZES_trace_head(label, "ZE_LOCATORINFO", l, io, true))
        return;
    ZES_trace_field(24, 16, "locator_id:", "%d", l->locator_id);
    adSlot(24, 16, "name:", l->name);
    adSlot(24, 16, "owner:", l->owner);
    ZES_trace_field(24, 16, "type:", "%d", l->type);
    adSlot(24, 16, "category:", l->category);
    // An empty description leaves no line at all, while the other texts of the record keep their
    // label.
    if (l->description[0] != 0)
        adSlot(24, 16, "description:", l->description);
    ZES_trace_field(24, 16, "num_properties:", "%d", l->num_properties);
    // The count has already been printed, so a record with properties but without its arrays still
    // shows how many it claims. Both arrays are needed because the loop reads them in step.
    if (l->properties == nullptr || l->values == nullptr)
        return;
    // Entry i of properties belongs to entry i of values, and the two lines are written together.
    // With two properties the order is name, value, name, value; a count of zero or less prints
    // none.
    for (LONG i = 0; i < l->num_properties; ++i) {
        ZES_trace_slot_field(24, 16, "properties:", l->properties[i], ZE_LOCATOR_PROPERTY_UNITS);
        ZES_trace_slot_field(24, 16, "values:", l->values[i], ZE_LOCATOR_VALUE_UNITS);
    }
}

void ZES_apitrace_logfile(const char* label, const _ZE_LogFile* l, int io) {
    if (!ZES_trace_head(label, "ZE_LOGFILE", l, io, true))
        return;
    adSlot(24, 22, "logfile_name:", l->logfile_name);
    adSlot(24, 22, "table_name:", l->table_name);
    adSlot(24, 22, "spatial_column:", l->spatial_column);
    ZES_trace_field(24, 22, "registration_id:", "%d", l->registration_id);
    ZES_trace_field(24, 22, "logfile_id:", "%d", l->logfile_id);
    ZES_trace_field(24, 22, "flags:", "%d", l->flags);
    ZES_trace_field(24, 22, "session_tag:", "%d", static_cast<int>(l->session_tag));
}

void ZES_apitrace_logfile_delete_mode(const char* label, const LONG* value, int io) {
    // The null test must come first, as the next ones read through the pointer. The names are used
    // only for 0 and 1 and only when io carries no address bit; a null pointer, an address code or
    // another value such as 2 goes to the plain number printer, which handles those forms.
    if (value != nullptr && (*value == 0 || *value == 1) &&
        (io & (ZES_IO_INPUT_ADDRESS | ZES_IO_OUTPUT_ADDRESS)) == 0)
        ZES_apitrace_astring(
            label,
            *value == 0 ? "ZE_LOGFILE_DELETE_MODE_DEFER" : "ZE_LOGFILE_DELETE_MODE_IMMEDIATE", io);
    else
        ZES_apitrace_long(label, value, io);
}
