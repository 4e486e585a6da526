#pragma once

#include "AdoTypes.h"
#include "Variant.h"

#include <string>

namespace ado {

class Recordset;

// One column of an open recordset; its value is that of the current row.
// Owned by the recordset's Fields collection.
class Field {
public:
    Field(Recordset* owner, int index) : owner_(owner), index_(index) {}

    const std::u16string& Name() const;
    DataTypeEnum Type() const;
    long DefinedSize() const;
    long Attributes() const;

    // Throws ComError (adErrNoCurrentRecord at BOF/EOF, adErrObjectClosed).
    long ActualSize() const;
    int Status() const;
    // Throws ComError (DB_E_ERRORSOCCURRED) when the status of the value is an
    // error (adFieldCantConvertValue, adFieldDataOverflow).
    Variant Value() const;
    // Beyond ADO, for reading a row cell by cell: the status, and for
    // adFieldOK and adFieldIsNull the value too, in one look at the row and
    // without throwing for an error status. Throws ComError as Status does.
    int StatusAndValue(Variant& value) const;
    // Text or bytes of a long value, in parts: each call continues where the
    // previous one on the same row ended. A text part stays valid until the
    // next call.
    Variant GetChunk(long length) const;

private:
    Recordset* owner_;
    int index_;
    mutable long chunkRow_ = -1;
    mutable long chunkOffset_ = 0;
    mutable std::string chunk_;
};

}  // namespace ado
