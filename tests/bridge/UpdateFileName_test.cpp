// The names of update files: a new file's stamp sorts after the stamp of
// every update file already in the folder, whatever the clock says.

#include "UpdateFileName.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

#include "FileBytes.h"

namespace {

// A stamp is given back for "Update " in exactly this case, fourteen digits and the QMV extension
// in either case. Other names, such as one with thirteen digits or with .tmp at the end, give an
// empty stamp.
TEST(UpdateFileName, TheStampOfAnUpdateFilesName)
{
    const struct {
        const char* name;
        const char* stamp;
    } cases[] = {
        {"Update 20251102013000.QMV", "20251102013000"},
        {"Update 20251102013000.qmv", "20251102013000"},
        {"Update 20251102013000.QMV.tmp", ""},
        {"update 20251102013000.QMV", ""},
        {"Update 2025110201300.QMV", ""},
        {"Update 2025110201300x.QMV", ""},
        {"Vesk.QMX", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(UpdateFileName::StampOf(c.name).Buffer(), c.stamp) << c.name;
}

TEST(UpdateFileName, TheNextStampIsOneSecondLaterOrTheNextNumber)
{
    // A valid date and time moves on by one second with all carries, also into 29 February of a
    // leap year. Other digits are counted up as a plain number, and all nines give an empty string
    // because the next number would need a fifteenth digit.
    const struct {
        const char* stamp;
        const char* next;
    } cases[] = {
        {"20251102013000", "20251102013001"},
        {"20251102013059", "20251102013100"},
        {"20251231235959", "20260101000000"},
        {"20240228235959", "20240229000000"},
        // Digits that are no date and time still get a greater number.
        {"20251399999999", "20251400000000"},
        {"99999999999999", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(UpdateFileName::After(c.stamp).Buffer(), c.next) << c.stamp;
}

// The wanted stamp is kept when it is greater than all stamps in the folder; otherwise the
// greatest one is moved on by a second. With 20251102014500 present and 20251102013000 wanted, the
// choice is 20251102014501.
TEST(UpdateFileName, ANewStampSortsAfterEveryUpdateFileInTheFolder)
{
    const struct {
        const char* what;
        std::vector<std::string> files;
        const char* wanted;
        const char* chosen;
    } cases[] = {
        {"an empty folder", {}, "20260310090000", "20260310090000"},
        {"a later clock", {"Update 20260310085959.QMV"}, "20260310090000", "20260310090000"},
        {"a run in the same second", {"Update 20260310090000.QMV"}, "20260310090000", "20260310090001"},
        {"the clock fallen back an hour",
         {"Update 20251102013000.QMV", "Update 20251102014500.QMV"},
         "20251102013000",
         "20251102014501"},
        {"the largest of several, in any case", {"Update 20260101000000.qmv", "Update 20250101000000.QMV"},
         "20251231000000", "20260101000001"},
        {"names that are no update files count for nothing",
         {"Update 20270101000000.QMV.tmp", "Update 2027.QMV", "Vesk.QMX"},
         "20260310090000",
         "20260310090000"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so files of earlier cases cannot raise the stamp.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string folder = dir.path().toStdString() + "/";
        // The files are left empty, as the stamps come from their names.
        for (const std::string& name : c.files)
            WriteBytes(folder + name, "");
        EXPECT_STREQ(UpdateFileName::Choose(XFileSpec(folder.c_str()), c.wanted).Buffer(), c.chosen) << c.what;
    }
}

}  // namespace
