#pragma once

// The existence checks of an ODBC data source of type 5 not served by SQL
// Server as the program asked them before it read the catalogue once per
// run: a look-up of the driver's catalogue by the name of each table checked,
// with the table's other spellings looked up after it. The tests hold the
// answers of the one read to these, on the real drivers.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AdoText.h"
#include "Connection.h"
#include "Field.h"
#include "Fields.h"
#include "Recordset.h"
#include "XString.h"

namespace PerNameChecks {

inline XString Text(ado::Field& field)
{
    return AdoText::FromUtf8(field.Value().Utf8Text());
}

inline std::string Upper(const XString& name)
{
    XString upper(name);
    upper.MakeUpper();
    return std::string(upper.Buffer(), static_cast<size_t>(upper.Length()));
}

// The names in the table-name column of a listing that equal name without case.
inline std::vector<XString> Matching(ado::Recordset& result, const XString& name)
{
    std::vector<XString> found;
    ado::Field& field = result.GetFields().Item(u"TABLE_NAME");
    for (; !result.EndOfFile(); result.MoveNext()) {
        XString text = Text(field);
        if (text.CompareNoCase(name) == 0)
            found.push_back(text);
    }
    return found;
}

// The table's spellings: the look-up by its name, else the whole listing.
inline std::vector<XString> Tables(ado::Connection& connection, const XString& table)
{
    const std::u16string none;
    const std::u16string types = u"TABLE,VIEW";
    std::vector<XString> found =
        Matching(*connection.OpenSchema(ado::adSchemaTables, {none, none, AdoText::Wide(table), types}), table);
    if (!found.empty())
        return found;
    return Matching(*connection.OpenSchema(ado::adSchemaTables, {none, none, none, types}), table);
}

inline bool TableExists(ado::Connection& connection, const XString& table)
{
    return !Tables(connection, table).empty();
}

// The columns of the look-up of one table name, in upper case; of the rows
// for a table named like table only, when one is given.
inline std::set<std::string> Columns(ado::Connection& connection, const XString& name, const XString* table)
{
    const std::u16string none;
    std::set<std::string> columns;
    std::unique_ptr<ado::Recordset> result =
        connection.OpenSchema(ado::adSchemaColumns, {none, none, AdoText::Wide(name), none});
    ado::Field& tableField = result->GetFields().Item(u"TABLE_NAME");
    ado::Field& columnField = result->GetFields().Item(u"COLUMN_NAME");
    for (; !result->EndOfFile(); result->MoveNext()) {
        if (!table || Text(tableField).CompareNoCase(*table) == 0)
            columns.insert(Upper(Text(columnField)));
    }
    return columns;
}

inline bool ColumnExists(ado::Connection& connection, const XString& table, const XString& column)
{
    if (Columns(connection, table, &table).count(Upper(column)))
        return true;
    for (const XString& spelling : Tables(connection, table)) {
        if (Columns(connection, spelling, nullptr).count(Upper(column)))
            return true;
    }
    return false;
}

}  // namespace PerNameChecks
