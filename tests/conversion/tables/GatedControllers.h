// Controllers and devices for the converters that take a controller only when
// it passes the controller filter and the destination's DeviceUnit holds it
// with a number up to 99. Controllers 1 and 2 pass; the others each fail one
// test, and sort after them, so a row they bring would overwrite.
#pragma once

// The old database's controllers: 1 and 2 pass; 3 is of another type; 4 is
// not linked; 5 has no device; 100 has a device above 99.
inline const char* const kControllers =
    "INSERT INTO ControllerData (ControllerNo, ControllerType, LinkFlag) VALUES (1, 'KV480X', 1);"
    "INSERT INTO ControllerData (ControllerNo, ControllerType, LinkFlag) VALUES (2, 'KV480Z', 1);"
    "INSERT INTO ControllerData (ControllerNo, ControllerType, LinkFlag) VALUES (3, 'KV200', 1);"
    "INSERT INTO ControllerData (ControllerNo, ControllerType, LinkFlag) VALUES (4, 'KV480Y', 0);"
    "INSERT INTO ControllerData (ControllerNo, ControllerType, LinkFlag) VALUES (5, 'KV480X', 1);"
    "INSERT INTO ControllerData (ControllerNo, ControllerType, LinkFlag) VALUES (100, 'KV480Y', 1);";

// The new database's devices: every controller's but 5.
inline const char* const kDevices =
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (1);"
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (2);"
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (3);"
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (4);"
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (100);";

// The controllers whose rows must leave no trace.
inline const int kUngatedControllers[] = {3, 4, 5, 100};
