/*
 * Converts the geometries of a request from one coordinate system to another and answers them as
 * XML. process reads both systems and the options into members, then processGeometry takes each
 * geometry through densifying, projecting and snapping and appends its text to a string. The
 * response is written only once the whole list has succeeded, so an earlier failure leaves the
 * stream untouched and its message waiting in m_error. Locale and separators shape the coordinate
 * text and have to be set before process is called.
 */
#include "PRJRequest.h"

#include <vector>

#include <unicode/fmtable.h>

#include "COruObjectList.h"
#include "COruPointCollectionImpl.h"
#include "COruPointCoordSysApplicator.h"
#include "COruString.h"
#include "CVxlAttrImpl.h"
#include "CVxlCoordSys.h"
#include "FSRequest.h"
#include "IOruCoordSys.h"
#include "IOruEnvelope.h"
#include "IOruGeometry.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "IOruServerOutputStream.h"
#include "IVxlCoordSys.h"
#include "IVxlGeometry.h"
#include "IVxlGetProject.h"
#include "OruApplicators.h"
#include "kellutil.h"
#include "pointalgo.h"
#include "xml_geom.h"

namespace {

const char kPrjOpening[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML version=\"1.1\">\r\n"
    "<RESPONSE>\r\n<PROJECT>\r\n";
const char kPrjClosing[] = "</PROJECT>\r\n</RESPONSE>\r\n</VELXML>\r\n";

// The coordinate system of a FROMCOORDSYS or TOCOORDSYS element, or null.
IOruCoordSys* prjSystemOf(IVxlCoordSys* element) {
    if (!element)
        return nullptr;
    TOruRef<CVxlCoordSys> node(new CVxlCoordSys());
    if (!node || !node->read(element))
        return nullptr;
    // The caller owns the result: process keeps it in m_from or m_to, which the destructor
    // releases.
    return node->getOruCoordSys();
}

// The points densification by `step` makes of one sequence, or -1 when it
// passes the geometry library's limits.
long prjDensifiedCount(IOruPointCollection* points, double step) {
    if (!points)
        return 0;
    const long n = points->getCount();
    if (auto* impl = dynamic_cast<COruPointCollectionImpl*>(points))
        return densifyCount(impl->getPointArray(), n, step);
    // Without direct access to the point array, the points are copied out one at a time. A
    // negative count gives an empty vector instead of a huge size.
    std::vector<COruPt> copy(static_cast<std::size_t>(n > 0 ? n : 0));
    for (long i = 0; i < n; ++i)
        points->getXY(i, &copy[static_cast<std::size_t>(i)].x,
                      &copy[static_cast<std::size_t>(i)].y);
    return densifyCount(copy.data(), n, step);
}

// The points densification makes of a polygon or polyline, or -1.
long prjDensifiedCount(IOruGeometry* geometry, double step) {
    long total = 0;
    // One part that passes the limits turns the total into -1, and it stays there; the loops below
    // test for that and stop early. A geometry that is neither polygon nor polyline keeps the
    // total 0.
    auto add = [&](IOruPointCollection* points) {
        const long n = prjDensifiedCount(points, step);
        if (n < 0 || total < 0) {
            total = -1;
            return;
        }
        total += n;
    };
    if (TOruRef<IOruPolygon> polygon = oruQuery<IOruPolygon>(geometry, ORU_IID_POLYGON)) {
        TOruRef<IOruRingCollection> rings(polygon->getRings());
        for (long i = 0; rings && i < rings->getCount() && total >= 0; ++i) {
            TOruRef<IOruRing> ring(rings->getRing(i));
            TOruRef<IOruPointCollection> points(ring ? ring->getPoints() : nullptr);
            add(points.get());
        }
    } else if (TOruRef<IOruPolyline> line = oruQuery<IOruPolyline>(geometry, ORU_IID_POLYLINE)) {
        TOruRef<IOruPathCollection> paths(line->getPaths());
        for (long i = 0; paths && i < paths->getCount() && total >= 0; ++i) {
            TOruRef<IOruPath> path(paths->getPath(i));
            TOruRef<IOruPointCollection> points(path ? path->getPoints() : nullptr);
            add(points.get());
        }
    }
    return total;
}

} // namespace

PRJRequest::PRJRequest() {
    m_numberFormat = fsCreateNumberFormat(nullptr);
}

PRJRequest::~PRJRequest() {
    delete m_locale;
    delete m_numberFormat;
    oruRelease(m_from);
    oruRelease(m_to);
}

void PRJRequest::setOutputLocale(const COruUString& language, const COruUString& country,
                                 const COruUString& variant) {
    delete m_locale;
    delete m_numberFormat;
    m_numberFormat = nullptr;
    m_locale = new icu::Locale(language.toUTF8().c_str(), country.toUTF8().c_str(),
                               variant.toUTF8().c_str());
    m_numberFormat = fsCreateNumberFormat(m_locale);
}

void PRJRequest::setSeparators(const COruUString& coordinateSeparator,
                               const COruUString& tupleSeparator) {
    m_cSeparator = coordinateSeparator;
    m_tSeparator = tupleSeparator;
}

COruUString& PRJRequest::getError() {
    // The text goes to a second member because the returned reference has to outlive the clearing
    // of m_error. The next call overwrites that member, so copy the text if it is needed longer.
    m_returnedError = m_error;
    m_error.remove();
    return m_returnedError;
}

// Returns false so that a caller can set the message and leave in one statement. A negative
// argument, the default, stands for a message without a number.
bool PRJRequest::fail(const char* key, long argument) {
    m_error.remove();
    if (argument >= 0) {
        Formattable a(static_cast<int64_t>(argument));
        getMsg(m_error, "kellfs", key, &a);
    } else {
        getMsg(m_error, "kellfs", key);
    }
    return false;
}

bool PRJRequest::process(IVxlGetProject* request, IOruServerOutputStream* out) {
    if (!request)
        return fail("msgPRJBADFROMCSYS");
    oruRelease(m_from);
    oruRelease(m_to);
    {
        TOruRef<IVxlCoordSys> element(request->getFromCoordSys());
        m_from = prjSystemOf(element.get());
    }
    if (!m_from)
        return fail("msgPRJBADFROMCSYS");
    {
        TOruRef<IVxlCoordSys> element(request->getToCoordSys());
        m_to = prjSystemOf(element.get());
    }
    if (!m_to)
        return fail("msgPRJBADTOCSYS");
    // An attribute that is not set leaves its member alone. On a fresh object that means no
    // densifying, no snapping, and full shapes instead of envelopes.
    if (CVxlAttrImpl* a = request->getDensifyTolerance(); a && a->isSet())
        m_densifyTolerance = a->getDouble();
    if (CVxlAttrImpl* a = request->getAccuracy(); a && a->isSet())
        m_accuracy = a->getDouble();
    if (CVxlAttrImpl* a = request->getEnvelope(); a && a->isSet())
        m_envelope = a->getBool() != 0;
    if (CVxlAttrImpl* a = request->getCompact(); a && a->isSet())
        m_compact = a->getBool() != 0;

    // Collected in memory first, so that a failure at the last geometry can still be answered with
    // an error message.
    std::string text;
    {
        TOruRef<COruObjectList> geometries(request->getGeometryList());
        if (!processGeometry(geometries.get(), text))
            return false;
    }
    if (!out)
        return false;
    // Set before the first write: even if that write fails, part of the answer may be out, and
    // written() has to say so.
    m_written = true;
    int ok = out->write(kPrjOpening, sizeof kPrjOpening - 1);
    // The write stands to the left of the && so that it runs even when an earlier one failed,
    // while ok still remembers the failure. finish below is likewise called in either case.
    ok = out->write(text.data(), static_cast<unsigned long>(text.size())) && ok;
    ok = out->write(kPrjClosing, sizeof kPrjClosing - 1) && ok;
    return out->finish() == 1 && ok;
}

bool PRJRequest::processGeometry(COruObjectList* geometries, COruString& out) {
    // Goes through a local string, so out is unchanged on failure. The other overload appends as
    // it goes and can leave the text of earlier geometries behind.
    std::string text;
    if (!processGeometry(geometries, text))
        return false;
    out += text.c_str();
    return true;
}

bool PRJRequest::processGeometry(COruObjectList* geometries, std::string& out) {
    // No list counts as success with no text; process then answers with an empty PROJECT element.
    if (!geometries)
        return true;
    if (!m_from || !m_to)
        return fail(m_from ? "msgPRJBADTOCSYS" : "msgPRJBADFROMCSYS");
    XmlGeometry writer(m_numberFormat, m_cSeparator, m_tSeparator);
    XmlNumberText numbers(m_numberFormat);
    // Points counted so far over the whole list, so that many small geometries share one limit.
    long densified = 0;
    for (COruPosition* pos = geometries->getHeadPosition(); pos;) {
        TOruRef<IOruObject> object(geometries->getNext(pos));
        TOruRef<IVxlGeometry> element = oruQuery<IVxlGeometry>(object.get(), VXL_IID_GEOMETRY);
        TOruRef<IOruGeometry> geometry(element ? element->getGeometry() : nullptr);
        element.reset();
        if (!geometry)
            return fail("msgPRJFAILED");

        if (m_densifyTolerance > 0) {
            // The tolerance decides how many points are made: bounded per
            // request, so that a tiny tolerance cannot exhaust the server.
            const long count = prjDensifiedCount(geometry.get(), m_densifyTolerance);
            // Compared with what is left of the limit, so that no sum can overflow. With 999990
            // points already counted, a further 10 pass and 11 are refused.
            if (count < 0 || count > kMaxDensifiedPoints - densified)
                return fail("msgPRJTOOMANYPOINTS", kMaxDensifiedPoints);
            densified += count;
            // Stays 1 for a geometry that is neither polygon nor polyline: there is nothing to
            // densify, and that is no failure.
            int done = 1;
            if (TOruRef<IOruPolygon> p = oruQuery<IOruPolygon>(geometry.get(), ORU_IID_POLYGON))
                done = p->densify(m_densifyTolerance);
            else if (TOruRef<IOruPolyline> l =
                         oruQuery<IOruPolyline>(geometry.get(), ORU_IID_POLYLINE))
                done = l->densify(m_densifyTolerance);
            if (!done)
                return fail("msgPRJTOOMANYPOINTS", kMaxDensifiedPoints);
        }

        TOruRef<IOruGeometry> projected;
        {
            // Runs after densifying, so the added points are projected along with the given ones,
            // and the densify tolerance is measured in the source system.
            COruPointCoordSysApplicator applicator(*m_from, *m_to);
            projected.reset(FilterGeometryApplicator(geometry.get(), applicator));
        }
        geometry.reset();
        // The applicator keeps only what lies within the target system's
        // horizon: a geometry of which nothing is left could not be
        // projected either.
        if (!projected || projected->isEmpty())
            return fail("msgPRJFAILED");

        // Snapping comes after the projection, so the accuracy is in units of the target system,
        // and the envelope below is that of the snapped geometry.
        if (m_accuracy > 0) {
            if (TOruRef<IOruPolygon> p = oruQuery<IOruPolygon>(projected.get(), ORU_IID_POLYGON))
                p->snap(m_accuracy);
            else if (TOruRef<IOruPolyline> l =
                         oruQuery<IOruPolyline>(projected.get(), ORU_IID_POLYLINE))
                l->snap(m_accuracy);
        }

        if (m_envelope) {
            TOruRef<IOruEnvelope> envelope(projected->getEnvelope());
            if (envelope) {
                // The envelope gives a corner and a size, so the maxima are sums: a minimum of 10
                // and a width of 5 give a maxx of 15.
                const double minX = envelope->getMinX(), minY = envelope->getMinY();
                out += "<ENVELOPE minx=\"";
                numbers.append(minX, out);
                out += "\" miny=\"";
                numbers.append(minY, out);
                out += "\" maxx=\"";
                numbers.append(minX + envelope->getWidth(), out);
                out += "\" maxy=\"";
                numbers.append(minY + envelope->getHeight(), out);
                out += "\"/>\r\n";
            }
        } else {
            writer.writeShape(projected.get(), out, m_compact);
        }
    }
    return true;
}
