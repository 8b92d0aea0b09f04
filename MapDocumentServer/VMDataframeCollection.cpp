/*
 * Builds one frame object for each map of the open document and sends every request to the right
 * frame. init must succeed first, because the default frame is looked up by the index it stores.
 * Image, raster and feature requests go through pick, which hands back a referenced frame or has
 * already answered with an error. Service information takes two calls: getInfo_Check validates the
 * request and stores the chosen frames, then getInfo writes them and clears that list. getProject
 * needs no frame and does its geometry work here.
 */
#include "VMDataframeCollection.h"

#include <unicode/fmtable.h>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "COruString.h"
#include "COruUStringArray.h"
#include "CVxlAttrImpl.h"
#include "IOruEnvelope.h"
#include "IOruFeatureGeometry.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruServerOutputStream.h"
#include "IVxlCoordSys.h"
#include "IVxlGeometry.h"
#include "IVxlGetFeatures.h"
#include "IVxlGetImage.h"
#include "IVxlGetProject.h"
#include "IVxlGetRasterInfo.h"
#include "IVxlGetServiceInfo.h"
#include "OruGeometryIds.h"
#include "VMConvert.h"
#include "VMDataframe.h"
#include "VMUtil.h"
#include "VMUtilGeom2.h"
#include "VxlIds.h"
#include "kellutil.h"
#include "xml_geom.h"

// Gives back the reference held on each frame since init created it. m_requested needs no such
// step, as it merely borrows pointers from m_frames.
VMDataframeCollection::~VMDataframeCollection() {
    for (VMDataframe* f : m_frames)
        if (f)
            f->release();
}

// Creates the frames in map order and notes which one carries the document's default map name.
// Fails when a frame cannot be initialised or when no map has that name.
bool VMDataframeCollection::init() {
    CComBSTR defaultName;
    vmOk(vurEvered->get_DefaultMapName(&defaultName));
    long count = 0;
    vmOk(vurEvered->get_MapCount(&count));
    for (long i = 0; i < count; ++i) {
        CComBSTR name;
        vmOk(vurEvered->get_MapName(i, &name));
        CComPtr<IVurEveredInfo> info;
        vmOk(vurEvered->GetServerInfo(name, &info));
        auto* frame = new VMDataframe(this);
        // Stored before its own init runs, so that the destructor also releases a frame whose init
        // failed.
        m_frames.push_back(frame);
        if (!frame->init(info))
            return false;
        // Compares length and content, so a null default name matches nothing. The loop runs on
        // after a match; with two equal names the later index would stay.
        if (name.Length() == defaultName.Length() && defaultName.m_str &&
            std::wstring(name.m_str, name.Length()) ==
                std::wstring(defaultName.m_str, defaultName.Length()))
            m_defaultIndex = int(i);
    }
    // getDefault and getInfo_Check cast this index to size_t without testing it, so -1 must not
    // survive a successful init.
    if (m_defaultIndex < 0) {
        printMsg(ORU_LEVEL_ERROR, VMS_BUNDLE, "msgDEFAULTDFNOTFOUND");
        return false;
    }
    return true;
}

// The returned frame carries an extra reference that the caller has to release; null means that no
// frame has this name.
VMDataframe* VMDataframeCollection::findByName(const COruUString& name) {
    for (VMDataframe* f : m_frames)
        if (f->getName().isEqualTo(name)) {
            f->addRef();
            return f;
        }
    return nullptr;
}

// Adds a reference just as findByName does, so pick can return either result under the same
// ownership rule.
VMDataframe* VMDataframeCollection::getDefault() {
    VMDataframe* f = m_frames[size_t(m_defaultIndex)];
    f->addRef();
    return f;
}

namespace {
// Puts the same text into the log and into the client's answer. After this call the request has
// been answered, so callers just return false.
void notFound(const COruUString& name, IOruServerOutputStream* out) {
    Formattable arg(name);
    COruUString message;
    getMsg(message, VMS_BUNDLE, "msgDFNOTFOUND", &arg);
    printMsg(ORU_LEVEL_ERROR, message);
    sendError(message, out);
}
} // namespace

// Chooses the frames that getInfo will write. No attribute selects the default frame without data
// frame information, #DEFAULT# selects the same frame with it, #ALL# selects every frame, and
// anything else is read as names separated by semicolons. False means that an error has already
// been sent.
bool VMDataframeCollection::getInfo_Check(IVxlGetServiceInfo* request,
                                          IOruServerOutputStream* out) {
    m_requested.clear();
    m_withDataframeInfo = true;
    m_defaultPosition = -1;
    CVxlAttrImpl* attr = request->getDataframe();
    if (!attr || !attr->isSet()) {
        m_requested.push_back(m_frames[size_t(m_defaultIndex)]);
        m_withDataframeInfo = false;
        return true;
    }
    const COruUString& value = attr->getString();
    if (value.isEqualTo(COruUString(u"#DEFAULT#"))) {
        m_requested.push_back(m_frames[size_t(m_defaultIndex)]);
        m_defaultPosition = 0;
        return true;
    }
    if (value.isEqualTo(COruUString(u"#ALL#"))) {
        m_requested = m_frames;
        // m_requested is a copy of m_frames here, so the default frame has the same position in
        // both.
        m_defaultPosition = m_defaultIndex;
        return true;
    }
    COruUStringArray entries;
    value.parse(u';', entries);
    if (entries.getCount() == 0) {
        notFound(value, out);
        return false;
    }
    // For "A;B" with B as the default frame, m_defaultPosition becomes 1. One unknown name rejects
    // the whole request, and a name given twice is written twice.
    for (int i = 0; i < entries.getCount(); ++i) {
        // Takes over the reference from findByName and drops it at the end of the pass. The plain
        // pointer stored below stays valid because m_frames still holds its own.
        TOruRef<VMDataframe> f(findByName(entries.get(i)));
        if (!f) {
            notFound(entries.get(i), out);
            return false;
        }
        m_requested.push_back(f.get());
        if (entries.get(i).isEqualTo(m_frames[size_t(m_defaultIndex)]->getName()))
            m_defaultPosition = int(m_requested.size()) - 1;
    }
    return true;
}

// Relies on the state left by getInfo_Check and uses it up: the list is empty afterwards, so a
// second call without a new check writes nothing. The frames' own results are not looked at.
bool VMDataframeCollection::getInfo(IVxlGetServiceInfo* request, IOruServerOutputStream* out,
                                    CFormatter* formatter) {
    for (size_t p = 0; p < m_requested.size(); ++p) {
        bool mark = m_defaultPosition == int(p);
        m_requested[p]->getInfo(request, out, formatter, m_withDataframeInfo, mark);
        if (mark)
            m_defaultPosition = -1;
    }
    m_requested.clear();
    return true;
}

// A frame from either branch comes with a reference, which the callers' TOruRef takes over. When
// the named frame is missing the error is already sent, so the callers stop at the null test.
VMDataframe* VMDataframeCollection::pick(CVxlAttrImpl* dataframe, IOruServerOutputStream* out) {
    if (dataframe && dataframe->isSet()) {
        VMDataframe* f = findByName(dataframe->getString());
        if (!f)
            notFound(dataframe->getString(), out);
        return f;
    }
    return getDefault();
}

bool VMDataframeCollection::getImage(IVxlGetImage* request, IOruServerOutputStream* out,
                                     CFormatter* formatter) {
    TOruRef<VMDataframe> f(pick(request->getDataframe(), out));
    return f && f->getImage(request, out, formatter);
}

bool VMDataframeCollection::getRasterInfo(IVxlGetRasterInfo* request, IOruServerOutputStream* out,
                                          CFormatter* formatter) {
    TOruRef<VMDataframe> f(pick(request->getDataframe(), out));
    return f && f->getRasterInfo(request, out, formatter);
}

bool VMDataframeCollection::getFeatures(IVxlGetFeatures* request, IOruServerOutputStream* out,
                                        CFormatter* formatter, COruUString& cs, COruUString& ts,
                                        int featureLimit, int disableGeometry) {
    TOruRef<VMDataframe> f(pick(request->getDataframe(), out));
    return f && f->getFeatures(request, out, formatter, cs, ts, featureLimit, disableGeometry);
}

// Takes each geometry through densify, project and generalize, then writes it as a shape or as its
// envelope. The text is gathered in memory, so a failure at the third geometry still gives a plain
// error answer with nothing of the first two in it.
bool VMDataframeCollection::getProject(IVxlGetProject* request, IOruServerOutputStream* out,
                                       CFormatter* formatter, COruUString& cs, COruUString& ts) {
    CComPtr<ISpatialReference> from, to;
    if (TOruRef<IVxlCoordSys> c{request->getFromCoordSys()})
        from.Attach(createSpReference(c.get()));
    if (TOruRef<IVxlCoordSys> c{request->getToCoordSys()})
        to.Attach(createSpReference(c.get()));
    // An unset attribute reads as 0.0 or false, which turns the matching step off, since the
    // tolerances are tested with > 0.
    auto number = [](CVxlAttrImpl* a) { return a && a->isSet() ? a->getDouble() : 0.0; };
    auto flag = [](CVxlAttrImpl* a) { return a && a->isSet() && a->getBool(); };
    double densify = number(request->getDensifyTolerance());
    double accuracy = number(request->getAccuracy());
    bool envelopeOnly = flag(request->getEnvelope());
    bool compact = flag(request->getCompact());
    COruString text;
    bool failed = false;
    TOruRef<COruObjectList> list(request->getGeometryList());
    // A missing or empty list skips the loop and gives a valid answer with an empty PROJECT
    // element. getNext also moves pos forward.
    for (COruPosition* pos = list ? list->getHeadPosition() : nullptr; pos && !failed;) {
        TOruRef<IOruObject> o(list->getNext(pos));
        TOruRef<IVxlGeometry> element = oruQuery<IVxlGeometry>(o.get(), VXL_IID_GEOMETRY);
        TOruRef<IOruGeometry> geometry(element ? element->getGeometry() : nullptr);
        if (!geometry) {
            failed = true;
            break;
        }
        // Done before projecting, so that the added vertices are projected too and a long straight
        // edge can follow its curve in the target system.
        if (densify > 0) {
            if (TOruRef<IOruPolygon> p = oruQuery<IOruPolygon>(geometry.get(), ORU_IID_POLYGON))
                p->densify(densify);
            else if (TOruRef<IOruPolyline> l =
                         oruQuery<IOruPolyline>(geometry.get(), ORU_IID_POLYLINE))
                l->densify(densify);
        }
        CComPtr<IGeometry> engine;
        VMGeometryConvertor convertor;
        engine.Attach(convertor.convertGeometry(geometry.get(), true));
        if (!engine) {
            failed = true;
            break;
        }
        // Project converts from the reference the geometry already has, so the source system must
        // be set first. With no target system the coordinates keep their values.
        engine->putref_SpatialReference(from);
        if (to)
            vmOk(engine->Project(to));
        TOruRef<IOruFeatureGeometry> back(convertGeometry(engine));
        if (!back) {
            failed = true;
            break;
        }
        // Runs after projecting, so the accuracy applies to target coordinates. Shapes other than
        // polygons and polylines pass unchanged.
        if (accuracy > 0) {
            if (TOruRef<IOruPolygon> p = oruQuery<IOruPolygon>(back.get(), ORU_IID_POLYGON))
                p->generalize(accuracy);
            else if (TOruRef<IOruPolyline> l = oruQuery<IOruPolyline>(back.get(), ORU_IID_POLYLINE))
                l->generalize(accuracy);
        }
        if (envelopeOnly) {
            TOruRef<IOruEnvelope> env(back->getEnvelope());
            if (!env) {
                failed = true;
                break;
            }
            COruUString v[4];
            // The maximum is derived from the size: minx 10 with width 5 gives maxx 15.
            double d[4] = {env->getMinX(), env->getMinY(), env->getMinX() + env->getWidth(),
                           env->getMinY() + env->getHeight()};
            for (int i = 0; i < 4; ++i) {
                if (formatter)
                    formatter->double2str(d[i], v[i]);
                else {
                    char buf[40];
                    // Fifteen significant digits keep a value such as 0.1 from printing as
                    // 0.10000000000000001.
                    std::snprintf(buf, sizeof buf, "%.15g", d[i]);
                    v[i] = buf;
                }
            }
            COruUString line = COruUString(u"<ENVELOPE minx=\"") + v[0] + "\" miny=\"" + v[1] +
                               "\" maxx=\"" + v[2] + "\" maxy=\"" + v[3] + "\"/>\r\n";
            text += line.toUTF8().c_str();
        } else {
            XmlGeometry writer(formatter, cs, ts);
            writer.writeShape(back.get(), text, compact);
        }
    }
    if (failed) {
        COruUString message;
        getMsg(message, VMS_BUNDLE, "msgPRJFAILED");
        printMsg(ORU_LEVEL_ERROR, message);
        sendError(message, out);
        return false;
    }
    COruString all("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML version=\"1.1\">\r\n"
                   "<RESPONSE>\r\n<PROJECT>\r\n");
    all += text;
    all += "</PROJECT>\r\n</RESPONSE>\r\n</VELXML>\r\n";
    out->write(all);
    out->finish();
    return true;
}
