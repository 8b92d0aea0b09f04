#pragma once

class COruUString;
class CZelColorMapImpl;
struct _ZE_ClientRecord;

// Labels the entries of an engine colour map from a description table: the
// columns "COLORMAP_INDEX" and "DESCRIPTION" of every row (read as texts);
// a row whose index matches no entry, or with a null in either column, is
// passed over. Entries without a description keep their decimal labels.
void zelLabelColorMap(CZelColorMapImpl& map, const COruUString& table,
                      _ZE_ClientRecord* connection);
