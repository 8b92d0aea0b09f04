// Listings and checks of the schema, administration, version and raster
// records.
#include <cinttypes>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "zelerror.h"
#include "zellistrec.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

// Prints registration, version, state, lock, instance, statistics and raster records as labelled
// lines, and checks a few of these records before use. The listings format fields with zrFormat,
// zrText and zrTime and write through zrLine for aligned values, zrTight for a single blank, or
// fprintf where a line has spacing of its own. A null stream or record pointer prints nothing, and
// array listings return the count they were given, printed or not. The ZES_verify_ functions print
// nothing and return 0 or the code of the first rule that fails. No state is kept between calls,
// but output order on the stream matters, since envelopes and coordinate references are written by
// other functions in between.
const char* zrPrefix(const char* prefix) {
    return prefix != nullptr ? prefix : "";
}

// A null label: blanks as wide as the label column (a continued value).
void zrLine(FILE* f, const char* prefix, int width, const char* label, const std::string& value) {
    // Without a label the head is empty and gets no colon, so the loop below fills the whole width
    // with blanks and the value lands under the one above.
    std::string head = label != nullptr ? std::string(label) + ":" : std::string();
    std::fputs(zrPrefix(prefix), f);
    std::fputs(head.c_str(), f);
    for (int i = static_cast<int>(head.size()); i < width; ++i)
        std::fputc(' ', f);
    std::fputs(value.c_str(), f);
    std::fputc('\n', f);
}

// A line whose label is followed by exactly one blank.
void zrTight(FILE* f, const char* prefix, const char* label, const std::string& value) {
    std::fprintf(f, "%s%s: %s\n", zrPrefix(prefix), label, value.c_str());
}

std::string zrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Holds up to 511 characters and cuts the rest. The text is copied into the returned string before
// the buffer goes out of scope.
std::string zrFormat(const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// A fixed-size text field (not necessarily terminated) as UTF-8, bare or
// quoted.
template <size_t N> std::string zrText(const WCHAR (&field)[N], bool quoted) {
    // sizeof field counts bytes of the whole array, so all N units are copied, including any after
    // an early terminator; the text still ends at the first zero.
    WCHAR copy[N + 1];
    std::memcpy(copy, field, sizeof field);
    copy[N] = 0;
    return quoted ? ZES_sstr(copy) : SSTR(copy);
}

// Takes 64 bits so that both the 32-bit and the 64-bit time fields of the records fit. No value is
// treated specially here: 0 is formatted like any other time, and callers that want it blank test
// for it first.
std::string zrTime(int64_t seconds) {
    char text[128] = "";
    ZES_timestr(static_cast<time_t>(seconds), text, sizeof text, "%c");
    return text;
}

// Returns a string by value, so a caller that needs the pointer for a whole loop must keep the
// string in a variable, as the listings with envelopes do.
std::string zrDeeper(const char* prefix) {
    std::string p = zrPrefix(prefix);
    std::vector<char> out(p.size() * 8 + 16, '\0');
    S_mk_indent(p.c_str(), out.data(), 2);
    return out.data();
}

void zrBlank(FILE* f) {
    std::fputc('\n', f);
}

// Looks at bit 2 only. Both callers first test bit 1 and leave the line out when it is clear, so
// User Maintained is not printed for a record without that bit. The closing blank is part of the
// output.
std::string zrRowIdType(LONG flags) {
    return (flags & 2) ? "ZEL Maintained " : "User Maintained ";
}

} // namespace

// The null test has to come first because the others read the record. A row id column name is
// required only when flag bit 1 is set; without it an empty name passes.
int ZES_verify_registration(const ZE_REGINFO* r) {
    if (r == nullptr)
        return ZE_INVALID_POINTER;
    if (r->table[0] == 0)
        return ZE_TABLE_NOEXIST;
    if ((r->flags & 1) && r->rowid_column[0] == 0)
        return ZE_ATTR_NOEXIST;
    return 0;
}

int ZES_verify_version(const ZE_VERSIONINFO* v) {
    if (v == nullptr)
        return ZE_INVALID_POINTER;
    if (v->name[0] == 0)
        return ZE_INVALID_VERSION_NAME;
    // State 0 is accepted; only negative ids are refused. The name is tested earlier, so a record
    // with both faults reports the name.
    if (v->state_id < 0)
        return ZE_INVALID_STATEID;
    return 0;
}

// Both ids must be at least 1, so a zeroed record fails, and it fails on the raster id because
// that is tested first.
int ZES_verify_raster(const ZE_RASTERINFO* r) {
    if (r == nullptr)
        return ZE_INVALID_POINTER;
    if (r->raster_id <= 0)
        return ZE_RASTER_OUT_OF_RANGE;
    if (r->column_id <= 0)
        return ZE_RASTERCOLUMN_OUT_OF_RANGE;
    return 0;
}

LONG ZE_list_registration_list(FILE* f, LONG count, const ZE_REGINFO* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 18;
    // Scratch space for ZES_decode_privileges, used again for each record. That works because
    // zrLine takes its value as a string, copied before the next record overwrites the buffer.
    char text[64];
    for (LONG i = 0; i < count; ++i) {
        const ZE_REGINFO& r = list[i];
        const bool has_view = r.view_name[0] != 0;
        zrLine(f, prefix, w, "DataBaseName", zrText(r.database, false));
        zrLine(f, prefix, w, "Owner", zrText(r.owner, false));
        zrLine(f, prefix, w, "TableName", zrText(r.table, true));
        zrLine(f, prefix, w, "Registration ID", zrFormat("%d", r.id));
        zrLine(f, prefix, w, "RowIdColumn", zrText(r.rowid_column, true));
        // These three lines depend on bit 1. With flags 0x23 they read ZEL Maintained, from bit 2,
        // and Enable, from bit 0x20.
        if (r.flags & 1) {
            zrLine(f, prefix, w, "RowIdType", zrRowIdType(r.flags));
            zrLine(f, prefix, w, "Row Lock", (r.flags & 0x20) ? "Enable " : "Not Enable ");
            zrLine(f, prefix, w, "Minimum_ID", zrFormat("%d", r.minimum_id));
        }
        // Collects the names of the set bits in a fixed order, so flags 0xC give "Layer,
        // Multiversion Table".
        std::string kinds;
        // Captures kinds by reference and puts a comma only before a second or later name, so
        // callers need not know which bits came earlier.
        auto add = [&kinds](const char* k) {
            if (!kinds.empty())
                kinds += ", ";
            kinds += k;
        };
        if (r.flags & 0x4)
            add("Layer");
        // Hybrid needs all three bits and must be tested before the plain 0x8 case, which would
        // also match. 0x18008 gives Hybrid Table, 0x8008 the interior editable form, and 0x10008
        // just Multiversion Table.
        if ((r.flags & 0x8) && (r.flags & 0x8000) && (r.flags & 0x10000)) {
            add(has_view ? "Hybrid Table, IMV View" : "Hybrid Table");
        } else if (r.flags & 0x8) {
            std::string mv =
                (r.flags & 0x8000) ? "Interior Editable Multiversion Table" : "Multiversion Table";
            // The view name is joined to the table kind before add is called, so both count as one
            // entry.
            if (has_view)
                mv += ", MultiVersion View";
            add(mv.c_str());
        }
        if (r.flags & 0x40)
            add("Image");
        if (r.flags & 0x80)
            add("View");
        if (r.flags & 0x100)
            add("Locator");
        if (r.flags & 0x2000)
            add("XML");
        if (kinds.empty())
            kinds = "None";
        zrLine(f, prefix, w, "Dependent_Obj", kinds);
        // A view name alone is not enough; without bit 0x8 it is left out here as it is in the
        // list above.
        if ((r.flags & 0x8) && has_view)
            zrLine(f, prefix, w, "IMVViewName", zrText(r.view_name, true));
        zrLine(f, prefix, w, "RegistrationDate", zrTime(r.registration_date));
        zrLine(f, prefix, w, "Privileges", ZES_decode_privileges(r.privileges, text));
        zrLine(f, prefix, w, "ConfigKeyword", zrText(r.config_keyword, true));
        zrLine(f, prefix, w, "Description", zrText(r.description, false));
        zrBlank(f);
    }
    return count;
}

// Every text field is quoted here, so an empty value can be told from a missing line. A blank line
// follows each record, the last one included.
LONG ZE_list_metadata_list(FILE* f, LONG count, const ZE_METADATAINFO* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 18;
    for (LONG i = 0; i < count; ++i) {
        const ZE_METADATAINFO& m = list[i];
        zrLine(f, prefix, w, "Record ID", zrFormat("%d", m.id));
        zrLine(f, prefix, w, "ObjectName", zrText(m.object_name, true));
        zrLine(f, prefix, w, "ObjectOwner", zrText(m.object_owner, true));
        zrLine(f, prefix, w, "ObjectType", zrFormat("%d", m.object_type));
        zrLine(f, prefix, w, "ClassName", zrText(m.class_name, true));
        zrLine(f, prefix, w, "Property", zrText(m.property, true));
        zrLine(f, prefix, w, "Value", zrText(m.value, true));
        zrLine(f, prefix, w, "Description", zrText(m.description, true));
        zrLine(f, prefix, w, "Date modified", zrTime(m.date_modified));
        zrBlank(f);
    }
    return count;
}

// The count is a SHORT and so is the loop variable; the result is widened to LONG to match the
// other listings.
LONG ZE_list_registered_column_list(FILE* f, SHORT count, const ZE_COLUMNINFO* list,
                                    const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 18;
    for (SHORT i = 0; i < count; ++i) {
        const ZE_COLUMNINFO& c = list[i];
        zrLine(f, prefix, w, "DataBaseName", zrText(c.database, true));
        zrLine(f, prefix, w, "Owner", zrText(c.owner, true));
        zrLine(f, prefix, w, "TableName", zrText(c.table, true));
        zrLine(f, prefix, w, "ColumnName", zrText(c.column, true));
        zrLine(f, prefix, w, "ZelType", ZES_get_col_type_str(c.column_type));
        zrLine(f, prefix, w, "Size", zrFormat("%d", c.size));
        zrLine(f, prefix, w, "DecimalDigits", zrFormat("%d", c.decimal_digits));
        // The same two bits as in a registration: bit 1 says whether the line appears, bit 2 which
        // kind is named. Bit 4 decides about nulls independently of them.
        if (c.flags & 1)
            zrLine(f, prefix, w, "RowIdType", zrRowIdType(c.flags));
        zrLine(f, prefix, w, "AllowsNulls", (c.flags & 4) ? "Yes " : "No ");
        // Bits 8 to 11 hold a small number of their own: flags 0x304 are shifted and masked to 3.
        // When all four are clear the line is left out, so a 0 is never shown.
        if (c.flags & 0xf00)
            zrLine(f, prefix, w, "VLBFlags", zrFormat("%d ", (c.flags >> 8) & 0xf));
        zrLine(f, prefix, w, "Description", zrText(c.description, false));
        zrBlank(f);
    }
    return count;
}

LONG ZE_list_version_list(FILE* f, LONG count, const ZE_VERSIONINFO* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 16;
    for (LONG i = 0; i < count; ++i) {
        const ZE_VERSIONINFO& v = list[i];
        zrLine(f, prefix, w, "Name", zrText(v.name, false));
        zrLine(f, prefix, w, "Owner", zrText(v.owner, false));
        zrLine(f, prefix, w, "Version ID", zrFormat("%d", v.id));
        // Anything but 1 or 2 counts as Private, 0 included.
        zrLine(f, prefix, w, "Status",
               v.access == 1 ? "Public" : (v.access == 2 ? "Protected" : "Private"));
        // The cast makes the argument match PRId64 exactly, whatever 64-bit type the field is
        // declared with. The other state ids in the file are printed the same way.
        zrLine(f, prefix, w, "State ID", zrFormat("%" PRId64, static_cast<int64_t>(v.state_id)));
        zrLine(f, prefix, w, "Description", zrText(v.description, false));
        zrLine(f, prefix, w, "Parent Name", zrText(v.parent_name, false));
        zrLine(f, prefix, w, "Parent Owner", zrText(v.parent_owner, false));
        std::fprintf(f, "%sParent Version ID:%d\n", zrPrefix(prefix), v.parent_id);
        zrLine(f, prefix, w, "Creation Time", zrTime(v.creation_time));
    }
    return count;
}

LONG ZE_list_state_list(FILE* f, LONG count, const ZE_STATEINFO* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 16;
    for (LONG i = 0; i < count; ++i) {
        const ZE_STATEINFO& s = list[i];
        zrLine(f, prefix, w, "State ID", zrFormat("%" PRId64, static_cast<int64_t>(s.state_id)));
        zrLine(f, prefix, w, "Owner", zrText(s.owner, false));
        // The closing time doubles as the status: 0 means the state is still open, and then the
        // ClosingTime line below is left out too.
        zrLine(f, prefix, w, "Status", s.closing_time != 0 ? "Closed" : "Open");
        zrLine(f, prefix, w, "CreationTime", zrTime(s.creation_time));
        if (s.closing_time != 0)
            zrLine(f, prefix, w, "ClosingTime", zrTime(s.closing_time));
        zrLine(f, prefix, w, "Lineage Name",
               zrFormat("%" PRId64, static_cast<int64_t>(s.lineage_name)));
        zrLine(f, prefix, w, "LineageLength", zrFormat("%d", s.lineage_length));
        std::string ids;
        // A missing block is shown as <null>, while a block that yields no id leaves the value
        // empty, so the two cases stay apart.
        if (s.lineage == nullptr) {
            ids = "<null>";
        } else {
            // The block: a byte count, then that many bytes of ids; nothing is
            // read past either.
            LONG bytes = 0;
            // The count may use at most the first 5 bytes. The decoder returns the position after
            // it, or null on failure, and the ids start there.
            const unsigned char* p = ZES_decode_varLONG_bounded(s.lineage, s.lineage + 5, &bytes);
            // A count of zero or less makes end equal to p, and a failed decode makes both null;
            // in either case the loop does not run.
            const unsigned char* end = p != nullptr && bytes > 0 ? p + bytes : p;
            // Stops at whichever comes first, the end of the block or lineage_length ids. With a
            // length of 3 and bytes for the ids 7 and 5 only, the line reads "7, 5".
            for (LONG k = 0; p != nullptr && p < end && k < s.lineage_length; ++k) {
                ZE_INT64 id = 0;
                p = ZES_decode_varINT64_bounded(p, end, &id);
                // An id cut off by the end of the block stops the loop; the ids decoded before it
                // are still printed.
                if (p == nullptr)
                    break;
                if (!ids.empty())
                    ids += ", ";
                ids += zrFormat("%" PRId64, static_cast<int64_t>(id));
            }
        }
        zrLine(f, prefix, w, "Lineage", ids);
    }
    return count;
}

// Describes a single compress run, so it takes no count and returns nothing.
void ZE_list_statecompressinfo(FILE* f, const ZE_STATECOMPRESSINFO* c, const char* prefix) {
    if (f == nullptr || c == nullptr)
        return;
    const int w = 16;
    // A time of 0 or less becomes an empty value, so a run that has not ended shows a bare
    // CompressEnd label and not a date near 1970.
    auto when = [](ZE_INT64 t) { return t > 0 ? zrTime(t) : std::string(); };
    zrLine(f, prefix, w, "ZEL_ID", zrFormat("%" PRId64, static_cast<int64_t>(c->engine_id)));
    zrLine(f, prefix, w, "SERVER_ID", zrFormat("%" PRId64, static_cast<int64_t>(c->server_id)));
    zrLine(f, prefix, w, "DirectConnect", c->direct_connect ? "Yes " : "No ");
    zrLine(f, prefix, w, "CompressStart", when(c->start_time));
    zrLine(f, prefix, w, "Start_StateCnt",
           zrFormat("%" PRId64, static_cast<int64_t>(c->start_count)));
    zrLine(f, prefix, w, "CompressEnd", when(c->end_time));
    zrLine(f, prefix, w, "Start_StateCnt",
           zrFormat("%" PRId64, static_cast<int64_t>(c->end_count)));
    zrLine(f, prefix, w, "CompressStatus", zrText(c->status, false));
}

LONG ZE_list_layer_locks_list(FILE* f, LONG count, const ZE_LAYER_LOCKS* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    // Worked out once before the loop and kept in a named string, because the envelope calls below
    // use its characters.
    std::string deeper = zrDeeper(prefix);
    for (LONG i = 0; i < count; ++i) {
        zrLine(f, prefix, 12, "User Name", zrText(list[i].user, false));
        zrLine(f, prefix, 12, "Lock Type", zrFormat("%d", list[i].lock_type));
        std::fprintf(f, "%sLock Envelope:\n", zrPrefix(prefix));
        ZE_list_envelope(f, &list[i].envelope, 0, deeper.c_str());
    }
    return count;
}

// Users and lock types follow each other without a blank line; a new record is recognised by its
// User Name line.
LONG ZE_list_table_lock_list(FILE* f, LONG count, const ZE_TABLE_LOCK* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    for (LONG i = 0; i < count; ++i) {
        zrLine(f, prefix, 12, "User Name", zrText(list[i].user, false));
        zrLine(f, prefix, 12, "Lock Type", zrFormat("%d", list[i].lock_type));
    }
    return count;
}

// Laid out like the table locks, but the second line shows a lock mode instead of a lock type.
LONG ZE_list_version_lock_list(FILE* f, LONG count, const ZE_VERSION_LOCK* list,
                               const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    for (LONG i = 0; i < count; ++i) {
        zrLine(f, prefix, 12, "User Name", zrText(list[i].user, false));
        zrLine(f, prefix, 12, "Lock Mode", zrFormat("%d", list[i].lock_mode));
    }
    return count;
}

LONG ZE_list_object_lock_list(FILE* f, LONG count, const ZE_OBJECTLOCKINFO* list,
                              const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 15;
    for (LONG i = 0; i < count; ++i) {
        const ZE_OBJECTLOCKINFO& o = list[i];
        zrLine(f, prefix, w, "Server pid", zrFormat("%d", o.pid));
        zrLine(f, prefix, w, "Owner", zrText(o.owner, false));
        zrLine(f, prefix, w, "Object Id", zrFormat("%d", o.object_id));
        zrLine(f, prefix, w, "Object Type", zrFormat("%d", o.object_type));
        // Three numbers have names and the rest share Other. The number is printed beside the
        // name, so 5 appears as "Other (5)" and stays identifiable.
        const char* app = o.application == 1      ? "User"
                          : o.application == 999  ? "VelZEL Internal"
                          : o.application == 1001 ? "Velstore"
                                                  : "Other";
        zrLine(f, prefix, w, "Application",
               zrFormat("%s (%ld)", app, static_cast<long>(o.application)));
        zrLine(f, prefix, w, "Lock Type", zrFormat("%d", o.lock_type));
    }
    return count;
}

// Prints only numbers, three lines for each lock, with no names looked up for the process or the
// layer.
LONG ZE_list_instance_layer_lock_list(FILE* f, LONG count, const ZE_INSTANCE_LOCK* list,
                                      const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    for (LONG i = 0; i < count; ++i) {
        zrTight(f, prefix, "Process ID", zrFormat("%d", list[i].pid));
        zrTight(f, prefix, "Layer ID", zrFormat("%d", list[i].layer_id));
        zrTight(f, prefix, "Lock Type", zrFormat("%d", list[i].lock_type));
    }
    return count;
}

LONG ZE_list_instance_table_lock_list(FILE* f, LONG count, const ZE_INSTANCE_TABLE_LOCK* list,
                                      const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    for (LONG i = 0; i < count; ++i) {
        zrTight(f, prefix, "Tarnex process id", zrFormat("%d", list[i].pid));
        zrTight(f, prefix, "Table registration ID", zrFormat("%d", list[i].registration_id));
        zrTight(f, prefix, "Lock Type", zrFormat("%d", list[i].lock_type));
    }
    return count;
}

// The state id takes the 64-bit path, unlike the process id and lock type around it, which are
// plain %d values.
LONG ZE_list_instance_state_lock_list(FILE* f, LONG count, const ZE_INSTANCE_STATE_LOCK* list,
                                      const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    for (LONG i = 0; i < count; ++i) {
        zrTight(f, prefix, "Tarnex process id", zrFormat("%d", list[i].pid));
        zrTight(f, prefix, "State ID",
                zrFormat("%" PRId64, static_cast<int64_t>(list[i].state_id)));
        zrTight(f, prefix, "Lock Type", zrFormat("%d", list[i].lock_type));
    }
    return count;
}

LONG ZE_list_instance_version_lock_list(FILE* f, LONG count, const ZE_INSTANCE_VERSION_LOCK* list,
                                        const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    for (LONG i = 0; i < count; ++i) {
        zrTight(f, prefix, "Tarnex process id", zrFormat("%d", list[i].pid));
        zrTight(f, prefix, "Version ID", zrFormat("%d", list[i].version_id));
        // Written directly because this line has two blanks after the colon, where zrTight gives
        // one.
        std::fprintf(f, "%sLock Mode:  %d\n", zrPrefix(prefix), list[i].lock_mode);
    }
    return count;
}

LONG ZE_list_instance_user_list(FILE* f, LONG count, const ZE_INSTANCE_USER* list,
                                const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const char* p = zrPrefix(prefix);
    for (LONG i = 0; i < count; ++i) {
        const ZE_INSTANCE_USER& u = list[i];
        zrTight(f, prefix, "Server Task process id", zrFormat("%d", u.pid));
        zrTight(f, prefix, "Connection Start time", zrTime(u.start_time));
        std::fprintf(f, "%s%sXdr Needed: %s\n", p, p, u.xdr_needed ? "TRUE" : "FALSE");
        // These lines carry their own spacing, so they bypass zrTight. The names are fixed fields,
        // and zrText builds a string that lives until fprintf has returned.
        std::fprintf(f, "%sClient OS Name:  %s\n", p, zrText(u.os_name, true).c_str());
        std::fprintf(f, "%sClient Host Node Name:  %s\n", p, zrText(u.host_name, true).c_str());
        std::fprintf(f, "%sUser Name:  %s\n", p, zrText(u.user_name, true).c_str());
    }
    return count;
}

void ZE_list_instance_status(FILE* f, const ZE_INSTANCE_STATUS* s, const char* prefix) {
    if (f == nullptr || s == nullptr)
        return;
    // The release block is written by its own function first, with the same prefix, and the two
    // counters follow it.
    ZE_list_release(f, &s->release, prefix);
    std::fprintf(f, "%sNumber of current connections: %d\n", zrPrefix(prefix), s->connections);
    std::fprintf(f, "%sSystem mode (Accepting connections or not): %d\n", zrPrefix(prefix),
                 s->system_mode);
}

LONG ZE_list_instance_stats_lock_list(FILE* f, LONG count, const ZE_INSTANCE_STATS* list,
                                      const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    // Position ties each label to values[k]: index 0 is the process id, index 8 the buffered data.
    // A new counter needs its label at the same index, and the size here and the bound of the
    // inner loop raised together.
    static const char* const labels[9] = {"Process id",
                                          "Tot. num of reads by process",
                                          "Tot. num of writes by process",
                                          "Tot. num of operations by process",
                                          "Tot. num of locks held by process",
                                          "Tot. num of partial shapes shipped by process",
                                          "Tot. num of buffers loaded by process",
                                          "Tot. num of shapes buffered by process",
                                          "Tot. num of 1k bytes buffered data by process"};
    for (LONG i = 0; i < count; ++i)
        for (int k = 0; k < 9; ++k)
            zrTight(f, prefix, labels[k], zrFormat("%d", list[i].values[k]));
    return count;
}

// The blanks after the colons differ from line to line and are part of the fixed strings, so this
// layout does not follow from a width.
LONG ZE_list_instance_list(FILE* f, LONG count, const ZE_INSTANCEINFO* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const char* p = zrPrefix(prefix);
    for (LONG i = 0; i < count; ++i) {
        const ZE_INSTANCEINFO& in = list[i];
        std::fprintf(f, "%sInstance Id:    %d\n", p, in.id);
        std::fprintf(f, "%sInstance Name:         %s\n", p, zrText(in.name, false).c_str());
        std::fprintf(f, "%sOwner:     %s\n", p, zrText(in.owner, false).c_str());
        std::fprintf(f, "%sDatabase:   %s\n", p, zrText(in.database, false).c_str());
        std::fprintf(f, "%sCreation Date:    %s\n", p, zrTime(in.creation_date).c_str());
        std::fprintf(f, "%sStatus:     %d\n", p, in.status);
    }
    return count;
}

void ZE_list_layer_stats(FILE* f, const ZE_LAYER_STATS* s, const char* prefix) {
    if (f == nullptr || s == nullptr)
        return;
    const int w = 20;
    // The label order is the order of s->counts, from the layer ID at 0 to the total at 10. Moving
    // a label without its value would mislabel the numbers.
    static const char* const counts[11] = {
        "Layer ID", "# NILs",       "# Points",        "# MultiPoints",
        "# Lines",  "# MultiLines", "# SimpleLines",   "# MultiSimpleLines",
        "# Areas",  "# MultiAreas", "# Total Features"};
    for (int k = 0; k < 11; ++k)
        zrLine(f, prefix, w, counts[k], zrFormat("%d", s->counts[k]));
    zrLine(f, prefix, w, "Last Modified", zrTime(s->last_modified));
    static const char* const extremes[4] = {"Min FID", "Max FID", "Min Points", "Max Points"};
    for (int k = 0; k < 4; ++k)
        zrLine(f, prefix, w, extremes[k], zrFormat("%d", s->extremes[k]));
    static const char* const measures[7] = {"Min Area",    "Max Area",  "Min Length", "Max Length",
                                            "Avg. Points", "Avg. Area", "Avg. Length"};
    // The measures are floating point, printed 15 wide with 5 decimals, so their decimal points
    // line up; 2.5 becomes 8 blanks and 2.50000.
    for (int k = 0; k < 7; ++k)
        zrLine(f, prefix, w, measures[k], zrFormat("%15.5f", s->measures[k]));
    std::fprintf(f, "%sLayer Envelope:\n", zrPrefix(prefix));
    // The temporary string from zrDeeper lives until the whole call has ended, so its c_str() can
    // be passed on without a named variable.
    ZE_list_envelope(f, &s->envelope, 0, zrDeeper(prefix).c_str());
}

namespace {

// A level's values: features, index records, eight group counts, most
// features per grid, grid cells, features inside one cell.
enum {
    kZrFeatures = 0,
    kZrRecords = 1,
    // The eight group counts fill indexes 2 to 9, which is why the next name starts at 10.
    kZrGroups = 2,
    kZrMaxFpg = 10,
    kZrCells = 11,
    kZrInside = 12
};

} // namespace

// Prints the stored numbers as they are for all three levels, whatever nSpIdxGrids says.
// ZE_report_si_stats is the version with ratios, and it leaves out levels without a grid size.
void ZE_list_si_stats(FILE* f, const ZE_SI_STATS* s, const char* prefix) {
    if (f == nullptr || s == nullptr)
        return;
    const int w = 14;
    zrLine(f, prefix, w, "Table", zrText(s->table, false));
    zrLine(f, prefix, w, "Column", zrText(s->column, false));
    zrLine(f, prefix, w, "nSpIdxGrids", zrFormat("%d", s->grids));
    std::string deeper = zrDeeper(prefix);
    for (int level = 0; level < 3; ++level) {
        const LONG* v = s->levels[level].values;
        // Levels count from 1 in the output and from 0 in the array.
        zrLine(f, prefix, w, "Level", zrFormat("%1u", static_cast<unsigned>(level + 1)));
        zrLine(f, deeper.c_str(), w, "IndexRecords", zrFormat("%d", v[kZrRecords]));
        zrLine(f, deeper.c_str(), w, "Features", zrFormat("%d", v[kZrFeatures]));
        zrLine(f, deeper.c_str(), w, "Max FPG", zrFormat("%d", v[kZrMaxFpg]));
        zrLine(f, deeper.c_str(), w, "Grid Cells", zrFormat("%d", v[kZrCells]));
        zrLine(f, deeper.c_str(), w, "FeasInside", zrFormat("%d", v[kZrInside]));
        // Joins the eight counts in columns 6 wide, so 5 and 12 appear as 5 blanks, 5, 4 blanks,
        // 12.
        std::string groups;
        for (int g = 0; g < 8; ++g)
            groups += zrFormat("%6d", v[kZrGroups + g]);
        zrLine(f, deeper.c_str(), w, "GroupCounts", groups);
    }
}

// Turns the raw counts into a table for each level in use. grid_sizes must hold three entries or
// be null; with null only the three heading lines are printed, since every size then counts as 0.
void ZE_report_si_stats(FILE* f, const ZE_SI_STATS* s, const LFLOAT* grid_sizes,
                        const char* prefix) {
    if (f == nullptr || s == nullptr)
        return;
    const char* p = zrPrefix(prefix);
    const int w = 14;
    zrLine(f, prefix, w, "Table", zrText(s->table, false));
    zrLine(f, prefix, w, "Column", zrText(s->column, false));
    zrLine(f, prefix, w, "nSpIdxGrids", zrFormat("%d", s->grids));
    const std::string rule(67, '-');
    for (int level = 0; level < 3; ++level) {
        LFLOAT size = grid_sizes != nullptr ? grid_sizes[level] : 0;
        if (size == 0)
            continue;
        const LONG* v = s->levels[level].values;
        // The star takes its precision from the argument 15, so up to 15 significant digits are
        // shown and trailing zeros dropped: 1000 prints as 1000, 0.5 as 0.5.
        std::fprintf(f, "%sLevel %1u,   Grid Size %0.*g\n", p, static_cast<unsigned>(level + 1), 15,
                     size);
        std::fprintf(f, "%s%s\n", p, rule.c_str());
        // Held as a double so that the divisions below keep their fraction. With 300 records, 120
        // features, 60 cells and 30 features inside, the report shows 2.50, 5.00 and 25.00.
        const double features = v[kZrFeatures];
        std::fprintf(f, "%sGrid Records:           %-7d\n", p, v[kZrRecords]);
        std::fprintf(f, "%sFeature Records:        %-7d\n", p, v[kZrFeatures]);
        std::fprintf(f, "%sGrids/Feature Ratio:    %5.2f\n", p,
                     features != 0 ? v[kZrRecords] / features : 0.0);
        // Here the cell count is the divisor, and it can be 0 on its own account, so it has its
        // own test; the ratio is then shown as 0.00.
        std::fprintf(f, "%sAvg. Features per Grid: %5.2f\n", p,
                     v[kZrCells] != 0 ? static_cast<double>(v[kZrRecords]) / v[kZrCells] : 0.0);
        std::fprintf(f, "%sMax. Features per Grid: %-5d\n", p, v[kZrMaxFpg]);
        std::fprintf(f, "%s%% of Features Wholly Inside 1 Grid: %5.2f\n", p,
                     features != 0 ? v[kZrInside] * 100.0 / features : 0.0);
        std::fprintf(f, "%s%s\n", p, rule.c_str());
        std::fprintf(f, "%s              Spatial Index Record Count By Group                  \n",
                     p);
        std::fprintf(f, "%sGrids:      <=4    >4    >10    >25    >50    >100   >250   >500   \n",
                     p);
        std::fprintf(f, "%s------      ---    --    ---    ---    ---    ----   ----   ----   \n",
                     p);
        // Indexes 2 to 9 are the eight groups that start at kZrGroups; they are written out as
        // numbers and must move with the enum.
        std::fprintf(f, "%sFeatures: %6d %6d %6d %6d %6d %6d %6d %6d \n", p, v[2], v[3], v[4], v[5],
                     v[6], v[7], v[8], v[9]);
        // A level without features divides by 1 instead of 0.
        const LONG total = v[kZrFeatures] != 0 ? v[kZrFeatures] : 1;
        int pct[8];
        // The product is formed in 64 bits because 30 million features times 100 would overflow
        // 32. The division cuts the fraction: 1 of 3 gives 33, so the eight percentages may add up
        // to less than 100.
        for (int g = 0; g < 8; ++g)
            pct[g] = static_cast<int>(static_cast<long long>(v[kZrGroups + g]) * 100 / total);
        std::fprintf(f, "%s%% Total:  %6d%%%6d%%%6d%%%6d%%%6d%%%6d%%%6d%%%6d%% \n", p, pct[0],
                     pct[1], pct[2], pct[3], pct[4], pct[5], pct[6], pct[7]);
        // The second newline leaves an empty line between this level and the next.
        std::fprintf(f, "%s%s\n\n", p, rule.c_str());
    }
}

void ZE_list_raster(FILE* f, const ZE_RASTERINFO* r, const char* prefix) {
    if (f == nullptr || r == nullptr)
        return;
    const int w = 18;
    zrLine(f, prefix, w, "Raster ID", zrFormat("%d", r->raster_id));
    zrLine(f, prefix, w, "RasterColumn ID", zrFormat("%d", r->column_id));
    zrLine(f, prefix, w, "Description", zrText(r->description, true));
    zrBlank(f);
}

// Checks the names before the coordinate reference, so a column without a table name reports the
// table even if its reference is bad as well. A null reference is allowed and passes.
int ZES_verify_rastercolumn(const ZE_RASCOLINFO* c) {
    if (c == nullptr)
        return ZE_INVALID_POINTER;
    if (c->table[0] == 0)
        return ZE_TABLE_NOEXIST;
    if (c->column[0] == 0)
        return ZE_ATTR_NOEXIST;
    // A reference the library cannot read is not active.
    if (c->coordref != nullptr) {
        double x = 0, y = 0, units = 0;
        // Written as not greater than zero so that a NaN is refused along with zero and negative
        // units. The origin is fetched only because the call delivers it; x and y are not
        // examined.
        if (SgCoordRefGetXY(c->coordref, &x, &y, &units) != 0 || !(units > 0))
            return ZE_INVALID_COORDREF;
    }
    return 0;
}

LONG ZE_list_spatialref_list(FILE* f, LONG count, const ZE_SPATIALREFINFO* list,
                             const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 23;
    std::string deeper = zrDeeper(prefix);
    for (LONG i = 0; i < count; ++i) {
        const ZE_SPATIALREFINFO& s = list[i];
        zrLine(f, prefix, w, "Spatial Ref ID", zrFormat("%d", s.srid));
        zrLine(f, prefix, w, "Description", zrText(s.description, false));
        zrLine(f, prefix, w, "Authority Name", zrText(s.auth_name, true));
        zrLine(f, prefix, w, "Authority SRID", zrFormat("%d", s.auth_srid));
        std::fprintf(f, "%sCoordRef:\n", zrPrefix(prefix));
        // The reference is handed on as it stands, null included, and indented one step below its
        // heading.
        ZE_list_coord_ref(f, s.coordref, deeper.c_str());
    }
    return count;
}

LONG ZE_list_rastercolumn_list(FILE* f, LONG count, const ZE_RASCOLINFO* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 18;
    // Reused for every record; the decoded privileges are copied into a string for zrLine before
    // the next round.
    char text[64];
    std::string deeper = zrDeeper(prefix);
    for (LONG i = 0; i < count; ++i) {
        const ZE_RASCOLINFO& c = list[i];
        zrLine(f, prefix, w, "RasterColumn ID", zrFormat("%d", c.id));
        zrLine(f, prefix, w, "Description", zrText(c.description, false));
        zrLine(f, prefix, w, "DataBaseName", zrText(c.database, false));
        zrLine(f, prefix, w, "Owner", zrText(c.owner, false));
        zrLine(f, prefix, w, "TableName", zrText(c.table, false));
        zrLine(f, prefix, w, "RasterColumnName", zrText(c.column, true));
        zrLine(f, prefix, w, "MinimumRasterID", zrFormat("%d", c.minimum_id));
        zrLine(f, prefix, w, "BaseRasterColID", zrFormat("%d", c.base_id));
        zrLine(f, prefix, w, "RasterColumnMask", zrFormat("%8.8xx", static_cast<unsigned>(c.mask)));
        zrLine(f, prefix, w, "Creation Date", zrTime(c.creation_date));
        zrLine(f, prefix, w, "Privileges", ZES_decode_privileges(c.privileges, text));
        zrLine(f, prefix, w, "ConfigKeyword", zrText(c.config_keyword, true));
        std::fprintf(f, "%sCoordRef:\n", zrPrefix(prefix));
        ZE_list_coord_ref(f, c.coordref, deeper.c_str());
        zrBlank(f);
    }
    return count;
}

void ZE_list_rasconstraint(FILE* f, const ZE_RASCONSTRAINT* c, const char* prefix) {
    if (f == nullptr || c == nullptr)
        return;
    const int w = 18;
    zrLine(f, prefix, w, "Level of Detail", zrFormat("%d", c->level));
    zrLine(f, prefix, w, "Number of Bands", zrFormat("%d", c->band_count));
    // The first band carries the label and the rest pass null, so bands 1 and 3 print as "Band
    // Number:" with 6 blanks and 1, then 18 blanks and 3. A null array or a count of 0 prints no
    // band line, though the count above is still shown.
    for (LONG i = 0; c->bands != nullptr && i < c->band_count; ++i)
        zrLine(f, prefix, w, i == 0 ? "Band Number" : nullptr, zrFormat("%d", c->bands[i]));
    zrLine(f, prefix, w, "Min Column", zrFormat("%d", c->min_column));
    zrLine(f, prefix, w, "Min Row", zrFormat("%d", c->min_row));
    zrLine(f, prefix, w, "Max Column", zrFormat("%d", c->max_column));
    zrLine(f, prefix, w, "Max Row", zrFormat("%d", c->max_row));
    zrLine(f, prefix, w, "Interleave", zrFormat("%d", c->interleave));
}
