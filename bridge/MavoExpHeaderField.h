#pragma once

#include "XString.h"

// One column name of a table's header block.
class MavoExpHeaderField {
public:
    explicit MavoExpHeaderField(const XString& name) : name_(name) {}
    virtual ~MavoExpHeaderField() = default;

    const XString& Name() const { return name_; }

private:
    XString name_;
};
