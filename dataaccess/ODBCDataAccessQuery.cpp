// The query model: what the export steps add between BeginTable and EndTable,
// and the attendance window filter.
#include "ODBCDataAccess.h"

#include "DeleteAllObjects.h"
#include "LogManager.h"
#include "ODBCCondition.h"
#include "ODBCField.h"
#include "ODBCOrder.h"
#include "ODBCTable.h"

namespace {

constexpr char kAddConditionMethod[] = "ODBCDataAccess::AddCondition";

// A window bound is given when it is neither unset nor day 0.
bool IsGiven(const XDate& date)
{
    return date.day != XDate::kUnset && date.day != 0;
}

}  // namespace

// The lists own their objects, so every table, field, condition or order pointer handed out
// earlier is invalid after this call. Anything that still refers to one must be reset by the
// caller, as ClearQuery does for the aggregate field and the column handles.
void ODBCDataAccess::DeleteQueryLists()
{
    DeleteAllObjects<ODBCTable>(&m_tables);
    DeleteAllObjects<ODBCField>(&m_fields);
    DeleteAllObjects<ODBCCondition>(&m_conditions);
    DeleteAllObjects<ODBCCondition>(&m_joins);
    DeleteAllObjects<ODBCOrder>(&m_orders);
    DeleteAllObjects<ODBCOrder>(&m_groupBy);
}

void ODBCDataAccess::ClearQuery()
{
    m_columnPlans.clear();
    // Field ordinals restart with the emptied field list, so the first field of the next query
    // gets 0 again.
    m_ordinalCounter = 0;
    DeleteQueryLists();
    // Points to a field without owning it, so it is nulled and not deleted.
    m_aggregateField = nullptr;
    m_extraSql = XString();
    // The engine's handles point into the field list just freed.
    ResetColumnHandles();
}

// ---- tables and fields

ODBCTable* ODBCDataAccess::AddTable(const XString& name, const XString& alias, bool required,
                                    const XString& sqlName)
{
    // Narrows the result of DoAddTable to the ODBC type. Null comes back for an optional table
    // that doesn't exist, and AddField accepts that null.
    return dynamic_cast<ODBCTable*>(DoAddTable(name, alias, required, sqlName));
}

// Checks for existence before allocating, so a missing table leaves m_tables untouched. The check
// runs only with AccessCheckExistence set; without it a wrong name goes unnoticed here. The new
// table belongs to m_tables and stays valid until DeleteQueryLists.
DataAccessTable* ODBCDataAccess::DoAddTable(const XString& name, const XString& alias, bool required,
                                            const XString& sqlName)
{
    if ((m_accessFlags & AccessCheckExistence) && !DoTableExists(name)) {
        const XString message = XString("Table does not exist : ") + name;
        if (required)
            LogAndThrow(LogCritical, message, XString());
        Log(LogDebug, message, XString());
        return nullptr;
    }
    ODBCTable* table = sqlName.Length() > 0 ? new ODBCTable(sqlName, name, alias) : new ODBCTable(name, alias);
    m_tables.Append(table);
    return table;
}

DataAccessField* ODBCDataAccess::AddField(DataAccessTable* table, const XString& column, bool required)
{
    // A null table, or one that is not an ODBCTable, turns into null in the cast and is then
    // handled by the null check of the overload below.
    return AddField(dynamic_cast<ODBCTable*>(table), column, required);
}

ODBCField* ODBCDataAccess::AddField(ODBCTable* table, const XString& column, bool required)
{
    const XString none;
    // Null usually means that an optional table was not found. An optional field then quietly
    // becomes null as well, so callers can add tables and fields in sequence and test the field at
    // the end; a required one throws.
    if (!table) {
        const XString message = XString("Table was NULL when searching for: ") + column;
        if (required)
            LogAndThrow(LogCritical, message, none);
        Log(LogDebug, message, none);
        return nullptr;
    }
    // With the existence check switched off, the short circuit also saves the DoFieldExists call
    // and the field is added on trust in the caller.
    if (!(m_accessFlags & AccessCheckExistence) || DoFieldExists(table->GivenName(), column))
        return AddFieldUnchecked(table, column);

    const XString message = XString("Field does not exist : ") + column + " in table " + table->GetName();
    // Logged before the table dump and the throw, because LogAndThrow ends the method and the dump
    // would otherwise be lost for required fields.
    Log(required ? LogCritical : LogDebug, message, none);
    if (m_accessFlags & AccessLogMissingColumns)
        LogTableContents(table);
    if (required)
        LogAndThrow(LogCritical, XString("Required ") + message, none);
    return nullptr;
}

DataAccessField* ODBCDataAccess::AddFieldUnchecked(DataAccessTable* table, const XString& column, bool)
{
    // The unnamed flag is ignored: nothing is looked up, so there is nothing a required field
    // could fail on. The table is not tested for null either.
    return AddFieldUnchecked(dynamic_cast<ODBCTable*>(table), column);
}

ODBCField* ODBCDataAccess::AddFieldUnchecked(ODBCTable* table, const XString& column)
{
    // The counter rises once for each field appended, here and in AddFieldExpression: the first
    // field gets 0, the next 1. Taking a number without appending the field would put ordinals and
    // list positions out of step.
    auto* field = new ODBCField(table, column, m_ordinalCounter++);
    m_fields.Append(field);
    return field;
}

ODBCField* ODBCDataAccess::AddFieldExpression(const XString& prefix, ODBCField* field, const XString& suffix,
                                              const XString& alias)
{
    // Passes on the null of an optional field that was not found, without using up an ordinal.
    if (!field)
        return nullptr;
    // Makes a separate field with its own ordinal from the table and name of the given one, which
    // stays unchanged in the list and keeps its place in the query.
    auto* expression = new ODBCField(field->Table(), field->GetName(), alias, m_ordinalCounter++);
    expression->SetPrefix(prefix);
    expression->SetSuffix(suffix);
    m_fields.Append(expression);
    return expression;
}

// ---- columns

ODBCField* ODBCDataAccess::AddColumn(ODBCTable* table, const XString& column, ValueGetter getter, bool required,
                                     int commandKind)
{
    // The base class does the work; this overload and the three after it just narrow the result to
    // ODBCField, so callers can pass it to AddCondition or AddOrder without a cast. A null result
    // stays null.
    return dynamic_cast<ODBCField*>(DataAccessBase::AddColumn(table, column, getter, required, commandKind));
}

ODBCField* ODBCDataAccess::AddColumn(ODBCTable* table, const XString& column, ValueGetter getter,
                                     const char* fileColumn, bool required, int commandKind,
                                     const char* customName, const char* customTitle, const char* directive,
                                     const char* format)
{
    return dynamic_cast<ODBCField*>(DataAccessBase::AddColumn(table, column, getter, fileColumn, required,
                                                              commandKind, customName, customTitle, directive,
                                                              format));
}

ODBCField* ODBCDataAccess::AddListColumn(MavoExpCustomFieldList* list, ODBCTable* table, const XString& column,
                                         ValueGetter getter, const char* fileColumn, bool required,
                                         int commandKind)
{
    return dynamic_cast<ODBCField*>(
        DataAccessBase::AddListColumn(list, table, column, getter, fileColumn, required, commandKind));
}

ODBCField* ODBCDataAccess::AddListColumn(MavoExpCustomFieldList* list, ODBCTable* table, const XString& column,
                                         ValueGetter getter, const char* fileColumn, bool required,
                                         int commandKind, const char* customName, const char* customTitle,
                                         const char* directive, const char* format)
{
    return dynamic_cast<ODBCField*>(DataAccessBase::AddListColumn(list, table, column, getter, fileColumn,
                                                                  required, commandKind, customName, customTitle,
                                                                  directive, format));
}

// ---- conditions and orders

ODBCCondition* ODBCDataAccess::AppendCondition(ODBCCondition* condition)
{
    // The list takes ownership. Position matters too, since FilterAttendance finds its own
    // conditions by counting back from the end.
    m_conditions.Append(condition);
    return condition;
}

void ODBCDataAccess::AddCondition(const XString& conjunction, ODBCField* field, const XString& op,
                                  ODBCField* secondField, int level)
{
    // The lines below use field without another test, so they depend on LogAndThrow not returning.
    // A missing field stops the export here because leaving out a condition would change which
    // rows are selected.
    if (!field)
        LogAndThrow(LogCritical, "Primary field NULL in XODBC::AddCondition.", kAddConditionMethod);
    if (!secondField)
        LogAndThrow(LogCritical, XString("Second field with ") + field->GetName() + "is NULL in XODBC::AddCondition.",
                    kAddConditionMethod);
    AppendCondition(new ODBCCondition(conjunction, field, op, secondField, level));
}

void ODBCDataAccess::AddCondition(const XString& conjunction, ODBCField* field, const XString& op,
                                  const XString& value, int level)
{
    if (!field)
        LogAndThrow(LogCritical, "Primary field NULL in XODBC::AddCondition.", kAddConditionMethod);
    AppendCondition(new ODBCCondition(conjunction, field, op, value, level));
}

void ODBCDataAccess::AddRawCondition(const XString& conjunction, const XString& condition, int level)
{
    // There is no field to check: the caller's text goes to the condition as written, with an
    // empty string as the third argument.
    AppendCondition(new ODBCCondition(conjunction, condition, XString(), level));
}

void ODBCDataAccess::AddOrder(ODBCField* field, bool descending)
{
    // Milder than AddCondition: a lost order changes just the sequence of the rows, so the query
    // goes on without it after a warning.
    if (!field) {
        Log(LogWarning, "Field NULL in ODBC::AddOrder.", XString());
        return;
    }
    m_orders.Append(new ODBCOrder(field, descending));
}

// ---- attendance window

void ODBCDataAccess::SetChangeDateFields(ODBCField* first, ODBCField* second)
{
    // Both pointers are borrowed and either may be null; FilterAttendance needs at least one. The
    // fields must outlive every later call that builds a window from them.
    m_changeDateField = first;
    m_secondChangeDateField = second;
}

// Replaces the attendance window, so it can be called repeatedly on one query with new dates.
// SetChangeDateFields must come first. Conditions from other sources belong before the first call:
// one appended between two calls would sit at the end of the list and be removed in place of a
// window condition.
void ODBCDataAccess::FilterAttendance(const XDate& from, const XDate& to)
{
    if (!m_changeDateField && !m_secondChangeDateField)
        LogAndThrow(LogProgress, "FilterAttendance: There is no change date set! So cannot filter.", XString());

    // The previous window's conditions are the last ones of the list. The
    // count cannot name more conditions than the list holds (a query cleared
    // in between has none of them left).
    for (int n = m_attendanceConditionCount; n > 0 && m_conditions.Count() > 0; --n) {
        const int last = m_conditions.Count() - 1;
        delete static_cast<ODBCCondition*>(m_conditions.At(last));
        m_conditions.RemoveAt(last);
    }
    // Set to zero explicitly because the loop can stop early on an empty list; add then counts the
    // new window from the start.
    m_attendanceConditionCount = 0;

    const bool both = m_secondChangeDateField != nullptr;
    // With two fields each bound becomes a bracketed pair: for a from date D, "AND (" second >= D,
    // then "OR" first >= D with ")" attached to the value. Both bounds give four conditions. With
    // one field each bound is a plain AND condition and closing is empty.
    const XString conjunction = both ? "OR" : "AND";
    const XString closing = both ? ")" : "";
    // Window conditions must be added through this lambda, since the count it keeps is what the
    // next call uses to remove them.
    auto add = [this](const XString& conj, ODBCField* field, const char* op, const XString& value) {
        AppendCondition(new ODBCCondition(conj, field, op, value, 0));
        ++m_attendanceConditionCount;
    };
    struct Bound {
        const XDate& date;
        const char* op;
    };
    for (const Bound& bound : {Bound{from, ">="}, Bound{to, "<="}}) {
        // Each bound is tested on its own, so a window may be open on one side; with neither
        // given, the old window is removed and no new one added.
        if (!IsGiven(bound.date))
            continue;
        const XString literal = SQLDate(bound.date, DbUnknown);
        if (m_changeDateField) {
            // Opens the bracket that the next add closes, so the two calls must stay together and
            // in this order.
            if (both)
                add("AND (", m_secondChangeDateField, bound.op, literal);
            add(conjunction, m_changeDateField, bound.op, literal + closing);
        } else {
            add("AND", m_secondChangeDateField, bound.op, literal);
        }
    }
}

// Forgets the window without touching the list: conditions already added stay until the query is
// cleared, and a later FilterAttendance won't remove them. The fields are let go, not deleted, and
// FilterAttendance throws until SetChangeDateFields supplies a field again.
void ODBCDataAccess::ClearAttendanceFilter()
{
    m_changeDateField = nullptr;
    m_secondChangeDateField = nullptr;
    m_attendanceConditionCount = 0;
}
