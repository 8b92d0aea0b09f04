#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

class COruUString;
class COruStringArray;

// Byte string, used where bytes are meant (file names for the operating
// system, option values, simple lists). Equality ignores ASCII case.
class COruString {
  public:
    // Storage through the system allocator (no report on failure).
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static void* operator new[](std::size_t size) noexcept;
    static void operator delete[](void* p) noexcept;

    COruString();
    COruString(const COruString& other);
    // The text in the default code page.
    COruString(const COruUString& text);
    COruString(const char* text);
    // The first `length` bytes of `text` (fewer when it ends sooner).
    COruString(const char* text, int length);
    ~COruString();

    // Becomes the empty text.
    void init();

    COruString& operator=(const COruString& other);
    COruString& operator=(const COruUString& text);
    COruString& operator=(const char* text);

    COruString& operator+=(const COruString& other);
    COruString& operator+=(const COruUString& text);
    COruString& operator+=(const char* text);
    COruString& operator+=(char ch);

    COruString operator+(const COruString& other) const;
    COruString operator+(const COruUString& text) const;
    COruString operator+(const char* text) const;

    int length() const { return m_nLength; }
    int capacity() const { return m_nCapacity; }

    operator const char*() const;
    operator char*();

    // These ignore ASCII case.
    bool operator==(const COruString& other) const { return equals(other, 0); }
    bool operator==(const char* other) const;
    bool operator!=(const COruString& other) const { return !equals(other, 0); }
    bool operator!=(const char* other) const { return !(*this == other); }

    bool equals(const COruString& other, int caseSensitive) const;

    // The byte at 0 <= index <= length (the terminator gives 0); 0 otherwise.
    char at(int index) const;

    void trim(char ch);
    void trimAt(char ch);
    void trimAt(int index);
    void stripQuotes();

    // Replaces `out` by the non-empty pieces between separators.
    void parse(char separator, COruStringArray& out) const;
    // Removes the last component ('/' or '\'); true only when a drive root stays.
    bool subtractFile();
    void addFile(const COruString& name);

  private:
    void assign(const char* text, int length);
    void append(const char* text, int length);
    void adopt(char* buffer, int length);

    int32_t m_nCapacity = 0;
    int32_t m_nLength = 0;
    char* m_pBuffer = nullptr;
};

std::ostream& operator<<(std::ostream& os, const COruString& text);
std::ostream& operator<<(std::ostream& os, COruString& text);
