/*
 * Implements a map coordinate system on top of the projection engine: it is set from a code, a
 * text or an engine handle, may carry a datum transformation, and converts points in place between
 * systems, with WGS 84 as the hub. The setters end in setPECoordSys and setPEGeogtran, which own
 * the handles they receive; setting a system drops the datum transformation, so the system is set
 * first and the datum after it. Systems are entered in a process-wide list guarded by one mutex,
 * where a newly set system looks for an equal one whose horizons it can copy instead of computing
 * them. project chains the single conversions and stops at the first that loses points.
 */
#include "COruCoordSys.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "COruBitSet.h"
#include "COruPE_Geogcs.h"
#include "COruPE_Nullcs.h"
#include "COruPE_Projcs.h"
#include "COruShape.h"
#include "COruUString.h"
#include "GeogtranTbl.h"
#include "IOruFeatureGeometry.h"
#include "IOruPolygon.h"
#include "OruCsysTrace.h"
#include "OruHorizon.h"
#include "OruMutex.h"
#include "OruPointCast.h"
#include "VelMapUnits.h"
#include "coordsysfactory.h"
#include "kellutil.h"
#include "projeng.h"

OruCsysTraceFlags g_oruCsysTrace;

namespace {

// The list mutex: created by the library's static initialisation and never
// destroyed, so that objects released during exit still find it.
OruMutex& listMutex() {
    static OruMutex* mutex = new OruMutex;
    return *mutex;
}
// Forces the mutex into existence while the library loads, so its creation does not wait for the
// first system.
struct ListMutexInit {
    ListMutexInit() { listMutex(); }
} s_listMutexInit;

// The default coordinate system of the data objects' queries: an empty
// system of this library, installed when the library is loaded unless a
// program installed its own first.
IOruCoordSys* createEmptyCoordSys() {
    return new COruCoordSys();
}
// Installs the factory only where none is set, so a program that registered its own before this
// library was loaded keeps it.
struct DefaultCoordSysInit {
    DefaultCoordSysInit() {
        if (!getOruCoordSysFactory())
            setOruCoordSysFactory(&createEmptyCoordSys);
    }
} s_defaultCoordSysInit;

// One entry of the process-wide list. It holds a plain pointer without a reference, so being
// listed does not keep a system alive; release unlinks the system before deleting it.
struct ListNode {
    ListNode* prev;
    ListNode* next;
    COruCoordSys* object;
};
ListNode* s_head = nullptr;
ListNode* s_tail = nullptr;
// Numbers the systems for the traces. It is atomic because constructors draw a number without
// holding the list mutex.
std::atomic<int> s_objectCounter{0};

// "name" of the first double-quoted name in text, at most 63 characters;
// "NULL" without text, "?" without quotes.
void quotedName(const char* text, char out[64]) {
    // The caller's buffer of 64 bytes is always terminated: the copy stops at 63 characters, at
    // the closing quote or at the end of the text, so GEOGCS["GCS_A",... gives GCS_A.
    if (!text) {
        std::strcpy(out, "NULL");
        return;
    }
    const char* q = std::strchr(text, '"');
    if (!q) {
        std::strcpy(out, "?");
        return;
    }
    ++q;
    size_t n = 0;
    while (q[n] && q[n] != '"' && n < 63)
        ++n;
    std::memcpy(out, q, n);
    out[n] = '\0';
}

bool isNaN(double v) {
    return std::isnan(v);
}

// Traces the text of a system or transformation over several lines: an
// element that opens a bracket starts a new line indented by its depth (one
// more for PARAMETER); SPHEROID and plain values follow on the line.
void dumpText(const char* text) {
    std::string line;
    int depth = 0;
    const char* p = text;
    auto flush = [&]() {
        if (!line.empty())
            printFmt(ORU_CSYS_TRACE_LEVEL, "%s", line.c_str());
        line.clear();
    };
    while (*p) {
        // read one token up to '[', ',', ']'
        const char* start = p;
        // Brackets and commas inside a quoted name do not end the token; without this a name such
        // as "A, B" would be split and the depth could go wrong.
        bool quoted = false;
        while (*p && (quoted || (*p != '[' && *p != ',' && *p != ']'))) {
            if (*p == '"')
                quoted = !quoted;
            ++p;
        }
        std::string token(start, static_cast<size_t>(p - start));
        if (*p == '[') {
            bool inlineElem = token == "SPHEROID";
            if (!inlineElem) {
                // The finished line goes out before the new element starts, so a line is printed
                // only once its successor begins; the last one is printed by the flush after the
                // loop.
                flush();
                int indent = depth + (token == "PARAMETER" ? 1 : 0);
                line.assign(static_cast<size_t>(indent) * 2, ' ');
            } else {
                line += ' ';
            }
            line += token;
            line += '[';
            ++depth;
            ++p;
        } else {
            line += token;
            if (*p == ',') {
                line += ',';
                ++p;
            } else if (*p == ']') {
                line += ']';
                --depth;
                ++p;
                if (*p == ',') {
                    line += ',';
                    ++p;
                }
            }
        }
    }
    flush();
}

const char* poleStateLetter(int s) {
    switch (s) {
    case 0:
        return "o";
    case 1:
        return "e";
    case 2:
        return "i";
    default:
        return "?";
    }
}
const char* poleTypeLetter(int t) {
    switch (t) {
    case 0:
        return "n";
    case 1:
        return "p";
    case 2:
        return "s";
    default:
        return "c";
    }
}

const int kWgs84Equivalents[] = {
    4326,   4133,   4140,   4148,   4151,   4152,   4167,   4170,   4171,   4172,   4173,   4176,
    4180,   4189,   4190,   4258,   4269,   4283,   4612,   4619,   4627,   4659,   4661,   4669,
    4674,   4686,   4687,   4694,   4737,   4742,   104114, 104115, 104116, 104117, 104118, 104119,
    104120, 104121, 104122, 104123, 104124, 104129, 104133, 104134, 104137, 104258,
};

char s_dataHome[1024];
char s_objEditHome[1024];

bool copyHome(char (&buffer)[1024], const char* path) {
    if (!path || !*path)
        return false;
    // The terminating zero has to fit as well, so the longest path accepted has 1023 characters.
    // On refusal the buffer keeps its earlier content.
    size_t n = std::strlen(path);
    if (n >= sizeof buffer)
        return false; // a cut path would name another directory
    std::memcpy(buffer, path, n + 1);
    return true;
}

} // namespace

bool oruIsWgs84Equivalent(int code) {
    // WGS 84 itself, 4326, is in the table too, so a caller asking for "WGS 84 or equal to it"
    // needs no separate test.
    for (int c : kWgs84Equivalents)
        if (c == code)
            return true;
    return false;
}

bool oruTraceKeywordIs(const char* item, const char* keyword) {
    return strcasecmp(item, keyword) == 0;
}

// ---- list ------------------------------------------------------------------

void COruCoordSys::addCoordSysToList(COruCoordSys* cs) {
    // When no memory is left the system stays usable but unlisted: listCount does not count it and
    // findMatchingCoordSys never offers it to others.
    ListNode* node = static_cast<ListNode*>(oruMalloc(sizeof(ListNode)));
    if (!node)
        return;
    node->object = cs;
    node->next = nullptr;
    // The node is filled before the lock is taken, so only the linking happens under it. New
    // systems go to the tail, and a search from the head therefore meets the longest listed ones
    // first.
    OruMutexLock lock(listMutex());
    node->prev = s_tail;
    if (s_tail)
        s_tail->next = node;
    else
        s_head = node;
    s_tail = node;
}

void COruCoordSys::delCoordSysFromList(COruCoordSys* cs) {
    if (g_oruCsysTrace.peCoordSys)
        printFmt(ORU_CSYS_TRACE_LEVEL, "==>delCoordSysFromList - looking for %08d, pointer %p ",
                 cs->m_nObjectNumber, static_cast<void*>(cs));
    // The lock also holds off deletion: a thread in findMatchingCoordSys may be looking at this
    // very object, and release deletes it only after this method has got the lock and taken the
    // node out.
    OruMutexLock lock(listMutex());
    for (ListNode* n = s_head; n; n = n->next) {
        if (n->object != cs)
            continue;
        if (g_oruCsysTrace.peCoordSys)
            printFmt(ORU_CSYS_TRACE_LEVEL, "==>delCoordSysFromList %08d found, pointer %p",
                     cs->m_nObjectNumber, static_cast<void*>(cs));
        if (n->prev)
            n->prev->next = n->next;
        else
            s_head = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            s_tail = n->prev;
        // The node came from oruMalloc and is freed by its counterpart; the system itself is left
        // to the caller. A system that is not in the list falls through the loop without effect.
        oruDelete(n);
        return;
    }
}

// Lists the systems still alive with their reference counts, as a check for leaks, and works only
// while the trace is on. It frees the nodes and not the systems, so a system released later simply
// finds no entry.
void COruCoordSys::freeCoordSysList() {
    if (!g_oruCsysTrace.peCoordSys)
        return;
    OruMutexLock lock(listMutex());
    ListNode* n = s_head;
    while (n) {
        printFmt(ORU_CSYS_TRACE_LEVEL, "==>Coordsys %08d Exists (%d)", n->object->m_nObjectNumber,
                 static_cast<int>(__atomic_load_n(&n->object->m_nRefCount, __ATOMIC_RELAXED)));
        // The successor is read before the node is freed, since the node's memory must not be
        // touched afterwards.
        ListNode* next = n->next;
        oruDelete(n);
        n = next;
    }
    s_head = s_tail = nullptr;
}

int COruCoordSys::listCount() {
    OruMutexLock lock(listMutex());
    int count = 0;
    for (ListNode* n = s_head; n; n = n->next)
        ++count;
    return count;
}

// Returns another listed system with the same positive code or the same non-empty text, with a
// reference added that the caller must release, or null. Codes of zero or below mean "unknown" and
// never match, so two systems without a code are compared by text alone.
COruCoordSys* COruCoordSys::findMatchingCoordSys() {
    if (g_oruCsysTrace.peCoordSys)
        printFmt(ORU_CSYS_TRACE_LEVEL, "==>findMatchingCoordSys - looking for %08d, pointer %p ",
                 m_nObjectNumber, static_cast<void*>(this));
    OruMutexLock lock(listMutex());
    for (ListNode* n = s_head; n; n = n->next) {
        COruCoordSys* o = n->object;
        if (o == this)
            continue;
        bool sameCode =
            o->m_nCoordSysCode > 0 && m_nCoordSysCode > 0 && o->m_nCoordSysCode == m_nCoordSysCode;
        bool sameText = o->m_sCoordSysText.length() > 0 && m_sCoordSysText.length() > 0 &&
                        o->m_sCoordSysText.equals(m_sCoordSysText, 0);
        if (sameCode || sameText) {
            // A reference only while another is held: one at zero is being
            // deleted.
            int32_t count = __atomic_load_n(&o->m_nRefCount, __ATOMIC_RELAXED);
            // The count is raised only from the value just read. If another thread changes it in
            // between, the exchange fails, reloads count and the loop tests again: 1 becomes 2,
            // but a count that has dropped to 0 ends the loop and the entry is passed over.
            while (count > 0 &&
                   !__atomic_compare_exchange_n(&o->m_nRefCount, &count, count + 1, true,
                                                __ATOMIC_ACQ_REL, __ATOMIC_RELAXED)) {
            }
            if (count <= 0)
                continue;
            if (g_oruCsysTrace.peCoordSys)
                printFmt(ORU_CSYS_TRACE_LEVEL, "==>findMatchingCoordSys - found %08d, pointer %p ",
                         o->m_nObjectNumber, static_cast<void*>(o));
            return o;
        }
    }
    return nullptr;
}

// ---- life cycle ------------------------------------------------------------

COruCoordSys::COruCoordSys() {
    m_nObjectNumber = ++s_objectCounter;
    // An engine without a system stands in from the start, so the object is a valid empty system
    // until one of the setters fills it.
    m_pEngine = new COruPE_Nullcs;
    if (g_oruCsysTrace.peCoordSys)
        printFmt(ORU_CSYS_TRACE_LEVEL, "==>Coordsys %08d Create", m_nObjectNumber);
    addCoordSysToList(this);
}

COruCoordSys::COruCoordSys(const COruCoordSys* other) {
    m_nObjectNumber = ++s_objectCounter;
    m_pEngine = new COruPE_Nullcs;
    if (g_oruCsysTrace.peCoordSys) {
        if (other)
            printFmt(ORU_CSYS_TRACE_LEVEL, "==>Coordsys %08d Cloned %d, pointer %p",
                     m_nObjectNumber, other->m_nObjectNumber, static_cast<void*>(this));
        else
            printFmt(ORU_CSYS_TRACE_LEVEL, "==>Coordsys %08d Create, pointer %p", m_nObjectNumber,
                     static_cast<void*>(this));
    }
    if (other) {
        // The handles are cloned because each system deletes its own. The system has to come
        // before the transformation: setPECoordSys goes through reset, which would throw away a
        // transformation set earlier.
        pe_object* h = other->m_pEngine ? other->m_pEngine->getHandle() : nullptr;
        setPECoordSys(h ? pe_coordsys_clone(h) : nullptr, other->m_sCoordSysText,
                      other->m_nCoordSysCode);
        setPEGeogtran(other->m_hGeogtran1 ? pe_geogtran_clone(other->m_hGeogtran1) : nullptr,
                      other->m_sGeogtran1Text, other->m_nGeogtran1Code);
    }
    // The copy is listed last, so no other thread can match it half filled. Its own search during
    // setPECoordSys already finds the original if that is listed, and normally takes over its
    // horizons.
    addCoordSysToList(this);
}

COruCoordSys::~COruCoordSys() {
    if (g_oruCsysTrace.peCoordSys)
        printFmt(ORU_CSYS_TRACE_LEVEL, "==>Coordsys %08d Delete, pointer %p", m_nObjectNumber,
                 static_cast<void*>(this));
    reset();
    delete m_pEngine;
    m_pEngine = nullptr;
    if (g_oruCsysTrace.peCoordSys)
        printFmt(ORU_CSYS_TRACE_LEVEL, "==>Coordsys %08d Deleted!!!, pointer %p", m_nObjectNumber,
                 static_cast<void*>(this));
}

// The count changes without the list lock: every geometry projected takes
// and drops references to both its systems, on every thread drawing. The
// lock guards the list alone; a system whose count has reached zero is never
// taken again (findMatchingCoordSys passes it over), so its last release
// removes and deletes it alone.
void COruCoordSys::addRef() {
    // Relaxed order is enough here, because whoever adds a reference already holds one or has just
    // secured one under the list lock.
    __atomic_add_fetch(&m_nRefCount, 1, __ATOMIC_RELAXED);
}

void COruCoordSys::release() {
    // The acquire-release order makes the writes of threads that dropped their references earlier
    // visible to the thread that deletes the object.
    if (__atomic_sub_fetch(&m_nRefCount, 1, __ATOMIC_ACQ_REL) > 0)
        return;
    delCoordSysFromList(this);
    delete this;
}

// Drops both datum steps together. The second is derived from the first in setPEGeogtran and has
// no meaning without it.
void COruCoordSys::clearGeogtrans() {
    if (m_hGeogtran1)
        pe_geogtran_del(m_hGeogtran1);
    if (m_hGeogtran2)
        pe_geogtran_del(m_hGeogtran2);
    m_hGeogtran1 = m_hGeogtran2 = nullptr;
    m_sGeogtran1Text = "";
    m_sGeogtran2Text = "";
    m_sGeogtran1Name = "";
    m_sGeogtran2Name = "";
    m_nGeogtran1Code = m_nGeogtran2Code = 0;
    m_dPrimem1 = m_dPrimem2 = 0.0;
}

// Returns the object to the state before any system was set, including the datum transformation
// and both error codes. It leaves m_pEngine null, so a caller that keeps the object has to install
// a new engine, as setPECoordSys does.
void COruCoordSys::reset() {
    delete m_pEngine;
    m_pEngine = nullptr;
    clearGeogtrans();
    if (m_pPCSInfo)
        pe_pcsinfo_del(m_pPCSInfo);
    m_pPCSInfo = nullptr;
    // For a geographic system both horizon members can point to the same object; buildHorizons
    // took a reference for each, so both are released.
    oruRelease(m_pGCSHorizon);
    oruRelease(m_pPCSHorizon);
    oruRelease(m_pGCSShape);
    m_ptCenterCM = COruPt();
    m_ptCenterNE = COruPt();
    m_dPrimem = 0.0;
    m_dCentralMeridian = 0.0;
    m_sCoordSysText = "";
    m_sCoordSysName = "";
    // The code -1 stands for "no code" and keeps the system out of the code comparisons, which
    // require positive values.
    m_nCoordSysCode = -1;
    m_nGCSHorizonKind = m_nGCSHorizonInclusive = m_nPCSHorizonKind = -1;
    m_nProjectionCode = -1;
    m_nPoles = 0;
    m_bWgs84 = m_bGeographic = m_bWorld = 0;
    m_nCoordSysError = 0;
    m_nDatumError = 0;
}

// Both cases occur: no engine at all after reset, and an engine that holds no handle for an empty
// system.
int COruCoordSys::isNull() {
    return !m_pEngine || !m_pEngine->getHandle();
}

pe_object* COruCoordSys::getPECoordSys() {
    return m_pEngine ? m_pEngine->getHandle() : nullptr;
}

// ---- setting the system ------------------------------------------------------

int COruCoordSys::setPECoordSys(pe_object* handle, const char* /*text*/, int id) {
    m_nCoordSysError = 0;
    if (!handle) {
        reset();
        m_pEngine = new COruPE_Nullcs;
        return 1;
    }
    // The lock spans the whole refill, because the system may already be listed and searches on
    // other threads read its code and text. findMatchingCoordSys, and a last release of the match,
    // lock the same mutex again on this thread, so the mutex has to allow nested locking.
    OruMutexLock lock(listMutex());
    reset();
    int rc = setPECoordSysLocked(handle, id);
    // A refused handle leaves no engine behind; the empty one is put in so that later calls find
    // an empty system.
    if (!m_pEngine)
        m_pEngine = new COruPE_Nullcs;
    return rc;
}

// Expects the list lock to be held and the object to be freshly reset. Geographic and projected
// handles are told apart here, and any other kind is deleted and refused.
int COruCoordSys::setPECoordSysLocked(pe_object* handle, int id) {
    char name[PE_NAME_LEN];
    bool wgsSet = false;
    if (pe_geogcs_p(handle)) {
        m_pEngine = new COruPE_Geogcs(handle);
        if (!m_pEngine) {
            pe_coordsys_del(handle);
            return 0;
        }
        // With a given id the answer is known at once. A system set from text or from a handle has
        // to wait until its code has been looked up below.
        if (id > 0) {
            m_bWgs84 = (id == 4326);
            wgsSet = true;
        }
        m_sCoordSysName = pe_geogcs_name(handle, name);
        m_bGeographic = 1;
        m_bWorld = 1;
        m_nProjectionCode = 0;
        // The meridian's longitude is kept for shiftPrimeMeridian, which needs it when no datum
        // transformation is set.
        m_dPrimem = pe_primem_longitude(pe_geogcs_primem(handle));
    } else if (pe_projcs_p(handle)) {
        m_pEngine = new COruPE_Projcs(handle);
        if (!m_pEngine) {
            pe_coordsys_del(handle);
            return 0;
        }
        m_sCoordSysName = pe_projcs_name(handle, name);
        // A projected system never counts as WGS 84, whatever datum it is based on, so project
        // always runs its projection step.
        m_bWgs84 = 0;
        wgsSet = true;
        m_bGeographic = 0;
        m_nProjectionCode = pe_factory_code(pe_projcs_projection(handle));
        m_dPrimem = pe_primem_longitude(pe_geogcs_primem(pe_projcs_geogcs(handle)));
        PE_PARAMETER params[PE_PARM_MAX] = {};
        pe_projcs_parameters(handle, params);
        m_ptCenterCM = COruPt(pe_parameter_value(params[2]), pe_parameter_value(params[6]));
        m_ptCenterNE = COruPt(pe_parameter_value(params[0]), pe_parameter_value(params[1]));
        m_pPCSInfo = pe_pcsinfo_generate(handle);
        if (m_pPCSInfo) {
            m_bWorld = PE_PCSINFO_WORLD(m_pPCSInfo);
            m_dCentralMeridian = m_pPCSInfo->central_meridian;
            // Counts the hemispheres whose pole state is 2, which gives 0, 1 or 2: north 2 and
            // south 1 give 1.
            m_nPoles = (PE_PCSINFO_NORTH_STATE(m_pPCSInfo) == 2) +
                       (PE_PCSINFO_SOUTH_STATE(m_pPCSInfo) == 2);
        }
    } else {
        m_nCoordSysError = ORU_CSYS_ERR_BAD_KIND;
        pe_coordsys_del(handle);
        return 0;
    }

    // The id the caller asked for wins over the handle's own code, so getCoordSysID answers with
    // the number that was set.
    m_nCoordSysCode = id > 0 ? id : pe_factory_code(handle);
    char text[PE_TEXT_LEN];
    if (pe_coordsys_to_string(handle, text) >= 0) {
        m_sCoordSysText = text;
    } else {
        // Written out (service information, requests to other services) the
        // system then has only its code: say so instead of an empty text.
        printFmt(ORU_LEVEL_WARNING,
                 "Coordinate system %d (%s) has no text form; it is known by its code only",
                 m_nCoordSysCode, static_cast<const char*>(m_sCoordSysName));
    }
    if (!wgsSet)
        m_bWgs84 = (m_nCoordSysCode == 4326);

    // The search needs the code and text stored just above, so it cannot move further up. The
    // noPolyRefs flag switches the sharing off, and each system then computes its own horizons.
    TOruRef<COruCoordSys> match(g_oruCsysTrace.noPolyRefs ? nullptr : findMatchingCoordSys());
    if (match) {
        // takeHorizonsFrom uses both horizons without testing them, so a match lacking one is
        // rejected. A match of horizon kind 1 must also have its clip shape, or this system would
        // silently go without clipping in clipToGCSShape.
        bool usable = match->m_pGCSHorizon && match->m_pPCSHorizon &&
                      (match->m_nGCSHorizonKind != 1 || match->m_pGCSShape);
        if (g_oruCsysTrace.peCoordSys)
            printFmt(ORU_CSYS_TRACE_LEVEL, "==>Coordsys %08d Matched %d (PCS horiz %s)",
                     m_nObjectNumber, match->m_nObjectNumber, match->m_pPCSHorizon ? "yes" : "no");
        if (!usable)
            match.reset();
    }
    if (match) {
        if (g_oruCsysTrace.peCoordSys)
            printFmt(ORU_CSYS_TRACE_LEVEL, "==>Coordsys %08d Copied %d", m_nObjectNumber,
                     match->m_nObjectNumber);
        takeHorizonsFrom(match.get());
    } else {
        buildHorizons(handle);
    }

    if (g_oruCsysTrace.peCoordSys && !m_pPCSHorizon)
        printFmt(ORU_LEVEL_ERROR, "==>Coordsys %08d has no PCS Horizon", m_nObjectNumber);
    return 1;
}

// Called only with a match checked for both horizons. The horizons are cloned, so each system has
// its own geometry, while the clip shape is shared by reference. The temporary reference on each
// clone is dropped once the queried interface holds its own.
void COruCoordSys::takeHorizonsFrom(COruCoordSys* match) {
    m_pGCSHorizon =
        oruQuery<IOruFeatureGeometry>(TOruRef<IOruObject>(match->m_pGCSHorizon->clone()).get(),
                                      ORU_IID_FEATUREGEOMETRY)
            .take();
    m_pPCSHorizon =
        oruQuery<IOruFeatureGeometry>(TOruRef<IOruObject>(match->m_pPCSHorizon->clone()).get(),
                                      ORU_IID_FEATUREGEOMETRY)
            .take();
    m_pGCSShape = oruWithRef(match->m_pGCSShape);
    m_nGCSHorizonKind = match->m_nGCSHorizonKind;
    m_nGCSHorizonInclusive = match->m_nGCSHorizonInclusive;
    m_nPCSHorizonKind = match->m_nPCSHorizonKind;
}

// Computes the horizons from the handle; the create functions also fill in the kind members. A
// geographic system's map coordinates are its longitudes and latitudes, so one polygon serves as
// both horizons.
void COruCoordSys::buildHorizons(pe_object* handle) {
    m_pGCSHorizon =
        createGCSHorizon(handle, m_nProjectionCode, m_nGCSHorizonKind, m_nGCSHorizonInclusive);
    if (m_bGeographic) {
        m_pPCSHorizon = oruWithRef(m_pGCSHorizon);
        m_nPCSHorizonKind = m_nGCSHorizonKind;
    } else {
        m_pPCSHorizon = createPCSHorizon(handle, m_nPCSHorizonKind);
    }
    // Only kind 1 needs the extra shape for clipping. The new COruShape takes over the cell; if it
    // could not be created the cell is freed here.
    if (m_nGCSHorizonKind == 1 && m_pGCSHorizon) {
        SG_SHAPE* cell = geometryToShape(m_pGCSHorizon, handle);
        if (cell) {
            m_pGCSShape = new COruShape(cell);
            if (!m_pGCSShape)
                freeShape(cell);
        }
    }
}

int COruCoordSys::setCoordSysID(int id) {
    if (g_oruCsysTrace.peCoordSys)
        printFmt(ORU_CSYS_TRACE_LEVEL, "==>Coordsys %08d CysNum %d", m_nObjectNumber, id);
    // A negative or unknown id only records the error and leaves the current system in place,
    // while 0 empties it.
    if (id < 0) {
        m_nCoordSysError = ORU_CSYS_ERR_NEGATIVE_ID;
        return 0;
    }
    if (id == 0)
        return setPECoordSys(nullptr, nullptr, 0);
    // One id may name either kind of system, so the geographic factory is asked first and the
    // projected one only when that finds nothing.
    pe_object* h = pe_factory_geogcs(id);
    if (!h)
        h = pe_factory_projcs(id);
    if (!h) {
        m_nCoordSysError = ORU_CSYS_ERR_UNKNOWN_ID;
        return 0;
    }
    return setPECoordSys(h, nullptr, id);
}

int COruCoordSys::setCoordSysString(const COruString& text) {
    const char* t = text;
    if (g_oruCsysTrace.peCoordSys) {
        char name[64];
        quotedName(text.length() > 0 ? t : nullptr, name);
        printFmt(ORU_CSYS_TRACE_LEVEL, "==>Coordsys %08d CysStr \"%s\"", m_nObjectNumber, name);
    }
    // An empty text is an error here and changes nothing, unlike in setDatumString, where it
    // removes the transformation.
    if (text.length() == 0) {
        m_nCoordSysError = ORU_CSYS_ERR_EMPTY_TEXT;
        return 0;
    }
    pe_object* h = pe_coordsys_from_string(t);
    if (!h) {
        m_nCoordSysError = ORU_CSYS_ERR_BAD_TEXT;
        return 0;
    }
    // The id -1 makes setPECoordSysLocked take the code from the parsed system.
    return setPECoordSys(h, t, -1);
}

int COruCoordSys::usePECoordSys(pe_object* handle) {
    if (g_oruCsysTrace.peCoordSys) {
        char text[PE_TEXT_LEN];
        char name[64];
        quotedName(handle && pe_coordsys_to_string(handle, text) >= 0 ? text : nullptr, name);
        printFmt(ORU_CSYS_TRACE_LEVEL, "==>Coordsys %08d CysUse \"%s\"", m_nObjectNumber, name);
    }
    // A handle refused at this point is not deleted and stays with the caller; one that passes
    // belongs to this system from here on.
    if (!handle || !pe_coordsys_p(handle)) {
        m_nCoordSysError = ORU_CSYS_ERR_BAD_KIND;
        return 0;
    }
    return setPECoordSys(handle, nullptr, -1);
}

// ---- datum transformations -----------------------------------------------------

int COruCoordSys::setPEGeogtran(pe_object* handle, const char* /*text*/, int id) {
    m_nDatumError = 0;
    clearGeogtrans();
    if (!handle)
        return 1;

    // A transformation whose grid files are not installed would turn every
    // point into NaN (and every geometry into nothing): it is refused, and
    // the system goes on without a datum step, as the engine itself does when
    // no usable transformation exists.
    if (!pe_geogtran_usable(handle)) {
        char name[PE_NAME_LEN];
        const int code = id > 0 ? id : pe_factory_code(handle);
        printFmt(ORU_LEVEL_ERROR,
                 "Datum transformation %d (%s) needs grid files that are not installed; it is "
                 "not applied",
                 code, pe_geogtran_name(handle, name));
        m_nDatumError = ORU_CSYS_ERR_NO_GRID;
        pe_geogtran_del(handle);
        return 0;
    }

    // The handle leads from the system's datum to this target. Points must end in WGS 84, so any
    // other target may need a second step from there.
    int target = pe_factory_code(pe_geogtran_geogcs2(handle));
    if (target != 4326) {
        // The second step: the first row from the target to WGS 84 whose
        // transformation is usable here, else (unless the target counts as
        // WGS 84) the first usable one to a WGS 84 equivalent.
        pe_object* second = nullptr;
        int secondCode = 0;
        // Searches the table in its own order and stops at the first usable row. Rows are matched
        // only from the target onwards, so a row leading in the opposite direction is not
        // considered. Unusable candidates are deleted straight away.
        auto findStep = [&](bool toWgs84Itself) {
            for (int i = 0; !second && i < GeogtranTblCount; ++i) {
                const PeGeogtranRow& row = GeogtranTbl[i];
                if (row.geogcs1 != target ||
                    (toWgs84Itself ? row.geogcs2 != 4326 : !oruIsWgs84Equivalent(row.geogcs2)))
                    continue;
                pe_object* h = pe_factory_geogtran(row.geogtran);
                if (h && pe_geogtran_usable(h)) {
                    second = h;
                    secondCode = row.geogtran;
                } else if (h) {
                    pe_geogtran_del(h);
                }
            }
        };
        findStep(true);
        // Example with target 4269: a usable row to 4326 becomes the second step; without one,
        // 4269 counts as WGS 84 through the table of equivalents and the first step suffices. A
        // target outside that table must find a row to one of the equivalents, or the
        // transformation is refused.
        const bool needStep = !second && !oruIsWgs84Equivalent(target);
        if (needStep)
            findStep(false);
        if (needStep && !second) {
            m_nDatumError = ORU_CSYS_ERR_BAD_KIND;
            pe_geogtran_del(handle);
            return 0;
        }
        if (second) {
            char buf[PE_TEXT_LEN];
            m_hGeogtran2 = second;
            if (pe_geogtran_to_string(second, buf) >= 0)
                m_sGeogtran2Text = buf;
            char name[PE_NAME_LEN];
            m_sGeogtran2Name = pe_geogtran_name(second, name);
            m_nGeogtran2Code = secondCode;
        }
    }

    // The members of the first step are filled only after the second step is settled, so no
    // refusal above leaves a half-set transformation.
    m_hGeogtran1 = handle;
    char name[PE_NAME_LEN];
    m_sGeogtran1Name = pe_geogtran_name(handle, name);
    char buf[PE_TEXT_LEN];
    if (pe_geogtran_to_string(handle, buf) >= 0)
        m_sGeogtran1Text = buf;
    m_nGeogtran1Code = id > 0 ? id : pe_factory_code(handle);
    m_dPrimem1 = pe_primem_longitude(pe_geogcs_primem(pe_geogtran_geogcs1(handle)));
    m_dPrimem2 = pe_primem_longitude(pe_geogcs_primem(pe_geogtran_geogcs2(handle)));
    // With a transformation attached the system is no longer WGS 84 itself, even with code 4326;
    // otherwise project would skip the datum step.
    m_bWgs84 = 0;
    return 1;
}

int COruCoordSys::setDatumID(int id) {
    if (g_oruCsysTrace.peCoordSys)
        printFmt(ORU_CSYS_TRACE_LEVEL, "==>Coordsys %08d DatNum %d", m_nObjectNumber, id);
    if (id < 0) {
        m_nDatumError = ORU_CSYS_ERR_NEGATIVE_ID;
        return 0;
    }
    if (id == 0)
        return setPEGeogtran(nullptr, nullptr, 0);
    pe_object* h = pe_factory_geogtran(id);
    if (!h) {
        m_nDatumError = ORU_CSYS_ERR_UNKNOWN_ID;
        return 0;
    }
    return setPEGeogtran(h, nullptr, id);
}

int COruCoordSys::setDatumString(const COruString& text) {
    const char* t = text;
    if (g_oruCsysTrace.peCoordSys) {
        char name[64];
        quotedName(text.length() > 0 ? t : nullptr, name);
        printFmt(ORU_CSYS_TRACE_LEVEL, "==>Coordsys %08d DatStr \"%s\"", m_nObjectNumber, name);
    }
    // Empty text means "no datum transformation" and succeeds, matching the id 0 in setDatumID.
    if (text.length() == 0)
        return setPEGeogtran(nullptr, nullptr, 0);
    pe_object* h = pe_geogtran_from_string(t);
    if (!h) {
        m_nDatumError = ORU_CSYS_ERR_BAD_TEXT;
        return 0;
    }
    return setPEGeogtran(h, t, -1);
}

// ---- getters -------------------------------------------------------------------

int COruCoordSys::getCoordSysID(int& id) {
    // Succeeds for an empty system as well; the code is then -1, so callers have to look at the
    // value and not at the result.
    id = m_nCoordSysCode;
    return 1;
}
int COruCoordSys::getCoordSysString(COruString& text) {
    text = m_sCoordSysText;
    return 1;
}
int COruCoordSys::getCoordSysName(COruString& name) {
    name = m_sCoordSysName;
    return 1;
}
int COruCoordSys::getDatumID(int& id) {
    // Answers the code of the first step only, 0 without a transformation. The second step is an
    // internal addition and is not reported.
    id = m_nGeogtran1Code;
    return 1;
}
int COruCoordSys::getDatumString(COruString& text) {
    text = m_sGeogtran1Text;
    return 1;
}
int COruCoordSys::getDatumName(COruString& name) {
    name = m_sGeogtran1Name;
    return 1;
}

IOruFeatureGeometry* COruCoordSys::getGCSHorizon() {
    // The caller gets a reference of its own and must release it; the result is null when the
    // system has no horizon.
    if (m_pGCSHorizon)
        m_pGCSHorizon->addRef();
    return m_pGCSHorizon;
}
IOruFeatureGeometry* COruCoordSys::getPCSHorizon() {
    if (m_pPCSHorizon)
        m_pPCSHorizon->addRef();
    return m_pPCSHorizon;
}

// Returns 0 for an empty system and leaves the three outputs untouched. The factor is degrees per
// unit for a geographic system and the engine's own unit factor for a projected one.
int COruCoordSys::getUnits(COruString& name, double& factor, int& kind) {
    pe_object* h = getPECoordSys();
    if (!h)
        return 0;
    char buf[PE_NAME_LEN];
    if (m_bGeographic) {
        pe_object* unit = pe_geogcs_unit(h);
        kind = 1;
        name = pe_unit_name(unit, buf);
        // The engine gives angular units in radians, so a degree becomes 1 and a grad, pi/200,
        // becomes 0.9.
        factor = pe_unit_factor(unit) / (M_PI / 180.0);
    } else {
        pe_object* unit = pe_projcs_unit(h);
        kind = 11;
        name = pe_unit_name(unit, buf);
        factor = pe_unit_factor(unit);
    }
    return 1;
}

int COruCoordSys::getMapUnits() {
    COruString name;
    double factor = 0.0;
    int kind = 0;
    if (!getUnits(name, factor, kind))
        return 0;
    if (kind == 1)
        return ORU_UNIT_DECIMAL_DEGREES;
    // The factor is compared with bands instead of exact values, since definitions of a unit
    // differ slightly: the international foot of 0.3048 and the US survey foot of about 0.3048006
    // both give 4. A factor outside the bands gives 0, the same answer as for an empty system.
    if (factor > 0.9 && factor < 1.1)
        return ORU_UNIT_METERS;
    if (factor > 0.2 && factor < 0.4)
        return 4; // feet
    if (factor > 900 && factor < 1100)
        return ORU_UNIT_KILOMETERS;
    if (factor > 1500 && factor < 2000)
        return 6; // miles
    return 0;
}

// ---- equality --------------------------------------------------------------------

static int coordSysEqual(COruCoordSys* self, IOruCoordSys* other, bool withDatum) {
    if (!other)
        return 0;
    // Two empty systems are equal, and an empty one never equals a set one. The tests run from
    // cheap to costly, with the engine's comparison last.
    if (self->isNull() || other->isNull())
        return self->isNull() && other->isNull();
    if (self->isWgs84() || other->isWgs84())
        return self->isWgs84() && other->isWgs84();
    if (self->isGeographic() != other->isGeographic())
        return 0;
    // Codes and texts can only rule equality out, and only when both sides have them. Equal codes
    // do not end the comparison: the engine still has to agree.
    int a = self->getID(), b = other->getID();
    if (a > 0 && b > 0 && a != b)
        return 0;
    const COruString& ta = self->coordSysString();
    const COruString& tb = other->coordSysString();
    if (ta.length() > 0 && tb.length() > 0 && !ta.equals(tb, 0))
        return 0;
    pe_object* ga = self->getPEGeogtran();
    pe_object* gb = other->getPEGeogtran();
    if (withDatum && (!ga) != (!gb))
        return 0;
    if (!pe_coordsys_eq(self->getPECoordSys(), other->getPECoordSys()))
        return 0;
    // A null ga means here that gb is null too, because the test above has already sorted out the
    // mixed case.
    if (!withDatum || !ga)
        return 1;
    return pe_geogtran_eq(ga, gb) ? 1 : 0;
}

int COruCoordSys::isEqual(IOruCoordSys* other) {
    return coordSysEqual(this, other, true);
}
int COruCoordSys::isEqualCoordSys(IOruCoordSys* other) {
    return coordSysEqual(this, other, false);
}

// ---- conversions -------------------------------------------------------------------

int COruCoordSys::geogToProj(COruPt* p, int count) {
    // Nothing to convert: the points stay as they are and the full count reports success.
    if (m_bGeographic || isNull())
        return count;
    return m_pEngine->geogToProj(p, count);
}

int COruCoordSys::forward(COruPt* p, int count) {
    return geogToProj(p, count);
}

// The engine's plain inverse projection, without the corrections at the edge of the map that
// projToGeog adds.
int COruCoordSys::inverse(COruPt* p, int count) {
    if (m_bGeographic || isNull())
        return count;
    return m_pEngine->projToGeog(p, count);
}

// Converts in place and returns how many points have a usable longitude. Failed points stay in the
// array as NaN, so a result below count tells the caller that some are missing.
int COruCoordSys::projToGeog(COruPt* p, int count) {
    if (isNull() || m_bGeographic || count <= 0 || !p)
        return count;
    // The sign of each projected x is recorded before the conversion overwrites it; the correction
    // at the end needs to know on which side of the map the point lay.
    COruBitSet east(count);
    for (int i = 0; i < count; ++i)
        if (p[i].x > 0)
            east.Set(i);
    m_pEngine->projToGeog(p, count);
    int converted = 0;
    for (int i = 0; i < count; ++i)
        if (!isNaN(p[i].x))
            ++converted;

    // Radians per unit of the geographic system, so the limits below hold in its own units: with
    // degrees, half is 180 and tol about 0.0000115.
    double f = pe_unit_factor(pe_geogcs_unit(pe_projcs_geogcs(getPECoordSys())));
    if (!(f > 0))
        f = M_PI / 180.0;
    double half = M_PI / f;
    double tol = 2e-7 / f;
    double cm = m_dCentralMeridian;
    // Brings longitudes into the half turn on either side of the central meridian, so that a shape
    // crossing 180 degrees stays in one piece. With a meridian of 150, -170 lies below -30 and
    // becomes 190; with -100, 170 lies above 80 and becomes -190. NaN fails both comparisons and
    // stays.
    if (std::fabs(cm) > tol) {
        for (int i = 0; i < count; ++i) {
            if (cm < -tol && p[i].x > cm + half)
                p[i].x -= 2 * half;
            else if (cm > tol && p[i].x < cm - half)
                p[i].x += 2 * half;
        }
    }
    // In degrees this is 179.8: only points within 0.2 degrees of the seam opposite the central
    // meridian are examined further.
    double limit = half / 180.0 * 179.8;
    for (int i = 0; i < count; ++i) {
        double x = p[i].x;
        if (isNaN(x) || std::fabs(x - cm) <= limit)
            continue;
        bool side = x > cm;
        // On the seam the engine may answer either edge. With meridian 0, a point from the left
        // side that comes back as 180 is mirrored to -180, so it does not jump across the map.
        if (side != (east.IsSet(i) != 0))
            p[i].x = cm - (x - cm);
    }
    return converted;
}

// Runs the datum steps; returns the number of points the engine converted in
// the last step that ran (fewer than count when points failed).
int COruCoordSys::convertDatum(COruPt* p, int count, bool toWgs) {
    if (count <= 0 || !p)
        return count;
    // Without a transformation only the prime meridian is evened out; the datum is taken to be WGS
    // 84 and the call reports full success.
    if (!m_hGeogtran1) {
        shiftPrimeMeridian(p, count, toWgs);
        return count;
    }
    COruPt* before = nullptr;
    if (g_oruCsysTrace.peGeogtranPts) {
        // The points are converted in place, so the trace needs a copy of the old values to print
        // the differences.
        before = new COruPt[static_cast<size_t>(count)];
        if (before)
            std::memcpy(static_cast<void*>(before), p, sizeof(COruPt) * static_cast<size_t>(count));
    }
    int rc;
    if (toWgs) {
        // On the way to WGS 84 the first step runs before the second, on the way back in reverse
        // order. The later step runs only if the earlier one converted all points.
        rc = pe_geog1_to_geog2(m_hGeogtran1, count, oruPointPairs(p), nullptr);
        if (rc == count && m_hGeogtran2)
            rc = pe_geog1_to_geog2(m_hGeogtran2, count, oruPointPairs(p), nullptr);
    } else {
        rc = count;
        if (m_hGeogtran2)
            rc = pe_geog2_to_geog1(m_hGeogtran2, count, oruPointPairs(p), nullptr);
        if (rc == count)
            rc = pe_geog2_to_geog1(m_hGeogtran1, count, oruPointPairs(p), nullptr);
    }
    // A negative engine result counts as no point converted, so callers only ever compare with
    // count.
    if (rc < 0)
        rc = 0;
    if (before) {
        printFmt(ORU_CSYS_TRACE_LEVEL,
                 toWgs ? "--datum to wgs84 (%d points) (rc = %d)--"
                       : "--datum from wgs84 (%d points) (rc = %d)--",
                 count, rc);
        for (int i = 0; i < count; ++i)
            printFmt(ORU_CSYS_TRACE_LEVEL,
                     "  (%12.6lf, %12.6lf) -> (%12.6lf, %12.6lf) [%12.6lf, %12.6lf]", before[i].x,
                     before[i].y, p[i].x, p[i].y, p[i].x - before[i].x, p[i].y - before[i].y);
        delete[] before;
    }
    return rc;
}

// Longitudes of a system whose prime meridian is not Greenwich count from
// that meridian. A datum transformation takes that into account; without one
// the longitudes are moved by the meridian itself on the way to and from
// WGS 84.
void COruCoordSys::shiftPrimeMeridian(COruPt* p, int count, bool toWgs) {
    if (m_dPrimem == 0.0 || isNull())
        return;
    pe_object* gcs = m_bGeographic ? getPECoordSys() : pe_projcs_geogcs(getPECoordSys());
    double f = pe_unit_factor(pe_geogcs_unit(gcs));
    if (!(f > 0))
        f = M_PI / 180.0;
    // The meridian is kept in degrees and converted to the system's unit. For Paris, at 2.337229
    // degrees, that adds 2.337229 in degrees or about 2.596921 in grads; the way back subtracts
    // the same amount.
    const double shift = (toWgs ? m_dPrimem : -m_dPrimem) * (M_PI / 180.0) / f;
    for (int i = 0; i < count; ++i)
        p[i].x += shift;
}

int COruCoordSys::toWgs84(COruPt* p, int count) {
    return convertDatum(p, count, true);
}
int COruCoordSys::fromWgs84(COruPt* p, int count) {
    return convertDatum(p, count, false);
}

// Converts in place from this system to the target: projection undone, datum to WGS 84, datum from
// WGS 84, projection applied. A side that is WGS 84 skips its half. With an empty or equal system
// on either side the points stay unchanged and the full count is returned.
int COruCoordSys::project(COruPt* p, int count, IOruCoordSys* target) {
    if (!target || isNull() || target->isNull() || isEqual(target))
        return count;
    if (!isWgs84()) {
        int rc = projToGeog(p, count);
        // A result below count means that some points failed. The remaining steps are skipped, so
        // the points are then left in an intermediate system and must not be used as target
        // coordinates.
        if (rc != count)
            return rc;
        rc = toWgs84(p, count);
        if (rc != count)
            return rc;
    }
    if (!target->isWgs84()) {
        int rc = target->fromWgs84(p, count);
        if (rc != count)
            return rc;
        return target->geogToProj(p, count);
    }
    return count;
}

// ---- horizons --------------------------------------------------------------------

IOruFeatureGeometry* COruCoordSys::clipToGCSShape(IOruFeatureGeometry* geometry) {
    if (!geometry)
        return nullptr;
    // Without a clip shape, and for multipoints, the geometry itself is returned with a reference
    // added, so the caller releases the result as it would a new one.
    if (m_pGCSShape && geometry->getType() != ORU_GEOMETRY_MULTIPOINT)
        return clipByShape(geometry, m_pGCSShape->getShape());
    geometry->addRef();
    return geometry;
}

IOruFeatureGeometry* COruCoordSys::clipToPCSHorizon(IOruFeatureGeometry* geometry) {
    if (!geometry)
        return nullptr;
    // A missing horizon yields null here, not the unclipped geometry as in clipToGCSShape.
    if (!m_pPCSHorizon)
        return nullptr;
    TOruRef<IOruPolygon> horizon = oruQuery<IOruPolygon>(m_pPCSHorizon, ORU_IID_POLYGON);
    return horizon ? geometry->intersect(horizon.get()) : nullptr;
}

// ---- traces ----------------------------------------------------------------------

void COruCoordSys::dumpName(const char* label) {
    std::string line;
    char buf[64];
    std::snprintf(buf, sizeof buf, " %s %d", label ? label : "", m_nCoordSysCode);
    line += buf;
    // The codes of the datum steps follow after colons and are left out when 0: label "from" with
    // code 4267 and first step 1188 starts the line with " from 4267:1188".
    if (m_nGeogtran1Code) {
        std::snprintf(buf, sizeof buf, ":%d", m_nGeogtran1Code);
        line += buf;
    }
    if (m_nGeogtran2Code) {
        std::snprintf(buf, sizeof buf, ":%d", m_nGeogtran2Code);
        line += buf;
    }
    line += " (";
    // Names are appended to the string directly and not through the 64-byte buffer, so long ones
    // are not cut.
    line += static_cast<const char*>(m_sCoordSysName);
    if (m_sGeogtran1Name.length() > 0) {
        line += ":";
        line += static_cast<const char*>(m_sGeogtran1Name);
    }
    if (m_sGeogtran2Name.length() > 0) {
        line += ":";
        line += static_cast<const char*>(m_sGeogtran2Name);
    }
    line += ")";
    printFmt(ORU_CSYS_TRACE_LEVEL, "%s", line.c_str());
}

void COruCoordSys::dumpInfo(const char* label) {
    const char* l = label ? label : "";
    if (m_sCoordSysText.length() > 0) {
        printFmt(ORU_CSYS_TRACE_LEVEL, "--%s coordsys (%d)--", l, m_nCoordSysCode);
        dumpText(m_sCoordSysText);
    }
    if (m_sGeogtran1Text.length() > 0) {
        printFmt(ORU_CSYS_TRACE_LEVEL, "--%s geogtran 1 (%d)--", l, m_nGeogtran1Code);
        dumpText(m_sGeogtran1Text);
    }
    if (m_sGeogtran2Text.length() > 0) {
        printFmt(ORU_CSYS_TRACE_LEVEL, "--%s geogtran 2 (%d)--", l, m_nGeogtran2Code);
        dumpText(m_sGeogtran2Text);
    }
    // This information exists only for projected systems; for a geographic or empty one the line
    // is left out.
    if (m_pPCSInfo) {
        printFmt(ORU_CSYS_TRACE_LEVEL, "PCSINFO: %6d (%5d) N (%s %s) S (%s %s) W (%s) CM (%10.4lf)",
                 m_nCoordSysCode, m_nProjectionCode,
                 poleStateLetter(PE_PCSINFO_NORTH_STATE(m_pPCSInfo)),
                 poleTypeLetter(PE_PCSINFO_NORTH_TYPE(m_pPCSInfo)),
                 poleStateLetter(PE_PCSINFO_SOUTH_STATE(m_pPCSInfo)),
                 poleTypeLetter(PE_PCSINFO_SOUTH_TYPE(m_pPCSInfo)),
                 PE_PCSINFO_WORLD(m_pPCSInfo) ? "y" : "n", m_pPCSInfo->central_meridian);
    }
}

// ---- process-wide settings ------------------------------------------------------------

void setCoordSysTrace(const COruUString& list) {
    COruString narrow(list);
    // Keywords are matched without regard to case and unknown ones are ignored. Flags are only
    // switched on, so a later list adds to an earlier one and an empty list turns nothing off.
    oruForEachTraceKeyword(static_cast<const char*>(narrow), [](const char* item) {
        OruCsysTraceFlags& t = g_oruCsysTrace;
        if (oruTraceKeywordIs(item, "pecoordsys"))
            t.peCoordSys = 1;
        else if (oruTraceKeywordIs(item, "pehorizon"))
            t.peHorizon = 1;
        else if (oruTraceKeywordIs(item, "pehorizoninfo"))
            t.peHorizonInfo = 1;
        else if (oruTraceKeywordIs(item, "pehorizonpts"))
            t.peHorizonPts = 1;
        else if (oruTraceKeywordIs(item, "pegeogtranpts"))
            t.peGeogtranPts = 1;
        else if (oruTraceKeywordIs(item, "penopolyrefs"))
            t.noPolyRefs = 1;
    });
}

// Given to the engine as a callback. It returns the static buffer, which outlives the call and is
// empty until a path has been set.
const char* PE_getDataHome() {
    return s_dataHome;
}
const char* PE_getObjEditHome() {
    return s_objEditHome;
}

void setPEDataHome(const char* path) {
    // The callback is registered only after a path was accepted; a null, empty or too long path
    // leaves the engine's current setting alone.
    if (copyHome(s_dataHome, path))
        pe_datahome_setfunc(PE_getDataHome);
}

void setPEObjEditHome(const char* path) {
    if (copyHome(s_objEditHome, path))
        pe_objedithome_setfunc(PE_getObjEditHome);
}
