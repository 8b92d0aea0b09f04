// Per-feature records of the label engine object.

#include "CallBackData.h"

#include "IOruMapLabel.h"

CallBackData::~CallBackData() {
    clear();
}

void CallBackData::clear() {
    if (label) {
        label->release();
        label = nullptr;
    }
    if (data) {
        data->release();
        data = nullptr;
    }
}
