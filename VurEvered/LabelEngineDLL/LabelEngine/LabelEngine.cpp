/*
 * Builds and tears down the engine, pools label texts, moves its state from new through themes and
 * shapes to finished, and stores results in two temporary files, one for placed labels and one for
 * unplaced. Texts enter through addName, which returns one shared copy for equal texts; result
 * records store that pointer, so the pool outlives process_end and goes only in the destructor.
 * The getNext functions run the labeling on demand, then read records back in written order into
 * the one m_place. Failures go through setError, which keeps the first code; later calls see it
 * and end the run.
 */
#include "LabelEngine.h"
#include "Between.h"

#include "kellfilertns.h"
#include "kellutil.h"
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unicode/ustring.h>
#include <unistd.h>

namespace {

// Writes the lowest byte first whatever the byte order of the machine: 0x01020304 becomes 04 03 02
// 01. getU32 and getU64 rely on this order.
void putU32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void putU64(unsigned char* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
// Stores the bit pattern rather than a converted number, so getDouble gives back exactly the same
// value. The memcpy avoids reading a double through an integer pointer, which the language does
// not allow.
void putDouble(unsigned char* p, double d) {
    uint64_t v;
    std::memcpy(&v, &d, sizeof v);
    putU64(p, v);
}
uint32_t getU32(const unsigned char* p) {
    uint32_t v = 0;
    // Starts at the highest byte, so each shift moves the bytes already read up and the lowest
    // byte comes in last.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
uint64_t getU64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
double getDouble(const unsigned char* p) {
    uint64_t v = getU64(p);
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

// Returns 0 once every byte is written, 1 on failure. pwrite may take only part of the data, so
// the loop goes on from where it stopped; it leaves the file position alone, so reads and writes
// on one descriptor do not disturb each other.
int writeAll(int fd, const unsigned char* data, size_t size, int64_t offset) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a failure too; otherwise the loop could spin without
        // progress.
        if (n <= 0)
            return 1;
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return 0;
}

// 0 read all, 1 nothing left, -1 failure or a short record.
int readAll(int fd, unsigned char* data, size_t size, int64_t offset) {
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, data + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // End of file before the first byte means the records ended cleanly; after some bytes it
        // means a record was cut off.
        if (n == 0)
            return got == 0 ? 1 : -1;
        got += static_cast<size_t>(n);
    }
    return 0;
}

} // namespace

// Returns early at the first failure, with the code in m_errorCode. The object still exists then
// and its destructor runs, so the initializers set the pointers and counts it reads before
// anything can fail.
LabelEngine::LabelEngine(const double* window, int themeCount, unsigned seed, ProgressFunc progress,
                         MemTempNameFunc tempName)
    : m_windowPtr(m_window), m_localWindowPtr(m_localWindow), m_tolerance(0), m_maxBoxHeight(0),
      m_maxLineHeight(0), m_conflictEps(0), m_symbolCenter{0, 0}, m_symbolRadius(0),
      m_boxIndex(xBoxCmp, 100, false, false, 1),
      m_labelList(labelStringLengthCmp, 100, false, false, 1),
      m_nameList(nameCmp, 100, true, false, 1),
      m_curvedPaths(Between::SkpCurvedPathsCmpFun, 20, false, false, 1),
      m_lineIndex(nullptr), m_border{}, m_shapeStore(nullptr), m_joinStore(nullptr),
      m_strips(nullptr), m_stripCount(0), m_nameBlocks(nullptr), m_nameBlockCount(0),
      m_nameBlockRoom(0), m_nameBlock(nullptr), m_nameFree(nullptr), m_nameEnd(nullptr),
      m_tempName(tempName ? tempName : MEM_callBackStandardTempFileName), m_progressTotal(0),
      m_progressDone(0), m_progressLast(0), m_random(seed), m_distinctNames(1), m_currentTheme(-1),
      m_themeCount(0), m_announcedThemes(themeCount > 0 ? themeCount : 0), m_shapeSequence(0),
      m_state(StateNew), m_themes(nullptr), m_placements(0), m_extraPlacements(0), m_placedTotal(0),
      m_unplacedTotal(0), m_errorCode(0), m_progress(progress), m_place(nullptr),
      m_setAside(nullptr), m_placeRoom(0), m_stripTheme(nullptr), m_curveCapacity(0),
      m_characterCount(0), m_curCandidate{0, 0, 4}, m_bestCandidate{0, 0, 4}, m_basePathCount(0),
      m_curveReversed(false) {
    // The destructor closes descriptors that are not negative and deletes files with a name, so
    // both must be marked unused here.
    for (ResultFile& f : m_results) {
        f.fd = -1;
        f.writePos = 0;
        f.readPos = 0;
        f.name[0] = '\0';
    }
    // 1. The window and its window-relative twin.
    for (int i = 0; i < 4; ++i)
        m_window[i] = window ? window[i] : 0.0;
    double w = m_window[2] - m_window[0], h = m_window[3] - m_window[1];
    m_localWindow[0] = 0;
    m_localWindow[1] = 0;
    m_localWindow[2] = w;
    m_localWindow[3] = h;
    // Scales with the window: 100 by 50 gives 150 * 1e-5 = 0.0015.
    m_tolerance = (w + h) * 1e-5;
    m_boxGrid.reset(w, h);
    for (LabelBarrierGrid& g : m_boxGridOfWeight)
        g.reset(w, h);

    // The place records first: a failed construction reports through them.
    if (!ensurePlaceRoom(1))
        return;
    // 5. The shape store.
    m_shapeStore = MEM_open(32768, 32, m_tempName);
    if (!m_shapeStore) {
        setError(LE_ERR_STORE);
        return;
    }
    // 6. Themes and the strip table.
    if (m_announcedThemes > 0) {
        // Zeroed memory matters: freeThemes walks all announced themes, including those
        // addNewTheme never filled.
        m_themes = static_cast<ThemeRec*>(oruCalloc(m_announcedThemes, sizeof(ThemeRec)));
        if (!m_themes) {
            setError(LE_ERR_MEMORY);
            return;
        }
    }
    if (!ensureStripTable(StripTableSize))
        return;
    // 7. The name pool starts with the empty text.
    static const UChar empty[1] = {0};
    if (!addName(empty))
        return;
    // 8. The window border.
    const double big = 1000.0;
    // Four boxes around the window in window-relative coordinates, reaching 1000 window sizes out.
    // For a 100 by 50 window the left one spans x from -100000 to 0 and y from -50000 to 50000.
    // With WeightHigh they act as barriers that keep labels from leaving the window.
    struct {
        double x0, y0, x1, y1;
    } border[4] = {
        {-big * w, -big * h, 0, big * h}, // left
        {w, -big * h, big * w, big * h},  // right
        {-big * w, -big * h, big * w, 0}, // below
        {-big * w, h, big * w, big * h},  // above
    };
    for (int i = 0; i < 4; ++i) {
        xBox b{};
        b.corners[0] = LE_Point{border[i].x0, border[i].y0};
        b.corners[1] = LE_Point{border[i].x1, border[i].y1};
        b.type = BarrierBox;
        b.weight = WeightHigh;
        SkipNode n = m_boxIndex.GetStagedNode();
        if (!n) {
            setError(LE_ERR_MEMORY);
            return;
        }
        *SkipList<xBox>::Data(n) = b;
        // The record is complete before the search, since the search compares it; the insertion
        // then follows directly. The other lists here are filled in the same order: stage, fill,
        // search, insert.
        m_boxIndex.SearchNode(SkipList<xBox>::Data(n), nullptr);
        m_boxIndex.InsertStagedNode();
        // Points into the list node, so it holds only as long as the node stays in m_boxIndex. The
        // curved label test checks these four directly and skips them when it walks the index.
        m_border[i] = SkipList<xBox>::Data(n);
    }
}

LabelEngine::~LabelEngine() {
    // Ends the run if that has not happened yet. Names, result files and place records are left to
    // the lines below because callers may read results after process_end.
    process_end();
    for (int i = 0; i < m_nameBlockCount; ++i)
        oruDelete(m_nameBlocks[i].units);
    oruDelete(m_nameBlocks);
    for (ResultFile& f : m_results) {
        if (f.fd >= 0)
            ::close(f.fd);
        if (f.name[0])
            veloru_deleteFile(f.name);
    }
    oruDelete(m_place);
    oruDelete(m_setAside);
    freeWorkMemory();
    // The skip lists go with the members; the strip table may outlive a
    // run that never happened.
    freeStripTable();
    delete m_lineIndex;
}

// Only the first error sticks: after LE_ERR_STORE, a later LE_ERR_MEMORY changes nothing and
// LE_ERR_STORE is returned. Callers can therefore report a follow-up failure without hiding its
// cause.
int LabelEngine::setError(int code) {
    if (m_errorCode == 0)
        m_errorCode = code;
    return m_errorCode;
}

// ---------------------------------------------------------------------------
// Name pool

bool LabelEngine::addNameBlock(UChar* units, int64_t count) {
    // The table of blocks doubles from 8 to 16, 32 and so on. It records each block for
    // isPooledText and the destructor; on failure the caller still owns the units and must release
    // them.
    if (m_nameBlockCount == m_nameBlockRoom) {
        int room = m_nameBlockRoom ? m_nameBlockRoom * 2 : 8;
        NameBlock* grown =
            static_cast<NameBlock*>(oruRealloc(m_nameBlocks, sizeof(NameBlock) * room));
        if (!grown)
            return false;
        m_nameBlocks = grown;
        m_nameBlockRoom = room;
    }
    m_nameBlocks[m_nameBlockCount++] = NameBlock{units, count};
    return true;
}

// Hands out room for the given number of UChars, terminator included, by moving m_nameFree forward
// in the newest block. Single texts are never given back; whole blocks are released in the
// destructor, so returned pointers stay valid until then.
UChar* LabelEngine::getNameBlock(int64_t units) {
    if (units <= 0 || units > (int64_t(1) << 40)) {
        setError(LE_ERR_MEMORY);
        return nullptr;
    }
    if (m_nameFree && units <= m_nameEnd - m_nameFree) {
        UChar* p = m_nameFree;
        m_nameFree += units;
        return p;
    }
    const int64_t room = NameBlockUnits - NameBlockReserved;
    if (units > room) {
        // A text longer than a block gets a block of its own, chained behind
        // the newest block so that the newest keeps taking short texts.
        int64_t count = units + NameBlockReserved;
        UChar* block = static_cast<UChar*>(oruCalloc(static_cast<size_t>(count), sizeof(UChar)));
        if (!block || !addNameBlock(block, count)) {
            oruDelete(block);
            setError(LE_ERR_MEMORY);
            return nullptr;
        }
        UChar* prev = nullptr;
        if (m_nameBlock) {
            // The first units of a block hold the pointer to the block before it. They are copied
            // bytewise because the block is an array of UChar, not of pointers. The long block
            // slips in between the newest block and its predecessor.
            std::memcpy(&prev, m_nameBlock, sizeof prev);
            std::memcpy(m_nameBlock, &block, sizeof block);
        }
        std::memcpy(block, &prev, sizeof prev);
        if (!m_nameBlock) {
            m_nameBlock = block; // an exhausted newest block: nothing to chain behind
            m_nameFree = m_nameEnd = block + count;
        }
        return block + NameBlockReserved;
    }
    UChar* block = static_cast<UChar*>(oruCalloc(NameBlockUnits, sizeof(UChar)));
    if (!block || !addNameBlock(block, NameBlockUnits)) {
        oruDelete(block);
        setError(LE_ERR_MEMORY);
        return nullptr;
    }
    std::memcpy(block, &m_nameBlock, sizeof m_nameBlock);
    m_nameBlock = block;
    // What was left of the previous block is given up; short texts now come from this one.
    m_nameFree = block + NameBlockReserved + units;
    m_nameEnd = block + NameBlockUnits;
    return block + NameBlockReserved;
}

// Equal texts yield the same pointer, and the caller's buffer is not kept. Null comes back for
// null input, without an error, or when memory runs out, with one set.
const UChar* LabelEngine::addName(const UChar* text) {
    if (!text)
        return nullptr;
    UChar* key = const_cast<UChar*>(text);
    bool found = false;
    SkipNode n = m_nameList.SearchNode(key, &found);
    if (found)
        return SkipList<UChar>::Data(n);
    int64_t len = 0;
    while (text[len])
        ++len;
    UChar* copy = getNameBlock(len + 1);
    if (!copy)
        return nullptr;
    std::memcpy(copy, text, static_cast<size_t>(len + 1) * sizeof(UChar));
    SkipNode staged = m_nameList.GetStagedNode();
    if (!staged) {
        setError(LE_ERR_MEMORY);
        return nullptr;
    }
    SkipList<UChar>::SetData(staged, copy);
    m_nameList.SearchNode(copy, nullptr);
    m_nameList.InsertStagedNode();
    // The empty text is not counted here because m_distinctNames already starts at 1 for it.
    if (len > 0)
        ++m_distinctNames;
    return copy;
}

// Tells whether p lies in the text part of some pool block; the reserved link units at the front
// do not count. readResult uses it before it accepts a pointer from a file.
bool LabelEngine::isPooledText(const UChar* p) const {
    for (int i = 0; i < m_nameBlockCount; ++i) {
        const NameBlock& b = m_nameBlocks[i];
        if (p >= b.units + NameBlockReserved && p < b.units + b.count)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Progress

void LabelEngine::startProgress(int64_t total) {
    // The total is in units of a hundredth of a step, as progressFun adds 100 for each step; the
    // quotient is then directly a percentage if the total is the number of steps.
    m_progressTotal = total;
    m_progressDone = 0;
    m_progressLast = 0;
}

// Calls back only when the whole percentage rises. With a total of 200, the first step gives 100 /
// 200 = 0 and stays silent, the second gives 200 / 200 = 1 and reports 1. The callback's result is
// passed on; 0 means there was nothing to report.
int LabelEngine::progressFun(int step) {
    if (!m_progress)
        return 0;
    m_progressDone += static_cast<int64_t>(step) * 100;
    if (m_progressTotal <= 0)
        return 0;
    int64_t percent = m_progressDone / m_progressTotal;
    if (percent > m_progressLast) {
        m_progressLast = static_cast<int>(percent);
        return m_progress(m_progressLast);
    }
    return 0;
}

// Brings the progress up to an absolute number of steps. With 300 units done, progressTo(7) leaves
// 700 - 300 = 400 units and so adds 4 steps; a target already reached does nothing.
int LabelEngine::progressTo(int64_t steps) {
    const int64_t left = steps * 100 - m_progressDone;
    if (left <= 0)
        return 0;
    // progressFun counts whole steps of 100 units.
    if (left / 100 > INT32_MAX)
        return 0;
    return progressFun(static_cast<int>((left + 99) / 100));
}

// ---------------------------------------------------------------------------
// Run state

void LabelEngine::freeStripTable() {
    // The table can be gone already, since both process_end and the destructor come here.
    if (!m_strips)
        return;
    for (int i = 0; i < m_stripCount; ++i)
        oruDelete(m_strips[i].intervals);
    oruDelete(m_strips);
    m_strips = nullptr;
    m_stripCount = 0;
}

void LabelEngine::freeThemes() {
    if (!m_themes)
        return;
    for (int i = 0; i < m_announcedThemes; ++i) {
        oruDelete(m_themes[i].strips);
        oruDelete(m_themes[i].angles);
        m_themes[i].strips = nullptr;
        m_themes[i].angles = nullptr;
    }
    oruDelete(m_themes);
    m_themes = nullptr;
}

void LabelEngine::closeJoinStore() {
    MEM_close(m_joinStore);
    m_joinStore = nullptr;
}

// Releases what only the labeling itself needs; further calls return at once. The name pool, place
// records and result files stay, because getNextLabel reads results in the finished state.
void LabelEngine::process_end() {
    if (m_state == StateFinished)
        return;
    delete m_lineIndex;
    m_lineIndex = nullptr;
    m_lineGrid.reset(0, 0);
    freeStripTable();
    MEM_close(m_shapeStore);
    m_shapeStore = nullptr;
    closeJoinStore();
    freeThemes();
    freeWorkMemory();
    m_state = StateFinished;
}

// Grows the table to at least n strips and never shrinks it. Growing may move the records, so a
// StripRec pointer taken before the call must be fetched again; the interval arrays are separate
// blocks and stay where they are.
bool LabelEngine::ensureStripTable(int n) {
    if (n <= m_stripCount)
        return true;
    StripRec* grown = static_cast<StripRec*>(oruRealloc(m_strips, sizeof(StripRec) * n));
    if (!grown) {
        setError(LE_ERR_MEMORY);
        return false;
    }
    m_strips = grown;
    for (int i = m_stripCount; i < n; ++i) {
        StripRec& s = m_strips[i];
        std::memset(&s, 0, sizeof s);
        s.intervals =
            static_cast<BarrierInterval*>(oruCalloc(IntervalRoom, sizeof(BarrierInterval)));
        if (!s.intervals) {
            // Counts only the strips that have their intervals, so freeStripTable does not touch
            // the uninitialized records behind them.
            m_stripCount = i;
            setError(LE_ERR_MEMORY);
            return false;
        }
        // An end equal to the start is an empty interval list.
        s.intervalEnd = s.intervals;
        s.capacity = IntervalRoom;
    }
    m_stripCount = n;
    return true;
}

// Makes both m_place and m_setAside hold n segments. Either may move, so pointers to them or to
// their segments do not survive a call that grows them.
bool LabelEngine::ensurePlaceRoom(int32_t n) {
    if (n < 1)
        n = 1;
    if (n <= m_placeRoom)
        return true;
    if (n > MaxResultSegments) {
        setError(LE_ERR_MEMORY);
        return false;
    }
    size_t size = LabelPlace::memorySize(n);
    for (LabelPlace** p : {&m_place, &m_setAside}) {
        bool fresh = *p == nullptr;
        LabelPlace* grown = static_cast<LabelPlace*>(oruRealloc(*p, size));
        if (!grown) {
            setError(LE_ERR_MEMORY);
            return false;
        }
        // Only a new record is cleared; a grown one keeps its contents and its added segments are
        // uninitialized.
        if (fresh)
            std::memset(grown, 0, size);
        *p = grown;
    }
    // Raised only after both records have grown. If the second fails, the old and smaller room
    // still holds for both.
    m_placeRoom = n;
    return true;
}

// ---------------------------------------------------------------------------
// Result files

int32_t LabelEngine::sizeofLabelPlace(int32_t segmentCount) {
    // One segment is always stored, even for a count of 0. By the fields writeResult puts down,
    // that is 68 bytes of header plus 32 for the segment; three segments take 68 + 96 = 164.
    if (segmentCount < 2)
        return LabelPlaceFileBase;
    return LabelPlaceFileHeader + LabelPlaceFileSegment * segmentCount;
}

int LabelEngine::openResultFile(LabelCodeEnum which) {
    ResultFile& f = m_results[which];
    // An open file keeps its positions, so opening it again loses no records.
    if (f.fd >= 0)
        return 0;
    char name[256];
    name[0] = '\0';
    // The name must end inside the buffer before strlen may run over it.
    if (m_tempName(which == LabelPlaced ? "good" : "bad", "lab", name, sizeof name) != 0 ||
        !std::memchr(name, '\0', sizeof name))
        return LE_ERR_STORE;
    std::memcpy(f.name, name, std::strlen(name) + 1);
    f.fd = MEM_createTempFile(f.name);
    if (f.fd < 0) {
        // Without a name the destructor will not try to delete a file that was never made.
        f.name[0] = '\0';
        return LE_ERR_STORE;
    }
    f.writePos = 0;
    f.readPos = 0;
    return 0;
}

// Appends one record at writePos. The order and width of the fields must match readResult exactly,
// which finds the text pointer at byte 48 and the segment count at byte 64.
int LabelEngine::writeResult(LabelCodeEnum which, const LabelPlace* place) {
    ResultFile& f = m_results[which];
    if (f.fd < 0 || !place || place->segmentCount < 0 || place->segmentCount > m_placeRoom)
        return LE_ERR_STORE;
    int32_t n = place->segmentCount < 1 ? 1 : place->segmentCount;
    int32_t size = sizeofLabelPlace(place);
    unsigned char stack[LabelPlaceFileBase];
    unsigned char* buf = size <= LabelPlaceFileBase
                             ? stack
                             : static_cast<unsigned char*>(oruMalloc(static_cast<size_t>(size)));
    if (!buf)
        return LE_ERR_STORE;
    unsigned char* p = buf;
    for (double d : place->offsets) {
        putDouble(p, d);
        p += 8;
    }
    for (double d : place->candidate) {
        putDouble(p, d);
        p += 8;
    }
    // Both pointers are stored as plain addresses, so a record has meaning only within this
    // process and while the engine's name pool exists.
    putU64(p, reinterpret_cast<uintptr_t>(place->user));
    putU64(p + 8, reinterpret_cast<uintptr_t>(place->text));
    putU32(p + 16, static_cast<uint32_t>(place->theme));
    putU32(p + 20, static_cast<uint32_t>(place->status));
    putU32(p + 24, static_cast<uint32_t>(place->segmentCount));
    p += 28;
    const LabelSegment* s = place->segments();
    for (int32_t i = 0; i < n; ++i) {
        putDouble(p, s[i].start.x);
        putDouble(p + 8, s[i].start.y);
        putDouble(p + 16, s[i].end.x);
        putDouble(p + 24, s[i].end.y);
        p += 32;
    }
    int rc = writeAll(f.fd, buf, static_cast<size_t>(size), f.writePos);
    if (buf != stack)
        oruDelete(buf);
    if (rc != 0)
        return LE_ERR_STORE;
    // Moves on only after a complete write; the next record overwrites a partial one.
    f.writePos += size;
    return 0;
}

// 0 a record read into the place record, 1 none left, -4 failure or a
// record that is not one of ours.
int LabelEngine::readResult(LabelCodeEnum which) {
    ResultFile& f = m_results[which];
    if (f.fd < 0)
        return 1;
    // The fixed part, with the first segment, is read in one go; its count then tells how many
    // more segments follow.
    unsigned char head[LabelPlaceFileBase];
    int rc = readAll(f.fd, head, sizeof head, f.readPos);
    if (rc != 0)
        return rc > 0 ? 1 : LE_ERR_STORE;
    // The count is checked before it sizes any memory or read.
    int32_t count = static_cast<int32_t>(getU32(head + 64));
    if (count < 0 || count > MaxResultSegments)
        return LE_ERR_STORE;
    const UChar* text = reinterpret_cast<const UChar*>(static_cast<uintptr_t>(getU64(head + 48)));
    if (text && !isPooledText(text))
        return LE_ERR_STORE;
    if (!ensurePlaceRoom(count))
        return LE_ERR_STORE;
    // Taken only after ensurePlaceRoom, which may have moved the record.
    LabelPlace* pl = m_place;
    const unsigned char* p = head;
    for (double& d : pl->offsets) {
        d = getDouble(p);
        p += 8;
    }
    for (double& d : pl->candidate) {
        d = getDouble(p);
        p += 8;
    }
    pl->user = reinterpret_cast<void*>(static_cast<uintptr_t>(getU64(p)));
    pl->text = text;
    pl->theme = static_cast<int32_t>(getU32(p + 16));
    pl->status = static_cast<int32_t>(getU32(p + 20));
    pl->segmentCount = count;
    p += 28;
    LabelSegment* s = pl->segments();
    auto readSegment = [](const unsigned char* q, LabelSegment& seg) {
        seg.start.x = getDouble(q);
        seg.start.y = getDouble(q + 8);
        seg.end.x = getDouble(q + 16);
        seg.end.y = getDouble(q + 24);
    };
    readSegment(p, s[0]);
    int64_t pos = f.readPos + LabelPlaceFileBase;
    if (count > 1) {
        size_t rest = static_cast<size_t>(count - 1) * LabelPlaceFileSegment;
        unsigned char* more = static_cast<unsigned char*>(oruMalloc(rest));
        if (!more)
            return LE_ERR_STORE;
        if (readAll(f.fd, more, rest, pos) != 0) {
            oruDelete(more);
            return LE_ERR_STORE;
        }
        for (int32_t i = 1; i < count; ++i)
            readSegment(more + (i - 1) * LabelPlaceFileSegment, s[i]);
        oruDelete(more);
        pos += static_cast<int64_t>(rest);
    }
    // Advances only when the whole record was read, so a failed read does not skip it.
    f.readPos = pos;
    return 0;
}

// With a callback the label goes straight to it and its result is returned unchanged; without one
// it is appended to the file of placed labels.
int LabelEngine::deliverPlace(PlaceCallback callback, void* user, LabelPlace* place) {
    if (callback)
        return callback(user, place);
    return writeResult(LabelPlaced, place) == 0 ? 0 : LE_ERR_STORE;
}

// Every record comes back in the same m_place, so the caller must use it before asking for the
// next. Null means the end or a failure; m_errorCode tells them apart. A failed run, by contrast,
// returns the record with the error in its status.
LabelPlace* LabelEngine::getNextLabel(LabelCodeEnum which) {
    if (m_errorCode) {
        process_end();
        if (m_place)
            m_place->status = m_errorCode;
        return nullptr;
    }
    if (!m_place)
        return nullptr;
    // The first request after themes or shapes were added starts the labeling, here without
    // callbacks, so that results go to the files.
    if (m_state == StateThemes || m_state == StateShapes) {
        int rc = LABENG_process(nullptr, nullptr);
        if (rc != 0) {
            setError(rc);
            m_place->status = m_errorCode;
            return m_place;
        }
    }
    if (m_state == StateFinished) {
        int rc = readResult(which);
        if (rc == 1)
            return nullptr;
        if (rc < 0) {
            // A result file we cannot read back is a failure, not the end.
            setError(LE_ERR_STORE);
            m_place->status = m_errorCode;
            return nullptr;
        }
        m_place->status = 0;
        return m_place;
    }
    // Any other state, such as a new engine without themes, has no results to give. The status
    // tells the caller; m_errorCode stays clear.
    m_place->status = -3;
    return m_place;
}

LabelPlace* LabelEngine::LABENG_getNextPlaced() {
    return getNextLabel(LabelPlaced);
}

LabelPlace* LabelEngine::LABENG_getNextUnplaced() {
    LabelPlace* p = getNextLabel(LabelUnplaced);
    // Only a record that was read successfully becomes 1; error codes and -3 pass through.
    if (p && p->status == 0)
        p->status = 1;
    return p;
}

// Delivers the unplaced labels with status 1 first, then the placed ones with status 0. Each call
// asks the unplaced file again, which keeps reporting its end.
LabelPlace* LabelEngine::LABENG_getNextUnused() {
    LabelPlace* p = LABENG_getNextUnplaced();
    if (p)
        return p;
    // Null may also stem from a failure, which must not be taken for the end of the unplaced
    // labels.
    if (m_errorCode)
        return nullptr;
    return getNextLabel(LabelPlaced);
}

// ---------------------------------------------------------------------------
// Label list and themes

LabelInfoRec* LabelEngine::insertLabel(const LabelInfoRec& rec) {
    // A node staged earlier but not yet inserted is used up first.
    SkipNode n = m_labelList.StagedNode() ? m_labelList.StagedNode() : m_labelList.GetStagedNode();
    if (!n) {
        setError(LE_ERR_MEMORY);
        return nullptr;
    }
    LabelInfoRec* data = SkipList<LabelInfoRec>::Data(n);
    *data = rec;
    // Computed here in UTF-16 units, whatever rec carried, and before the search compares the
    // record.
    data->textLength = data->text ? u_strlen(data->text) : 0;
    m_labelList.SearchNode(data, nullptr);
    m_labelList.InsertStagedNode();
    return data;
}

// Returns the zero-based index of the new theme, which also becomes the current one, or the error
// code. Themes may still be added after shapes, but not once the run has finished.
int LabelEngine::addNewTheme(WeightEnum featureWeight, WeightEnum labelWeight, double bufferRatio,
                             bool keepUnplaced, bool curved) {
    if (m_errorCode) {
        process_end();
        return m_errorCode;
    }
    if (m_state != StateNew && m_state != StateThemes && m_state != StateShapes)
        return setError(LE_ERR_ORDER);
    m_state = StateThemes;
    // Guards the theme array, which has exactly the announced size and is null when none were
    // announced.
    if (m_themeCount >= m_announcedThemes)
        return setError(LE_ERR_THEMECOUNT);
    ++m_themeCount;
    m_currentTheme = m_themeCount - 1;
    ThemeRec& t = m_themes[m_currentTheme];
    // Leaves the strips and angles pointers null, as freeThemes releases them for every theme.
    std::memset(&t, 0, sizeof t);
    t.featureWeight = featureWeight;
    t.labelWeight = labelWeight;
    t.bufferRatio = bufferRatio;
    t.keepUnplaced = keepUnplaced;
    t.curved = curved;
    return m_currentTheme;
}
