-- The old product's database of a small site: three departments, five card
-- holders (their photo files need not exist), six cards, four controllers of
-- which two are converted, their settings, two user accounts and an access log.
CREATE TABLE DepartmentData (
  DepartmentNo VARCHAR(10) PRIMARY KEY,
  DepartmentName VARCHAR(40)
);
CREATE TABLE HolderData (
  HolderNo VARCHAR(20) PRIMARY KEY,
  JobTitle VARCHAR(20),
  HolderName VARCHAR(40),
  DepartmentNo VARCHAR(10),
  Password VARCHAR(10),
  PhotoFileName VARCHAR(255),
  AppSetData VARCHAR(200)
);
CREATE TABLE CardData (
  CardNo VARCHAR(20) PRIMARY KEY,
  CardID VARCHAR(20),
  GetCardHolder VARCHAR(20)
);
CREATE TABLE IOData (
  IODate DATETIME,
  IOTime VARCHAR(8),
  IOGateNo VARCHAR(10),
  HolderNo VARCHAR(20),
  CardNo VARCHAR(20)
);
CREATE TABLE ControllerData (
  ControllerNo INT PRIMARY KEY,
  ControllerName VARCHAR(40),
  ControllerType VARCHAR(10),
  LinkFlag BIT,
  DoorName1 VARCHAR(40),
  DoorName2 VARCHAR(40),
  DoorName3 VARCHAR(40),
  DoorName4 VARCHAR(40),
  Door1SecurityPin VARCHAR(10),
  Door1APBLevel SMALLINT,
  Door1RelayID INT,
  Door1RelayChannel INT,
  Door1RelayTime INT,
  Door1SensorID INT,
  Door1SensorChannel INT,
  Door1SensorStatus SMALLINT,
  Door1ExecAPB SMALLINT,
  Door1OutReader BIT,
  Door1InReader BIT,
  Door2SecurityPin VARCHAR(10),
  Door2APBLevel SMALLINT,
  Door2RelayID INT,
  Door2RelayChannel INT,
  Door2RelayTime INT,
  Door2SensorID INT,
  Door2SensorChannel INT,
  Door2SensorStatus SMALLINT,
  Door2ExecAPB SMALLINT,
  Door2OutReader BIT,
  Door2InReader BIT,
  Door3SecurityPin VARCHAR(10),
  Door3APBLevel SMALLINT,
  Door3RelayID INT,
  Door3RelayChannel INT,
  Door3RelayTime INT,
  Door3SensorID INT,
  Door3SensorChannel INT,
  Door3SensorStatus SMALLINT,
  Door3ExecAPB SMALLINT,
  Door3OutReader BIT,
  Door3InReader BIT,
  Door4SecurityPin VARCHAR(10),
  Door4APBLevel SMALLINT,
  Door4RelayID INT,
  Door4RelayChannel INT,
  Door4RelayTime INT,
  Door4SensorID INT,
  Door4SensorChannel INT,
  Door4SensorStatus SMALLINT,
  Door4ExecAPB SMALLINT,
  Door4OutReader BIT,
  Door4InReader BIT
);
CREATE TABLE CRTimerData (
  ControllerNo INT,
  TimerNo INT,
  StartTime DATETIME,
  EndTime DATETIME,
  TimerDesc VARCHAR(40),
  PRIMARY KEY (ControllerNo, TimerNo)
);
CREATE TABLE CRTimeZoneData (
  ControllerNo INT,
  TimeZoneNo INT,
  FirstTimer INT,
  SecondTimer INT,
  ThirdTimer INT,
  TimeZoneDesc VARCHAR(40),
  PRIMARY KEY (ControllerNo, TimeZoneNo)
);
CREATE TABLE CRHolidayData (
  ControllerNo INT,
  YearMonth VARCHAR(6),
  DayType VARCHAR(31),
  PRIMARY KEY (ControllerNo, YearMonth)
);
CREATE TABLE CRCardData (
  ControllerNo INT PRIMARY KEY,
  MasterCard1Pin VARCHAR(10),
  MasterCard1ID VARCHAR(20),
  MasterCard2Pin VARCHAR(10),
  MasterCard2ID VARCHAR(20),
  MasterCard3Pin VARCHAR(10),
  MasterCard3ID VARCHAR(20),
  EngineerCard1Pin VARCHAR(10),
  EngineerCard1ID VARCHAR(20),
  EngineerCard2Pin VARCHAR(10),
  EngineerCard2ID VARCHAR(20),
  EngineerCard3Pin VARCHAR(10),
  EngineerCard3ID VARCHAR(20),
  OperatorCard1Pin VARCHAR(10),
  OperatorCard1ID VARCHAR(20),
  OperatorCard2Pin VARCHAR(10),
  OperatorCard2ID VARCHAR(20),
  OperatorCard3Pin VARCHAR(10),
  OperatorCard3ID VARCHAR(20),
  OperatorCard4Pin VARCHAR(10),
  OperatorCard4ID VARCHAR(20),
  OperatorCard5Pin VARCHAR(10),
  OperatorCard5ID VARCHAR(20),
  OperatorCard6Pin VARCHAR(10),
  OperatorCard6ID VARCHAR(20),
  OperatorCard7Pin VARCHAR(10),
  OperatorCard7ID VARCHAR(20),
  OperatorCard8Pin VARCHAR(10),
  OperatorCard8ID VARCHAR(20)
);
CREATE TABLE CRAppSetData (
  ControllerNo INT,
  AppSetNo INT,
  PassReader1 BIT,
  PassReader2 BIT,
  PassReader3 BIT,
  PassReader4 BIT,
  PassReader5 BIT,
  PassReader6 BIT,
  PassReader7 BIT,
  PassReader8 BIT,
  Door1Out BIT,
  Door2Out BIT,
  Door3Out BIT,
  Door4Out BIT,
  Door1SecurityPinTZ SMALLINT,
  Door2SecurityPinTZ SMALLINT,
  Door3SecurityPinTZ SMALLINT,
  Door4SecurityPinTZ SMALLINT,
  Door1PersonPinTZ SMALLINT,
  Door2PersonPinTZ SMALLINT,
  Door3PersonPinTZ SMALLINT,
  Door4PersonPinTZ SMALLINT,
  Holiday1TZ SMALLINT,
  Holiday2TZ SMALLINT,
  Holiday3TZ SMALLINT,
  Holiday4TZ SMALLINT,
  Holiday5TZ SMALLINT,
  Holiday6TZ SMALLINT,
  Holiday7TZ SMALLINT,
  Holiday8TZ SMALLINT,
  Holiday1Out BIT,
  Holiday2Out BIT,
  Holiday3Out BIT,
  Holiday4Out BIT,
  Holiday5Out BIT,
  Holiday6Out BIT,
  Holiday7Out BIT,
  Holiday8Out BIT,
  Weekday1TZ SMALLINT,
  Weekday2TZ SMALLINT,
  Weekday3TZ SMALLINT,
  Weekday4TZ SMALLINT,
  Weekday5TZ SMALLINT,
  Weekday6TZ SMALLINT,
  Weekday7TZ SMALLINT,
  Weekday1Out BIT,
  Weekday2Out BIT,
  Weekday3Out BIT,
  Weekday4Out BIT,
  Weekday5Out BIT,
  Weekday6Out BIT,
  Weekday7Out BIT,
  AppSetDescription VARCHAR(40),
  PRIMARY KEY (ControllerNo, AppSetNo)
);
CREATE TABLE CRDISetData (
  ControllerNo INT,
  DISetNo INT,
  Holiday1TZ SMALLINT,
  Holiday2TZ SMALLINT,
  Holiday3TZ SMALLINT,
  Holiday4TZ SMALLINT,
  Holiday5TZ SMALLINT,
  Holiday6TZ SMALLINT,
  Holiday7TZ SMALLINT,
  Holiday8TZ SMALLINT,
  Weekday1TZ SMALLINT,
  Weekday2TZ SMALLINT,
  Weekday3TZ SMALLINT,
  Weekday4TZ SMALLINT,
  Weekday5TZ SMALLINT,
  Weekday6TZ SMALLINT,
  Weekday7TZ SMALLINT,
  DI1ModuleID SMALLINT,
  DI1ModuleChannel SMALLINT,
  DI1ModuleStatus SMALLINT,
  DI2ModuleID SMALLINT,
  DI2ModuleChannel SMALLINT,
  DI2ModuleStatus SMALLINT,
  DI3ModuleID SMALLINT,
  DI3ModuleChannel SMALLINT,
  DI3ModuleStatus SMALLINT,
  DI4ModuleID SMALLINT,
  DI4ModuleChannel SMALLINT,
  DI4ModuleStatus SMALLINT,
  PRIMARY KEY (ControllerNo, DISetNo)
);
CREATE TABLE CRDOSetData (
  ControllerNo INT,
  DOSetNo INT,
  ProcessType SMALLINT,
  Holiday1TZ SMALLINT,
  Holiday2TZ SMALLINT,
  Holiday3TZ SMALLINT,
  Holiday4TZ SMALLINT,
  Holiday5TZ SMALLINT,
  Holiday6TZ SMALLINT,
  Holiday7TZ SMALLINT,
  Holiday8TZ SMALLINT,
  Weekday1TZ SMALLINT,
  Weekday2TZ SMALLINT,
  Weekday3TZ SMALLINT,
  Weekday4TZ SMALLINT,
  Weekday5TZ SMALLINT,
  Weekday6TZ SMALLINT,
  Weekday7TZ SMALLINT,
  PRIMARY KEY (ControllerNo, DOSetNo)
);
CREATE TABLE CRFlowData (
  ControllerNo INT,
  EventNo INT,
  EventID INT,
  EventChannel INT,
  ActionDelay INT,
  ActionNo INT,
  ActionID INT,
  ActionChannel INT,
  ActionMethod INT,
  ActionTime INT
);
CREATE TABLE CRModuleData (
  ControllerNo INT,
  ModuleID INT,
  ModuleType VARCHAR(2),
  ModuleModel VARCHAR(2),
  PRIMARY KEY (ControllerNo, ModuleID)
);
CREATE TABLE UserRightsData (
  LoginID VARCHAR(20) PRIMARY KEY,
  UserName VARCHAR(40),
  LoginPassword VARCHAR(20)
);

INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('1', 'Administration');
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('2', 'Production');
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('3', 'Warehouse');
INSERT INTO HolderData (HolderNo, JobTitle, HolderName, DepartmentNo, Password, PhotoFileName, AppSetData) VALUES ('1001', 'E-01', 'Chen Mei-ling', '1', '1234', 'C:\Program Files\VELK4C-V3\Photo\1001.jpg', '0101');
INSERT INTO HolderData (HolderNo, JobTitle, HolderName, DepartmentNo, Password, PhotoFileName, AppSetData) VALUES ('1002', 'E-02', 'Wang Jian', '2', '', 'C:\Program Files\VELK4C-V3\Photo\1002.bmp', '0201');
INSERT INTO HolderData (HolderNo, JobTitle, HolderName, DepartmentNo, Password, PhotoFileName, AppSetData) VALUES ('1003', 'E-03', 'Lin Hsiao-wen', '2', '4321', '', '0102');
INSERT INTO HolderData (HolderNo, JobTitle, HolderName, DepartmentNo, Password, PhotoFileName, AppSetData) VALUES ('1004', 'E-04', 'Huang Zhi-hao', '3', '', '', '0202');
INSERT INTO HolderData (HolderNo, JobTitle, HolderName, DepartmentNo, Password, PhotoFileName, AppSetData) VALUES ('1005', 'E-05', 'Alice Martin', '9', '', '', '01');
INSERT INTO CardData (CardNo, CardID, GetCardHolder) VALUES ('1', '0012345678', '1001');
INSERT INTO CardData (CardNo, CardID, GetCardHolder) VALUES ('2', '0012345679', '1002');
INSERT INTO CardData (CardNo, CardID, GetCardHolder) VALUES ('3', '0012345680', '1003');
INSERT INTO CardData (CardNo, CardID, GetCardHolder) VALUES ('4', '0012345681', '1004');
INSERT INTO CardData (CardNo, CardID, GetCardHolder) VALUES ('5', '0012345682', '1005');
INSERT INTO CardData (CardNo, CardID, GetCardHolder) VALUES ('6', '0099999999', '');
INSERT INTO ControllerData (ControllerNo, ControllerName, ControllerType, LinkFlag, DoorName1, DoorName2, DoorName3, DoorName4, Door1SecurityPin, Door1APBLevel, Door1RelayID, Door1RelayChannel, Door1RelayTime, Door1SensorID, Door1SensorChannel, Door1SensorStatus, Door1ExecAPB, Door1OutReader, Door1InReader, Door2SecurityPin, Door2APBLevel, Door2RelayID, Door2RelayChannel, Door2RelayTime, Door2SensorID, Door2SensorChannel, Door2SensorStatus, Door2ExecAPB, Door2OutReader, Door2InReader, Door3SecurityPin, Door3APBLevel, Door3RelayID, Door3RelayChannel, Door3RelayTime, Door3SensorID, Door3SensorChannel, Door3SensorStatus, Door3ExecAPB, Door3OutReader, Door3InReader, Door4SecurityPin, Door4APBLevel, Door4RelayID, Door4RelayChannel, Door4RelayTime, Door4SensorID, Door4SensorChannel, Door4SensorStatus, Door4ExecAPB, Door4OutReader, Door4InReader) VALUES (1, 'Main entrance', 'KV480X', 1, 'Front door', 'Lobby door', '', '', '1234', 1, 0, 1, 5, 0, 1, 1, 0, 1, 1, '1234', 1, 0, 2, 5, 0, 2, 1, 0, 1, 1, '', 0, 0, 3, 5, 0, 3, 0, 1, 0, 0, '', 0, 0, 4, 5, 0, 4, 0, 1, 0, 0);
INSERT INTO ControllerData (ControllerNo, ControllerName, ControllerType, LinkFlag, DoorName1, DoorName2, DoorName3, DoorName4, Door1SecurityPin, Door1APBLevel, Door1RelayID, Door1RelayChannel, Door1RelayTime, Door1SensorID, Door1SensorChannel, Door1SensorStatus, Door1ExecAPB, Door1OutReader, Door1InReader, Door2SecurityPin, Door2APBLevel, Door2RelayID, Door2RelayChannel, Door2RelayTime, Door2SensorID, Door2SensorChannel, Door2SensorStatus, Door2ExecAPB, Door2OutReader, Door2InReader, Door3SecurityPin, Door3APBLevel, Door3RelayID, Door3RelayChannel, Door3RelayTime, Door3SensorID, Door3SensorChannel, Door3SensorStatus, Door3ExecAPB, Door3OutReader, Door3InReader, Door4SecurityPin, Door4APBLevel, Door4RelayID, Door4RelayChannel, Door4RelayTime, Door4SensorID, Door4SensorChannel, Door4SensorStatus, Door4ExecAPB, Door4OutReader, Door4InReader) VALUES (2, 'Factory', 'KV480Y', 1, 'Factory gate', '', '', '', '1234', 1, 0, 1, 5, 0, 1, 1, 0, 1, 1, '', 0, 0, 2, 5, 0, 2, 0, 1, 0, 0, '', 0, 0, 3, 5, 0, 3, 0, 1, 0, 0, '', 0, 0, 4, 5, 0, 4, 0, 1, 0, 0);
INSERT INTO ControllerData (ControllerNo, ControllerName, ControllerType, LinkFlag, DoorName1, DoorName2, DoorName3, DoorName4, Door1SecurityPin, Door1APBLevel, Door1RelayID, Door1RelayChannel, Door1RelayTime, Door1SensorID, Door1SensorChannel, Door1SensorStatus, Door1ExecAPB, Door1OutReader, Door1InReader, Door2SecurityPin, Door2APBLevel, Door2RelayID, Door2RelayChannel, Door2RelayTime, Door2SensorID, Door2SensorChannel, Door2SensorStatus, Door2ExecAPB, Door2OutReader, Door2InReader, Door3SecurityPin, Door3APBLevel, Door3RelayID, Door3RelayChannel, Door3RelayTime, Door3SensorID, Door3SensorChannel, Door3SensorStatus, Door3ExecAPB, Door3OutReader, Door3InReader, Door4SecurityPin, Door4APBLevel, Door4RelayID, Door4RelayChannel, Door4RelayTime, Door4SensorID, Door4SensorChannel, Door4SensorStatus, Door4ExecAPB, Door4OutReader, Door4InReader) VALUES (3, 'Old panel', 'KV200', 1, '', '', '', '', '', 0, 0, 1, 5, 0, 1, 0, 1, 0, 0, '', 0, 0, 2, 5, 0, 2, 0, 1, 0, 0, '', 0, 0, 3, 5, 0, 3, 0, 1, 0, 0, '', 0, 0, 4, 5, 0, 4, 0, 1, 0, 0);
INSERT INTO ControllerData (ControllerNo, ControllerName, ControllerType, LinkFlag, DoorName1, DoorName2, DoorName3, DoorName4, Door1SecurityPin, Door1APBLevel, Door1RelayID, Door1RelayChannel, Door1RelayTime, Door1SensorID, Door1SensorChannel, Door1SensorStatus, Door1ExecAPB, Door1OutReader, Door1InReader, Door2SecurityPin, Door2APBLevel, Door2RelayID, Door2RelayChannel, Door2RelayTime, Door2SensorID, Door2SensorChannel, Door2SensorStatus, Door2ExecAPB, Door2OutReader, Door2InReader, Door3SecurityPin, Door3APBLevel, Door3RelayID, Door3RelayChannel, Door3RelayTime, Door3SensorID, Door3SensorChannel, Door3SensorStatus, Door3ExecAPB, Door3OutReader, Door3InReader, Door4SecurityPin, Door4APBLevel, Door4RelayID, Door4RelayChannel, Door4RelayTime, Door4SensorID, Door4SensorChannel, Door4SensorStatus, Door4ExecAPB, Door4OutReader, Door4InReader) VALUES (4, 'Spare', 'KV480Z', 0, '', '', '', '', '', 0, 0, 1, 5, 0, 1, 0, 1, 0, 0, '', 0, 0, 2, 5, 0, 2, 0, 1, 0, 0, '', 0, 0, 3, 5, 0, 3, 0, 1, 0, 0, '', 0, 0, 4, 5, 0, 4, 0, 1, 0, 0);
INSERT INTO CRTimerData (ControllerNo, TimerNo, StartTime, EndTime, TimerDesc) VALUES (1, 1, '1899-12-30 08:00:00', '1899-12-30 17:30:00', 'Office hours');
INSERT INTO CRTimerData (ControllerNo, TimerNo, StartTime, EndTime, TimerDesc) VALUES (1, 2, '1899-12-30 00:00:00', '1899-12-30 23:59:00', 'Whole day');
INSERT INTO CRTimerData (ControllerNo, TimerNo, StartTime, EndTime, TimerDesc) VALUES (2, 1, '1899-12-30 06:00:00', '1899-12-30 22:00:00', 'Shifts');
INSERT INTO CRTimeZoneData (ControllerNo, TimeZoneNo, FirstTimer, SecondTimer, ThirdTimer, TimeZoneDesc) VALUES (1, 1, 1, 0, 0, 'Office');
INSERT INTO CRTimeZoneData (ControllerNo, TimeZoneNo, FirstTimer, SecondTimer, ThirdTimer, TimeZoneDesc) VALUES (1, 2, 2, 0, 0, 'Always');
INSERT INTO CRTimeZoneData (ControllerNo, TimeZoneNo, FirstTimer, SecondTimer, ThirdTimer, TimeZoneDesc) VALUES (2, 1, 1, 2, 0, 'Factory');
INSERT INTO CRHolidayData (ControllerNo, YearMonth, DayType) VALUES (1, '202701', '1000000000000000000000000000000');
INSERT INTO CRHolidayData (ControllerNo, YearMonth, DayType) VALUES (1, '202702', '0000000000000000000000000000000');
INSERT INTO CRHolidayData (ControllerNo, YearMonth, DayType) VALUES (2, '202712', '0000000000000000000000001000000');
INSERT INTO CRCardData (ControllerNo, MasterCard1Pin, MasterCard1ID, MasterCard2Pin, MasterCard2ID, MasterCard3Pin, MasterCard3ID, EngineerCard1Pin, EngineerCard1ID, EngineerCard2Pin, EngineerCard2ID, EngineerCard3Pin, EngineerCard3ID, OperatorCard1Pin, OperatorCard1ID, OperatorCard2Pin, OperatorCard2ID, OperatorCard3Pin, OperatorCard3ID, OperatorCard4Pin, OperatorCard4ID, OperatorCard5Pin, OperatorCard5ID, OperatorCard6Pin, OperatorCard6ID, OperatorCard7Pin, OperatorCard7ID, OperatorCard8Pin, OperatorCard8ID) VALUES (1, '1111', '0012340001', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '');
INSERT INTO CRAppSetData (ControllerNo, AppSetNo, PassReader1, PassReader2, PassReader3, PassReader4, PassReader5, PassReader6, PassReader7, PassReader8, Door1Out, Door2Out, Door3Out, Door4Out, Door1SecurityPinTZ, Door2SecurityPinTZ, Door3SecurityPinTZ, Door4SecurityPinTZ, Door1PersonPinTZ, Door2PersonPinTZ, Door3PersonPinTZ, Door4PersonPinTZ, Holiday1TZ, Holiday2TZ, Holiday3TZ, Holiday4TZ, Holiday5TZ, Holiday6TZ, Holiday7TZ, Holiday8TZ, Holiday1Out, Holiday2Out, Holiday3Out, Holiday4Out, Holiday5Out, Holiday6Out, Holiday7Out, Holiday8Out, Weekday1TZ, Weekday2TZ, Weekday3TZ, Weekday4TZ, Weekday5TZ, Weekday6TZ, Weekday7TZ, Weekday1Out, Weekday2Out, Weekday3Out, Weekday4Out, Weekday5Out, Weekday6Out, Weekday7Out, AppSetDescription) VALUES (1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Staff');
INSERT INTO CRAppSetData (ControllerNo, AppSetNo, PassReader1, PassReader2, PassReader3, PassReader4, PassReader5, PassReader6, PassReader7, PassReader8, Door1Out, Door2Out, Door3Out, Door4Out, Door1SecurityPinTZ, Door2SecurityPinTZ, Door3SecurityPinTZ, Door4SecurityPinTZ, Door1PersonPinTZ, Door2PersonPinTZ, Door3PersonPinTZ, Door4PersonPinTZ, Holiday1TZ, Holiday2TZ, Holiday3TZ, Holiday4TZ, Holiday5TZ, Holiday6TZ, Holiday7TZ, Holiday8TZ, Holiday1Out, Holiday2Out, Holiday3Out, Holiday4Out, Holiday5Out, Holiday6Out, Holiday7Out, Holiday8Out, Weekday1TZ, Weekday2TZ, Weekday3TZ, Weekday4TZ, Weekday5TZ, Weekday6TZ, Weekday7TZ, Weekday1Out, Weekday2Out, Weekday3Out, Weekday4Out, Weekday5Out, Weekday6Out, Weekday7Out, AppSetDescription) VALUES (1, 2, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Visitors');
INSERT INTO CRAppSetData (ControllerNo, AppSetNo, PassReader1, PassReader2, PassReader3, PassReader4, PassReader5, PassReader6, PassReader7, PassReader8, Door1Out, Door2Out, Door3Out, Door4Out, Door1SecurityPinTZ, Door2SecurityPinTZ, Door3SecurityPinTZ, Door4SecurityPinTZ, Door1PersonPinTZ, Door2PersonPinTZ, Door3PersonPinTZ, Door4PersonPinTZ, Holiday1TZ, Holiday2TZ, Holiday3TZ, Holiday4TZ, Holiday5TZ, Holiday6TZ, Holiday7TZ, Holiday8TZ, Holiday1Out, Holiday2Out, Holiday3Out, Holiday4Out, Holiday5Out, Holiday6Out, Holiday7Out, Holiday8Out, Weekday1TZ, Weekday2TZ, Weekday3TZ, Weekday4TZ, Weekday5TZ, Weekday6TZ, Weekday7TZ, Weekday1Out, Weekday2Out, Weekday3Out, Weekday4Out, Weekday5Out, Weekday6Out, Weekday7Out, AppSetDescription) VALUES (2, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Workers');
INSERT INTO CRDISetData (ControllerNo, DISetNo, Holiday1TZ, Holiday2TZ, Holiday3TZ, Holiday4TZ, Holiday5TZ, Holiday6TZ, Holiday7TZ, Holiday8TZ, Weekday1TZ, Weekday2TZ, Weekday3TZ, Weekday4TZ, Weekday5TZ, Weekday6TZ, Weekday7TZ, DI1ModuleID, DI1ModuleChannel, DI1ModuleStatus, DI2ModuleID, DI2ModuleChannel, DI2ModuleStatus, DI3ModuleID, DI3ModuleChannel, DI3ModuleStatus, DI4ModuleID, DI4ModuleChannel, DI4ModuleStatus) VALUES (1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO CRDOSetData (ControllerNo, DOSetNo, ProcessType, Holiday1TZ, Holiday2TZ, Holiday3TZ, Holiday4TZ, Holiday5TZ, Holiday6TZ, Holiday7TZ, Holiday8TZ, Weekday1TZ, Weekday2TZ, Weekday3TZ, Weekday4TZ, Weekday5TZ, Weekday6TZ, Weekday7TZ) VALUES (1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1);
INSERT INTO CRFlowData (ControllerNo, EventNo, EventID, EventChannel, ActionDelay, ActionNo, ActionID, ActionChannel, ActionMethod, ActionTime) VALUES (1, 1, 0, 1, 0, 2, 0, 1, 1, 5);
INSERT INTO CRFlowData (ControllerNo, EventNo, EventID, EventChannel, ActionDelay, ActionNo, ActionID, ActionChannel, ActionMethod, ActionTime) VALUES (1, 2, 0, 2, 0, 2, 0, 2, 1, 5);
INSERT INTO CRFlowData (ControllerNo, EventNo, EventID, EventChannel, ActionDelay, ActionNo, ActionID, ActionChannel, ActionMethod, ActionTime) VALUES (2, 1, 0, 1, 3, 4, 1, 1, 0, 10);
INSERT INTO CRModuleData (ControllerNo, ModuleID, ModuleType, ModuleModel) VALUES (1, 1, 'A', '01');
INSERT INTO CRModuleData (ControllerNo, ModuleID, ModuleType, ModuleModel) VALUES (1, 2, 'B', '01');
INSERT INTO CRModuleData (ControllerNo, ModuleID, ModuleType, ModuleModel) VALUES (2, 1, 'H', '01');
INSERT INTO UserRightsData (LoginID, UserName, LoginPassword) VALUES ('admin', 'Administrator', 'admin');
INSERT INTO UserRightsData (LoginID, UserName, LoginPassword) VALUES ('guard', 'Night guard', '2468');
INSERT INTO IOData (IODate, IOTime, IOGateNo, HolderNo, CardNo) VALUES ('2026-11-02', '08:01:12', '1-1', '1001', '1');
INSERT INTO IOData (IODate, IOTime, IOGateNo, HolderNo, CardNo) VALUES ('2026-11-02', '08:03:40', '1-2', '1003', '3');
INSERT INTO IOData (IODate, IOTime, IOGateNo, HolderNo, CardNo) VALUES ('2026-11-02', '12:15:05', '1-5', '1001', '1');
INSERT INTO IOData (IODate, IOTime, IOGateNo, HolderNo, CardNo) VALUES ('2026-11-02', '17:32:51', '2-5', '1002', '2');
INSERT INTO IOData (IODate, IOTime, IOGateNo, HolderNo, CardNo) VALUES ('2026-11-03', '07:58:20', '2-1', '1004', '4');
INSERT INTO IOData (IODate, IOTime, IOGateNo, HolderNo, CardNo) VALUES ('2026-11-03', '08:10:00', '1-1', '????', 'XXXX');
INSERT INTO IOData (IODate, IOTime, IOGateNo, HolderNo, CardNo) VALUES ('2026-11-03', '09:00:00', '9-1', '1005', '5');
