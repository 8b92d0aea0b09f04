#pragma once

// The scripted fake session: statements run against a script of rules (a
// piece of Oracle text -> rows, a row count or an Oracle error) and every
// text with its bound values is recorded. Translation, binds, defines,
// conversions, fetch blocks and pieces are the real driver's.

#include <optional>
#include <string>
#include <vector>

#include "OraDriver.h"

namespace oradrv {

struct FakeRule {
    std::string contains{}; // the first rule whose text occurs in the statement answers
    int32_t oraError = 0;   // fail with this Oracle number
    std::vector<std::string> columns{};
    std::vector<std::vector<std::optional<std::string>>> rows{}; // text (or raw bytes) values
    uint32_t rowCount = 0; // rows touched per iteration of DML
};

struct FakeCall {
    std::string sql; // the Oracle text
    // Bound values of each iteration, as text ("<null>" for NULL).
    std::vector<std::vector<std::string>> binds;
};

class FakeOraSession final : public OraSession {
  public:
    explicit FakeOraSession(bool utf16Text = false) : utf16_(utf16Text) {}
    void expect(FakeRule rule) { rules_.push_back(std::move(rule)); }
    const std::vector<FakeCall>& calls() const { return calls_; }
    unsigned commits() const { return commits_; }
    unsigned rollbacks() const { return rollbacks_; }

    int open(const ConnectInfo& info) override;
    void close() override { open_ = false; }
    int commit() override;
    int rollback() override;
    std::unique_ptr<OraStatement> newStatement() override;
    int describeTable(std::string_view owner, std::string_view table,
                      std::vector<ColumnDesc>& out) override;
    // LOB values change in the locator only; the fake has no rows.
    int lobWrite(OraLob& lob, uint64_t offset, uint64_t& amount, const void* buf, uint64_t bufLen,
                 Charset charset) override;
    int lobCopy(OraLob& dst, const OraLob& src, uint64_t amount, uint64_t dstOffset,
                uint64_t srcOffset) override;
    // A second fake with the same script; its calls are recorded here too.
    std::unique_ptr<OraSession> secondSession(uint32_t lockTimeoutMs) override;
    const OraError& error() const override { return err_; }

    // For the fake's statements.
    const FakeRule* match(const std::string& sql) const;
    void record(FakeCall call) {
        if (parent_)
            parent_->record(call);
        calls_.push_back(std::move(call));
    }
    bool isOpen() const { return open_; }
    const std::string& corpusDir() const { return corpusDir_; }

  private:
    std::string corpusDir_; // read when the session opened
    bool utf16_;
    bool open_ = false;
    FakeOraSession* parent_ = nullptr; // of a second session; outlives it
    std::vector<FakeRule> rules_;
    std::vector<FakeCall> calls_;
    unsigned commits_ = 0, rollbacks_ = 0;
    OraError err_;
};

} // namespace oradrv
