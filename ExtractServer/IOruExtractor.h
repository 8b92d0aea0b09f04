#pragma once

#include "COruUString.h"
#include "IOruObject.h"

class COruUStringArray;
class IOruCursor;
class PropertiesES;
class ZipOutput;

enum { ORU_IID_EXTRACTOR = 1004, ORU_IID_SHAPEEXTRACTOR = 1006 };

// Writes the features of one layer's search results into files of the
// request's private directory.
//
// Virtual operations in slot order: those of IOruObject, then Extract,
// getColumns, shouldDraw, getErrorText.
class IOruExtractor : public IOruObject {
  public:
    // Writes the rows of `cursor` (null: none). `first` is 1 before the
    // first call for a layer and is set to 0 by the call that opens the
    // layer's files; `last` is nonzero on the layer's final call, which
    // closes them. `featureLimit` above 0 limits the rows taken across the
    // calls. Every completed file is appended to `files`. 1, or 0 when the
    // layer's files could not be written whole (getErrorText says why).
    virtual int Extract(ZipOutput& output, PropertiesES* properties, IOruCursor* cursor,
                        int featureLimit, COruUStringArray& files, int& first, int last) = 0;
    // The fields the extractor asks the search for.
    virtual COruUString& getColumns(PropertiesES*) {
        m_columns.remove();
        return m_columns;
    }
    // Nonzero when the layer is to be extracted.
    virtual int shouldDraw(PropertiesES*) { return 1; }
    // The message of the last failure; empty when none.
    virtual const COruUString& getErrorText() = 0;

  protected:
    COruUString m_columns;
};
