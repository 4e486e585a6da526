/*
 * Pins down the exact bytes the table writer produces. A test describes a table with BeginTable
 * and AddColumn, and WriteTable then walks the fixture's rows, asks the filter about each one and
 * turns the columns into a line. By default the lines go to the table's own data file; between
 * BeginUpdateFile and EndUpdateFile they go into a section of one update file, with title and
 * header names. Failures, log lines and the returned row count are checked as well.
 */
#include "QMXWriterFixture.h"

#include "ImportFileNames.h"

namespace {

using fixture::WriterTest;

// Made of the fixed clock's time, 2024-03-15 09:05:07, so it changes with the moment set in SetUp.
constexpr char kUpdateFile[] = "Update 20240315090507.QMV";
constexpr char kUpdateSectionsStart[] = "// Import Files and Headers\r\n//\r\n\r\n";

class TableWriterTest : public WriterTest
{
protected:
    // Begins a table with the given columns (their header names are A, B, ...).
    void Begin(const std::vector<QMXWriter::ValueGetter>& getters, const char* title = "Students",
               const char* file = ImportFileNames::Students)
    {
        // ResetTable comes after BeginTable and drops the columns of an earlier table, so a test
        // can call Begin repeatedly.
        writer.BeginTable(title, file, false);
        writer.ResetTable();
        char name[2] = "A";
        for (QMXWriter::ValueGetter getter : getters) {
            writer.AddColumn(nullptr, XString(), getter, 0);
            writer.AddHeaderField(name, nullptr, nullptr, nullptr, nullptr);
            // Turns A into B for the next column; only the update file shows these names.
            ++name[0];
        }
    }

    // The sections of the update file after its head, up to the timing block.
    std::string UpdateSections()
    {
        const std::string text = File(kUpdateFile);
        const std::size_t start = text.find(kUpdateSectionsStart);
        const std::size_t end = text.find("//  Timing ");
        EXPECT_NE(start, std::string::npos);
        // sizeof counts the terminating zero of the marker, hence the 1 taken off in both places.
        return text.substr(start + sizeof kUpdateSectionsStart - 1, end - start - (sizeof kUpdateSectionsStart - 1));
    }

    template <int N>
    static QMXWriter::ValueGetter Col()
    {
        return QMXWriter::Getter(&FixtureWriter::Column<N>);
    }
};

TEST_F(TableWriterTest, WritesOneTabSeparatedLinePerRowWithoutHeaderLine)
{
    // The empty last field keeps its separator: the second line ends in a tab before CR LF.
    writer.rows = {{"S1", "Ann", "Lee"}, {"S2", "Bob", ""}};
    Begin({Col<0>(), Col<1>(), Col<2>()});

    EXPECT_EQ(writer.WriteTable(nullptr, XString()), 2);
    EXPECT_EQ(File("Students.qtb"), "S1\tAnn\tLee\r\nS2\tBob\t\r\n");
    EXPECT_FALSE(writer.m_updateMode);
}

TEST_F(TableWriterTest, ColumnKindsGiveTheDocumentedLine)
{
    // A getter giving x, kind 1 with default 1, kind 0 (nothing, no separator),
    // a getter giving the empty text (a separator and nothing).
    writer.rows = {{"x", ""}};
    writer.BeginTable("Kinds", "Kinds.qtb", false);
    writer.AddColumn(nullptr, XString(), Col<0>(), 0);
    writer.AddColumn(nullptr, "1", nullptr, QMXColumn::kWriteDefault);
    // Neither a getter nor the default flag: the text is dropped and no tab is written, so the
    // line is x, tab, 1, tab and the final empty field.
    writer.AddColumn(nullptr, "ignored", nullptr, 0);
    writer.AddColumn(nullptr, XString(), Col<1>(), 0);

    EXPECT_EQ(writer.WriteTable(nullptr, XString()), 1);
    EXPECT_EQ(File("Kinds.qtb"), "x\t1\t\r\n");
}

TEST_F(TableWriterTest, EndLineColumnSplitsEveryRowOverTwoLines)
{
    writer.rows = {{"a", "b"}, {"c", "d"}};
    writer.BeginTable("Split", "Split.qtb", false);
    writer.AddColumn(nullptr, XString(), Col<0>(), 0);
    writer.AddColumn(nullptr, "K", nullptr, QMXColumn::kWriteDefault);
    // Ends the line without a trailing tab, and the next field starts without a leading one. The
    // count below stays at the two rows although four lines are written.
    writer.AddColumn(nullptr, XString(), nullptr, QMXColumn::kEndLine);
    writer.AddColumn(nullptr, XString(), Col<1>(), 0);

    EXPECT_EQ(writer.WriteTable(nullptr, XString()), 2);
    EXPECT_EQ(File("Split.qtb"), "a\tK\r\nb\r\nc\tK\r\nd\r\n");
}

TEST_F(TableWriterTest, FirstLineIsWrittenUnchangedBeforeTheRows)
{
    writer.rows = {{"1"}};
    Begin({Col<0>()});
    // The first line keeps its tab, unlike a tab inside a field, which becomes a blank.
    writer.WriteTable(nullptr, "VERSION\t2");
    EXPECT_EQ(File("Students.qtb"), "VERSION\t2\r\n1\r\n");
}

TEST_F(TableWriterTest, RowFilterChoosesTheRowsAndTheCount)
{
    writer.rows = {{"r0"}, {"r1"}, {"r2"}, {"r3"}};
    Begin({Col<0>()});
    writer.accept = [](std::size_t row) { return row % 2 == 1; };
    EXPECT_EQ(writer.WriteTable(QMXWriter::Filter(&FixtureWriter::Accept), XString()), 2);
    EXPECT_EQ(File("Students.qtb"), "r1\r\nr3\r\n");

    // Writes the same file again; with every row rejected it must end up empty and not keep r1 and
    // r3.
    Begin({Col<0>()});
    EXPECT_EQ(writer.WriteTable(QMXWriter::Filter(&FixtureWriter::RejectAll), XString()), 0);
    EXPECT_EQ(File("Students.qtb"), "");
}

TEST_F(TableWriterTest, TabCarriageReturnAndLineFeedInAValueBecomeBlanks)
{
    struct Case {
        const char* value;
        const char* field;
    } cases[] = {
        {"two\tcols", "two cols"},
        {"line1\r\nline2", "line1  line2"},
        {"\n", " "},
        {"end\r", "end "},
        {"caf\xe9 \x80", "caf\xe9 \x80"},  // other bytes stay as they are
    };
    // Each such byte is replaced by one blank, so CR LF gives two. The second column shows that
    // the line still has its two fields.
    for (const Case& c : cases) {
        writer.rows = {{c.value, "next"}};
        Begin({Col<0>(), Col<1>()});
        writer.WriteTable(nullptr, XString());
        EXPECT_EQ(File("Students.qtb"), std::string(c.field) + "\tnext\r\n") << c.value;
    }

    // A default text is a field like any other.
    writer.rows = {{"v"}};
    writer.BeginTable("Defaults", "Defaults.qtb", false);
    writer.ResetTable();
    writer.AddColumn(nullptr, "a\tb\r\n", nullptr, QMXColumn::kWriteDefault);
    writer.AddColumn(nullptr, XString(), Col<0>(), 0);
    writer.WriteTable(nullptr, XString());
    EXPECT_EQ(File("Defaults.qtb"), "a b  \tv\r\n");
}

// A step's own row loop writes its data file as WriteTable would: the file
// emptied, fields cleaned, empty fields kept, every line ended in CR LF.
TEST_F(TableWriterTest, OwnRowLoopsWriteTheirLinesAsTheTableWriterDoes)
{
    // Leaves something in the file, so the test shows that OpenDataFile empties it.
    WriteBytes(folder + "Days.qtb", "an earlier run's line\r\n");
    {
        XTextFile file('\t');
        writer.OpenDataFile(file, ImportFileNames::Days);
        writer.WriteDataLine(file, {"1-1", "Day\r\none", "", "a\tb"});
        writer.WriteDataLine(file, {"caf\xe9 \x96"});
        file.Close();
    }
    EXPECT_EQ(File("Days.qtb"), "1-1\tDay  one\t\ta b\r\ncaf\xe9 \x96\r\n");
}

TEST_F(TableWriterTest, EmptyTableGivesEmptyFileInMasterMode)
{
    // No rows are set, so GetFirstRecord gives false; the file is created all the same.
    Begin({Col<0>()});
    EXPECT_EQ(writer.WriteTable(nullptr, XString()), 0);
    EXPECT_TRUE(Exists("Students.qtb"));
    EXPECT_EQ(File("Students.qtb"), "");
}

TEST_F(TableWriterTest, UpdateModeWritesTitleColumnsRowsAndTerminatorIntoTheUpdateFile)
{
    XTextFile updateFile('\t');
    writer.BeginUpdateFile(&updateFile);

    // Without rows the section still has its title, its header names and the closing asterisk.
    Begin({Col<0>(), Col<1>()}, "Student Daily Attendance", ImportFileNames::StudentDailyAtt);
    EXPECT_EQ(writer.WriteTable(nullptr, XString()), 0);
    writer.rows = {{"S1", "P"}, {"S2", "A"}};
    Begin({Col<0>(), Col<1>()}, "Student Period Attendance", ImportFileNames::StudentPeriodAtt);
    EXPECT_EQ(writer.WriteTable(nullptr, XString()), 2);
    writer.EndUpdateFile();
    writer.PublishUpdateFile();

    EXPECT_EQ(UpdateSections(),
              "// Student Daily Attendance\r\nA\tB\r\n*\r\n\r\n"
              "// Student Period Attendance\r\nA\tB\r\nS1\tP\r\nS2\tA\r\n*\r\n\r\n");
    // In update mode the rows do not go to a data file as well.
    EXPECT_FALSE(Exists("StudentPeriodAtt.qtb"));
}

TEST_F(TableWriterTest, FailingGetterKeepsRowsWrittenAndFailsWithTheQuery)
{
    writer.rows = {{"ok"}, {"bad"}};
    writer.BeginTable("Staff", ImportFileNames::Staff, false);
    writer.AddColumn(nullptr, XString(), QMXWriter::Getter(&FixtureWriter::ThrowingOnSecondRow), 0);
    const char* message = "Failed with error [disk gone] while writing file [Staff.qtb] with query: "
                          "SELECT * FROM Fixture";
    try {
        writer.WriteTable(nullptr, XString());
        FAIL() << "no exception";
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), message);
    }
    EXPECT_TRUE(writer.HasLog("8|Error writing line= 2|"));
    EXPECT_TRUE(writer.HasLog(std::string("2|") + message + "|"));
    // The failed row leaves no partial line behind.
    EXPECT_EQ(File("Staff.qtb"), "ok\r\n");
}

TEST_F(TableWriterTest, FailureInUpdateModeClosesTheUpdateFileForTheStepsAfter)
{
    XTextFile updateFile('\t');
    writer.BeginUpdateFile(&updateFile);
    writer.rows = {{"x"}};
    writer.BeginTable("Broken", "Broken.qtb", false);
    writer.AddColumn(nullptr, XString(), QMXWriter::Getter(&FixtureWriter::Throwing), 0);
    EXPECT_THROW(writer.WriteTable(nullptr, XString()), XException);
    EXPECT_FALSE(updateFile.IsOpen());

    // This table would succeed on its own; it throws because the update file is closed, instead of
    // starting a data file.
    Begin({Col<0>()});
    EXPECT_THROW(writer.WriteTable(nullptr, XString()), XException);
}

TEST_F(TableWriterTest, TraceLinesFollowOnlyTheFirstWrittenRow)
{
    writer.rows = {{"a"}, {"b"}, {"c"}};
    writer.BeginTable("Traced", "Traced.qtb", false);
    writer.AddColumn(nullptr, XString(), Col<0>(), 0);
    writer.AddColumn(nullptr, "D", nullptr, QMXColumn::kWriteDefault);
    // Removes anything logged while the table was set up, so the list starts with WriteTable.
    writer.logs.clear();
    writer.WriteTable(nullptr, XString());

    // Three rows are written but the field lines appear for the first alone, while the closing
    // line counts all 3. The columns have no header field, hence the blank field name.
    const std::vector<std::string> expected = {
        "8|Opening Table|",
        "8|Writing Traced.qtb|",
        "8|Writing QMX File|",
        "8|Opened QMX FIle|",
        "8|Generating QMX Entries|",
        "8|Generating First QMX Entry|",
        "8|Line Passed Filter|",
        "8|Getting curColumns field...|",
        "9|Processing Field = **Blank FieldName**|",
        "8|Getting valueStr|",
        "8|Got valueStr|",
        "9|Wrote = **Blank FieldName**|",
        "8|Getting curColumns field...|",
        "9|Processing Field = **Blank FieldName**|",
        "8|Getting command|",
        "8|Got command|",
        "8|Wrote Default Value Command 1 for **Blank FieldName**|",
        "8|Wrote the value = D|",
        "8|Closing Table file|",
        "8|Closed Table File. Lines= 3|",
        "8|Wrote Traced.qtb|",
    };
    EXPECT_EQ(writer.logs, expected);
}

TEST_F(TableWriterTest, BeginTableReportsTheJobAndResetTableDropsTheColumns)
{
    writer.logs.clear();
    writer.BeginTable("Courses", ImportFileNames::Courses, true);
    EXPECT_TRUE(writer.HasLog("7|Reading Courses...|BridgeTaskBase::PutJobText"));
    writer.AddColumn(nullptr, "c", nullptr, QMXColumn::kWriteDefault);
    // Taken as a baseline, since setting up the table may already have cleared the query.
    const int calls = writer.clearQueryCalls;
    writer.ResetTable();
    EXPECT_EQ(writer.clearQueryCalls, calls + 1);

    writer.rows = {{"r"}};
    writer.WriteTable(nullptr, XString());
    EXPECT_EQ(File("Courses.qtb"), "\r\n");  // no column left: an empty line per row
    writer.EndTable();
    EXPECT_TRUE(writer.HasLog("8|Finished Courses table/query.|"));
}

}  // namespace
