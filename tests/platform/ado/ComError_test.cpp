/*
 * Checks how a ComError is classified and described. RenewCode sorts driver errors into lost
 * connections, connect timeouts and everything else, which gives 0, working from the SQLSTATE and
 * message of the errors carried. ThrowAdo builds an error from an ADO number, with matching text
 * and HRESULT.
 */
#include "ComError.h"

#include <gtest/gtest.h>

#include "Utf.h"

using ado::ComError;
using ado::Error;

namespace {

// The same text serves as description and as the single driver error, and the native code is 0. A
// case can therefore be told apart only by its SQLSTATE or its message.
ComError ErrorWith(const char* state, const char* message) {
    const std::u16string text = ado::Utf::ToUtf16(message);
    return ComError(ado::E_FAIL_HRESULT, u"ODBC", text,
                    {Error(ado::E_FAIL_HRESULT, ado::Utf::ToUtf16(state), 0, u"ODBC", text)});
}

TEST(ComErrorTest, RenewCodeForLostConnectionsAndConnectTimeouts) {
    // HY000 is the general state, so the ORA number in the message has to decide: 03113 means a
    // lost connection, 00942 does not. HYT01 and HYT00 differ by one digit, yet only the connect
    // timeout gives a renew code.
    struct Case {
        const char* state;
        const char* message;
        int code;
    } cases[] = {
        {"HY000", "ORA-03113: end-of-file on communication channel", ado::kRenewLostConnection},
        {"HY000", "ORA-03135: connection lost contact", ado::kRenewLostConnection},
        {"HY000", "ORA-12170: TNS:Connect timeout occurred", ado::kRenewConnectTimeout},
        {"08S01", "Communication link failure", ado::kRenewLostConnection},
        {"08003", "Connection not open", ado::kRenewLostConnection},
        {"57P01", "terminating connection due to administrator command", ado::kRenewLostConnection},
        {"57P02", "crash shutdown", ado::kRenewLostConnection},
        {"57P03", "cannot connect now", ado::kRenewLostConnection},
        {"HYT01", "Connection timeout expired", ado::kRenewConnectTimeout},
        // A query that ran too long, or failed, ends the run.
        {"HYT00", "Query timeout expired", 0},
        {"42S02", "no such table: x", 0},
        {"HY000", "ORA-00942: table or view does not exist", 0},
        {"57014", "canceling statement due to user request", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorWith(c.state, c.message).RenewCode(), c.code) << c.state << " " << c.message;
}

TEST(ComErrorTest, AdoErrorsCarryTheirNumberAndText) {
    try {
        ComError::ThrowAdo(ado::adErrObjectClosed, "ADODB.Recordset");
    } catch (const ComError& e) {
        // The cast compares the bit pattern, since a failing HRESULT is negative when read as a
        // signed number. ADO numbers sit in the low half: 3704 is 0xE78, giving 0x800A0E78.
        EXPECT_EQ(static_cast<unsigned>(e.Hresult()), 0x800A0E78u);
        EXPECT_EQ(e.Description(), u"Operation is not allowed when the object is closed.");
        EXPECT_STREQ(e.what(), "Operation is not allowed when the object is closed.");
        EXPECT_EQ(e.Source(), u"ADODB.Recordset");
        EXPECT_EQ(e.ErrorMessage(), u"Unknown error 0x800A0E78");
        EXPECT_EQ(e.RenewCode(), 0);
    }
    EXPECT_EQ(ErrorWith("HY000", "x").ErrorMessage(), u"Unspecified error");
}

}  // namespace
