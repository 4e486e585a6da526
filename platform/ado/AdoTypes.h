#pragma once

#include <cstdint>

// Names and numbers of the ADO and OLE Automation interface the data layer was
// written against. The stand-in keeps the published values so the data layer's
// code (and its log texts, which print some of them) reads as it did on Windows.
namespace ado {

using HRESULT = std::int32_t;
using VARTYPE = std::uint16_t;

// OLE Automation variant types.
enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_ARRAY = 0x2000,
    VT_TYPEMASK = 0x0FFF,
};

enum CursorTypeEnum {
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
};

enum LockTypeEnum {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4,
};

enum CursorLocationEnum {
    adUseServer = 2,
    adUseClient = 3,
};

enum CommandTypeEnum {
    adCmdUnspecified = -1,
    adCmdText = 1,
};

enum ObjectStateEnum {
    adStateClosed = 0,
    adStateOpen = 1,
};

enum ConnectModeEnum {
    adModeUnknown = 0,
    adModeRead = 1,
    adModeWrite = 2,
    adModeReadWrite = 3,
    adModeShareDenyRead = 4,
    adModeShareDenyWrite = 8,
    adModeShareExclusive = 12,
    adModeShareDenyNone = 16,
};

// The two catalogue rowsets the data layer reads (Connection::OpenSchema).
enum SchemaEnum {
    adSchemaColumns = 4,
    adSchemaTables = 20,
};

// How Connection::OpenSchema hands the schema, table and column names to the
// driver: as names matched literally, or as the driver's search patterns
// ('%' any text, '_' any one character), to list every table with "%".
enum class SchemaNames {
    kLiteral,
    kPatterns,
};


enum DataTypeEnum {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adBoolean = 11,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

enum FieldAttributeEnum {
    adFldFixed = 0x10,
    adFldIsNullable = 0x20,
    adFldMayBeNull = 0x40,
    adFldLong = 0x80,
};

enum FieldStatusEnum {
    adFieldOK = 0,
    adFieldCantConvertValue = 2,
    adFieldIsNull = 3,
    adFieldTruncated = 4,
    adFieldSignMismatch = 5,
    adFieldDataOverflow = 6,
    adFieldUnavailable = 8,
};

// ADO's own error numbers (the low word of their HRESULTs, ErrorValueEnum).
enum ErrorValueEnum {
    adErrInvalidArgument = 3001,
    adErrNoCurrentRecord = 3021,
    adErrItemNotFound = 3265,
    adErrObjectClosed = 3704,
    adErrObjectOpen = 3705,
    adErrProviderNotFound = 3706,
    adErrInvalidConnection = 3709,
};

// The HRESULT of an ADO error: facility "control" (0x800A) and the number.
constexpr HRESULT AdoErrorHresult(int number) {
    return static_cast<HRESULT>(0x800A0000u | static_cast<std::uint32_t>(number));
}

// What a provider error (an ODBC diagnostic) is reported with.
constexpr HRESULT E_FAIL_HRESULT = static_cast<HRESULT>(0x80004005u);
// A value read from a field whose status is not OK.
constexpr HRESULT DB_E_ERRORSOCCURRED = static_cast<HRESULT>(0x80040E21u);
// A connection string that is not a list of key=value settings.
constexpr HRESULT DB_E_BADINITSTRING = static_cast<HRESULT>(0x80040E73u);

// Codes a failed query returns to the table frame when the connection must be
// renewed instead of ending the run: the lost connection and the connect
// time-out (the Oracle error numbers the frame was first written for).
constexpr int kRenewLostConnection = 1629;
constexpr int kRenewConnectTimeout = 12170;

}  // namespace ado
