#pragma once

#include "AdoTypes.h"
#include "ComError.h"
#include "Fields.h"
#include "OdbcHandle.h"
#include "RowArena.h"
#include "RowReader.h"

#include <string>
#include <vector>

namespace ado {

class Connection;

// The result of one query. A client-side cursor (adUseClient), or any cursor
// type but forward-only, reads the whole result when it opens and keeps it in
// one arena, compactly (see RowReader): RecordCount is exact and MoveFirst
// works at any time, also after the connection is gone. A server-side
// forward-only cursor reads one row at a time, reports RecordCount -1 and runs
// its query again on a MoveFirst after the first row.
//
// Beyond ADO: the columns a caller will read can be named before Open
// (PutFetchColumns); the others are neither read from the driver nor kept,
// and their fields have the status adFieldUnavailable.
class Recordset {
public:
    Recordset() = default;
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    CursorLocationEnum CursorLocation() const { return cursorLocation_; }
    void PutCursorLocation(CursorLocationEnum location);
    CursorTypeEnum CursorType() const { return cursorType_; }
    void PutCursorType(CursorTypeEnum type);
    LockTypeEnum LockType() const { return lockType_; }
    void PutLockType(LockTypeEnum type);

    // Which columns (0-based, in select-list order) the next opens keep; an
    // empty list, or the columns beyond its end, are all kept.
    void PutFetchColumns(std::vector<bool> columns) { fetchColumns_ = std::move(columns); }

    // Runs the SQL text (options adCmdText). A statement without a result
    // leaves the recordset closed. Throws ComError; the connection's Errors then
    // hold the diagnostics.
    void Open(const std::u16string& source, Connection& connection, CursorTypeEnum cursorType = adOpenUnspecified,
              LockTypeEnum lockType = adLockUnspecified, long options = adCmdText);
    // The same with text values bound, in order, to the '?' markers of the text.
    void Open(const std::u16string& source, const std::vector<std::u16string>& parameters, Connection& connection,
              CursorTypeEnum cursorType = adOpenUnspecified, LockTypeEnum lockType = adLockUnspecified,
              long options = adCmdText);

    ObjectStateEnum State() const { return open_ ? adStateOpen : adStateClosed; }
    void Close();

    long RecordCount() const;
    bool BOF() const;
    bool EndOfFile() const;
    void MoveFirst();
    void MoveNext();

    Fields& GetFields() { return fields_; }

private:
    friend class Connection;
    friend class Field;

    struct Catalog {
        bool active = false;
        SchemaEnum schema = adSchemaTables;
        std::vector<std::u16string> restrictions;
        SchemaNames names = SchemaNames::kLiteral;
    };

    void Start(Connection& connection, CursorTypeEnum cursorType, LockTypeEnum lockType, long options);
    void Execute();
    void Load();
    void Reset();
    // The connection is closing (or going) while this recordset is open.
    void ConnectionClosing();
    void CheckOpen() const;
    // The cell of a column in the current row; throws adErrNoCurrentRecord at BOF/EOF.
    const RowReader::Cell& CurrentCell(int index);
    const ColumnInfo& Column(int index) const { return reader_.Columns()[static_cast<size_t>(index)]; }
    long RowSerial() const { return rowSerial_; }
    [[noreturn]] void Fail(const ComError& error);

    CursorLocationEnum cursorLocation_ = adUseServer;
    CursorTypeEnum cursorType_ = adOpenForwardOnly;
    LockTypeEnum lockType_ = adLockReadOnly;

    Connection* connection_ = nullptr;
    OdbcHandle statement_{SQL_HANDLE_STMT};
    bool open_ = false;
    bool attached_ = false;
    bool buffered_ = false;
    std::u16string sql_;
    std::vector<std::u16string> parameters_;
    std::vector<SQLLEN> parameterLengths_;
    Catalog catalog_;

    std::vector<bool> fetchColumns_;
    RowReader reader_;
    RowArena arena_;
    // The cells of the current row, found once per row.
    std::vector<RowReader::Cell> cells_;
    long cellsSerial_ = -1;
    Fields fields_;
    long position_ = 0;
    bool atEnd_ = false;
    long rowSerial_ = 0;
};

}  // namespace ado
