#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// One declared parameter as the host sees it.
class ParamItem
{
public:
    ParamItem(const QString& paramkey, const QString& paramname, const QString& group,
              const QString& type, const QString& help, const QString& defaultValue);

    void addDependency(const QString& key) { dependencies.insert(key, key); }

    QString paramkey;
    QString paramname;
    QString group;
    QString type;
    QString help;
    // Shown to the host only; never applied to the value.
    QString defaultValue;
    // Keys that must have values before the item's values are answered;
    // only the keys count.
    QMap<QString, QString> dependencies;
    // Answer values of "file", "number" and "date" parameters.
    QStringList values;
};
