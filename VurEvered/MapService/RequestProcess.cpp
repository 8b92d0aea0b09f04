// The answer to a parsed request: service information, the acknowledgement
// of an administration command, raster information, or the map image road.

#include <cstdio>
#include <sys/time.h>

#include <unicode/fmtable.h>

#include "AcetateLayer.h"
#include "COruObjectDictionary.h"
#include "COruString.h"
#include "CVxlLayer.h"
#include "CVxlProperties.h"
#include "CVxlServiceShell.h"
#include "Display.h"
#include "Extent.h"
#include "FeatureClassLayer.h"
#include "GIGraphic.h"
#include "GeoImageLayer.h"
#include "GetRasterInfo.h"
#include "GraphicObject.h"
#include "GraphicObjectCollection.h"
#include "ILabelEngine.h"
#include "ILegendRenderer.h"
#include "IOruMapperSymbol.h"
#include "IOruRenderer.h"
#include "IOruServerOutputStream.h"
#include "IOruSymbolRenderer.h"
#include "IVxlEnvironment.h"
#include "LabeledSymbolCollectionCollection.h"
#include "LayerCollection.h"
#include "LayerDefProperties.h"
#include "Output.h"
#include "OutputPlugins.h"
#include "Properties.h"
#include "Request.h"
#include "ScaleHandler.h"
#include "VelMapUnits.h"
#include "VxlServiceAnswer.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {

double requestNow() {
    struct timeval t;
    gettimeofday(&t, nullptr);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Matches the callback that SetLabelEngineStop takes: the void pointer has to be the Properties
// handed over with it, as processRequest does. A nonzero result is the interrupt flag and asks the
// engine to stop.
int requestLabelsStop(void* properties) {
    return static_cast<Properties*>(properties)->getInterruptFlag();
}

// The line is cut at 127 characters rather than overrunning the buffer, so a long label loses its
// tail and the seconds with it.
void requestLogTime(const char* what, double seconds) {
    char text[128];
    std::snprintf(text, sizeof text, "%s: %fs", what, seconds);
    printMsg(8, COruUString(text));
}

// The text escaped for an XML attribute or element.
COruUString requestEscaped(const COruUString& text) {
    COruUString out(text);
    out.Escape();
    return out;
}

const char16_t kDeclaration[] = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
const char16_t kOpen[] = u"<VELXML version=\"1.1\">\r\n<RESPONSE>\r\n";
const char16_t kClose[] = u"</RESPONSE>\r\n</VELXML>\r\n";

} // namespace

// Appends to whatever the response already holds. A caller that wants the error to replace a
// half-built answer must empty the response first, as processImage does.
void Request::printRequestError(COruUString& response, const COruUString& message) {
    COruUString answer;
    answer.setUTF8String(vxlErrorAnswer(message, "").c_str());
    response.append(answer);
}

// Does not empty the text it sends. A caller that goes on filling the same string has to clear it
// after the call, as processOutput does, or the same part goes out twice. m_begun is set only when
// something was really written, and processImage later chooses the form of its error by it.
void Request::writeOut(IOruServerOutputStream* out, const COruUString& text) {
    if (!out || text.isEmpty())
        return;
    out->write(COruString(text.toUTF8().c_str()));
    m_begun = true;
}

// Gathers the answer in response, sends what is left of it at the end and finishes the stream. The
// result is 1 on every path, also when the answer is an error, so failure shows only in the text
// sent to the client.
int Request::process(IOruServerOutputStream* out, COruUString& serviceName,
                     CVxlServiceShell* services) {
    COruUString response(kDeclaration);
    COruUString log;
    // These describe how far the answer has got. They start afresh here because processImage
    // relies on them to decide which elements an error still has to close.
    m_begun = m_imageOpen = false;
    m_openElement = nullptr;
    TOruRef<Request> service;
    // Only these two kinds work from a stored service. The others leave the reference null and
    // must not touch it.
    if (m_kind == kImage || m_kind == kServiceInfo) {
        if (services)
            service = services->find<Request>(serviceName);
        if (!service) {
            COruUString message;
            Formattable name(serviceName);
            getMsg(message, "kellms", "msgMS_E_UNKNOWNSERVICE", &name);
            // When the message catalogue gives no text, the message's key is sent instead, so that
            // the error is not blank.
            if (message.isEmpty())
                message = u"msgMS_E_UNKNOWNSERVICE";
            printRequestError(response, message);
            writeOut(out, response);
            if (out)
                out->finish();
            Formattable text(response);
            printMsg(64, "kellms", "msgMS_I3_RESPONSEINFO", &text);
            return 1;
        }
    }
    // Has to come before the switch, as the branches below pass m_format on. The format lives for
    // this one call and is deleted after the switch.
    makeNumberFormat();
    switch (m_kind) {
    case kServiceInfo:
        response.append(kOpen);
        outputLayerInfoRequest(response, service.get(), m_format);
        response.append(kClose);
        break;
    case kAdministration:
        response.append(kOpen);
        response.append(u"<OK />\r\n");
        response.append(kClose);
        break;
    case kRasterInfo: {
        COruUString answer;
        // On failure a non-empty answer is the reason itself; only an empty one falls back to the
        // error kept in m_error.
        if (m_rasterInfo && m_rasterInfo->process(answer, m_format))
            response.append(answer);
        else
            printRequestError(response, answer.isEmpty() ? m_error : answer);
        break;
    }
    default:
        // The result is not needed here: on failure processImage has already put the error into
        // response.
        processImage(response, log, out, service.get(), serviceName);
        break;
    }
    delete m_format;
    m_format = nullptr;
    service.reset();
    writeOut(out, response);
    if (out)
        out->finish();
    // In streamed output the earlier parts were moved from response to log as they were sent.
    // Adding the last part here gives the logged answer from its beginning.
    log.append(response);
    Formattable text(log);
    printMsg(64, "kellms", "msgMS_I3_RESPONSEINFO", &text);
    return 1;
}

// Runs the steps of an image answer until one fails, with the failure kept in status: 1 nothing
// could be drawn or was asked for, 2 the map's output, 3 the legend, 4 the separate layers, 5 an
// output path that did not pass its check. Status 1 has its own general message and the others
// share one. Returns 1 on success and 0 when response ends in an error.
int Request::processImage(COruUString& response, COruUString& log, IOruServerOutputStream* out,
                          Request* service, const COruUString& serviceName) {
    // The service must not be null: process answers an unknown service itself and never gets here
    // with one.
    addRequest(*service);
    TOruRef<Output> output(m_display->getOutput());
    int status = 0;
    // The Output belongs to the display, which outlives this request. Its method is remembered so
    // that the clean-up at the end can put it back.
    int methodBefore = output ? output->getOutputMethod() : 0;
    int method = m_properties->getOutputMethod();
    TOruRef<ILegendRenderer> legend(m_properties->getLegend());
    bool wantMap = m_properties->getDrawMap() != 0;
    bool wantLegend = static_cast<bool>(legend);
    bool wantSeparate = m_properties->getSeparateLayerCount() != 0;
    // Only the presence of a legend matters in this method, so the reference is given up at once.
    legend.reset();
    bool boundContext = false;

    if (!output) {
        // With method 0 the image goes to a file, so the paths are checked before any time is
        // spent on drawing. The legend's path counts only if a legend is wanted.
        status = 1;
    } else if (method == 0 &&
               (!output->checkPath() || (wantLegend && !output->checkLegendPath()))) {
        status = 5;
    } else {
        // The service's name starts the file names.
        output->setService(serviceName);
        output->setOutputMethod(method);
        TOruRef<Extent> serviceExtent(service->m_properties->getExtent());
        TOruRef<Extent> extent(m_properties->getExtent());
        if (serviceExtent && extent &&
            serviceExtent->maxx - serviceExtent->minx > extent->maxx - extent->minx)
            m_properties->setExtent(extent.get());
        m_properties->setShowLayers(m_showLayers);

        int drawn = 1;
        // Without a map the call still prepares the buffer, the extent and the symbol sizes that a
        // legend or separate images build on, but draws no layer. drawn then stays 1.
        if (wantMap)
            drawn = processRequest(locale(), true);
        else if (wantLegend || wantSeparate)
            processRequest(locale(), false);
        if (!drawn || (!wantMap && !wantLegend && !wantSeparate)) {
            status = 1;
        } else {
            response.append(kOpen);
            response.append(u"<IMAGE>\r\n");
            // Set as soon as the element is in the response, so that a later error knows it has to
            // close it if part of the answer has gone out.
            m_imageOpen = true;
            COruUString piece;
            generateExtent(piece, m_format);
            response.append(piece);
            if (m_returnScale) {
                piece.remove();
                generateScale(piece, m_format);
                response.append(piece);
            }
            if (wantMap) {
                COruUString list;
                // Needs the counts left by the drawing above, which is why the list is made after
                // processRequest and only when there is a map.
                generateLayerList(list);
                response.append(list);
                // Noted before processOutput runs, because that call ties the plug-ins to this
                // response and stream. Even when it fails, the clean-up below must undo the tie.
                if (method == 1)
                    boundContext = true;
                if (!processOutput(response, out, log)) {
                    status = 2;
                    // Drops only what has not been sent yet. Parts already written are out of
                    // reach, and the error text at the end allows for them.
                    response.remove();
                }
            }
            if (status == 0 && wantLegend) {
                if (!generateLegend(out, output.get(), methodBefore, response, log)) {
                    status = 3;
                    response.remove();
                }
            }
            if (status == 0 && wantSeparate) {
                double t = requestNow();
                if (method == 1)
                    boundContext = true;
                int ok = generateSeparateImages(out, output.get(), methodBefore, response, log);
                requestLogTime("SEPARATE LAYERS PROCESSING TIME", requestNow() - t);
                if (!ok) {
                    status = 4;
                    response.remove();
                }
            }
            if (status == 0) {
                response.append(u"</IMAGE>\r\n");
                response.append(kClose);
                m_imageOpen = false;
            }
        }
    }
    // The output is left as it was found.
    if (output) {
        // Runs after success and failure alike. The stream and the response belong to this
        // request, while the output and its plug-ins serve later ones, so no pointer to either may
        // stay behind.
        output->setStream(nullptr);
        OutputPlugins* plugins = output->getOutputPlugins();
        if (plugins && boundContext)
            plugins->clearContext();
        output->resetNames();
        output->setOutputMethod(methodBefore);
        output->restoreState(Output::blankState());
    }
    if (status == 0)
        return 1;
    response.remove();
    // A reason recorded during the work, such as the lack of memory noted in processRequest, takes
    // precedence over the general message for the status.
    COruUString message = m_processingError;
    if (message.isEmpty())
        getMsg(message, "kellms",
               status == 1 ? "msgMS_E_NOIMAGERETURNED" : "msgMS_E_ERRORWRITINGIMAGE");
    if (message.isEmpty())
        message = status == 1 ? u"msgMS_E_NOIMAGERETURNED" : u"msgMS_E_ERRORWRITINGIMAGE";
    // Example: the image write fails in streamed mode after the opening OUTPUT tag was sent.
    // m_openElement is then OUTPUT and m_imageOpen is true, so the client gets the closing OUTPUT
    // tag, the error element, the closing IMAGE tag and the end of the document, in that order.
    if (m_begun) {
        // Part of the answer is out already: the error closes what is open,
        // so that the client still reads one whole document.
        if (m_openElement) {
            response.append(u"</");
            response.append(m_openElement);
            response.append(u">\r\n");
            m_openElement = nullptr;
        }
        COruUString element;
        element.setUTF8String(vxlErrorElement(message).c_str());
        response.append(element);
        response.append(u"\r\n");
        if (m_imageOpen)
            response.append(u"</IMAGE>\r\n");
        response.append(kClose);
    } else {
        printRequestError(response, message);
    }
    return 0;
}

// Prepares the buffer, the renderer and the symbol sizes, then draws the layers and places the
// labels. With draw false it stops after the preparation and returns 1. A 0 comes from a buffer
// that cannot be had, or is passed on from DrawLayers.
int Request::processRequest(const icu::Locale& locale, bool draw) {
    TOruRef<GIGraphic> graphic(m_display->getGraphic());
    TOruRef<IOruRenderer> renderer(m_display->getRenderer());
    TOruRef<ILabelEngine> engine(m_display->getLabelEngine());
    if (!graphic || !renderer || !engine)
        return 1;
    double t0 = requestNow();
    // The buffer has the print size, not the screen size. On failure the reason goes into
    // m_processingError, where processImage picks it up for the client.
    if (!m_display->setBuffer(m_properties->getPrintWidth(), m_properties->getPrintHeight())) {
        Formattable what(COruUString(u"Display buffer"));
        getMsg(m_processingError, "kellms", "msgMS_E_NOTENOUGHMEMORY", &what);
        printMsg(1, m_processingError);
        return 0;
    }
    GColor background = m_properties->getBackgroundColor();
    graphic->Erase(background);
    graphic->setMappingMode(static_cast<EMappingMode>(0));
    renderer->setGraphic(graphic.get());
    renderer->setLabelEngine(engine.get());
    // With a coordinate system set, the map is drawn in projected coordinates. generateExtent
    // makes the same choice, so the extent reported to the client is the one drawn; change both
    // together.
    TOruRef<Extent> extent(m_properties->hasCoordSys() ? m_properties->getProjectedExtent()
                                                       : m_properties->getExtent());
    if (!extent)
        return 1;
    // The renderer takes a corner and a size, not two corners: minx 10 and maxx 30 are passed as
    // 10 and a width of 20.
    renderer->setExtent(extent->minx, extent->miny, extent->maxx - extent->minx,
                        extent->maxy - extent->miny);
    double t1 = requestNow();
    requestLogTime("RENDERER SETUP", t1 - t0);
    double t2 = requestNow();
    engine->setThemes(m_layers->getLabelThemeCount(m_properties));
    if (draw)
        renderer->beginDraw();
    // How much larger symbols must be than on screen. A print width of 1200 against a screen width
    // of 400 gives 3.0; without print sizes, 192 DPI over a base of 96 gives 2.0. The test of the
    // screen width also keeps the division from a zero. A map that is not for printing gets 1.0
    // whatever was worked out here.
    double factor =
        m_properties->isPrintSizesSet() && m_properties->getScreenWidth() > 0
            ? static_cast<double>(m_properties->getPrintWidth()) / m_properties->getScreenWidth()
            : m_properties->getDPI() / m_baseDPI;
    if (!m_properties->isMapForPrinting())
        factor = 1.0;
    // Comes before the early return, so that a request for a legend alone has its symbols sized
    // too.
    passLocaleToSymbols(locale, factor, 0.0);
    if (!draw)
        return 1;
    m_properties->setImageFeatureLimit(m_imageFeatureLimit);
    int result = m_layers->DrawLayers(*m_display, m_properties);
    double t3 = requestNow();
    // Placing the labels can outlast the drawing by far: the request's time
    // limit or a departed client stops it as it stops the layers.
    SetLabelEngineStop(engine.get(), requestLabelsStop, m_properties);
    // Reached whatever DrawLayers returned, so each beginDraw has its endDraw. The label work is
    // done in this call, hence the stop installed just before it.
    renderer->endDraw();
    // The engine belongs to the display and m_properties to this request. The callback is removed
    // so that the engine does not keep a pointer to properties that may be gone.
    SetLabelEngineStop(engine.get(), nullptr, nullptr);
    double t4 = requestNow();
    requestLogTime("LABEL ENGINE TIME", t4 - t3);
    // Counted from t2, so neither the buffer nor the renderer set-up is included.
    requestLogTime("TOTAL PROCESSING TIME", requestNow() - t2);
    return result;
}

// Visits the map's layers and then the request's layer definitions. The layer loop starts at 1, as
// in generateLayerList and outputLayerInfoRequest, while the definitions start at 0.
void Request::passLocaleToSymbols(const icu::Locale& locale, double factor, double second) {
    for (int i = 1; i < m_layers->getCount(); ++i) {
        TOruRef<IMapLayer> layer(m_layers->get(i));
        if (!layer)
            continue;
        // Layers of type 3 keep their symbols on the graphic objects instead of in a renderer.
        // These symbols get the size factor only, not the locale.
        if (layer->getType() == 3) {
            TOruRef<AcetateLayer> acetate =
                oruQuery<AcetateLayer>(layer.get(), ORU_IID_ACETATELAYER);
            TOruRef<GraphicObjectCollection> objects(acetate ? acetate->getGObjCollection()
                                                             : nullptr);
            for (int k = 0; objects && k < objects->getCount(); ++k) {
                TOruRef<IOruGraphicObject> object(objects->get(k));
                TOruRef<IOruMapperSymbol> symbol(object ? object->getSymbol() : nullptr);
                if (symbol)
                    symbol->setScale(factor, second);
            }
            continue;
        }
        TOruRef<IOruObject> renderer(layer->getRenderer());
        passLocale(renderer.get(), locale, factor, second);
    }
    // A layer definition can bring a renderer of its own. Without this loop its symbols would stay
    // at their old size beside the scaled ones of the layers.
    TOruRef<LayerDefPropertiesCollection> defs(m_properties->getLayersDef());
    for (int i = 0; defs && i < defs->getCount(); ++i) {
        TOruRef<LayerDefProperties> def(defs->get(i));
        TOruRef<IOruObject> renderer(def ? def->getRenderer() : nullptr);
        passLocale(renderer.get(), locale, factor, second);
    }
}

namespace {

// Calls f with every symbol of every legend entry of the collections.
template <class F> void requestEachSymbol(LabeledSymbolCollectionCollection& all, F f) {
    // Empty places at each level are skipped. The reference is held only for the length of the
    // call, so f must not keep the pointer without adding its own.
    for (int i = 0; i < all.getCount(); ++i) {
        TOruRef<ILabeledSymbolCollection> entries(all.get(i));
        for (int k = 0; entries && k < entries->getCount(); ++k) {
            TOruRef<ILabeledSymbol> entry(entries->get(k));
            TOruRef<IOruMapperSymbol> symbol(entry ? entry->getSymbol() : nullptr);
            if (symbol)
                f(symbol.get());
        }
    }
}

} // namespace

// Works only on renderers that offer the symbol renderer interface and leaves others as they are.
// The renderer fills a temporary collection with its legend entries, and the symbols are reached
// through these.
void Request::passLocale(IOruObject* object, const icu::Locale& locale, double factor,
                         double second) {
    TOruRef<IOruSymbolRenderer> renderer =
        oruQuery<IOruSymbolRenderer>(object, ORU_IID_SYMBOLRENDERER);
    if (!renderer)
        return;
    // Label symbols take the request's locale (their texts' case and
    // digits) and the size factor; map symbols the size factor.
    {
        TOruRef<LabeledSymbolCollectionCollection> labels(new LabeledSymbolCollectionCollection());
        if (labels) {
            renderer->getLabelCollection(m_properties, labels.get());
            requestEachSymbol(*labels.get(), [&](IOruMapperSymbol* symbol) {
                symbol->setLocale(locale);
                symbol->setScale(factor, second);
            });
        }
    }
    TOruRef<LabeledSymbolCollectionCollection> symbols(new LabeledSymbolCollectionCollection());
    if (symbols) {
        renderer->getSymbolCollection(m_properties, symbols.get());
        requestEachSymbol(*symbols.get(),
                          [&](IOruMapperSymbol* symbol) { symbol->setScale(factor, second); });
    }
}

// Writes the finished map in one of two ways. Method 1 puts the image data into the answer,
// between an opening and a closing OUTPUT tag; otherwise the image is stored first and one element
// then tells where it is. Returns 0 if there is no output or the write fails.
int Request::processOutput(COruUString& response, IOruServerOutputStream* out, COruUString& log) {
    double t = requestNow();
    TOruRef<Output> output(m_display->getOutput());
    if (!output)
        return 0;
    bool transparent = m_properties->hasTransparency() != 0;
    // The transparent colour is a mark on the shared display, so both ways out after this point
    // clear it again.
    if (transparent) {
        GColor color = m_properties->getTransColor();
        m_display->setMapTransColor(color);
    }
    int method = m_properties->getOutputMethod();
    if (method == 1) {
        OutputPlugins* plugins = output->getOutputPlugins();
        if (plugins)
            plugins->bindResponse(&response, out);
        output->setStream(out);
        response.append(u"<OUTPUT type=\"");
        response.append(requestEscaped(output->getType()));
        response.append(u"\">\r\n");
        // All text gathered so far has to leave before the image data, which takes its own way to
        // the stream. It is then moved to the log and removed, so that the final write in process
        // does not repeat it.
        writeOut(out, response);
        // From here to the closing tag below, a failure leaves this element open at the client;
        // processImage closes it by this name.
        m_openElement = u"OUTPUT";
        log.append(response);
        response.remove();
    }
    layOverBackground(0, output.get());
    if (!m_display->outputBuffer()) {
        // The mark goes with the failed write: it must not reach the next map.
        m_display->clearMapTransparency();
        return 0;
    }
    if (method == 1) {
        response.append(u"</OUTPUT>\r\n");
        writeOut(out, response);
        m_openElement = nullptr;
        log.append(response);
        response.remove();
    } else {
        COruUString file, url;
        // Asked for only after the write has succeeded, so an answer never names a file whose
        // write failed.
        output->getName(file);
        output->getUrl(url);
        char size[96];
        // The text begins with the quote that closes the url value, as does the shorter ending
        // used without sizes. Two integers of at most 11 characters make it 46 characters long at
        // most, well within the buffer.
        std::snprintf(size, sizeof size, "\" width=\"%d\" height=\"%d\"/>\r\n",
                      m_properties->getPrintWidth(), m_properties->getPrintHeight());
        bool sized = m_properties->isPrintSizesChanged() != 0;
        // The file's path on the server is told only if the host allows it; otherwise the client
        // gets the URL alone.
        if (m_allowResponsePath) {
            response.append(u"<OUTPUT file=\"");
            response.append(requestEscaped(file));
            response.append(u"\" url=\"");
        } else {
            response.append(u"<OUTPUT url=\"");
        }
        response.append(requestEscaped(url));
        if (sized)
            response.append(COruUString(size));
        else
            response.append(u"\" />\r\n");
    }
    m_display->clearMapTransparency();
    requestLogTime("OUTPUT TIME", requestNow() - t);
    return 1;
}

// Layers, environment and properties are read from the service, while the info flags that decide
// how much is told come from this request.
int Request::outputLayerInfoRequest(COruUString& response, Request* service,
                                    icu::NumberFormat* format) {
    response.append(u"<SERVICEINFO>\r\n");
    // A negative value means that the request set no resolution: -1 with a service value of 96
    // gives 96, but 0 is kept. The environment gets it cut to a whole number, 96.7 as 96, and
    // feature layers get it unchanged.
    double dpi = m_screenDPI >= 0.0 ? m_screenDPI : service->m_screenDPI;
    if (service->m_environment) {
        service->m_environment->addCapabilities(m_capabilities, m_forbiddenTypes);
        service->m_environment->addImageLimit(service->m_pixelLimit);
        service->m_environment->addScreen(static_cast<int>(dpi));
        service->m_environment->toString(response, nullptr);
    }
    TOruRef<CVxlProperties> properties(service->m_properties->getVxlProperties());
    if (properties)
        properties->getInfo(response, format);
    for (int i = 1; i < service->m_layers->getCount(); ++i) {
        TOruRef<IMapLayer> layer(service->m_layers->get(i));
        if (!layer)
            continue;
        // Types 1, 2 and 3 are feature, image and acetate layers, and each is described in its own
        // way. A layer of another type leaves no entry.
        if (layer->getType() == 1) {
            TOruRef<FeatureClassLayer> fc =
                oruQuery<FeatureClassLayer>(layer.get(), ORU_IID_FEATURECLASSLAYER);
            TOruRef<CVxlLayer> vxl(fc ? fc->getVxlLayer() : nullptr);
            if (vxl)
                vxl->getLayerInfo(response, format, dpi, m_infoRenderer != 0, m_infoExtensions != 0,
                                  m_infoEnvelope != 0, m_infoFields != 0, m_allowResponsePath != 0,
                                  m_infoRelativeScale != 0);
        } else if (layer->getType() == 2) {
            TOruRef<GeoImageLayer> image = oruQuery<GeoImageLayer>(layer.get(), ORU_IID_IMAGELAYER);
            TOruRef<IOruCoordSys> target(service->m_properties->getFeatureCoordSys());
            if (image)
                image->getLayerInfo(format, response, m_infoEnvelope, m_infoRenderer, target.get(),
                                    m_infoRelativeScale != 0);
        } else if (layer->getType() == 3) {
            // The tag stays open here because the basic information that follows consists of
            // further attributes; the bracket is added after it.
            response.append(u"<LAYERINFO type=\"acetate\" ");
            COruUString basic;
            layer->printBasicLayerInfo(format, basic, m_infoRelativeScale != 0);
            response.append(basic);
            response.append(u">\r\n");
            if (m_infoAcetates) {
                TOruRef<AcetateLayer> acetate =
                    oruQuery<AcetateLayer>(layer.get(), ORU_IID_ACETATELAYER);
                COruUString objects;
                if (acetate)
                    acetate->getAcetateInfo(objects, format);
                response.append(objects);
            }
            response.append(u"</LAYERINFO>\r\n");
        }
    }
    response.append(u"</SERVICEINFO>\r\n");
    return 1;
}

// Adds nothing if the map has no extent.
void Request::generateExtent(COruUString& response, icu::NumberFormat* format) {
    TOruRef<Extent> extent(m_properties->hasCoordSys() ? m_properties->getProjectedExtent()
                                                       : m_properties->getExtent());
    if (!extent)
        return;
    COruUString text;
    Extent::print(extent.get(), format, text);
    response.append(text);
}

void Request::generateScale(COruUString& response, icu::NumberFormat* format) {
    // A map whose units are not known is taken to be in decimal degrees, as
    // the scale limits of its layers are (0 would leave the pixel size in map
    // units unconverted, as if it were inches).
    const int units = m_properties->getMapUnits() != ORU_UNIT_NONE ? m_properties->getMapUnits()
                                                                   : ORU_UNIT_DECIMAL_DEGREES;
    // Pixel size times DPI is the ground distance covered by one inch of the map, in map units;
    // turned into inches it is the scale's denominator. With units of feet, a pixel size of 10 and
    // 96 DPI, that is 960 feet or 11520 inches, so 1:11520.
    double rf = ScaleHandler::convert(m_properties->getPixelSize() * m_properties->getDPI(), units,
                                      ORU_UNIT_INCHES);
    // With a number format the scale is written in the format's own style and without the
    // resolution. Without one it has 15 fixed decimals and the DPI beside it.
    if (format) {
        icu::UnicodeString number;
        format->format(rf, number);
        response.append(u"<SCALE rf=\"1:");
        response.append(number);
        response.append(u"\" />\r\n");
    } else {
        char text[160];
        std::snprintf(text, sizeof text, "<SCALE rf=\"1:%.15f\" dpi=\"%f\" />\r\n", rf,
                      m_properties->getDPI());
        response.append(COruUString(text));
    }
}

// Lists what was drawn, first from the layers and then from the layer definitions with their own
// renderers. list is emptied first and stays empty if the request wants no list or there is
// nothing to report.
void Request::generateLayerList(COruUString& list) {
    list.remove();
    if (!m_showLayers)
        return;
    COruUString lines;
    auto line = [&lines](const COruUString& name, const COruUString& id, int count) {
        char number[32];
        std::snprintf(number, sizeof number, "%d", count);
        lines.append(u"<LAYER name=\"");
        lines.append(requestEscaped(name));
        lines.append(u"\" id=\"");
        lines.append(requestEscaped(id));
        lines.append(u"\" featurecount=\"");
        lines.append(COruUString(number));
        lines.append(u"\" />\r\n");
    };
    for (int i = 1; i < m_layers->getCount(); ++i) {
        TOruRef<IMapLayer> layer(m_layers->get(i));
        if (!layer)
            continue;
        COruUString name, id;
        layer->getName(name);
        layer->getId(id);
        if (layer->getType() == 3) {
            TOruRef<AcetateLayer> acetate =
                oruQuery<AcetateLayer>(layer.get(), ORU_IID_ACETATELAYER);
            TOruRef<GraphicObjectCollection> objects(acetate ? acetate->getGObjCollection()
                                                             : nullptr);
            // Acetate layers are listed even with a count of 0, and the count is the objects they
            // hold, not those drawn. Other layers appear only if something of them was drawn.
            line(name, id, objects ? objects->getCount() : 0);
            continue;
        }
        const int drawnCount = layer->getDrawnCount();
        if (drawnCount > 0)
            line(name, id, drawnCount);
        // Cleared once read, so that the next list does not report features of this map.
        layer->resetDrawnCount();
    }
    TOruRef<LayerDefPropertiesCollection> defs(m_properties->getLayersDef());
    for (int i = 0; defs && i < defs->getCount(); ++i) {
        TOruRef<LayerDefProperties> def(defs->get(i));
        TOruRef<IOruSymbolRenderer> renderer(def ? def->getRenderer() : nullptr);
        if (!renderer || renderer->getLastFeatureCount() <= 0)
            continue;
        COruUString name = def->getName();
        // A definition without a name borrows that of the layer with its id. If no such layer is
        // found, the entry keeps an empty name.
        if (name.isEmpty()) {
            TOruRef<IMapLayer> named(m_layers->Find(def->getId()));
            if (named)
                named->getName(name);
        }
        line(name, def->getId(), renderer->getLastFeatureCount());
        renderer->resetLastFeatureCount();
    }
    if (lines.isEmpty())
        return;
    list.append(u"<LAYERS>\r\n");
    list.append(lines);
    list.append(u"</LAYERS>\r\n");
}
