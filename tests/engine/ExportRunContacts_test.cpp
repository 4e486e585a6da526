// The contact and health files of a whole export as the host runs it: the
// real program reads the generated school of 20 students on 2026-03-10
// through the SQLite ODBC driver, and every line of the ten files is the one
// the generated rows must give.
//
// Included students: 1 2 3 7 8 9 12 13 14 15 16 17 19 (see ExportRun_test).
// Contact 1 is student 1's mother, student 2's guardian and also related to
// student 10 of the other school, who stays out; students 3 and 19 have an
// emergency contact living elsewhere.

#include "ExportRunFixture.h"

#include <QFile>
#include <QFileInfo>

#include <initializer_list>

#include "QtTestText.h"

namespace {

// The first two tests run against this source; SetUpTestSuite gives it no altering SQL, unlike the
// sparse one. The expected files below are written for the rows of this school.
const QString SchoolDsn = QStringLiteral("vesk_contacts");
// The school without the optional parts: no medical memo column, no table of
// contact user-defined fields, no record of single administrations.
const QString SparseDsn = QStringLiteral("vesk_sparse");

// The program writes this file and the master file includes it. The include lines checked in the
// tests spell the name out again, so a new name has to be changed there too.
const QString ContactConfig = QStringLiteral("ContactCustomConfig.txt");

// Adds to the fixture the two sources and the reading of data files. Both sides of a comparison
// are sorted lists of whole lines, so the order of rows is not tested, but a missing, surplus or
// doubled row still fails.
class ExportRunContacts : public ExportRunFixture
{
protected:
    // GoogleTest calls this once, before the first test of the suite, so the three tests share the
    // sources built here. A test that changed a source would change what later tests read,
    // whichever order they run in.
    static void SetUpTestSuite()
    {
        // Each pair is a data source name and the SQL for that source. The adjacent literals join
        // into one string with nothing between them, so the semicolon at the end of each piece is
        // what separates the statements.
        BuildSources({{SchoolDsn, QString()},
                      {SparseDsn, QStringLiteral("ALTER TABLE Student DROP COLUMN mMedical;"
                                                 "DROP TABLE UserContact;"
                                                 "DROP TABLE HealthMedicationDetail;")}});
    }

    // The lines of a data file, sorted (the steps set no order). The files are
    // Windows-1252; the names of this school need no more than Latin-1.
    QStringList Lines(const QString& name) const
    {
        // The file is opened without the Text flag, so the carriage returns stay in the data on
        // every platform and the split below can require them.
        QFile file(Out(name));
        // A file that cannot be opened gives the same empty list as an empty file. That fails
        // against every entry of ExpectedFiles, as each has at least one line, but it cannot prove
        // that a file is absent; the tests ask QFileInfo::exists for that.
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        // Only a full CR LF ends a line. A lone line feed left inside a value stays in its line
        // and makes the comparison fail, which is how a line break that was not flattened shows
        // up. Latin-1 and Windows-1252 differ only in bytes 0x80 to 0x9F, so a name with a
        // character from that range would need another decoder here.
        QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
        // A closing CR LF leaves one empty piece at the end: "a\r\nb\r\n" splits into "a", "b" and
        // "". Just that one is dropped, so a surplus blank line at the end still counts as a
        // difference. An empty file splits into a single empty piece and so ends as an empty list.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        // The order is by character code and not by student number: a line of student 12 sorts
        // before one of student 2. This does no harm as long as the expected lines go through the
        // same sort in Sorted.
        lines.sort();
        return lines;
    }

    // Takes the list by value and sorts that copy, so the expected tables can stay in the order of
    // the student numbers, where they are easier to read and extend.
    static QStringList Sorted(QStringList lines)
    {
        lines.sort();
        return lines;
    }
};

// The header is kept apart from the lines because the data files hold rows only; the column names
// stand in a header block elsewhere in the export. Each line is a whole record with its tabs but
// without its line end, and an empty last field shows as a closing tab.
struct ExpectedFile {
    QString name;
    QStringList header;
    QStringList lines;
};

// Column names written with a blank between them.
QStringList Columns(const char* names)
{
    // Empty parts are kept, so two blanks in a row would give a column without a name. A list that
    // runs over several literals needs a blank at the end of each piece but the last, or two names
    // would merge into one.
    return QString::fromLatin1(names).split(QLatin1Char(' '));
}

// Decodes byte by byte, so "\xe9" becomes the one character é; read as UTF-8 that byte alone would
// be invalid. The names with it are written as two literals because a hex escape takes every hex
// digit that follows: "\xe9a" would be one escape, not é and a.
QStringList Latin1(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list.append(QString::fromLatin1(text));
    return list;
}

// Every file as the generated school must give it.
QList<ExpectedFile> ExpectedFiles()
{
    // The tests rely on positions in this list: the first entry must stay StudentCon.qtb with the
    // e-mail as its last column, and the third must stay ContactCustom.qtb. New files belong after
    // them. The first two entries hold the same 28 pairs of ConStdRef and ConKey, so a contact
    // added to one needs its line in the other. Contact 1 stands there twice, as 1/1 and 2/1,
    // since a line belongs to a student and a contact together.
    return {
        // Both relationship columns; business phones normalised, an extension
        // kept; the dotted cell phones and "555 12" are no phone number and
        // stay as they are.
        {QStringLiteral("StudentCon.qtb"),
         Columns("ConStdRef ConKey ConLastName ConFirstName ConSalutation ConRelationship ConRelationship "
                 "ConBusPhone ConCellPhone ConCallOrder ConLivesWith ConType ConEmail"),
         Latin1({
             "1\t1\tGagnon\tChloe\tMrs.\tMother\t\t555 301-0091\t(555)401.0053\t1\tYes\tContact\tparent1.1@mail.example",
             "1\t2\tGagnon\tAmir\tMr.\tFather\t\t555 301-0092\t(555)401.0054\t2\tYes\tContact\tparent1.2@mail.example",
             "2\t1\tGagnon\tChloe\tMrs.\tGuardian\t\t555 301-0091\t(555)401.0053\t3\tNo\tContact\tparent1.1@mail.example",
             "2\t3\tO'Brien\tJack\tMrs.\tMother\t\t555 302-0182\t\t1\tYes\tContact\tparent2.1@mail.example",
             "2\t4\tO'Brien\tSofia\tMr.\tFather\t\t555 302-0183\t\t2\tYes\tContact\tparent2.2@mail.example",
             "3\t5\tMurphy\tPriya\tMrs.\tMother\t\t555 303-0273\t(555)403.0159\t1\tYes\tContact\tparent3.1@mail.example",
             "3\t6\tMurphy\tLiam\tMr.\tFather\t\t555 303-0274\t(555)403.0160\t2\tYes\tContact\tparent3.2@mail.example",
             "3\t43\tPatel\tAmir\tDr.\t\tGrandparent\t555 610-0003 x12\t555 12\t4\tNo\tContact\t",
             "7\t13\tGarcia\tZoe\tMrs.\tMother\t\t555 307-0637\t\t1\tYes\tContact\tparent7.1@mail.example",
             "7\t14\tGarcia\tJack\tMr.\tFather\t\t555 307-0638\t\t2\tYes\tContact\tparent7.2@mail.example",
             "8\t15\tGirard\tMateo\tMrs.\tMother\t\t\t(555)408.0424\t1\tYes\tContact\tparent8.1@mail.example",
             "8\t16\tGirard\tPriya\tMr.\tFather\t\t\t(555)408.0425\t2\tYes\tContact\tparent8.2@mail.example",
             "9\t17\tPatel\tL\xe9" "a\tMrs.\tMother\t\t555 309-0819\t(555)409.0477\t1\tYes\tContact\tparent9.1@mail.example",
             "9\t18\tPatel\tKai\tMr.\tFather\t\t555 309-0820\t(555)409.0478\t2\tYes\tContact\tparent9.2@mail.example",
             "12\t23\tYoung\tEmma\tMrs.\tMother\t\t\t\t1\tYes\tContact\tparent12.1@mail.example",
             "12\t24\tYoung\tZoe\tMr.\tFather\t\t\t\t2\tYes\tContact\tparent12.2@mail.example",
             "13\t25\tTremblay\tMia\tMrs.\tMother\t\t555 313-1183\t(555)413.0689\t1\tYes\tContact\tparent13.1@mail.example",
             "14\t27\tBrown\tOwen\tMrs.\tMother\t\t555 314-1274\t(555)414.0742\t1\tYes\tContact\tparent14.1@mail.example",
             "14\t28\tBrown\tL\xe9" "a\tMr.\tFather\t\t555 314-1275\t(555)414.0743\t2\tYes\tContact\tparent14.2@mail.example",
             "15\t29\tCampbell\tAria\tMrs.\tMother\t\t555 315-1365\t(555)415.0795\t1\tYes\tContact\tparent15.1@mail.example",
             "15\t30\tCampbell\tWei\tMr.\tFather\t\t555 315-1366\t(555)415.0796\t2\tNo\tContact\tparent15.2@mail.example",
             "16\t31\tBouchard\tAmir\tMrs.\tMother\t\t\t(555)416.0848\t1\tYes\tContact\tparent16.1@mail.example",
             "16\t32\tBouchard\tAva\tMr.\tFather\t\t\t(555)416.0849\t2\tYes\tContact\tparent16.2@mail.example",
             "17\t33\tDubois\tSofia\tMrs.\tMother\t\t555 317-1547\t\t1\tYes\tContact\t",
             "17\t34\tDubois\tEmma\tMr.\tFather\t\t555 317-1548\t\t2\tYes\tContact\t",
             "19\t37\tChen\tOlivia\tMrs.\tMother\t\t555 319-1729\t(555)419.1007\t1\tYes\tContact\tparent19.1@mail.example",
             "19\t38\tChen\tOwen\tMr.\tFather\t\t555 319-1730\t(555)419.1008\t2\tYes\tContact\tparent19.2@mail.example",
             "19\t59\tDubois\tAmir\tMx.\t\tGrandparent\t555 610-0019 x12\t555 12\t4\tNo\tContact\t",
         })},
        // The emergency contacts' apartment line had a line break.
        {QStringLiteral("ConPhysAddr.qtb"),
         Columns("ConStdRef ConKey ConAddress1 ConAddress2 ConCity ConState ConCountry ConZip ConPhone"),
         Latin1({
             "1\t1\t\t8 King St\tRiverside\tManitoba\tCanada\tN1A 0B0\t555 201-0037",
             "1\t2\t\t8 King St\tRiverside\tManitoba\tCanada\tN1A 0B0\t555 201-0037",
             "2\t1\t\t8 King St\tRiverside\tManitoba\tCanada\tN1A 0B0\t555 201-0037",
             "2\t3\t\t15 Queen St W\tLakeview\tOntario\tCanada\tN2A 0B0\t555 202-0074",
             "2\t4\t\t15 Queen St W\tLakeview\tOntario\tCanada\tN2A 0B0\t555 202-0074",
             "3\t5\t\t22 Elm Dr\tHillcrest\tManitoba\tCanada\tN3A 0B0\t555 203-0111",
             "3\t6\t\t22 Elm Dr\tHillcrest\tManitoba\tCanada\tN3A 0B0\t555 203-0111",
             "3\t43\tApt: Unit 3  Rear door\t Harbour Rd\tLakeview\tManitoba\t\tR3C 3T3\t555-0199",
             "7\t13\t\t50 Oak Blvd\tHillcrest\tManitoba\tCanada\tN7A 0B0\t555 207-0259",
             "7\t14\t\t50 Oak Blvd\tHillcrest\tManitoba\tCanada\tN7A 0B0\t555 207-0259",
             "8\t15\t\t57 River Rd\tNorthgate\tOntario\tCanada\tN8A 0B0\t555 208-0296",
             "8\t16\t\t57 River Rd\tNorthgate\tOntario\tCanada\tN8A 0B0\t555 208-0296",
             "9\t17\t\t64 Pine Ct\tRiverside\tManitoba\tCanada\tN9A 0B0\t555 209-0333",
             "9\t18\t\t64 Pine Ct\tRiverside\tManitoba\tCanada\tN9A 0B0\t555 209-0333",
             "12\t23\tApt: 13\t85 Queen St W\tNorthgate\tOntario\tCanada\tN2A 1B0\t555 212-0444",
             "12\t24\tApt: 13\t85 Queen St W\tNorthgate\tOntario\tCanada\tN2A 1B0\t555 212-0444",
             "13\t25\t\t92 Elm Dr\tRiverside\tManitoba\tCanada\tN3A 1B0\t555 213-0481",
             "14\t27\t\t99 Lakeshore Rd\tLakeview\tOntario\tCanada\tN4A 1B0\t555 214-0518",
             "14\t28\t\t99 Lakeshore Rd\tLakeview\tOntario\tCanada\tN4A 1B0\t555 214-0518",
             "15\t29\t\t106 Birch Cres\tHillcrest\tManitoba\tCanada\tN5A 1B0\t555 215-0555",
             "15\t30\t\t106 Birch Cres\tHillcrest\tManitoba\tCanada\tN5A 1B0\t555 215-0555",
             "16\t31\t\t113 Main St\tNorthgate\tOntario\tCanada\tN6A 1B0\t555 216-0592",
             "16\t32\t\t113 Main St\tNorthgate\tOntario\tCanada\tN6A 1B0\t555 216-0592",
             "17\t33\t\t120 Oak Blvd\tRiverside\tManitoba\tCanada\tN7A 1B0\t555 217-0629",
             "17\t34\t\t120 Oak Blvd\tRiverside\tManitoba\tCanada\tN7A 1B0\t555 217-0629",
             "19\t37\t\t134 Pine Ct\tHillcrest\tManitoba\tCanada\tN9A 1B0\t555 219-0703",
             "19\t38\t\t134 Pine Ct\tHillcrest\tManitoba\tCanada\tN9A 1B0\t555 219-0703",
             "19\t59\tApt: Unit 19  Rear door\t Harbour Rd\tLakeview\tManitoba\t\tR3C 9T5\t555-0199",
         })},
        // One column per field in the captions' order, the two fields captioned
        // Custody each with its own type; numbers, dates and date-times as the
        // source holds them, the memo on one line.
        {QStringLiteral("ContactCustom.qtb"),
         Columns("ConStdRef ConKey ConContactiChildren ConContactlCustody ConContactcCustodyNote "
                 "ConContactnDonation ConContactmNotes ConContactcEmployer ConContactnIncome ConContactcCalled "
                        "ConContactdLastContacted ConContactmPicture ConContactnRating ConContactnScore"),
         Latin1({
             "1\t1\t1\tNo\t\t\tCall after 5pm  Speaks French\tEmployer 2\t1000.5\t2026-03-09 09:07:00\t20260309\tphoto1.jpg\t1.5\t0.25",
             "2\t1\t1\tNo\t\t\tCall after 5pm  Speaks French\tEmployer 2\t1000.5\t2026-03-09 09:07:00\t20260309\tphoto1.jpg\t1.5\t0.25",
             "2\t3\t2\tNo\t\t25\t\tEmployer 3\t2000.5\t2026-03-08 10:14:00\t20260308\tphoto2.jpg\t2.5\t0.5",
             "3\t5\t3\tNo\t\t\t\t\t3000.5\t2026-03-07 11:21:00\t20260307\tphoto3.jpg\t3.5\t0.75",
             "3\t43\t\tNo\t\t\t\t\t\t\t\t\t\t",
             "7\t13\t3\tYes\tCourt order on file\t\t\tEmployer 8\t7000.5\t2026-03-03 15:49:00\t20260303\tphoto7.jpg\t2.5\t1.75",
             "8\t15\t0\tNo\t\t25\t\tEmployer 9\t8000.5\t2026-03-02 16:56:00\t20260302\tphoto8.jpg\t3.5\t2",
             "9\t17\t1\tNo\t\t\tCall after 5pm  Speaks French\t\t9000.5\t2026-03-01 08:03:00\t20260301\tphoto9.jpg\t4.5\t2.25",
             "12\t23\t0\tNo\t\t25\t\t\t12000.5\t2026-02-26 11:24:00\t20260226\tphoto12.jpg\t2.5\t3",
             "13\t25\t1\tNo\t\t\tCall after 5pm  Speaks French\tEmployer 2\t13000.5\t2026-02-25 12:31:00\t20260225\tphoto13.jpg\t3.5\t3.25",
             "14\t27\t2\tYes\tCourt order on file\t25\t\tEmployer 3\t14000.5\t2026-02-24 13:38:00\t20260224\tphoto14.jpg\t4.5\t3.5",
             "15\t29\t3\tNo\t\t\t\t\t15000.5\t2026-02-23 14:45:00\t20260223\tphoto15.jpg\t0.5\t3.75",
             "16\t31\t0\tNo\t\t25\t\tEmployer 5\t16000.5\t2026-02-22 15:52:00\t20260222\tphoto16.jpg\t1.5\t4",
             "17\t33\t1\tNo\t\t\tCall after 5pm  Speaks French\tEmployer 6\t17000.5\t2026-02-21 16:59:00\t20260221\tphoto17.jpg\t2.5\t4.25",
             "19\t37\t3\tNo\t\t\t\tEmployer 8\t19000.5\t2026-02-19 09:13:00\t20260219\tphoto19.jpg\t4.5\t4.75",
             "19\t59\t\tNo\t\t\t\t\t\t\t\t\t\t",
         })},
        // Students 7 and 13 have their physician on a record of school 0; 3's
        // record names none.
        {QStringLiteral("StudentDoctor.qtb"),
         Columns("ConStdRef ConKey ConFullName ConAddress1 ConPhone ConRelationship ConDontContact"),
         Latin1({
             "1\tPhys\tDr. Chen\t101 Clinic Rd  Northgate\t555.701.0017\tPhysician\tYes",
             "3\tPhys\t\t\t\tPhysician\tYes",
             "19\tPhys\tDr. Gagnon\t119 Clinic Rd  Northgate\t555.719.0323\tPhysician\tYes",
         })},
        // 8's memo is empty and the others' NULL.
        {QStringLiteral("StuMedCond.qtb"),
         Columns("MedConditStdRef MedConditTypeRef MedConditSeverity MedConditNote"),
         Latin1({"19\tCondition\tALERT\tAsthma: carries an inhaler"})},
        {QStringLiteral("StudentMed.qtb"),
         Columns("MedConditStdRef MedConditType MedConditSeverity MedConditNote"),
         Latin1({
             "2\tMed: EpiPen\tALERT\tMethod : Oral; Dosage : 5mg daily; pain",
             "7\tMed: Insulin\tALERT\tMethod : Oral; Freq : twice daily; pain",
             "12\tMed: Ventolin\tALERT\tDosage : 2 puffs asthma  attacks",
             "17\tMed: Ritalin\tALERT\t",
             "19\tMed: Insulin\tALERT\tMethod : Inhaled; Dosage : 5mg daily; ",
         })},
        {QStringLiteral("StudentMedTreat.qtb"),
         Columns("MedHistStdRef MedHistKey MedHistDate MedHistTime MedHistTypeRef MedHistTypeCategory "
                 "MedHistNote"),
         Latin1({
             "1\tVST-1\t20251002\t1007\tHeadache\tTREAT\t",
             "8\tVST-28\t20251218\t1445\tFell in gym  Ice pack\tTREAT\t",
             "13\tVST-13\t20251014\t1031\tHeadache\tTREAT\tRested, returned to class",
             "17\tVST-37\t20251227\t1445\tFell in gym  Ice pack\tTREAT\t",
         })},
        {QStringLiteral("StudentMedImmun.qtb"),
         Columns("MedHistStdRef MedHistKey MedHistDate MedHistTypeRef MedHistTypeCategory MedHistNote"),
         Latin1({
             "15\tIMM15\t20240703\tMMR\tIMMUN\tExempt : Religious",
             "15\tIMM15\t20250119\tMMR\tIMMUN\tAdmin By : Public Health Nurse",
             "15\tIMM15\t20251115\tMMR\tIMMUN\tAdmin By : J. Lee  Clinic",
         })},
        // One line per administration, whatever the dose table holds; staff
        // member 3 is Liam Patel, 5 Amir Scott, 9999 on no staff list.
        {QStringLiteral("StudentMedications.qtb"),
         Columns("MedHistStdRef MedHistTypeRef MedHistKey MedHistDate MedHistTime MedHistTypeCategory "
                 "MedHistNote"),
         Latin1({
             "2\tEpiPen\tMAD-42\t20251013\t0805\tTREAT\tQuantity : 2; Dispensed By : Liam Patel",
             "7\tInsulin\tMAD-47\t20251018\t0805\tTREAT\tQuantity : 3; Dispensed By : 9999",
             "12\tVentolin\tMAD-52\t20251023\t0805\tTREAT\tDispensed By : Liam Patel",
             "17\tRitalin\tMAD-57\t20251028\t0805\tTREAT\tQuantity : 1; Dispensed By : ",
             "19\tInsulin\tMAD-37\t20250921\t1215\tTREAT\tQuantity : 1; Dispensed By : Amir Scott",
             "19\tInsulin\tMAD-38\t20250928\t1215\tTREAT\tDispensed By : Amir Scott",
         })},
        // The records of school 0 count here.
        {QStringLiteral("StudentMedHist.qtb"),
         Columns("MedHistStdRef MedHistKey MedHistDate MedHistTypeRef MedHistTypeCategory"),
         Latin1({
             "1\tDIS-21\t20260108\tChickenpox\tTREAT",
             "3\tDIS-3\t20260205\tChickenpox\tTREAT",
             "7\tDIS-27\t20260102\tMeasles\tTREAT",
             "13\tDIS-33\t20251227\tAsthma\tTREAT",
             "19\tDIS-39\t20251221\tChickenpox\tTREAT",
         })},
    };
}

// Runs the whole export without filters and checks it from four sides: header and rows of each
// data file, the contact configuration file, the master file and the log. Apart from the two
// ASSERT lines the checks are EXPECTs, so one run reports every file that differs.
TEST_F(ExportRunContacts, EveryContactAndHealthFileHoldsTheRowsTheSchoolMustGive)
{
    const ChildProcess::Result r = Run(SchoolDsn);
    // Stops here when the program failed, since every later check would then only report missing
    // output. The program's own output and error text are printed because they hold the cause.
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();

    // ExpectedFiles builds a new list on each call; the range-for keeps this one alive until the
    // loop ends.
    for (const ExpectedFile& file : ExpectedFiles()) {
        EXPECT_EQ(Header(file.name), file.header) << file.name.toStdString();
        EXPECT_EQ(Lines(file.name), Sorted(file.lines)) << file.name.toStdString();
    }

    // The contact fields' configuration file: every field commented out for
    // the user to choose, then the header block of their data file.
    QStringList config = Rows(Out(ContactConfig));
    // Looks for the whole line, not a part of it, and gives -1 when it is absent. It marks where
    // the explanatory heading ends and the part compared word for word begins.
    const qsizetype firstField =
        config.indexOf(QStringLiteral("//#customcomfield \"ContactiChildren\" \"Contact Children\" \"\""));
    // Above 0 means that the line was found and that something stands before it. The list then has
    // at least two entries, which first() and at(1) below need, and mid() gets a valid start.
    ASSERT_GT(firstField, 0) << readAll(Out(ContactConfig)).toStdString();
    EXPECT_EQ(config.first(), QString(96, QLatin1Char('/')));
    EXPECT_EQ(config.at(1), QStringLiteral("// Contact User-Defined Fields"));
    // The field names are the column names of ContactCustom.qtb without their leading "Con", in
    // the same order: column ConContactiChildren belongs to field ContactiChildren. The header
    // line is taken from the third entry of ExpectedFiles, so that a changed column is corrected
    // in one place only. The two blanks in "Emergency  Plan" are part of the expected caption.
    const QStringList fieldsAndHeader = {
        "//#customcomfield \"ContactiChildren\" \"Contact Children\" \"\"",
        "//#customcomfield \"ContactlCustody\" \"Contact Custody\" \"\"",
        "//#customcomfield \"ContactcCustodyNote\" \"Contact Custody\" \"\"",
        "//#customcomfield \"ContactnDonation\" \"Contact Donation\" \"\"",
        "//#customcomfield \"ContactmNotes\" \"Contact Emergency  Plan\" \"\"",
        "//#customcomfield \"ContactcEmployer\" \"Contact Employer\" \"\"",
        "//#customcomfield \"ContactnIncome\" \"Contact Income\" \"\"",
        "//#customcomfield \"ContactcCalled\" \"Contact Last Call\" \"\"",
        "//#customcomfield \"ContactdLastContacted\" \"Contact Last Contacted\" \"\"",
        "//#customcomfield \"ContactmPicture\" \"Contact Picture\" \"\"",
        "//#customcomfield \"ContactnRating\" \"Contact Rating\" \"\"",
        "//#customcomfield \"ContactnScore\" \"Contact Score\" \"\"",
        "// Contact User-Defined Fields",
        ExpectedFiles().at(2).header.join(QLatin1Char('\t')),
        "#include \"ContactCustom.qtb\"",
        "*",
        "",
    };
    // Compares up to the end of the file, so anything written after the closing "*" and its empty
    // entry fails as well.
    EXPECT_EQ(config.mid(firstField), fieldsAndHeader);

    // The master file includes the configuration file and carries the
    // contacts' own custom fields.
    const QStringList master = Rows(Out(MasterFile));
    // The list is searched for a whole line, so an include that was commented out would not count.
    EXPECT_TRUE(master.contains(QStringLiteral("#include \"ContactCustomConfig.txt\"")));
    // These fields are active, without the leading "//" that the user-defined ones have in the
    // configuration file.
    for (const char* line : {"#customcomfield \"BusPhone\" \"Business Phone\" \"phone\"",
                             "#customcomfield \"CellPhone\" \"Cell Phone\" \"phone\"",
                             "#customcomfield \"Email\" \"Email\" \"email\"",
                             "#customcomfield \"Phone\" \"Phone\" \"phone\""})
        EXPECT_TRUE(master.contains(QString::fromLatin1(line))) << line;

    const QString log = LogText();
    // The field captioned "Employer Again" is left out by name and the run still ends with code 0.
    // It therefore has no column among the twelve fields of ContactCustom.qtb and no line in the
    // configuration file.
    EXPECT_TRUE(log.contains(QStringLiteral("Skipping user-defined field \"Employer Again\": its field name "
                                            "\"cEmployer FROM Contact --\" is not a plain column name.")));
    // The number is reported but not dropped: "555 12" still stands as the cell phone of contacts
    // 43 and 59 in StudentCon.qtb.
    EXPECT_TRUE(log.contains(QStringLiteral("Phone number: 555 12, cannot parse into right format.")));
}

// With the three filters (and the student and staff ones, whose
// demographics would define the Email field too) only the contacts
// themselves remain, without their e-mail.
TEST_F(ExportRunContacts, TheFiltersLeaveOutTheExtraContactFilesAndEveryHealthFile)
{
    // The clock has to be given here because the switches come after it in the argument list.
    const ChildProcess::Result r =
        Run(SchoolDsn, Clock,
            {QStringLiteral("--filtercontact=true"), QStringLiteral("--filterhealthcond=true"),
             QStringLiteral("--filterhealthhist=true"), QStringLiteral("--filterstudent=true"),
             QStringLiteral("--filterstaff=true")});
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();

    const ExpectedFile contacts = ExpectedFiles().first();
    // Without its last column, ConEmail, the header goes from 13 names to 12.
    EXPECT_EQ(Header(contacts.name), contacts.header.mid(0, contacts.header.size() - 1));
    QStringList withoutEmail;
    for (const QString& line : contacts.lines)
        withoutEmail.append(line.section(QLatin1Char('\t'), 0, -2));
    EXPECT_EQ(Lines(contacts.name), Sorted(withoutEmail));

    // Covers the other nine files. Data and header must both be gone, as a header left behind
    // would describe a file that does not exist. The check needs an output folder without files
    // from an earlier run.
    for (const ExpectedFile& file : ExpectedFiles().mid(1)) {
        EXPECT_FALSE(QFileInfo::exists(Out(file.name))) << file.name.toStdString();
        EXPECT_TRUE(Header(file.name).isEmpty()) << file.name.toStdString();
    }
    const QStringList master = Rows(Out(MasterFile));
    EXPECT_FALSE(master.contains(QStringLiteral("#include \"ContactCustomConfig.txt\"")));
    EXPECT_FALSE(master.contains(QStringLiteral("#customcomfield \"Email\" \"Email\" \"email\"")));
    EXPECT_FALSE(master.contains(QStringLiteral("#customcomfield \"Phone\" \"Phone\" \"phone\"")));
    // The business phone stays because ConBusPhone is still a column of StudentCon.qtb. Among the
    // expected files ConPhone stands only in ConPhysAddr.qtb and StudentDoctor.qtb, which are both
    // left out here, so its field goes with them.
    EXPECT_TRUE(master.contains(QStringLiteral("#customcomfield \"BusPhone\" \"Business Phone\" \"phone\"")));

    const QString log = LogText();
    // Counts occurrences in the whole log text. Each filter must announce itself exactly once,
    // however many of the nine files it leaves out.
    for (const char* line : {"Filtering Extra Student Contact Info.", "Filtering Health Conditions",
                             "Filtering Health History"})
        EXPECT_EQ(log.count(QString::fromLatin1(line)), 1) << line;
}

// A school without the optional parts still exports: the conditions and the
// contact fields are skipped by name, and the medications administered are
// read from the dose rows.
TEST_F(ExportRunContacts, ASourceWithoutTheOptionalPartsSkipsThemAndGoesOn)
{
    const ChildProcess::Result r = Run(SparseDsn);
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    // The export must also report its completion to the host; a zero exit code alone would not
    // show that.
    EXPECT_FALSE(r.HostLinesStartingWith(QStringLiteral("bridge_complete")).isEmpty());

    const QString log = LogText();
    // The messages are matched literally, including the lower-case "student" and the words
    // "Student Custom" for the contacts' fields, so rewording one in the program means changing it
    // here.
    EXPECT_TRUE(log.contains(QStringLiteral("Skipping Student Conditions because column mMedical does not exist in "
                                            "table student.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Skipping Student Custom because UserContact does not exist.")));
    EXPECT_FALSE(QFileInfo::exists(Out(QStringLiteral("StuMedCond.qtb"))));
    EXPECT_FALSE(QFileInfo::exists(Out(QStringLiteral("ContactCustom.qtb"))));
    EXPECT_TRUE(Header(QStringLiteral("StuMedCond.qtb")).isEmpty());

    // Three doses of each of the five medications of included students, the
    // medication's start date for their time.
    const QString administered = QStringLiteral("StudentMedications.qtb");
    // The dose rows give one column, MedHistDateTime, where the full school has MedHistDate and
    // MedHistTime, so this header has six names instead of seven and cannot be taken from
    // ExpectedFiles.
    EXPECT_EQ(Header(administered),
              Columns("MedHistStdRef MedHistTypeRef MedHistKey MedHistDateTime MedHistTypeCategory MedHistNote"));
    QStringList doses;
    // Five medications with three doses each give 15 expected lines. The key belongs to the
    // medication and not to the dose, so all three lines of EpiPen carry MAD-22 and differ only in
    // their note.
    for (const char* medication : {"2\tEpiPen\tMAD-22\t09/03/2025", "7\tInsulin\tMAD-27\t09/08/2025",
                                   "12\tVentolin\tMAD-32\t09/13/2025", "17\tRitalin\tMAD-37\t09/18/2025",
                                   "19\tInsulin\tMAD-19\t09/11/2025"}) {
        // The start date has no time of its own and so appears as midnight. For EpiPen the first
        // line becomes "2\tEpiPen\tMAD-22\t09/03/2025 12:00:00 AM\tTREAT\tQuantity : 1; Dispensed
        // By : Liam Patel".
        const QString prefix = QString::fromLatin1(medication) + QStringLiteral(" 12:00:00 AM\tTREAT\tQuantity : ");
        // Quantity and staff member go together: 1 with Liam Patel, 2 with Amir Scott, 3 with
        // 9999, which is on no staff list and so appears as the bare number.
        doses << prefix + QStringLiteral("1; Dispensed By : Liam Patel")
              << prefix + QStringLiteral("2; Dispensed By : Amir Scott") << prefix + QStringLiteral("3; Dispensed By : 9999");
    }
    EXPECT_EQ(Lines(administered), Sorted(doses));

    // The other files are as in a full source.
    for (const ExpectedFile& file : ExpectedFiles()) {
        // The contacts and the list of diseases are compared again; their expected lines are the
        // same for both sources.
        if (file.name == QStringLiteral("StudentCon.qtb") || file.name == QStringLiteral("StudentMedHist.qtb")) {
            EXPECT_EQ(Lines(file.name), Sorted(file.lines)) << file.name.toStdString();
        }
    }
}

}  // namespace
