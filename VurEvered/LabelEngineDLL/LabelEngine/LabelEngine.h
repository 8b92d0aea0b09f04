#pragma once

// One placement job of the label engine: built for one map window and a
// fixed number of themes, it takes themes and shapes, runs once and then
// hands out its results.
//
// Codes: every failure is a negative int (LabelEngine::LE_ERR_...); the
// first one kept becomes the engine's error code, which every later
// operation returns.

#include <cstdint>
#include <unicode/umachine.h>
#include <vector>

#include "Barriers.h"
#include "LE_Point.h"
#include "LE_Shape.h"
#include "LabelBarrierGrid.h"
#include "LabelPlace.h"
#include "LabelTypes.h"
#include "LabelVector.h"
#include "MemList.h"
#include "OruAlloc.h"
#include "RandomGenerator.h"
#include "SkipList.h"
#include "StripRec.h"

// Label point candidate of an area ring (see Between.h for Centroid).
struct Centroid;

// One piece of a group of line pieces being joined.
struct ArcRec {
    LabelInfoRec* record; // the piece's label candidate
    int32_t link[2]; // piece joined at the first / last point: +k first point of k, -k last point
    int32_t parent;  // union-find parent, 0 for a root
    int32_t rank;    // union-find rank
};

// Union-find over the pieces of a group (pieces numbered from 1).
int DisjFindRoot(ArcRec* pieces, int k);
int DisjLink(ArcRec* pieces, int a, int b);
int DisjFormUnion(ArcRec* pieces, int a, int b);

class LabelEngine {
  public:
    typedef int (*ProgressFunc)(int percent);                    // non-zero stops the run
    typedef int (*PlaceCallback)(void* user, LabelPlace* place); // non-zero ends the run

    enum StateEnum {
        StateNew = 0,
        StateThemes = 1,
        StateShapes = 2,
        StateProcessed = 3,
        StateFinished = 4,
    };
    enum LabelCodeEnum { LabelPlaced = 0, LabelUnplaced = 1 };
    // Results of the engine's operations: 0, or one of these failures.
    enum ErrorCode {
        LE_OK = 0,
        LE_ERR_MEMORY = -1,       // memory exhausted
        LE_ERR_SHAPETYPE = -2,    // a theme of an unsupported shape kind
        LE_ERR_ORDER = -3,        // call out of order
        LE_ERR_STORE = -4,        // record store or result file failure
        LE_ERR_STOPPED = -5,      // stopped by the progress callback
        LE_ERR_THEMEINDEX = -7,   // theme index too large (returned, not kept)
        LE_ERR_THEMEKIND = -8,    // shape kind does not fit its theme (returned, not kept)
        LE_ERR_POSITION = -9,     // contradictory position flags
        LE_ERR_ANGLES = -10,      // 256 or more rotation angles
        LE_ERR_PRIORITY = -11,    // a priority of 256 or more
        LE_ERR_NOSTRIPS = -12,    // the priorities give no strip
        LE_ERR_THEMECOUNT = -13,  // more themes than announced
        LE_ERR_BARRIERTYPE = -15, // unknown barrier type
        // A malformed or truncated shape buffer, or a curved theme's shape
        // without character sizes (returned, not kept).
        LE_ERR_SHAPEBUFFER = -16,
    };
    enum {
        NameBlockUnits = 5000, // UTF-16 units of a name-pool block
        NameBlockReserved = 4, // units holding the link to the previous block
        StripTableSize = 20,   // strips made room for at construction
        IntervalRoom = 10,     // blocked intervals per strip at first
        MaxResultSegments = 1 << 20,
    };
    static const int s_Height = 0; // index of the height in a (height, width) pair
    static const int s_Width = 1;

    // window: xmin, ymin, xmax, ymax in map units. A null tempName takes the
    // standard temporary names (MEM_callBackStandardTempFileName). When
    // memory or the shape store cannot be had the engine keeps the error
    // code (-1 or -4) and refuses every operation.
    LabelEngine(const double* window, int themeCount, unsigned seed, ProgressFunc progress,
                MemTempNameFunc tempName);
    ~LabelEngine();
    LabelEngine(const LabelEngine&) = delete;
    LabelEngine& operator=(const LabelEngine&) = delete;

    int errorCode() const { return m_errorCode; }
    int state() const { return m_state; }
    // Keeps code as the error code unless one is kept already; returns the
    // error code.
    int setError(int code);

    // --- Name pool -------------------------------------------------------
    // The pooled copy of text (NUL-terminated UTF-16), one per distinct
    // text; null when memory runs out (error -1). A text too long for a
    // block gets a block of its own.
    const UChar* addName(const UChar* text);
    // Room for units UTF-16 units (terminator included) in the pool.
    UChar* getNameBlock(int64_t units);
    int distinctNames() const { return m_distinctNames; }
    // Whether p points at the start of some unit inside the pool's blocks.
    bool isPooledText(const UChar* p) const;

    // --- Progress --------------------------------------------------------
    void startProgress(int64_t total);
    int progressFun(int step);
    // Steps the progress up to steps done in all (nothing when it is there
    // already); the callback's answer, as progressFun.
    int progressTo(int64_t steps);

    // --- Run state and results --------------------------------------------
    // Frees the working state of a run; a second call does nothing.
    void process_end();
    int LABENG_NumberOfPlacedLabels() const { return m_placedTotal; }
    int LABENG_NumberOfUnplacedLabels() const { return m_unplacedTotal; }
    LabelPlace* LABENG_getNextPlaced();
    LabelPlace* LABENG_getNextUnplaced();
    LabelPlace* LABENG_getNextUnused();
    LabelPlace* getNextLabel(LabelCodeEnum which);
    // Bytes of a record of segmentCount segments in a result file.
    static int32_t sizeofLabelPlace(int32_t segmentCount);
    // Bytes of the record in a result file (that of no segment for null).
    static int32_t sizeofLabelPlace(const LabelPlace* place) {
        return sizeofLabelPlace(place ? place->segmentCount : 0);
    }

    // The placement run: 0 when it completed, a negative code, or the first
    // non-zero value returned by the callback. Without a callback the placed
    // labels go to the placed-labels file.
    int LABENG_process(PlaceCallback callback, void* user);

    // Makes (once) the result file of the list. 0, or -4.
    int openResultFile(LabelCodeEnum which);
    bool hasResultFile(LabelCodeEnum which) const { return m_results[which].fd >= 0; }
    // Appends a record to the result file of the list. 0, or -4.
    int writeResult(LabelCodeEnum which, const LabelPlace* place);
    // Hands a placed label to the callback, or to the placed-labels file
    // without one. 0, the callback's value, or -4.
    int deliverPlace(PlaceCallback callback, void* user, LabelPlace* place);
    // Grows the place records to hold n segments. false (error -1) on failure.
    bool ensurePlaceRoom(int32_t n);
    LabelPlace* placeRecord() { return m_place; }

    // --- Label list ---------------------------------------------------------
    // Inserts a copy of rec into the label list; the list's copy, or null
    // (error -1).
    LabelInfoRec* insertLabel(const LabelInfoRec& rec);
    SkipList<LabelInfoRec>& labelList() { return m_labelList; }
    SkipList<UChar>& nameList() { return m_nameList; }

    // --- Barriers and the conflict index --------------------------------
    int LABENG_addBarrier(BarrierTypeEnum type, WeightEnum weight, const LE_Point* points);
    int addToBarrierList(const LE_Shape* shape, WeightEnum weight, LabelInfoRec* label,
                         const double* symbolSize, const double* labelSize);
    static bool OneRectIntersect(const LE_Point* rect, const LE_Point* barrier,
                                 BarrierTypeEnum type, double labelLength, BarrierInterval* out);
    // OneRectIntersect past its bounds test: for a barrier whose bounds are
    // known to overlap the rectangle's.
    static bool OverlapInterval(const LE_Point* rect, const LE_Point* barrier, BarrierTypeEnum type,
                                double labelLength, BarrierInterval* out);
    // pieceCount 0: straight strips. Otherwise the curved label under work:
    // its pieceCount obstacle rectangles (4 corners each) lie in the first
    // work point array and its base path (setCurvedBasePath) in the second;
    // blocked stretches are projected onto that path.
    bool FindStripBarriers(const LE_Point* enclosure, int stripCount, bool force,
                           LabelInfoRec* label, const double* labelSize, WeightEnum labelWeight,
                           long pieceCount);
    static bool CombineBarrierIntervals(StripRec* strip);
    static void AddBufferToRectangle(LE_Point* rect, double ratio);
    // Stores a placed label's rectangle as a barrier (box when axis-aligned,
    // polygon otherwise), buffered by the theme's ratio. 0, or a code.
    int addLabelBarrier(const LE_Point* rect, bool axisAligned, ThemeRec* theme,
                        LabelInfoRec* label, WeightEnum weight);
    static int xBoxCmp(xBox* a, xBox* b, SkipListIterator<xBox>* it);
    static int xLineCmp(xLine* a, xLine* b, SkipListIterator<xLine>* it);
    static int QScmpIntval(const void* a, const void* b);
    SkipList<xBox>& boxIndex() { return m_boxIndex; }
    SkipList<xLine>* lineIndex() { return m_lineIndex; }
    // Strip table: room for at least n strips. false (error -1) on failure.
    bool ensureStripTable(int n);
    StripRec* strips() { return m_strips; }
    int stripCapacity() const { return m_stripCount; }
    // Shared end of the strip operations: enclosure, blocked intervals, placement.
    int placeInStrips(int stripCount, bool force, LabelInfoRec* label, const double* labelSize,
                      WeightEnum weight);
    // Sets entry 0 of a strip (start 0, end its length) and empties it.
    static void resetStripIntervals(StripRec* strip);

    // --- Strips of point and area labels --------------------------------
    // Builds the theme's strip specs from 8 position priorities (1 best, 0
    // unused) and its rotation angles (degrees). The number of specs, or a
    // code: -10 for 256 or more angles, -11 for a priority of 256 or more,
    // -1 when memory runs out.
    int PreProcessPointStrips(ThemeRec* theme, const int* priorities, int angleCount,
                              const double* angles);
    static int FindStripsFromPriorities(int n, const int* ranks, char shift, int scale, char side,
                                        StripSpecRec* out);
    static int stripCmp(const void* a, const void* b);
    // Placement of one label; record in window-relative coordinates.
    // 0 placed, 1 placed over a conflict (forced), 2 not placed.
    int CreatePointTopLabelStrips(double* record, bool force, LabelInfoRec* label,
                                  WeightEnum weight);
    int CreatePointLabelStrips(double* record, bool force, LabelInfoRec* label, WeightEnum weight);
    int CreateAreaLabelStrips(double* record, bool force, LabelInfoRec* label, WeightEnum weight);
    void FindCornersForAngleStrip(double angle, const double* record, const double* labelSize,
                                  StripRec& strip);
    // Moves an axis-aligned label box (four corners) beside the current
    // circular symbol (symbolCenter, symbolRadius) across its axis until it
    // touches the circle, keeping its size: a box with the text along a
    // horizontal axis moves up or down, one along a vertical axis left or
    // right, towards the circle. The strips put such labels at the circle's
    // 45 degree points; this closes the gap at the sides. Nothing without a
    // circular symbol. labelSize (height, width) may be null. The placement
    // does not apply it: a moved box would stand where no conflict was
    // looked for.
    void AdjustOrthoPointLabelsWithCircularSymbols(LE_Point* box, double* labelSize,
                                                   bool horizontalAxis);
    // The symbol of the point label under work (set by the point strips).
    void setSymbol(LE_Point center, double radius) {
        m_symbolCenter = center;
        m_symbolRadius = radius;
    }
    void FindOrthoEnclosure(int stripCount, LE_Point* enclosure);
    static void UpdateEnclosure(LE_Point* enclosure, const LE_Point* corners);
    static void StartEnclosure(LE_Point* enclosure);
    static void CompleteEnclosure(LE_Point* enclosure);

    // --- Strips along lines ----------------------------------------------
    // A line record: (side gap, end gap), (height, width), then the line's
    // vertices (window-relative). 0 placed, 1 placed over a conflict
    // (forced), 2 not placed.
    int CreateLineLabelStrips(LE_Point* record, int pointCount, bool force, LabelInfoRec* label,
                              WeightEnum weight);
    // Horizontal labels set on the line like a symbol (position 0x404).
    int CreateLineSymbolStrips(const LE_Point* record, int pointCount, bool force,
                               LabelInfoRec* label, WeightEnum weight);
    void parallelOffset(LE_Point& a, LE_Point& b, double from, double to, LE_Point* enclosure,
                        StripRec* strip);
    void horizontalOffset(const LE_Point& a, const LE_Point& b, double* labelSize, double offset,
                          LE_Point* enclosure, StripRec* strip);
    void avgAreas(LE_Point* a, LE_Point* b, double* labelSize, double* deviations, double* gaps);
    double extendLine(LE_Point* a, LE_Point* b, LE_Point* first, LE_Point* last, double* labelSize,
                      double* deviations, LE_Point** newA, LE_Point** newB);
    // Cuts a line to the stretch that matters for the window. changed gets
    // the replaced first and last vertex (room for two, null when not
    // replaced); the new first vertex, or null (count 0) when nothing is left.
    LE_Point* quickClip(LE_Point* points, int* count, LE_Point** changed, LE_Point& savedFirst,
                        LE_Point& savedLast);
    // Label length from (advance width, ascent, descent) triples; fixes the
    // triples in place.
    static double LabelSizeFromCharSize(int count, double* characters);
    // --- Curved labels along lines ---------------------------------------
    // A curve candidate: the free interval of its strip, its measure (not
    // positive for a fitting curve) and the overlap level of its interval.
    struct CurveCandidate {
        double intervalLength;
        double curveMeasure;
        int level;
    };
    // Grows the curved work arrays (character sizes, current and best chords,
    // both place records) to hold count characters, with a margin of 10.
    // false when memory could not be had.
    bool UpdateCurvePlacementMemory(long count);
    // Releases the curved work arrays; the capacity returns to 0.
    void freeCurveMemory();
    // Releases every work array of the line strips and the curved search
    // (the curved ones included).
    void freeWorkMemory();
    // The curved search over a line of pointCount vertices (window-relative,
    // may be moved by the simplification): the paths of the line, their
    // sides, the conflict test, the best candidate and its record. gap is the
    // label's distance from the line, size (text height, label length),
    // descent the depth of the text band below its baseline. 0 when a curved
    // position was found below the weight, else 2. The character sizes and
    // count must be set.
    int CurvedLineLabel(LE_Point* pts, int pointCount, bool force, LabelInfoRec* label,
                        WeightEnum weight, double gap, const double* size, double descent);
    // Whether the characters of the current candidate (current chords and
    // character sizes) keep clear of every barrier heavier than level, the
    // label's own symbol aside. Otherwise the first and last character hit
    // and the heaviest weight hit are given where asked for (a character
    // that has no box counts as hit by weight 3).
    bool CurvedCharactersAreFree(int level, LabelInfoRec* label, long* firstHit = nullptr,
                                 long* lastHit = nullptr, int* hitWeight = nullptr);
    // Base path that the curved branch of FindStripBarriers projects onto:
    // count points in the second work point array, cumulative distances in
    // the cumulative array, read against the vertex order when reversed.
    void setCurvedBasePath(long count, bool reversed) {
        m_basePathCount = count;
        m_curveReversed = reversed;
    }
    SkipList<CurvedPathRec>& curvedPaths() { return m_curvedPaths; }
    // Empties the curved path list.
    void clearCurvedPaths();
    int32_t curveCapacity() const { return m_curveCapacity; }
    double* characterSizes() { return m_charSizes.data(); }
    LE_Point* currentChords() { return m_curChords.data(); }
    LE_Point* bestChords() { return m_bestChords.data(); }
    CurveCandidate& currentCandidate() { return m_curCandidate; }
    CurveCandidate& bestCandidate() { return m_bestCandidate; }
    // Characters of the label under work; no more than the capacity is kept.
    void setCharacterCount(long count);
    long characterCount() const { return m_characterCount; }
    // Whether a free interval is worth laying the characters on, against the
    // best candidate so far.
    bool ProceedWithCurveLabeling(BestInterval interval);
    // Keeps the current candidate when it beats the best; true when the new
    // best cannot be improved on (the search may stop). size is not read.
    bool CompareCurveFitMeasures(double* size);
    // Writes the best candidate into the place record: one baseline segment
    // per character along the bottom of the text band (descent below the
    // chords), in map coordinates. When the best level is below weight each
    // character also enters the conflict index. true when the best level is
    // not below the weight; a failed barrier insertion sets error -1.
    bool FindOneCurvedLabel(bool force, LabelInfoRec* label, WeightEnum weight, double descent);
    // Lengthens a curved base path of n points (size: height, label length)
    // at the line's ends when its usable text length is below 1.2 times the
    // label length, and then sets the curved strip's mode (also for an inner
    // path, which is never moved). The missing length (halved for a path that
    // is the whole line), or 0 and nothing changed when none is missing.
    double ExtendBasePath(long n, LE_Point* path, double* size, CurvedPathRec* rec);
    // Segment and fraction of the distances from and to along a path whose
    // cumulative distances are given; reversed exchanges the two so that
    // the text starts at the interval's end. endSegment/endFraction may be null.
    static void ConvertIntervalToPathLocations(long n, LE_Point* path, double* cumulative,
                                               double from, double to, bool reversed,
                                               long* startSegment, double* startFraction,
                                               long* endSegment, double* endFraction);
    static int SkpStripCmpFun(StripRec** a, StripRec** b, SkipListIterator<StripRec*>* it);
    static int QSstripCmpFun(const void* a, const void* b);
    // Work arrays: grown to count + 100; false when they cannot grow.
    bool UpdateVertices0Memory(int count);
    bool UpdateVertices1Memory(int count);
    bool UpdateFlagsMemory(int count);
    bool UpdateDoublesMemory(int count);
    bool UpdateCumulativeDistancesMemory(int count);
    LE_Point* vertices0() { return m_vertices0.data(); }
    LE_Point* vertices1() { return m_vertices1.data(); }
    double* cumulativeDistances() { return m_cumulative.data(); }
    long vertices0Room() const { return m_vertices0.room(); }

    // --- Strips at the ends of a line ------------------------------------
    // Builds the theme's end-of-line specs from 15 priorities (3 rows of 5).
    // The number of specs, or -11 / -1.
    int PreProcessEndOfLineStrips(ThemeRec* theme, const int* priorities);
    bool FindLineSegmentAtEnd(const LE_Point* end, int pointCount, bool atStart, double* labelSize,
                              LE_Point& endPoint, LE_Point& direction);
    // Strips of the current line theme at one end; the entry after the last
    // strip written.
    StripRec* FindLineStripsAtEnd(StripRec* strip, double* gaps, double* labelSize, bool atStart,
                                  LE_Point endPoint, LE_Point direction, LE_Point* enclosure);
    void setStripTheme(ThemeRec* theme) { m_stripTheme = theme; }

    // --- Straight placement ------------------------------------------------
    bool FindBestFeasableInterval(WeightEnum levels, int stripCount, BestInterval& best);
    int BestIntervalCompare(BestInterval& best, StripRec& strip, double start, double end);
    static void PlaceStraightLabelInBestInterval(BestInterval& best);
    int FindOneLabel(int stripCount, bool force, LabelInfoRec* label, const double* labelSize,
                     WeightEnum weight);

    // --- Area label support ---------------------------------------------
    struct ShapeBox {
        double xmin, ymin, xmax, ymax;
    };
    struct LabelRatio {
        float ratio;
        SkipNode node; // the group's first candidate, null at the end
    };
    void CentroidOfRingInWindow(const LE_Point* ring, int n, double* window, int orientation,
                                int& count, Centroid* out, int depth);
    static int InnerPoint(Centroid* c, const LE_Point* ring, int n);
    int isPointInWindow(const LE_Point* p, bool relative) const;
    int isShapeOutsideWindow(const ShapeBox& b) const;
    static int labelStringLengthCmp(LabelInfoRec* a, LabelInfoRec* b,
                                    SkipListIterator<LabelInfoRec>* it);
    static int nameCmp(UChar* a, UChar* b, SkipListIterator<UChar>* it);
    // Groups of the theme's candidates from the iterator's candidate on,
    // sorted by ascending ratio (room is a hint; the array grows past it).
    // Null when memory runs out. The caller frees the array with oruDelete.
    LabelRatio* findLabelRatios(SkipListIterator<LabelInfoRec>& it, int room, ThemeRec* theme,
                                int* count);
    static int QSlabRatioCmp(const void* a, const void* b);
    static double arcLen2Fun(const LE_Point* pts, int n, const LE_Point** farthest);
    static double arcLengthFun(const LE_Point* pts, int n);
    // Size of a line piece against the label: its length in label widths
    // for horizontal labels set on the line (0x404), else its largest
    // squared extent over the squared label width.
    static double lineObjectSize(const LE_Point* pts, int count, const double* labelSize,
                                 int32_t flags);

    // --- Joining line pieces --------------------------------------------
    int combineArcs(SkipListIterator<LabelInfoRec> it);
    int MoveArcPoints(const ArcRec* piece, bool notFirst, int reversed, _MemHandleRec* store,
                      LE_Point* dest);
    static int QSarcNodeCmp(const void* a, const void* b);
    // Units of 16 bytes before the points of a line record of the theme.
    static int lineHeaderUnits(const ThemeRec* theme, const UChar* text);
    _MemHandleRec* shapeStore() { return m_shapeStore; }
    _MemHandleRec* joinStore() { return m_joinStore; }
    void closeJoinStore();

    // --- Themes ----------------------------------------------------------
    ThemeRec* themes() { return m_themes; }
    int themeCount() const { return m_themeCount; }
    int announcedThemes() const { return m_announcedThemes; }
    int currentTheme() const { return m_currentTheme; }
    // Makes theme index current (for callers that fill themes directly).
    void selectTheme(int index) { m_currentTheme = index; }
    // Creates the next theme and makes it current: its index, or a code.
    int addNewTheme(WeightEnum featureWeight, WeightEnum labelWeight, double bufferRatio,
                    bool keepUnplaced, bool curved);

    // --- Placement run: themes and shapes --------------------------------
    // Each returns the new theme's index, or the engine's error code.
    // A curved line theme bends labels along their lines where no straight
    // position is found; its shapes bring the sizes of their characters.
    int LABENG_newPointTheme(WeightEnum featureWeight, WeightEnum labelWeight, double bufferRatio,
                             bool keepUnplaced, const int* priorities, int angleCount,
                             const double* angles);
    int LABENG_newLineTheme(WeightEnum featureWeight, WeightEnum labelWeight, double bufferRatio,
                            bool keepUnplaced, HowManyLabelsEnum howMany,
                            LabelPositionEnum position, bool curved, const int* endPriorities);
    int LABENG_newAreaTheme(WeightEnum featureWeight, WeightEnum labelWeight, double bufferRatio,
                            bool keepUnplaced, HowManyLabelsEnum howMany);
    // Takes in one shape: a shape buffer of shapeBytes bytes laid out like a
    // shapefile record's content (machine byte order), the distance pair,
    // the NUL-terminated label text, the size pair (height, width), the
    // character sizes (curved themes only, else null), the caller's pointer
    // and the theme index (below 0: the current theme). 0 or a negative code
    // (-7 theme index too large, -8 kind does not fit the theme, -16 shape
    // buffer malformed or truncated; these are not kept).
    // A curved line theme reads the size pair as (text height, descent) and
    // the character sizes as (advance width, ascent, descent) per UTF-16 unit
    // of the text; the label length is the sum of the widths. Its labels
    // need the character sizes: without them the shape is refused with -16.
    int LABENG_addShape(const void* shape, int64_t shapeBytes, const double* distance,
                        const UChar* text, const double* size, const double* charSizes, void* user,
                        int themeIndex);

    const double* window() const { return m_window; }
    const double* localWindow() const { return m_localWindow; }
    double maxBoxHeight() const { return m_maxBoxHeight; }
    double maxLineHeight() const { return m_maxLineHeight; }
    // With false the scans walk the indexes themselves instead of asking the
    // barrier grids (the grids only make the scans faster; the placement is
    // the same either way). Given before any barrier is added.
    void useBarrierGrids(bool on) {
        m_useGrids = on;
        if (!on) {
            m_boxGrid.reset(0, 0);
            m_lineGrid.reset(0, 0);
            for (LabelBarrierGrid& g : m_boxGridOfWeight)
                g.reset(0, 0);
        }
    }
    // With true every barrier near a strip is tested against it, even once
    // the strip's intervals show that barriers of its weight can change
    // nothing (the shortened search places the same labels; this is for
    // comparing the two).
    void takeEveryBarrier(bool on) { m_exhaustiveBarriers = on; }
    double conflictEps() const { return m_conflictEps; }
    RandomGenerator& random() { return m_random; }

  private:
    struct ResultFile {
        int fd;
        int64_t writePos;
        int64_t readPos;
        char name[260];
    };

    int readResult(LabelCodeEnum which);
    int placeTheme(ThemeRec* theme, SkipListIterator<LabelInfoRec>& it, PlaceCallback callback,
                   void* user, int* stop);
    int placePoints(ThemeRec* theme, SkipListIterator<LabelInfoRec>& it, PlaceCallback callback,
                    void* user, int* stop);
    int placeLines(ThemeRec* theme, SkipListIterator<LabelInfoRec>& it, PlaceCallback callback,
                   void* user, int* stop);
    int placeAreas(ThemeRec* theme, SkipListIterator<LabelInfoRec>& it, PlaceCallback callback,
                   void* user, int* stop);
    void insertBox(const xBox& box);
    // Calls fn on the barriers of an index whose key lies in [low, high) and
    // whose bounds may meet area widened by margin, in the index's order,
    // until fn returns false (false then). The grid serves when it can; the
    // index is walked otherwise.
    template <class T, class Fn>
    static bool forBarriersNear(SkipList<T>& index, LabelBarrierGrid& grid, const double* area,
                                double margin, double low, double high, Fn fn) {
        if (const std::vector<const void*>* near = grid.query(area, margin, low, high)) {
            for (const void* r : *near)
                if (!fn(static_cast<const T*>(r)))
                    return false;
            return true;
        }
        T key{};
        setBarrierKey(key, low);
        for (SkipNode n = index.SearchNode(&key, nullptr); n != index.Head();
             n = index.Link(n, 0)) {
            const T* r = SkipList<T>::Data(n);
            if (!(barrierKey(*r) < high))
                break;
            if (!fn(r))
                return false;
        }
        return true;
    }
    bool addInterval(StripRec* strip, const BarrierInterval& iv);
    int dropCoveredStrips(int stripCount, const double* stripBounds, LabelInfoRec* label,
                          WeightEnum labelWeight, int live);
    void freeStripTable();
    void freeThemes();

    double m_window[4];
    double m_localWindow[4];
    double* m_windowPtr;
    double* m_localWindowPtr;
    double m_tolerance;
    double m_maxBoxHeight;
    double m_maxLineHeight;
    double m_conflictEps;
    LE_Point m_symbolCenter;
    double m_symbolRadius;
    SkipList<xBox> m_boxIndex;
    SkipList<LabelInfoRec> m_labelList;
    SkipList<UChar> m_nameList;
    SkipList<CurvedPathRec> m_curvedPaths;
    SkipList<xLine>* m_lineIndex;
    // The barriers of the box index (but the window border) and of the line
    // index filed by place, for the scans near a label.
    LabelBarrierGrid m_boxGrid;
    // The boxes again, one grid for each weight: the first look at a label
    // asks only for the boxes at least as heavy as it (see dropCoveredStrips).
    LabelBarrierGrid m_boxGridOfWeight[WeightHigh + 1];
    // The stretches of a label's strips that the heavy boxes block.
    struct HeavyStretch {
        int strip;
        double start, end;
    };
    std::vector<HeavyStretch> m_heavyStretches;
    LabelBarrierGrid m_lineGrid;
    bool m_useGrids = true;
    // The window border boxes: left, right, lower and upper. All four are
    // tested for every label: a label lying wholly above the window would
    // not reach the upper one by the scan of the index.
    const xBox* m_border[4];
    bool isBorder(const xBox* b) const {
        return b == m_border[0] || b == m_border[1] || b == m_border[2] || b == m_border[3];
    }
    _MemHandleRec* m_shapeStore;
    _MemHandleRec* m_joinStore;
    StripRec* m_strips;
    int m_stripCount;
    struct NameBlock {
        UChar* units;
        int64_t count;
    };
    NameBlock* m_nameBlocks; // every block, for checking pooled pointers
    int m_nameBlockCount;
    int m_nameBlockRoom;
    bool addNameBlock(UChar* units, int64_t count);
    UChar* m_nameBlock; // newest block
    UChar* m_nameFree;  // next free unit
    UChar* m_nameEnd;   // end of the newest block
    ResultFile m_results[2];
    MemTempNameFunc m_tempName;
    int64_t m_progressTotal;
    int64_t m_progressDone;
    int m_progressLast;
    RandomGenerator m_random;
    int m_distinctNames;
    int m_currentTheme;
    int m_themeCount;
    int m_announcedThemes;
    int m_shapeSequence;
    int m_state;
    ThemeRec* m_themes;
    int m_placements;
    int m_extraPlacements;
    int m_placedTotal;
    int m_unplacedTotal;
    int m_errorCode;
    ProgressFunc m_progress;
    LabelPlace* m_place;
    LabelPlace* m_setAside;
    int32_t m_placeRoom;    // segments the place records hold
    ThemeRec* m_stripTheme; // theme of the line label being stripped
    // Work arrays of the line strips and the curved search, kept from label
    // to label and freed when the run ends.
    LabelVector<LE_Point> m_vertices0;
    LabelVector<LE_Point> m_vertices1;
    LabelVector<char> m_flags;
    LabelVector<double> m_doubles0; // grows together with m_doubles1
    LabelVector<double> m_doubles1;
    LabelVector<double> m_cumulative;
    int32_t m_curveCapacity;
    long m_characterCount;
    LabelVector<double> m_charSizes;    // (width, ascent, descent) per character
    LabelVector<LE_Point> m_curChords;  // two points per character
    LabelVector<LE_Point> m_bestChords; // two points per character
    CurveCandidate m_curCandidate;
    CurveCandidate m_bestCandidate;
    LabelVector<double> m_pieceBounds; // bounds of the curved band's pieces and groups of pieces
    LabelVector<double> m_stripBounds; // bounds of the straight strips of one search
    // Per straight strip of one search: the weight of barriers that can no
    // longer change what the strip offers (-1: none), and the intervals kept
    // since its intervals were last combined.
    LabelVector<int> m_stripFull;
    LabelVector<int> m_stripPending;
    // The lowest and highest weight of the line barriers (-1 while none).
    int m_lineWeightLo = -1, m_lineWeightHi = -1;
    // Every barrier near a strip is taken, even where it can change nothing
    // (for comparison with the shortened search).
    bool m_exhaustiveBarriers = false;
    // The shape under intake taken apart, and the points of one of its
    // parts: kept from shape to shape.
    std::vector<int32_t> m_shapeParts;
    std::vector<LE_Point> m_shapePoints;
    std::vector<LE_Point> m_shapeWork;
    long m_basePathCount; // points of the curved base path under work
    bool m_curveReversed; // the base path under work reads against its vertices
};
