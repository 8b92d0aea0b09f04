#pragma once

#include "COruUString.h"
#include "CVxlServiceComponent.h"
#include "OruSharedLib.h"
#include "OruTimer.h"

class Display;
class ILegendRenderer;
class IInterfaceFactory;
class IOruServerOutputStream;
class IOruServerController;
class IVxlParser;
class Output;
class OutputPlugins;
class ResourceDispenser;

// The image service component: the object through which the host uses the
// image service. It owns what lives longer than one request: the display,
// the output and its plug-ins, the services defined by administration
// requests, the resource dispenser, the request parser and the legend
// library.
//
// Parameters include "jpegquality", "pngcompression", "interlacedgif",
// "imagefeaturelimit", "fontdirectory", "fontrefresh", "legend" and
// "imagelifetime" (seconds an image file is kept in its directory, 600 by
// default, 0 for ever).
class VurEvered : public CVxlServiceComponent {
  public:
    VurEvered();
    ~VurEvered() override;
    VurEvered(const VurEvered&) = delete;
    VurEvered& operator=(const VurEvered&) = delete;

    int initialize(IOruServerController* controller,
                   IOruServerComponentParameters* parameters) override;
    int process(IOruCoreProxy* proxy) override;

    // For tests.
    Output* getOutput() const { return m_output; }
    Display* getDisplay() const { return m_display; }
    CVxlServiceShell* getServices() { return &m_shell; }
    int getImageFeatureLimit() const { return m_imageFeatureLimit; }

    // The component's error answer (its own form: two blanks before
    // "encoding").
    static void errorResponse(COruString& out, const COruUString& message);

  private:
    bool loadLegend(const COruUString& path);
    void sendError(IOruServerOutputStream* out, const COruUString& message);

    OruSharedLib m_legendLibrary;
    ILegendRenderer* (*m_legendFactory)(IInterfaceFactory*) = nullptr;
    int m_imageFeatureLimit = -1;
    OutputPlugins* m_plugins = nullptr;
    Output* m_output = nullptr;
    Display* m_display = nullptr;
    ResourceDispenser* m_resources = nullptr;
    IOruServerController* m_controller = nullptr;
    IVxlParser* m_parser = nullptr;
    OruTimer m_timer;
};

extern "C" __attribute__((visibility("default"))) IOruServerComponent* createORUServerComponent();
