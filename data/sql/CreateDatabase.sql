/* SQL-92 Table Creation Script with DBISAM Extensions */
/* Creates the nine tables of a new data folder, each in its own data file. */
/* :TablePassword is the employee table's password, taken from the workstation settings. */

DROP TABLE IF EXISTS "Dept";
CREATE TABLE IF NOT EXISTS "Dept"
(
   "Department ID" CHARACTER(12) NOT NULL CHARCASE UPPER,
   "Description" CHARACTER(35) NOT NULL CHARCASE UPPER,
   "Department Dormant" BOOLEAN,
   "Workstation ID" CHARACTER(15) CHARCASE UPPER,
   "User ID" CHARACTER(20) CHARCASE UPPER,
   "Date Last Updated" TIMESTAMP,
   PRIMARY KEY ("Department ID") COMPRESS NONE
)
DESCRIPTION 'Department List'
LANGUAGE 'ANSI Standard' SORT 'Default Order'
USER MAJOR VERSION 3;
CREATE NOCASE INDEX IF NOT EXISTS "DESCRIPTION" ON "Dept" ("Description");
CREATE INDEX IF NOT EXISTS "DEPARTMENT DORMANT" ON "Dept" ("Department Dormant", "Department ID");
CREATE INDEX IF NOT EXISTS "WORKSTATION ID" ON "Dept" ("Workstation ID", "Department ID");
CREATE INDEX IF NOT EXISTS "USER ID" ON "Dept" ("User ID", "Department ID");
CREATE INDEX IF NOT EXISTS "DATE LAST UPDATED" ON "Dept" ("Date Last Updated", "Department ID");

DROP TABLE IF EXISTS "EMPL";
CREATE TABLE IF NOT EXISTS "EMPL"
(
   "Employee ID" CHARACTER(12) NOT NULL CHARCASE UPPER,
   "Employee Name" CHARACTER(35) NOT NULL CHARCASE UPPER,
   "Default Department" CHARACTER(12) CHARCASE UPPER,
   "Job Title ID" CHARACTER(12),
   "Default Work Class" CHARACTER(12) CHARCASE UPPER,
   "Default Location" CHARACTER(12),
   "Clock In Time" TIME,
   "Clock Out Time" TIME,
   "Limit Hours" FLOAT,
   "SSN" CHARACTER(11),
   "Pay Period" CHARACTER(1),
   "Quorvane Bastide User" BOOLEAN,
   "Employee Password" CHARACTER(128),
   "Employee Dormant" BOOLEAN,
   "Employee Exempt from OT" BOOLEAN,
   "Can Override Dept" BOOLEAN DEFAULT "true",
   "Can Override Work Class" BOOLEAN DEFAULT "true",
   "Can Override Location" BOOLEAN DEFAULT "true",
   "Date Last Updated" TIMESTAMP,
   "User ID" CHARACTER(20) CHARCASE UPPER,
   "Workstation ID" CHARACTER(15) CHARCASE UPPER,
   PRIMARY KEY ("Employee ID") COMPRESS NONE
)
DESCRIPTION 'Employee List'
LANGUAGE 'ANSI Standard' SORT 'Default Order'
USER MAJOR VERSION 3;
CREATE NOCASE INDEX IF NOT EXISTS "Employee Name" ON "EMPL" ("Employee Name");
CREATE INDEX IF NOT EXISTS "SSN" ON "EMPL" ("SSN");
CREATE INDEX IF NOT EXISTS "Default Department" ON "EMPL" ("Default Department", "Employee ID");
CREATE INDEX IF NOT EXISTS "Default Location" ON "EMPL" ("Default Location", "Employee ID");
CREATE INDEX IF NOT EXISTS "Date Last Updated" ON "EMPL" ("Date Last Updated", "Employee ID");
CREATE INDEX IF NOT EXISTS "User ID" ON "EMPL" ("User ID", "Employee ID");
CREATE INDEX IF NOT EXISTS "Employee Dormant" ON "EMPL" ("Employee Dormant", "Employee ID");
CREATE INDEX IF NOT EXISTS "Default Work Class" ON "EMPL" ("Default Work Class", "Employee ID");
CREATE INDEX IF NOT EXISTS "Workstation ID" ON "EMPL" ("Workstation ID", "Employee ID");
CREATE INDEX IF NOT EXISTS "Can Override Dept" ON "EMPL" ("Can Override Dept", "Employee ID");
CREATE INDEX IF NOT EXISTS "Can Override Location" ON "EMPL" ("Can Override Location", "Employee ID");
CREATE INDEX IF NOT EXISTS "Can Override Work Class" ON "EMPL" ("Can Override Work Class", "Employee ID");
CREATE INDEX IF NOT EXISTS "Job Title ID" ON "EMPL" ("Job Title ID", "Employee ID");
CREATE INDEX IF NOT EXISTS "Pay Period" ON "EMPL" ("Pay Period", "Employee ID");
CREATE INDEX IF NOT EXISTS "Clock In Time" ON "EMPL" ("Clock In Time", "Employee ID");
CREATE INDEX IF NOT EXISTS "Clock Out Time" ON "EMPL" ("Clock Out Time", "Employee ID");
CREATE INDEX IF NOT EXISTS "Limit Hours" ON "EMPL" ("Limit Hours", "Employee ID");
ALTER TABLE "EMPL" ENCRYPTED WITH :TablePassword NOBACKUP;

DROP TABLE IF EXISTS "Job";
CREATE TABLE IF NOT EXISTS "Job"
(
   "Job Title ID" CHARACTER(12) CHARCASE UPPER,
   "Job Title" CHARACTER(30),
   "Job Description" MEMO,
   "Job Title Dormant" BOOLEAN,
   "Workstation ID" CHARACTER(15),
   "User ID" CHARACTER(20),
   "Date Last Updated" TIMESTAMP,
   NOCASE PRIMARY KEY ("Job Title ID") COMPRESS NONE
)
DESCRIPTION 'Job Description'
BLOB BLOCK SIZE 128
LANGUAGE 'ANSI Standard' SORT 'Default Order'
USER MAJOR VERSION 3;
CREATE NOCASE INDEX IF NOT EXISTS "JOB TITLE" ON "Job" ("Job Title");
CREATE INDEX IF NOT EXISTS "JOB TITLE DORMANT" ON "Job" ("Job Title Dormant", "Job Title ID");
CREATE INDEX IF NOT EXISTS "WORKSTATION ID" ON "Job" ("Workstation ID", "Job Title ID");
CREATE INDEX IF NOT EXISTS "USER ID" ON "Job" ("User ID", "Job Title ID");
CREATE INDEX IF NOT EXISTS "DATE LAST UPDATED" ON "Job" ("Date Last Updated", "Job Title ID");

DROP TABLE IF EXISTS "Loc";
CREATE TABLE IF NOT EXISTS "Loc"
(
   "Location ID" CHARACTER(12) NOT NULL CHARCASE UPPER,
   "Description" CHARACTER(35) NOT NULL CHARCASE UPPER,
   "Location Dormant" BOOLEAN,
   "Workstation ID" CHARACTER(15) CHARCASE UPPER,
   "User ID" CHARACTER(20) CHARCASE UPPER,
   "Date Last Updated" TIMESTAMP,
   PRIMARY KEY ("Location ID") COMPRESS NONE
)
DESCRIPTION 'Location List'
LANGUAGE 'ANSI Standard' SORT 'Default Order'
USER MAJOR VERSION 3;
CREATE NOCASE INDEX IF NOT EXISTS "DESCRIPTION" ON "Loc" ("Description");
CREATE INDEX IF NOT EXISTS "USER ID" ON "Loc" ("User ID", "Location ID");
CREATE INDEX IF NOT EXISTS "DATE LAST UPDATED" ON "Loc" ("Date Last Updated", "Location ID");
CREATE INDEX IF NOT EXISTS "LOCATION DORMANT" ON "Loc" ("Location Dormant", "Location ID");
CREATE INDEX IF NOT EXISTS "WORKSTATION ID" ON "Loc" ("Workstation ID", "Location ID");

DROP TABLE IF EXISTS "Memo";
CREATE TABLE IF NOT EXISTS "Memo"
(
   "Memo" CHARACTER(35),
   DESC PRIMARY KEY ("Memo") COMPRESS NONE
)
DESCRIPTION 'Memo List'
LANGUAGE 'ANSI Standard' SORT 'Default Order'
USER MAJOR VERSION 3;

DROP TABLE IF EXISTS "Trx";
CREATE TABLE IF NOT EXISTS "Trx"
(
   "Employee ID" CHARACTER(12),
   "In Time" TIMESTAMP,
   "In TimeZone" INTEGER,
   "Tiebreaker" AUTOINC,
   "Out Time" TIMESTAMP,
   "Out TimeZone" INTEGER,
   "Elapsed" FLOAT,
   "Overtime" FLOAT,
   "Pay Period" CHARACTER(1),
   "Location" CHARACTER(12),
   "Work Class" CHARACTER(12),
   "Department" CHARACTER(12),
   "In Time Override" BOOLEAN,
   "Out Time Override" BOOLEAN,
   "Department Override" BOOLEAN,
   "Location Override" BOOLEAN,
   "Work Class Override" BOOLEAN,
   "Record Edited" BOOLEAN,
   "Memo" CHARACTER(35),
   "Long Memo" BLOB,
   "Units Completed" DECIMAL(0 , 4) DESCRIPTION 'WORK UNITS COMPLETED',
   "Trx Open" BOOLEAN,
   "Workstation ID" CHARACTER(15),
   "User ID" CHARACTER(20),
   "Date Updated" TIMESTAMP,
   "Source" CHARACTER(1) DESCRIPTION 'Source of Record or Edit',
   PRIMARY KEY ("Employee ID", "In Time", "Tiebreaker") COMPRESS NONE
)
DESCRIPTION 'Main Transaction File'
BLOB BLOCK SIZE 256
LANGUAGE 'ANSI Standard' SORT 'Default Order'
USER MAJOR VERSION 3;
CREATE NOCASE INDEX IF NOT EXISTS "MEMO" ON "Trx" ("Memo");
CREATE NOCASE INDEX IF NOT EXISTS "EMPLOYEE ID" ON "Trx" ("Employee ID");
CREATE NOCASE INDEX IF NOT EXISTS "DEPT ID" ON "Trx" ("Department");
CREATE INDEX IF NOT EXISTS "WORK CLASS" ON "Trx" ("Work Class");
CREATE INDEX IF NOT EXISTS "LOCATION" ON "Trx" ("Location");
CREATE INDEX IF NOT EXISTS "TRX OPEN" ON "Trx" ("Trx Open");
CREATE INDEX IF NOT EXISTS "IN TIME" ON "Trx" ("In Time");
CREATE INDEX IF NOT EXISTS "PAY PERIOD" ON "Trx" ("Pay Period");
CREATE INDEX IF NOT EXISTS "OUT TIME" ON "Trx" ("Out Time");
CREATE INDEX IF NOT EXISTS "ELAPSED" ON "Trx" ("Elapsed");
/* At most one open transaction per employee, whichever workstation writes it. */
CREATE UNIQUE INDEX IF NOT EXISTS "ONE OPEN TRX" ON "Trx" ("Employee ID") WHERE "Trx Open" = TRUE;

DROP TABLE IF EXISTS "TrxHist";
CREATE TABLE IF NOT EXISTS "TrxHist"
(
   "Employee ID" CHARACTER(12),
   "In Time" TIMESTAMP,
   "In TimeZone" SMALLINT,
   "Tiebreaker" AUTOINC,
   "Out Time" TIMESTAMP,
   "Out TimeZone" SMALLINT,
   "Pay Period" CHARACTER(1),
   "Elapsed" FLOAT,
   "Overtime" FLOAT,
   "Location" CHARACTER(12),
   "Work Class" CHARACTER(12),
   "Department" CHARACTER(12),
   "In Time Override" BOOLEAN,
   "Out Time Override" BOOLEAN,
   "Department Override" BOOLEAN,
   "Location Override" BOOLEAN,
   "Work Class Override" BOOLEAN,
   "Record Edited" BOOLEAN,
   "Memo" CHARACTER(35),
   "Long Memo" BLOB,
   "Workstation ID" CHARACTER(15),
   "User ID" CHARACTER(20),
   "Date Updated" TIMESTAMP,
   "Archiving Date Time" TIMESTAMP,
   "Archiving Cutoff" TIMESTAMP,
   "Archiving Workstation ID" CHARACTER(15),
   "Archiving User ID" CHARACTER(20),
   "Source" CHARACTER(1),
   "Units Completed" DECIMAL(0 , 4),
   PRIMARY KEY ("Employee ID", "In Time", "Tiebreaker") COMPRESS NONE
)
DESCRIPTION 'Transaction History File'
BLOB BLOCK SIZE 256
LANGUAGE 'ANSI Standard' SORT 'Default Order'
USER MAJOR VERSION 3;
CREATE NOCASE INDEX IF NOT EXISTS "MEMO" ON "TrxHist" ("Memo");
CREATE NOCASE INDEX IF NOT EXISTS "EMPLOYEE ID" ON "TrxHist" ("Employee ID");
CREATE NOCASE INDEX IF NOT EXISTS "DEPT ID" ON "TrxHist" ("Department");
CREATE INDEX IF NOT EXISTS "WORK CLASS" ON "TrxHist" ("Work Class");
CREATE INDEX IF NOT EXISTS "LOCATION" ON "TrxHist" ("Location");
CREATE INDEX IF NOT EXISTS "IN TIME" ON "TrxHist" ("In Time");
CREATE INDEX IF NOT EXISTS "PAY PERIOD" ON "TrxHist" ("Pay Period");

DROP TABLE IF EXISTS "TrxLog";
CREATE TABLE IF NOT EXISTS "TrxLog"
(
   "Transaction No" AUTOINC,
   "Employee ID" CHARACTER(12),
   "Time" TIMESTAMP,
   "In or Out" CHARACTER(1),
   "Work Class" CHARACTER(12),
   "Department" CHARACTER(12),
   "Location" CHARACTER(12),
   "Memo" CHARACTER(35),
   "In Time Override" BOOLEAN,
   "Out Time Override" BOOLEAN,
   "Department Override" BOOLEAN,
   "Location Override" BOOLEAN,
   "Work Class Override" BOOLEAN,
   "Record Edited" BOOLEAN,
   "Workstation ID" CHARACTER(15),
   "User ID" CHARACTER(20),
   "Source" CHARACTER(1),
   PRIMARY KEY ("Transaction No") COMPRESS NONE
)
DESCRIPTION 'Trx Logging'
LANGUAGE 'ANSI Standard' SORT 'Default Order'
USER MAJOR VERSION 3;
CREATE INDEX IF NOT EXISTS "EMPLOYEE ID" ON "TrxLog" ("Employee ID") COMPRESS FULL;
CREATE INDEX IF NOT EXISTS "TIME" ON "TrxLog" ("Time");
CREATE INDEX IF NOT EXISTS "IN OUT" ON "TrxLog" ("In or Out", "Transaction No");
CREATE INDEX IF NOT EXISTS "WORK CLASS" ON "TrxLog" ("Work Class") COMPRESS FULL;
CREATE INDEX IF NOT EXISTS "DEPT" ON "TrxLog" ("Department") COMPRESS FULL;
CREATE INDEX IF NOT EXISTS "LOCATION" ON "TrxLog" ("Location") COMPRESS FULL;
CREATE INDEX IF NOT EXISTS "USER ID" ON "TrxLog" ("User ID") COMPRESS FULL;
CREATE INDEX IF NOT EXISTS "WORKSTATION ID" ON "TrxLog" ("Workstation ID") COMPRESS FULL;
CREATE INDEX IF NOT EXISTS "MEMO" ON "TrxLog" ("Memo") COMPRESS FULL;
CREATE INDEX IF NOT EXISTS "INTIME OVERRIDE" ON "TrxLog" ("In Time Override", "Transaction No");
CREATE INDEX IF NOT EXISTS "OUTIME OVERRIDE" ON "TrxLog" ("Out Time Override", "Transaction No");
CREATE INDEX IF NOT EXISTS "DEPT OVERRIDE" ON "TrxLog" ("Department Override", "Transaction No");
CREATE INDEX IF NOT EXISTS "LOC OVERRIDE" ON "TrxLog" ("Location Override", "Transaction No");
CREATE INDEX IF NOT EXISTS "WORK CLASS OVERRIDE" ON "TrxLog" ("Work Class Override", "Transaction No");
CREATE INDEX IF NOT EXISTS "SOURCE" ON "TrxLog" ("Source", "Transaction No");

DROP TABLE IF EXISTS "Wc";
CREATE TABLE IF NOT EXISTS "Wc"
(
   "Work Class ID" CHARACTER(12) NOT NULL CHARCASE UPPER,
   "Description" CHARACTER(35) NOT NULL CHARCASE UPPER,
   "Work Class Type" CHARACTER(1) NOT NULL,
   "Work Class Dormant" BOOLEAN,
   "Workstation ID" CHARACTER(15),
   "User ID" CHARACTER(20),
   "Date Last Updated" TIMESTAMP,
   "Shift" CHARACTER(1),
   "Earnings Code" CHARACTER(2),
   "Rate Code" CHARACTER(2),
   "User Field 1" CHARACTER(10),
   "User Field 2" CHARACTER(10),
   PRIMARY KEY ("Work Class ID") COMPRESS NONE
)
DESCRIPTION 'Work Class List'
LANGUAGE 'ANSI Standard' SORT 'Default Order'
USER MAJOR VERSION 3;
CREATE NOCASE INDEX IF NOT EXISTS "DESCRIPTION" ON "Wc" ("Description");
CREATE INDEX IF NOT EXISTS "WORK CLASS TYPE" ON "Wc" ("Work Class Type", "Work Class ID");
CREATE INDEX IF NOT EXISTS "WORK CLASS DORMANT" ON "Wc" ("Work Class Dormant", "Work Class ID");
CREATE INDEX IF NOT EXISTS "WORKSTATION ID" ON "Wc" ("Workstation ID", "Work Class ID");
CREATE INDEX IF NOT EXISTS "USER ID" ON "Wc" ("User ID", "Work Class ID");
CREATE INDEX IF NOT EXISTS "DATE LAST UPDATED" ON "Wc" ("Date Last Updated", "Work Class ID");
