#pragma once

#include <string>

#include "XString.h"

// The import format has no quoting: a TAB starts a new column and a CR or LF a
// new line (in a header block, a new importer directive). Every text that comes
// from outside the program (source captions and column names, custom-field
// definitions, list titles, file names) passes through here before it reaches
// a line of an import file. Returns a copy with each TAB, CR and LF replaced by
// a blank; all other bytes are kept.
XString ImportSafeText(const XString& text);

// Appends one field of a row of a data or update file to line: the TAB
// separator unless the field starts the line, then the text, with each TAB, CR
// and LF made a blank when clean is set. Rows are built this way and written
// with one call, since the file layer does not buffer its writes.
void AppendImportField(std::string& line, const XString& text, bool& lineStart, bool clean = true);
