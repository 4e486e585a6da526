#include "ParamKey.h"

#include <map>

namespace {

struct KeyRegistry
{
    std::map<QString, ParamKey> keys;
    int counter = 0;
};

KeyRegistry& registry()
{
    static KeyRegistry instance;
    return instance;
}

} // namespace

ParamKey::ParamKey(const char* name)
    : name_(QString::fromLatin1(name))
    , id_(registry().counter)
{
    KeyRegistry& reg = registry();
    // The first object of a name stays the registered one; later namesakes
    // still take an id of their own.
    if (reg.keys.find(name_) == reg.keys.end())
        reg.keys.emplace(name_, ParamKey(*this));
    ++reg.counter;
}

const ParamKey* ParamKey::registered(const QString& name)
{
    const KeyRegistry& reg = registry();
    auto it = reg.keys.find(name);
    return it == reg.keys.end() ? nullptr : &it->second;
}
