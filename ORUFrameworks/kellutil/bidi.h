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
