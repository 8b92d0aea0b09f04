#pragma once

// Oracle statement text to PostgreSQL text, by rule, at run time. The rules
// work on tokens (SqlTokens.h): placeholders become $n, Oracle functions,
// pseudo-columns and keywords their PostgreSQL forms, Oracle column types and
// storage clauses of DDL the types of the compatibility schema (or nothing),
// a ROWNUM limit a LIMIT, a collection cast an unnest; PL/SQL blocks come from
// the registry of hand translations. A text that no rule covers is refused
// with a message that shows the text: nothing passes through untranslated.

#include <string>
#include <string_view>
#include <vector>

namespace sqlcompat {

// The statement kinds of OCI's statement-type attribute; 0 for the others.
enum OraStmtType : int {
    kStmtOther = 0,
    kStmtSelect = 1,
    kStmtUpdate = 2,
    kStmtDelete = 3,
    kStmtInsert = 4,
    kStmtCreate = 5,
    kStmtDrop = 6,
    kStmtAlter = 7,
    kStmtBegin = 8,
    kStmtDeclare = 9
};

// What runs in place of the Oracle text.
enum class RunAs {
    Statement,      // the text, in the session's transaction
    Ddl,            // the text alone, after a commit, with no transaction after it
    NoOp,           // nothing (session settings PostgreSQL has no use for)
    SetTransaction, // nothing, but only as the first statement of a transaction
    Block,          // blockBody as a function of the placeholders, called with them
    Commit,         // the session's commit
    Rollback        // the session's rollback
};

struct Translation {
    std::string text;               // PostgreSQL text, placeholders $1..$n
    std::vector<std::string> binds; // placeholder names in $n order, upper-cased
    // Types the rules gave placeholders (PostgreSQL type names: "numeric[]"
    // for a collection, "tid" for a row id; "" for the caller's choice),
    // parallel to binds.
    std::vector<std::string> bindTypes;
    int stmtType = kStmtOther;
    RunAs runAs = RunAs::Statement;
    std::string lockObject; // the sequence a NEXTVAL/CURRVAL names (error map)
    // The last outBinds placeholders are RETURNING ... INTO targets: not
    // sent, but filled from the returned rows (columns named as them).
    size_t outBinds = 0;
    // RunAs::Block: the block runs in a transaction of its own (PRAGMA
    // AUTONOMOUS_TRANSACTION), which commits when it ends.
    bool autonomous = false;
    // RunAs::Block: the block ends with COMMIT; the session's transaction
    // commits when it has run.
    bool commitsAtEnd = false;
    std::string blockBody; // RunAs::Block: PL/pgSQL body; placeholders are its
                           // parameters, named as them in lower case
    // RunAs::Block: the owner whose packages the block calls (owner.package.
    // member), as the text names it, or "". A package runs with its owner's
    // rights: its unqualified names are the owner's objects.
    std::string blockOwner;
    // DDL with Oracle's EXCEPTIONS INTO clause (dropped from text): the
    // exceptions table it names, which the driver fills with the rows that
    // keep the constraint from being added.
    std::string exceptionsInto;
    // A query of one column of one table by a row id alone ("SELECT c FROM
    // t WHERE ROWID = :r"): a driver that still holds the whole value from
    // an earlier fetch of that row may answer it from there.
    bool rowIdRead = false;
    // A query whose FROM clauses name no table twice: a row id and another
    // column of one table in its result belong to the same row.
    bool tablesOnce = false;
};

// Translates one Oracle statement. False with a message holding the text
// when no rule translates it.
bool translateOracle(std::string_view sql, Translation& out, std::string& error);

// The OCI statement type of an Oracle text by its first keyword.
int oracleStmtType(std::string_view sql);

// Identifier case: a name coming back from PostgreSQL (a described column, a
// catalogue name) as Oracle would show it: upper-cased unless it already holds
// an upper-case letter (a name created quoted in mixed case).
std::string nameFromPg(std::string_view name);

// The key under which the statement corpus keeps a text once: comments
// dropped, blanks collapsed, words upper-cased, and numbers, string literals
// and the digits inside names abstracted (to 0, '?' and 0), so that texts
// that differ only in generated names and values count as one.
std::string corpusKey(std::string_view sql);

// A PL/SQL block's hand translation, keyed by the block's text with comments
// dropped, blanks collapsed and words outside literals upper-cased. The
// translation names the block's placeholders; a SELECT whose result columns
// carry placeholder names hands those values back to the binds.
void registerBlock(std::string_view oracleBlock, std::string_view pgText);
std::string normalizeBlock(std::string_view oracleBlock);

} // namespace sqlcompat
