#pragma once

class DataAccessBase;
class ODBCField;

// A field of the current query that the export engine keeps to read in its
// converters and row filters. The fields belong to the query and are freed when
// its table ends, so the data layer sets every handle back to null then; a null
// handle reads as empty text. A handle registers itself with the data layer of
// the task object it belongs to and must not outlive it.
class ColumnHandle
{
public:
    explicit ColumnHandle(DataAccessBase* owner);
    ~ColumnHandle();
    ColumnHandle(const ColumnHandle&) = delete;
    // Takes the other handle's field (two handles may name the same column);
    // the owner stays.
    ColumnHandle& operator=(const ColumnHandle& other)
    {
        m_field = other.m_field;
        return *this;
    }

    ColumnHandle& operator=(ODBCField* field)
    {
        m_field = field;
        return *this;
    }
    operator ODBCField*() const { return m_field; }
    ODBCField* operator->() const { return m_field; }
    ODBCField* Get() const { return m_field; }
    void Reset() { m_field = nullptr; }

private:
    DataAccessBase* m_owner;
    ODBCField* m_field = nullptr;
};
