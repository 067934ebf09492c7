// The table names of the convert button and their converters, in the order a
// run converts them. A name matches only when it is equal, exactly.
#pragma once

#include "ui/TfrmMain.h"

struct ConverterEntry {
    const char* tableName;
    void (TfrmMain::*convert)();
};

inline const ConverterEntry kConverters[] = {
    {"DepartmentData", &TfrmMain::ConvertDepartmentData},
    {"HolderData", &TfrmMain::ConvertHolderData},
    {"CardData", &TfrmMain::ConvertCardData},
    {"DeviceUnit", &TfrmMain::ConvertDeviceUnit},
    {"CardAppSet", &TfrmMain::ConvertCardAppSet},
    {"Timer", &TfrmMain::ConvertTimer},
    {"TimeZone", &TfrmMain::ConvertTimeZone},
    {"HolidayDataType", &TfrmMain::ConvertHolidayDataType},
    {"KV480Operator", &TfrmMain::ConvertKV480Operator},
    {"KV480Door", &TfrmMain::ConvertKV480Door},
    {"KV480AppSet", &TfrmMain::ConvertKV480AppSet},
    {"KV480DiSet", &TfrmMain::ConvertKV480DiSet},
    {"KV480DoSet", &TfrmMain::ConvertKV480DoSet},
    {"KV480Flow", &TfrmMain::ConvertKV480Flow},
    {"IOData", &TfrmMain::ConvertIOData},
    {"UserData", &TfrmMain::ConvertUserData},
    {"ModuleUnit", &TfrmMain::ConvertModuleUnit},
};
