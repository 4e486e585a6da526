/*
 * Runs a query or catalogue search and moves through its rows. Opening goes through Start, which
 * settles the cursor options, Execute, which runs the statement, and Load, which describes the
 * result and reads either all rows into the arena or just the first. A row serial changes whenever
 * the current row may have changed, so the located cells are known to be stale. Reset releases
 * everything tied to a result but leaves the connection pointer to its callers.
 */
#include "Recordset.h"

#include "Connection.h"
#include "OdbcDiagnostics.h"

#include <sqlucode.h>

namespace ado {

namespace {

constexpr const char* kSource = "ADODB.Recordset";
constexpr char16_t kPatternWildcards[] = u"_%";

// A name as a catalogue search pattern that matches only itself. A driver
// without an escape character gets the name as it is ('_' then also matches
// any one character; the caller compares the names it gets back).
std::u16string EscapedPattern(const std::u16string& name, const std::u16string& escape) {
    if (escape.empty())
        return name;
    // With a backslash as escape, a_b becomes a\_b, and a backslash in the name is doubled so that
    // it stands for itself.
    std::u16string pattern;
    pattern.reserve(name.size() * 2);
    for (char16_t c : name) {
        if (std::u16string_view(kPatternWildcards).find(c) != std::u16string_view::npos || escape.find(c) == 0)
            pattern += escape;
        pattern += c;
    }
    return pattern;
}

// Empty text becomes a null pointer, which leaves that catalogue argument unrestricted.
SQLWCHAR* Argument(std::u16string& text) { return text.empty() ? nullptr : reinterpret_cast<SQLWCHAR*>(text.data()); }

}  // namespace

Recordset::~Recordset() { Reset(); }

void Recordset::PutCursorLocation(CursorLocationEnum location) {
    if (open_)
        ComError::ThrowAdo(adErrObjectOpen, kSource);
    cursorLocation_ = location;
}

void Recordset::PutCursorType(CursorTypeEnum type) {
    if (open_)
        ComError::ThrowAdo(adErrObjectOpen, kSource);
    cursorType_ = type;
}

void Recordset::PutLockType(LockTypeEnum type) {
    if (open_)
        ComError::ThrowAdo(adErrObjectOpen, kSource);
    lockType_ = type;
}

void Recordset::Open(const std::u16string& source, Connection& connection, CursorTypeEnum cursorType,
                     LockTypeEnum lockType, long options) {
    Open(source, {}, connection, cursorType, lockType, options);
}

void Recordset::Open(const std::u16string& source, const std::vector<std::u16string>& parameters,
                     Connection& connection, CursorTypeEnum cursorType, LockTypeEnum lockType, long options) {
    if (open_)
        ComError::ThrowAdo(adErrObjectOpen, kSource);
    // Clears an earlier catalogue search, which Execute would otherwise run in place of the SQL
    // text.
    catalog_ = Catalog();
    // Text and values are kept as members because MoveFirst may run the query again, and the
    // driver reads the bound values from these buffers at execution.
    sql_ = source;
    parameters_ = parameters;
    Start(connection, cursorType, lockType, options);
}

void Recordset::Start(Connection& connection, CursorTypeEnum cursorType, LockTypeEnum lockType, long options) {
    if (options != adCmdText && options != adCmdUnspecified)
        ComError::ThrowAdo(adErrInvalidArgument, kSource);
    if (connection.State() != adStateOpen)
        ComError::ThrowAdo(adErrInvalidConnection, kSource);
    // An unspecified type or lock keeps what was set through the properties or by an earlier open.
    if (cursorType != adOpenUnspecified)
        cursorType_ = cursorType;
    if (lockType != adLockUnspecified)
        lockType_ = lockType;
    // The client cursor engine gives a static cursor whatever was asked for.
    if (cursorLocation_ == adUseClient)
        cursorType_ = adOpenStatic;
    buffered_ = cursorType_ != adOpenForwardOnly;
    // Set before the query runs, since Execute takes its handle from here and Fail stores the
    // errors there.
    connection_ = &connection;
    try {
        Execute();
        Load();
    } catch (const ComError& error) {
        // Reset leaves connection_ in place, so Fail can still hand over the diagnostics, which
        // the exception already carries after the statement is freed.
        Reset();
        Fail(error);
    }
}

// Runs on a fresh statement handle, for the first open and again for a MoveFirst on a forward-only
// cursor. Failures are thrown as ComError; the callers do the clean-up.
void Recordset::Execute() {
    SQLHDBC dbc = connection_->Dbc();
    if (!SQL_SUCCEEDED(statement_.Allocate(dbc)))
        throw OdbcDiagnostics::ToComError(SQL_HANDLE_DBC, dbc, "The query could not be started.");
    SQLHSTMT statement = statement_.Get();
    // Hints like the login time-out: a driver without query time-outs still runs the query.
    if (connection_->CommandTimeout() > 0)
        Odbc().SetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(connection_->CommandTimeout())), 0);
    SQLRETURN rc;
    if (catalog_.active) {
        // With this attribute off, the name arguments are taken as search patterns rather than
        // identifiers, which the escaping below relies on.
        Odbc().SetStmtAttr(statement, SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(SQL_FALSE), 0);
        const bool literal = catalog_.names == SchemaNames::kLiteral;
        const std::u16string escape = literal ? connection_->SearchPatternEscape() : std::u16string();
        std::u16string args[4];
        // Restrictions that were not given stay empty and so do not limit the search.
        for (size_t i = 0; i < 4 && i < catalog_.restrictions.size(); ++i) {
            const std::u16string& value = catalog_.restrictions[i];
            // The catalogue name and the table type are plain values; the
            // schema, table and column names are search patterns.
            bool pattern = i == 1 || i == 2 || (i == 3 && catalog_.schema == adSchemaColumns);
            args[i] = pattern && literal ? EscapedPattern(value, escape) : value;
        }
        if (catalog_.schema == adSchemaTables)
            rc = Odbc().Tables(statement, Argument(args[0]), SQL_NTS, Argument(args[1]), SQL_NTS, Argument(args[2]),
                               SQL_NTS, Argument(args[3]), SQL_NTS);
        else
            rc = Odbc().Columns(statement, Argument(args[0]), SQL_NTS, Argument(args[1]), SQL_NTS,
                                Argument(args[2]), SQL_NTS, Argument(args[3]), SQL_NTS);
    } else {
        // Sized once before binding: the driver is given the addresses of these elements, and
        // growing the vector later would move them.
        parameterLengths_.assign(parameters_.size(), 0);
        for (size_t i = 0; i < parameters_.size(); ++i) {
            std::u16string& value = parameters_[i];
            parameterLengths_[i] = static_cast<SQLLEN>(value.size() * sizeof(SQLWCHAR));
            // The column size counts characters while the length counts bytes: "abc" gives size 3
            // and length 6. Empty text is declared with size 1 because drivers may refuse a zero
            // size.
            SQLULEN size = value.empty() ? 1 : value.size();
            rc = Odbc().BindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                      SQL_WVARCHAR, size, 0, value.data(), parameterLengths_[i],
                                      &parameterLengths_[i]);
            if (!SQL_SUCCEEDED(rc))
                throw OdbcDiagnostics::ToComError(SQL_HANDLE_STMT, statement, "A parameter could not be bound.");
        }
        rc = Odbc().ExecDirect(statement, reinterpret_cast<SQLWCHAR*>(sql_.data()), SQL_NTS);
    }
    // SQL_NO_DATA is what ODBC 3 returns for an UPDATE or DELETE that touched no rows, so it is
    // not a failure.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw OdbcDiagnostics::ToComError(SQL_HANDLE_STMT, statement, "The query failed.");
}

void Recordset::Load() {
    SQLHSTMT statement = statement_.Get();
    // Describe has to come first: it rebuilds the column list that the mask, the fields and each
    // row depend on.
    reader_.Describe(statement);
    reader_.SetFetchMask(fetchColumns_);
    if (reader_.Columns().empty()) {
        // A statement without a result: ADO leaves the recordset closed.
        statement_.Free();
        return;
    }
    fields_.Reset(this, static_cast<int>(reader_.Columns().size()));
    // Known to the connection while open, so that closing or destroying the
    // connection first never leaves this recordset pointing at it.
    connection_->Attach(this);
    // Set before the rows are read, so that a failing fetch makes Reset detach again.
    attached_ = true;
    if (buffered_) {
        while (reader_.Fetch(statement))
            arena_.Append(reader_.Row(), reader_.RowSize());
        // With every row in the arena the driver's cursor is no longer needed.
        statement_.Free();
    } else {
        // The first row is read ahead, so EndOfFile can answer without asking the driver.
        atEnd_ = !reader_.Fetch(statement);
    }
    position_ = 0;
    ++rowSerial_;
    open_ = true;
}

void Recordset::Reset() {
    // Needs connection_ still set; callers that drop the connection clear it only after this has
    // run.
    if (attached_ && connection_)
        connection_->Detach(this);
    attached_ = false;
    statement_.Free();
    arena_.Clear();
    reader_.Reset();
    fields_.Reset(this, 0);
    open_ = false;
    position_ = 0;
    atEnd_ = false;
    // Counts on rather than starting over, so cells located in a released row cannot match a row
    // of the next result.
    ++rowSerial_;
}

void Recordset::ConnectionClosing() {
    // Cleared first, so that the Reset below does not call Detach on the connection while it is
    // closing.
    attached_ = false;
    // A buffered result stays readable; one still reading from the driver closes.
    if (!buffered_)
        Reset();
    connection_ = nullptr;
}

void Recordset::Close() {
    if (!open_)
        ComError::ThrowAdo(adErrObjectClosed, kSource);
    Reset();
    connection_ = nullptr;
}

void Recordset::CheckOpen() const {
    if (!open_)
        ComError::ThrowAdo(adErrObjectClosed, kSource);
}

long Recordset::RecordCount() const {
    CheckOpen();
    return buffered_ ? static_cast<long>(arena_.Count()) : -1;
}

bool Recordset::BOF() const {
    CheckOpen();
    // MoveNext stops at the end but there is no way to step before the first row, so this is true
    // only for an empty result.
    return buffered_ ? arena_.Count() == 0 : atEnd_ && position_ == 0;
}

bool Recordset::EndOfFile() const {
    CheckOpen();
    return buffered_ ? static_cast<size_t>(position_) >= arena_.Count() : atEnd_;
}

void Recordset::MoveNext() {
    if (EndOfFile())
        ComError::ThrowAdo(adErrNoCurrentRecord, kSource);
    // Changed before the fetch, because reading the next row overwrites the buffer that the
    // located cells refer to.
    ++rowSerial_;
    ++position_;
    if (!buffered_) {
        try {
            atEnd_ = !reader_.Fetch(statement_.Get());
        } catch (const ComError& error) {
            Fail(error);
        }
    }
}

void Recordset::MoveFirst() {
    if (BOF() && EndOfFile())
        ComError::ThrowAdo(adErrNoCurrentRecord, kSource);
    ++rowSerial_;
    // On a forward-only cursor still at position 0, the first row is in the reader's buffer and no
    // new query is needed.
    if (buffered_ || position_ == 0) {
        position_ = 0;
        return;
    }
    // A forward-only cursor cannot go back: the query runs again.
    try {
        statement_.Free();
        Execute();
        // The result belongs to a new statement, so its columns are described again before a row
        // is read.
        reader_.Describe(statement_.Get());
        reader_.SetFetchMask(fetchColumns_);
        atEnd_ = !reader_.Fetch(statement_.Get());
        position_ = 0;
    } catch (const ComError& error) {
        // No row is current after a failed rerun, so reading a field throws instead of using
        // leftover data.
        atEnd_ = true;
        Fail(error);
    }
}

const RowReader::Cell& Recordset::CurrentCell(int index) {
    if (EndOfFile())
        ComError::ThrowAdo(adErrNoCurrentRecord, "ADODB.Field");
    // Reading several fields of one row locates its cells once; any move changes rowSerial_ and
    // forces a new search. The index is not checked here.
    if (cellsSerial_ != rowSerial_) {
        const char* row = buffered_ ? arena_.Row(static_cast<size_t>(position_)) : reader_.Row();
        RowReader::Locate(reader_.Columns(), row, cells_);
        cellsSerial_ = rowSerial_;
    }
    return cells_[static_cast<size_t>(index)];
}

void Recordset::Fail(const ComError& error) {
    if (connection_)
        connection_->GetErrors().Assign(error.Errors());
    throw error;
}

}  // namespace ado
