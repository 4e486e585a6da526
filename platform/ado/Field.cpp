#include "Field.h"

#include "ComError.h"
#include "Connection.h"
#include "Recordset.h"

namespace ado {

namespace {

constexpr const char* kSource = "ADODB.Field";
constexpr const char* kStatusError =
    "Multiple-step OLE DB operation generated errors. Check each OLE DB status value, if available. No work was done.";

}  // namespace

const std::u16string& Field::Name() const { return owner_->reader_.Columns()[static_cast<size_t>(index_)].name; }

DataTypeEnum Field::Type() const { return owner_->reader_.Columns()[static_cast<size_t>(index_)].adoType; }

long Field::DefinedSize() const {
    return static_cast<long>(owner_->reader_.Columns()[static_cast<size_t>(index_)].size);
}

long Field::Attributes() const { return owner_->reader_.Columns()[static_cast<size_t>(index_)].attributes; }

long Field::ActualSize() const {
    const char* row = owner_->CurrentRow();
    return RowReader::ActualSize(owner_->reader_.Columns()[static_cast<size_t>(index_)], row, index_);
}

int Field::Status() const { return RowReader::Status(owner_->CurrentRow(), index_); }

Variant Field::Value() const {
    const char* row = owner_->CurrentRow();
    int status = RowReader::Status(row, index_);
    if (status != adFieldOK && status != adFieldIsNull) {
        ComError error(DB_E_ERRORSOCCURRED, XString(kSource), XString(kStatusError),
                       {Error(DB_E_ERRORSOCCURRED, XString(), 0, XString(kSource), XString(kStatusError))});
        if (owner_->connection_)
            owner_->connection_->GetErrors().Assign(error.Errors());
        throw error;
    }
    return RowReader::Value(owner_->reader_.Columns()[static_cast<size_t>(index_)], row, index_);
}

Variant Field::GetChunk(long length) const {
    Variant value = Value();
    if (chunkRow_ != owner_->RowSerial()) {
        chunkRow_ = owner_->RowSerial();
        chunkOffset_ = 0;
    }
    if (length < 0)
        ComError::ThrowAdo(adErrInvalidArgument, kSource);
    if (value.Type() == VT_BSTR) {
        std::u16string_view text = value.TextValue();
        size_t start = std::min(static_cast<size_t>(chunkOffset_), text.size());
        size_t count = std::min(static_cast<size_t>(length), text.size() - start);
        chunkOffset_ = static_cast<long>(start + count);
        return Variant::Text(text.data() + start, static_cast<int>(count));
    }
    if (value.Type() == (VT_ARRAY | VT_UI1)) {
        size_t total = static_cast<size_t>(value.ByteCount());
        size_t start = std::min(static_cast<size_t>(chunkOffset_), total);
        size_t count = std::min(static_cast<size_t>(length), total - start);
        chunkOffset_ = static_cast<long>(start + count);
        return Variant::Bytes(value.ByteData() + start, static_cast<int>(count));
    }
    return value;
}

}  // namespace ado
