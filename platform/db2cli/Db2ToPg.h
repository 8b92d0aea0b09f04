#pragma once

// DB2 statement text to PostgreSQL text, by rule, before a statement is
// prepared or executed. The rules work on the tokens of the shared SQL
// tokenizer and are applied in the order of one table (Db2ToPg.cpp): DB2's
// sequence expressions, special registers, identity and sequence options,
// declared temporary tables, bare VALUES lists, positioned updates and the
// like. Transaction ends sent as text are refused: a transaction ends only
// through SQLEndTran.

#include <string>
#include <string_view>
#include <vector>

namespace db2cli {

enum class Db2Kind { Other, Select, Insert, Update, Delete, Call, Values, Create, Drop };

struct Db2Translation {
    std::string text;                // the PostgreSQL text; empty for a no-op
    std::vector<std::string> before; // texts run first, in order, on the same connection
    // Texts that make the types the text names (GRAPHIC(n), VARGRAPHIC(n)):
    // run before it is prepared and before each execution.
    std::vector<std::string> types;
    // Texts run after a successful execution, in order (the rights a table's
    // owner keeps through a REVOKE).
    std::vector<std::string> after;
    Db2Kind kind = Db2Kind::Other;
    bool noOp = false; // a DB2 setting with no PostgreSQL counterpart: nothing runs
    // A single-table SELECT ... FOR UPDATE: the text's last result column is
    // the row's ctid, hidden from the caller.
    bool hiddenRowId = false;
    // UPDATE/DELETE ... WHERE CURRENT OF <cursor>: the text ends in
    // "ctid = ?::tid", one parameter after the caller's, taken from the
    // named cursor's current row. The cursor name, upper-cased.
    std::string currentOf;
    // The first words of the statement, upper-cased ("DROP TABLE", "CREATE
    // INDEX"): the error translation reads them.
    std::string verb;
};

enum class Db2Refusal {
    None,
    NoRule,     // no rule translates the text
    Transaction // COMMIT or ROLLBACK as text
};

// Translates one DB2 statement. False, with the refusal and a message holding
// the text, when it cannot run.
bool translateDb2(std::string_view sql, Db2Translation& out, Db2Refusal& refusal,
                  std::string& error);

} // namespace db2cli
