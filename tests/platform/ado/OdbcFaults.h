/*
 * Swaps five entries of ado::Odbc() for static functions that share one Injection record. Fail()
 * arms the record, Due() counts the matching calls down, and the call that reaches zero leaves its
 * handle there, so that GetDiagRec can later answer for that handle with the chosen state and
 * message. Record and table are common to all instances, so two objects alive at once would
 * disturb each other.
 */
#pragma once

#include "OdbcApi.h"

#include <string>

// Makes the Nth call of ExecDirect, Fetch or GetData fail through the stand-in's
// call table, with a diagnostic record of our choosing on the failed statement;
// every other call goes to unixODBC. The real table is back when the object goes.
class OdbcFaults {
public:
    OdbcFaults() {
        // Disarms whatever an earlier object left behind and starts the failure count at 0.
        State() = Injection();
        ado::Odbc().ExecDirect = &ExecDirect;
        ado::Odbc().Fetch = &Fetch;
        ado::Odbc().GetData = &GetData;
        ado::Odbc().GetDiagRec = &GetDiagRec;
        ado::Odbc().FreeHandle = &FreeHandle;
    }
    ~OdbcFaults() { ado::Odbc() = ado::RealOdbc(); }
    OdbcFaults(const OdbcFaults&) = delete;
    OdbcFaults& operator=(const OdbcFaults&) = delete;

    enum class Call { kExecDirect, kFetch, kGetData };

    // The nth call (1 = the next one) of that function fails with the state and message.
    void Fail(Call call, int nth, const std::string& state, const std::string& message) {
        // Replaces an arming that has not fired yet. The failed handle and the failure count stay,
        // so Failures() adds up over several armings.
        Injection& s = State();
        s.call = call;
        s.countdown = nth;
        s.state = state;
        s.message = message;
    }
    int Failures() const { return State().failures; }

private:
    struct Injection {
        Call call = Call::kExecDirect;
        // 0 means that nothing is armed.
        int countdown = 0;
        std::string state;
        std::string message;
        SQLHANDLE failed = SQL_NULL_HANDLE;
        int failures = 0;
    };
    // The replacement functions are static and receive no object, so they reach the state through
    // here.
    static Injection& State() {
        static Injection state;
        return state;
    }
    // A call of another kind or a spent countdown returns before the decrement. With nth = 2 the
    // first matching call brings the countdown to 1 and passes, the second brings it to 0 and
    // fails, and later ones pass again.
    static bool Due(Call call, SQLHANDLE handle) {
        Injection& s = State();
        if (s.call != call || s.countdown <= 0 || --s.countdown != 0)
            return false;
        s.failed = handle;
        ++s.failures;
        return true;
    }
    // Widens byte by byte, so the text should be ASCII. At most max - 1 characters are copied,
    // which leaves room for the terminator.
    static void Copy(const std::string& text, SQLWCHAR* out, size_t max) {
        size_t i = 0;
        for (; i + 1 < max && i < text.size(); ++i)
            out[i] = static_cast<SQLWCHAR>(static_cast<unsigned char>(text[i]));
        if (max)
            out[i] = 0;
    }

    static SQLRETURN ExecDirect(SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length) {
        return Due(Call::kExecDirect, stmt) ? SQL_ERROR : ado::RealOdbc().ExecDirect(stmt, text, length);
    }
    static SQLRETURN Fetch(SQLHSTMT stmt) {
        return Due(Call::kFetch, stmt) ? SQL_ERROR : ado::RealOdbc().Fetch(stmt);
    }
    static SQLRETURN GetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value, SQLLEN max,
                             SQLLEN* indicator) {
        return Due(Call::kGetData, stmt) ? SQL_ERROR
                                         : ado::RealOdbc().GetData(stmt, column, cType, value, max, indicator);
    }
    static SQLRETURN GetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLWCHAR* state,
                                SQLINTEGER* native, SQLWCHAR* message, SQLSMALLINT max, SQLSMALLINT* length) {
        Injection& s = State();
        // No failure is recorded as a null handle too, so a null argument must be ruled out before
        // the comparison.
        if (handle == SQL_NULL_HANDLE || handle != s.failed)
            return ado::RealOdbc().GetDiagRec(type, handle, record, state, native, message, max, length);
        // There is just one record; SQL_NO_DATA ends a caller's loop over them.
        if (record != 1)
            return SQL_NO_DATA;
        // Five characters of SQLSTATE and the terminator.
        Copy(s.state, state, 6);
        *native = 0;
        // The text is cut to the buffer, but the length reported below is that of the whole
        // message.
        Copy(s.message, message, static_cast<size_t>(max));
        *length = static_cast<SQLSMALLINT>(s.message.size());
        return SQL_SUCCESS;
    }
    // A later statement may be given the same handle value, so the mark goes with the handle;
    // otherwise the new statement would report the old fault.
    static SQLRETURN FreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
        if (handle == State().failed)
            State().failed = SQL_NULL_HANDLE;
        return ado::RealOdbc().FreeHandle(type, handle);
    }
};
