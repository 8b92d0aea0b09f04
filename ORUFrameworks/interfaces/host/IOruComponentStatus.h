#pragma once

#include "IOruObject.h"

// Called by the host, from its own thread, when it abandons the request that
// a component is running; answers 1.
class IOruComponentInterruptCallBack {
  public:
    virtual ~IOruComponentInterruptCallBack() = default;
    virtual int Interrupt() = 0;
};

// The host's status of one worker thread: whether the request that runs on
// it has been abandoned (the client went away, or the request ran past the
// host's time limit). Components poll it between layers, blocks and
// features.
//
// Virtual operations in slot order after those of IOruObject: isInterrupted,
// setInterruptCallBack.
class IOruComponentStatus : public IOruObject {
  public:
    // 1 when the running request has been abandoned, else 0.
    virtual int isInterrupted() = 0;
    // The callback the host calls when it abandons a request (null: none);
    // not owned by the status.
    virtual void setInterruptCallBack(IOruComponentInterruptCallBack* callBack) = 0;
};
