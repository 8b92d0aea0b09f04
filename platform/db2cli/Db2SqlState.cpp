/*
 * Maps a driver diagnostic to the SQLSTATE and native code that DB2 callers expect. translateDiag
 * cleans the message, replaces the state of a failed connect with one read from the message text,
 * and then takes the first row of kStates that fits both state and verb. A state without a row
 * passes through unchanged, with a native code chosen by its class.
 */
#include "Db2SqlState.h"

namespace db2cli {

namespace {

struct StateRow {
    const char* pgState;
    const char* verb; // only for statements beginning with these words; "" for any
    const char* state;
    int32_t native;
};

// First match wins: rows for one kind of statement stand before the general row.
const StateRow kStates[] = {
    {"42P01", "DROP TABLE", "42704", -204},
    {"42P01", "DROP VIEW", "42704", -204},
    {"42P01", "", "42S02", -204},
    {"42703", "", "42S22", -206},
    {"42P07", "CREATE INDEX", "42S11", -601},
    {"42710", "CREATE INDEX", "42S11", -601},
    {"42P07", "", "42710", -601},
    {"42710", "", "42710", -601},
    {"42701", "", "42S21", -612},
    {"42704", "DROP INDEX", "42S12", -204},
    {"42704", "", "42704", -204},
    {"42501", "", "42502", -551},
    {"42601", "", "37000", -104},
    {"23505", "", "23505", -803},
    {"23503", "", "23503", -530},
    {"23502", "", "23502", -407},
    {"23514", "", "23513", -545},
    {"55P03", "", "40001", -911},
    {"40P01", "", "40001", -911},
    {"40001", "", "40001", -911},
    {"55000", "", "51035", -845},
    {"42883", "", "42884", -440},
    {"22001", "", "22001", -302},
    {"22003", "", "22003", -413},
    {"22P02", "", "22018", -420},
    {"22012", "", "22012", -801},
    {"08000", "", "08S01", -30081},
    {"08003", "", "08S01", -30081},
    {"08006", "", "08S01", -30081},
    {"08S01", "", "08S01", -30081},
    {"57P01", "", "08S01", -30081},
    {"57P02", "", "08S01", -30081},
    {"57P03", "", "08S01", -30081},
    {"28P01", "", "08001", -30082},
    {"28000", "", "08001", -30082},
    {"3D000", "", "08004", -1013},
    {"IM002", "", "08004", -1013},
    {"0A000", "", "0A000", -142},
};

bool startsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(0, p.size()) == p;
}

bool contains(std::string_view s, std::string_view p) {
    return s.find(p) != std::string_view::npos;
}

// The server's message without the driver's notes around it.
std::string cleanMessage(std::string_view m) {
    // Each prefix is stripped as often as it repeats, in this order: "[unixODBC][Driver
    // Manager]text" becomes "text".
    for (std::string_view prefix : {"[unixODBC]", "[Driver Manager]"})
        while (startsWith(m, prefix))
            m.remove_prefix(prefix.size());
    // "ERROR: ...;\nError while executing the query": the note goes.
    size_t cut = m.rfind(";\n");
    // The tail is cut only when it is a single last line and not a DETAIL, so the server's own
    // further lines survive.
    if (cut != std::string_view::npos && m.find('\n', cut + 2) == std::string_view::npos &&
        !startsWith(m.substr(cut + 2), "DETAIL"))
        m = m.substr(0, cut);
    while (!m.empty() && (m.back() == '\n' || m.back() == ' '))
        m.remove_suffix(1);
    return std::string(m);
}

} // namespace

Db2Diag translateDiag(std::string_view state, std::string_view message, std::string_view verb,
                      bool connecting) {
    Db2Diag d;
    d.message = cleanMessage(message);
    std::string pg(state);
    // The driver reports every refused connect as 08001; the server's reason
    // is in the message.
    if (connecting && pg == "08001") {
        // The tests match English wording, so a server that reports in another language ends in
        // the general connect failure below.
        if (contains(message, "authentication failed") ||
            (contains(message, "role \"") && contains(message, "does not exist")))
            pg = "28P01";
        else if (contains(message, "database \"") && contains(message, "does not exist"))
            pg = "3D000";
        else {
            // This returns before the table, which has no row for 08001; falling through would
            // give -99999 instead of -30081.
            d.state = "08001";
            d.native = -30081;
            return d;
        }
    }
    for (const StateRow& r : kStates) {
        if (pg != r.pgState)
            continue;
        // With 42P01, DROP TABLE matches its own row and gets 42704, while a SELECT passes on to
        // the general row and gets 42S02.
        if (*r.verb && !startsWith(verb, r.verb))
            continue;
        d.state = r.state;
        d.native = r.native;
        return d;
    }
    d.state = pg;
    // Z0123, for example, keeps its state and gets -438. An empty state falls to the last branch.
    if (startsWith(pg, "Z0"))
        d.native = -438; // an error our routines and triggers raise
    else if (startsWith(pg, "01"))
        d.native = 0; // a warning
    else
        d.native = -99999;
    return d;
}

} // namespace db2cli
