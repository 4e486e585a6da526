/*
 * Copies the six texts that describe a parameter; its dependencies and answer values start out
 * empty.
 */
#include "ParamItem.h"

ParamItem::ParamItem(const QString& paramkey, const QString& paramname, const QString& group,
                     const QString& type, const QString& help, const QString& defaultValue)
    : paramkey(paramkey)
    , paramname(paramname)
    , group(group)
    , type(type)
    , help(help)
    , defaultValue(defaultValue)
{
}
