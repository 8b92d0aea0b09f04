#pragma once

// Attribute values and numbers of the query texts written by the service
// model's query nodes.

class COruUString;

// Appends `value` with the XML entities escaped ("&", "<", ">", '"', "'").
void vxlAppendAttrValue(COruUString& out, const COruUString& value);
// Appends the decimal text of `value`.
void vxlAppendInt(COruUString& out, int value);
// Appends `value` as printf's "%g" writes it in the C locale.
void vxlAppendDouble(COruUString& out, double value);
