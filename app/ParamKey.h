#pragma once

#include <QString>

// A named key: a command word, group name or parameter key with a numeric id.
// Every key object registers itself; the registry is built on first use so key
// objects in any translation unit may be constructed during static
// initialisation in whatever order the language picks.
class ParamKey
{
public:
    explicit ParamKey(const char* name);

    const QString& name() const { return name_; }
    int id() const { return id_; }
    operator const QString&() const { return name_; }

    // The registered key of that name (the first one built), or nullptr.
    static const ParamKey* registered(const QString& name);

private:
    QString name_;
    int id_;
};
