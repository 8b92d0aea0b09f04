#include "FaultOraDriver.h"

#include <string>
#include <string_view>

#include "OraStmtCore.h"

namespace oradrv {

namespace {

struct FaultState {
    std::vector<FaultPlan> plans;
    std::vector<unsigned> matched; // calls counted by each plan with a text
    unsigned counts[6] = {0, 0, 0, 0, 0, 0};
    bool lost = false;
    OraError err;

    // After a lost connection every call fails with ORA-3114.
    void notConnected() { err = oraError(3114, "not connected to ORACLE"); }

    // True when this call (of a statement with this text) is to fail; err
    // holds the failure.
    bool hit(FaultKind k, std::string_view text = {}) {
        if (lost) {
            notConnected();
            return true;
        }
        unsigned n = ++counts[static_cast<int>(k)];
        matched.resize(plans.size(), 0);
        for (size_t i = 0; i < plans.size(); ++i) {
            const FaultPlan& p = plans[i];
            if (p.kind != k)
                continue;
            if (p.match && (text.find(p.match) == std::string_view::npos || ++matched[i] != p.nth))
                continue;
            if (p.match || p.nth == n) {
                err = oraError(p.code, "injected failure");
                for (int32_t c : {28, 1012, 1089, 1092, 3113, 3114, 12152})
                    if (p.code == c)
                        lost = true;
                return true;
            }
        }
        return false;
    }
};

// What a wrapper's calls share: a call that fails by plan reports the
// injected error; after a lost connection every call fails with it; any
// other call passes on the wrapped object's status and error.
class FaultPassing {
  protected:
    explicit FaultPassing(std::shared_ptr<FaultState> st) : st_(std::move(st)) {}
    int failed() {
        useOwn_ = true;
        return kError;
    }
    int pass(int st) {
        if (st_->lost) {
            useOwn_ = true;
            st_->notConnected();
            return kError;
        }
        useOwn_ = false;
        return st;
    }
    std::shared_ptr<FaultState> st_;
    bool useOwn_ = false;
};

class FaultStmt final : public OraStatement, private FaultPassing {
  public:
    FaultStmt(std::unique_ptr<OraStatement> in, std::shared_ptr<FaultState> st)
        : FaultPassing(std::move(st)), in_(std::move(in)) {}
    int prepare(std::string_view sql) override {
        sql_.assign(sql.data(), sql.size());
        return st_->hit(FaultKind::Prepare, sql_) ? failed() : pass(in_->prepare(sql));
    }
    int stmtType() const override { return in_->stmtType(); }
    int bindByPos(uint32_t pos, const BindSpec& s) override { return pass(in_->bindByPos(pos, s)); }
    int bindByName(std::string_view n, const BindSpec& s) override {
        return pass(in_->bindByName(n, s));
    }
    int bindObject(std::string_view n, OraNumberTable* t, int16_t* i) override {
        return pass(in_->bindObject(n, t, i));
    }
    int bindDynamic(std::string_view n, const DynamicBind& s) override {
        return pass(in_->bindDynamic(n, s));
    }
    int define(uint32_t pos, const DefineSpec& s) override { return pass(in_->define(pos, s)); }
    int defineObject(uint32_t pos, OraNumberTable* t, int16_t* i) override {
        return pass(in_->defineObject(pos, t, i));
    }
    int bindObjects(std::string_view n, const OraObjectType* t, void* const* o, const int16_t* i,
                    uint32_t c) override {
        return pass(in_->bindObjects(n, t, o, i, c));
    }
    int defineObjects(uint32_t pos, const OraObjectType* t, void* const* o, int16_t* i,
                      uint32_t c) override {
        return pass(in_->defineObjects(pos, t, o, i, c));
    }
    int execute(uint32_t iters, ExecMode mode) override {
        return st_->hit(FaultKind::Execute, sql_) ? failed() : pass(in_->execute(iters, mode));
    }
    int fetch(uint32_t rows) override {
        return st_->hit(FaultKind::Fetch, sql_) ? failed() : pass(in_->fetch(rows));
    }
    uint32_t rowCount() const override { return in_->rowCount(); }
    int columnCount(uint32_t& c) override { return pass(in_->columnCount(c)); }
    int describe(uint32_t pos, ColumnDesc& out) override { return pass(in_->describe(pos, out)); }
    int pieceInfo(PieceTarget& out) override { return pass(in_->pieceInfo(out)); }
    int setPiece(const PieceTarget& t, void* b, uint32_t* l, int16_t* i, uint16_t* r) override {
        return st_->hit(FaultKind::Piece, sql_) ? failed() : pass(in_->setPiece(t, b, l, i, r));
    }
    const OraError& error() const override { return useOwn_ ? st_->err : in_->error(); }
    const BindSpec* boundSpec(std::string_view n) const override { return in_->boundSpec(n); }

  private:
    std::unique_ptr<OraStatement> in_;
    std::string sql_; // the prepared text, for plans that match it
};

class FaultSession final : public OraSession, private FaultPassing {
  public:
    FaultSession(std::unique_ptr<OraSession> in, std::vector<FaultPlan> plans)
        : FaultPassing(std::make_shared<FaultState>()), in_(std::move(in)) {
        st_->plans = std::move(plans);
    }
    int open(const ConnectInfo& info) override { return pass(in_->open(info)); }
    void close() override { in_->close(); }
    int commit() override { return st_->hit(FaultKind::Commit) ? failed() : pass(in_->commit()); }
    int rollback() override { return pass(in_->rollback()); }
    std::unique_ptr<OraStatement> newStatement() override {
        return std::make_unique<FaultStmt>(in_->newStatement(), st_);
    }
    int describeTable(std::string_view o, std::string_view t,
                      std::vector<ColumnDesc>& out) override {
        return pass(in_->describeTable(o, t, out));
    }
    int lobWrite(OraLob& lob, uint64_t off, uint64_t& amount, const void* buf, uint64_t len,
                 Charset cs) override {
        return st_->hit(FaultKind::Lob) ? failed()
                                        : pass(in_->lobWrite(lob, off, amount, buf, len, cs));
    }
    int lobCopy(OraLob& dst, const OraLob& src, uint64_t amount, uint64_t dstOff,
                uint64_t srcOff) override {
        return st_->hit(FaultKind::Lob) ? failed()
                                        : pass(in_->lobCopy(dst, src, amount, dstOff, srcOff));
    }
    // The second session fails by no plan of this one.
    std::unique_ptr<OraSession> secondSession(uint32_t lockTimeoutMs) override {
        if (st_->lost) {
            st_->notConnected();
            failed();
            return nullptr;
        }
        auto other = in_->secondSession(lockTimeoutMs);
        pass(other ? kSuccess : kError);
        return other;
    }
    const OraError& error() const override { return useOwn_ ? st_->err : in_->error(); }

  private:
    std::unique_ptr<OraSession> in_;
};

} // namespace

std::unique_ptr<OraSession> makeFaultSession(std::unique_ptr<OraSession> inner,
                                             std::vector<FaultPlan> plans) {
    return std::make_unique<FaultSession>(std::move(inner), std::move(plans));
}

} // namespace oradrv
