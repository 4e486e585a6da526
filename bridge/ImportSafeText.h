#pragma once

#include "XString.h"

// The import format has no quoting: a TAB starts a new column and a CR or LF a
// new line (in a header block, a new importer directive). Every text that comes
// from outside the program (source captions and column names, custom-field
// definitions, list titles, file names) passes through here before it reaches
// a line of an import file. Returns a copy with each TAB, CR and LF replaced by
// a blank; all other bytes are kept.
XString ImportSafeText(const XString& text);
