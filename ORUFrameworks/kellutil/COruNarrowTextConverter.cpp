/*
 * Gives the converter's virtual destructor its one definition, which release() reaches through
 * delete.
 */
#include "COruNarrowTextConverter.h"

COruNarrowTextConverter::~COruNarrowTextConverter() = default;
