// The call trace's printers of the administration, registration, layer and
// bookkeeping records: the lines each writes, as a table of cases
// (addresses masked).
#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../coordref/tests/CrTestSupport.h"
#include "ZelTestDir.h"
#include "ZelTraceOn.h"
#include "ZelTraceText.h"
#include "cltrace.h"
#include "projeng.h"
#include "zelcoordref.h"
#include "zeldata.h"
#include "zeldataapi.h"
#include "zellayer.h"
#include "zellogapi.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelshapeapi.h"
#include "zelstats.h"
#include "zelxform.h"

namespace {

// Widens a plain text into a fixed record field. The template takes the field's size from the
// array itself, so no caller passes a length and a pointer would not compile. A text too long for
// the field is cut: with N = 4, "ABCDE" is stored as "ABC".
template <size_t N> void rtWide(WCHAR (&out)[N], const char* text) {
    // Going through unsigned char keeps a byte above 127 positive; a signed char would otherwise
    // be sign-extended into a wrong wide unit.
    size_t i = 0;
    for (; i + 1 < N && text[i] != 0; ++i)
        out[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    // The loop stops at N - 1 at the latest, so this index is in range and the field is terminated
    // even when the text was cut. Units behind the terminator keep what they held.
    out[i] = 0;
}

// The five calendar lines of a stored time in local time.
std::string rtCalendar(int indent, int width, long long stored) {
    // The callers pass record fields of their own integer types as long long; localtime_r needs
    // the address of a real time_t.
    const time_t when = static_cast<time_t>(stored);
    struct tm t = {};
    // Local time depends on the machine's zone, so the expected digits are computed at run time
    // instead of being written down as constants.
    localtime_r(&when, &t);
    // The raw tm members are expected, without the usual corrections: months count from 0 and
    // years from 1900. For the stored 1182996330 that gives month 5 and year 107.
    return ztField(indent, width, "sec:", std::to_string(t.tm_sec)) +
           ztField(indent, width, "hour:", std::to_string(t.tm_hour)) +
           ztField(indent, width, "day:", std::to_string(t.tm_mday)) +
           ztField(indent, width, "month:", std::to_string(t.tm_mon)) +
           ztField(indent, width, "year:", std::to_string(t.tm_year));
}

} // namespace

// Works in three stages: fill one record of each kind, build a table that pairs a printer call
// with the text it must write, then run the table. The expected lines are partly computed from the
// records while the table is built, so a record has to be complete before the table starts.
TEST(CallTraceRecords, EachRecordPrinterWritesItsFieldLines) {
    // Stays alive for the whole test; its written() runs a callable and hands back the trace text
    // that the callable caused.
    ZtTraceOn on;

    // The values have short exact binary forms, so the five decimals hold no rounding noise: -3.5
    // must print as -3.50000. The 1e6 shows that large numbers stay in fixed notation,
    // 1000000.00000, and do not switch to an exponent.
    ZE_STATS stats = {};
    stats.count = 666;
    stats.min = -3.5;
    stats.average = 12.25;
    stats.max = 1e6;
    stats.std_dev = 0.125;

    // The expected order is not the order of assignment here: status is printed before the
    // creation date, whose heading line has an empty value and is followed by the five calendar
    // lines.
    ZE_INSTANCEINFO inst = {};
    inst.id = 3;
    rtWide(inst.name, "5151");
    rtWide(inst.owner, "zel");
    rtWide(inst.database, "gis");
    inst.creation_date = 1182996330;
    inst.status = 1;
    // Two records cover both outcomes of the mode lookup: 2 prints as ZE_INSTANCE_BLOCKING, while
    // 9 has no name and prints as UNKNOWN. The second record leaves connections at zero, and that
    // line is still written as 0.
    ZE_INSTANCE_STATUS status = {};
    status.connections = 4;
    status.system_mode = 2;
    ZE_INSTANCE_STATUS odd_status = {};
    odd_status.system_mode = 9;
    // Filled by position, so the order of the members matters. The first seven numbers and the
    // last one turn up in the expected lines; the eighth, 77, differs from the others so that it
    // would be noticed if it were printed, because no line is expected for it.
    ZE_INSTANCE_STATS pstats = {{4711, 10, 20, 30, 2, 1, 5, 77, 64}};
    // Some labels differ from the member names: pid is printed as svrpid and the start time as
    // cstime, the latter as the plain number 99 and not as a calendar time. The flag 1 becomes
    // TRUE.
    ZE_INSTANCE_USER user = {};
    user.pid = 4712;
    user.start_time = 99;
    user.xdr_needed = 1;
    rtWide(user.os_name, "Linux");
    rtWide(user.host_name, "mapper");
    rtWide(user.user_name, "anna");
    // Each lock kind has its own table of type names, so a number means something only together
    // with its record: here 3 is an area write lock, while the table lock's 2 is an exclusive
    // schema lock.
    ZE_INSTANCE_LOCK ilock = {4711, 12, 3};
    // The state id needs more than 32 bits. If it were narrowed on its way to the text, 9000000000
    // would come out as 410065408 and the case would fail.
    ZE_INSTANCE_STATE_LOCK slock = {4711, 9000000000LL, 5};
    ZE_INSTANCE_TABLE_LOCK tlock = {4711, 44, 2};
    ZE_INSTANCE_VERSION_LOCK vlock = {4711, 8, 1};

    // Two numbers are translated for this record: application 999 prints as "VelZEL Internal" and
    // lock type 99 as ZE_OBJECTLOCK_NO_LOCK_SET. The object type stays a bare number.
    ZE_OBJECTLOCKINFO olock = {};
    olock.pid = 4711;
    rtWide(olock.owner, "BO");
    olock.object_id = 17;
    olock.object_type = 2;
    olock.application = 999;
    olock.lock_type = 99;
    // Copied after the first record is complete, so the two differ just in the members set below:
    // application 5 falls to "Other" and lock type -1 to UNKNOWN.
    ZE_OBJECTLOCKINFO other_olock = olock;
    other_olock.application = 5;
    other_olock.lock_type = -1;

    // The date of this record is expected as a heading and three lines, sec, hour and day. Because
    // the comparison is exact, a month or year line would fail the case.
    ZE_METADATAINFO meta = {};
    meta.id = 21;
    rtWide(meta.object_name, "ROADS");
    rtWide(meta.object_owner, "ZEL");
    meta.object_type = 1;
    rtWide(meta.class_name, "layer");
    rtWide(meta.property, "scale");
    rtWide(meta.value, "1:5000");
    rtWide(meta.description, "map scale");
    meta.date_modified = 1182996330;
    // The broken-down time is kept here because rtCalendar yields five lines and this printer's
    // case wants three of them, at another indent.
    const time_t meta_when = meta.date_modified;
    struct tm meta_local = {};
    localtime_r(&meta_when, &meta_local);

    ZE_LOCATORINFO_REC locator = {};
    // Four bytes are the three letters and the terminating zero of the literal. The tags of the
    // log file, layer and registration records are filled the same way.
    std::memcpy(locator.tag, "LoC", 4);
    locator.locator_id = 5;
    rtWide(locator.name, "streets");
    rtWide(locator.owner, "ZEL");
    rtWide(locator.category, "Address");
    locator.type = 1;
    // These buffers are not cleared beforehand; rtWide writes a terminator into each, so a reader
    // that stops there sees no stale units.
    WCHAR p1[ZE_LOCATOR_PROPERTY_UNITS], p2[ZE_LOCATOR_PROPERTY_UNITS];
    WCHAR v1[ZE_LOCATOR_VALUE_UNITS], v2[ZE_LOCATOR_VALUE_UNITS];
    rtWide(p1, "style");
    rtWide(p2, "table");
    rtWide(v1, "US_Streets");
    rtWide(v2, "ROADS");
    // The record holds pointers to these arrays and not the texts themselves, so arrays and
    // buffers must live until the cases have run. The two arrays run in parallel: properties[i]
    // belongs to values[i], and the printer alternates between them.
    WCHAR* props[] = {p1, p2};
    WCHAR* values[] = {v1, v2};
    // Must match the length of both arrays, since it is the sole length the record carries.
    locator.num_properties = 2;
    locator.properties = props;
    locator.values = values;
    // The copy first shares the pointer arrays with locator, then drops them. Between them the two
    // records show both optional parts: a description line appears when there is a description,
    // and property and value lines appear when the count is above zero.
    ZE_LOCATORINFO_REC described = locator;
    rtWide(described.description, "street addresses");
    // With a count of 0 the printer must write the line "num_properties: 0" and nothing after it,
    // and must not need the arrays, which are null.
    described.num_properties = 0;
    described.properties = nullptr;
    described.values = nullptr;

    // Small distinct numbers, so that two members swapped in the printer would show up in the
    // expected lines.
    _ZE_LogFile log = {};
    std::memcpy(log.tag, "LoG", 4);
    rtWide(log.logfile_name, "L1");
    rtWide(log.table_name, "ROADS");
    rtWide(log.spatial_column, "SHAPE");
    log.registration_id = 7;
    log.logfile_id = 2;
    log.flags = 3;
    log.session_tag = 11;

    ZE_SI_STATS si = {};
    rtWide(si.table, "ROADS");
    rtWide(si.column, "SHAPE");
    // One grid is in use, yet the printer writes all three levels; levels 1 and 2 stay zero from
    // the initializer and are expected as blocks of zeros.
    si.grids = 1;
    // Rising values tie each printed line to its slot: values[0] and values[1] are features and
    // index records (100, 101), values[2] to values[9] the eight group counts (102 to 109), and
    // values[10] to values[12] the maximum, the cells and the inside count (110 to 112).
    for (int i = 0; i < 13; ++i)
        si.levels[0].values[i] = 100 + i;
    // Builds the expected block of one grid level from texts. It takes the group counts as an
    // array of exactly eight, the number its loop reads.
    auto grid = [](int g, const char* features, const char* records, const char* counts[8],
                   const char* fpg, const char* cells, const char* inside) {
        // The heading is spelled out with its trailing blanks, which are part of the compared
        // text; an editor that strips or shortens them breaks the case.
        std::string out = "                        grids[" + std::to_string(g) + "]:     \n" +
                          ztField(28, 20, "features:", features) +
                          ztField(28, 20, "indexRecords:", records) +
                          ztField(28, 20, "groupCounts:", "");
        // The counts carry no label. Each stands on a line of its own behind 48 blanks, the indent
        // 28 plus the label width 20 of the neighbouring fields.
        for (int c = 0; c < 8; ++c)
            out += std::string(48, ' ') + counts[c] + "\n";
        return out + ztField(28, 20, "maxFPG:", fpg) + ztField(28, 20, "gridCells:", cells) +
               ztField(28, 20, "featuresInside1:", inside);
    };
    const char* first_counts[8] = {"102", "103", "104", "105", "106", "107", "108", "109"};
    const char* zero_counts[8] = {"0", "0", "0", "0", "0", "0", "0", "0"};

    // The envelope is given as minx, miny, maxx, maxy, and four different numbers make a swap of
    // any two visible. Lock type 1 must read as ZE_WRITE_LOCK.
    ZE_LAYER_LOCKS llock = {};
    rtWide(llock.user, "ANNA");
    llock.lock_type = 1;
    llock.envelope = {1, 2, 3.5, 4.25};

    // The coordinate reference pointers stay null from the initializer, which is why the expected
    // text has "(nil)" for both of them.
    _ZE_LayerRecord layer = {};
    std::memcpy(layer.tag, "LaY", 4);
    layer.layer_id = 9;
    rtWide(layer.description, "streets");
    // A bit set is printed as names with a blank after each, the last included: 0x2 and 0x8
    // together give "SELECT INSERT ".
    layer.privileges = 0x2 | 0x8;
    layer.optimal_array_size = 100;
    layer.envelope = {0, -1, 10, 20.5};
    // The three grid sizes share one line, and the unused ones are written too: "100.00000 0.00000
    // 0.00000".
    layer.grid[0] = 100;
    layer.grid[1] = 0;
    layer.grid[2] = 0;
    layer.layer_flags = ZE_LAYER_SPARSE_GRID;
    layer.minimum_id = 1;
    // The same number is checked in two forms. Its bits give the names POINT, AREA and MULTI_PART,
    // and its sum 0x40012 is printed in hex, padded with blanks to eight places after the prefix:
    // "0x   40012".
    layer.eflags = 0x2 | 0x10 | 0x40000;
    rtWide(layer.table, "ROADS");
    rtWide(layer.spatial_column, "SHAPE");

    // Zeroed as raw bytes before use, so members not set below hold zero and the text does not
    // depend on what was on the stack.
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    std::memcpy(reg.tag, "ReG", 4);
    // Owner and table are joined by the printer into one table_name line, "ZEL.ROADS".
    rtWide(reg.owner, "ZEL");
    rtWide(reg.table, "ROADS");
    rtWide(reg.rowid_column, "OBJECTID");
    rtWide(reg.description, "the roads");
    rtWide(reg.config_keyword, "DEFAULTS");
    rtWide(reg.view_name, "ROADS_MV");
    reg.id = 7;
    // Unlike the layer's privileges, these are expected as the decimal number and not as names.
    reg.privileges = 14;
    reg.minimum_id = 1;
    reg.registration_date = 1700000000;

    // The last argument of the printers picks the heading: 32 gives "Input Value", 64 "Output
    // Value", 128 "Input Address" and 256 "Output Address". The address forms write one line
    // ending in ADDR and no fields; a null record in a value form writes one line ending in NULL.
    // The lambdas capture by reference, so they read the records when the loop below calls them.
    struct Case {
        const char* what;
        std::function<void()> print;
        std::string lines;
    } cases[] = {
        {"statistics", [&] { ZES_apitrace_stats("*stats", &stats, 64); },
         ztLine("Output Value:", "ZE_STATS *stats") + ztField(24, 12, "count:", "666") +
             ztField(24, 12, "min:", "-3.50000") + ztField(24, 12, "average:", "12.25000") +
             ztField(24, 12, "max:", "1000000.00000") + ztField(24, 12, "std_dev:", "0.12500")},
        {"statistics address", [&] { ZES_apitrace_stats("*stats", &stats, 256); },
         ztLine("Output Address:", "ZE_STATS *stats ADDR")},
        {"no statistics", [&] { ZES_apitrace_stats("*stats", nullptr, 64); },
         ztLine("Output Value:", "ZE_STATS *stats NULL")},
        {"instance", [&] { ZES_apitrace_instance_info("info", &inst, 64); },
         ztLine("Output Value:", "ZE_INSTANCEINFO info") + ztField(24, 23, "instance_id:", "3") +
             ztField(24, 24, "instance_name:", "5151") + ztField(24, 11, "owner:", "zel") +
             ztField(24, 13, "database:", "gis") + ztField(24, 14, "status:", "1") +
             ztField(24, 18, "creation_date:", "") + rtCalendar(28, 14, inst.creation_date)},
        {"instance status", [&] { ZES_apitrace_instance_status("status", &status, 64); },
         ztLine("Output Value:", "ZE_INSTANCE_STATUS status") +
             ztField(24, 16, "connections:", "4") +
             ztField(24, 16, "system_mode:", "ZE_INSTANCE_BLOCKING")},
        {"instance status of an unknown mode",
         [&] { ZES_apitrace_instance_status("status", &odd_status, 64); },
         ztLine("Output Value:", "ZE_INSTANCE_STATUS status") +
             ztField(24, 16, "connections:", "0") + ztField(24, 16, "system_mode:", "UNKNOWN")},
        {"server process", [&] { ZES_apitrace_instance_stats("stats[0]", &pstats, 64); },
         ztLine("Output Value:", "ZE_INSTANCE_STATS stats[0]") + ztField(24, 15, "pid:", "4711") +
             ztField(24, 15, "rcount:", "10") + ztField(24, 15, "wcount:", "20") +
             ztField(24, 15, "opcount:", "30") + ztField(24, 15, "numlocks:", "2") +
             ztField(24, 15, "fb_partial:", "1") + ztField(24, 15, "fb_count:", "5") +
             ztField(24, 15, "fb_kbytes:", "64")},
        {"instance user", [&] { ZES_apitrace_instance_user("users[0]", &user, 64); },
         ztLine("Output Value:", "ZE_INSTANCE_USER users[0]") + ztField(24, 15, "svrpid:", "4712") +
             ztField(24, 15, "cstime:", "99") + ztField(24, 15, "xdr_needed:", "TRUE") +
             ztField(24, 15, "sysname:", "Linux") + ztField(24, 15, "nodename:", "mapper") +
             ztField(24, 15, "username:", "anna")},
        {"instance layer lock", [&] { ZES_apitrace_instance_lock("locks[0]", &ilock, 64); },
         ztLine("Output Value:", "ZE_INSTANCE_LOCK locks[0]") + ztField(24, 14, "pid:", "4711") +
             ztField(24, 14, "layer_id:", "12") +
             ztField(24, 14, "lock_type:", "ZE_INSTANCE_AREA_WRITE_LOCK")},
        {"instance state lock", [&] { ZES_apitrace_instance_state_lock("locks[0]", &slock, 64); },
         ztLine("Output Value:", "ZE_INSTANCE_STATE_LOCK locks[0]") +
             ztField(24, 14, "pid:", "4711") + ztField(24, 13, "state_id:", "9000000000") +
             ztField(24, 14, "lock_type:", "ZE_STATE_EXCLUSIVE_AUTOLOCK")},
        {"instance table lock", [&] { ZES_apitrace_instance_table_lock("locks[0]", &tlock, 64); },
         ztLine("Output Value:", "ZE_INSTANCE_TABLE_LOCK locks[0]") +
             ztField(24, 14, "pid:", "4711") + ztField(24, 20, "registration_id:", "44") +
             ztField(24, 14, "lock_type:", "ZE_TABLE_EXCLUSIVE_SCHEMA_LOCK")},
        {"instance version lock",
         [&] { ZES_apitrace_instance_version_lock("locks[0]", &vlock, 64); },
         ztLine("Output Value:", "ZE_INSTANCE_VERSION_LOCK locks[0]") +
             ztField(24, 14, "pid:", "4711") + ztField(24, 15, "version_id:", "8") +
             ztField(24, 14, "lock_type:", "ZE_VERSION_EXCLUSIVE_LOCK")},
        {"object lock of the engine", [&] { ZES_apitrace_objectlockinfo("lock", &olock, 32); },
         ztLine("Input Value:", "ZE_OBJECTLOCKINFO lock") + ztField(24, 14, "pid:", "4711") +
             ztField(24, 13, "owner:", "BO") + ztField(24, 13, "object_id:", "17") +
             ztField(24, 13, "object_type:", "2") +
             ztField(24, 13, "application:", "VelZEL Internal") +
             ztField(24, 14, "lock_type:", "ZE_OBJECTLOCK_NO_LOCK_SET")},
        {"object lock of another application",
         [&] { ZES_apitrace_objectlockinfo("lock", &other_olock, 32); },
         ztLine("Input Value:", "ZE_OBJECTLOCKINFO lock") + ztField(24, 14, "pid:", "4711") +
             ztField(24, 13, "owner:", "BO") + ztField(24, 13, "object_id:", "17") +
             ztField(24, 13, "object_type:", "2") + ztField(24, 13, "application:", "Other") +
             ztField(24, 14, "lock_type:", "UNKNOWN")},
        {"metadata", [&] { ZES_apitrace_metadatainfo("record", &meta, 32); },
         ztLine("Input Value:", "ZE_METADATAINFO record") + ztField(24, 23, "record_id:", "21") +
             ztField(24, 23, "object_name:", "ROADS") + ztField(24, 23, "object_owner:", "ZEL") +
             ztField(24, 23, "object_type:", "1") + ztField(24, 24, "class_name:", "layer") +
             ztField(24, 23, "property:", "scale") + ztField(24, 23, "value:", "1:5000") +
             ztField(24, 23, "description:", "map scale") + ztField(24, 0, "date:    ", "") +
             ztField(24, 23, "sec:", std::to_string(meta_local.tm_sec)) +
             ztField(24, 23, "hour:", std::to_string(meta_local.tm_hour)) +
             ztField(24, 23, "day:", std::to_string(meta_local.tm_mday))},
        {"locator with two properties",
         [&] { ZES_apitrace_locatorinfo("locator_list", &locator, 64); },
         ztLine("Output Value:", "ZE_LOCATORINFO locator_list") +
             ztField(24, 16, "locator_id:", "5") + ztField(24, 16, "name:", "streets") +
             ztField(24, 16, "owner:", "ZEL") + ztField(24, 16, "type:", "1") +
             ztField(24, 16, "category:", "Address") + ztField(24, 16, "num_properties:", "2") +
             ztField(24, 16, "properties:", "style") + ztField(24, 16, "values:", "US_Streets") +
             ztField(24, 16, "properties:", "table") + ztField(24, 16, "values:", "ROADS")},
        {"locator with a description", [&] { ZES_apitrace_locatorinfo("locator", &described, 32); },
         ztLine("Input Value:", "ZE_LOCATORINFO locator") + ztField(24, 16, "locator_id:", "5") +
             ztField(24, 16, "name:", "streets") + ztField(24, 16, "owner:", "ZEL") +
             ztField(24, 16, "type:", "1") + ztField(24, 16, "category:", "Address") +
             ztField(24, 16, "description:", "street addresses") +
             ztField(24, 16, "num_properties:", "0")},
        {"log file", [&] { ZES_apitrace_logfile("log", &log, 32); },
         ztLine("Input Value:", "ZE_LOGFILE log") + ztField(24, 22, "logfile_name:", "L1") +
             ztField(24, 22, "table_name:", "ROADS") + ztField(24, 22, "spatial_column:", "SHAPE") +
             ztField(24, 22, "registration_id:", "7") + ztField(24, 22, "logfile_id:", "2") +
             ztField(24, 22, "flags:", "3") + ztField(24, 22, "session_tag:", "11")},
        {"spatial-index statistics of one grid",
         [&] { ZES_apitrace_si_stats("si_stats", &si, 64); },
         ztLine("Output Value:", "ZE_SI_STATS si_stats") + ztField(24, 20, "table:", "ROADS") +
             ztField(24, 20, "column:", "SHAPE") + ztField(24, 20, "nGrids:", "1") +
             grid(0, "100", "101", first_counts, "110", "111", "112") +
             grid(1, "0", "0", zero_counts, "0", "0", "0") +
             grid(2, "0", "0", zero_counts, "0", "0", "0")},
        {"layer lock", [&] { ZES_apitrace_layer_locks("locks[0]", &llock, 64); },
         ztLine("Output Value:", "ZE_LAYER_LOCKS locks[0]") + ztField(24, 14, "username:", "ANNA") +
             ztField(24, 14, "lock_type:", "ZE_WRITE_LOCK") + ztField(24, 14, "bounds:", "") +
             ztField(28, 10, "minx:", "1.00000") + ztField(28, 10, "miny:", "2.00000") +
             ztField(28, 10, "maxx:", "3.50000") + ztField(28, 10, "maxy:", "4.25000")},
        {"layer", [&] { ZES_apitrace_layerinfo("layer", &layer, 32); },
         ztLine("Input Value:", "ZE_LAYERINFO layer") + ztField(24, 23, "layer_id:", "9") +
             ztField(24, 23, "description:", "streets") +
             ztField(24, 23, "privileges:", "SELECT INSERT ") +
             ztField(24, 23, "optimal array size:", "100") + ztField(24, 23, "coordref:", "(nil)") +
             ztField(24, 23, "envelope:", "") + ztField(28, 19, "minx:", "0.00000 ") +
             ztField(28, 19, "miny:", "-1.00000 ") + ztField(28, 19, "maxx:", "10.00000 ") +
             ztField(28, 19, "maxy:", "20.50000 ") +
             ztField(24, 23, "grid_sizes:", "100.00000 0.00000 0.00000") +
             ztField(24, 23, "sparse grids:", "Yes") + ztField(24, 23, "minimum_id:", "1") +
             ztField(24, 23, "shape_types:", "POINT AREA MULTI_PART ") +
             ztField(24, 23, "eflags:", "0x   40012") + ztField(24, 23, "table:", "ROADS") +
             ztField(24, 23, "spatial_column:", "SHAPE") +
             ztField(24, 23, "secondary_coordref:", "(nil)")},
        {"registration", [&] { ZES_apitrace_reginfo("reginfo", &reg, 64); },
         ztLine("Output Value:", "ZE_REGINFO reginfo") +
             ztField(24, 21, "table_name:", "ZEL.ROADS") + ztField(24, 21, "privileges:", "14") +
             ztField(24, 21, "config_keyword:", "DEFAULTS") +
             ztField(24, 21, "description:", "the roads") + ztField(24, 21, "reg_id:", "7") +
             ztField(24, 21, "minimum_id:", "1") + ztField(24, 22, "registration_date:", "") +
             rtCalendar(28, 17, reg.registration_date) +
             ztField(22, 21, "rowid_column:", "OBJECTID") +
             ztField(22, 22, "imv_view_name:", "ROADS_MV")},
        {"registration address", [&] { ZES_apitrace_reginfo("reginfo", &reg, 128); },
         ztLine("Input Address:", "ZE_REGINFO reginfo ADDR")},
    };
    // The whole text is compared, so a missing, extra or reordered line fails. EXPECT lets the
    // remaining cases run, and the label tells which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(on.written(c.print), c.lines) << c.what;
}

// The two settings records: every line in order, the booleans in their
// forms and the precision as its width.
TEST(CallTraceRecords, SettingsRecordsWriteEveryFieldInOrder) {
    ZtTraceOn on;
    // Cleared as bytes, because the printer reads far more members than are set here and each of
    // them needs a known value. The handful set below cover the different forms: plain number,
    // TRUE, "32-bit", text, and the name "Compress" for trim locking 3.
    _ZE_ServerInfoRecord server;
    std::memset(&server, 0, sizeof server);
    server.max_connections = 64;
    server.state_caching = 1;
    server.default_precision = 32;
    server.trim_locking = 3;
    server.max_grids_per_feat = 8000;
    rtWide(server.temp_dir, "/tmp");
    const std::string s = on.written([&] { ZES_apitrace_svrinfo("info", &server, 64); });
    // Cuts off the first line with its newline. If there were no newline, npos + 1 wraps to 0, the
    // cut is empty and the comparison fails.
    EXPECT_EQ(s.substr(0, s.find('\n') + 1), ztLine("Output Value:", "ZE_SERVERINFO info"));
    // Each line ends in one newline, so this is the heading plus 46 field lines. A field added to
    // or dropped from the printer has to be matched here.
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 1 + 46);
    // These lines are looked up wherever they stand in the text. The blank before the colon in
    // "Max_connections :" belongs to the label and must stay.
    for (const std::string& line : {
             ztField(11, 25, "Max_connections :", "64"),
             ztField(11, 25, "State_caching:", "TRUE"),
             ztField(11, 25, "Default_precision:", "32-bit"),
             ztField(11, 25, "tmp_path:", "/tmp"),
             ztField(11, 25, "TrimLockingType:", "Compress"),
             ztField(11, 25, "MaxGridsPerFeat:", "8000"),
         })
        EXPECT_NE(s.find(line), std::string::npos) << line;
    // The autolocking line comes twice, as the record shows it twice.
    const std::string autolock = ztField(11, 25, "State_autolocking:", "FALSE");
    // The second search starts one character behind the first hit and so needs another occurrence.
    // If the first search finds nothing, its npos wraps to 0 and the second fails as well.
    EXPECT_NE(s.find(autolock, s.find(autolock) + 1), std::string::npos);
    // Pins the end of the text: the grids-per-feature line has to be the last one, with nothing
    // after it.
    EXPECT_EQ(s.substr(s.size() - ztField(11, 25, "MaxGridsPerFeat:", "8000").size()),
              ztField(11, 25, "MaxGridsPerFeat:", "8000"));

    // This record shows other forms for its switches than the server record does: ON and OFF for
    // most of those checked, YES for the read-only flag. The unset ones are expected as OFF, so
    // the clearing matters here too.
    ZE_INSTANCE_CONFIGW config;
    std::memset(&config, 0, sizeof config);
    config.max_connections = 48;
    config.max_time_diff = 5;
    rtWide(config.home_path, "/opt/zel");
    config.instance_read_only = 1;
    config.default_precision = 64;
    config.state_autolocking = 1;
    const std::string c = on.written([&] { ZES_apitrace_instance_config("config", &config, 64); });
    // The heading plus 31 field lines.
    EXPECT_EQ(std::count(c.begin(), c.end(), '\n'), 1 + 31);
    // The last ten lines in their exact order. Empty paths keep their label with an empty value
    // instead of being left out.
    std::string tail =
        ztField(24, 25, "home_path:", "/opt/zel") + ztField(24, 25, "log_path:", "") +
        ztField(24, 25, "tmp_path:", "") + ztField(24, 25, "dbms_id:", "0") +
        ztField(24, 25, "client_count:", "0") + ztField(24, 25, "state_caching:", "OFF") +
        ztField(24, 25, "tcp_keepalive:", "OFF") + ztField(24, 25, "instance_read_only:", "YES") +
        ztField(24, 25, "default_precision :", "64-bit") +
        ztField(24, 25, "state_autolocking:", "ON");
    EXPECT_EQ(c.substr(c.size() - tail.size()), tail);
    // Takes what stands before the max_locks line, which must be the heading and max_connections
    // alone; that fixes max_locks as the third line. If it were missing, the cut would be the
    // whole text and the check would fail.
    EXPECT_EQ(c.substr(0, c.find(ztField(24, 25, "max_locks:", "0"))),
              ztLine("Output Value:", "ZE_INSTANCE_CONFIG config") +
                  ztField(24, 25, "max_connections:", "48"));
}

// A traced log-file call prints its log-info record field by field.
TEST(CallTraceRecords, LogFileCallsPrintTheirRecords) {
    crtest::CrOpenConnection open;
    // Created and named before the trace is switched on, so the text examined below comes from the
    // counting call alone.
    ZE_LOGINFO l = nullptr;
    ASSERT_EQ(ZE_loginfo_create(&l), 0);
    ASSERT_EQ(ZE_loginfo_set_nameW(l, u"L1"), 0);
    ZtTraceOn on;
    int rc = 0;
    // The null connection makes the call fail, and that is wanted: even a failing call must print
    // its arguments, the record in full, and then its return code.
    const std::string text = on.written([&] { rc = ZE_log_count_ids(nullptr, l); });
    EXPECT_LT(rc, 0);
    // The ids, flags and session tag are read from the record, since the test does not set them.
    // The return code is taken from the call, which is required above just to be negative. The
    // Return line ends in a blank before its newline.
    EXPECT_EQ(text, "\n~~Function: ZE_log_count_ids\n" +
                        ztLine("Input Address:", "ZE_CONNECTION connection NULL") +
                        ztLine("Input Value:", "ZE_LOGFILE loginfo") +
                        ztField(24, 22, "logfile_name:", "L1") +
                        ztField(24, 22, "table_name:", "") +
                        ztField(24, 22, "spatial_column:", "") +
                        ztField(24, 22, "registration_id:", std::to_string(l->registration_id)) +
                        ztField(24, 22, "logfile_id:", std::to_string(l->logfile_id)) +
                        ztField(24, 22, "flags:", std::to_string(l->flags)) +
                        ztField(24, 22, "session_tag:", std::to_string(l->session_tag)) +
                        "Return:                 " + std::to_string(rc) + " \n");
    ZE_loginfo_free(l);
}

// The log-info calls are traced as the Parts' wrappers: the record read or
// changed printed before the call, the outputs after it, a delete mode by
// name, a narrow form once under the wide entry's name.
TEST(CallTraceRecords, LogInfoCallsWriteTheirArgumentsAndRecords) {
    crtest::CrOpenConnection open;
    ZtTraceOn on;
    // Drops each wide unit to one char, which is right for the plain ASCII names used in this test
    // and would lose anything wider.
    const auto narrow = [](const WCHAR* w) {
        std::string out;
        for (; *w != 0; ++w)
            out += static_cast<char>(*w);
        return out;
    };
    // Renders the record as it is at the moment of the call. For an input record it must therefore
    // run before the traced call, because a setter changes the members that were printed on entry.
    const auto record = [&](const char* io, const char* name, ZE_LOGINFO l) {
        return ztLine(io, std::string("ZE_LOGFILE ") + name) +
               ztField(24, 22, "logfile_name:", narrow(l->logfile_name)) +
               ztField(24, 22, "table_name:", narrow(l->table_name)) +
               ztField(24, 22, "spatial_column:", narrow(l->spatial_column)) +
               ztField(24, 22, "registration_id:", std::to_string(l->registration_id)) +
               ztField(24, 22, "logfile_id:", std::to_string(l->logfile_id)) +
               ztField(24, 22, "flags:", std::to_string(l->flags)) +
               ztField(24, 22, "session_tag:", std::to_string(l->session_tag));
    };
    // Appended for calls that return a code; the void calls at the end of the test are expected
    // without it.
    const auto ret = [](int rc) { return "Return:                 " + std::to_string(rc) + " \n"; };
    // Each traced call opens with an empty line and then its name.
    const auto head = [](const char* name) { return std::string("\n~~Function: ") + name + "\n"; };

    ZE_LOGINFO l = nullptr;
    // On entry there is nothing but an address to show; the record exists only after the call, so
    // it is expected as an output value.
    std::string text = on.written([&] { EXPECT_EQ(ZE_loginfo_create(&l), 0); });
    // Has to stop the test here, as record() reads through the pointer on the next line.
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(text, head("ZE_loginfo_create") +
                        ztLine("Input Address:", "ZE_LOGFILE loginfo ADDR") +
                        record("Output Value:", "loginfo", l) + ret(0));

    // Starts at a value that is not the expected answer. A new record reports immediate deletion,
    // and the trace shows the mode's name as a STRING instead of the LONG behind it.
    LONG mode = -1;
    std::string before = record("Input Value:", "loginfo", l);
    text = on.written([&] { EXPECT_EQ(ZE_loginfo_get_delete_mode(l, &mode), 0); });
    EXPECT_EQ(text, head("ZE_loginfo_get_delete_mode") + before +
                        ztLine("Input Address:", "LONG delete_mode ADDR") +
                        ztLine("Output Value:", "STRING delete_mode "
                                                "'ZE_LOGFILE_DELETE_MODE_IMMEDIATE'") +
                        ret(0));
    // Without a place for the answer the call returns -65. Both the entry and the exit line say
    // NULL, and the type is LONG again because there is no mode to name.
    text = on.written([&] { EXPECT_EQ(ZE_loginfo_get_delete_mode(l, nullptr), -65); });
    EXPECT_EQ(text, head("ZE_loginfo_get_delete_mode") + before +
                        ztLine("Input Address:", "LONG delete_mode NULL") +
                        ztLine("Output Value:", "LONG delete_mode NULL") + ret(-65));

    // The cases run in order on one record and build on each other: "is persistent" returns the 1
    // set just before it, and the cases ending in "back" read the name LOG_A and the target ROADS
    // and SHAPE stored by earlier ones. The args texts, however, are all made before the first
    // case runs. The rejected mode 7 is printed as a plain LONG with its number, while 0 is
    // printed by name.
    const struct {
        const char* what;
        const char* name;
        std::function<int()> call;
        std::string args; // the lines after the record, before the Return line
        int rc;
    } cases[] = {
        {"defer", "ZE_loginfo_set_delete_mode", [&] { return ZE_loginfo_set_delete_mode(l, 0); },
         ztLine("Input Value:", "STRING delete_mode 'ZE_LOGFILE_DELETE_MODE_DEFER'"), 0},
        {"bad mode", "ZE_loginfo_set_delete_mode", [&] { return ZE_loginfo_set_delete_mode(l, 7); },
         ztLine("Input Value:", "LONG delete_mode 7"), -66},
        {"persistent", "ZE_loginfo_set_persistence",
         [&] { return ZE_loginfo_set_persistence(l, 1); },
         ztLine("Input Value:", "BOOL is_persistent TRUE"), 0},
        {"is persistent", "ZE_loginfo_is_persistent", [&] { return ZE_loginfo_is_persistent(l); },
         "", 1},
        {"name", "ZE_loginfo_set_name", [&] { return ZE_loginfo_set_nameW(l, u"LOG_A"); },
         ztLine("Input Value:", "STRING name 'LOG_A'"), 0},
        {"target", "ZE_loginfo_set_target_object",
         [&] { return ZE_loginfo_set_target_objectW(l, 2, u"ROADS", u"SHAPE"); },
         ztLine("Input Value:", "LONG target_type 2") +
             ztLine("Input Value:", "STRING table_specifier 'ROADS'") +
             ztLine("Input Value:", "STRING spatial_column 'SHAPE'"),
         0},
        {"id", "ZE_loginfo_get_id",
         [&] {
             // Merely receives the answer; what is compared is the printed line, whose number was
             // read from the record when the table was built. No case before this one may
             // therefore change the id.
             static LONG id;
             return ZE_loginfo_get_id(l, &id);
         },
         ztLine("Input Address:", "LONG log_id ADDR") +
             ztLine("Output Value:", "LONG log_id " + std::to_string(l->logfile_id)),
         0},
        {"name back", "ZE_loginfo_get_name",
         [&] {
             // Sized by the library's own constant, since the call is given no length.
             static WCHAR name[ZE_LOGFILE_NAME_UNITS];
             return ZE_loginfo_get_nameW(l, name);
         },
         ztLine("Input Address:", "STRING name ADDR") +
             ztLine("Output Value:", "STRING name 'LOG_A'"),
         0},
        {"target back", "ZE_loginfo_get_target_object",
         [&] {
             // All three outputs are expected twice, first as addresses in argument order and then
             // as values in the same order.
             static LONG type;
             static WCHAR table[ZE_LOGFILE_NAME_UNITS], column[ZE_LOGFILE_COLUMN_UNITS];
             return ZE_loginfo_get_target_objectW(l, &type, table, column);
         },
         ztLine("Input Address:", "LONG target_type ADDR") +
             ztLine("Input Address:", "STRING table_specifier ADDR") +
             ztLine("Input Address:", "STRING spatial_column ADDR") +
             ztLine("Output Value:", "LONG target_type 2") +
             ztLine("Output Value:", "STRING table_specifier 'ROADS'") +
             ztLine("Output Value:", "STRING spatial_column 'SHAPE'"),
         0},
        {"narrow name", "ZE_loginfo_get_name",
         [&] {
             // The narrow entry must produce the same single block as the wide one. If it traced
             // itself and then the wide call it relies on, the text would hold two blocks.
             static CHAR name[ZE_LOGFILE_NAME_UNITS];
             return ZE_loginfo_get_name(l, name);
         },
         ztLine("Input Address:", "STRING name ADDR") +
             ztLine("Output Value:", "STRING name 'LOG_A'"),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case because the setters change the record. After "name" has run,
        // for example, the next case must show LOG_A in its input record.
        before = record("Input Value:", "loginfo", l);
        // The return code is checked inside the traced callable, and again through the Return line
        // below.
        text = on.written([&] { EXPECT_EQ(c.call(), c.rc); });
        EXPECT_EQ(text, head(c.name) + before + c.args + ret(c.rc));
    }
    // The lowest flag bit must be set once the cases have run, so the setters changed the record
    // and did not just trace.
    EXPECT_EQ(l->flags & 1, 1);

    ZE_LOGINFO copy = nullptr;
    ASSERT_EQ(ZE_loginfo_create(&copy), 0);
    // The trace names the source by its address alone: neither the record's fields nor the target
    // are expected.
    text = on.written([&] { EXPECT_EQ(ZE_loginfo_duplicate(l, copy), 0); });
    EXPECT_EQ(text, head("ZE_loginfo_duplicate") +
                        ztLine("Input Address:", "ZE_LOGFILE src_loginfo ADDR") + ret(0));
    // Compares the structures byte for byte, padding included, so the duplicate must be a copy of
    // the whole block and not of chosen members.
    EXPECT_EQ(std::memcmp(copy, l, sizeof *l), 0);
    // A null list with a count of 3 must be survived and still traced. The function returns
    // nothing, so no Return line follows, and the same holds for the single free below.
    text = on.written([&] { ZE_loginfo_free_list(nullptr, 3); });
    EXPECT_EQ(text, head("ZE_loginfo_free_list") +
                        ztLine("Input Address:", "VOID loginfo_list NULL") +
                        ztLine("Input Value:", "LONG count 3"));
    text = on.written([&] { ZE_loginfo_free(copy); });
    EXPECT_EQ(text, head("ZE_loginfo_free") + ztLine("Input Address:", "ZE_LOGFILE loginfo ADDR"));
    ZE_loginfo_free(l);
}

// The printers of relation matrices, ranges, snapped points, point snapping
// tables and the projection engine's objects: the lines each writes (NULL
// and address forms as every printer's); the transformation and relation
// calls print them, and the UTF-16 forms of the shape's text calls are
// traced under the name without W.
TEST(CallTraceRecords, GeometryAndProjectionPrintersWriteTheirFieldLines) {
    crtest::CrOpenConnection open;
    ZtTraceOn on;
    // Entity types 8 and 2 print as AREA and LINE, while the mask stays a number. The matrix mixes
    // -1, 0, 1 and 2 so that a row and column mix-up shows in the lines.
    ZE_CBM_INFO cbm = {8, 2, 5, {{1, -1, 1}, {0, -1, 0}, {2, 1, 2}}};
    // The order is minz, minm, maxz, maxm: the expected lines take the z pair from entries 0 and 2
    // (-1.5 and 30.25) and the m pair from entries 1 and 3 (2 and 40).
    const LFLOAT range[4] = {-1.5, 2, 30.25, 40};
    ZE_SNAPPED_POINT snapped = {1.5, -2.25, 3, 6};
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref, -100, -100, 1000), 0);
    // Its four numbers come back in the point table's window lines.
    const ZE_ENVELOPE window = {-10, -20, 30, 40};
    ZE_PTABLE table = nullptr;
    ASSERT_EQ(ZE_ptable_create(&window, ref, &table), 0);
    // Policy 3 is printed by name, as ZE_LOCK_POLICY.
    ASSERT_EQ(ZE_ptable_set_concurrency(table, 3), 0);
    // The two factory codes fix the names expected further down: 27572 is "NTF (Paris) / Lambert
    // zone II" and 1173 is "NAD27 to WGS 84 (4)".
    PE_COORDSYS lambert = pe_factory_projcs(27572);
    PE_GEOGTRAN nad27 = pe_factory_geogtran(1173);
    // A null object would make the printers write their NULL form, so the test stops here instead
    // of failing later with misleading texts.
    ASSERT_NE(lambert, nullptr);
    ASSERT_NE(nad27, nullptr);

    // One labelled line for each cell, row by row; the second reads "sectdims[0][1]:" with -1. The
    // label is a temporary string whose c_str() stays valid until the statement ends.
    std::string sectdims;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            sectdims += ztField(
                24, 24, ("sectdims[" + std::to_string(i) + "][" + std::to_string(j) + "]:").c_str(),
                std::to_string(cbm.sectdims[i][j]));
    // Shared by the height and the measure case: both printers write all four bounds and differ
    // just in the heading.
    const std::string rangeLines =
        ztField(24, 9, "minz:", "-1.50000") + ztField(24, 9, "maxz:", "30.25000") +
        ztField(24, 9, "minm:", "2.00000") + ztField(24, 9, "maxm:", "40.00000");
    const struct {
        const char* what;
        std::function<void()> print;
        std::string lines;
    } cases[] = {
        {"relation matrix", [&] { ZES_apitrace_cbm_info("info", &cbm, 64); },
         ztLine("Output Value:", "ZE_CBM_INFO info") +
             ztField(24, 24, "primary_entity_type:", "AREA") +
             ztField(24, 24, "secondary_entity_type:", "LINE") + ztField(24, 24, "mask:", "5") +
             sectdims},
        {"relation matrix address", [&] { ZES_apitrace_cbm_info("info", &cbm, 128); },
         ztLine("Input Address:", "ZE_CBM_INFO info ADDR")},
        {"height range", [&] { ZES_apitrace_Zrange("range", range, 32); },
         ztLine("Input Value:", "Zrange range") + rangeLines},
        {"measure range", [&] { ZES_apitrace_Mrange("range", range, 32); },
         ztLine("Input Value:", "Mrange range") + rangeLines},
        {"snapped point", [&] { ZES_apitrace_snapped_point("spt", &snapped, 64); },
         ztLine("Output Value:", "ZE_SNAPPED_POINT spt") + ztField(24, 9, "x:", "1.50000") +
             ztField(24, 9, "y:", "-2.25000") + ztField(24, 9, "z:", "3.00000") +
             ztField(24, 9, "mask:", "6")},
        {"no snapped point", [&] { ZES_apitrace_snapped_point("spt", nullptr, 64); },
         ztLine("Output Value:", "ZE_SNAPPED_POINT spt NULL")},
        {"point table", [&] { ZES_apitrace_ptable("table", table, 32); },
         ztLine("Input Value:", "ZE_PTABLE table") +
             ztField(24, 16, "concurrency:", "ZE_LOCK_POLICY") + ztField(24, 0, "window:", "") +
             ztField(28, 13, "minx:", "-10.00000") + ztField(28, 13, "miny:", "-20.00000") +
             ztField(28, 13, "maxx:", "30.00000") + ztField(28, 13, "maxy:", "40.00000") +
             ztField(24, 17, "coordref:", "ADDR")},
        {"coordinate system", [&] { ZES_apitrace_coordsys("cs", lambert, 32); },
         ztLine("Input Value:", "PE_COORDSYS cs") +
             ztField(24, 15, "name:", "NTF (Paris) / Lambert zone II")},
        {"transformation", [&] { ZES_apitrace_geogtran("geogtran", nad27, 32); },
         ztLine("Input Value:", "PE_GEOGTRAN geogtran") +
             ztField(24, 15, "name:", "NAD27 to WGS 84 (4)")},
        {"no transformation", [&] { ZES_apitrace_geogtran("geogtran", nullptr, 32); },
         ztLine("Input Value:", "PE_GEOGTRAN geogtran NULL")},
    };
    // The scoped label is attached to any failure inside the round and names the case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(on.written(c.print), c.lines);
    }

    // The calls that print them.
    ZE_TRANSFORMINFO t = nullptr;
    ASSERT_EQ(ZE_transforminfo_create(&t, 0), 0);
    PE_COORDSYS back = nullptr;
    // ASSERT returns from the lambda only, so after a failure in here the test body goes on with
    // whatever text was written and fails at the searches below.
    std::string calls = on.written([&] {
        ASSERT_EQ(ZE_transforminfo_set_coordsys(t, lambert), 0);
        ASSERT_EQ(ZE_transforminfo_get_coordsys(t, &back), 0);
    });
    // Searches for a fragment, because the text also holds the function names, the other arguments
    // and the return lines of both calls.
    EXPECT_NE(calls.find(ztLine("Input Value:", "PE_COORDSYS cs") +
                         ztField(24, 15, "name:", "NTF (Paris) / Lambert zone II")),
              std::string::npos)
        << calls;
    // The address line, the value heading and the name are searched as one piece, so they must
    // follow each other directly.
    EXPECT_NE(calls.find(ztLine("Output Address:", "PE_COORDSYS *cs ADDR") +
                         ztLine("Output Value:", "PE_COORDSYS *cs") +
                         ztField(24, 15, "name:", "NTF (Paris) / Lambert zone II")),
              std::string::npos)
        << calls;
    calls = on.written([&] {
        ASSERT_EQ(ZE_transforminfo_set_geogtran(t, nad27), 0);
        // The object handed out is deleted here while nad27 is deleted at the end of the test: the
        // caller owns what the get call returns. The same goes for back and lambert.
        PE_GEOGTRAN gt = nullptr;
        ASSERT_EQ(ZE_transforminfo_get_geogtran(t, &gt), 0);
        pe_geogtran_del(gt);
    });
    EXPECT_NE(calls.find(ztLine("Output Value:", "PE_GEOGTRAN *geogtran") +
                         ztField(24, 15, "name:", "NAD27 to WGS 84 (4)")),
              std::string::npos)
        << calls;

    ZE_SHAPE a = nullptr, b = nullptr;
    ASSERT_EQ(ZE_shape_create(ref, &a), 0);
    ASSERT_EQ(ZE_shape_create(ref, &b), 0);
    // Despite its name, line is a narrow rectangle, 1 wide and 25 high, that crosses the square
    // from below to above. Both shapes are therefore areas, and their interiors share the strip x
    // 5 to 6, y 0 to 10.
    const ZE_ENVELOPE square = {0, 0, 10, 10}, line = {5, -5, 6, 20};
    ASSERT_EQ(ZE_shape_generate_rectangle(&square, a), 0);
    ASSERT_EQ(ZE_shape_generate_rectangle(&line, b), 0);
    ZE_CBM_INFO found = {};
    // Starts out FALSE, so the final check proves that the evaluation wrote the answer.
    BOOL yes = FALSE;
    WCHAR text[256] = {};
    calls = on.written([&] {
        ASSERT_EQ(ZE_shape_find_CBM_relation(a, b, &found), 0);
        // The pattern has one character for each of the nine matrix cells. T in the first asks
        // that the interiors meet and the stars accept anything, so these two shapes must give
        // true.
        ASSERT_EQ(ZE_shape_evaluate_CBM(&found, "T********", &yes), 0);
        // The length passed is the size of the text buffer in units. This is the wide form, which
        // must appear in the trace without its W.
        ASSERT_EQ(ZE_shape_as_textW(a, 256, text), 0);
    });
    std::vector<std::string> names;
    for (const ZtCall& c : ztCalls(calls))
        names.push_back(c.name);
    // Exactly these three names in this order: a helper call that traced itself from inside one of
    // them would add an entry and fail the check.
    EXPECT_EQ(names, (std::vector<std::string>{"ZE_shape_find_CBM_relation",
                                               "ZE_shape_evaluate_CBM", "ZE_shape_as_text"}));
    // Both types read AREA, as both shapes are rectangles; the matrix lines that follow are not
    // examined here.
    EXPECT_NE(calls.find(ztLine("Output Value:", "ZE_CBM_INFO info") +
                         ztField(24, 24, "primary_entity_type:", "AREA") +
                         ztField(24, 24, "secondary_entity_type:", "AREA")),
              std::string::npos)
        << calls;
    EXPECT_TRUE(yes);

    // The shapes and the point table were made with ref, so they are released before it.
    ZE_shape_free(a);
    ZE_shape_free(b);
    pe_coordsys_del(back);
    ZE_transforminfo_free(t);
    ZE_ptable_free(table);
    ZE_coordref_free(ref);
    pe_coordsys_del(lambert);
    pe_geogtran_del(nad27);
}
