/*
 * Checks how MavoExpCustomFieldList collects custom fields and header columns and writes them to a
 * configuration file. AddField stores a field, AddHeaderField a column, and AddFieldWithHeader
 * does both; WriteConfigFile then writes instructions, field lines and a header block. The file
 * name picks the variant: .txt gets the list text, .qmx a worked example built from one of the
 * fields. If the file exists, the lines the school turned on are read first and carried over.
 * Expected files are compared byte by byte, line ends included.
 */
#include "MavoExpCustomFieldList.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "CustomFieldText.h"
#include "FileBytes.h"
#include "TempFolder.h"
#include "XException.h"
#include "XFile.h"

namespace fs = std::filesystem;

namespace {

const std::string kRule = std::string(96, '/') + "\r\n";

// Both variants write this after the rule line and the title line; their instructions differ only
// from here on.
const std::string kCommonHead =
    "//\r\n"
    "// Instructions:\r\n"
    "//\r\n"
    "// To include a user-defined field in the export:\r\n";


// The engine's student list, with one field commented (flag 1), one not, and
// one without a directive that the configuration file leaves out.
void FillStudentList(MavoExpCustomFieldList& list)
{
    // The arguments of AddFieldWithHeader are column, field name, title, directive, format and
    // flag. StuID is a column only, so it appears in the header block but gets no field line.
    list.AddHeaderField("StuID");
    list.AddFieldWithHeader("Locker", "Locker", "Locker No", "#customschoolfield", "", 1);
    list.AddFieldWithHeader("Bus", "Bus", "Bus \"Route\"", "#custombasicfield", "", 0);
    list.AddFieldWithHeader("Internal", "Internal", "Internal", "", "", 1);
}

}  // namespace

TEST(MavoExpCustomFieldList, KeepsItsSettings)
{
    MavoExpCustomFieldList list("StudentCustomConfig.txt", "Student User-Defined Fields", "StudentCustom.qtb",
                                true);
    EXPECT_EQ(list.ConfigFileName(), "StudentCustomConfig.txt");
    EXPECT_EQ(list.Title(), "Student User-Defined Fields");
    EXPECT_EQ(list.DataFileName(), "StudentCustom.qtb");
    EXPECT_TRUE(list.FieldFlag());
    EXPECT_EQ(list.Header().SafeInclude(), 0);
    EXPECT_EQ(list.GrowStep(), MavoExpCustomFieldList::kGrowStep);
    EXPECT_FALSE(list.IsSorted());
}

TEST(MavoExpCustomFieldList, DuplicateNameKeepsFirstFieldButAddsColumn)
{
    // The second call is refused as a field because the name Phone2 is taken, yet its column
    // Phone2b is still added. The header therefore has two columns, Phone2 and Phone2b, while the
    // two fields are Phone2 and phone2, the latter added without a column.
    MavoExpCustomFieldList list("c.txt", "T", "d.qtb", true);
    MavoExpCustomField* first = list.AddFieldWithHeader("Phone2", "Phone2", "Cell Phone", "#customcomfield", "", 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(list.AddFieldWithHeader("Phone2b", "Phone2", "Other", "#custombasicfield", "", 0), nullptr);
    EXPECT_EQ(list.AddField("Phone2", "Again", "", "", 0), nullptr);
    // Names compare by bytes: another case is another name.
    EXPECT_NE(list.AddField("phone2", "Lower", "", "", 0), nullptr);

    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Field(0), first);
    EXPECT_EQ(list.Field(0)->Title(), "Cell Phone");
    EXPECT_EQ(list.Field(1)->Name(), "phone2");
    ASSERT_EQ(list.Header().FieldCount(), 2);
    EXPECT_EQ(list.Header().Field(1)->Name(), "Phone2b");
}

TEST(MavoExpCustomFieldList, ClearDropsFieldsAndNamesButKeepsColumns)
{
    MavoExpCustomFieldList list("c.txt", "T", "d.qtb", true);
    list.AddFieldWithHeader("Col", "A", "A", "#customcomfield", "", 1);
    list.AddField("B", "B", "", "", 1);
    // Names are forgotten together with the fields, so A can be added again afterwards; if they
    // stayed, that call would return null. The column Col survives.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Header().FieldCount(), 1);
    EXPECT_NE(list.AddField("A", "A again", "", "", 1), nullptr);
}

TEST(MavoExpCustomFieldList, WriteFieldsWritesEveryFieldUncommented)
{
    MavoExpCustomFieldList list("c.txt", "T", "d.qtb", true);
    // Flag 1 would put "//" before this line in a configuration file, but WriteFields ignores it.
    // It also drops quotation marks inside a title, since they would end the quoted value early. A
    // field without a directive is written too, its line starting with the blank that follows the
    // empty directive.
    list.AddField("Phone2", "Cell \"Phone\"", "#customcomfield", "", 1);
    list.AddField("Hidden", "Hidden", "", "F", 0);
    EXPECT_EQ(BytesWrittenBy([&](XFile& f) { list.WriteFields(f); }),
              "#customcomfield \"Phone2\" \"Cell Phone\" \"\"\r\n"
              " \"Hidden\" \"Hidden\" \"F\"\r\n");
}

TEST(MavoExpCustomFieldList, IncludeLinesOnlyWithFields)
{
    MavoExpCustomFieldList list("StudentCustomConfig.txt", "Student User-Defined Fields", "StudentCustom.qtb",
                                true);
    // A column alone is not enough for the include lines. A field is needed, though it may lack a
    // directive, as Locker does below.
    list.AddHeaderField("StuID");
    EXPECT_EQ(BytesWrittenBy([&](XFile& f) { list.WriteInclude(f); }), "");
    list.AddField("Locker", "Locker", "", "", 1);
    EXPECT_EQ(BytesWrittenBy([&](XFile& f) { list.WriteInclude(f); }),
              "// Student User-Defined Fields\r\n#include \"StudentCustomConfig.txt\"\r\n\r\n");
}

TEST(MavoExpCustomFieldList, IncludeLinesLoseTabCrAndLf)
{
    // If the line break stayed, the rest of the title would stand as an #include line of its own.
    // Each of the three characters becomes one blank, so CR LF leaves two.
    MavoExpCustomFieldList list("Custom\tConfig.txt", "Student\r\n#include x", "d.qtb", true);
    list.AddField("A", "A", "", "", 1);
    EXPECT_EQ(BytesWrittenBy([&](XFile& f) { list.WriteInclude(f); }),
              "// Student  #include x\r\n#include \"Custom Config.txt\"\r\n\r\n");
}

TEST(MavoExpCustomFieldList, ListVariantForTxtFile)
{
    TempFolder temp;
    const std::string path = temp / "StudentCustomConfig.txt";
    MavoExpCustomFieldList list("StudentCustomConfig.txt", "Student User-Defined Fields", "StudentCustom.qtb",
                                true);
    FillStudentList(list);
    list.WriteConfigFile(XFileSpec(path.c_str()));

    // Flag 1 puts "//" before the Locker line, while Bus with flag 0 is active. Internal has no
    // directive and so no field line, but its column still stands in the header block, which has
    // to name the columns of the data file.
    const std::string expected = kRule + "// Student User-Defined Fields\r\n" + kCommonHead + kCustomFieldListInstructions +
                                 "//#customschoolfield \"Locker\" \"Locker No\" \"\"\r\n"
                                 "#custombasicfield \"Bus\" \"Bus Route\" \"\"\r\n"
                                 "// Student User-Defined Fields\r\n"
                                 "StuID\tLocker\tBus\tInternal\r\n"
                                 "#include \"StudentCustom.qtb\"\r\n"
                                 "*\r\n\r\n";
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST(MavoExpCustomFieldList, ListVariantFourthInstructionEndsInLetterRAndBareLf)
{
    TempFolder temp;
    const std::string path = temp / "c.txt";
    MavoExpCustomFieldList list("c.txt", "T", "d.qtb", true);
    list.WriteConfigFile(XFileSpec(path.c_str()));
    const std::string bytes = ReadBytes(path);
    const std::string line4End = "as below:r\n//\t\t#custombasicfield";
    EXPECT_NE(bytes.find(line4End), std::string::npos);
    // The only LF of the file without a CR before it.
    int bareLf = 0;
    // A true comparison adds 1. The test for i == 0 comes first, so the byte before the start is
    // never read.
    for (size_t i = 0; i < bytes.size(); ++i)
        bareLf += bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
    EXPECT_EQ(bareLf, 1);
    // Without a field with a directive, and without columns, the list variant
    // is the instructions alone.
    EXPECT_EQ(bytes, kRule + "// T\r\n" + kCommonHead + kCustomFieldListInstructions);
}

TEST(MavoExpCustomFieldList, ExampleVariantForQmxFile)
{
    TempFolder temp;
    const std::string path = temp / "ContactExample.qmx";
    MavoExpCustomFieldList list("ContactExample.qmx", "Contact Fields", "Contact.qtb", true);
    // The header ends up as ConKey and HealthNo: Phone2 and Hidden are added without a column.
    // Hidden comes last but has no directive, so HealthNo is the field used in the example.
    list.AddHeaderField("ConKey");
    list.AddField("Phone2", "Cell Phone", "#customcomfield", "", 1);
    list.AddFieldWithHeader("HealthNo", "HealthNo", "Health \"Card\"", "#custommedfield", "", 1);
    list.AddField("Hidden", "Hidden", "", "", 0);
    list.WriteConfigFile(XFileSpec(path.c_str()));

    // The example is the last field with a directive; its values keep their
    // quotation marks in the instructions, its field line loses them.
    const std::string expected =
        kRule + "// Contact Fields\r\n" + kCommonHead +
        "//\t1. Find the line representing the field you wish to define from the list below.  \r\n"
        "//       Consult your user guide for information on available fields.\r\n"
        "//\t2. Remove the \"//\" from the start of the line you wish to include.  This lets Tavriel\r\n"
        "//\t\t\"see\" the field during import.\r\n"
        "//\t3. Change the second quoted field on the line to the title you wish the field to appear\r\n"
        "//       beside in Quorvandel.  For example, to include Health \"Card\" as Health #, change the\r\n"
        "//       first field from: \r\n"
        "//\r\n"
        "//           //#custommedfield \"HealthNo\" \"Health \"Card\"\"\r\n"
        "//\r\n"
        "//       to\r\n"
        "//\r\n"
        "//           #custommedfield \"HealthNo\" \"Health #\"\r\n"
        "//\r\n"
        "//  IMPORTANT: The titles you choose for custom fields must be unique or else the data will not\r\n"
        "//             import correctly.\r\n"
        "//\r\n"
        "\r\n"
        "//#customcomfield \"Phone2\" \"Cell Phone\" \"\"\r\n"
        "//#custommedfield \"HealthNo\" \"Health Card\" \"\"\r\n"
        "\r\n"
        "// Contact Fields\r\n"
        "ConKey\tHealthNo\r\n"
        "#include \"Contact.qtb\"\r\n"
        "*\r\n\r\n";
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST(MavoExpCustomFieldList, ExampleLinesLoseTabCrAndLf)
{
    TempFolder temp;
    const std::string path = temp / "e.qmx";
    MavoExpCustomFieldList list("e.qmx", "T", "d.qtb", true);
    // Flag 0 leaves the field line active, which is why it is searched for without "//". The name
    // and title have to be cleaned in three places: the sentence of the instructions, the example
    // line and the field line.
    list.AddField("N\tX", "Title\r\n#include x", "#customcomfield", "", 0);
    list.WriteConfigFile(XFileSpec(path.c_str()));
    const std::string bytes = ReadBytes(path);
    EXPECT_NE(bytes.find("to include Title  #include x as Health #"), std::string::npos);
    EXPECT_NE(bytes.find("//           //#customcomfield \"N X\" \"Title  #include x\"\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\n#customcomfield \"N X\" \"Title  #include x\" \"\"\r\n"), std::string::npos);
    // A line that starts with the title's #include would be read as a directive of its own.
    EXPECT_EQ(bytes.find("\r\n#include x"), std::string::npos);
}

TEST(MavoExpCustomFieldList, ExampleVariantWithoutDirectiveWritesNoFile)
{
    TempFolder temp;
    const std::string path = temp / "e.qmx";
    MavoExpCustomFieldList list("e.qmx", "T", "d.qtb", true);
    // The field and its column are there, but without a directive no field can serve as the
    // example, so the .qmx variant has nothing to write.
    list.AddFieldWithHeader("Col", "A", "A", "", "", 1);
    list.WriteConfigFile(XFileSpec(path.c_str()));
    EXPECT_FALSE(fs::exists(path));
}

// A run that wrote no data file of the list (its step filtered out, its table
// missing) has no column in the header and knows nothing of the fields: the
// file the school may have edited stays as it is.
TEST(MavoExpCustomFieldList, ExistingFileStaysWhenTheListHasNoColumn)
{
    TempFolder temp;
    for (const char* name : {"c.txt", "c.qmx"}) {
        const std::string path = temp / name;
        WriteBytes(path, "#customcomfield \"A\" \"Mine\" \"\"\n");
        MavoExpCustomFieldList list(name, "T", "d.qtb", true);
        // AddField adds no column, so the header stays empty although the list holds a field with
        // a directive. The column is what decides, not the field.
        list.AddField("A", "A", "#customcomfield", "", 1);
        list.WriteConfigFile(XFileSpec(path.c_str()));
        EXPECT_EQ(ReadBytes(path), "#customcomfield \"A\" \"Mine\" \"\"\n") << name;
    }
}

// The file is written anew as a first run writes it for the fields of this
// run, the header block naming this run's columns; a line the school turned
// on replaces its field's own line, as the school wrote it, and goes with the
// field. What the school left commented out, or wrote elsewhere, is not kept.
TEST(MavoExpCustomFieldList, ExistingFileIsWrittenAnewWithTheLinesTheSchoolTurnedOn)
{
    TempFolder temp;
    for (const char* name : {"c.txt", "c.qmx"}) {
        SCOPED_TRACE(name);
        const std::string path = temp / name;
        // Locker is turned on and matched by name, so its line wins although its directive differs
        // from the list's. Bus is still commented out and falls back to the list's line. Gone is
        // turned on but is no field of this run, so it disappears together with the note and the
        // old column line.
        WriteBytes(path,
                   "// the school's own note\r\n"
                   "#customhiddenfield \"Locker\" \"My Locker\" \"noformat\"\r\n"
                   "//#custombasicfield \"Bus\" \"Our Bus\" \"\"\r\n"
                   "  #customcomfield\t\"Gone\" \"Gone\" \"\"\n"
                   "StuID\tLocker\tBus\tGone\r\n");
        MavoExpCustomFieldList list(name, "T", "d.qtb", true);
        list.AddHeaderField("StuID");
        list.AddFieldWithHeader("Locker", "Locker", "Locker No", "#customschoolfield", "", 1);
        list.AddFieldWithHeader("Bus", "Bus", "Bus Route", "#custombasicfield", "", 1);
        list.AddFieldWithHeader("New", "New", "New One", "#custombasicfield", "", 1);
        list.WriteConfigFile(XFileSpec(path.c_str()));

        // No file exists under this name, so the same list writes its plain first-run text, which
        // serves as the reference. This also shows that the lines read from the first file do not
        // stay in the list: Locker's own line must be found in it.
        const std::string fresh = temp / (std::string("fresh-") + name);
        list.WriteConfigFile(XFileSpec(fresh.c_str()));
        std::string expected = ReadBytes(fresh);
        const std::string own = "//#customschoolfield \"Locker\" \"Locker No\" \"\"\r\n";
        // Searches from the end because the field lines stand below the instructions, which may
        // quote a field line themselves.
        const std::size_t at = expected.rfind(own);
        ASSERT_NE(at, std::string::npos);
        expected.replace(at, own.size(), "#customhiddenfield \"Locker\" \"My Locker\" \"noformat\"\r\n");
        EXPECT_EQ(ReadBytes(path), expected);
        EXPECT_NE(expected.find("StuID\tLocker\tBus\tNew\r\n#include \"d.qtb\"\r\n"), std::string::npos);
    }
}

TEST(MavoExpCustomFieldList, SchoolLinesAreTheDirectiveLinesTurnedOn)
{
    TempFolder temp;
    const std::string path = temp / "c.txt";
    WriteBytes(path,
               "#customcomfield \"A\" \"Title\" \"\"\r\n"
               "\t #customgradefield  \"B\" \"x\"\r\n"
               "#customcomfield \"A\" \"Second\" \"\"\r\n"
               "//#customcomfield \"C\" \"T\" \"\"\r\n"
               "// #customcomfield \"D\" \"T\" \"\"\r\n"
               "//           #custommedfield \"E\" \"Health #\"\r\n"
               "#include \"F.qtb\"\r\n"
               "#customcomfieldX \"G\" \"T\" \"\"\r\n"
               "#customcomfield H \"T\"\r\n"
               "#customcomfield \"I\r\n"
               "#customcomfield\r\n"
               "#customhiddenfield \"\" \"empty name\" \"\"\r\n"
               "#custommedfield \"J\" \"last, no line end\"");
    const MavoExpCustomFieldList::SchoolLines expected = {
        {"A", "#customcomfield \"A\" \"Title\" \"\""},
        {"B", "\t #customgradefield  \"B\" \"x\""},
        {"", "#customhiddenfield \"\" \"empty name\" \"\""},
        {"J", "#custommedfield \"J\" \"last, no line end\""},
    };
    EXPECT_EQ(MavoExpCustomFieldList::ReadSchoolLines(XFileSpec(path.c_str())), expected);
}

TEST(MavoExpCustomFieldList, UncreatableFileThrows)
{
    TempFolder temp;
    // A regular file stands where the path needs a folder, so the configuration file cannot be
    // opened.
    const std::string blocker = temp / "blocker";
    WriteBytes(blocker, "x");
    MavoExpCustomFieldList list("c.txt", "T", "d.qtb", true);
    EXPECT_THROW(list.WriteConfigFile(XFileSpec((blocker + "/c.txt").c_str())), XException);
}

// A file cut short would lose the school's lines and stand as its file; a
// failed write leaves no file, so the next run writes it whole.
TEST(MavoExpCustomFieldList, FailedWriteLeavesNoFile)
{
    TempFolder temp;
    const std::string path = temp / "c.txt";
    MavoExpCustomFieldList list("c.txt", "T", "d.qtb", true);

    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the size limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error that the list can turn into an exception.
    auto* savedHandler = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit is copied from saved, so the process may
    // raise the soft one again afterwards.
    rlimit small = saved;
    // The rule line alone takes 98 bytes and the instructions go far beyond the rest, so the file
    // opens normally and the failure comes in the middle of writing.
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept in a variable and checked only after the limit and the signal handler are
    // back, so that reporting a failure is not itself cut off by the limit.
    bool threw = false;
    try {
        list.WriteConfigFile(XFileSpec(path.c_str()));
    } catch (const XException&) {
        threw = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedHandler);

    EXPECT_TRUE(threw);
    // The part written before the limit must be gone too. Left in place, it would count as an
    // existing file on the next run.
    EXPECT_FALSE(fs::exists(path));
}
