// Joining the line pieces of one name or shape into chains before a line
// theme is placed.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unicode/ustring.h>

#include "LabelEngine.h"
#include "kellutil.h"

namespace {

// An end point on the grid: x, y and the signed piece number (+k first
// point of piece k, -k last point).
struct ArcNode {
    int32_t x;
    int32_t y;
    int32_t piece;
};

// Scales a coordinate to a whole cell number. The clamp has to come before the cast, because
// converting a double outside the int32 range is undefined. An undefined coordinate gets
// INT32_MIN, which lies below the clamp of -2^30, so it never shares a cell with a real one.
int32_t toGrid(double v, double scale) {
    double g = v * scale;
    // Far-off or undefined coordinates fall into the outermost cells.
    const double lim = 1073741824.0; // 2^30
    if (!(g == g))
        return INT32_MIN;
    if (g > lim)
        g = lim;
    if (g < -lim)
        g = -lim;
    return static_cast<int32_t>(g); // truncation towards zero
}

// Index into ArcRec::link for the end that a signed piece number names: +3 gives 0, the first
// point of piece 3, and -3 gives 1, its last point.
int endOf(int32_t signedPiece) {
    return signedPiece > 0 ? 0 : 1;
}

// Doubles the capacity until wanted fits, so 40 becomes 80 for a wanted 42. A failure leaves array
// and capacity as they were, and the caller still has its old block to free. The test against 2^29
// keeps the doubling within int.
template <class T> bool growArray(T*& array, int& capacity, int wanted) {
    if (wanted <= capacity)
        return true;
    int cap = capacity > 0 ? capacity : 16;
    while (cap < wanted) {
        if (cap > (1 << 29))
            return false;
        cap *= 2;
    }
    T* grown = static_cast<T*>(oruRealloc(array, sizeof(T) * static_cast<size_t>(cap)));
    if (!grown)
        return false;
    array = grown;
    capacity = cap;
    return true;
}

} // namespace

// Pieces count from 1, so parent 0 can mark a root. The second loop hangs every piece on the path
// directly under the root: with 4 under 3 under 2, a search from 4 returns 2 and puts 4 under 2.
// It must not run once combineArcs has set a parent to -1, which would be taken as an index.
int DisjFindRoot(ArcRec* pieces, int k) {
    int r = k;
    while (pieces[r].parent != 0)
        r = pieces[r].parent;
    while (k != r) {
        int next = pieces[k].parent;
        pieces[k].parent = r;
        k = next;
    }
    return r;
}

// Both arguments must be different roots. The lower rank goes under the higher, except that piece
// 1 stays a root whatever its rank: combineArcs later reads the joined chain from the record of
// piece 1.
int DisjLink(ArcRec* pieces, int a, int b) {
    if (b == 1 || (pieces[a].rank < pieces[b].rank && a != 1)) {
        pieces[a].parent = b;
        if (pieces[b].rank <= pieces[a].rank)
            ++pieces[b].rank;
        return b;
    }
    pieces[b].parent = a;
    if (pieces[a].rank <= pieces[b].rank)
        ++pieces[a].rank;
    return a;
}

int DisjFormUnion(ArcRec* pieces, int a, int b) {
    int ra = DisjFindRoot(pieces, a);
    int rb = DisjFindRoot(pieces, b);
    // Linking a root to itself would make DisjFindRoot loop forever.
    if (ra == rb)
        return ra;
    return DisjLink(pieces, ra, rb);
}

// Sorts by cell only, so that ends in one cell become neighbours. The order within a cell is left
// open, and with three or more ends there it decides which two get linked.
int LabelEngine::QSarcNodeCmp(const void* a, const void* b) {
    const ArcNode* p = static_cast<const ArcNode*>(a);
    const ArcNode* q = static_cast<const ArcNode*>(b);
    if (p->x != q->x)
        return p->x < q->x ? -1 : 1;
    if (p->y != q->y)
        return p->y < q->y ? -1 : 1;
    return 0;
}

// Length of the header before a record's points, in units of 16 bytes: 2 for a plain line, and for
// a curved theme 7 with a text of two UTF-16 units.
int LabelEngine::lineHeaderUnits(const ThemeRec* theme, const UChar* text) {
    if (theme && theme->curved)
        return 2 * u_strlen(text) + 3;
    return 2;
}

// Appends one piece to a chain and returns the units written, or LE_ERR_STORE. The chain's first
// piece brings the header along. A later piece leaves out the point it shares with the piece
// before: its first point when copied forwards, its last when reversed.
int LabelEngine::MoveArcPoints(const ArcRec* piece, bool notFirst, int reversed,
                               _MemHandleRec* store, LE_Point* dest) {
    const LabelInfoRec* rec = piece->record;
    int pc = rec->pointCount;
    int k = notFirst ? pc - 1 : pc;
    const LE_Point* src = static_cast<const LE_Point*>(MEM_get(store, rec->recordId));
    if (!src || pc < 1)
        return LE_ERR_STORE;
    int header = lineHeaderUnits(rec->theme, rec->text);
    // A unit of 16 bytes is one LE_Point.
    int written = 0;
    if (!notFirst) {
        std::memcpy(dest, src, sizeof(LE_Point) * static_cast<size_t>(header));
        written = header;
    }
    const LE_Point* pts = src + header;
    if (!reversed) {
        for (int i = notFirst ? 1 : 0; i < pc; ++i)
            dest[written++] = pts[i];
    } else {
        for (int i = k - 1; i >= 0; --i)
            dest[written++] = pts[i];
    }
    return written;
}

// Takes the run of records of one theme from the iterator, group by group. Pieces whose ends meet
// form a set, and the pieces left without a candidate get recordId -1. For symbol-like positions
// no chain is written, and each set's root keeps its own shape.
int LabelEngine::combineArcs(SkipListIterator<LabelInfoRec> it) {
    LabelInfoRec* first = it.Element();
    if (!first)
        return m_errorCode;
    ThemeRec* theme = first->theme;
    const bool symbolLike = (theme->position & PlaceOnTopHorizontal) == PlaceOnTopHorizontal;
    if (!symbolLike) {
        closeJoinStore();
        m_joinStore = MEM_open(32768, 32, m_tempName);
        if (!m_joinStore)
            return setError(LE_ERR_MEMORY);
    }
    const double side = std::max(m_localWindow[2], m_localWindow[3]);
    // The larger window side spans 32768 cells. With a side of 1000, ends at 5.01 and 5.03 both
    // fall into cell 164 and meet, while 5.00 falls into cell 163 and does not.
    const double scale = side > 0 ? 32768.0 / side : 0.0;

    int pieceCap = 40, nodeCap = 80;
    ArcRec* pieces = static_cast<ArcRec*>(oruMalloc(sizeof(ArcRec) * pieceCap));
    ArcNode* nodes = static_cast<ArcNode*>(oruMalloc(sizeof(ArcNode) * nodeCap));
    bool* reached = nullptr;
    int reachedCap = 0;
    if (!pieces || !nodes) {
        oruDelete(pieces);
        oruDelete(nodes);
        return setError(LE_ERR_MEMORY);
    }

    LabelInfoRec* cur = first;
    while (cur && cur->theme == theme && m_errorCode == 0) {
        // 2. One group: its pieces and their end points.
        const int32_t seq = cur->sequence;
        const UChar* text = cur->text;
        int np = 0, nn = 0;
        // Texts are compared by pointer, so records group by name only when they share one string
        // and follow each other in the iteration.
        while (cur && cur->theme == theme &&
               (theme->howMany == LabelsPerShape ? cur->sequence == seq : cur->text == text)) {
            if (progressFun(1) != 0) {
                setError(LE_ERR_STOPPED);
                break;
            }
            if (cur->recordId >= 0) {
                // Entry 0 of pieces stays unused, so piece np + 1 needs np + 2 entries. A piece
                // adds up to two nodes.
                if (!growArray(pieces, pieceCap, np + 2) || !growArray(nodes, nodeCap, nn + 2)) {
                    setError(LE_ERR_MEMORY);
                    break;
                }
                const LE_Point* rec =
                    static_cast<const LE_Point*>(MEM_get(m_shapeStore, cur->recordId));
                if (!rec || cur->pointCount < 1) {
                    setError(LE_ERR_MEMORY);
                    break;
                }
                const LE_Point* pts = rec + lineHeaderUnits(theme, cur->text);
                int k = ++np;
                pieces[k] = ArcRec{cur, {0, 0}, 0, 0};
                ArcNode a{toGrid(pts[0].x, scale), toGrid(pts[0].y, scale), k};
                const LE_Point& lp = pts[cur->pointCount - 1];
                ArcNode b{toGrid(lp.x, scale), toGrid(lp.y, scale), -k};
                nodes[nn++] = a;
                // A piece that closes on itself enters one node only, otherwise it could be linked
                // to itself.
                if (b.x != a.x || b.y != a.y)
                    nodes[nn++] = b;
            }
            cur = it.Next();
        }
        if (m_errorCode)
            break;
        // The inner loop has already moved cur past this group, so going on here still ends.
        if (np == 0)
            continue;

        // 3, 4. Meeting ends: one set each, linked pairwise where free.
        std::qsort(nodes, static_cast<size_t>(nn), sizeof(ArcNode), QSarcNodeCmp);
        for (int i = 1; i < nn; ++i) {
            const ArcNode& p = nodes[i - 1];
            const ArcNode& q = nodes[i];
            if (p.x != q.x || p.y != q.y)
                continue;
            int a = std::abs(p.piece), b = std::abs(q.piece);
            DisjFormUnion(pieces, a, b);
            int ea = endOf(p.piece), eb = endOf(q.piece);
            // An end takes one link at most. With +1, -2 and +3 in one cell, sorted so, 1 and 2
            // are linked; 3 joins their set but stays unlinked there, and the second pass gives it
            // a chain of its own.
            if (pieces[a].link[ea] == 0 && pieces[b].link[eb] == 0) {
                pieces[a].link[ea] = q.piece;
                pieces[b].link[eb] = p.piece;
            }
        }

        if (!symbolLike) {
            if (!growArray(reached, reachedCap, np + 1)) {
                setError(LE_ERR_MEMORY);
                break;
            }
            std::memset(reached, 0, sizeof(bool) * static_cast<size_t>(np + 1));
            // 5. Chains: first from every root, then from every piece that
            // no chain reached (pieces of a set joined where three or more
            // ends meet), so that every piece stays labelled.
            for (int pass = 0; pass < 2 && m_errorCode == 0; ++pass) {
                for (int r = 1; r <= np && m_errorCode == 0; ++r) {
                    if (reached[r] || (pass == 0 && pieces[r].parent != 0))
                        continue;
                    // The chain's start: walk away through the first point.
                    int s = r, inEnd = 0, steps = 0;
                    for (;;) {
                        int32_t l = pieces[s].link[inEnd];
                        if (l == 0)
                            break;
                        int next = std::abs(l);
                        // The links form a ring without a free end, so the chain starts at r
                        // itself.
                        if (next == r || ++steps > np) {
                            s = r;
                            inEnd = 0;
                            break;
                        }
                        s = next;
                        // A positive link arrives at the first point of the next piece, so the
                        // walk leaves through its last. When the walk ends, inEnd is the free end
                        // where writing starts, and 1 means that piece is copied reversed.
                        inEnd = l > 0 ? 1 : 0;
                    }
                    // Count, then write.
                    int64_t count = 1;
                    {
                        // This walk must take the same steps as the writing loop below, since its
                        // count sizes the block. Each joint counts once: pieces of 4 and 3 points
                        // give 1 + 3 + 2 = 6.
                        int p = s, in = inEnd, guard = 0;
                        for (;;) {
                            count += pieces[p].record->pointCount - 1;
                            int32_t l = pieces[p].link[1 - in];
                            if (l == 0 || std::abs(l) == s || ++guard >= np)
                                break;
                            p = std::abs(l);
                            in = l > 0 ? 0 : 1;
                        }
                    }
                    int header = lineHeaderUnits(theme, pieces[r].record->text);
                    int64_t units = count + header;
                    int id = -1;
                    LE_Point* dest = nullptr;
                    // MEM_put takes its size as an int; a chain too long for that leaves dest null
                    // and ends in the memory error.
                    if (units * 16 < INT32_MAX)
                        dest = static_cast<LE_Point*>(
                            MEM_put(m_joinStore, static_cast<int>(units * 16), &id));
                    if (!dest) {
                        setError(LE_ERR_MEMORY);
                        break;
                    }
                    int p = s, in = inEnd, guard = 0;
                    bool notFirst = false;
                    int64_t written = 0;
                    for (;;) {
                        reached[p] = true;
                        int w =
                            MoveArcPoints(&pieces[p], notFirst, in, m_shapeStore, dest + written);
                        if (w < 0) {
                            setError(LE_ERR_STORE);
                            break;
                        }
                        written += w;
                        notFirst = true;
                        int32_t l = pieces[p].link[1 - in];
                        if (l == 0 || std::abs(l) == s || ++guard >= np)
                            break;
                        p = std::abs(l);
                        in = l > 0 ? 0 : 1;
                    }
                    if (m_errorCode)
                        break;
                    // From here the record's id belongs to m_joinStore, no longer to m_shapeStore.
                    // No later chain reads this piece again, because links pair ends one to one
                    // and chains therefore share no pieces.
                    pieces[r].record->recordId = id;
                    pieces[r].record->pointCount = static_cast<int32_t>(count);
                    if (pass == 1)
                        pieces[r].parent = -1; // keeps its candidate below
                }
            }
            if (m_errorCode)
                break;
            // 6. The group's first piece measures the whole chain.
            const LE_Point* rec =
                static_cast<const LE_Point*>(MEM_get(m_joinStore, pieces[1].record->recordId));
            if (!rec) {
                setError(LE_ERR_STORE);
                break;
            }
            // The size pair is the second 16-byte unit of the header, hence two doubles in.
            const double* size = reinterpret_cast<const double*>(rec) + 2;
            pieces[1].record->key =
                lineObjectSize(rec + lineHeaderUnits(theme, pieces[1].record->text),
                               pieces[1].record->pointCount, size, theme->position);
        }
        // Pieces below a root lose their candidate, since the root's record stands for them. Roots
        // have parent 0 and second-pass chain heads -1, so both are kept.
        for (int k = 1; k <= np; ++k)
            if (pieces[k].parent > 0)
                pieces[k].record->recordId = -1;
    }
    // Errors inside the loops break out to this point instead of returning, so that the three work
    // arrays are released on every such path.
    oruDelete(pieces);
    oruDelete(nodes);
    oruDelete(reached);
    return m_errorCode;
}
