#include "VMContext.h"

#include <cstdio>

#include "VMUtil.h"
#include "kellthread.h"

VMContext::VMContext(const COruUString& serviceName, IOruComponentStatus* s) : status(s) {
    COruUString host;
    getCompName(host);
    char ids[48];
    std::snprintf(ids, sizeof ids, "%d%d", getProcessID(), int(getThreadID()));
    uniqueBase = serviceName + "_" + host + ids;
}

VMContext::VMContext(VMContext* parent) {
    if (!parent)
        return;
    vurEvered = parent->vurEvered;
    vurEveredInit = parent->vurEveredInit;
    serverStatus = parent->serverStatus;
    map = parent->map;
    featureSpatialReference = parent->featureSpatialReference;
    filterSpatialReference = parent->filterSpatialReference;
    status = parent->status;
    outputUrl = parent->outputUrl;
    outputPath = parent->outputPath;
    imageType = parent->imageType;
    pixelLimit = parent->pixelLimit;
    mapUnits = parent->mapUnits;
    uniqueBase = parent->uniqueBase;
    maxRecordCount = parent->maxRecordCount;
    error = parent->error;
    allowResponsePath = parent->allowResponsePath;
    forbiddenLayoutTypes = parent->forbiddenLayoutTypes;
    forbiddenImageTypes = parent->forbiddenImageTypes;
    if (parent->mapName.m_str)
        mapName.Attach(SysAllocStringLen(parent->mapName.m_str, parent->mapName.Length()));
}

VMContext::~VMContext() = default;

COruUString& VMContext::getUniqueString() {
    char n[16];
    std::snprintf(n, sizeof n, "%d", getUCounter());
    uniqueString = uniqueBase + n;
    return uniqueString;
}

void VMContext::setError(const COruUString& text) {
    if (!error)
        return;
    error->remove();
    *error = text;
}

int InterruptCallBackImpl::Interrupt() {
    VMContext* context = m_context;
    if (!context || !context->serverStatus)
        return 1;
    context->serverStatus->Stop();
    return 1;
}
