/*
 * Runs the map service inside a server: it sets up the shared display, output, plug-ins and parser
 * once and uses them for the requests that come in. initialize has to succeed first, since it
 * supplies the legend factory and the resource dispenser that each request is given. For a
 * request, process reads the frame, has the parser turn the stream into a document, builds a
 * Request on the shared display and lets it write the answer. Failures before that point are
 * answered here through sendError.
 */
#include "VurEvered.h"

#include <climits>

#include <cstdio>
#include <sys/time.h>

#include <unicode/fmtable.h>

#include "COruObjectDictionary.h"
#include "COruString.h"
#include "CVxlRequestFrame.h"
#include "Display.h"
#include "GIGraphic.h"
#include "ILegendRenderer.h"
#include "IOruComponentStatus.h"
#include "IOruCoreProxy.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "IOruServerOutputStream.h"
#include "IOruServerRequestStream.h"
#include "IVxlDocument.h"
#include "IVxlParser.h"
#include "Output.h"
#include "OutputPlugins.h"
#include "Properties.h"
#include "Request.h"
#include "ResourceDispenser.h"
#include "VxlServiceAnswer.h"
#include "hsGGlobalFontList.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {

double vurNow() {
    struct timeval t;
    gettimeofday(&t, nullptr);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Every administration command succeeds but one whose service cannot be
// read (which leaves the old one); CHANGESERVICE of a new name adds it. The
// status stays held after stop.
VxlServicePolicy mapShellPolicy() {
    return vxlLenientServicePolicy("kellms", "msgMS_I1_THREADSTART", "msgMS_I1_THREADSTOP");
}

} // namespace

IOruServerComponent* createORUServerComponent() {
    return new VurEvered();
}

// The output is made before the display, which is built on it. Both are held by the component
// until its destructor.
VurEvered::VurEvered() : CVxlServiceComponent(mapShellPolicy()) {
    m_plugins = createOutputPlugins();
    m_output = new Output();
    m_display = new Display(m_output);
    m_parser = createVxlParser();
}

VurEvered::~VurEvered() {
    // The services go before the display, the output and the plug-ins they
    // were read with.
    m_shell.shutDown();
    oruRelease(m_controller);
    oruRelease(m_resources);
    oruRelease(m_display);
    oruRelease(m_output);
    oruRelease(m_parser);
    delete m_plugins;
    // Unloaded last, because legend renderers made by the factory have their code in this library
    // and must not be used or destroyed after it is gone.
    m_legendLibrary.freeLib();
}

// Succeeds only if the library loads and has the entry point. A library without it is unloaded
// again, so that initialize sees none loaded and tries the default one.
bool VurEvered::loadLegend(const COruUString& path) {
    if (!m_legendLibrary.loadLib(path, 0))
        return false;
    m_legendFactory = reinterpret_cast<CreateLegendRendererFn>(
        m_legendLibrary.getProcAddr(ORU_CREATE_LEGEND_RENDERER_ENTRY));
    if (!m_legendFactory) {
        m_legendLibrary.freeLib();
        return false;
    }
    return true;
}

// Settings that are missing or out of range leave the output's present values in force. The result
// is 0 if an argument is null or if no legend library can be loaded, neither the configured nor
// the default one.
int VurEvered::initialize(IOruServerController* controller,
                          IOruServerComponentParameters* parameters) {
    if (!controller || !parameters)
        return 0;
    oruReplace(m_controller, controller);
    oruRelease(m_resources);
    m_resources = new ResourceDispenser(controller);

    COruUString value;
    // value is shared by all the settings below and emptied first, so that a missing key is not
    // answered with the text of the one before.
    auto read = [&](const char* key) {
        value.remove();
        parameters->getValue(key, value);
        return !value.isEmpty();
    };
    if (read("jpegquality")) {
        int q = value.toInt();
        if (q >= 1 && q <= 100)
            m_output->setJpegQuality(q);
    }
    if (read("pngcompression")) {
        int c = value.toInt();
        // A result of 0 counts only if the text is exactly 0 once trimmed. Text that merely
        // converts to 0, such as 00, is ignored instead of turning compression off.
        if (c >= 0 && c <= 9 && !(c == 0 && value.trim() != COruUString(u"0")))
            m_output->setPngCompression(c);
    }
    // Only the word false switches interlacing off; other non-empty values switch it on.
    if (read("interlacedgif"))
        m_output->setInterlacedGIF(value.isEqualTo(COruUString(u"false")) ? 0 : 1);
    if (read("imagelifetime")) {
        const long long seconds = value.toLongLong();
        // A negative lifetime is ignored and a huge one is held at half of the largest long, which
        // leaves room to add as much again without overflow.
        if (seconds >= 0)
            m_output->setLifetime(seconds > LONG_MAX / 2 ? LONG_MAX / 2 : long(seconds));
    }
    if (read("imagefeaturelimit")) {
        int limit = value.toInt();
        // Values below 1 all become -1: 0 gives -1, while 500 stays 500.
        m_imageFeatureLimit = limit < 1 ? -1 : limit;
    }
    read("fontdirectory");
    // Called without a configured directory too, then with an empty path; only the log message
    // depends on there being one.
    initFontFileLocations(value);
    if (!value.isEmpty()) {
        Formattable dir(value);
        printMsg(16, "kellms", "msgMS_I2_FONTLOCATIONINIT", &dir);
    }
    if (read("fontrefresh") && value.isEqualTo(COruUString(u"true")))
        setFontRefresh(1);
    if (read("legend")) {
        if (!loadLegend(value))
            printMsg(2, "kellms", "msgMS_W_CANNOTLOADLEGEND");
    }
    COruUString install;
    controller->getInstallPath(install);
    COruUString root(install);
    root.subtractFile();
    // The default library is tried only when the configured one is absent or failed, so a wrong
    // legend setting costs a warning and not the start.
    if (!m_legendLibrary.isLoaded()) {
        COruUString path(root);
        path.addFile(COruUString(u"bin"));
        path.addFile(COruUString(u"kelllgnd.dll"));
        loadLegend(path);
    }
    if (!m_legendLibrary.isLoaded() || !m_legendFactory) {
        printMsg(1, "kellms", "msgMS_E_NODEFAULTLEGEND");
        m_legendLibrary.freeLib();
        return 0;
    }
    COruUString plugins(root);
    plugins.addFile(COruUString(u"ext"));
    plugins.addFile(COruUString(u"VurEvered"));
    plugins.addFile(COruUString(u"Plugins"));
    m_plugins->init(plugins);
    m_output->setOutputPlugins(m_plugins);
    Formattable n(configuredName(parameters));
    printMsg(16, "kellms", "msgMS_I1_INITCOMPLETED", &n);
    return 1;
}

void VurEvered::errorResponse(COruString& out, const COruUString& message) {
    out = vxlErrorAnswer(message, kVxlImageServiceDeclaration).c_str();
}

// The answer is logged even when there is no stream to send it to.
void VurEvered::sendError(IOruServerOutputStream* out, const COruUString& message) {
    COruString text;
    errorResponse(text, message);
    if (out) {
        out->write(text);
        out->finish();
    }
    COruUString logged;
    logged.setUTF8String(static_cast<const char*>(text));
    Formattable arg(logged);
    printMsg(1, "kellms", "msgMS_I3_RESPONSEINFO", &arg);
}

// Returns 1 on every path, even for a frame that cannot be read; errors reach the client as an
// answer.
int VurEvered::process(IOruCoreProxy* proxy) {
    CVxlRequestFrame frame;
    if (!frame.read(proxy))
        return 1;
    m_parser->allowOutput(frame.allowRequestOutput ? 1 : 0);

    printMsg(16, "kellms", "msgMS_I1_BEGINREQUEST");
    m_timer.start();
    double begin = vurNow();

    frame.setParserLocale(m_parser);
    COruUString& serviceName = frame.serviceName;
    {
        // The service's separators must be set before parse, which reads the request with them.
        // The inner block gives the service back before the parsing starts.
        TOruRef<Request> service = m_shell.find<Request>(serviceName);
        if (service)
            m_parser->setDefaultSeparators(service->getCSeparator(), service->getTSeparator());
    }
    if (m_parser->parse(frame.in.get()) != 1) {
        COruUString* message = m_parser->getErrorMsg();
        sendError(frame.out.get(), message ? *message : COruUString());
    } else {
        TOruRef<IVxlDocument> document(m_parser->getDocument());
        CVxlRequestFrame::logRequest(document.get(), 64, "kellms", "msgMS_I3_REQUESTINFO");
        TOruRef<Request> request(new Request(m_display, m_resources));
        {
            // The legend factory and the component status are put in place before the request is
            // parsed and processed.
            TOruRef<Properties> properties(request->getProperties());
            properties->setLegendFactory(m_legendFactory);
            properties->setComponentStatus(m_shell.status());
        }
        request->setLocale(frame.language, frame.country, frame.variant);
        request->setCapabilities(frame.capabilities);
        request->setAllowResponsePath(frame.allowResponsePath ? 1 : 0);
        request->setImageFeatureLimit(m_imageFeatureLimit);
        if (frame.hasForbiddenImageTypes)
            request->setForbiddenImageTypes(frame.forbiddenImageTypes);
        // Once parsing has succeeded, process answers its own errors. sendError serves only the
        // other branch, so a request is not answered twice.
        if (document && request->parse(document.get(), serviceName, &m_shell) == 1) {
            char text[96];
            // Measured from the start of the request, so the service look-up and the set-up of the
            // Request count as parse time.
            std::snprintf(text, sizeof text, "VXL Parse Time: %fs", vurNow() - begin);
            printMsg(8, COruUString(text));
            request->process(frame.out.get(), serviceName, &m_shell);
            m_timer.stop();
            Formattable elapsed(COruUString(m_timer.getElapsedTime()));
            printMsg(4, "kellms", "msgMS_I1_TOTALTIME", &elapsed);
        } else {
            sendError(frame.out.get(), request->getErrorText());
        }
    }
    printMsg(16, "kellms", "msgMS_I1_ENDREQUEST");
    return 1;
}
