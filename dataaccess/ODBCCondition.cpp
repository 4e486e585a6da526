/*
 * Stores the parts of a condition as given, without checking them; what a constructor does not
 * take stays null or empty, so a comparison of two fields has no value text and a raw condition
 * has no fields.
 */
#include "ODBCCondition.h"

ODBCCondition::ODBCCondition(const XString& conjunction, ODBCField* field, const XString& op,
                             ODBCField* secondField, int level)
    : m_conjunction(conjunction), m_field(field), m_operator(op), m_secondField(secondField), m_level(level)
{
}

ODBCCondition::ODBCCondition(const XString& conjunction, ODBCField* field, const XString& op,
                             const XString& value, int level)
    : m_conjunction(conjunction), m_field(field), m_operator(op), m_value(value), m_level(level)
{
}

ODBCCondition::ODBCCondition(const XString& conjunction, const XString& op, const XString& value, int level)
    : m_conjunction(conjunction), m_operator(op), m_value(value), m_level(level)
{
}
