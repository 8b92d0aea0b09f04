/*
 * Receives each request from the host, parses it and passes it to a RequestES of its own, which
 * writes the answer. The parser, archive writer, size limit and service shell live in the
 * component and serve one request after another, so the parser is set up again before each parse.
 * A failure to parse is answered through printError2, and process returns 1 either way, so errors
 * travel in the response and not in the return value.
 */
#include "ExtractServer.h"

#include <sys/time.h>

#include <climits>
#include <cstdio>

#include <unicode/fmtable.h>

#include "COruObjectDictionary.h"
#include "COruString.h"
#include "CVxlRequestFrame.h"
#include "IOruComponentStatus.h"
#include "IOruCoreProxy.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "IOruServerOutputStream.h"
#include "IOruServerRequestStream.h"
#include "IVxlDocument.h"
#include "IVxlParser.h"
#include "RequestES.h"
#include "VxlEscape.h"
#include "VxlServiceAnswer.h"
#include "ZipOutput.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {

double extractNow() {
    struct timeval t;
    gettimeofday(&t, nullptr);
    return double(t.tv_sec) + double(t.tv_usec) * 0.000001;
}

// Appends the seconds elapsed since `since` to the message text, for example ": 0.250000s".
void extractLogTime(int level, const char* key, double since) {
    COruUString text;
    getMsg(text, "kelles", key);
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, ": %fs", extractNow() - since);
    text.append(COruUString(seconds));
    printMsg(level, text);
}

// Every administration command succeeds: an unknown REMOVESERVICE has
// nothing to do, CHANGESERVICE of a new name adds it, a service whose map
// cannot be read whole is kept as far as it was read. The status stays held
// after stop.
VxlServicePolicy extractShellPolicy() {
    return vxlLenientServicePolicy("kelles", "msgSTARTTHREAD", "msgSTOPTHREAD");
}

} // namespace

ExtractServer::ExtractServer()
    : CVxlServiceComponent(extractShellPolicy()), m_output(new ZipOutput()),
      m_parser(createVxlParser()) {}

ExtractServer::~ExtractServer() {
    // The services go before the archive writer they were read with.
    m_shell.shutDown();
    oruRelease(m_output);
    oruRelease(m_controller);
    oruRelease(m_parser);
}

int ExtractServer::initialize(IOruServerController* controller,
                              IOruServerComponentParameters* parameters) {
    oruReplace(m_controller, controller);
    if (parameters) {
        COruUString value;
        // A missing, empty or negative value leaves the limit as it was, -1 at first.
        if (parameters->getValue("sizelimit", value) && !value.isEmpty()) {
            // Kilobytes; the product is kept within what a limit can hold.
            const long long kilobytes = value.toLongLong();
            // The comparison comes before the multiplication, so the int cannot overflow: 2097151
            // KB gives 2147482624 bytes, and 2097152 KB or more gives INT_MAX.
            if (kilobytes >= 0)
                m_sizeLimit = kilobytes > INT_MAX / 1024 ? INT_MAX : int(kilobytes * 1024);
        }
        // The same string receives each parameter, so it is emptied to keep one value from being
        // read as the next.
        value.remove();
        if (m_output && parameters->getValue("tempdirectory", value) && !value.isEmpty())
            m_output->setTempRoot(value);
        value.remove();
        if (m_output && parameters->getValue("archivelifetime", value) && !value.isEmpty()) {
            const long long seconds = value.toLongLong();
            if (seconds >= 0)
                m_output->setLifetime(seconds > LONG_MAX / 2 ? LONG_MAX / 2 : long(seconds));
        }
    }
    printMsg(ORU_LEVEL_INFO1, "kelles", "msgINITCOMPLETED");
    return 1;
}

void ExtractServer::printError2(IOruServerOutputStream* out, const COruUString& message) {
    // The answer is built once, so the log shows the same text that the client gets. Without a
    // stream it is still logged.
    const std::string answer = vxlErrorAnswer(message);
    if (out) {
        out->write(answer.data(), static_cast<unsigned long>(answer.size()));
        out->finish();
    }
    COruUString text;
    text.setUTF8String(answer.c_str());
    Formattable logged(text);
    printMsg(ORU_LEVEL_ERROR, "kelles", "msgRESPONSE", &logged);
}

int ExtractServer::process(IOruCoreProxy* proxy) {
    CVxlRequestFrame frame;
    // Without a readable frame this method writes no answer and ends the request.
    if (!frame.read(proxy))
        return 1;
    TOruRef<IOruServerRequestStream> in(frame.in.take());
    TOruRef<IOruServerOutputStream> out(frame.out.take());
    m_parser->allowOutput(frame.allowRequestOutput ? 1 : 0);
    frame.setParserLocale(m_parser);
    COruUString& serviceName = frame.serviceName;
    {
        TOruRef<RequestES> service = m_shell.find<RequestES>(serviceName);
        if (service)
            m_parser->setDefaultSeparators(service->getCSeparator(), service->getTSeparator());
    }

    printMsg(ORU_LEVEL_INFO1, "kelles", "msgBEGINREQUEST");
    const double begin = extractNow();
    const double parseBegin = begin;
    if (m_parser->parse(in.get()) != 1) {
        COruUString* message = m_parser->getErrorMsg();
        printError2(out.get(), message ? *message : COruUString());
    } else {
        TOruRef<IVxlDocument> document(m_parser->getDocument());
        CVxlRequestFrame::logRequest(document.get(), ORU_LEVEL_INFO3, "kelles", "msgREQUEST");
        TOruRef<RequestES> request(new RequestES(m_controller, m_output, m_shell.status()));
        if (request) {
            // These settings come from the component and the frame, not from the document, and are
            // in place before the request reads it.
            request->setSizeLimit(m_sizeLimit);
            request->setLocale(frame.language, frame.country, frame.variant);
            request->setCapabilities(frame.capabilities, frame.forbiddenImageTypes);
            request->setAllowResponsePath(frame.allowResponsePath ? 1 : 0);
            Formattable name(serviceName);
            printMsg(ORU_LEVEL_INFO1, "kelles", "msgSERVICE", &name);
            // A missing document counts as a failed parse and gets the same error answer.
            const int parsed = document ? request->parse(document.get(), serviceName, &m_shell) : 0;
            // This time covers both steps, the XML parser's and the request's own reading of the
            // document.
            extractLogTime(ORU_LEVEL_STAT2, "msgVXLPARSETIME", parseBegin);
            if (parsed == 1) {
                request->process(out.get(), serviceName, &m_shell);
                // Measured from the same start as the parse time, so the total includes it. It is
                // logged only for requests that were processed.
                extractLogTime(ORU_LEVEL_STAT1, "msgTOTALREQUESTTIME", begin);
            } else {
                COruUString message;
                getMsg(message, "kelles", "msgERRORPARSINGVXL");
                // With no text for the key, the key itself is sent, so the client does not get an
                // empty error.
                if (message.isEmpty())
                    message = COruUString(u"msgERRORPARSINGVXL");
                printError2(out.get(), message);
            }
        } else {
            printError2(out.get(), COruUString(u"msgNOMEMORY"));
        }
    }
    printMsg(ORU_LEVEL_INFO1, "kelles", "msgENDREQUEST");
    in.reset();
    out.reset();
    return 1;
}
