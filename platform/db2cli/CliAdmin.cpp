// SQLGetSQLCA and DB2's administrative calls, on the connection the calling
// thread used last.
#include "CliHandles.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace db2cli {

namespace {

using namespace detail;

// The full message of the SQLCA this thread filled last: the SQLCA itself
// holds only its first 70 bytes.
thread_local const sqlca* tMessageCa = nullptr;
thread_local std::string tMessage;

// Every outcome reported in this file goes through here, which keeps the thread's full message in
// step with the SQLCA filled last. A message longer than sqlerrmc is cut there, and sqlerrml
// counts the bytes kept.
void fillCa(sqlca* ca, int32_t code, const std::string& state, const std::string& message) {
    std::memset(ca, 0, sizeof *ca);
    std::memcpy(ca->sqlcaid, "SQLCA   ", 8);
    ca->sqlcabc = static_cast<int32_t>(sizeof *ca);
    ca->sqlcode = code;
    size_t n = std::min<size_t>(message.size(), sizeof ca->sqlerrmc);
    std::memcpy(ca->sqlerrmc, message.data(), n);
    ca->sqlerrml = static_cast<int16_t>(n);
    std::memcpy(ca->sqlerrp, "SQLDB2CL", 8);
    std::memset(ca->sqlwarn, ' ', sizeof ca->sqlwarn);
    // The state field has five bytes and no terminator, so a shorter state is padded with blanks
    // and a longer one is cut.
    std::string s = state.empty() ? "00000" : state;
    s.resize(5, ' ');
    std::memcpy(ca->sqlstate, s.data(), 5);
    tMessageCa = ca;
    tMessage = message;
}

// The first diagnostic that is more than a warning wins, meaning a native code other than 0 or a
// state outside class 01. With warnings alone the first one is reported under code 0, and an empty
// list gives plain success.
void fillFromDiags(sqlca* ca, const std::vector<Db2Diag>& diags) {
    for (const Db2Diag& d : diags)
        if (d.native != 0 || d.state.compare(0, 2, "01") != 0) {
            fillCa(ca, d.native, d.state, d.message);
            return;
        }
    if (!diags.empty())
        fillCa(ca, 0, diags[0].state, diags[0].message);
    else
        fillCa(ca, 0, "00000", "");
}

void noConnection(sqlca* ca) {
    fillCa(ca, -1024, "08003", "A database connection does not exist");
}

// "OWNER.TABLE" as a PostgreSQL name: each part quoted, folded parts in
// lower case. False for an empty or malformed name.
bool qualifiedName(const char* name, std::string& out) {
    if (!name || !*name)
        return false;
    out.clear();
    std::string part;
    // Ends the current part and appends it to out. An empty part fails, which rejects "A..B", ".T"
    // and "T.".
    auto flush = [&]() {
        if (part.empty())
            return false;
        // A lower-case letter means the name was not folded, so its case is kept: STAFF.Orders
        // becomes "staff"."Orders".
        bool lower = false;
        for (char c : part)
            lower = lower || std::islower(static_cast<unsigned char>(c));
        std::string p = part;
        if (p.size() >= 2 && p.front() == '"' && p.back() == '"')
            p = p.substr(1, p.size() - 2);
        else if (!lower)
            for (char& c : p)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!out.empty())
            out += '.';
        out += '"';
        for (char c : p) {
            // A quote left inside the part is doubled so that it cannot end the quoted identifier
            // early.
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
        part.clear();
        return true;
    };
    bool quoted = false;
    for (const char* p = name; *p; ++p) {
        // The quote stays in the part, where flush looks for it. A dot between quotes does not
        // separate, so "My.Tab" in quotes remains one part.
        if (*p == '"')
            quoted = !quoted;
        if (*p == '.' && !quoted) {
            if (!flush())
                return false;
        } else {
            part += *p;
        }
    }
    // No dot follows the last part, so it is flushed here.
    return flush();
}

// Runs one administrative statement on a table. The return value is 0 in every case; the caller
// learns of a failure from ca alone.
int32_t runAdmin(const char* table, const char* what, sqlca* ca) {
    Dbc* d = lastConnection();
    if (!d || !d->connected) {
        noConnection(ca);
        return 0;
    }
    std::string name;
    if (!qualifiedName(table, name)) {
        fillCa(ca, -2306, "42601", "The table name is missing or malformed");
        return 0;
    }
    // On DB2 a failing administrative call leaves the caller's transaction
    // as it was: the statement runs behind a savepoint of its own.
    std::vector<Db2Diag> diags, ignored;
    // The savepoint itself may fail, and the statement is still tried; saved then keeps the later
    // steps from naming a savepoint that does not exist.
    const bool saved = runInternal(d, "SAVEPOINT db2cli_admin", ignored);
    if (runInternal(d, std::string(what) + " " + name, diags)) {
        if (saved)
            runInternal(d, "RELEASE SAVEPOINT db2cli_admin", ignored);
        fillCa(ca, 0, "00000", "");
    } else {
        // PostgreSQL refuses further work in a transaction after an error until it is rolled back,
        // at least to a savepoint. The rollback reports into ignored so that diags keeps the
        // statement's own error.
        if (saved)
            runInternal(d, "ROLLBACK TO SAVEPOINT db2cli_admin", ignored);
        fillFromDiags(ca, diags);
    }
    return 0;
}

} // namespace

SQLRETURN SQLGetSQLCA(SQLHENV, SQLHDBC dbc, SQLHSTMT stmt, sqlca* ca) {
    if (!ca)
        return SQL_ERROR;
    // A statement handle takes precedence; the connection is looked at only when stmt is null.
    Handle* h = stmt ? lookup(stmt, Kind::Stmt) : lookup(dbc, Kind::Dbc);
    if (!h)
        return SQL_INVALID_HANDLE;
    fillFromDiags(ca, h->diags);
    return SQL_SUCCESS;
}

// Only a missing ca gives -1; other errors are reported in ca with a return of 0. Items are
// answered in order, so an error at one item leaves the values before it already written.
int32_t db2CfgGet(uint32_t, void* request, sqlca* ca) {
    if (!ca)
        return -1;
    auto* cfg = static_cast<db2Cfg*>(request);
    if (!cfg || (cfg->numItems > 0 && !cfg->paramArray) || !(cfg->flags & db2CfgDatabase)) {
        fillCa(ca, -2032, "42601", "The configuration request is not valid");
        return 0;
    }
    for (uint32_t i = 0; i < cfg->numItems; ++i) {
        db2CfgParam& p = cfg->paramArray[i];
        if (!p.ptrvalue) {
            fillCa(ca, -2032, "42601", "A configuration value has no buffer");
            return 0;
        }
        int16_t number = 0;
        // A text left null selects the numeric answer below, which is copied as two bytes because
        // ptrvalue is a plain character pointer.
        const char* text = nullptr;
        switch (p.token) {
        case SQLF_DBTN_CODEPAGE:
            number = 1208;
            break;
        case SQLF_DBTN_COUNTRY:
            number = 1;
            break;
        case SQLF_DBTN_CODESET:
            text = "UTF-8";
            break;
        case SQLF_DBTN_TERRITORY:
            text = "US";
            break;
        default:
            fillCa(ca, -5130, "42601",
                   "The configuration token " + std::to_string(p.token) + " is not known");
            return 0;
        }
        if (text)
            std::strcpy(p.ptrvalue, text);
        else
            std::memcpy(p.ptrvalue, &number, sizeof number);
    }
    fillCa(ca, 0, "00000", "");
    return 0;
}

// Formats the SQLCA as readable text and returns the bytes written without the terminator: 0 with
// an empty buffer for code 0, and -1 for unusable arguments.
int32_t sqlaintp_api(char* buffer, int16_t bufferSize, int16_t lineWidth, const char*, sqlca* ca) {
    if (!buffer || bufferSize <= 0 || !ca)
        return -1;
    buffer[0] = 0;
    if (ca->sqlcode == 0)
        return 0;
    // The full message is used only for the SQLCA this thread filled last, matched by address. Any
    // other one supplies its own text, with the length held between 0 and 70.
    std::string message =
        tMessageCa == ca ? tMessage
                         : std::string(ca->sqlerrmc, static_cast<size_t>(std::max<int16_t>(
                                                         0, std::min<int16_t>(ca->sqlerrml, 70))));
    char head[32];
    int32_t code = ca->sqlcode < 0 ? -ca->sqlcode : ca->sqlcode;
    // The code is shown without its sign, padded to four digits: -204 gives SQL0204N and 100 gives
    // SQL0100W.
    std::snprintf(head, sizeof head, "SQL%04d%c  ", static_cast<int>(code),
                  ca->sqlcode < 0 ? 'N' : 'W');
    std::string text = head + message + "  SQLSTATE=" + std::string(ca->sqlstate, 5);
    // Lines of at most lineWidth characters, broken at blanks where there are any.
    if (lineWidth > 0) {
        std::string out;
        size_t lineStart = 0;
        size_t lastBlank = std::string::npos;
        for (char c : text) {
            if (c == '\n') {
                out += c;
                lineStart = out.size();
                lastBlank = std::string::npos;
                continue;
            }
            out += c;
            if (c == ' ')
                lastBlank = out.size() - 1;
            // The test runs after the character is appended, so a line breaks once it is one too
            // long. At width 10, "hello world" overflows at the "d"; the blank at index 5 becomes
            // the line break and the next line starts at 6.
            if (out.size() - lineStart > static_cast<size_t>(lineWidth)) {
                if (lastBlank != std::string::npos && lastBlank > lineStart) {
                    out[lastBlank] = '\n';
                    lineStart = lastBlank + 1;
                } else {
                    // Without a usable blank the break goes before the character just added, which
                    // then opens the next line.
                    out.insert(out.size() - 1, 1, '\n');
                    lineStart = out.size() - 1;
                }
                lastBlank = std::string::npos;
            }
        }
        text = out;
    }
    // One byte is reserved for the terminator, so a buffer of 10 takes at most 9 bytes of text.
    size_t n = std::min<size_t>(text.size(), static_cast<size_t>(bufferSize - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<int32_t>(n);
}

int32_t db2Runstats(uint32_t, void* request, sqlca* ca) {
    if (!ca)
        return -1;
    auto* r = static_cast<db2RunstatsData*>(request);
    if (!r) {
        fillCa(ca, -2306, "42601", "The statistics request is missing");
        return 0;
    }
    // A null or empty table name is not tested here; qualifiedName rejects it inside runAdmin.
    return runAdmin(reinterpret_cast<const char*>(r->piTablename), "ANALYZE", ca);
}

int32_t db2Reorg(uint32_t, void* request, sqlca* ca) {
    if (!ca)
        return -1;
    auto* r = static_cast<db2ReorgData*>(request);
    if (!r) {
        fillCa(ca, -2306, "42601", "The reorganisation request is missing");
        return 0;
    }
    return runAdmin(r->pTableName, "REINDEX TABLE", ca);
}

// Runs nothing and ignores its other arguments: success is reported whenever there is a ca to hold
// it.
int32_t sqlabndx(const char*, const char*, void*, sqlca* ca) {
    if (!ca)
        return -1;
    fillCa(ca, 0, "00000", "");
    return 0;
}

} // namespace db2cli
