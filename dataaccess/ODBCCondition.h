#pragma once

#include "XString.h"

class ODBCField;

// One condition of the WHERE clause; owned by the query's condition list. A raw
// condition has no fields: its whole text is the operator. Explicit join
// clauses use the same record, with the clause as the operator.
class ODBCCondition
{
public:
    ODBCCondition(const XString& conjunction, ODBCField* field, const XString& op, ODBCField* secondField,
                  int level);
    ODBCCondition(const XString& conjunction, ODBCField* field, const XString& op, const XString& value,
                  int level);
    ODBCCondition(const XString& conjunction, const XString& op, const XString& value, int level);
    virtual ~ODBCCondition() = default;

    const XString& Conjunction() const { return m_conjunction; }
    ODBCField* Field() const { return m_field; }
    const XString& Operator() const { return m_operator; }
    ODBCField* SecondField() const { return m_secondField; }
    const XString& Value() const { return m_value; }
    int Level() const { return m_level; }

private:
    XString m_conjunction;
    ODBCField* m_field = nullptr;  // not owned
    XString m_operator;
    ODBCField* m_secondField = nullptr;  // not owned
    XString m_value;
    int m_level;
};
