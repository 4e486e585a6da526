#pragma once

class ODBCField;

// One ORDER BY (or GROUP BY) entry; owned by its list.
class ODBCOrder
{
public:
    ODBCOrder(ODBCField* field, bool descending) : m_field(field), m_descending(descending) {}
    virtual ~ODBCOrder() = default;

    ODBCField* Field() const { return m_field; }
    bool Descending() const { return m_descending; }

private:
    ODBCField* m_field;  // not owned
    bool m_descending;
};
