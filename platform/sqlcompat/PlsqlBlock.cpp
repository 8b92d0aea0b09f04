#include "PlsqlBlock.h"

#include <algorithm>
#include <cctype>

#include "OraToPg.h"
#include "SqlTokens.h"

namespace sqlcompat {

bool isEnginePackage(std::string_view name) {
    static const char* const kPackages[] = {
        "ZEL_UTIL",     "METADATA_UTIL",    "REGISTRY_UTIL", "PINFO_UTIL",         "LOCK_UTIL",
        "VERSION_UTIL", "SREF_UTIL",        "LAYERS_UTIL",   "RASTERCOLUMNS_UTIL", "LOCATOR_UTIL",
        "DBTUNE_UTIL",  "VERSION_USER_DDL", "SDO_UTIL",      "SVR_CONFIG_UTIL",    "XML_UTIL",
        "LOGFILE_UTIL", "KEYSET_UTIL",      "ARCHIVE_UTIL",  "INSTANCES_UTIL"};
    const std::string package = upperText(name);
    for (const char* p : kPackages)
        if (package == p)
            return true;
    return false;
}

// The packages and type bodies of the ST_GEOMETRY library, which each
// installation's owner has (its entries "package.member").
bool isStLibraryPackage(std::string_view name) {
    static const char* const kNames[] = {"ST_GEOMETRY_VEXLIB_PKG",
                                         "ST_TYPE_USER",
                                         "ST_TYPE_UTIL",
                                         "ST_GEOM_UTIL",
                                         "ST_GEOM_COLS_UTIL",
                                         "ST_SPREF_UTIL",
                                         "ST_CREF_UTIL",
                                         "SPX_UTIL",
                                         "ST_TYPE_EXPORT",
                                         "ST_DOMAIN_OPERATORS",
                                         "ST_RELATION_OPERATORS",
                                         "ST_GEOMETRY_OPERATORS",
                                         "ST_GEOMETRY",
                                         "ST_POINT",
                                         "ST_CURVE",
                                         "ST_SURFACE",
                                         "ST_GEOMCOLLECTION",
                                         "ST_LINESTRING",
                                         "ST_POLYGON",
                                         "ST_MULTIPOINT",
                                         "ST_MULTICURVE",
                                         "ST_MULTISURFACE",
                                         "ST_MULTILINESTRING",
                                         "ST_MULTIPOLYGON",
                                         "ST_POINTFROMTEXT",
                                         "ST_MPOINTFROMTEXT",
                                         "ST_LINEFROMTEXT",
                                         "ST_MLINEFROMTEXT",
                                         "ST_POLYFROMTEXT",
                                         "ST_MPOLYFROMTEXT",
                                         "ST_GEOMFROMTEXT",
                                         "ST_DOMAIN_METHODS",
                                         "ST_DOMAIN_STATS"};
    const std::string n = upperText(name);
    for (const char* k : kNames)
        if (n == k)
            return true;
    return false;
}

namespace {

class BlockCompiler {
  public:
    BlockCompiler(std::string_view text, std::vector<std::string>& binds)
        : text_(text), binds_(binds) {}

    bool run(std::string& body, std::string& error) {
        std::vector<Token> all;
        if (!tokenize(text_, all, error))
            return false;
        for (Token& t : all)
            if (t.kind != TokKind::Space && t.kind != TokKind::Comment)
                t_.push_back(std::move(t));
        for (size_t k = 0; k < t_.size(); ++k) {
            if (t_[k].kind == TokKind::Bind)
                bindNames_.push_back(lowerText(t_[k].text));
            // A call of the database's raster package, whose pyramid
            // procedures the block commits after.
            if (isWord(t_[k], "SDO_GEOR") && k + 1 < t_.size() &&
                t_[k + 1].kind == TokKind::Symbol && t_[k + 1].text == ".")
                rasterPackage_ = true;
        }
        if (word("DECLARE")) {
            ++i_;
            out_ += "DECLARE\n";
            while (i_ < t_.size() && !word("BEGIN"))
                if (!declaration())
                    return fail(error);
        }
        if (!word("BEGIN"))
            return fail(error);
        ++i_;
        out_ += "BEGIN\n";
        if (!statements({"EXCEPTION", "END"}))
            return fail(error);
        if (word("EXCEPTION")) {
            ++i_;
            out_ += "EXCEPTION ";
            inHandler_ = true;
            // WHEN OTHERS, or WHEN an exception the block declares (its own
            // SQLSTATE), each with its statements.
            do {
                if (!word("WHEN") || !nameAt(i_ + 1) || !word("THEN", 2))
                    return fail(error);
                const std::string state = isWord(t_[i_ + 1], "OTHERS")
                                              ? std::string("OTHERS")
                                              : declaredState(t_[i_ + 1].text);
                if (state.empty())
                    return fail(error);
                i_ += 3;
                out_ +=
                    "WHEN " + (state == "OTHERS" ? state : "SQLSTATE '" + state + "'") + " THEN\n";
                if (!statements({"END", "WHEN"}))
                    return fail(error);
            } while (word("WHEN"));
        }
        if (!word("END"))
            return fail(error);
        ++i_;
        if (symbol(";"))
            ++i_;
        if (i_ != t_.size())
            return fail(error);
        out_ += "END";
        body = out_;
        return true;
    }

  private:
    bool fail(std::string& error) {
        error = "no rule translates the PL/SQL block (near token " + std::to_string(i_) +
                ") in: " + std::string(text_);
        return false;
    }
    bool word(const char* kw, size_t ahead = 0) const {
        return i_ + ahead < t_.size() && isWord(t_[i_ + ahead], kw);
    }
    bool symbol(const char* s, size_t ahead = 0) const {
        return i_ + ahead < t_.size() && t_[i_ + ahead].kind == TokKind::Symbol &&
               t_[i_ + ahead].text == s;
    }
    bool nameAt(size_t k) const {
        return k < t_.size() && (t_[k].kind == TokKind::Word || t_[k].kind == TokKind::QuotedIdent);
    }
    // Oracle's built-in packages whose constants the blocks read.
    static bool builtinPackage(const std::string& name) {
        std::string n = upperText(name);
        // The engine's ZEL_UTIL constants (C_true, ZE_SUCCESS, ...) read
        // unqualified by the owner's own stored code.
        return n == "DBMS_PIPE" || n == "DBMS_LOCK" || n == "ZEL_UTIL";
    }
    // owner.package.member of an engine package: the package's entry, one
    // routine "package.member" found on the block's search path (the
    // owner's entries, with the owner's rights, come first); the owner is
    // kept for that path. Another three-part name keeps its last two parts.
    std::string ownerMember(const std::vector<std::string>& parts) {
        if (owner_.empty())
            owner_ = parts[0];
        if (entries_ && (isEnginePackage(parts[1]) || isStLibraryPackage(parts[1])))
            return "\"" + lowerText(parts[1] + "." + parts[2]) + "\"";
        return parts[1] + "." + parts[2];
    }
    // A dotted name at i_: its parts.
    std::vector<std::string> dotted() {
        std::vector<std::string> parts;
        if (!nameAt(i_))
            return parts;
        parts.push_back(local(tokenSql(t_[i_++])));
        while (symbol(".") && nameAt(i_ + 1)) {
            parts.push_back(tokenSql(t_[i_ + 1]));
            i_ += 2;
        }
        return parts;
    }
    std::string bindRef(const std::string& name) {
        std::string n = upperText(name);
        size_t k = 0;
        while (k < binds_.size() && binds_[k] != n)
            ++k;
        if (k == binds_.size())
            binds_.push_back(n);
        // The function's parameter of that name (a $n parameter could not
        // take a procedure's output).
        return "\"" + lowerText(n) + "\"";
    }

    // A local variable as the body names it: one that shares its name with
    // a placeholder (a function parameter, which it would hide) is renamed.
    std::string local(const std::string& name) const {
        std::string lower = lowerText(name);
        for (const std::string& r : renamed_)
            if (r == lower)
                return "l_" + lower;
        return name;
    }

    // name type [:= expr];
    // The SQLSTATE of an exception the block declares ("" for none): user
    // codes of a class PostgreSQL leaves free.
    std::string declaredState(const std::string& name) const {
        const std::string n = upperText(name);
        for (size_t k = 0; k < exceptions_.size(); ++k)
            if (exceptions_[k] == n) {
                std::string num = std::to_string(k + 1);
                return "ZX" + std::string(3 - num.size(), '0') + num;
            }
        return "";
    }

    bool declaration() {
        // name EXCEPTION;
        if (nameAt(i_) && word("EXCEPTION", 1) && symbol(";", 2)) {
            if (!declaredState(t_[i_].text).empty() || exceptions_.size() >= 999)
                return false;
            exceptions_.push_back(upperText(t_[i_].text));
            i_ += 3;
            return true;
        }
        if (word("PRAGMA") && word("AUTONOMOUS_TRANSACTION", 1) && symbol(";", 2)) {
            autonomous_ = true;
            i_ += 3;
            return true;
        }
        // CURSOR c [(p [IN] type, ...)] IS SELECT ...;
        if (word("CURSOR") && nameAt(i_ + 1)) {
            out_ += tokenSql(t_[i_ + 1]) + " CURSOR ";
            i_ += 2;
            if (symbol("(")) {
                ++i_;
                out_ += "(";
                bool first = true;
                while (i_ < t_.size() && !symbol(")")) {
                    if (symbol(",")) {
                        ++i_;
                        continue;
                    }
                    if (!nameAt(i_))
                        return false;
                    out_ += std::string(first ? "" : ", ") + tokenSql(t_[i_++]) + " ";
                    first = false;
                    if (word("IN"))
                        ++i_;
                    std::vector<std::string> type = dotted();
                    if (type.empty())
                        return false;
                    std::string ty = upperText(type.back());
                    out_ += ty == "NUMBER" || ty == "INTEGER" ? "numeric"
                            : ty == "NVARCHAR2" || ty == "VARCHAR2" || ty == "CHAR" || ty == "NCHAR"
                                ? "text"
                                : type.back();
                }
                if (!symbol(")"))
                    return false;
                ++i_;
                out_ += ")";
            }
            if (!word("IS") || !word("SELECT", 1))
                return false;
            ++i_;
            out_ += " FOR ";
            if (!expression({";"}) || !symbol(";"))
                return false;
            ++i_;
            out_ += ";\n";
            return true;
        }
        if (word("PRAGMA") || word("CURSOR") || word("TYPE"))
            return false;
        if (!nameAt(i_))
            return false;
        std::string var = tokenSql(t_[i_++]);
        std::string lower = lowerText(var);
        for (const std::string& b : bindNames_)
            if (b == lower && t_[i_ - 1].kind == TokKind::Word)
                renamed_.push_back(lower);
        out_ += local(var) + " ";
        std::vector<std::string> type = dotted();
        if (type.empty())
            return false;
        std::string ty = upperText(type.back());
        // [owner.]table.column%TYPE: the column's type, as PL/pgSQL names it.
        if (type.size() >= 2 && symbol("%") && word("TYPE", 1)) {
            i_ += 2;
            for (size_t k = 0; k < type.size(); ++k)
                out_ += (k ? "." : "") + type[k];
            out_ += "%TYPE";
        } else if (type.size() >= 2 && ty.size() > 9 &&
                   ty.compare(ty.size() - 9, 9, "_CURSOR_T") == 0)
            out_ += "refcursor"; // a package's cursor type
        else if (type.size() == 3)
            out_ += type[1] + "." + type[2];
        else if (type.size() == 2) {
            out_ += type[0] + "." + type[1];
            objectVars_.push_back(lowerText(local(var))); // an object type's value
        } else if (ty == "NUMBER" || ty == "INTEGER" || ty == "PLS_INTEGER" ||
                   ty == "BINARY_INTEGER" || ty == "NATURAL")
            out_ += "numeric";
        else
            out_ += type[0];
        if (symbol("(")) { // a length or precision
            std::string inner;
            ++i_;
            while (i_ < t_.size() && !symbol(")"))
                inner += tokenSql(t_[i_++]);
            if (!symbol(")"))
                return false;
            ++i_;
            if (ty == "NUMBER" || ty == "VARCHAR2" || ty == "NVARCHAR2" || ty == "CHAR")
                out_ += "(" + inner + ")";
        }
        if (symbol(":=")) {
            ++i_;
            out_ += " := ";
            if (!expression({";"}))
                return false;
        }
        if (!symbol(";"))
            return false;
        ++i_;
        out_ += ";\n";
        return true;
    }

    // Expressions up to one of the stop words or symbols at depth 0.
    bool expression(std::initializer_list<const char*> stops) {
        int depth = 0;
        bool any = false;
        while (i_ < t_.size()) {
            const Token& t = t_[i_];
            if (depth == 0) {
                for (const char* s : stops)
                    if ((t.kind == TokKind::Symbol && t.text == s) || isWord(t, s))
                        return any;
            }
            any = true;
            if (t.kind == TokKind::Symbol && t.text == "(")
                ++depth;
            if (t.kind == TokKind::Symbol && t.text == ")")
                --depth;
            if (t.kind == TokKind::Bind) {
                out_ += bindRef(t.text);
                ++i_;
                // :x(i): element i of a bound PL/SQL table.
                if (symbol("(") && i_ + 2 < t_.size() &&
                    (nameAt(i_ + 1) || t_[i_ + 1].kind == TokKind::Number) && symbol(")", 2)) {
                    out_ += "[" + tokenSql(t_[i_ + 1]) + "]";
                    i_ += 3;
                }
                out_ += " ";
                continue;
            }
            // Oracle divides exactly (1/86400 is a second as a fraction of a
            // day); PostgreSQL truncates a division of integers, so the
            // left operand is taken as numeric.
            if (t.kind == TokKind::Symbol && t.text == "/") {
                out_ += "::numeric / ";
                ++i_;
                continue;
            }
            if (isWord(t, "SQLCODE")) {
                out_ += "oracompat.sqlcode(SQLSTATE) ";
                ++i_;
                continue;
            }
            if (isWord(t, "SYSDATE")) {
                out_ += "sysdate() ";
                ++i_;
                continue;
            }
            if (rowidAsText_ && isWord(t, "ROWID")) {
                out_ += "ctid::text ";
                ++i_;
                continue;
            }
            if (nameAt(i_) && t.kind == TokKind::Word) {
                std::vector<std::string> parts = dotted();
                // c%FOUND, c%NOTFOUND of the cursor a FETCH just read:
                // PL/pgSQL's FOUND, which that FETCH set.
                if (parts.size() == 1 && symbol("%") && (word("FOUND", 1) || word("NOTFOUND", 1))) {
                    out_ += word("FOUND", 1) ? "FOUND " : "NOT FOUND ";
                    i_ += 2;
                    continue;
                }
                // c%ISOPEN: the cursor's portal is open.
                if (parts.size() == 1 && symbol("%") && word("ISOPEN", 1)) {
                    out_ += "EXISTS (SELECT 1 FROM pg_catalog.pg_cursors WHERE name = " + parts[0] +
                            "::text) ";
                    i_ += 2;
                    continue;
                }
                bool call = symbol("(");
                // seq.NEXTVAL, owner.seq.NEXTVAL (and CURRVAL): the
                // sequence's function, as in a statement.
                if (parts.size() >= 2 && parts.size() <= 3 && !call &&
                    (isWord(Token{TokKind::Word, parts.back(), 0}, "NEXTVAL") ||
                     isWord(Token{TokKind::Word, parts.back(), 0}, "CURRVAL"))) {
                    std::string name;
                    for (size_t k = 0; k + 1 < parts.size(); ++k)
                        name += (k ? "." : "") + parts[k];
                    std::string quoted;
                    for (char c : name)
                        quoted += c == '\'' ? std::string("''") : std::string(1, c);
                    out_ += std::string(isWord(Token{TokKind::Word, parts.back(), 0}, "NEXTVAL")
                                            ? "nextval('"
                                            : "currval('") +
                            quoted + "') ";
                    continue;
                }
                // A field of an object column of a trigger's row,
                // NEW.column.attribute: (NEW.column).attribute.
                if (parts.size() >= 3 && (isWord(Token{TokKind::Word, parts[0], 0}, "NEW") ||
                                          isWord(Token{TokKind::Word, parts[0], 0}, "OLD"))) {
                    out_ += "(" + parts[0] + "." + parts[1] + ")";
                    for (size_t k = 2; k < parts.size(); ++k)
                        out_ += "." + parts[k];
                    out_ += " ";
                    continue;
                }
                if (parts.size() == 3) // owner.package.member
                    out_ += ownerMember(parts) + (call ? "" : "() ");
                else if (parts.size() == 2 && !call && builtinPackage(parts[0]))
                    out_ += parts[0] + "." + parts[1] + "() "; // a built-in package's constant
                else {
                    for (size_t k = 0; k < parts.size(); ++k)
                        out_ += (k ? "." : "") + parts[k];
                    out_ += call ? "" : " ";
                }
                continue;
            }
            out_ += tokenSql(t) + " ";
            ++i_;
        }
        return false;
    }

    bool statements(std::initializer_list<const char*> ends) {
        for (;;) {
            for (const char* e : ends)
                if (word(e))
                    return true;
            if (word("ELSIF") || word("ELSE"))
                return true;
            if (i_ >= t_.size() || !statement())
                return false;
        }
    }

    bool statement() {
        if (word("NULL") && symbol(";", 1)) {
            i_ += 2;
            out_ += "NULL;\n";
            return true;
        }
        if (word("IF")) {
            ++i_;
            out_ += "IF ";
            if (!expression({"THEN"}))
                return false;
            ++i_;
            out_ += "THEN\n";
            for (;;) {
                if (!statements({"END"}))
                    return false;
                if (word("ELSIF")) {
                    ++i_;
                    out_ += "ELSIF ";
                    if (!expression({"THEN"}))
                        return false;
                    ++i_;
                    out_ += "THEN\n";
                    continue;
                }
                if (word("ELSE")) {
                    ++i_;
                    out_ += "ELSE\n";
                    continue;
                }
                break;
            }
            if (!(word("END") && word("IF", 1) && symbol(";", 2)))
                return false;
            i_ += 3;
            out_ += "END IF;\n";
            return true;
        }
        // RAISE of an exception the block declares.
        if (word("RAISE") && nameAt(i_ + 1) && symbol(";", 2)) {
            const std::string state = declaredState(t_[i_ + 1].text);
            if (state.empty())
                return false;
            out_ += "RAISE EXCEPTION USING ERRCODE = '" + state + "';\n";
            i_ += 3;
            return true;
        }
        // COMMIT ends an autonomous block's own transaction: the function
        // that runs it commits when it returns. A ROLLBACK in the handler:
        // the handler has undone the block's work already.
        // The last statement of a block that calls the database's raster
        // package (its pyramid calls), COMMIT: the session's transaction
        // commits when the block ends.
        if (word("COMMIT") && symbol(";", 1) && !autonomous_ && !inHandler_ && commitAllowed_ &&
            rasterPackage_ && word("END", 2) && i_ + 3 + (symbol(";", 3) ? 1 : 0) == t_.size()) {
            i_ += 2;
            commitsAtEnd_ = true;
            out_ += "NULL;\n";
            return true;
        }
        if ((word("COMMIT") || word("ROLLBACK")) && symbol(";", 1) && autonomous_ &&
            (word("COMMIT") || inHandler_)) {
            i_ += 2;
            out_ += "NULL;\n";
            return true;
        }
        // Explicit cursors: OPEN c [(args)]; FETCH c INTO ...; CLOSE c;
        if ((word("OPEN") || word("FETCH") || word("CLOSE")) && nameAt(i_ + 1)) {
            out_ += upperText(t_[i_].text) + " ";
            ++i_;
            if (!expression({";"}) || !symbol(";"))
                return false;
            ++i_;
            out_ += ";\n";
            return true;
        }
        // SELECT ... [BULK COLLECT] INTO targets FROM ...: one row exactly
        // (NO_DATA_FOUND and TOO_MANY_ROWS as in PL/SQL), or every row into
        // the targets as arrays (bound PL/SQL tables).
        if (word("SELECT"))
            return selectInto();
        // FORALL i IN lo .. hi <DML>: the DML once per index of the PL/SQL
        // tables it reads (:x(i) is element i of the bound table).
        if (word("FORALL")) {
            if (!nameAt(i_ + 1) || !word("IN", 2))
                return false;
            std::string var = tokenSql(t_[i_ + 1]);
            i_ += 3;
            out_ += "FOR " + var + " IN ";
            if (!expression({".."}) || !symbol(".."))
                return false;
            ++i_;
            out_ += ".. ";
            if (!expression({"INSERT", "UPDATE", "DELETE"}))
                return false;
            if (!word("INSERT") && !word("UPDATE") && !word("DELETE"))
                return false;
            out_ += "LOOP\n";
            if (!statement())
                return false;
            out_ += "END LOOP;\n";
            return true;
        }
        // EXECUTE IMMEDIATE 'text': the text is Oracle SQL of its own,
        // translated now by the statement rules.
        if (word("EXECUTE") && word("IMMEDIATE", 1)) {
            if (i_ + 3 >= t_.size() || t_[i_ + 2].kind != TokKind::String || !symbol(";", 3))
                return false;
            const std::string& lit = t_[i_ + 2].text;
            if (lit.size() < 2 || lit[0] != '\'')
                return false;
            std::string sql;
            for (size_t k = 1; k + 1 < lit.size(); ++k) {
                sql += lit[k];
                if (lit[k] == '\'' && lit[k + 1] == '\'')
                    ++k;
            }
            Translation tr;
            std::string why;
            if (!translateOracle(sql, tr, why) || !tr.binds.empty())
                return false;
            i_ += 4;
            if (tr.runAs == RunAs::NoOp) {
                out_ += "NULL;\n";
                return true;
            }
            if (tr.runAs != RunAs::Statement && tr.runAs != RunAs::Ddl)
                return false;
            std::string quoted = "'";
            for (char c : tr.text) {
                if (c == '\'')
                    quoted += '\'';
                quoted += c;
            }
            out_ += "EXECUTE " + quoted + "';\n";
            return true;
        }
        // A single-row INSERT, UPDATE or DELETE: the statement as it is, its
        // row ids as text (a RETURNING ROWID INTO hands the row id back).
        // DELETE [FROM] t ...: PostgreSQL writes the FROM.
        const bool del = word("DELETE");
        if (del) {
            i_ += word("FROM", 1) ? 2 : 1;
            out_ += "DELETE FROM ";
        }
        if ((word("INSERT") && word("INTO", 1)) || word("UPDATE") || del) {
            rowidAsText_ = true;
            bool ok = expression({";"});
            rowidAsText_ = false;
            if (!ok || !symbol(";"))
                return false;
            ++i_;
            out_ += ";\n";
            return true;
        }
        // Assignment to a placeholder or a variable (or a record field).
        if (i_ < t_.size() && t_[i_].kind == TokKind::Bind && symbol(":=", 1)) {
            size_t target = i_;
            i_ += 2;
            if (outArgCall(bindRef(t_[target].text)))
                return true;
            out_ += bindRef(t_[target].text) + " := ";
        } else {
            size_t start = i_;
            std::vector<std::string> target = dotted();
            if (target.empty())
                return false;
            // v(n).field := ...: a field of element n of a collection.
            if (target.size() == 1 && symbol("(") && i_ + 3 < t_.size() &&
                (t_[i_ + 1].kind == TokKind::Number || nameAt(i_ + 1)) && symbol(")", 2) &&
                symbol(".", 3) && nameAt(i_ + 4)) {
                target[0] += "[" + tokenSql(t_[i_ + 1]) + "]";
                i_ += 3;
                while (symbol(".") && nameAt(i_ + 1)) {
                    target.push_back(tokenSql(t_[i_ + 1]));
                    i_ += 2;
                }
            }
            if (symbol(":=")) {
                ++i_;
                for (size_t k = 0; k < target.size(); ++k)
                    out_ += (k ? "." : "") + target[k];
                out_ += " := ";
            } else {
                // A procedure call.
                i_ = start;
                if (!t_[i_].text.empty() && t_[i_].kind == TokKind::Word &&
                    (isWord(t_[i_], "RETURN") || isWord(t_[i_], "RAISE") ||
                     isWord(t_[i_], "EXECUTE") || isWord(t_[i_], "FOR") ||
                     isWord(t_[i_], "FORALL") || isWord(t_[i_], "LOOP") ||
                     isWord(t_[i_], "WHILE") || isWord(t_[i_], "SELECT") ||
                     isWord(t_[i_], "INSERT") || isWord(t_[i_], "UPDATE") ||
                     isWord(t_[i_], "DELETE") || isWord(t_[i_], "COMMIT") ||
                     isWord(t_[i_], "ROLLBACK") || isWord(t_[i_], "OPEN") ||
                     isWord(t_[i_], "FETCH") || isWord(t_[i_], "CLOSE") ||
                     isWord(t_[i_], "DECLARE") || isWord(t_[i_], "BEGIN")))
                    return false;
                std::vector<std::string> name = dotted();
                out_ += functionStatement(name) ? "PERFORM " : "CALL ";
                if (name.size() == 3)
                    out_ += ownerMember(name);
                else
                    for (size_t k = 0; k < name.size(); ++k)
                        out_ += (k ? "." : "") + name[k];
                if (symbol("(")) {
                    if (!expression({";"}))
                        return false;
                } else {
                    out_ += "()";
                }
                if (!symbol(";"))
                    return false;
                ++i_;
                out_ += ";\n";
                return true;
            }
        }
        if (!expression({";"}))
            return false;
        ++i_;
        out_ += ";\n";
        return true;
    }

    // Built-in package routines that Oracle calls as procedures and the
    // stand-in provides as functions (DBMS_PIPE's): run for their
    // effect.
    static bool functionStatement(const std::vector<std::string>& name) {
        static const char* const kFunctions[] = {"DBMS_PIPE.RESET_BUFFER", "DBMS_PIPE.PACK_MESSAGE",
                                                 "DBMS_PIPE.PURGE"};
        if (name.size() != 2)
            return false;
        std::string full = name[0] + "." + name[1];
        for (char& c : full)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const char* f : kFunctions)
            if (full == f)
                return true;
        return false;
    }

    bool selectInto() {
        ++i_;
        std::vector<std::string> items;
        for (;;) {
            std::string saved;
            saved.swap(out_);
            bool ok = expression({",", "INTO", "BULK"});
            std::string item;
            item.swap(out_);
            out_.swap(saved);
            if (!ok)
                return false;
            items.push_back(item);
            if (symbol(",")) {
                ++i_;
                continue;
            }
            break;
        }
        bool bulk = false;
        if (word("BULK") && word("COLLECT", 1)) {
            bulk = true;
            i_ += 2;
        }
        if (!word("INTO"))
            return false;
        ++i_;
        std::vector<std::string> targets;
        for (;;) {
            if (i_ < t_.size() && t_[i_].kind == TokKind::Bind) {
                targets.push_back(bindRef(t_[i_].text));
                ++i_;
            } else {
                std::vector<std::string> name = dotted();
                if (name.empty())
                    return false;
                std::string n;
                for (size_t k = 0; k < name.size(); ++k)
                    n += (k ? "." : "") + name[k];
                targets.push_back(n);
            }
            if (symbol(",")) {
                ++i_;
                continue;
            }
            break;
        }
        if (targets.size() != items.size() || !word("FROM"))
            return false;
        std::string saved;
        saved.swap(out_);
        bool ok = expression({";"});
        std::string rest;
        rest.swap(out_);
        out_.swap(saved);
        if (!ok || !symbol(";"))
            return false;
        ++i_;
        std::string into;
        for (size_t k = 0; k < targets.size(); ++k)
            into += (k ? ", " : "") + targets[k];
        if (!bulk) {
            // One object value into a variable of its type: its attributes
            // fill the variable's (PL/pgSQL fills a row variable by columns).
            if (items.size() == 1 && std::find(objectVars_.begin(), objectVars_.end(),
                                               lowerText(targets[0])) != objectVars_.end())
                items[0] = "(" + items[0] + ").* ";
            out_ += "SELECT ";
            for (size_t k = 0; k < items.size(); ++k)
                out_ += (k ? ", " : "") + items[k];
            out_ += "INTO STRICT " + into + " " + rest + ";\n";
            return true;
        }
        out_ += "SELECT ";
        for (size_t k = 0; k < items.size(); ++k)
            out_ += (k ? ", " : "") + std::string("array_agg(oradrv_c") + std::to_string(k) + ")";
        out_ += " INTO " + into + " FROM (SELECT ";
        for (size_t k = 0; k < items.size(); ++k)
            out_ += (k ? ", " : "") + items[k] + "AS oradrv_c" + std::to_string(k);
        out_ += " " + rest + ") AS oradrv_bulk;\n";
        return true;
    }

    // "target := f(a, b, c);" of a function that also hands values back
    // through OUT arguments: PostgreSQL's stand-in function returns the
    // result and then the OUT arguments as columns, read back with
    // "SELECT * INTO target, b, c FROM f(a, b, c);". The arguments are single
    // placeholders, names or literals.
    bool outArgCall(const std::string& target) {
        struct OutArgFunction {
            const char* name;
            std::vector<size_t> outArgs; // 0-based argument positions
        };
        static const OutArgFunction kFunctions[] = {
            {"DBMS_UTILITY.GET_PARAMETER_VALUE", {1, 2}},
        };
        size_t start = i_;
        std::vector<std::string> name = dotted();
        std::string full;
        for (size_t k = 0; k < name.size(); ++k)
            full += (k ? "." : "") + upperText(name[k]);
        const OutArgFunction* f = nullptr;
        for (const OutArgFunction& c : kFunctions)
            if (full == c.name)
                f = &c;
        if (!f || !symbol("(")) {
            i_ = start;
            return false;
        }
        ++i_;
        std::vector<std::string> args;
        for (;;) {
            if (i_ >= t_.size() || t_[i_].kind == TokKind::Symbol) {
                i_ = start;
                return false;
            }
            args.push_back(t_[i_].kind == TokKind::Bind ? bindRef(t_[i_].text) : tokenSql(t_[i_]));
            ++i_;
            if (symbol(",")) {
                ++i_;
                continue;
            }
            if (symbol(")") && symbol(";", 1))
                break;
            i_ = start;
            return false;
        }
        for (size_t k : f->outArgs)
            if (k >= args.size()) {
                i_ = start;
                return false;
            }
        i_ += 2;
        out_ += "SELECT * INTO " + target;
        for (size_t k : f->outArgs)
            out_ += ", " + args[k];
        out_ += " FROM " + lowerText(full) + "(";
        for (size_t k = 0; k < args.size(); ++k)
            out_ += (k ? ", " : "") + args[k];
        out_ += ");\n";
        return true;
    }

    std::string_view text_;
    std::vector<std::string>& binds_;
    std::vector<std::string> bindNames_; // every placeholder, lower case, without the colon
    std::vector<std::string> renamed_;   // locals renamed (lower case)
    std::vector<Token> t_;
    size_t i_ = 0;
    std::string out_;
    bool rowidAsText_ = false; // inside a DML statement
    bool autonomous_ = false;
    std::string owner_; // the owner that the first owner.package.member names
    // Engine packages are called through their entries (a call block, run
    // with the owner first on its search path); else through the package
    // schema (a stored procedure's or trigger's body).
    bool entries_ = false;
    bool inHandler_ = false;
    bool commitAllowed_ = false;          // a last COMMIT may end the block
    std::vector<std::string> objectVars_; // variables of an object type, lower case
    bool commitsAtEnd_ = false;
    bool rasterPackage_ = false;          // the block calls sdo_geor
    std::vector<std::string> exceptions_; // declared exceptions, upper case

  public:
    void callEntries() { entries_ = true; }
    void allowCommitAtEnd() { commitAllowed_ = true; }
    bool autonomous() const { return autonomous_; }
    bool commitsAtEnd() const { return commitsAtEnd_; }
    const std::string& owner() const { return owner_; }
};

} // namespace

bool compileBlock(std::string_view block, std::vector<std::string>& binds, std::string& body,
                  std::string& error) {
    bool autonomous = false;
    if (!compileBlock(block, binds, body, error, autonomous))
        return false;
    if (autonomous) {
        error = "no rule translates an autonomous block here in: " + std::string(block);
        return false;
    }
    return true;
}

bool compileBlock(std::string_view block, std::vector<std::string>& binds, std::string& body,
                  std::string& error, bool& autonomous, std::string* packageOwner,
                  bool* commitsAtEnd) {
    binds.clear();
    BlockCompiler c(block, binds);
    if (packageOwner)
        c.callEntries();
    if (commitsAtEnd)
        c.allowCommitAtEnd();
    bool ok = c.run(body, error);
    autonomous = c.autonomous();
    if (commitsAtEnd)
        *commitsAtEnd = ok && c.commitsAtEnd();
    if (packageOwner)
        *packageOwner = c.owner();
    return ok;
}

} // namespace sqlcompat
