// Timer, TimeZone, HolidayDataType and KV480Operator on a database that lacks
// what they read or write: each ends quietly with its queries closed and says
// on standard error which table stopped and why.
#include <string>

#include "tests/conversion/tables/ConverterFixture.h"
#include "tests/conversion/tables/GatedControllers.h"

namespace {

struct Case {
    const char* name;
    void (TfrmMain::*convert)();
    db::Query TfrmMain::*cursor;
    std::string oldChange;
    std::string newChange;
    std::string logged;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ControllerSettingsFailure : public ConverterFixture,
                                  public ::testing::WithParamInterface<Case> {};

TEST_P(ControllerSettingsFailure, EndsQuietlyAndLogsTheTable) {
    const Case& c = GetParam();
    Connect(kControllers + c.oldChange, kDevices + c.newChange);
    ::testing::internal::CaptureStderr();
    // The conversion is invoked through the member pointer, and stderr is captured from just
    // before it so the log line it writes is caught. EXPECT_NO_THROW means a missing table or
    // column must end the conversion rather than escape as an exception.
    EXPECT_NO_THROW((window.get()->*c.convert)());
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Only a substring is matched, so the reason after the colon can vary. The whole log is
    // streamed on failure so the actual message is visible.
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    // Besides the case's own cursor, adqDeviceUnit and adqMain must also be closed afterwards,
    // whichever table was missing.
    EXPECT_FALSE((window.get()->*c.cursor).Active());
    EXPECT_FALSE(window->adqDeviceUnit.Active());
    EXPECT_FALSE(window->adqMain.Active());
}

// In the TimerColumnMissing case, the table exists but lacks TimerDesc and holds a row. The
// expected log therefore names that row ("Timer 2 of controller 1") instead of "conversion
// stopped". The last argument names each test after Case::name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControllerSettingsFailure,
    ::testing::Values(
        Case{"TimerSourceMissing", &TfrmMain::ConvertTimer, &TfrmMain::adqTimer,
             "DROP TABLE CRTimerData;", "", "velk2mardon: Timer: conversion stopped: "},
        Case{"TimerColumnMissing", &TfrmMain::ConvertTimer, &TfrmMain::adqTimer,
             "ALTER TABLE CRTimerData DROP COLUMN TimerDesc;"
             "INSERT INTO CRTimerData VALUES (1, 2, '08:00', '09:00');",
             "", "velk2mardon: Timer: Timer 2 of controller 1: "},
        Case{"TimeZoneDestinationMissing", &TfrmMain::ConvertTimeZone, &TfrmMain::adqTimeZone, "",
             "DROP TABLE TimeZone;", "velk2mardon: TimeZone: conversion stopped: "},
        Case{"HolidaySourceMissing", &TfrmMain::ConvertHolidayDataType,
             &TfrmMain::adqHolidayDataType, "DROP TABLE CRHolidayData;", "",
             "velk2mardon: HolidayDataType: conversion stopped: "},
        Case{"OperatorGateMissing", &TfrmMain::ConvertKV480Operator, &TfrmMain::adqKV480Operator,
             "", "DROP TABLE DeviceUnit;", "velk2mardon: KV480Operator: conversion stopped: "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
