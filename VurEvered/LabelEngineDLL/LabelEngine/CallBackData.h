#pragma once

// What the label engine keeps of one added feature until the next drawing:
// the feature's label symbol and the object the symbol made for it. The
// placed-label callback reaches the record through the label's user
// pointer.

class IOruMapLabel;
class IOruObject;

class CallBackData {
  public:
    CallBackData() = default;
    ~CallBackData();
    CallBackData(const CallBackData&) = delete;
    CallBackData& operator=(const CallBackData&) = delete;

    // Releases the label symbol, then the data object, each when present,
    // and leaves both null.
    void clear();

    IOruMapLabel* label = nullptr; // one reference owned
    IOruObject* data = nullptr;    // one reference owned, may be null
    CallBackData* next = nullptr;
};
