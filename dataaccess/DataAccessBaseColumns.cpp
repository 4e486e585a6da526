// The column formatters and the attendance read-back work on field values,
// which only the connection to a source database gives. Until that level
// exists they fail loudly instead of writing empty columns that would pass
// for data.
#include "DataAccessBase.h"

#include <string>

#include "DataAccessField.h"

namespace {

[[noreturn]] void NotAvailable(const char* operation)
{
    throw XException((std::string(operation) + " is not available: field values are not read yet").c_str());
}

}  // namespace

XString DataAccessBase::ColumnText()
{
    NotAvailable("DataAccessBase::ColumnText");
}

XString DataAccessBase::ColumnMultiLineText()
{
    NotAvailable("DataAccessBase::ColumnMultiLineText");
}

XString DataAccessBase::ColumnUpperText()
{
    NotAvailable("DataAccessBase::ColumnUpperText");
}

XString DataAccessBase::ColumnQuotedText()
{
    NotAvailable("DataAccessBase::ColumnQuotedText");
}

XString DataAccessBase::ColumnNoZero()
{
    NotAvailable("DataAccessBase::ColumnNoZero");
}

XString DataAccessBase::ColumnNoZero(const XString&)
{
    NotAvailable("DataAccessBase::ColumnNoZero");
}

XString DataAccessBase::ColumnBlankIfZero()
{
    NotAvailable("DataAccessBase::ColumnBlankIfZero");
}

XString DataAccessBase::ColumnNoNA()
{
    NotAvailable("DataAccessBase::ColumnNoNA");
}

XString DataAccessBase::ColumnPhoneNoNA()
{
    NotAvailable("DataAccessBase::ColumnPhoneNoNA");
}

XString DataAccessBase::ColumnMemo()
{
    NotAvailable("DataAccessBase::ColumnMemo");
}

XString DataAccessBase::ColumnSingleLine()
{
    NotAvailable("DataAccessBase::ColumnSingleLine");
}

XString DataAccessBase::ColumnSingleLine(const XString&)
{
    NotAvailable("DataAccessBase::ColumnSingleLine");
}

XString DataAccessBase::ColumnCurrency()
{
    NotAvailable("DataAccessBase::ColumnCurrency");
}

XString DataAccessBase::ColumnDate()
{
    NotAvailable("DataAccessBase::ColumnDate");
}

XString DataAccessBase::ColumnDateNoSentinel(DataAccessField*)
{
    NotAvailable("DataAccessBase::ColumnDateNoSentinel");
}

XString DataAccessBase::ColumnDateNoSentinel()
{
    NotAvailable("DataAccessBase::ColumnDateNoSentinel");
}

XString DataAccessBase::ColumnValidDate(DataAccessField*)
{
    NotAvailable("DataAccessBase::ColumnValidDate");
}

XString DataAccessBase::ColumnValidDate()
{
    NotAvailable("DataAccessBase::ColumnValidDate");
}

XString DataAccessBase::ColumnDateNoZero()
{
    NotAvailable("DataAccessBase::ColumnDateNoZero");
}

XString DataAccessBase::ColumnTime()
{
    NotAvailable("DataAccessBase::ColumnTime");
}

XString DataAccessBase::ColumnDateTime()
{
    NotAvailable("DataAccessBase::ColumnDateTime");
}

XString DataAccessBase::ColumnDateTimeAsDate()
{
    NotAvailable("DataAccessBase::ColumnDateTimeAsDate");
}

XString DataAccessBase::ColumnInt()
{
    NotAvailable("DataAccessBase::ColumnInt");
}

XString DataAccessBase::ColumnIntNoZero()
{
    NotAvailable("DataAccessBase::ColumnIntNoZero");
}

bool DataAccessBase::ColumnBool(DataAccessField*)
{
    NotAvailable("DataAccessBase::ColumnBool");
}

XString DataAccessBase::ColumnYesNo(bool)
{
    NotAvailable("DataAccessBase::ColumnYesNo");
}

XString DataAccessBase::ColumnYesNo()
{
    NotAvailable("DataAccessBase::ColumnYesNo");
}

XString DataAccessBase::ColumnNoYes()
{
    NotAvailable("DataAccessBase::ColumnNoYes");
}

XString DataAccessBase::ColumnNoYes(DataAccessField*)
{
    NotAvailable("DataAccessBase::ColumnNoYes");
}

XString DataAccessBase::ColumnYesBlank(bool)
{
    NotAvailable("DataAccessBase::ColumnYesBlank");
}

XString DataAccessBase::ColumnYesBlank()
{
    NotAvailable("DataAccessBase::ColumnYesBlank");
}

XString DataAccessBase::ColumnYesBlank(DataAccessField*)
{
    NotAvailable("DataAccessBase::ColumnYesBlank");
}

XString DataAccessBase::ColumnOneZero()
{
    NotAvailable("DataAccessBase::ColumnOneZero");
}

XString DataAccessBase::ColumnFlag()
{
    NotAvailable("DataAccessBase::ColumnFlag");
}

bool DataAccessBase::IsColumnTrue()
{
    NotAvailable("DataAccessBase::IsColumnTrue");
}

XString DataAccessBase::ColumnWholeNumber()
{
    NotAvailable("DataAccessBase::ColumnWholeNumber");
}

XString DataAccessBase::ColumnFloatText()
{
    NotAvailable("DataAccessBase::ColumnFloatText");
}

XString DataAccessBase::ColumnFloat(DataAccessField*)
{
    NotAvailable("DataAccessBase::ColumnFloat");
}

XString DataAccessBase::ColumnFloat()
{
    NotAvailable("DataAccessBase::ColumnFloat");
}

XString DataAccessBase::ColumnGroupType()
{
    NotAvailable("DataAccessBase::ColumnGroupType");
}

void DataAccessBase::CreateStudentAttendanceFromDB(bool)
{
    NotAvailable("DataAccessBase::CreateStudentAttendanceFromDB");
}

XString DataAccessBase::ColumnGsKey(const XString&)
{
    NotAvailable("DataAccessBase::ColumnGsKey");
}

XString DataAccessBase::ColumnGsKey()
{
    NotAvailable("DataAccessBase::ColumnGsKey");
}

XString DataAccessBase::IntTextNoZero(DataAccessField*)
{
    NotAvailable("DataAccessBase::IntTextNoZero");
}
