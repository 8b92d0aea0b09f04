#pragma once

// Bidirectional text: the process-wide switch and the correction of label
// texts from logical (reading) order into display order.

class COruUString;

// enable != 0: switches bidirectional support on when the default locale is
// exactly "he_IL" or "he" (any other locale leaves the switch as it is);
// enable == 0: switches it off. Safe from any thread.
void initBidiSupport(int enable);
// 1 when bidirectional support is on, else 0.
int needBiDi();

// When `text` is not empty and bidirectional support is on, replaces it by its
// display order for left-to-right drawing: the text is laid out as a
// right-to-left paragraph, right-to-left runs are reversed and their mirrored
// characters (brackets) mirrored, numbers and left-to-right words keep their
// reading order. Otherwise the text is left unchanged.
void correctBidiString(COruUString& text);

// The display order of `text` laid out as a right-to-left paragraph, whatever
// the switch. False (and `out` unchanged) when the layout fails.
bool oruBidiToDisplayOrder(const COruUString& text, COruUString& out);

// ---------------------------------------------------------------------------
// Byte-level layout of single-byte Hebrew text (code page 1255 / ISO 8859-8
// byte classes): reordering between logical ("implicit") and visual order,
// tab expansion and line reversal.

// Switches of the layout, one pair per thread. Reposition: compute classes
// and positions only, never change the text. Simple digits: no digit shaping.
extern thread_local unsigned char _HIsReposition;
extern thread_local unsigned char _HSimpleDigits;

// A text with its layout: orientation 1 = right-to-left; implicit nonzero =
// logical order, zero = visual order. `text` is a malloc block.
struct HTextLayout {
    char* text;
    unsigned char orientation;
    unsigned char implicit;
};

int HMicrosoftAlgorithm(char* text, int length, bool rightToLeft, int* positions, int positionCount,
                        bool implicitToVisual, int reserved, unsigned char* classes,
                        bool digitsTakeBase, bool neutralsTakeBase);
char* HImplicitToVisual(char* text, int length, bool rightToLeft, int* positions,
                        int positionCount);
char* HVisualToImplicit(char* text, int length, bool rightToLeft, int* positions,
                        int positionCount);
char* HImplicitToVisualSimple(char* text, bool rightToLeft);
char* HVisualToImplicitSimple(char* text, bool rightToLeft);
int BiDiLayout(const char* source, int length, char* destination, int reserved,
               unsigned char* classes, int reserved2, int reserved3, int reserved4, int flags);
int convert_text(char* text);
void flip(char* text);
char* HReverseString(char* text, int length);
char* HReverseText(char* text, int length);
int HExpandString(const char* source, int length, char* destination, int width, int tabSize);
char* HExpandText(const char* source, char* destination, int width, int tabSize);
int HExpandedTextLen(const char* text, int width, int tabSize);
char* HReverseAndExpand(const char* text, int width, int tabSize);
void HConvertText(HTextLayout* from, HTextLayout* to, int width, int tabSize, bool simpleDigits);
int HIsMicrosoftAlgorithm();
void HSetMicrosoftAlgorithm();
int HIsHebm();
void HSymmetricSwap(char* c);
// Reverses text[start, end) in place (not in reposition mode).
void reverse(char* text, int start, int end);
// Maps caret positions through the reversal of [start, end); with
// `boundaries` the positions start and end are swapped too.
void update_positions(int* positions, int count, int start, int end, bool boundaries);
