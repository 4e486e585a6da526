/*
 * Keeps field text from breaking a tab-separated import line by turning each tab, carriage return
 * and line feed into one space, so the length never changes.
 */
#include "ImportSafeText.h"

XString ImportSafeText(const XString& text)
{
    XString result(text);
    result.ReplaceChar('\t', ' ');
    result.ReplaceChar('\r', ' ');
    result.ReplaceChar('\n', ' ');
    return result;
}

void AppendImportField(std::string& line, const XString& text, bool& lineStart, bool clean)
{
    if (!lineStart)
        line += '\t';
    lineStart = false;
    const std::size_t start = line.size();
    line.append(text.Buffer(), static_cast<std::size_t>(text.Length()));
    if (!clean)
        return;
    // Starts at the new field, because the tabs before it are separators and must stay.
    for (std::size_t i = start; i < line.size(); ++i) {
        if (line[i] == '\t' || line[i] == '\r' || line[i] == '\n')
            line[i] = ' ';
    }
}
