#pragma once

// The small files the host watches in the output folder. An empty folder
// stands for the user's fallback log folder below Documents. The folder is
// used byte for byte as it was given (SystemText.h), so the host finds the
// files where it looks even when the name is not valid UTF-8.

#include <QString>

QString fallbackLogFolder();

bool removeStatusFile(const QString& folder, const QString& name);
// Replaces the file with the text and a CR LF line end.
bool writeStatusFile(const QString& folder, const QString& name, const QString& text);
bool statusFileSucceeded(const QString& folder, const QString& name);
// The name is taken in the folder, by a file or anything else.
bool statusFileExists(const QString& folder, const QString& name);
