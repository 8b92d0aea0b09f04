// Obsolete storage parameters: older keywords described storage with one
// parameter per physical attribute (tablespace, extent sizes, block
// settings). They are composed here into the clause texts of the current
// parameters that replace them, unless the keyword sets those itself.
#include <cstdio>
#include <new>
#include <string>

#include "dblayer_config.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace dbtobs {

// Reads the value slots of one keyword's parameter set.
class Obsolete {
  public:
    // The pointer is borrowed: the object reads through it and frees nothing, so info must outlive
    // it.
    explicit Obsolete(DBTUNE_KEYWORD_INFO* info) : info_(info) {}

    // Two lookups: param_index turns a parameter id into a position in params. The id is used
    // unchecked, so it must be a valid index of param_index.
    const DBTUNE_PARAM_ENTRY& entry(int32_t id) const {
        return info_->params[info_->param_index[id]];
    }
    // Tests the value slot alone. A parameter that has just a default counts as not given and adds
    // nothing to a clause.
    bool given(int32_t id) const { return entry(id).value_set != 0; }
    std::u16string text(int32_t id) const {
        const WCHAR* s = entry(id).value_str;
        return s != nullptr ? std::u16string(s) : std::u16string();
    }
    // The value truncated toward zero.
    long number(int32_t id) const { return static_cast<long>(entry(id).value_num); }

    // " <words> %U" with a text parameter, when given.
    void addText(std::u16string& piece, const char* words, int32_t id) const {
        // Adding nothing, not even the words, keeps an unset clause empty, which S_migrate_param
        // relies on when it sums the lengths.
        if (!given(id))
            return;
        piece += widen(words);
        piece += text(id);
    }
    // " <words> %d" with a number parameter, when given.
    void addNumber(std::u16string& piece, const char* words, int32_t id) const {
        if (!given(id))
            return;
        // A 64-bit long needs at most 20 characters and the terminator, so 32 bytes hold any
        // result.
        char digits[32];
        std::snprintf(digits, sizeof digits, "%ld", number(id));
        piece += widen(words);
        piece += widen(digits);
    }

    std::u16string tablespace(int32_t id) const {
        std::u16string p;
        addText(p, " TABLESPACE ", id);
        return p;
    }
    // With PCTFREE 10 and INITRANS 4 given and the other two unset, the result is " PCTFREE 10
    // INITRANS 4".
    std::u16string tableParameters(int32_t pctfree, int32_t pctused, int32_t initrans,
                                   int32_t maxtrans) const {
        std::u16string p;
        addNumber(p, " PCTFREE ", pctfree);
        addNumber(p, " PCTUSED ", pctused);
        addNumber(p, " INITRANS ", initrans);
        addNumber(p, " MAXTRANS ", maxtrans);
        return p;
    }
    // There is no PCTUSED here because Oracle does not accept that attribute for an index.
    std::u16string indexParameters(int32_t pctfree, int32_t initrans, int32_t maxtrans) const {
        std::u16string p;
        addNumber(p, " PCTFREE ", pctfree);
        addNumber(p, " INITRANS ", initrans);
        addNumber(p, " MAXTRANS ", maxtrans);
        return p;
    }
    // The STORAGE clause: opened when the initial or next extent or the
    // maximum extents are given, or the minimum extents or the increase
    // with a value above -1; empty otherwise.
    std::u16string storage(int32_t init, int32_t next, int32_t minx, int32_t maxx,
                           int32_t pcti) const {
        // A value of -1 for the minimum extents or the increase does not open the clause by
        // itself, while 0 does. The other three open it by being given, whatever their value.
        bool open = given(init) || given(next) || given(maxx) ||
                    (given(minx) && number(minx) > -1) || (given(pcti) && number(pcti) > -1);
        if (!open)
            return std::u16string();
        // The free lists are written whenever the clause opens. With just an initial extent of 64K
        // the result is " STORAGE (FREELISTS 4  INITIAL 64K )".
        std::u16string p = widen(" STORAGE (FREELISTS 4 ");
        // Initial, next and maximum extents are read as text, so a size suffix or a word such as
        // UNLIMITED passes through unchanged; the other two are numbers.
        if (given(init))
            p += widen(" INITIAL ") + text(init) + u" ";
        if (given(next))
            p += widen(" NEXT ") + text(next) + u" ";
        addNumber(p, " MINEXTENTS ", minx);
        addText(p, " MAXEXTENTS ", maxx);
        addNumber(p, " PCTINCREASE ", pcti);
        p += u")";
        return p;
    }
    // The Oracle Spatial piece: " name = value," settings, the final comma
    // removed, written as " %U ".
    std::u16string spatial() const {
        std::u16string p;
        if (given(DBTUNE_SDO_TABLESPACE))
            p += widen(" TABLESPACE = ") + text(DBTUNE_SDO_TABLESPACE) + u",";
        const struct {
            const char* words;
            int32_t id;
        } numbers[] = {
            {" INITIAL = ", DBTUNE_SDO_INITIAL},
            {" NEXT = ", DBTUNE_SDO_NEXT},
            {" MINEXTENTS = ", DBTUNE_SDO_MINEXTENTS},
            {" MAXEXTENTS = ", DBTUNE_SDO_MAXEXTENTS},
            {" PCTINCREASE = ", DBTUNE_SDO_PCTINCREASE},
            {" BTREE_INITIAL = ", DBTUNE_SDO_BTREE_INITIAL},
            {" BTREE_NEXT = ", DBTUNE_SDO_BTREE_NEXT},
            {" BTREE_PCTINCREASE = ", DBTUNE_SDO_BTREE_PCTINCREASE},
        };
        // With tablespace T and an initial extent of 10, p becomes " TABLESPACE = T, INITIAL =
        // 10," before the last comma goes.
        for (const auto& n : numbers)
            if (given(n.id)) {
                // addNumber repeats the test for a given value; the outer test is there for the
                // comma, which must not follow a skipped setting.
                addNumber(p, n.words, n.id);
                p += u",";
            }
        // Returns before pop_back, which is undefined on an empty string. The empty piece then
        // makes S_migrate_param leave the target alone.
        if (p.empty())
            return p;
        p.pop_back();
        return u" " + p + u" ";
    }

    // Widens byte by byte, which is right for the ASCII literals and digits passed here. The cast
    // through unsigned char stops a byte above 127 from being sign-extended.
    static std::u16string widen(const char* s) {
        std::u16string out;
        for (; *s != 0; ++s)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
        return out;
    }

  private:
    DBTUNE_KEYWORD_INFO* info_;
};

// Stores the composed text into a target (S_migrate_param): the value slot
// unless the keyword sets the target itself, and the default slot unless a
// row, file or request set it.
int S_migrate_param(DBTUNE_KEYWORD_INFO* info, int32_t target, const std::u16string* pieces,
                    int count) {
    DBTUNE_PARAM_ENTRY& e = info->params[info->param_index[target]];
    // Measured before separators are added, so 0 means that no piece has text and the target keeps
    // what it had.
    size_t length = 0;
    for (int i = 0; i < count; ++i)
        length += pieces[i].size();
    if (e.kind != DBTUNE_KIND_TEXT || length == 0)
        return 0;
    std::u16string text;
    // Separators are added around empty pieces too: " TABLESPACE T" followed by two empty pieces
    // ends in two spaces, which SQL ignores.
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += u" ";
        text += pieces[i];
    }
    if (count == 1)
        text += u" ";
    // Makes a separate copy per slot, since the slots are freed one by one. basic_string::copy
    // writes no terminator; the extra zeroed unit from ZES_calloc supplies it.
    auto copy = [&text]() {
        WCHAR* out = static_cast<WCHAR*>(ZES_calloc(text.size() + 1, sizeof(WCHAR)));
        if (out != nullptr)
            text.copy(out, text.size());
        return out;
    };
    if (e.value_set == 0) {
        WCHAR* v = copy();
        if (v == nullptr)
            return ZE_OUT_OF_SVMEM;
        // The old string is released after the new one has been allocated, so running out of
        // memory leaves the slot as it was.
        ZES_free(e.value_str);
        e.value_str = v;
        e.value_set = 1;
    }
    // Decided apart from the value slot: a target the keyword sets itself can still receive the
    // composed text as its default. If memory runs out here, a value stored above stays.
    if (e.default_set == 0) {
        WCHAR* d = copy();
        if (d == nullptr)
            return ZE_OUT_OF_SVMEM;
        ZES_free(e.default_str);
        e.default_str = d;
        e.default_set = 1;
    }
    return 0;
}

// Composes the pieces from the value slots first and stores them afterwards, so no store can
// change the input of a later piece.
int convertObsolete(DBTUNE_KEYWORD_INFO* info) {
    Obsolete o(info);
    // One tablespace setting serves the indexes of all the tables below.
    const std::u16string indexTs = o.tablespace(DBTUNE_I_TBLSP);

    // The feature table F.
    const std::u16string fTable[3] = {
        o.tablespace(DBTUNE_F_TBLSP),
        o.tableParameters(DBTUNE_F_PCTFRE, DBTUNE_F_PCTUSD, DBTUNE_F_ITRANS, DBTUNE_F_MAXTRS),
        o.storage(DBTUNE_F_INIT, DBTUNE_F_NEXT, DBTUNE_F_MINX, DBTUNE_F_MAXX, DBTUNE_F_PCTI)};
    // The index has its own free percentage and initial and next extents; transaction slots,
    // extent limits and increase come from the table's settings.
    const std::u16string fIndex[3] = {
        indexTs, o.indexParameters(DBTUNE_F_IX1_PCTFRE, DBTUNE_F_ITRANS, DBTUNE_F_MAXTRS),
        o.storage(DBTUNE_F_IX1_INIT, DBTUNE_F_IX1_NEXT, DBTUNE_F_MINX, DBTUNE_F_MAXX,
                  DBTUNE_F_PCTI)};
    // The old attribute table A, which became the business table B.
    const std::u16string aTable[3] = {
        o.tablespace(DBTUNE_A_TBLSP),
        o.tableParameters(DBTUNE_A_PCTFRE, DBTUNE_A_PCTUSD, DBTUNE_A_ITRANS, DBTUNE_A_MAXTRS),
        o.storage(DBTUNE_A_INIT, DBTUNE_A_NEXT, DBTUNE_A_MINX, DBTUNE_A_MAXX, DBTUNE_A_PCTI)};
    // Unlike the feature index, this one takes its free percentage from the table's own parameter.
    const std::u16string aIndex[3] = {
        indexTs, o.indexParameters(DBTUNE_A_PCTFRE, DBTUNE_A_ITRANS, DBTUNE_A_MAXTRS),
        o.storage(DBTUNE_A_IX1_INIT, DBTUNE_A_IX1_NEXT, DBTUNE_A_MINX, DBTUNE_A_MAXX,
                  DBTUNE_A_PCTI)};
    // The spatial-index table S and its two indexes.
    const std::u16string sTable[3] = {
        o.tablespace(DBTUNE_S_TBLSP),
        o.tableParameters(DBTUNE_S_PCTFRE, DBTUNE_S_PCTUSD, DBTUNE_S_ITRANS, DBTUNE_S_MAXTRS),
        o.storage(DBTUNE_S_INIT, DBTUNE_S_NEXT, DBTUNE_S_MINX, DBTUNE_S_MAXX, DBTUNE_S_PCTI)};
    const std::u16string sIndexParams =
        o.indexParameters(DBTUNE_S_PCTFRE, DBTUNE_S_ITRANS, DBTUNE_S_MAXTRS);
    // The two spatial-index texts differ only in their initial and next extents.
    const std::u16string sIndex1[3] = {indexTs, sIndexParams,
                                       o.storage(DBTUNE_S_IX1_INIT, DBTUNE_S_IX1_NEXT,
                                                 DBTUNE_S_MINX, DBTUNE_S_MAXX, DBTUNE_S_PCTI)};
    const std::u16string sIndex2[3] = {indexTs, sIndexParams,
                                       o.storage(DBTUNE_S_IX2_INIT, DBTUNE_S_IX2_NEXT,
                                                 DBTUNE_S_MINX, DBTUNE_S_MAXX, DBTUNE_S_PCTI)};
    const std::u16string sdo[1] = {o.spatial()};
    // The log-file list table LF and the log-file data table LD.
    const std::u16string lfTable[3] = {
        o.tablespace(DBTUNE_LF_TBLSP),
        o.tableParameters(DBTUNE_LF_PCTFRE, DBTUNE_LF_PCTUSD, DBTUNE_LF_ITRANS, DBTUNE_LF_MAXTRS),
        o.storage(DBTUNE_LF_INIT, DBTUNE_LF_NEXT, DBTUNE_LF_MINX, DBTUNE_LF_MAXX, DBTUNE_LF_PCTI)};
    const std::u16string ldIndexParams =
        o.indexParameters(DBTUNE_LD_PCTFRE, DBTUNE_LD_ITRANS, DBTUNE_LD_MAXTRS);
    const std::u16string ldIndex1Storage = o.storage(
        DBTUNE_LD_IX1_INIT, DBTUNE_LD_IX1_NEXT, DBTUNE_LD_MINX, DBTUNE_LD_MAXX, DBTUNE_LD_PCTI);
    // Built from the LD settings, and used below for the LF indexes as well as for the LD data id
    // index.
    const std::u16string lfIndexes[3] = {indexTs, ldIndexParams, ldIndex1Storage};
    const std::u16string ldTable[3] = {
        o.tablespace(DBTUNE_LD_TBLSP),
        o.tableParameters(DBTUNE_LD_PCTFRE, DBTUNE_LD_PCTUSD, DBTUNE_LD_ITRANS, DBTUNE_LD_MAXTRS),
        o.storage(DBTUNE_LD_INIT, DBTUNE_LD_NEXT, DBTUNE_LD_MINX, DBTUNE_LD_MAXX, DBTUNE_LD_PCTI)};
    const std::u16string ldIndex2[3] = {indexTs, ldIndexParams,
                                        o.storage(DBTUNE_LD_IX2_INIT, DBTUNE_LD_IX2_NEXT,
                                                  DBTUNE_LD_MINX, DBTUNE_LD_MAXX, DBTUNE_LD_PCTI)};

    // The pieces are pointers to the local arrays above, so this table must not outlive the
    // function.
    const struct {
        int32_t target;
        const std::u16string* pieces;
        int count;
    } targets[] = {
        {DBTUNE_F_STORAGE, fTable, 3},        {DBTUNE_F_INDEX_FID, fIndex, 3},
        {DBTUNE_F_INDEX_AREA, fIndex, 3},     {DBTUNE_F_INDEX_LEN, fIndex, 3},
        {DBTUNE_B_STORAGE, aTable, 3},        {DBTUNE_B_INDEX_ROWID, aIndex, 3},
        {DBTUNE_B_INDEX_SHAPE, aIndex, 3},    {DBTUNE_B_INDEX_USER, aIndex, 3},
        {DBTUNE_S_STORAGE, sTable, 3},        {DBTUNE_S_INDEX_ALL, sIndex1, 3},
        {DBTUNE_S_INDEX_SP_FID, sIndex2, 3},  {DBTUNE_SDO_INDEX_SHAPE, sdo, 1},
        {DBTUNE_LF_STORAGE, lfTable, 3},      {DBTUNE_LF_INDEXES, lfIndexes, 3},
        {DBTUNE_LD_STORAGE, ldTable, 3},      {DBTUNE_LD_INDEX_DATA_ID, lfIndexes, 3},
        {DBTUNE_LD_INDEX_ROWID, ldIndex2, 3},
    };
    // Stops at the first failure and keeps the targets already stored. Running it again is
    // harmless, because a slot marked as set is skipped.
    for (const auto& t : targets) {
        int rc = S_migrate_param(info, t.target, t.pieces, t.count);
        if (rc != 0)
            return rc;
    }
    return 0;
}

} // namespace dbtobs

int db_dbtune_convert_obsolete(DBTUNE_KEYWORD_INFO* info) {
    if (info == nullptr || info->params == nullptr || info->param_index == nullptr)
        return ZE_INVALID_POINTER;
    // Building the strings can throw; failed slot copies come back as a return code. Both reach
    // the caller as ZE_OUT_OF_SVMEM.
    try {
        return dbtobs::convertObsolete(info);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}
