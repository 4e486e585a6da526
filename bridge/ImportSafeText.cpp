#include "ImportSafeText.h"

XString ImportSafeText(const XString& text)
{
    XString result(text);
    result.ReplaceChar('\t', ' ');
    result.ReplaceChar('\r', ' ');
    result.ReplaceChar('\n', ' ');
    return result;
}
