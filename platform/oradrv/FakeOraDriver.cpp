#include "FakeOraDriver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>

#include "OraStmtCore.h"
#include "OraToPg.h"

namespace oradrv {

namespace {

// The statement corpus: with ORA_CORPUS_DIR set, every text a fake statement
// is prepared with goes once (by its corpus key) to <dir>/<program>.sql, in
// the corpus format (scripts/record-ora-corpus.sh gathers them). A text no
// rule translates is left out: its prepare fails with ORA-3001 already, which
// is what a test of that failure wants.
void recordForCorpus(std::string_view sql) {
    static std::mutex mu;
    static std::set<std::string> seen;
    const char* dir = std::getenv("ORA_CORPUS_DIR");
    if (!dir || !*dir)
        return;
    sqlcompat::Translation tr;
    std::string why;
    if (!sqlcompat::translateOracle(sql, tr, why))
        return;
    std::string key = sqlcompat::corpusKey(sql);
    {
        std::lock_guard<std::mutex> lock(mu);
        if (!seen.insert(key).second)
            return;
    }
    std::string text(sql);
    // A line holding only "/" would end the entry early.
    for (size_t at = 0; (at = text.find("\n/\n", at)) != std::string::npos;)
        text.replace(at, 3, "\n /\n");
    std::string entry =
        "#k " + key + "\n" + text + (text.empty() || text.back() != '\n' ? "\n" : "") + "/\n";
    char exe[256] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string prog = n > 0 ? std::string(exe, static_cast<size_t>(n)) : "program";
    prog = prog.substr(prog.find_last_of('/') + 1);
    std::string path = std::string(dir) + "/" + prog + ".sql";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // One write per entry, so that entries of parallel programs do not mix.
    ssize_t w = ::write(fd, entry.data(), entry.size());
    (void)w;
    ::close(fd);
}

class FakeStmt final : public StmtCore {
  public:
    FakeStmt(FakeOraSession& s, bool utf16) : StmtCore(utf16), session_(s) {}
    int prepare(std::string_view sql) override {
        recordForCorpus(sql);
        return StmtCore::prepare(sql);
    }
    using OraStatement::prepare;

  protected:
    int run(const std::vector<std::vector<Param>>& params, ExecMode mode, ResultSet& rs) override {
        if (!session_.isOpen())
            return fail(3114, "not connected to ORACLE");
        FakeCall call;
        call.sql = oracleSql_;
        for (const auto& row : params) {
            std::vector<std::string> vals;
            for (const Param& p : row)
                vals.push_back(p.null ? "<null>" : p.data);
            call.binds.push_back(std::move(vals));
        }
        session_.record(std::move(call));
        const FakeRule* rule = session_.match(oracleSql_);
        if (!rule)
            return kSuccess;
        if (rule->oraError)
            return fail(rule->oraError, "scripted failure");
        fill(*rule, rs);
        rs.affected = rule->rowCount * static_cast<uint32_t>(params.size());
        if (mode == ExecMode::CommitOnSuccess)
            session_.commit();
        return kSuccess;
    }
    int describeOnly(ResultSet& rs) override {
        const FakeRule* rule = session_.match(oracleSql_);
        if (rule && rule->oraError)
            return fail(rule->oraError, "scripted failure");
        if (rule)
            fill(*rule, rs);
        rs.rows.clear();
        return kSuccess;
    }

  private:
    static void fill(const FakeRule& rule, ResultSet& rs) {
        for (const std::string& c : rule.columns) {
            ColumnDesc d;
            d.name = c;
            d.type = 1;
            d.size = 4000;
            rs.cols.push_back(d);
            rs.kinds.push_back(ColKind::Text);
        }
        for (const auto& row : rule.rows) {
            std::vector<Cell> cells;
            for (const auto& v : row) {
                Cell c;
                c.null = !v.has_value();
                if (v)
                    c.data = *v;
                cells.push_back(std::move(c));
            }
            rs.rows.push_back(std::move(cells));
        }
    }
    FakeOraSession& session_;
};

} // namespace

int FakeOraSession::open(const ConnectInfo&) {
    open_ = true;
    return kSuccess;
}

int FakeOraSession::commit() {
    ++commits_;
    return kSuccess;
}

int FakeOraSession::rollback() {
    ++rollbacks_;
    return kSuccess;
}

std::unique_ptr<OraStatement> FakeOraSession::newStatement() {
    return std::make_unique<FakeStmt>(*this, utf16_);
}

int FakeOraSession::describeTable(std::string_view owner, std::string_view table,
                                  std::vector<ColumnDesc>& out) {
    out.clear();
    err_ = oraError(4043,
                    "object " + std::string(owner) + "." + std::string(table) + " does not exist");
    return kError;
}

int FakeOraSession::lobWrite(OraLob& lob, uint64_t offset, uint64_t& amount, const void* buf,
                             uint64_t bufLen, Charset charset) {
    if (!open_) {
        err_ = oraError(3114, "not connected to ORACLE");
        return kError;
    }
    return lobApplyWrite(lob, offset, amount, buf, bufLen, charset, utf16_, err_);
}

int FakeOraSession::lobCopy(OraLob& dst, const OraLob& src, uint64_t amount, uint64_t dstOffset,
                            uint64_t srcOffset) {
    if (!open_) {
        err_ = oraError(3114, "not connected to ORACLE");
        return kError;
    }
    return lobApplyCopy(dst, src, amount, dstOffset, srcOffset, err_);
}

std::unique_ptr<OraSession> FakeOraSession::secondSession(uint32_t) {
    if (!open_) {
        err_ = oraError(3114, "not connected to ORACLE");
        return nullptr;
    }
    auto other = std::make_unique<FakeOraSession>(utf16_);
    other->rules_ = rules_;
    other->parent_ = this;
    other->open_ = true;
    return other;
}

const FakeRule* FakeOraSession::match(const std::string& sql) const {
    for (const FakeRule& r : rules_)
        if (sql.find(r.contains) != std::string::npos)
            return &r;
    return nullptr;
}

} // namespace oradrv
