-- The new product's database: every table the converters write, with the
-- columns they write and look up.
CREATE TABLE DepartmentData (
  DepartmentNo VARCHAR(10) PRIMARY KEY,
  DepartmentName VARCHAR(40),
  Description VARCHAR(40)
);
CREATE TABLE OccupationTitle (
  TitleNo VARCHAR(10) PRIMARY KEY,
  TitleName VARCHAR(40),
  Description VARCHAR(40)
);
CREATE TABLE OccupationType (
  TypeNo VARCHAR(10) PRIMARY KEY,
  TypeName VARCHAR(40),
  Description VARCHAR(40)
);
CREATE TABLE HolderData (
  HolderNo VARCHAR(20) PRIMARY KEY,
  HolderName VARCHAR(40),
  ShowText VARCHAR(16),
  Birthday DATETIME,
  DepartmentNo VARCHAR(10),
  TitleNo VARCHAR(10),
  TypeNo VARCHAR(10),
  Photo IMAGE,
  Enabled SMALLINT DEFAULT 1,
  PIN VARCHAR(10),
  PunchCard SMALLINT,
  Definable1 VARCHAR(20),
  Definable2 VARCHAR(20),
  Site VARCHAR(20),
  Area VARCHAR(20),
  Email VARCHAR(40),
  StartDate DATETIME,
  ExpiredDate DATETIME,
  SuperiorNo1 VARCHAR(20),
  SuperiorNo2 VARCHAR(20),
  SuperiorNo3 VARCHAR(20),
  HolderPassword VARCHAR(20),
  AnnounceFlag SMALLINT,
  LoginFlag SMALLINT,
  CheckMark SMALLINT,
  Description VARCHAR(40),
  SequenceNo INT
);
CREATE TABLE CardData (
  CardNo VARCHAR(20) PRIMARY KEY,
  CardID VARCHAR(16),
  HolderNo VARCHAR(20),
  CardFlag SMALLINT,
  CardTypeNo SMALLINT,
  CardStopUse SMALLINT,
  ExecAPB SMALLINT,
  EffectiveDate DATETIME,
  ExpireDate DATETIME
);
CREATE TABLE DeviceUnit (
  DeviceNo INT PRIMARY KEY,
  DeviceID INT,
  DeviceEnabled SMALLINT,
  DeviceTypeNo INT,
  DeviceModeNo INT,
  DevicePortNo INT,
  DeviceName VARCHAR(40),
  Description VARCHAR(40),
  DeviceSERIAL VARCHAR(20),
  MapNo INT,
  Site VARCHAR(20),
  ShowLeft INT,
  ShowTop INT,
  APBEvenMove SMALLINT
);
CREATE TABLE DoorUnit (
  DoorNo INT,
  DoorName VARCHAR(40),
  MapNo INT,
  DeviceNo INT,
  DoorChannel INT,
  Activate SMALLINT,
  EntryArea VARCHAR(20),
  ExitArea VARCHAR(20),
  OnImage INT,
  OffImage INT,
  ShowLeft INT,
  ShowTop INT,
  Description VARCHAR(40),
  AttendanceSelect SMALLINT
);
CREATE TABLE MapData (
  MapNo INT PRIMARY KEY,
  MapName VARCHAR(40),
  Description VARCHAR(40)
);
CREATE TABLE DevicePort (
  DevicePortNo INT PRIMARY KEY,
  DevicePortName VARCHAR(40),
  DevicePortTypeNo INT,
  DevicePortValue VARCHAR(40),
  Description VARCHAR(40)
);
CREATE TABLE CardAppSet (
  CardNo VARCHAR(20),
  DeviceNo INT,
  AppSetNo INT
);
CREATE INDEX CardAppSet_CardNo ON CardAppSet (CardNo);
CREATE TABLE Timer (
  TimerNo INT PRIMARY KEY,
  TimerStart VARCHAR(5),
  TimerEnd VARCHAR(5),
  Description VARCHAR(40)
);
CREATE TABLE TimeZone (
  TimeZoneNo INT PRIMARY KEY,
  TimerNo1 INT,
  TimerNo2 INT,
  TimerNo3 INT,
  TimerNo4 INT,
  TimerNo5 INT,
  TimerNo6 INT,
  TimerNo7 INT,
  TimerNo8 INT,
  TimerNo9 INT,
  TimerNo10 INT,
  Description VARCHAR(40)
);
CREATE TABLE HolidayDataType (
  YearNo INT,
  MonthNo INT,
  HolidayType VARCHAR(31),
  HolidayTag SMALLINT,
  PRIMARY KEY (YearNo, MonthNo)
);
CREATE TABLE KV480Operator (
  OperatorNo INT PRIMARY KEY,
  OperatorPIN VARCHAR(10),
  OperatorCardID VARCHAR(20),
  Description VARCHAR(40)
);
CREATE TABLE KV480Door (
  DeviceNo INT,
  DoorNo INT,
  DoorName VARCHAR(40),
  DoorPIN VARCHAR(10),
  APBLevel SMALLINT,
  RelayID INT,
  RelayCH INT,
  RelayTime INT,
  SensorID INT,
  SensorCH INT,
  SensorStatus SMALLINT,
  PRIMARY KEY (DeviceNo, DoorNo)
);
CREATE TABLE KV480AppSet (
  DeviceNo INT,
  AppSetNo INT,
  EntryReader VARCHAR(20),
  ExitReader VARCHAR(20),
  DoorExit VARCHAR(20),
  DoorPINTimeZone VARCHAR(20),
  HolderPINTimeZone VARCHAR(20),
  HolidayTimeZone VARCHAR(40),
  HolidayExit VARCHAR(20),
  WeekTimeZone VARCHAR(40),
  WeekExit VARCHAR(20),
  Description VARCHAR(40),
  PRIMARY KEY (DeviceNo, AppSetNo)
);
CREATE TABLE KV480DiSet (
  DeviceNo INT,
  DiSetNo INT,
  HolidayTimeZone VARCHAR(40),
  WeekTimeZone VARCHAR(40),
  Description VARCHAR(40),
  DI1ID SMALLINT,
  DI1CH SMALLINT,
  DI1Status SMALLINT,
  DI2ID SMALLINT,
  DI2CH SMALLINT,
  DI2Status SMALLINT,
  DI3ID SMALLINT,
  DI3CH SMALLINT,
  DI3Status SMALLINT,
  DI4ID SMALLINT,
  DI4CH SMALLINT,
  DI4Status SMALLINT,
  PRIMARY KEY (DeviceNo, DiSetNo)
);
CREATE TABLE KV480DoSet (
  DeviceNo INT,
  DoSetNo INT,
  ActiveMode SMALLINT,
  HolidayTimeZone VARCHAR(40),
  WeekTimeZone VARCHAR(40),
  Description VARCHAR(40),
  PRIMARY KEY (DeviceNo, DoSetNo)
);
CREATE TABLE KV480Flow (
  DeviceNo INT,
  FlowNo INT,
  EventTypeNo INT,
  EventID INT,
  EventCH INT,
  DelayTime INT,
  ActionTypeNo INT,
  ActionID INT,
  ActionCH INT,
  ActionMethod INT,
  ActionTime INT,
  PRIMARY KEY (DeviceNo, FlowNo)
);
CREATE TABLE IOData (
  DeviceNo INT,
  DoorNo INT,
  CardNo VARCHAR(20),
  HolderNo VARCHAR(20),
  IODate DATETIME,
  IOTime VARCHAR(8),
  IOStatus VARCHAR(2),
  No4 SMALLINT
);
CREATE TABLE UserData (
  UserID VARCHAR(20) PRIMARY KEY,
  UserName VARCHAR(40),
  UserPassword VARCHAR(20),
  Supervisor SMALLINT
);
CREATE TABLE ModuleUnit (
  ModuleNo INT,
  ModuleName VARCHAR(20),
  DeviceNo INT,
  ModuleEnabled SMALLINT,
  ModuleID INT,
  ModuleSERIAL VARCHAR(20),
  ModuleTypeNo INT,
  MapNo INT,
  Site VARCHAR(20),
  ShowLeft INT,
  ShowTop INT,
  Description VARCHAR(40)
);
