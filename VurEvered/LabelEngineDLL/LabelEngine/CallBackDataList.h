#pragma once

// The per-feature records of one drawing, in the order the features came.
// The list owns its records.

#include "CallBackData.h"

class CallBackDataList {
  public:
    CallBackDataList() = default;
    ~CallBackDataList();
    CallBackDataList(const CallBackDataList&) = delete;
    CallBackDataList& operator=(const CallBackDataList&) = delete;

    // Appends a record at the tail; the list takes it over.
    void add(CallBackData* record);
    // Destroys every record from the head on and leaves the list empty.
    void clear();

    CallBackData* head() const { return m_head; }
    bool empty() const { return m_head == nullptr; }

  private:
    CallBackData* m_head = nullptr;
    CallBackData* m_tail = nullptr;
};
