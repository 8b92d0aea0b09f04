/*
 * Turns a request into one XML response, writes it to the output stream and logs it. The kind of
 * the request picks the path: an extract goes through processRequest, which fills a temporary
 * directory, compresses the files and publishes the archive, and outputExtract then describes the
 * result; service information comes from outputLayerInfoRequest; other kinds are answered with a
 * plain OK. Extract and service information need a service found by name first. The steps of an
 * extract share m_output, m_properties and m_error: a step that fails leaves its message in
 * m_error, and that is printed in place of the result.
 */
#include <cstdio>
#include <ctime>
#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include "COruObjectDictionary.h"
#include "COruString.h"
#include "COruUStringArray.h"
#include "CVxlLayer.h"
#include "CVxlProperties.h"
#include "CVxlServiceShell.h"
#include "ExtentES.h"
#include "IOruServerOutputStream.h"
#include "IVxlEnvironment.h"
#include "LayerCollectionES.h"
#include "LayerES.h"
#include "PropertiesES.h"
#include "RequestES.h"
#include "VxlServiceAnswer.h"
#include "ZipOutput.h"
#include "kellfilertns.h"
#include "kellthread.h"
#include "kellutil.h"

// The response of a request: the archive of an extract, the service
// information, or the answer of an administration request.

namespace {

COruUString processEscaped(const COruUString& text) {
    COruUString copy(text);
    copy.Escape();
    return copy;
}

// The format must not be null: outputExtract tests it first and writes the numbers another way
// when there is none.
void processAppendNumber(COruUString& text, double value, icu::NumberFormat* format) {
    icu::UnicodeString number;
    format->format(value, number);
    text.append(number);
}

} // namespace

void RequestES::printRequestError(COruUString& text, const COruUString& message) {
    COruUString answer;
    answer.setUTF8String(vxlErrorAnswer(message, "").c_str());
    text.append(answer);
}

void RequestES::printShortError(COruUString& text, const COruUString& message) {
    COruUString answer;
    answer.setUTF8String(vxlAnswer(vxlPlainErrorElement(message), "").c_str());
    text.append(answer);
}

// Returns 1 in every case: a failure is told in the response text, not in the return value.
// Without a stream the response is still built and logged.
int RequestES::process(IOruServerOutputStream* out, COruUString& serviceName,
                       CVxlServiceShell* services) {
    COruUString text(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    TOruRef<RequestES> service;
    bool answered = false;
    if (m_kind == kExtract || m_kind == kServiceInfo) {
        // Without a list of services the reference stays empty, and the request ends like one for
        // an unknown service.
        if (services)
            service = services->find<RequestES>(serviceName);
        if (!service) {
            setError("msgUNKNOWNSERVICE", &serviceName);
            printRequestError(text, m_error);
            answered = true;
        }
    }
    icu::NumberFormat* format = nullptr;
    if (!answered) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale(m_language.toUTF8().c_str(), m_country.toUTF8().c_str(),
                           m_variant.toUTF8().c_str());
        format = icu::NumberFormat::createInstance(locale, status);
        if (U_FAILURE(status)) {
            // After a failure the format is null, and outputExtract falls back to fixed decimals.
            delete format;
            format = nullptr;
        }
        if (format) {
            // Grouping would put separators into coordinates, and ICU's usual limit of three
            // decimals would round them: 1234567.12345 would come out as 1,234,567.123 in an
            // English locale.
            format->setGroupingUsed(false);
            format->setMaximumFractionDigits(25);
        }
    }
    if (!answered && m_kind == kExtract) {
        // The service is added before the extent is read, since the extent may come from either.
        // The checks that follow are a chain: the first one that fails gives the answer and the
        // later ones are not run.
        addRequest(*service.get());
        TOruRef<ExtentES> extent(m_properties->getExtent());
        if (m_parseErrorKey) {
            setError(m_parseErrorKey);
            printShortError(text, m_error);
        } else if (!extent) {
            // Neither the request nor its service says what to extract.
            setError("msgNOEXTENT");
            printShortError(text, m_error);
        } else if (m_output->checkPath() != 1) {
            // The directory is named in the log, not in the answer.
            Formattable dir(m_output->getDir());
            printMsg(ORU_LEVEL_ERROR, "kelles", "msgZIPDIRNOTFOUNDLOG", &dir);
            setError("msgZIPDIRNOTFOUND");
            printShortError(text, m_error);
        } else {
            m_output->setService(serviceName);
            // A result of 0 means m_error already holds the reason. The archive's URL is written
            // only once the archive is published.
            if (processRequest(format) == 0)
                printShortError(text, m_error);
            else
                outputExtract(text, format);
        }
        // Runs after failed checks and failed extracts as well as after success, so temporary
        // files do not pile up from request to request.
        m_output->removeTempDir();
    } else if (!answered && m_kind == kServiceInfo) {
        text.append(u"<VELXML version=\"1.1\">\r\n");
        text.append(u"<RESPONSE>\r\n");
        outputLayerInfoRequest(text, service.get(), format);
        text.append(u"</RESPONSE>\r\n");
        text.append(u"</VELXML>\r\n");
    } else if (!answered) {
        text.append(u"<VELXML version=\"1.1\">\r\n");
        text.append(u"<RESPONSE>\r\n");
        text.append(u"<OK />\r\n");
        text.append(u"</RESPONSE>\r\n");
        text.append(u"</VELXML>\r\n");
    }
    delete format;
    service.reset();
    if (out) {
        COruString narrow;
        narrow = text.toUTF8().c_str();
        out->write(narrow);
        out->finish();
    }
    Formattable logged(text);
    printMsg(ORU_LEVEL_INFO3, "kelles", "msgRESPONSE", &logged);
    return 1;
}

// Returns 1 when the archive is published and 0 with m_error set otherwise. The order matters: the
// layers write their files, the files are packed, the size is judged, and only then is the archive
// published.
int RequestES::processRequest(icu::NumberFormat*) {
    const char* key = nullptr;
    if (!m_output->makeTempDir(key)) {
        setError(key);
        return 0;
    }
    COruUStringArray files;
    // A null failure means m_error is set already and must not be overwritten. The files extracted
    // so far are deleted either way.
    auto fail = [&](const char* failure) {
        if (failure)
            setError(failure);
        m_output->deletePath(files);
        return 0;
    };
    if (!m_layers->Extract(*m_output, m_properties, files)) {
        // The layers' own message is more exact than the general one, so the general key is used
        // only when they left none.
        m_error = m_layers->getErrorText();
        if (m_error.isEmpty())
            return fail("msgCANNOTCREATEARCHIVE");
        printMsg(ORU_LEVEL_ERROR, m_error);
        return fail(nullptr);
    }
    // A request the host gave up is not answered with half an archive.
    if (m_properties->getInterruptFlag() == 1)
        return fail("msgINTERRUPTED");
    if (files.getCount() == 0)
        return fail("msgEMPTYRESULT");
    if (!m_output->compress(files))
        return fail("msgCANNOTCREATEARCHIVE");
    // The size is judged before the archive is published: one too large is
    // never seen.
    const long size = veloru_fileSize(m_output->getPrivateArchive());
    // A limit of 0 or less means no limit. An archive of exactly the limit passes: with 1000, a
    // size of 1000 is published and 1001 is refused.
    if (size != -1 && m_sizeLimit > 0 &&
        static_cast<unsigned long>(size) > static_cast<unsigned long>(m_sizeLimit))
        return fail("msgSIZELIMIT");
    m_output->expireOld(long(std::time(nullptr)));
    if (!m_output->publish(key))
        return fail(key);
    // The archive now holds the contents, so the single files are no longer needed.
    m_output->deletePath(files);
    return 1;
}

void RequestES::outputExtract(COruUString& text, icu::NumberFormat* format) {
    text.append(u"<VELXML version=\"1.1\">\r\n");
    text.append(u"<RESPONSE>\r\n<EXTRACT>\r\n");
    // The projected extent is preferred when a coordinate system is set; if there is none, the
    // plain extent is used. With neither, the answer has no ENVELOPE element.
    TOruRef<ExtentES> extent(m_properties->hasCoordSys() ? m_properties->getProjectedExtent()
                                                         : nullptr);
    if (!extent)
        extent.reset(m_properties->getExtent());
    if (extent) {
        if (format) {
            text.append(u"<ENVELOPE minx=\"");
            processAppendNumber(text, extent->minx, format);
            text.append(u"\" miny=\"");
            processAppendNumber(text, extent->miny, format);
            text.append(u"\" maxx=\"");
            processAppendNumber(text, extent->maxx, format);
            text.append(u"\" maxy=\"");
            processAppendNumber(text, extent->maxy, format);
            text.append(u"\" />\r\n");
        } else {
            char envelope[512];
            // Without a format the numbers get 15 fixed decimals, so 12.5 is written as
            // 12.500000000000000.
            std::snprintf(envelope, sizeof envelope,
                          "<ENVELOPE minx=\"%.15f\" miny=\"%.15f\" maxx=\"%.15f\" maxy=\"%.15f\" "
                          "/>\r\n",
                          extent->minx, extent->miny, extent->maxx, extent->maxy);
            text.append(COruUString(envelope));
        }
    }
    // The file name is given only where the response path is allowed; the URL is given in both
    // cases.
    if (m_allowResponsePath) {
        text.append(u"<OUTPUT file=\"");
        text.append(processEscaped(m_output->getName()));
        text.append(u"\" url=\"");
    } else {
        text.append(u"<OUTPUT url=\"");
    }
    text.append(processEscaped(m_output->getUrl()));
    text.append(u"\" />\r\n");
    text.append(u"</EXTRACT>\r\n</RESPONSE>\r\n");
    text.append(u"</VELXML>\r\n");
}

void RequestES::outputLayerInfoRequest(COruUString& text, RequestES* service,
                                       icu::NumberFormat* format) {
    text.append(u"<SERVICEINFO>\r\n");
    // A negative value means the request gave no dpi, so 0 counts as given and does not fall back
    // to the service.
    const double dpi = m_dpi >= 0.0 ? m_dpi : service->m_dpi;
    if (service->m_environment) {
        // This changes the service's own environment object, not a copy, before it is printed. The
        // screen gets whole dpi, 96.7 becoming 96, while the layers below get the full value.
        service->m_environment->addCapabilities(m_capabilities, m_forbiddenTypes);
        service->m_environment->addScreen(static_cast<int>(dpi));
        service->m_environment->toString(text, nullptr);
    }
    TOruRef<CVxlProperties> properties(service->m_properties->getVxlProperties());
    if (properties)
        properties->getInfo(text, format);
    for (int i = 0; i < service->m_layers->getCount(); ++i) {
        TOruRef<IOruExtractLayer> layer(service->m_layers->get(i));
        // A layer that is no LayerES, or has no CVxlLayer behind it, is left out of the list
        // without an error.
        TOruRef<LayerES> es = oruQuery<LayerES>(layer.get(), ORU_IID_LAYERES);
        TOruRef<CVxlLayer> node(es ? es->getVxlLayer() : nullptr);
        if (node)
            node->getLayerInfo(text, format, dpi, m_renderer != 0, m_extensions != 0,
                               m_envelope != 0, m_fields != 0, m_allowResponsePath != 0, false);
    }
    text.append(u"</SERVICEINFO>\r\n");
}
