#pragma once

// What every driver's statement shares: the translation of the text, the
// bind and define tables, the conversion of external types to and from
// values, the result kept client-side and handed out in blocks, and the
// piecewise transfer. An implementation supplies run() and describeOnly().

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OraDriver.h"
#include "OraToPg.h"

namespace oradrv {

// How a value travels to PostgreSQL (and the parameter type it is given).
enum class ParamKind { Text, Int, Numeric, Float, Timestamp, Bytes, NumArray, TextArray, Object };

struct Param {
    bool null = true;
    ParamKind kind = ParamKind::Text;
    std::string data; // text form, or raw bytes for Bytes
    // An Object's PostgreSQL type (a named type of OraObjects.h).
    const char* pgType = nullptr;
    // An Int read from an integer bind: its value, which data spells (a
    // driver sends it without reading the text again). A driver that asks
    // for integers as values alone (StmtCore::integersAsValues) finds data
    // empty: paramText spells it.
    bool whole = false;
    int64_t wholeValue = 0;
};

// The text form of a parameter's value (data, or an integer's digits).
std::string paramText(const Param& p);

// How a result column's values are read.
enum class ColKind { Text, Number, Date, Bytes, NumArray };

struct Cell {
    bool null = true;
    std::string data; // UTF-8 text, or raw bytes for Bytes
};

// Rows kept where the driver received them, each cell converted when it is
// asked for (a fetch reads only the rows it hands out).
class RowSource {
  public:
    virtual ~RowSource() = default;
    virtual size_t size() const = 0;
    // The cell at row r, column c, into out (whose buffer is reused).
    virtual void cell(size_t r, size_t c, Cell& out) const = 0;
    // The cells of row r in columns cols[0..n) (n at most 64) that the
    // source holds as whole numbers (not null), cell k into out[k]: bit k of
    // the answer is set for each one read so; the others are read as text.
    virtual uint64_t integers(size_t, const uint32_t*, size_t, int64_t*) const { return 0; }
    // The cell at row r, column c as raw bytes where the source holds them
    // (not null, not empty): a view into the source, valid while it lives;
    // false otherwise (the cell is then read through cell()).
    virtual bool bytes(size_t, size_t, const char*&, size_t&) const { return false; }
    // The cell at row r, column c as a text without a cell's copy, read in
    // one call for a character define: where the source holds it as a row
    // id (not null), its text, "(block,item)", written into rowId
    // (kRowIdTextMax bytes) and viewed there, plain ASCII (ascii set); where
    // it holds the text cell() gives as it is (not null, not empty), a view
    // into the source, valid while it lives (ascii cleared); false otherwise
    // (the cell is then read through cell()).
    virtual bool text(size_t, size_t, char*, const char*&, size_t&, bool&) const { return false; }
};

// The room a row id's text takes at most: "(4294967295,65535)".
constexpr size_t kRowIdTextMax = 24;

struct ResultSet {
    std::vector<ColumnDesc> cols;
    std::vector<ColKind> kinds;
    // The rows: held here, or in the driver's source when it has one.
    std::vector<std::vector<Cell>> rows;
    std::shared_ptr<const RowSource> source;
    size_t rowTotal() const { return source ? source->size() : rows.size(); }
    // The cells row r has (a scripted row may have fewer than the columns).
    size_t rowWidth(size_t r) const { return source ? cols.size() : rows[r].size(); }
    // Row r's cell c: a reference into rows, or scratch filled from the source.
    const Cell& at(size_t r, size_t c, Cell& scratch) const {
        if (!source)
            return rows[r][c];
        source->cell(r, c, scratch);
        return scratch;
    }
    uint32_t affected = 0; // DML rows, summed over the iterations that ran
    bool isQuery = false;
    // Where each column's values come from: the table's oid and the column
    // number (0 for an expression); parallel to cols when known.
    std::vector<uint32_t> originTable;
    std::vector<int16_t> originColumn;
    // The ctid of each row, when the statement was asked for them.
    std::vector<std::string> rowIds;
    // Rows returned by each iteration of DML (RETURNING), in order.
    std::vector<uint32_t> rowsPerIter;
    // The kept description cols, kinds and the origins were copied from
    // (its serial, which no other description shares), 0 for none.
    uint64_t describedAs = 0;
};

// The name of the extra result column that carries a row's ctid for LOB
// locators.
constexpr const char* kRowIdColumn = "oradrv_rowid";

// A LOB write or copy applied to the locator's value (no storage).
int lobApplyWrite(OraLob& lob, uint64_t offset, uint64_t& amount, const void* buf, uint64_t bufLen,
                  Charset charset, bool utf16Session, OraError& err);
int lobApplyCopy(OraLob& dst, const OraLob& src, uint64_t amount, uint64_t dstOffset,
                 uint64_t srcOffset, OraError& err);

// Oracle NUMBER bytes (no length byte) <-> decimal text. Encoding fails
// (false) on text that is not a number or out of NUMBER's range.
bool numberFromText(std::string_view text, uint8_t out[21], size_t& len);
std::string numberToText(const uint8_t* bytes, size_t len);

OraError oraError(int32_t code, std::string_view message);

// The encoding a character-set id names (0 the session's): false for an id
// the driver does not know.
bool charsetOfId(uint16_t id, Charset& out);

// The elements of a one-dimensional array in PostgreSQL's text form.
std::vector<Cell> arrayElements(const std::string& text);

struct KeptTranslation;

class StmtCore : public OraStatement {
  public:
    // corpusDir: the statement corpus's directory as the session read it
    // when it opened (CorpusRecord.h; empty: none).
    StmtCore(bool utf16Default, std::string corpusDir)
        : utf16Default_(utf16Default), corpusDir_(std::move(corpusDir)) {}
    int prepare(std::string_view oracleSql) override;
    using OraStatement::prepare;
    int stmtType() const override { return tr_.stmtType; }
    int bindByPos(uint32_t pos, const BindSpec& spec) override;
    int bindByName(std::string_view name, const BindSpec& spec) override;
    int bindObject(std::string_view name, OraNumberTable* table, int16_t* ind) override;
    int bindDynamic(std::string_view name, const DynamicBind& spec) override;
    int define(uint32_t pos, const DefineSpec& spec) override;
    int defineObject(uint32_t pos, OraNumberTable* table, int16_t* ind) override;
    int bindObjects(std::string_view name, const OraObjectType* type, void* const* objects,
                    const int16_t* inds, uint32_t count) override;
    int defineObjects(uint32_t pos, const OraObjectType* type, void* const* objects, int16_t* inds,
                      uint32_t count) override;
    int execute(uint32_t iters, ExecMode mode) override;
    int fetch(uint32_t rows) override;
    uint32_t rowCount() const override { return rowCount_; }
    int columnCount(uint32_t& count) override;
    int describe(uint32_t pos, ColumnDesc& out) override;
    int pieceInfo(PieceTarget& out) override;
    int setPiece(const PieceTarget& target, void* buf, uint32_t* len, int16_t* ind,
                 uint16_t* rcode) override;
    const OraError& error() const override { return err_; }
    const BindSpec* boundSpec(std::string_view name) const override;

  protected:
    // Runs the translated statement once per parameter row (one row for a
    // query or a block). On failure sets err_, leaves in rs.affected the rows
    // of the iterations that succeeded, and returns kError.
    virtual int run(const std::vector<std::vector<Param>>& params, ExecMode mode,
                    ResultSet& rs) = 0;
    virtual int describeOnly(ResultSet& rs) = 0;
    // Whether run() takes the values of integer binds as numbers alone
    // (Param::wholeValue, data left empty; paramText spells them).
    virtual bool integersAsValues() const { return false; }
    int fail(int32_t code, std::string_view message);
    // No error, the text's storage kept for the next.
    void clearError() {
        err_.code = 0;
        err_.text.clear();
    }
    // The 1-based position of the placeholder ":name" or "name" (any case),
    // 0 when the statement has none.
    uint32_t bindPosition(std::string_view name) const;
    // The kind a NULL bound to placeholder i (0-based) travels as; false
    // when none is bound to it, or an object or a collection.
    bool boundNullKind(size_t i, ParamKind& kind) const;
    // Whether anything is bound to placeholder i (0-based).
    bool isBound(size_t i) const { return i < binds_.size() && binds_[i].bound; }
    // Gives rs the columns of an earlier result of this statement (cols,
    // kinds and origins) when they were copied from the kept description of
    // this serial: a run described as before takes them instead of copying
    // the description again. False when there are none such.
    bool takeSpareColumns(ResultSet& rs, uint64_t serial);

    bool utf16Default_;
    std::string corpusDir_;
    bool prepared_ = false;
    // A define by LOB locator wants each row's ctid (see kRowIdColumn).
    bool wantRowIds_ = false;
    std::string oracleSql_;
    sqlcompat::Translation tr_;
    // Counted up at each prepare: what was found for one text prepared
    // holds while this is the same.
    uint64_t preparedSerial_ = 0;
    // The translation as kept for the text (KeptTranslations.h), with the
    // placeholders' positions.
    std::shared_ptr<const KeptTranslation> kept_;
    OraError err_;

  private:
    struct BindSlot {
        BindSpec spec;
        bool bound = false;
        OraNumberTable* table = nullptr;
        int16_t* tableInd = nullptr;
        std::string pieces; // gathered piecewise value
        bool piecesDone = false;
        bool piecesNull = false;
        bool dynamic = false;
        DynamicBind dyn;
        // Objects of the geometry family, one per iteration.
        const OraObjectType* objType = nullptr;
        void* const* objs = nullptr;
        const int16_t* objInds = nullptr;
        uint32_t objCount = 0;
    };
    struct DefineSlot {
        DefineSpec spec;
        bool defined = false;
        OraNumberTable* table = nullptr;
        int16_t* tableInd = nullptr;
        void* pieceBuf = nullptr;
        uint32_t* pieceLen = nullptr;
        int16_t* pieceInd = nullptr;
        uint16_t* pieceRcode = nullptr;
        // Objects of the geometry family, one per fetched row.
        const OraObjectType* objType = nullptr;
        void* const* objs = nullptr;
        int16_t* objInds = nullptr;
        uint32_t objCount = 0;
    };
    // A bind's value of element elem into p; an integer's text only when
    // spell is set (see Param::whole).
    bool readParam(const BindSlot& b, uint32_t elem, Param& p, bool spell = true);
    // The same for an integer bind of a plain value (no object, callback,
    // locator or piece; 1, 2, 4 or 8 bytes), which cannot fail: false,
    // with p untouched, for any other bind.
    bool readIntegerParam(const BindSlot& b, uint32_t elem, Param& p, bool spell);
    int writeDefine(uint32_t col, const Cell& c, uint32_t row);
    // A value's text (size bytes at data; known to be plain ASCII when
    // `ascii`) into character define s at fetch row `row`: 0, or 1406 when
    // truncated.
    int writeTextDefine(const DefineSpec& s, const char* data, size_t size, uint32_t row,
                        bool ascii = false);
    // Whether define `col` takes a row id's text as writeTextDefine writes
    // it (a character define of a value, no object, table or locator).
    bool textTarget(uint32_t col) const;
    bool readObjectParam(const BindSlot& b, uint32_t elem, Param& p);
    int writeObjectDefine(DefineSlot& d, const Cell& c, uint32_t col, uint32_t row);
    static bool defineNeedsRowId(const DefineSlot& d);
    static void returnLocator(const ResultSet& rs, const std::string& target, size_t r,
                              const Cell& cell, bool character, OraLob& lob);
    // An integer define (1, 2, 4 or 8 bytes, signed or not) as a fetch
    // writes a whole number into it: the range it holds.
    // Where row 0's value, indicator, lengths and code of a define go (null:
    // not asked for), and the bytes from one row to the next, as at() and
    // valueAt() step them.
    struct DefineArrays {
        char* value = nullptr;
        char *ind = nullptr, *rlen = nullptr, *rlen4 = nullptr, *rcode = nullptr;
        size_t valueStep = 0, indStep = 0, rlenStep = 0, rlen4Step = 0, rcodeStep = 0;
    };
    static DefineArrays arraysOf(const DefineSpec& s);
    struct IntTarget : DefineArrays {
        int64_t lo = 0, hi = 0;
        int32_t size = 0;
        // 1, 2, 4 or 8 when the define asks for its value and indicator
        // alone (no lengths, no code), the value of that size: written by
        // one road without a test for each; 0 otherwise.
        int32_t valueAndIndicator = 0;
    };
    // Define `col` as such a target; false when it is not an integer define
    // a whole number is written into as it is.
    bool integerTarget(uint32_t col, IntTarget& t) const;
    // A character define (see textTarget) as a fetch writes a text into it:
    // its form and room, found once with the define, as writeTextDefine
    // works them out for each value.
    struct TextTarget : DefineArrays {
        bool on = false; // a character define taking the source's texts
        bool u16 = false;
        uint16_t type = 0;
        size_t textAt = 0; // where the text starts in the value: 2 for a VCS, else 0
        size_t cap = 0;    // the value's bytes
        size_t room = 0;   // the bytes the text may take, whole units
        size_t unit = 1;   // a character's bytes, 2 in UTF-16
    };
    TextTarget textTargetOf(uint32_t col) const;
    // A text of plain ASCII (known so when `ascii`, else looked at) or any
    // text into a define that is not UTF-16, written into target t at fetch
    // row `row` as writeTextDefine writes it: 0, 1406 when truncated, or -1
    // (nothing written) for other text into a UTF-16 define.
    static int putText(const TextTarget& t, const char* data, size_t size, uint32_t row,
                       bool ascii);
    // A binary define of row r filled straight from the source's bytes,
    // when it holds them: the define's answer, or -1 when not written.
    int writeBytesDefine(uint32_t col, size_t r, uint32_t row);
    void writeBackBinds();
    void writeBackRow(size_t row);
    int fetchRows(uint32_t rows);
    int writeLocator(const DefineSpec& s, const Cell& c, uint32_t col, uint32_t row);
    int feedDynamicOuts(const ResultSet& rs);

    std::vector<BindSlot> binds_;
    std::vector<DefineSlot> defines_;
    std::vector<std::vector<Param>> params_; // the values of a single run
    // The columns of the result before the current one (see
    // takeSpareColumns), kept for the next run.
    struct SpareColumns {
        std::vector<ColumnDesc> cols;
        std::vector<ColKind> kinds;
        std::vector<uint32_t> originTable;
        std::vector<int16_t> originColumn;
        uint64_t describedAs = 0;
    } spare_;
    void keepSpareColumns(ResultSet& old);
    std::vector<uint32_t> spareIters_; // the storage of a result's rows per iteration
    ResultSet rs_;
    bool haveResult_ = false;
    bool described_ = false;
    bool describedOnly_ = false; // by a describe-only execute, nothing run since
    size_t cursor_ = 0;
    size_t curRow_ = 0; // the result row being written to the defines
    uint32_t rowCount_ = 0;
    // Piecewise state.
    bool pieceWaiting_ = false;
    PieceTarget pending_;
    size_t pieceOffset_ = 0; // bytes of the current dynamic value handed out
    std::string pieceText_;  // the current dynamic value's copy (text in UTF-16)
    // The current dynamic value handed out in chunks: its bytes (in the
    // source or in pieceText_), read at its first chunk.
    const char* pieceData_ = nullptr;
    size_t pieceSize_ = 0;
    bool pieceNull_ = false;
    bool inPieceRow_ = false;
    Cell scratch_; // a cell read from a row source
    // The integer defines of a fetch, in column order, and the whole
    // numbers the source gave for the row being written.
    std::vector<uint32_t> intCols_;
    std::vector<IntTarget> intTargets_;
    std::vector<int64_t> intVals_;
    // The character defines of a fetch, by column (on: see textTarget):
    // their row ids and texts are written from the source's text in place.
    std::vector<TextTarget> textTargets_;
    // Each define's road in a fetch, by column, found with the targets: no
    // define, a dynamic one, the next of intTargets_, a character define of
    // textTargets_, or the general road.
    enum class Road : uint8_t { NoDefine, Dynamic, Integer, Text, General };
    std::vector<Road> roads_;
    // The defines' serial, counted up whenever one is made, replaced or
    // dropped (or lent for a value written back): intCols_, intTargets_,
    // textTargets_, roads_ and needsRowIds_ hold for the defines of targetsFor_ (and
    // a result of targetsCols_ columns, from a source or not), and are
    // found again for any other.
    uint64_t definesSerial_ = 1;
    uint64_t targetsFor_ = 0, rowIdsFor_ = 0;
    size_t targetsCols_ = 0;
    bool targetsSourced_ = false;
    bool needsRowIds_ = false;
    void definesChanged() { ++definesSerial_; }
};

} // namespace oradrv
