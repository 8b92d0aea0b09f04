// The METADATA_DATASET element of one stored document, the map
// configuration file of a live image or feature service, the names of the
// files written per document and the catalogue's date text.

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "CFormatter.h"
#include "MetadataServer.h"
#include "OruObjectImpl.h"
#include "kellstreamio.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {

COruUString number(CFormatter* formatter, double value) {
    COruUString text;
    if (formatter) {
        formatter->double2str(value, text);
    } else {
        char plain[64];
        std::snprintf(plain, sizeof plain, "%.15g", value);
        text = COruUString(plain, nullptr);
    }
    return text;
}

COruUString outputUrl(const _InstanceData* s, const COruUString& file) {
    COruUString url(s->outputUrl);
    url.append(u"/");
    url.append(file);
    return url;
}

// Closes the element's attribute so far and opens `name` with `value`,
// when there is a value.
void appendAttribute(COruUString& element, const char16_t* name, const COruUString& value) {
    if (value.isEmpty())
        return;
    element.append(u"\" ");
    element.append(name);
    element.append(u"=\"");
    element.append(value);
}

} // namespace

void EvelopeToXML(CFormatter* formatter, const SgShapeEnvelope& envelope, COruUString& out,
                  int named) {
    out = COruUString(u"\r\n<ENVELOPE minx=\"");
    out.append(number(formatter, envelope.minx));
    out.append(u"\" miny=\"");
    out.append(number(formatter, envelope.miny));
    out.append(u"\" maxx=\"");
    out.append(number(formatter, envelope.maxx));
    out.append(u"\" maxy=\"");
    out.append(number(formatter, envelope.maxy));
    out.append(u"\" ");
    if (named)
        out.append(u"name=\"Initial_Extent\" ");
    out.append(u"/>");
}

char* S_get_date(long time, char* out) {
    const time_t when = static_cast<time_t>(time);
    struct tm local = {};
    localtime_r(&when, &local);
    // (The caller's room is 20 bytes; a year past 9999 is cut there.)
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::memcpy(out, text, 19);
    out[19] = '\0';
    return out;
}

void MetadataServer::MakeFileName(COruUString& out, long docId, const char* extension) {
    const std::string service = mdNarrow(m_current->serviceName, nullptr);
    char name[512];
    std::snprintf(name, sizeof name, "%s_P%d_T%d_D%ld.%s", service.c_str(), getProcessID(),
                  static_cast<int>(getThreadID()), docId, extension);
    out = COruUString(name, nullptr);
}

void MetadataServer::OutputDataset(COruUString& name, COruUString& owner, COruUString& docUuid,
                                   COruUString& onlink, COruUString& server, COruUString& service,
                                   COruUString& serviceType, COruUString& content,
                                   COruUString& xmlFile, COruUString& thumbnailFile,
                                   COruUString& children, COruUString& siblings,
                                   COruUString& isPrivate, COruUString& folder, long refCount,
                                   SgShapeEnvelope& envelope, COruUString& extraAttributes,
                                   long indexStatus, long updated, int fullOutput,
                                   int /*thumbnail*/, IOruServerOutputStream* out) {
    _InstanceData* s = m_current;
    // Numbers are written in the default locale's form.
    CFormatter* formatter = new CFormatter();
    name.Escape();
    owner.Escape();
    docUuid.Escape();
    server.Escape();
    service.Escape();
    COruUString element(u"\r\n<METADATA_DATASET name=\"");
    element.append(name);
    element.append(u"\" owner=\"");
    element.append(owner);
    element.append(u"\" docid=\"");
    element.append(docUuid);

    const bool image = serviceType == COruUString(u"image");
    const bool feature = serviceType == COruUString(u"feature");
    if (fullOutput && (image || feature)) {
        COruUString p1(service), p2, p3;
        const int first = service.indexOf(u' ');
        if (first >= 0) {
            p1 = COruUString(icu::UnicodeString(service, 0, first));
            const COruUString rest(icu::UnicodeString(service, first + 1));
            const int second = rest.indexOf(u' ');
            if (second >= 0) {
                p2 = COruUString(icu::UnicodeString(rest, 0, second));
                p3 = COruUString(icu::UnicodeString(rest, second + 1));
            }
        }
        COruUString gnd(u"<VELXML version=\"1.0.1\"><CONFIG><MAP>");
        if (m_extentMode != 0) {
            gnd.append(u"\r\n<PROPERTIES>");
            COruUString extent;
            EvelopeToXML(formatter, m_extentMode == 3 ? m_extent : envelope, extent, 1);
            gnd.append(extent);
            gnd.append(u"\r\n<MAPUNITS units=\"decimal_degrees\" />\r\n</PROPERTIES>");
        }
        gnd.append(u"\r\n<WORKSPACES>\r\n<");
        gnd.append(image ? u"IMAGESERVERWORKSPACE" : u"FEATURESERVERWORKSPACE");
        gnd.append(u" url=\"");
        gnd.append(server);
        gnd.append(u"\" service=\"");
        gnd.append(p1);
        gnd.append(u"\" name=\"");
        gnd.append(name);
        gnd.append(u"\" />\r\n</WORKSPACES>");
        if (feature && !p2.isEmpty() && !p3.isEmpty()) {
            gnd.append(u"\r\n<LAYER type=\"featureclass\" name=\"");
            gnd.append(p3);
            gnd.append(u"\" visible=\"true\" id=\"0\"><DATASET name=\"");
            gnd.append(p3);
            gnd.append(u"\" type=\"");
            gnd.append(p2);
            gnd.append(u"\" workspace=\"");
            gnd.append(name);
            gnd.append(u"\" /></LAYER>");
        }
        gnd.append(u"\r\n</MAP></CONFIG></VELXML>");
        COruUString file(xmlFile);
        file.findAndReplace(u".xml", u".gnd");
        COruUString path(s->outputPath);
        path.addFile(file);
        if (OruFile* f = veloru_fopen(path, "w")) {
            const std::string text = mdNarrow(gnd, s->codePage);
            veloru_fputs(text.c_str(), f);
            veloru_fclose(f);
        } else {
            COruUString shown(path);
            Formattable arg(shown);
            printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgCANTOPENFILE", &arg);
        }
        element.append(u"\" gnd=\"");
        element.append(outputUrl(s, file));
    }
    if (!onlink.isEmpty()) {
        onlink.Escape();
        element.append(u"\" onlink=\"");
        element.append(onlink);
    }
    appendAttribute(element, u"server", server);
    appendAttribute(element, u"service", service);
    appendAttribute(element, u"servicetype", serviceType);
    appendAttribute(element, u"content", content);
    if (fullOutput && !xmlFile.isEmpty()) {
        element.append(u"\" url=\"");
        element.append(outputUrl(s, xmlFile));
    }
    if (!thumbnailFile.isEmpty()) {
        element.append(u"\" thumbnail=\"");
        element.append(outputUrl(s, thumbnailFile));
    }
    element.append(u"\" children=\"");
    element.append(children);
    element.append(u"\" siblings=\"");
    element.append(siblings);
    element.append(u"\" private=\"");
    element.append(isPrivate);
    element.append(u"\" folder=\"");
    element.append(folder);
    element.append(u"\" index_status=\"");
    element.append(indexStatus > 0 ? u"indexed"
                                   : (indexStatus < 0 ? u"indexing error" : u"not indexed"));
    char tail[64], date[32];
    std::snprintf(tail, sizeof tail, "\" refcount=\"%ld\" updated=\"", refCount);
    element.append(COruUString(tail, nullptr));
    element.append(COruUString(S_get_date(updated, date), nullptr));
    element.append(u"\" ");
    element.append(extraAttributes);
    element.append(u">");
    COruUString extent;
    EvelopeToXML(formatter, envelope, extent, 0);
    oruRelease(formatter);
    element.append(extent);
    element.append(u"\r\n</METADATA_DATASET>");
    sendString(out, element);
}
