#pragma once

#include "XString.h"

class DataAccessField;
class QMXWriter;

// The text of one column for the current row: a member operation of the task
// object. Getters live in classes further down the task chain; they reach this
// type through QMXWriter::Getter.
using QMXValueGetter = XString (QMXWriter::*)();
// Whether the current row is written (true) or skipped; see QMXWriter::Filter.
using QMXRowFilter = bool (QMXWriter::*)();

// One column of the table being written. Owned by the writer's column list.
struct QMXColumn {
    // What a column without a value getter does.
    static constexpr int kWriteDefault = 1;  // the default text as one field
    static constexpr int kEndLine = 2;       // CR LF: the row goes on on a new line
    static constexpr int kProcessField = 4;  // QMXWriter::ProcessFieldCommand
    // Any other kind writes nothing, not even a separator.

    QMXColumn(DataAccessField* field, const XString& text, QMXValueGetter getter, int kind)
        : sourceField(field), defaultText(text), valueGetter(getter), commandKind(kind)
    {
    }

    // The query field the column reads, or null.
    DataAccessField* sourceField;
    XString defaultText;
    // Null for a command column.
    QMXValueGetter valueGetter;
    int commandKind;
};
