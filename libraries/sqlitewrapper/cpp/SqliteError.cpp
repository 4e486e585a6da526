/*
 * Turns a failed condition into a thrown exception: Check formats the message, picks a class from
 * the result code and throws it. An SqlError owns copies of its texts, while the detail pointer
 * kept in XException points into the sqliteMessage_ copy. The constructors and the assignment
 * therefore set that pointer again once the copy exists.
 */
#include "SqliteError.h"

namespace sqlite {

namespace {

constexpr const char* kMessagePattern = "Sql Error: %s (%s) (%s)";
constexpr int kPrimaryCodeMask = 0xFF;

const char* OrEmpty(const char* text) { return text ? text : ""; }

} // namespace

SqlError::SqlError(const char* message, int code, const char* where, const char* sqliteMessage,
                   const char* reason)
    : XException(message, code), where_(where), sqliteMessage_(sqliteMessage), reason_(reason) {
    SetDetail(sqliteMessage_.Text());
}

// XException copies the detail pointer as it is; point it at this object's copy.
SqlError::SqlError(const SqlError& other)
    : XException(other), where_(other.where_), sqliteMessage_(other.sqliteMessage_), reason_(other.reason_) {
    SetDetail(sqliteMessage_.Text());
}

SqlError& SqlError::operator=(const SqlError& other) {
    if (this != &other) {
        XException::operator=(other);
        where_ = other.where_;
        sqliteMessage_ = other.sqliteMessage_;
        reason_ = other.reason_;
        // Must come after sqliteMessage_ is assigned, since that assignment frees the text an
        // earlier detail pointed to.
        SetDetail(sqliteMessage_.Text());
    }
    return *this;
}

SqlError::~SqlError() = default;

void Check(bool ok, int rc, sqlite3* connection, const char* where, const char* what) {
    if (ok)
        return;
    const char* sqliteMessage = connection ? OrEmpty(sqlite3_errmsg(connection)) : "";
    const String message =
        String::Adopt(sqlite3_mprintf(kMessagePattern, sqliteMessage, OrEmpty(what), OrEmpty(where)));

    // Extended codes carry the primary code in their low byte: 266 & 0xFF is 10, SQLITE_IOERR.
    // kWrapperError (-1) gives 255 and takes the default. The exception still gets the full rc.
    switch (rc & kPrimaryCodeMask) {
    case SQLITE_PERM:
        throw PermError(message.Text(), rc, where, sqliteMessage, what);
    case SQLITE_ABORT:
        throw AbortError(message.Text(), rc, where, sqliteMessage, what);
    case SQLITE_BUSY:
        throw BusyError(message.Text(), rc, where, sqliteMessage, what);
    case SQLITE_IOERR:
        throw IOError(message.Text(), rc, where, sqliteMessage, what);
    case SQLITE_MISMATCH:
        throw DataTypeMismatchError(message.Text(), rc, where, sqliteMessage, what);
    default:
        throw SqlError(message.Text(), rc, where, sqliteMessage, what);
    }
}

} // namespace sqlite
