#pragma once

// The application's identity, read by the frame and by the concrete
// application alike.

#include <QString>

namespace AppIdentity {
const QString Title = QStringLiteral("Velmora Data Extractor for Vesk");
const QString Type = QStringLiteral("Data Extractor");
const QString ShortName = QStringLiteral("Vesk");
const QString OldShortName = QStringLiteral("Vesk");
const QString Version = QStringLiteral("4.0.10.0");
const QString FrameworkVersion = QStringLiteral("1.0.0.2");
const QString MinVersion = QStringLiteral("2.00.0046");
const QString Alias = QStringLiteral("vesk");
const QString UserGuideFileName = QStringLiteral("VeskGuide.pdf");
const QString FirstCopyrightYear = QStringLiteral("2006");
const QString LastCopyrightYear = QStringLiteral("2013");
const QString FinishedFile = QStringLiteral("finished.tmp");
const QString BridgeFinishedFile = QStringLiteral("finished_bridge.tmp");
// The organisation named in the log file header.
const QString Organisation = QStringLiteral("Velmora Software");
const QString OrganisationWeb = QStringLiteral("www.velmora-software.example");
// Middle part of the log file base name; the deployment may give one.
const QString InstallationLabel = QString();
} // namespace AppIdentity
