#pragma once

#include "IOruObject.h"

class IOruComponentStatus;
class IOruCoreProxy;
class IOruServerComponentParameters;
class IOruServerController;

// A service component: the object through which the host uses one service
// library (image, feature, geocoding, extract, metadata ...). The host makes
// it with the library's createORUServerComponent, initialises it once, calls
// start on the worker thread that will use it, hands it every request of that
// thread through process, then stops and releases it. One component object
// serves one request at a time: start, every process and stop run on one
// worker thread.
//
// Virtual operations in slot order (separately built components depend on
// it): those of IOruObject (destructor, deleting destructor, addRef, release,
// queryInterface, clone), then initialize, process, start, stop.
class IOruServerComponent : public IOruObject {
  public:
    // Reads the component's parameters and keeps the controller (reference
    // added). 1 when the component can serve, 0 when it cannot (the host
    // then releases it).
    virtual int initialize(IOruServerController* controller,
                           IOruServerComponentParameters* parameters) = 0;
    // Answers one request: reads it from the proxy's input stream and writes
    // the whole answer, errors included, to its output stream.
    virtual int process(IOruCoreProxy* proxy) = 0;
    // The worker thread starts; the component keeps the status object
    // (reference added) through which the host interrupts a request.
    virtual void start(IOruComponentStatus* status) = 0;
    // The worker thread stops.
    virtual void stop() = 0;
};

// The entry every component library exports: a new component holding one
// reference, which the host owns.
extern "C" typedef IOruServerComponent* (*OruCreateServerComponentProc)();
#define ORU_CREATE_SERVER_COMPONENT_ENTRY "createORUServerComponent"
