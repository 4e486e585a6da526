#pragma once

#include "XString.h"

// a + separator + b; just the other one when either is empty. out may be a or b.
XString& JoinNonEmpty(XString& out, const XString& a, const XString& b, const XString& separator);
