// The legend and the separate layer images of an image request.

#include <cstdio>

#include <unicode/fmtable.h>
#include <unicode/uchar.h>

#include "COruString.h"
#include "Display.h"
#include "GIGraphic.h"
#include "GImage.h"
#include "GRect.h"
#include "ILegendRenderer.h"
#include "IMapBuffer.h"
#include "IOruServerOutputStream.h"
#include "LayerCollection.h"
#include "LayerDefProperties.h"
#include "Output.h"
#include "OutputPlugins.h"
#include "Properties.h"
#include "Request.h"
#include "kellutil.h"

namespace {

// Escape() changes its string in place, so the work is done on a copy and the caller's text stays
// as it was. The copy can go straight into a quoted attribute value.
COruUString requestImagesEscaped(const COruUString& text) {
    COruUString out(text);
    out.Escape();
    return out;
}

} // namespace

// Returns 1 when there is no legend to draw, since that is no error, and otherwise 1 or 0 as the
// drawing went. With output method 1 the element is written to the stream around the drawing; with
// any other method the legend is drawn first and a single element giving its URL is added to the
// response.
int Request::generateLegend(IOruServerOutputStream* out, Output* output, int, COruUString& response,
                            COruUString& log) {
    TOruRef<ILegendRenderer> legend(m_properties->getLegend());
    if (!legend || !legend->hasLegend())
        return 1;
    int method = m_properties->getOutputMethod();
    if (method == 1) {
        output->setStream(out);
        // The text gathered so far must go out before the legend's element to keep the document in
        // order. It is then removed, or the next write would send it a second time.
        writeOut(out, response);
        response.remove();
        response.append(u"<LEGEND type=\"");
        response.append(requestImagesEscaped(output->getType()));
        response.append(u"\" >\r\n");
        log.append(response);
        writeOut(out, response);
        // Set only once the opening tag has gone out, and cleared after the closing tag, so the
        // field matches what the client has received while the legend is drawn.
        m_openElement = u"LEGEND";
        response.remove();
    }
    int result = legend->draw(m_properties, m_layers) ? 1 : 0;
    if (method == 1) {
        // The element is closed on the stream at once, also when the legend
        // failed: an error answer then follows a whole element.
        response.append(u"</LEGEND>\r\n");
        writeOut(out, response);
        m_openElement = nullptr;
        log.append(response);
        response.remove();
    } else {
        COruUString file, url;
        output->getLegendName(file);
        output->getLegendUrl(url);
        // The file path on the server is put in the answer only when the setting allows it; the
        // URL is given either way.
        if (m_allowResponsePath) {
            response.append(u"<LEGEND file=\"");
            response.append(requestImagesEscaped(file));
            response.append(u"\" url=\"");
        } else {
            response.append(u"<LEGEND url=\"");
        }
        response.append(requestImagesEscaped(url));
        response.append(u"\" />\r\n");
    }
    return result;
}

void Request::layOverBackground(int index, const Output* output) {
    GColor background = m_properties->getBackgroundColor();
    if (m_properties->hasTransparency()) {
        GColor trans = m_properties->getTransColor();
        // Only a transparent colour equal to the background in red, green and blue counts. With a
        // white background and a red transparent colour, the buffer is still laid over white.
        const bool clearBackground = trans.red == background.red &&
                                     trans.green == background.green &&
                                     trans.blue == background.blue;
        // JPEG has no transparency: its writer would lay the pixels over a
        // colour of its own choosing.
        const bool keepsAlpha = !output || output->getType().caseCompare(icu::UnicodeString(u"JPG"),
                                                                         U_FOLD_CASE_DEFAULT) != 0;
        if (clearBackground && keepsAlpha)
            return;
    }
    m_display->layBufferOver(index, background);
}

// Draws each requested layer alone into the main buffer, copies it into a buffer of its own and
// outputs that one. Returns 1 when no separate layer is asked for, and 0 when the loop was stopped
// or an image failed. Errors inside the loop leave by break, not return, so that the clean-up
// after it still runs.
int Request::generateSeparateImages(IOruServerOutputStream* out, Output* output, int outputMethod,
                                    COruUString& response, COruUString& log) {
    int count = m_properties->getSeparateLayerCount();
    if (count == 0)
        return 1;
    TOruRef<GIGraphic> graphic(m_display->getGraphic());
    if (!graphic)
        return 0;
    bool transparent = m_properties->hasTransparency() != 0;
    GColor transColor = m_properties->getTransColor();
    TOruRef<LayerDefProperties> definition(new LayerDefProperties());
    int method = m_properties->getOutputMethod();
    int result = 1;
    bool stopped = false, failedWrite = false;
    for (int i = 0; i < count && !stopped; ++i) {
        const Properties::SeparateLayer* entry = m_properties->getSeparateLayer(i);
        if (!entry)
            continue;
        // Counts as failed until the image has been output. A null entry is skipped before this,
        // so it leaves the earlier result alone.
        result = 0;
        Formattable id(entry->id);
        TOruRef<IMapLayer> layer(m_layers->Find(entry->id));
        if (!layer) {
            getMsg(m_processingError, "kellms", "msgMS_E_UNKNOWNLAYER", &id);
            stopped = true;
            break;
        }
        // Only type 3 layers can be drawn as separate images; another type ends the loop with a
        // message naming the id.
        if (layer->getType() != 3) {
            getMsg(m_processingError, "kellms", "msgMS_E_LAYERISNOTACETATE", &id);
            stopped = true;
            break;
        }
        TOruRef<IMapLayer> mapLayer = oruQuery<IMapLayer>(layer.get(), ORU_IID_MAPLAYER);
        if (!mapLayer) {
            getMsg(m_processingError, "kellms", "msgMS_E_UNKNOWNLAYER", &id);
            stopped = true;
            break;
        }
        COruUString what(u"LAYERIMAGE buffer for id ");
        what.append(entry->id);
        Formattable whatArg(what);
        if (!m_display->setBuffer(m_properties->getPrintWidth(), m_properties->getPrintHeight())) {
            getMsg(m_processingError, "kellms", "msgMS_E_NOTENOUGHMEMORY", &whatArg);
            stopped = true;
            break;
        }
        int nameIndex = output->addOutputName();
        if (method == 1) {
            output->setStream(out);
            writeOut(out, response);
            log.append(response);
            response.remove();
            // The tag is left unfinished here, with the quote of the id still open. The text that
            // starts the type attribute further down closes that quote, so the two pieces must
            // stay in step.
            response.append(u"<LAYERIMAGE id=\"");
            response.append(requestImagesEscaped(entry->id));
        }
        m_properties->setLayerImageSize(entry->width, entry->height);
        GColor background = m_properties->getBackgroundColor();
        graphic->Erase(background);
        graphic->setMappingMode(static_cast<EMappingMode>(1));
        int drawStatus = 0;
        mapLayer->Draw(*m_display, m_properties, *m_layers, definition.get(), drawStatus);
        TOruRef<IMapBuffer> main(m_display->getBufferForIndex(0));
        // Each entry has its own buffer, numbered by its position: entry 0 uses buffer 2 and entry
        // 3 uses buffer 5. Buffer 0 is the one the copy is read from. The name index is counted
        // separately, because skipped entries take no name.
        if (!m_display->setBufferForIndex(2 + i, entry->width, entry->height)) {
            getMsg(m_processingError, "kellms", "msgMS_E_NOTENOUGHMEMORY", &whatArg);
            stopped = true;
            break;
        }
        // A reused buffer still holds the last request's pixels: it starts
        // from the background like the map.
        graphic->Erase(background);
        if (transparent) {
            TOruRef<IMapBuffer> separate(m_display->getBufferForIndex(2 + i));
            if (separate)
                separate->setTransColor(transColor);
        }
        if (TOruRef<GImage> image{main ? main->getImage(0, entry->height, entry->width, 0)
                                       : nullptr}) {
            // The layer's drawing left the graphic in map units: the copy is
            // placed in buffer pixels (y up from the bottom edge), the
            // rectangle given from its upper left corner, where the
            // graphics library puts a stretched image's first pixel.
            graphic->setMappingMode(static_cast<EMappingMode>(1));
            // For an entry 200 wide and 100 high this is (0, 100, 200, 0), the same corners as
            // passed to getImage, so the copy is not scaled.
            GRect rect(0, entry->height, entry->width, 0);
            graphic->drawImage(rect, image.get(), static_cast<EImgAlignment>(2), true, false, true);
        } else {
            printMsg(1, COruUString(u"DEBUG:unexpected error"));
        }
        if (method == 1) {
            OutputPlugins* plugins = output->getOutputPlugins();
            if (plugins)
                plugins->bindResponse(&response, out);
            output->setStream(out);
            response.append(u"\" type=\"");
            response.append(requestImagesEscaped(output->getType()));
            response.append(u"\">\r\n");
            writeOut(out, response);
            m_openElement = u"LAYERIMAGE";
            log.append(response);
            response.remove();
        }
        // Must come after the copy and before the output, as it changes the pixels about to be
        // written.
        layOverBackground(2 + i, output);
        result = m_display->outputBufferForIndex(2 + i, nameIndex);
        // A failed image does not stop the others, but the set is not
        // complete: the request fails.
        if (!result)
            failedWrite = true;
        // The element is closed even when the image failed, so that whatever follows on the stream
        // comes after a whole element.
        if (method == 1) {
            response.append(u"</LAYERIMAGE>\r\n");
            writeOut(out, response);
            m_openElement = nullptr;
            log.append(response);
            response.remove();
        } else {
            COruUString file, url;
            output->getNameForIndex(nameIndex, file);
            output->getUrlForIndex(nameIndex, url);
            if (m_allowResponsePath) {
                response.append(u"<LAYERIMAGE file=\"");
                response.append(requestImagesEscaped(file));
                response.append(u"\" url=\"");
            } else {
                response.append(u"<LAYERIMAGE url=\"");
            }
            response.append(requestImagesEscaped(url));
            response.append(u"\" id=\"");
            response.append(requestImagesEscaped(entry->id));
            response.append(u"\" />\r\n");
        }
    }
    // Detaches the stream, which belongs to the caller, and puts back the output method passed in.
    if (method == 1) {
        output->setStream(nullptr);
        output->setOutputMethod(outputMethod);
    }
    // Clears up for the next request from buffer index 2, where the separate images begin, and
    // drops the names added in the loop.
    m_display->resetBuffers(2);
    output->resetNames();
    // The last result alone is not enough: if the second of three images fails, it ends as 1, and
    // failedWrite still makes the answer 0.
    return stopped || failedWrite ? 0 : result;
}
