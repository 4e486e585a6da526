#pragma once

#include "XString.h"

// Writing values into connection strings and hiding their passwords.
//
// A value is never spliced into a connection string as it is: a user name,
// password or database name holding ';' could otherwise end its setting and add
// another (a password "x;Database=other" would choose the database). A value
// that holds any character the string's syntax gives a meaning to, or begins or
// ends with white space, is written in that syntax's quoted form; any other
// value is written unchanged, so ordinary strings read as they always have.
class ConnectionStringQuoting
{
public:
    // Provider strings: "..." with every '"' doubled.
    static XString OleDbValue(const XString& value);
    // The quoted provider form whatever the value holds.
    static XString OleDbQuoted(const XString& value);
    // Driver strings ("DSN=", "Driver="): {...} with every '}' doubled.
    static XString OdbcValue(const XString& value);

    // Replaces every character of the value of every password setting
    // ("Password", "PWD", in any case) by '*'. The string is split into its
    // settings by the same quoting rules the values are written with, so a
    // quoted password is hidden whole, whatever it holds; its quotes stay. The
    // length of the text does not change.
    static void MaskPasswords(XString& text);

private:
    static bool NeedsQuoting(const XString& value);
};
