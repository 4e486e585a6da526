/*
 * Reads one column of a recordset's current row. A Field stores no value: each call asks the owner
 * for the column description or the current cell, so results change as the recordset moves, and
 * the owner has to outlive the Field. RowReader turns a cell into a Variant. GetChunk alone keeps
 * state, its position within the current row's value.
 */
#include "Field.h"

#include "ComError.h"
#include "Connection.h"
#include "Recordset.h"
#include "Utf.h"

namespace ado {

namespace {

constexpr const char* kSource = "ADODB.Field";
constexpr char16_t kWideSource[] = u"ADODB.Field";
constexpr char16_t kStatusError[] =
    u"Multiple-step OLE DB operation generated errors. Check each OLE DB status value, if available. No work was "
    u"done.";

}  // namespace

const std::u16string& Field::Name() const { return owner_->Column(index_).name; }

DataTypeEnum Field::Type() const { return owner_->Column(index_).adoType; }

long Field::DefinedSize() const { return static_cast<long>(owner_->Column(index_).size); }

long Field::Attributes() const { return owner_->Column(index_).attributes; }

long Field::ActualSize() const { return RowReader::ActualSize(owner_->Column(index_), owner_->CurrentCell(index_)); }

int Field::Status() const { return owner_->CurrentCell(index_).status; }

Variant Field::Value() const {
    const RowReader::Cell& cell = owner_->CurrentCell(index_);
    if (cell.status != adFieldOK && cell.status != adFieldIsNull) {
        ComError error(DB_E_ERRORSOCCURRED, kWideSource, kStatusError,
                       {Error(DB_E_ERRORSOCCURRED, u"", 0, kWideSource, kStatusError)});
        // The recordset may have no connection; the error is then just thrown, with nowhere to
        // record it.
        if (owner_->connection_)
            owner_->connection_->GetErrors().Assign(error.Errors());
        throw error;
    }
    return RowReader::Value(owner_->Column(index_), cell);
}

// For an error status value is left as the caller passed it, so the returned status must be
// checked before value is used.
int Field::StatusAndValue(Variant& value) const {
    const RowReader::Cell& cell = owner_->CurrentCell(index_);
    if (cell.status == adFieldOK || cell.status == adFieldIsNull)
        value = RowReader::Value(owner_->Column(index_), cell);
    return cell.status;
}

Variant Field::GetChunk(long length) const {
    // Fetched first, so an error status throws before the chunk position is touched.
    Variant value = Value();
    // A new row serial means another row, so reading starts again at the beginning.
    if (chunkRow_ != owner_->RowSerial()) {
        chunkRow_ = owner_->RowSerial();
        chunkOffset_ = 0;
    }
    if (length < 0)
        ComError::ThrowAdo(adErrInvalidArgument, kSource);
    if (value.Type() == VT_BSTR) {
        // Counted in UTF-16 code units, as ADO counts characters; a part
        // holds the UTF-8 of those units.
        const std::u16string text = value.TextValue();
        // Both minimums keep the part inside the text. Ten units read with length 4 give 4, 4 and
        // 2, and after that empty text, which marks the end.
        size_t start = std::min(static_cast<size_t>(chunkOffset_), text.size());
        size_t count = std::min(static_cast<size_t>(length), text.size() - start);
        chunkOffset_ = static_cast<long>(start + count);
        // Kept in a member because Variant::Text is handed a pointer; a local string would be gone
        // on return.
        chunk_ = Utf::ToUtf8(std::u16string_view(text).substr(start, count));
        return Variant::Text(chunk_.data(), static_cast<int>(chunk_.size()));
    }
    if (value.Type() == (VT_ARRAY | VT_UI1)) {
        size_t total = static_cast<size_t>(value.ByteCount());
        size_t start = std::min(static_cast<size_t>(chunkOffset_), total);
        size_t count = std::min(static_cast<size_t>(length), total - start);
        chunkOffset_ = static_cast<long>(start + count);
        return Variant::Bytes(value.ByteData() + start, static_cast<int>(count));
    }
    // Null and the other types have no parts: each call returns the whole value and the position
    // stays put.
    return value;
}

}  // namespace ado
