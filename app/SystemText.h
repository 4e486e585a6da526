#pragma once

// Arguments and file names as Qt holds them. The system hands them over as
// bytes that need not be valid UTF-8; each byte that is not is kept in the
// text as an escape (XCodePage::SystemToUtf16), so the bytes can be told and
// given back exactly. Qt's own file classes cannot take such a name: they
// would write the escape as another character, and so another name.

#include <QByteArray>
#include <QString>

QString fromSystemText(const char* bytes);
QByteArray toSystemText(const QString& text);
// False when the text holds a byte that is not valid UTF-8.
bool isExactText(const QString& text);
