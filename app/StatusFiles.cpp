#include "StatusFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

namespace {

const QString FallbackSubfolder = QStringLiteral("/Velmora Software/Logs");
const QString StatusLineEnd = QStringLiteral("\r\n");
const QString SucceededWord = QStringLiteral("Succeeded");

QString preparedFolder(const QString& folder)
{
    const QString path = folder.isEmpty() ? fallbackLogFolder() : folder;
    QDir().mkpath(path);
    return path;
}

} // namespace

QString fallbackLogFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + FallbackSubfolder;
}

bool removeStatusFile(const QString& folder, const QString& name)
{
    return QFile::remove(preparedFolder(folder) + QLatin1Char('/') + name);
}

bool writeStatusFile(const QString& folder, const QString& name, const QString& text)
{
    QFile file(preparedFolder(folder) + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream stream(&file);
    stream << text << StatusLineEnd;
    stream.flush();
    return stream.status() == QTextStream::Ok;
}

bool statusFileSucceeded(const QString& folder, const QString& name)
{
    QFile file(preparedFolder(folder) + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return QString::fromUtf8(file.readAll()).contains(SucceededWord, Qt::CaseInsensitive);
}
