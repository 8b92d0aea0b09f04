#include "FakeOraDriver.h"

#include "CorpusRecord.h"
#include "OraStmtCore.h"

namespace oradrv {

namespace {

class FakeStmt final : public StmtCore {
  public:
    FakeStmt(FakeOraSession& s, bool utf16) : StmtCore(utf16, s.corpusDir()), session_(s) {}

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
    corpusDir_ = corpusDirectory();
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
    other->corpusDir_ = corpusDir_; // opened with this one
    return other;
}

const FakeRule* FakeOraSession::match(const std::string& sql) const {
    for (const FakeRule& r : rules_)
        if (sql.find(r.contains) != std::string::npos)
            return &r;
    return nullptr;
}

} // namespace oradrv
