/*
 * Joins two texts in a local before assigning out, so an aliased operand is read intact.
 */
#include "TextHelpers.h"

XString& JoinNonEmpty(XString& out, const XString& a, const XString& b, const XString& separator)
{
    XString joined;
    if (a.Length() == 0)
        joined = b;
    else if (b.Length() == 0)
        joined = a;
    else
        joined = a + separator + b;
    out = joined;
    return out;
}
