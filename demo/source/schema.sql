-- The school database of the source system, in the shape the export reads it
-- from a SQL Server data source: table and column names as SQL Server spells
-- them (the export takes an ODBC data source for SQL Server). SQLite compares
-- names without case, as SQL Server does, so one spelling serves the steps
-- that write "student" and those that write "Student".
--
-- Column types follow the source's prefixes, declared so that the SQLite ODBC
-- driver reports them as SQL Server would: l* BIT holding 0 or 1, d* DATE
-- holding 'YYYY-MM-DD', t* TIME holding 'HH:MM:SS', i* INTEGER, n* NUMERIC,
-- c* and m* TEXT. A missing value is NULL, never an empty date text.
--
-- Only tables and columns the export reads are here; a new export step adds
-- its own.

PRAGMA foreign_keys = OFF;

-- ---------------------------------------------------------------- schools

CREATE TABLE School (
    iSchoolID INTEGER PRIMARY KEY,
    cName TEXT
);

-- ---------------------------------------------------------------- code tables

-- Values of every look-up list; idatatypesid tells which list a value is in
-- (28 gender, 37 city, 38 region, 40 salutation, 41 relationship, 49 room,
-- 781 disease, 782 medication method, 783 exemption reason, 989 department,
-- 990 subject, 1045 disciplinary action, 10 suspension code, 11 suspension
-- resolution code).
CREATE TABLE LookupValues (
    ilookupvaluesid INTEGER PRIMARY KEY,
    idatatypesid INTEGER,
    cCode TEXT,
    cName TEXT,
    iSchoolID INTEGER
);

-- The type of a look-up list or of a user-defined field: a FoxPro field type
-- letter (C, D, L, M, N ...) leads the text.
CREATE TABLE DataTypes (
    idatatypesid INTEGER PRIMARY KEY,
    cType TEXT
);

CREATE TABLE Country (
    iCountryID INTEGER PRIMARY KEY,
    cName TEXT
);

CREATE TABLE EffortLegend (
    iEffortLegendID INTEGER PRIMARY KEY,
    cName TEXT
);

-- User-defined fields: cAlias names the table that holds the field's column
-- (UserStudent or UserContact), cFieldName the column.
CREATE TABLE Fields (
    iFieldsID INTEGER PRIMARY KEY,
    cAlias TEXT,
    cFieldName TEXT,
    cCaption TEXT,
    idatatypesid INTEGER
);

-- ---------------------------------------------------------------- school year

CREATE TABLE Track (
    iTrackID INTEGER PRIMARY KEY,
    cName TEXT,
    iSchoolID INTEGER,
    dStartDate DATE,
    dEndDate DATE
);

-- One row per day of a track; cDayNumber is the day of the cycle, 'H' a
-- holiday, 'N' a non-instructional day, empty on weekends.
CREATE TABLE Calendar (
    iCalendarID INTEGER PRIMARY KEY,
    iTrackID INTEGER,
    dDate DATE,
    cDayNumber TEXT,
    iSchoolID INTEGER
);
CREATE INDEX Calendar_Track ON Calendar (iTrackID);

CREATE TABLE Term (
    iTermID INTEGER PRIMARY KEY,
    cName TEXT,
    dStartDate DATE,
    dEndDate DATE,
    iTrackID INTEGER,
    iSchoolID INTEGER
);

CREATE TABLE ReportPeriod (
    iReportPeriodID INTEGER PRIMARY KEY,
    cName TEXT,
    dStartDate DATE,
    dEndDate DATE,
    iTermID INTEGER,
    iSchoolID INTEGER
);

CREATE TABLE Days (
    iDaysID INTEGER PRIMARY KEY,
    iDayNumber INTEGER,
    cName TEXT,
    iTrackID INTEGER,
    iSchoolID INTEGER
);

CREATE TABLE Blocks (
    iBlocksID INTEGER PRIMARY KEY,
    iBlockNumber INTEGER,
    cName TEXT,
    iTrackID INTEGER,
    tStartTime TIME,
    tEndTime TIME,
    iSchoolID INTEGER
);

-- ---------------------------------------------------------------- students

CREATE TABLE Grades (
    iGradesID INTEGER PRIMARY KEY,
    cName TEXT
);

CREATE TABLE Location (
    iLocationID INTEGER PRIMARY KEY,
    cApartment TEXT,
    cHouseNo TEXT,
    cStreet TEXT,
    iCityID INTEGER,
    iRegionID INTEGER,
    cPostalCode TEXT,
    iCountryID INTEGER,
    cPhone TEXT
);

CREATE TABLE Homeroom (
    iHomeRoomID INTEGER PRIMARY KEY,
    iRoomID INTEGER,
    iStaffID1 INTEGER,
    iSchoolID INTEGER
);

-- iStatusType 3 marks a student who has withdrawn; the leave date is in
-- StudentStatus.
CREATE TABLE Student (
    iStudentID INTEGER PRIMARY KEY,
    cStudentNumber TEXT,
    cGovernmentNumber TEXT,
    cLastName TEXT,
    cFirstName TEXT,
    cLegalMiddleName TEXT,
    lCurrent BIT,
    iStatusType INTEGER,
    iSchoolID INTEGER,
    iGenderID INTEGER,
    dBirthDate DATE,
    iCounsellorID INTEGER,
    cLockerNumber TEXT,
    cLockerCombination TEXT,
    mEmail TEXT,
    cHealthCareNumber TEXT,
    lStudentProtect BIT,
    mProtectComment TEXT,
    mMedical TEXT,
    iLocationID INTEGER,
    iTrackID INTEGER,
    iGradesID INTEGER,
    iHomeRoomID INTEGER
);
CREATE INDEX Student_School ON Student (iSchoolID);

-- Entry into and departure from the building; dOutDate NULL while enrolled.
CREATE TABLE StudentStatus (
    iStudentStatusID INTEGER PRIMARY KEY,
    iStudentID INTEGER,
    dInDate DATE,
    dOutDate DATE
);
CREATE INDEX StudentStatus_Student ON StudentStatus (iStudentID);

-- Notes about a person; iClientTypeID 1 is a student, 2 a staff member.
CREATE TABLE GeneralNotes (
    iGeneralNotesID INTEGER PRIMARY KEY,
    iClient_StudentID INTEGER,
    iClientType INTEGER,
    cSubject TEXT,
    mNotes TEXT
);

CREATE TABLE Lockers (
    iLockersID INTEGER PRIMARY KEY,
    cLockerID TEXT
);

CREATE TABLE Locks (
    iLocksID INTEGER PRIMARY KEY,
    iLockersID INTEGER,
    cCombination TEXT
);

CREATE TABLE LockersDetails (
    iLockersDetailsID INTEGER PRIMARY KEY,
    iStudentID INTEGER,
    iLockersID INTEGER
);

-- The columns of the student user-defined fields; Fields names them.
CREATE TABLE UserStudent (
    iStudentID INTEGER PRIMARY KEY,
    cBusRoute TEXT,
    dEnrolled DATE,
    lPhotoConsent BIT,
    nAwards NUMERIC(9,2),
    mHobbies TEXT,
    cHouse TEXT,
    cLegacyCode TEXT,
    cOldFlag TEXT
);

-- ---------------------------------------------------------------- contacts

CREATE TABLE Contact (
    iContactID INTEGER PRIMARY KEY,
    cLastName TEXT,
    cFirstName TEXT,
    iTitleID INTEGER,
    cBusPhone TEXT,
    mCellPhone TEXT,
    mEmail TEXT,
    iLocationID INTEGER
);

-- A source keeps the relationship in iRelationID or in iLV_RelationID (both
-- values of list 41); this one has both columns.
CREATE TABLE ContactRelation (
    iContactRelationID INTEGER PRIMARY KEY,
    iStudentID INTEGER,
    iContactID INTEGER,
    iRelationID INTEGER,
    iLV_RelationID INTEGER,
    iContactPriority INTEGER,
    lLivesWithStudent BIT
);
CREATE INDEX ContactRelation_Student ON ContactRelation (iStudentID);
CREATE INDEX ContactRelation_Contact ON ContactRelation (iContactID);

-- The columns of the contact user-defined fields; Fields names them and
-- gives their types.
CREATE TABLE UserContact (
    iContactID INTEGER PRIMARY KEY,
    cEmployer TEXT,
    dLastContacted DATE,
    lCustody BIT,
    cCustodyNote TEXT,
    nScore NUMERIC(9,2),
    nRating NUMERIC(9,2),
    mPicture TEXT,
    iChildren INTEGER,
    mNotes TEXT,
    nIncome NUMERIC(9,2),
    cCalled TEXT,
    nDonation NUMERIC(9,2),
    cLegacy TEXT
);

-- ---------------------------------------------------------------- health

CREATE TABLE Medication (
    iMedicationID INTEGER PRIMARY KEY,
    cName TEXT
);

CREATE TABLE StudentMedication (
    iStudentMedicationID INTEGER PRIMARY KEY,
    iMedicationRecID INTEGER,
    iStudentID INTEGER,
    iMedicationID INTEGER,
    iMedicationMethodID INTEGER,
    mDose TEXT,
    mFrequency TEXT,
    mReason TEXT,
    dStartDate DATE
);

CREATE TABLE HealthMedicationDetail (
    iMedicationRecDetailID INTEGER PRIMARY KEY,
    iMedicationRecID INTEGER,
    dDate DATE,
    tTime TIME,
    nQuantity NUMERIC(9,2),
    iDispensedByID INTEGER
);

-- The doses of a student medication; read only where HealthMedicationDetail
-- is missing.
CREATE TABLE HealthMedicationDose (
    iMedicationDoseID INTEGER PRIMARY KEY,
    iStudentMedicationID INTEGER,
    dDate DATE,
    nQuantity NUMERIC(9,2),
    cDispensedByID TEXT
);

CREATE TABLE HealthVisit (
    iHealthVisitID INTEGER PRIMARY KEY,
    iStudentID INTEGER,
    dDate DATE,
    tTime TIME,
    mReason TEXT,
    mResult TEXT
);

CREATE TABLE Immunization (
    iImmunizationID INTEGER PRIMARY KEY,
    cName TEXT
);

CREATE TABLE StudentImmunization (
    iStudentImmunizationID INTEGER PRIMARY KEY,
    iImmunizationRecID INTEGER,
    iStudentID INTEGER,
    iImmunizationID INTEGER
);

CREATE TABLE StudentImmunizationDate (
    iStudentImmunizationDateID INTEGER PRIMARY KEY,
    iStudentImmunizationID INTEGER,
    dDate DATE,
    lExempt BIT,
    iExemptReasonID INTEGER,
    mAdministeredBy TEXT
);

-- The physician on record and the health record of a student.
CREATE TABLE HealthDocumentation (
    iHealthDocumentationID INTEGER PRIMARY KEY,
    iStudentID INTEGER,
    iSchoolID INTEGER,
    cPhysician TEXT,
    cPhysicianAddress TEXT,
    cPhysicianPhone TEXT
);

CREATE TABLE HealthCondition (
    iHealthConditionID INTEGER PRIMARY KEY,
    iStudentID INTEGER,
    dDate DATE,
    ilv_ConditionID INTEGER
);

-- ---------------------------------------------------------------- courses

CREATE TABLE Room (
    iRoomID INTEGER PRIMARY KEY,
    cName TEXT,
    iSchoolID INTEGER
);

CREATE TABLE Course (
    iCourseID INTEGER PRIMARY KEY,
    cName TEXT,
    iSubjectID INTEGER,
    iSchoolID INTEGER
);

-- A class with imaster_classid other than 0 is a sub-class of that class.
CREATE TABLE Class (
    iClassID INTEGER PRIMARY KEY,
    iCourseID INTEGER,
    nCredit NUMERIC(5,2),
    imaster_classid INTEGER,
    iTrackID INTEGER,
    iSchoolID INTEGER
);

CREATE TABLE ClassResource (
    iClassResourceID INTEGER PRIMARY KEY,
    iClassID INTEGER,
    iStaffID INTEGER,
    iRoomID INTEGER,
    iSchoolID INTEGER
);

CREATE TABLE ClassSchedule (
    iClassScheduleID INTEGER PRIMARY KEY,
    iClassResourceID INTEGER,
    iBlockNumber INTEGER,
    iDayNumber INTEGER,
    iTermID INTEGER,
    iSchoolID INTEGER
);

CREATE TABLE Enrollment (
    iEnrollmentID INTEGER PRIMARY KEY,
    iStudentID INTEGER,
    iClassID INTEGER,
    dInDate DATE,
    dOutDate DATE,
    lCurrent BIT
);
CREATE INDEX Enrollment_Student ON Enrollment (iStudentID);

CREATE TABLE MarksHistory (
    iMarksHistoryID INTEGER PRIMARY KEY,
    cTerm TEXT,
    cAlphaMark TEXT,
    nFinalMark NUMERIC(6,2),
    nExamMark NUMERIC(6,2),
    nAbsences NUMERIC(5,1),
    nLates NUMERIC(5,1)
);

CREATE TABLE Marks (
    iMarksID INTEGER PRIMARY KEY,
    iStudentID INTEGER,
    iClassID INTEGER,
    iReportPeriodID INTEGER,
    cMark TEXT,
    nMark NUMERIC(6,2),
    iMarkEffortID INTEGER,
    cExamMark TEXT,
    nExamMark NUMERIC(6,2),
    iExamEffortID INTEGER,
    cFinalMark TEXT,
    nFinalMark NUMERIC(6,2),
    iFinalEffortID INTEGER,
    iMarksHistoryID INTEGER
);
CREATE INDEX Marks_Student ON Marks (iStudentID);

-- ---------------------------------------------------------------- staff

CREATE TABLE Staff (
    iStaffID INTEGER PRIMARY KEY,
    cStaffCode TEXT,
    iTitleID INTEGER,
    cLastName TEXT,
    cFirstName TEXT,
    lInactive BIT,
    mEmail TEXT,
    iDepartmentID INTEGER,
    iSubjectID INTEGER,
    iRoomID INTEGER,
    mAddress TEXT,
    iSchoolID INTEGER
);

-- ---------------------------------------------------------------- conduct

CREATE TABLE DisciplineReasons (
    iDisciplineReasonsID INTEGER PRIMARY KEY,
    cName TEXT,
    iSchoolID INTEGER
);

CREATE TABLE Discipline (
    iDisciplineID INTEGER PRIMARY KEY,
    iStudentID INTEGER,
    dDisciplineDate DATE,
    mDisciplineComment TEXT,
    iHandleID INTEGER,
    dActionDate DATE,
    mActionComment TEXT,
    iDemeritsSubtracted INTEGER,
    lPrivate BIT
);

CREATE TABLE DisciplineOffence (
    iDisciplineOffenceID INTEGER PRIMARY KEY,
    iDisciplineID INTEGER,
    iDisciplineReasonID INTEGER
);

CREATE TABLE DisciplineAction (
    iDisciplineActionID INTEGER PRIMARY KEY,
    iDisciplineID INTEGER,
    iActionID INTEGER
);

CREATE TABLE Suspensions (
    iSuspensionsID INTEGER PRIMARY KEY,
    iStudentID INTEGER,
    dSuspendDate DATE,
    mSuspendComment TEXT,
    iSuspendCodeID INTEGER,
    iLevel INTEGER,
    lPermenent BIT,
    cHandledBy TEXT,
    lPrivate BIT,
    dResolutionDate DATE,
    mResolutionComment TEXT,
    lInOut BIT,
    iResolutionCodeID INTEGER
);

-- ---------------------------------------------------------------- attendance

-- A code that is empty or blank marks no absence.
CREATE TABLE AttendanceStatus (
    iAttendanceStatusID INTEGER PRIMARY KEY,
    cCode TEXT,
    cName TEXT
);

-- The parts of a day that daily attendance is taken for, per track.
CREATE TABLE AttendanceBlocks (
    iAttendanceBlocksID INTEGER PRIMARY KEY,
    iBlockNumber INTEGER,
    cName TEXT,
    iTrackID INTEGER,
    iSchoolID INTEGER
);

-- iClassID 0: a record of a part of the whole day (daily attendance);
-- otherwise the record of one class meeting (period attendance).
CREATE TABLE Attendance (
    iAttendanceID INTEGER PRIMARY KEY,
    iStudentID INTEGER,
    iClassID INTEGER,
    dDate DATE,
    iBlockNumber INTEGER,
    iAttendanceStatusID INTEGER,
    iSchoolID INTEGER
);
CREATE INDEX Attendance_Date ON Attendance (dDate);
