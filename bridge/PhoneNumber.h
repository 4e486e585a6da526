#pragma once

#include "XString.h"

// Writes a phone number in the host's form: by its count of digits
// "555-1234", "604 555-1234", "+1-604-555-1234" and the longer international
// forms, then " x" and the extension (after "ext", "Ext" or "x"). Text that is
// no number of a known length comes back as it is, and message tells why;
// otherwise message is empty. out may be in.
XString& NormalizePhoneNumber(XString& out, const XString& in, XString& message);
