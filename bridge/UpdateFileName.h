#pragma once

#include "XDateTime.h"
#include "XFileSpec.h"
#include "XString.h"

// The names of update files, "Update " + a stamp "YYYYMMDDHHNNSS" + ".QMV".
// The host imports them in the order of their names, so a new file must sort
// after every one already in the folder: a run in the same second as the one
// before, or on the night the clock falls back, would otherwise take a name
// already taken or one that sorts before the files it follows.
namespace UpdateFileName {

constexpr char kPrefix[] = "Update ";
constexpr char kExtension[] = ".QMV";
constexpr char kStampPattern[] = "YYYYMMDDHHNNSS";
constexpr int kStampLength = 14;

XString For(const XString& stamp);
// The stamp of an update file's name (the extension in any case); empty for
// any other name.
XString StampOf(const char* name);
// The largest stamp of the update files in folder; empty when there is none.
XString LargestIn(const XFileSpec& folder);
// The stamp that comes next after stamp: one second later, or, for digits
// that are no date and time, the number one greater; empty when there is
// none in fourteen digits.
XString After(const XString& stamp);
// wanted, unless an update file of folder has a stamp as large or larger:
// then the next stamp after the largest.
XString Choose(const XFileSpec& folder, const XString& wanted);

}  // namespace UpdateFileName
