#pragma once

// The small files the host watches in the output folder. An empty folder
// stands for the user's fallback log folder below Documents.

#include <QString>

QString fallbackLogFolder();

bool removeStatusFile(const QString& folder, const QString& name);
// Replaces the file with the text and a CR LF line end.
bool writeStatusFile(const QString& folder, const QString& name, const QString& text);
bool statusFileSucceeded(const QString& folder, const QString& name);
