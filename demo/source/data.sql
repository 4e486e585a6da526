-- Synthetic rows for the school database of schema.sql.
--
-- Reads its two settings from the table params (n: the number of students;
-- today: the day the data is written for, 'YYYY-MM-DD'), which
-- scripts/make-source fills. Everything else follows from them: the school
-- year is the one today lies in (it starts on 1 September), and every value
-- is computed from row numbers, so a given size and day always give the same
-- database.
--
-- The rows are made to exercise what the export decides:
--   school 1 is the demo school; school 2 is another school whose rows must
--   stay out; school 0 holds rows shared by every school (students, staff,
--   courses, look-up values);
--   students: non-current ones (lCurrent 0), withdrawn ones (iStatusType 3)
--   who leave after today, on today or left before, nameless ones (both
--   names empty), ones without a first name, NULL birth dates and e-mails;
--   tracks that are current, open-ended, ended last year, of another school,
--   of school 0 without students; meetings on a day, in a block or on a track
--   the export leaves out; names in Windows-1252 or holding a line break;
--   user-defined fields of students and contacts, among them a caption with
--   blanks, a lower-case alias, types the export does not know, and a field
--   name that is no plain identifier;
--   contacts shared by students of both schools, relationships in either of
--   two columns, phones that need normalising or cannot be read, contact
--   user-defined fields of every type letter and two with one caption;
--   empty and NULL medical memos, medications with and without method, dose,
--   frequency and reason, administrations and dose rows side by side, one by
--   a staff id on no staff list, an exempted immunization, physicians on
--   records of school 0 and a record without a physician;
--   staff who are inactive, nameless, of school 0 or of another school;
--   attendance codes that are empty or blank; private conduct records; class
--   resources without a teacher; sub-classes;
--   enrollments that were dropped, ended yesterday, began before or end after
--   the school year, have no class or a sub-class, with their marks; conduct
--   records of other schools' students and of students not current.

CREATE TEMP TABLE k AS
SELECT n,
       today,
       sy,
       printf('%04d-09-01', sy) AS ystart,
       printf('%04d-06-30', sy + 1) AS yend,
       max(5, n / 20) AS staff,
       max(4, n / 40) AS courses,
       max(4, n / 100) AS homerooms
FROM (SELECT n, today,
             CAST(strftime('%Y', today) AS INTEGER) - (CAST(strftime('%m', today) AS INTEGER) < 9) AS sy
      FROM params);

CREATE TEMP TABLE fn (k INTEGER PRIMARY KEY, name TEXT);
INSERT INTO fn VALUES
 (0,'Ava'),(1,'Liam'),(2,'Noah'),(3,'Emma'),(4,'Olivia'),(5,'Lucas'),(6,'Mia'),(7,'Ethan'),
 (8,'Zoe'),(9,'Owen'),(10,'Chloe'),(11,'Mateo'),(12,'Aria'),(13,'Jack'),(14,'Léa'),(15,'Amir'),
 (16,'Priya'),(17,'Wei'),(18,'Sofia'),(19,'Kai');

CREATE TEMP TABLE ln (k INTEGER PRIMARY KEY, name TEXT);
INSERT INTO ln VALUES
 (0,'Smith'),(1,'Tremblay'),(2,'Nguyen'),(3,'Patel'),(4,'Martin'),(5,'Roy'),(6,'Wilson'),
 (7,'Gagnon'),(8,'Brown'),(9,'Singh'),(10,'Lee'),(11,'Côté'),(12,'Taylor'),(13,'Chen'),
 (14,'O''Brien'),(15,'Campbell'),(16,'Anderson'),(17,'Morin'),(18,'Kowalski'),(19,'Garcia'),
 (20,'Fraser'),(21,'Murphy'),(22,'Bouchard'),(23,'Khan'),(24,'Young'),(25,'Scott'),
 (26,'Girard'),(27,'Lam'),(28,'Clarke'),(29,'Dubois');

CREATE TEMP TABLE street (k INTEGER PRIMARY KEY, name TEXT);
INSERT INTO street VALUES
 (0,'Maple Ave'),(1,'King St'),(2,'Queen St W'),(3,'Elm Dr'),(4,'Lakeshore Rd'),
 (5,'Birch Cres'),(6,'Main St'),(7,'Oak Blvd'),(8,'River Rd'),(9,'Pine Ct');

-- Students 1..n with the choices every student table shares.
CREATE TEMP TABLE ids AS
WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < (SELECT n FROM k))
SELECT i,
       CASE WHEN i % 10 = 0 THEN 2 WHEN i % 50 = 7 THEN 0 ELSE 1 END AS school,
       CASE WHEN i % 13 = 5 THEN 0 ELSE 1 END AS is_current,
       CASE WHEN i % 17 IN (3, 4, 6) THEN 3 ELSE 1 END AS status,
       -- withdrawn students: 0 leaves after today, 1 leaves today, 2 left before
       CASE i % 17 WHEN 3 THEN 0 WHEN 4 THEN 1 ELSE 2 END AS leave
FROM seq;

-- Every day from the start of last school year to the end of this one.
CREATE TEMP TABLE g_date AS
WITH RECURSIVE d(day) AS (
    SELECT printf('%04d-09-01', (SELECT sy FROM k) - 1)
    UNION ALL
    SELECT date(day, '+1 day') FROM d WHERE day < (SELECT yend FROM k))
SELECT day FROM d;

-- ---------------------------------------------------------------- schools

INSERT INTO School VALUES (1, 'Northgate Secondary'), (2, 'Riverside Elementary'), (3, '');

-- ---------------------------------------------------------------- code tables

INSERT INTO LookupValues (ilookupvaluesid, idatatypesid, cCode, cName, iSchoolID) VALUES
 (1, 28, 'M', 'Male', 0), (2, 28, 'F', 'Female', 0), (3, 28, 'X', 'Non-binary', 0),
 (4, 37, 'NG', 'Northgate', 0), (5, 37, 'RS', 'Riverside', 0), (6, 37, 'LV', 'Lakeview', 0),
 (7, 37, 'HC', 'Hillcrest', 0),
 (8, 38, 'ON', 'Ontario', 0), (9, 38, 'MB', 'Manitoba', 0),
 (10, 40, 'MR', 'Mr.', 0), (11, 40, 'MRS', 'Mrs.', 0), (12, 40, 'MS', 'Ms.', 0),
 (13, 40, 'DR', 'Dr.', 0), (14, 40, 'MX', '  Mx. ', 0),
 (15, 41, 'MO', 'Mother', 0), (16, 41, 'FA', 'Father', 0), (17, 41, 'GU', 'Guardian', 0),
 (18, 41, 'GP', 'Grandparent', 0),
 (19, 49, '101', 'Room 101', 0), (20, 49, '102', 'Room 102', 0), (21, 49, 'GYM', 'Gym', 0),
 (22, 49, 'LIB', 'Library', 0),
 (23, 781, 'CP', 'Chickenpox', 0), (24, 781, 'ME', 'Measles', 0), (25, 781, 'AS', 'Asthma', 0),
 (26, 782, 'OR', 'Oral', 0), (27, 782, 'IN', 'Inhaled', 0), (28, 782, 'IJ', 'Injection', 0),
 (29, 783, 'MED', 'Medical', 0), (30, 783, 'REL', 'Religious', 0),
 (31, 989, 'MA', 'Mathematics', 0), (32, 989, 'LA', 'Languages', 0), (33, 989, 'SC', 'Sciences', 0),
 (34, 990, 'MAT', 'Math', 0), (35, 990, 'ENG', 'English', 0), (36, 990, 'SCI', 'Science', 0),
 (37, 990, 'HIS', 'History', 0), (38, 990, 'ART', 'Art', 0),
 (39, 1045, 'DET', 'Detention', 0), (40, 1045, 'WRN', 'Warning', 0),
 (41, 1045, 'PC', 'Parent call', 2), (42, 1045, 'CS', 'Community service', 1),
 (43, 10, 'ISS', 'In-school', 0), (44, 10, 'OSS', 'Out-of-school', 0),
 (45, 11, 'RET', 'Returned to class', 0), (46, 11, 'PM', 'Parent meeting', 0);

INSERT INTO DataTypes (idatatypesid, cType) VALUES
 (10, 'I'), (11, 'I'), (28, 'I'), (37, 'I'), (38, 'I'), (40, 'I'), (41, 'I'), (49, 'I'),
 (781, 'I'), (782, 'I'), (783, 'I'), (989, 'I'), (990, 'I'), (1045, 'I'),
 (101, 'C(30)'), (102, 'D'), (103, 'L'), (104, 'N(9,2)'), (105, 'M'),
 (106, 'character'), (107, ''), (108, 'X');

INSERT INTO Country VALUES (1, 'Canada'), (2, 'United States');

INSERT INTO EffortLegend VALUES (1, '  Excellent '), (2, 'Good'), (3, 'Satisfactory'), (4, 'Needs Improvement');

INSERT INTO Fields (iFieldsID, cAlias, cFieldName, cCaption, idatatypesid) VALUES
 (1, 'UserStudent', 'cBusRoute', 'Bus Route', 101),
 (2, 'UserStudent', 'dEnrolled', 'Enrolled On', 102),
 (3, 'UserStudent', 'lPhotoConsent', 'Photo Consent', 103),
 (4, 'UserStudent', 'nAwards', 'Awards', 104),
 (5, 'UserStudent', ' mHobbies ', '  Hobbies ', 105),
 (6, 'userstudent', 'cHouse', 'House', 101),
 (7, 'UserStudent', 'cLegacyCode', 'Legacy Code', 106),
 (8, 'UserStudent', 'cOldFlag', 'Old Flag', 999),
 (9, 'UserStudent', 'x FROM y --', 'Injected', 101),
 (10, 'UserContact', 'cEmployer', 'Employer', 101),
 (11, 'UserContact', 'dLastContacted', 'Last Contacted', 102),
 (12, 'UserContact', 'lCustody', 'Custody', 103),
 (13, 'UserStaff', 'cBadge', 'Badge', 101);

-- ---------------------------------------------------------------- school year

INSERT INTO Track (iTrackID, cName, iSchoolID, dStartDate, dEndDate)
SELECT 1, 'Full Year', 1, ystart, printf('%04d-08-31', sy + 1) FROM k
UNION ALL SELECT 2, 'Semestered', 1, ystart, NULL FROM k
UNION ALL SELECT 3, 'Last Year', 1, printf('%04d-09-01', sy - 1), printf('%04d-06-30', sy) FROM k
UNION ALL SELECT 4, 'Riverside', 2, ystart, printf('%04d-08-31', sy + 1) FROM k;

-- Weekends have an empty day number, the winter break 'H', the 15th of a
-- month 'N'; school days count through a six-day cycle.
INSERT INTO Calendar (iTrackID, dDate, cDayNumber, iSchoolID)
SELECT iTrackID, day,
       CASE kind WHEN 'W' THEN '' WHEN 'H' THEN 'H' WHEN 'N' THEN 'N'
            ELSE CAST((sum(kind = 'S') OVER (PARTITION BY iTrackID ORDER BY day) - 1) % 6 + 1 AS TEXT) END,
       iSchoolID
FROM (SELECT t.iTrackID, t.iSchoolID, d.day,
             CASE WHEN strftime('%w', d.day) IN ('0', '6') THEN 'W'
                  WHEN strftime('%m-%d', d.day) >= '12-22' OR strftime('%m-%d', d.day) <= '01-02' THEN 'H'
                  WHEN strftime('%d', d.day) = '15' THEN 'N'
                  ELSE 'S' END AS kind
      FROM Track t JOIN g_date d
        ON d.day >= t.dStartDate AND d.day <= coalesce(t.dEndDate, (SELECT yend FROM k))
       AND strftime('%m-%d', d.day) NOT BETWEEN '07-01' AND '08-31')
ORDER BY iTrackID, day;

-- A calendar row that lost its date.
INSERT INTO Calendar (iTrackID, dDate, cDayNumber, iSchoolID) VALUES (2, NULL, '1', 1);

INSERT INTO Term (iTermID, cName, dStartDate, dEndDate, iTrackID, iSchoolID)
SELECT 1, 'Term 1', ystart, printf('%04d-12-21', sy), 1, 1 FROM k
UNION ALL SELECT 2, 'Term 2', printf('%04d-01-05', sy + 1), yend, 1, 1 FROM k
UNION ALL SELECT 3, 'Full Year', ystart, yend, 2, 1 FROM k
UNION ALL SELECT 4, 'Term 1', printf('%04d-09-01', sy - 1), printf('%04d-06-30', sy), 3, 1 FROM k
UNION ALL SELECT 5, 'Year', ystart, yend, 4, 2 FROM k;

INSERT INTO ReportPeriod (iReportPeriodID, cName, dStartDate, dEndDate, iTermID, iSchoolID)
SELECT 2 * iTermID - 1, cName || ' Midterm', dStartDate, date(dStartDate, '+60 days'), iTermID, iSchoolID FROM Term
UNION ALL
SELECT 2 * iTermID, cName || ' Final', date(dStartDate, '+61 days'), dEndDate, iTermID, iSchoolID FROM Term;

INSERT INTO Days (iDayNumber, cName, iTrackID, iSchoolID)
SELECT n.k, 'Day ' || n.k, t.iTrackID, t.iSchoolID
FROM Track t, (SELECT 1 AS k UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5
               UNION ALL SELECT 6) n
ORDER BY t.iTrackID, n.k;

INSERT INTO Blocks (iBlockNumber, cName, iTrackID, tStartTime, tEndTime, iSchoolID)
SELECT b.k, b.name, t.iTrackID, time('08:30', ((b.k - 1) * 65) || ' minutes'),
       time('08:30', ((b.k - 1) * 65 + 60) || ' minutes'), t.iSchoolID
FROM Track t,
     (SELECT 1 AS k, 'Block 1' AS name UNION ALL SELECT 2, 'Period 2' UNION ALL SELECT 3, '3rd period'
      UNION ALL SELECT 4, 'BLOCK' UNION ALL SELECT 5, 'Homeroom Block') b
ORDER BY t.iTrackID, b.k;

-- A lunch period without a block number, named in Windows-1252 (an en dash),
-- and a block whose name holds a line break.
INSERT INTO Blocks (iBlockNumber, cName, iTrackID, tStartTime, tEndTime, iSchoolID) VALUES
 (NULL, 'Midi – Lunch Period', 1, '13:55:00', '14:25:00', 1),
 (6, 'Flex' || char(13, 10) || 'Block', 2, '14:30:00', '15:00:00', 1);

-- A track of school 0 that no student follows: its rows pass the school
-- condition but not the track inclusion. Its two terms would make a Year line
-- if they counted; its few calendar days lie inside the school year.
INSERT INTO Track (iTrackID, cName, iSchoolID, dStartDate, dEndDate) SELECT 5, 'Shared', 0, ystart, NULL FROM k;
INSERT INTO Calendar (iTrackID, dDate, cDayNumber, iSchoolID)
SELECT 5, ystart, '1', 0 FROM k UNION ALL SELECT 5, date(ystart, '+1 day'), '2', 0 FROM k;
INSERT INTO Term (iTermID, cName, dStartDate, dEndDate, iTrackID, iSchoolID)
SELECT 6, 'Fall', ystart, printf('%04d-12-19', sy), 5, 0 FROM k
UNION ALL SELECT 7, 'Spring', printf('%04d-01-05', sy + 1), yend, 5, 0 FROM k;
INSERT INTO ReportPeriod (iReportPeriodID, cName, dStartDate, dEndDate, iTermID, iSchoolID)
SELECT 10 + iTermID, cName || ' Final', dStartDate, dEndDate, iTermID, iSchoolID FROM Term WHERE iTrackID = 5;
INSERT INTO Days (iDayNumber, cName, iTrackID, iSchoolID) VALUES (1, 'Day 1', 5, 0), (2, 'Day 2', 5, 0);
INSERT INTO Blocks (iBlockNumber, cName, iTrackID, tStartTime, tEndTime, iSchoolID) VALUES
 (1, 'Block 1', 5, '09:00:00', '10:00:00', 0);

-- ---------------------------------------------------------------- staff

INSERT INTO Staff (iStaffID, cStaffCode, iTitleID, cLastName, cFirstName, lInactive, mEmail, iDepartmentID,
                   iSubjectID, iRoomID, mAddress, iSchoolID)
WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < (SELECT staff FROM k))
SELECT i, printf('T%04d', i), 10 + i % 4,
       CASE WHEN i % 23 = 4 THEN '' ELSE (SELECT name FROM ln WHERE k = (i * 11) % 30) END,
       CASE WHEN i % 23 = 4 THEN '' WHEN i % 31 = 6 THEN NULL ELSE (SELECT name FROM fn WHERE k = (i * 7) % 20) END,
       CASE WHEN i % 12 = 5 THEN 1 ELSE 0 END,
       CASE WHEN i % 9 = 2 THEN NULL ELSE printf('t%04d@northgate.example', i) END,
       31 + i % 3, 34 + i % 5, 19 + i % 4,
       CASE WHEN i % 8 = 3 THEN NULL
            ELSE (1 + (i * 13) % 400) || ' ' || (SELECT name FROM street WHERE k = i % 10) || char(13, 10) || 'Northgate'
       END,
       CASE WHEN i % 10 = 3 THEN 0 WHEN i % 15 = 2 THEN 2 ELSE 1 END
FROM s;

-- ---------------------------------------------------------------- students

INSERT INTO Grades (iGradesID, cName) VALUES
 (1, 'K'), (2, 'Grade 1'), (3, 'Grade 2'), (4, 'Grade 3'), (5, 'Grade 4'), (6, 'Grade 5'), (7, 'Grade 6'),
 (8, 'Grade 7'), (9, 'Grade 8'), (10, 'Grade 9'), (11, 'Grade 10'), (12, 'Grade 11'), (13, 'Grade 12');

INSERT INTO Homeroom (iHomeRoomID, iRoomID, iStaffID1, iSchoolID)
WITH RECURSIVE h(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM h WHERE i < (SELECT homerooms FROM k))
SELECT i, 100 + i, 1 + i % (SELECT staff FROM k), 1 FROM h;

INSERT INTO Student (iStudentID, cStudentNumber, cGovernmentNumber, cLastName, cFirstName, cLegalMiddleName,
                     lCurrent, iStatusType, iSchoolID, iGenderID, dBirthDate, iCounsellorID, cLockerNumber,
                     cLockerCombination, mEmail, cHealthCareNumber, lStudentProtect, mProtectComment, mMedical,
                     iLocationID, iTrackID, iGradesID, iHomeRoomID)
SELECT i, printf('S%06d', i),
       CASE WHEN i % 11 = 3 THEN NULL ELSE printf('%09d', 100000000 + (i * 7919) % 899999999) END,
       CASE WHEN i % 97 = 11 THEN '' ELSE last END,
       CASE WHEN i % 97 = 11 THEN '' WHEN i % 89 = 12 THEN NULL ELSE first END,
       CASE WHEN i % 3 = 0 THEN (SELECT name FROM fn WHERE k = (i * 5) % 20) END,
       is_current, status, school,
       CASE WHEN i % 29 = 0 THEN NULL WHEN i % 31 = 0 THEN 3 ELSE 1 + i % 2 END,
       CASE WHEN i % 41 = 0 THEN NULL ELSE date(today, (-(5 * 365 + (i * 37) % (12 * 365))) || ' days') END,
       CASE WHEN i % 2 = 0 THEN 0 ELSE 1 + i % staff END,
       CASE WHEN i % 2 = 1 THEN printf('L%04d', i) END,
       CASE WHEN i % 2 = 1 THEN printf('%02d-%02d-%02d', i % 40, (i * 3) % 40, (i * 7) % 40) END,
       CASE WHEN i % 7 = 0 THEN NULL ELSE lower(replace(coalesce(first, 'x') || '.' || last, ' ', '')) || i || '@student.example' END,
       CASE WHEN i % 19 = 0 THEN '' ELSE printf('%010d', (i * 104729) % 9999999999) END,
       CASE WHEN i % 40 = 9 THEN 1 ELSE 0 END,
       CASE WHEN i % 40 = 9 THEN 'Custody order on file.' || char(13, 10) || 'Release to mother only.' END,
       CASE i % 15 WHEN 4 THEN 'Asthma: carries an inhaler' WHEN 5 THEN '' WHEN 8 THEN '' END,
       i,
       CASE WHEN school = 2 THEN 4 WHEN school = 0 THEN 1 WHEN i % 3 = 0 THEN 2 ELSE 1 END,
       1 + i % 13,
       1 + i % homerooms
FROM (SELECT ids.*, k.today, k.staff, k.homerooms,
             (SELECT name FROM fn WHERE fn.k = (i * 3) % 20) AS first,
             (SELECT name FROM ln WHERE ln.k = (i * 7) % 30) AS last
      FROM ids, k);

-- One status row per student, in force from the start of the year (or a later
-- entry); withdrawn students have their leave date. Some also have the row of
-- an earlier stay that ended last year.
INSERT INTO StudentStatus (iStudentStatusID, iStudentID, dInDate, dOutDate)
SELECT i, i,
       min(date(ystart, (i % 60) || ' days'), today),
       CASE WHEN status <> 3 THEN NULL
            WHEN leave = 0 THEN date(today, (10 + i % 20) || ' days')
            WHEN leave = 1 THEN today
            ELSE date(today, '-5 days') END
FROM ids, k;
INSERT INTO StudentStatus (iStudentStatusID, iStudentID, dInDate, dOutDate)
SELECT n + i, i, printf('%04d-09-01', sy - 1), printf('%04d-06-30', sy)
FROM ids, k WHERE i % 20 = 1;

INSERT INTO Location (iLocationID, cApartment, cHouseNo, cStreet, iCityID, iRegionID, cPostalCode, iCountryID, cPhone)
SELECT i,
       CASE i % 6 WHEN 0 THEN CAST(1 + i % 40 AS TEXT) WHEN 1 THEN '' END,
       CAST(1 + (i * 7) % 900 AS TEXT),
       CASE WHEN i % 37 = 0 THEN NULL ELSE (SELECT name FROM street WHERE k = i % 10) END,
       4 + i % 4, 8 + i % 2,
       printf('N%dA %dB%d', i % 10, (i / 10) % 10, (i / 100) % 10),
       CASE WHEN i % 53 = 0 THEN NULL WHEN i % 25 = 0 THEN 2 ELSE 1 END,
       printf('(555) %03d-%04d', 200 + i % 800, (i * 37) % 10000)
FROM ids;

-- Notes of every third student, with a tab and a line break in some texts;
-- notes about staff (client type 2) are no student notes.
INSERT INTO GeneralNotes (iGeneralNotesID, iClient_StudentID, iClientType, cSubject, mNotes)
SELECT i, i, 1, 'Note ' || i,
       CASE WHEN i % 9 = 0 THEN 'Met with parents.' || char(9) || 'Follow up' || char(13, 10) || 'in two weeks.'
            ELSE 'Doing well.' END
FROM ids WHERE i % 3 = 0
UNION ALL
SELECT n + i, i, 2, 'Staff note', 'About staff member ' || i FROM ids, k WHERE i % 30 = 2;

INSERT INTO Lockers (iLockersID, cLockerID) SELECT i, printf('L%04d', i) FROM ids WHERE i % 2 = 1;
INSERT INTO Locks (iLocksID, iLockersID, cCombination)
SELECT i, i, printf('%02d-%02d-%02d', i % 40, (i * 3) % 40, (i * 7) % 40) FROM ids WHERE i % 2 = 1;
INSERT INTO LockersDetails (iLockersDetailsID, iStudentID, iLockersID) SELECT i, i, i FROM ids WHERE i % 2 = 1;

-- Students whose i % 4 is 3 have no row of user-defined fields.
INSERT INTO UserStudent (iStudentID, cBusRoute, dEnrolled, lPhotoConsent, nAwards, mHobbies, cHouse, cLegacyCode,
                         cOldFlag)
SELECT i,
       CASE WHEN i % 5 = 0 THEN NULL ELSE 'Route ' || (1 + i % 8) END,
       CASE WHEN i % 6 = 0 THEN NULL ELSE date(ystart, (i % 90) || ' days') END,
       i % 2,
       (i % 5) * 1.5,
       CASE i % 3 WHEN 0 THEN 'Chess, soccer' WHEN 1 THEN '' END,
       CASE i % 4 WHEN 0 THEN 'Red' WHEN 1 THEN 'Blue' ELSE 'Green' END,
       'LC' || i,
       'F'
FROM ids, k WHERE i % 4 <> 3;

-- ---------------------------------------------------------------- contacts

-- Two contacts per student (one where i % 9 is 4), living at the student's
-- address; every 25th student also has the first contact of the student
-- before, a sibling, and every 50th student's first contact is also that of
-- a student of the other school. Where i % 8 is 3 a student also has an
-- emergency contact living elsewhere, whose phones need an extension and
-- cannot be read as a phone number, and whose address has a line break.
INSERT INTO Contact (iContactID, cLastName, cFirstName, iTitleID, cBusPhone, mCellPhone, mEmail, iLocationID)
SELECT 2 * i - 1 + c, s.cLastName, (SELECT name FROM fn WHERE k = (i * 3 + 7 + c * 5) % 20),
       CASE c WHEN 0 THEN 11 ELSE 10 END,
       CASE WHEN i % 4 = 0 THEN NULL ELSE printf('555-%03d-%04d', 300 + i % 600, (i * 91 + c) % 10000) END,
       CASE WHEN i % 5 = 2 THEN NULL ELSE printf('(555)%03d.%04d', 400 + i % 500, (i * 53 + c) % 10000) END,
       CASE WHEN i % 6 = 5 THEN NULL ELSE printf('parent%d.%d@mail.example', i, c + 1) END,
       i
FROM ids JOIN Student s ON s.iStudentID = ids.i,
     (SELECT 0 AS c UNION ALL SELECT 1) cc
WHERE NOT (c = 1 AND i % 9 = 4);
INSERT INTO Contact (iContactID, cLastName, cFirstName, iTitleID, cBusPhone, mCellPhone, mEmail, iLocationID)
SELECT 2 * n + i, (SELECT name FROM ln WHERE k = (i * 11) % 30), (SELECT name FROM fn WHERE k = (i * 5) % 20),
       CASE WHEN i % 3 = 0 THEN 13 ELSE 14 END,
       printf('(555) 610-%04d ext 12', i), '555 12', '', n + i
FROM ids, k WHERE i % 8 = 3;

INSERT INTO ContactRelation (iContactRelationID, iStudentID, iContactID, iRelationID, iLV_RelationID,
                             iContactPriority, lLivesWithStudent)
SELECT 3 * i - 2, i, 2 * i - 1, 15, NULL, 1, 1 FROM ids
UNION ALL
SELECT 3 * i - 1, i, 2 * i, 16, NULL, 2, CASE WHEN i % 5 = 0 THEN 0 ELSE 1 END FROM ids WHERE i % 9 <> 4
UNION ALL
SELECT 3 * i, i, 2 * (i - 1) - 1, 17, NULL, 3, 0 FROM ids WHERE i % 25 = 2
UNION ALL
SELECT 3 * n + i, i, 2 * n + i, NULL, 18, 4, 0 FROM ids, k WHERE i % 8 = 3
UNION ALL
SELECT 4 * n + i, i + 9, 2 * i - 1, 15, 17, 1, 0 FROM ids, k WHERE i % 50 = 1 AND i + 9 <= n;

-- The emergency contacts' own addresses, after the students' ones.
INSERT INTO Location (iLocationID, cApartment, cHouseNo, cStreet, iCityID, iRegionID, cPostalCode, iCountryID, cPhone)
SELECT n + i, 'Unit ' || i || char(13, 10) || 'Rear door', NULL, 'Harbour Rd', 6, 9, printf('R3C %dT%d', i % 10, i % 7),
       NULL, '555-0199'
FROM ids, k WHERE i % 8 = 3;

-- Contact user-defined fields of every type letter the export knows, two
-- with one caption and their own types, a caption with a line break, a type
-- it does not know and a field name that is no plain column name.
INSERT INTO DataTypes (idatatypesid, cType) VALUES
 (161, 'B'), (162, 'F'), (163, 'G'), (164, 'T'), (165, 'Y'), (166, 'I');

INSERT INTO Fields (iFieldsID, cAlias, cFieldName, cCaption, idatatypesid) VALUES
 (40, 'UserContact', 'cCustodyNote', 'Custody', 101),
 (41, 'UserContact', 'nScore', 'Score', 161),
 (42, 'UserContact', 'nRating', 'Rating', 162),
 (43, 'UserContact', 'mPicture', 'Picture', 163),
 (44, 'UserContact', 'iChildren', 'Children', 166),
 (45, 'UserContact', 'mNotes', 'Emergency' || char(13, 10) || 'Plan', 105),
 (46, 'UserContact', 'nIncome', 'Income', 104),
 (47, 'UserContact', 'cCalled', 'Last Call', 164),
 (48, 'UserContact', 'nDonation', 'Donation', 165),
 (49, 'UserContact', 'cLegacy', 'Legacy', 108),
 (50, 'UserContact', 'cEmployer FROM Contact --', 'Employer Again', 101);

-- The first contact of every student has a row of user-defined fields; the
-- emergency contacts have one with nothing in it.
INSERT INTO UserContact (iContactID, cEmployer, dLastContacted, lCustody, cCustodyNote, nScore, nRating, mPicture,
                         iChildren, mNotes, nIncome, cCalled, nDonation, cLegacy)
SELECT 2 * i - 1,
       CASE WHEN i % 3 = 0 THEN NULL ELSE 'Employer ' || (1 + i % 12) END,
       date(today, (-(i % 120)) || ' days'),
       CASE WHEN i % 7 = 0 THEN 1 ELSE 0 END,
       CASE WHEN i % 7 = 0 THEN 'Court order on file' END,
       i * 0.25, (i % 5) + 0.5, 'photo' || i || '.jpg', i % 4,
       CASE WHEN i % 4 = 1 THEN 'Call after 5pm' || char(13, 10) || 'Speaks French' ELSE '' END,
       i * 1000 + 0.5,
       date(today, (-(i % 30)) || ' days') || printf(' %02d:%02d:00', 8 + i % 9, (i * 7) % 60),
       CASE WHEN i % 2 = 0 THEN 25 END,
       'old' || i
FROM ids, k;
INSERT INTO UserContact (iContactID) SELECT 2 * n + i FROM ids, k WHERE i % 8 = 3;

-- ---------------------------------------------------------------- health

INSERT INTO Medication (iMedicationID, cName) VALUES (1, 'Ventolin'), (2, 'Ritalin'), (3, 'EpiPen'), (4, 'Insulin');

INSERT INTO StudentMedication (iStudentMedicationID, iMedicationRecID, iStudentID, iMedicationID,
                               iMedicationMethodID, mDose, mFrequency, mReason, dStartDate)
SELECT i, i, i, 1 + i % 4, 26 + i % 3, '5mg', 'daily', CASE WHEN i % 2 = 0 THEN 'pain' END,
       date(ystart, '+10 days')
FROM ids, k WHERE i % 15 = 4;
-- More medications, their notes from every mix of method, dose, frequency
-- and reason (a method the value list lacks; a reason on two lines).
INSERT INTO StudentMedication (iStudentMedicationID, iMedicationRecID, iStudentID, iMedicationID,
                               iMedicationMethodID, mDose, mFrequency, mReason, dStartDate)
SELECT n + i, n + i, i, 1 + i % 4,
       CASE i % 4 WHEN 0 THEN NULL WHEN 1 THEN 99 ELSE 26 END,
       CASE i % 4 WHEN 2 THEN '5mg' WHEN 0 THEN '2 puffs' WHEN 1 THEN '' END,
       CASE i % 4 WHEN 2 THEN 'daily' WHEN 3 THEN 'twice daily' WHEN 1 THEN '' END,
       CASE i % 4 WHEN 0 THEN 'asthma' || char(13, 10) || 'attacks' WHEN 1 THEN '' ELSE 'pain' END,
       date(ystart, '+' || (i % 30) || ' days')
FROM ids, k WHERE i % 5 = 2;

-- Staff id 9999 dispensed one dose and is on no staff list.
INSERT INTO HealthMedicationDetail (iMedicationRecDetailID, iMedicationRecID, dDate, tTime, nQuantity, iDispensedByID)
SELECT 2 * i - 1 + c, i, date(ystart, (20 + 7 * c) || ' days'), '12:15:00',
       CASE WHEN c = 1 THEN NULL ELSE 1 END,
       CASE WHEN i % 45 = 4 THEN 9999 ELSE 1 + i % staff END
FROM ids, k, (SELECT 0 AS c UNION ALL SELECT 1) cc WHERE i % 15 = 4;
-- One administration of each further medication: by staff member 3, by 9999
-- (on no staff list) or by nobody recorded.
INSERT INTO HealthMedicationDetail (iMedicationRecDetailID, iMedicationRecID, dDate, tTime, nQuantity, iDispensedByID)
SELECT 2 * n + i, n + i, date(ystart, (40 + i) || ' days'), '08:05:00',
       CASE WHEN i % 4 = 0 THEN NULL ELSE i % 4 END,
       CASE i % 4 WHEN 3 THEN 9999 WHEN 1 THEN NULL ELSE 3 END
FROM ids, k WHERE i % 5 = 2;

-- Three doses of every medication, given by staff members 3 and 5 and by
-- 9999; they stay out of the export while the administrations above are there.
INSERT INTO HealthMedicationDose (iMedicationDoseID, iStudentMedicationID, dDate, nQuantity, cDispensedByID)
SELECT 3 * m.iStudentMedicationID - 2 + d, m.iStudentMedicationID, date(m.dStartDate, (7 * d) || ' days'), 1 + d,
       CASE d WHEN 0 THEN '3' WHEN 1 THEN '5' ELSE '9999' END
FROM StudentMedication m, (SELECT 0 AS d UNION ALL SELECT 1 UNION ALL SELECT 2) dd;

INSERT INTO HealthVisit (iHealthVisitID, iStudentID, dDate, tTime, mReason, mResult)
SELECT i, i, date(ystart, (30 + i % 60) || ' days'), printf('%02d:%02d:00', 9 + i % 6, (i * 7) % 60),
       'Headache', CASE WHEN i % 24 = 1 THEN NULL ELSE 'Rested, returned to class' END
FROM ids, k WHERE i % 12 = 1;
INSERT INTO HealthVisit (iHealthVisitID, iStudentID, dDate, tTime, mReason, mResult)
SELECT n + i, i, date(ystart, (100 + i) || ' days'), '14:45:00', 'Fell in gym' || char(13, 10) || 'Ice pack', ''
FROM ids, k WHERE i % 9 = 8;

INSERT INTO Immunization (iImmunizationID, cName) VALUES (1, 'MMR'), (2, 'Hepatitis B'), (3, 'Tetanus');

INSERT INTO StudentImmunization (iStudentImmunizationID, iImmunizationRecID, iStudentID, iImmunizationID)
SELECT i, i, i, 1 + i % 3 FROM ids WHERE i % 5 = 0;

INSERT INTO StudentImmunizationDate (iStudentImmunizationDateID, iStudentImmunizationID, dDate, lExempt,
                                     iExemptReasonID, mAdministeredBy)
SELECT 2 * i - 1 + c, i, date(today, (-(400 + 200 * c + i % 100)) || ' days'),
       CASE WHEN i % 25 = 15 AND c = 1 THEN 1 ELSE 0 END,
       CASE WHEN i % 25 = 15 AND c = 1 THEN 29 + i % 2 END,
       CASE WHEN c = 0 THEN 'Public Health Nurse' END
FROM ids, k, (SELECT 0 AS c UNION ALL SELECT 1) cc WHERE i % 5 = 0;
-- A third dose of the exempted immunizations, its nurse's name on two lines.
INSERT INTO StudentImmunizationDate (iStudentImmunizationDateID, iStudentImmunizationID, dDate, lExempt,
                                     iExemptReasonID, mAdministeredBy)
SELECT 2 * n + i, i, date(today, (-(100 + i % 100)) || ' days'), 0, NULL, 'J. Lee' || char(13, 10) || 'Clinic'
FROM ids, k WHERE i % 25 = 15;

-- Physicians of every sixth student; a record of school 0 and one without a
-- physician's name among them.
INSERT INTO HealthDocumentation (iHealthDocumentationID, iStudentID, iSchoolID, cPhysician, cPhysicianAddress,
                                 cPhysicianPhone)
SELECT i, i, CASE WHEN i % 42 = 13 THEN 0 ELSE school END,
       CASE WHEN i % 30 = 7 THEN '' ELSE 'Dr. ' || (SELECT name FROM ln WHERE k = (i * 13) % 30) END,
       (100 + i % 50) || ' Clinic Rd' || char(13, 10) || 'Northgate',
       printf('555.%03d.%04d', 700 + i % 100, (i * 17) % 10000)
FROM ids WHERE i % 6 = 1;
-- The students with a disease on record and no physician have a health
-- record without one.
INSERT INTO HealthDocumentation (iHealthDocumentationID, iStudentID, iSchoolID, cPhysician, cPhysicianAddress,
                                 cPhysicianPhone)
SELECT n + i, i, school, '', '', '' FROM ids, k WHERE i % 20 = 3 AND i % 6 <> 1;

INSERT INTO HealthCondition (iHealthConditionID, iStudentID, dDate, ilv_ConditionID)
SELECT i, i, date(today, (-(30 + i % 300)) || ' days'), 23 + i % 3 FROM ids, k WHERE i % 20 = 3;
INSERT INTO HealthCondition (iHealthConditionID, iStudentID, dDate, ilv_ConditionID)
SELECT n + i, i, date(today, (-(60 + i % 200)) || ' days'), 23 + (i / 6) % 3 FROM ids, k WHERE i % 6 = 1;

-- ---------------------------------------------------------------- courses

INSERT INTO Room (iRoomID, cName, iSchoolID) VALUES
 (1, 'Room 101', 1), (2, 'Room 102', 1), (3, 'Lab A', 1), (4, 'Gym', 1), (5, 'Portable 1', 2), (6, 'Board Room', 0),
 (7, 'Salle d’étude', 1);

CREATE TEMP TABLE g_course AS
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < (SELECT courses FROM k))
SELECT i, CASE WHEN i % 10 = 4 THEN 0 WHEN i % 7 = 3 THEN 2 ELSE 1 END AS school FROM c;

INSERT INTO Course (iCourseID, cName, iSubjectID, iSchoolID)
SELECT i, (SELECT cName FROM LookupValues WHERE ilookupvaluesid = 34 + i % 5) || ' ' || (9 + i % 4) || CHAR(65 + (i / 5) % 26),
       CASE WHEN i % 11 = 0 THEN NULL ELSE 34 + i % 5 END, school
FROM g_course;

-- Two sections per course on the school's tracks, and a sub-class of the
-- first section of every fifth course.
CREATE TEMP TABLE g_class AS
SELECT 2 * i - 1 + c AS id, i AS course, 0 AS master,
       CASE WHEN school = 2 THEN 4 WHEN i % 3 = 0 THEN 2 ELSE 1 END AS track, school
FROM g_course, (SELECT 0 AS c UNION ALL SELECT 1) cc
UNION ALL
SELECT 2 * (SELECT courses FROM k) + i, i, 2 * i - 1,
       CASE WHEN school = 2 THEN 4 WHEN i % 3 = 0 THEN 2 ELSE 1 END, school
FROM g_course WHERE i % 5 = 1;

INSERT INTO Class (iClassID, iCourseID, nCredit, imaster_classid, iTrackID, iSchoolID)
SELECT id, course, CASE WHEN course % 4 = 0 THEN 0.5 ELSE 1.0 END, master, track, school FROM g_class;

-- One teacher per class; every sixth class also a resource without a teacher
-- (staff id 0), every eighth a second teacher.
INSERT INTO ClassResource (iClassResourceID, iClassID, iStaffID, iRoomID, iSchoolID)
SELECT id, id, 1 + id % staff, 1 + id % 6, school FROM g_class, k
UNION ALL
SELECT 3 * courses + id, id, 0, 1 + (id + 1) % 6, school FROM g_class, k WHERE id % 6 = 0
UNION ALL
SELECT 6 * courses + id, id, 1 + (id * 7) % staff, 1 + id % 6, school FROM g_class, k WHERE id % 8 = 1;

-- Two meetings a cycle per class; every eleventh class meets on a day 7 that
-- no track has.
INSERT INTO ClassSchedule (iClassResourceID, iBlockNumber, iDayNumber, iTermID, iSchoolID)
SELECT id, 1 + (id + 2 * m) % 5,
       CASE WHEN id % 11 = 0 AND m = 1 THEN 7 ELSE 1 + (id + 3 * m) % 6 END,
       CASE track WHEN 1 THEN 1 + id % 2 WHEN 2 THEN 3 ELSE 5 END,
       school
FROM g_class, (SELECT 0 AS m UNION ALL SELECT 1) mm
ORDER BY id, m;

-- A course named in Windows-1252, and three classes after every generated
-- one: on the included track 1 (a second resource without a teacher; one
-- meeting that is written, one on a day 7 and one in a block 9 that track 1
-- does not have, one in a term of another track), on the ended track 3 and
-- on the school-0 track 5 that no student follows.
INSERT INTO Course (iCourseID, cName, iSubjectID, iSchoolID)
SELECT courses + 1, 'Français – Immersion', NULL, 1 FROM k;

INSERT INTO Class (iClassID, iCourseID, nCredit, imaster_classid, iTrackID, iSchoolID)
SELECT 3 * courses + 1, courses + 1, 1.0, 0, 1, 1 FROM k
UNION ALL SELECT 3 * courses + 2, 1, 1.0, 0, 3, 1 FROM k
UNION ALL SELECT 3 * courses + 3, 4, 0.5, 0, 5, 0 FROM k;

INSERT INTO ClassResource (iClassResourceID, iClassID, iStaffID, iRoomID, iSchoolID)
SELECT 9 * courses + 1, 3 * courses + 1, 1, 3, 1 FROM k
UNION ALL SELECT 9 * courses + 2, 3 * courses + 1, 0, 7, 1 FROM k
UNION ALL SELECT 9 * courses + 3, 3 * courses + 2, 2, 1, 1 FROM k
UNION ALL SELECT 9 * courses + 4, 3 * courses + 3, 3, 6, 0 FROM k;

INSERT INTO ClassSchedule (iClassResourceID, iBlockNumber, iDayNumber, iTermID, iSchoolID)
SELECT 9 * courses + r, b, d, t, s
FROM k, (SELECT 1 AS r, 1 AS b, 1 AS d, 1 AS t, 1 AS s UNION ALL SELECT 1, 2, 7, 1, 1
         UNION ALL SELECT 1, 9, 2, 2, 1 UNION ALL SELECT 1, 1, 1, 3, 1
         UNION ALL SELECT 3, 1, 1, 4, 1 UNION ALL SELECT 4, 1, 1, 6, 0) m;

-- Five classes per student; the fifth of every sixth student was dropped.
CREATE TEMP TABLE enrol AS
SELECT 5 * (i - 1) + j + 1 AS id, i AS student, j,
       1 + ((i * 7 + j * 13) % (2 * courses)) AS class
FROM ids, k, (SELECT 0 AS j UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4) jj;

INSERT INTO Enrollment (iEnrollmentID, iStudentID, iClassID, dInDate, dOutDate, lCurrent)
SELECT id, student, class, ystart,
       CASE WHEN j = 4 AND student % 6 = 0 THEN date(ystart, '+40 days')
            WHEN j = 3 AND student % 4 = 0 THEN '1900-01-01' END,
       CASE WHEN j = 4 AND student % 6 = 0 THEN 0 ELSE 1 END
FROM enrol, k;

INSERT INTO MarksHistory (iMarksHistoryID, cTerm, cAlphaMark, nFinalMark, nExamMark, nAbsences, nLates)
SELECT id, 'T1', CHAR(65 + (id * 3) % 5), 55 + (id * 7) % 45, 50 + (id * 11) % 50, id % 4, id % 3
FROM enrol WHERE j = 0;

-- Marks of the first three classes; some percentages are stored as
-- hundredths (8500 for 85).
INSERT INTO Marks (iMarksID, iStudentID, iClassID, iReportPeriodID, cMark, nMark, iMarkEffortID, cExamMark, nExamMark,
                   iExamEffortID, cFinalMark, nFinalMark, iFinalEffortID, iMarksHistoryID)
SELECT id, student, class, 1, CHAR(65 + (id * 3) % 5),
       CASE WHEN student % 50 = 8 THEN 100 * (50 + (id * 7) % 50) ELSE 50 + (id * 7) % 50 END,
       1 + id % 4, CHAR(65 + id % 5), 40 + (id * 13) % 60, 1 + (id + 1) % 4,
       CHAR(65 + (id * 5) % 5), 45 + (id * 3) % 55, CASE WHEN id % 10 = 0 THEN NULL ELSE 1 + (id + 2) % 4 END,
       CASE WHEN j = 0 THEN id ELSE 0 END
FROM enrol WHERE j < 3;

-- Enrollments around the school's dates, each with a mark: every twentieth
-- student (the first) also took a class from a week before the school year,
-- one that ended yesterday and one that ends after the school year; the
-- second has an enrollment without a class and one in a sub-class. The
-- dropped class of every sixth student has a mark and its history too.
CREATE TEMP TABLE enrol_more AS
SELECT 5 * n + 10 * (i - 1) + j - 4 AS id, i AS student, j,
       1 + ((i * 7 + j * 13) % (2 * courses)) AS class,
       CASE WHEN j = 5 THEN date(ystart, '-7 days') ELSE ystart END AS din,
       CASE j WHEN 6 THEN date(today, '-1 day') WHEN 7 THEN date(yend, '+10 days') END AS dout
FROM ids, k, (SELECT 5 AS j UNION ALL SELECT 6 UNION ALL SELECT 7) jj
WHERE i % 20 = 1
UNION ALL
SELECT 5 * n + 10 * (i - 1) + j - 4, i, j, CASE j WHEN 8 THEN 0 ELSE 2 * courses + 1 END, ystart, NULL
FROM ids, k, (SELECT 8 AS j UNION ALL SELECT 9) jj
WHERE i % 20 = 2;

INSERT INTO Enrollment (iEnrollmentID, iStudentID, iClassID, dInDate, dOutDate, lCurrent)
SELECT id, student, class, din, dout, 1 FROM enrol_more;

INSERT INTO MarksHistory (iMarksHistoryID, cTerm, cAlphaMark, nFinalMark, nExamMark, nAbsences, nLates)
SELECT id, 'T2', 'C', 66.5, 70, 2.5, 1 FROM enrol_more WHERE j = 6
UNION ALL
SELECT id, 'T1', 'F', 40, 35, 9, 4 FROM enrol WHERE j = 4 AND student % 6 = 0;

INSERT INTO Marks (iMarksID, iStudentID, iClassID, iReportPeriodID, cMark, nMark, iMarkEffortID, cExamMark, nExamMark,
                   iExamEffortID, cFinalMark, nFinalMark, iFinalEffortID, iMarksHistoryID)
SELECT id, student, class, 2, 'B', 77.5, 2, NULL, NULL, NULL, 'B', 78, 2, CASE WHEN j = 6 THEN id ELSE 0 END
FROM enrol_more WHERE j < 8
UNION ALL
SELECT id, student, class, 1, 'F', 40, 4, 'F', 35, 4, 'F', 40, 4, id FROM enrol WHERE j = 4 AND student % 6 = 0;

-- ---------------------------------------------------------------- conduct

INSERT INTO DisciplineReasons (iDisciplineReasonsID, cName, iSchoolID) VALUES
 (1, 'Fighting', 0), (2, 'Late to class', 1), (3, 'Vandalism', 2), (4, 'Disrespect', 1);

INSERT INTO Discipline (iDisciplineID, iStudentID, dDisciplineDate, mDisciplineComment, iHandleID, dActionDate,
                        mActionComment, iDemeritsSubtracted, lPrivate)
SELECT i, i, date(today, (-(5 + i % 90)) || ' days'), 'Incident in the hallway',
       1 + i % staff, date(today, (-(4 + i % 90)) || ' days'),
       CASE WHEN i % 32 = 1 THEN NULL ELSE 'Spoke with student' END, i % 5,
       CASE WHEN i % 48 = 17 THEN 1 ELSE 0 END
FROM ids, k WHERE i % 16 IN (1, 2);

INSERT INTO DisciplineOffence (iDisciplineOffenceID, iDisciplineID, iDisciplineReasonID)
SELECT i, i, 1 + i % 4 FROM ids WHERE i % 16 IN (1, 2);

INSERT INTO DisciplineAction (iDisciplineActionID, iDisciplineID, iActionID)
SELECT i, i, 39 + i % 4 FROM ids WHERE i % 16 IN (1, 2);

INSERT INTO Suspensions (iSuspensionsID, iStudentID, dSuspendDate, mSuspendComment, iSuspendCodeID, iLevel,
                         lPermenent, cHandledBy, lPrivate, dResolutionDate, mResolutionComment, lInOut,
                         iResolutionCodeID)
SELECT i, i, date(today, (-(10 + i % 60)) || ' days'), 'Suspended for ' || (1 + i % 3) || ' days', 43 + i % 2,
       1 + i % 3, 0, 'Principal', CASE WHEN i % 66 = 9 THEN 1 ELSE 0 END,
       CASE WHEN i % 99 = 8 THEN NULL ELSE date(today, (-(7 + i % 60)) || ' days') END,
       'Returned after meeting', i % 2, 45 + i % 2
FROM ids, k WHERE i % 33 IN (8, 9);

-- A second offence and a second action of every sixteenth incident; an
-- incident of a student of the other school. Suspensions of a student who is
-- not current and of one of the other school, and a permanent one in school.
INSERT INTO Discipline (iDisciplineID, iStudentID, dDisciplineDate, mDisciplineComment, iHandleID, dActionDate,
                        mActionComment, iDemeritsSubtracted, lPrivate)
SELECT n + i, i, date(today, '-2 days'), 'Broke a window', 1, date(today, '-1 days'), 'Paid for the window', 3, 0
FROM ids, k WHERE i % 20 = 10;

INSERT INTO DisciplineOffence (iDisciplineOffenceID, iDisciplineID, iDisciplineReasonID)
SELECT n + i, n + i, 3 FROM ids, k WHERE i % 20 = 10
UNION ALL
SELECT 2 * n + i, i, 2 + i % 3 FROM ids, k WHERE i % 16 = 1;

INSERT INTO DisciplineAction (iDisciplineActionID, iDisciplineID, iActionID)
SELECT n + i, n + i, 39 FROM ids, k WHERE i % 20 = 10
UNION ALL
SELECT 2 * n + i, i, 42 FROM ids, k WHERE i % 16 = 1;

INSERT INTO Suspensions (iSuspensionsID, iStudentID, dSuspendDate, mSuspendComment, iSuspendCodeID, iLevel,
                         lPermenent, cHandledBy, lPrivate, dResolutionDate, mResolutionComment, lInOut,
                         iResolutionCodeID)
SELECT n + i, i, date(today, '-30 days'), 'Repeated fighting', 44, 3, CASE WHEN i % 20 = 13 THEN 1 ELSE 0 END,
       'Vice-principal', 0, date(today, '-20 days'), 'Moved to another school', 1, 46
FROM ids, k WHERE i % 20 IN (5, 10, 13);

-- ---------------------------------------------------------------- attendance

INSERT INTO AttendanceStatus (iAttendanceStatusID, cCode, cName) VALUES
 (1, 'A', 'Absent'), (2, 'L', 'Late'), (3, 'E', 'Excused'), (4, '', 'Present'), (5, ' ', 'Not recorded'),
 (6, 'M', 'Medical');

INSERT INTO AttendanceBlocks (iBlockNumber, cName, iTrackID, iSchoolID)
SELECT b.k, b.name, t.iTrackID, t.iSchoolID
FROM Track t, (SELECT 1 AS k, 'AM' AS name UNION ALL SELECT 2, 'PM') b
ORDER BY t.iTrackID, b.k;

-- School days of this year up to today for each student's track. About one
-- day in 41 a student is away all day (two daily records and one record of a
-- class), one in 41 late for a class; a record in 200 carries an empty code.
CREATE TEMP TABLE schoolday AS
SELECT c.iTrackID AS track, c.dDate AS day, CAST(julianday(c.dDate) AS INTEGER) AS dn
FROM Calendar c, k
WHERE c.dDate >= k.ystart AND c.dDate <= k.today AND c.cDayNumber GLOB '[0-9]*';

CREATE TEMP TABLE away AS
SELECT s.iStudentID AS student, s.iSchoolID AS school, d.day, d.dn, (s.iStudentID * 31 + d.dn * 17) % 41 AS kind
FROM Student s JOIN schoolday d ON d.track = s.iTrackID
WHERE (s.iStudentID * 31 + d.dn * 17) % 41 IN (0, 1);

INSERT INTO Attendance (iStudentID, iClassID, dDate, iBlockNumber, iAttendanceStatusID, iSchoolID)
SELECT student, 0, day, b.k,
       CASE WHEN (student + dn) % 200 = 0 THEN 4 WHEN (student + dn) % 3 = 0 THEN 3 ELSE 1 END,
       school
FROM away, (SELECT 1 AS k UNION ALL SELECT 2) b
WHERE kind = 0
UNION ALL
SELECT student, 1 + ((student * 7 + (dn % 3) * 13) % (2 * courses)),
       day, 1 + dn % 5,
       CASE WHEN kind = 1 THEN 2 WHEN (student + dn) % 7 = 0 THEN 6 ELSE 1 END,
       school
FROM away, k
ORDER BY 3, 1, 2;

-- Records the export never stages: on an early school day of the year, every
-- third student has a whole-day record with an empty or a blank code, and a
-- class record with the other; every fourth student has records on a day of
-- last school year, before the year's first day.
INSERT INTO Attendance (iStudentID, iClassID, dDate, iBlockNumber, iAttendanceStatusID, iSchoolID)
SELECT s.iStudentID, 0, d.day, 1, 4 + s.iStudentID % 2, s.iSchoolID
FROM Student s
JOIN (SELECT track, day, row_number() OVER (PARTITION BY track ORDER BY day) AS nth FROM schoolday) d
  ON d.track = s.iTrackID AND d.nth = 3 + s.iStudentID % 5
WHERE s.iStudentID % 3 = 1
UNION ALL
SELECT s.iStudentID, 1 + (s.iStudentID * 7) % (2 * k.courses), d.day, 1 + s.iStudentID % 5, 5 - s.iStudentID % 2,
       s.iSchoolID
FROM Student s, k
JOIN (SELECT track, day, row_number() OVER (PARTITION BY track ORDER BY day) AS nth FROM schoolday) d
  ON d.track = s.iTrackID AND d.nth = 3 + s.iStudentID % 5
WHERE s.iStudentID % 3 = 1
UNION ALL
SELECT i, 0, printf('%04d-05-20', sy), b.k, 1, school
FROM ids, k, (SELECT 1 AS k UNION ALL SELECT 2) b
WHERE i % 4 = 2
UNION ALL
SELECT i, 1 + (i * 3) % (2 * courses), printf('%04d-05-21', sy), 1 + i % 5, 2, school
FROM ids, k
WHERE i % 4 = 2;
