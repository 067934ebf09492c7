// The access log: gates mapped onto devices and doors, events kept only for
// known holders and cards, the day window that keeps a second conversion
// from writing an event again, and a day whose window cannot be read.
#include "conversion/tables/IOData.h"
#include "tests/conversion/tables/ConverterFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "ui/ProgramTexts.h"

namespace {

TEST(ParseGate, ReadsDeviceAndChannelAroundTheFirstDash) {
    const struct {
        const char* gate;
        int device;
        int channel;
    } cases[] = {
        {"3-5", 3, 5},    {"03-1", 3, 1},   {"+3-1", 3, 1}, {"3- 1", 3, 1}, {"3-1-2", 3, 0},
        {"31", 0, 0},     {"", 0, 0},       {"-1", 0, 1},   {"x-1", 0, 1},  {"3-1x", 3, 0},
        {"3-", 3, 0},     {"3 -1", 0, 1},   {"3--1", 3, -1},
        {"99999999999-1", 0, 1},   // beyond a whole number
    };
    for (const auto& c : cases) {
        const ReaderGate gate = ParseGate(c.gate);
        EXPECT_EQ(gate.device, c.device) << c.gate;
        EXPECT_EQ(gate.channel, c.channel) << c.gate;
    }
}

TEST(IODataSourceStatement, PadsEachPieceTo78Characters) {
    for (bool byHolderNo : {true, false}) {
        const std::string sql = IODataSourceStatement(byHolderNo);
        ASSERT_EQ(sql.size(), 2u * 78);
        EXPECT_EQ(sql.substr(0, 78).find_last_not_of(' ') + 1,
                  std::string(byHolderNo ? " SELECT IOData.*,HolderData.HolderNo AS JobTitle"
                                         : " SELECT IOData.*,HolderData.JobTitle AS JobTitle")
                      .size());
        EXPECT_EQ(sql.substr(78),
                  "   FROM HolderData RIGHT JOIN IOData ON HolderData.HolderNo = IOData.HolderNo ");
    }
}

// Old holders H1 (job title T1), H2 (not in the destination) and O'Brien.
const char* const kOldHolders =
    "INSERT INTO HolderData (HolderNo, JobTitle) VALUES ('H1', 'T1');"
    "INSERT INTO HolderData (HolderNo, JobTitle) VALUES ('H2', 'T2');"
    "INSERT INTO HolderData (HolderNo, JobTitle) VALUES ('O''Brien', 'T''3');"
    "INSERT INTO HolderData (HolderNo, JobTitle) VALUES ('\?\?\?\?', '\?\?\?\?');";

// Device 3 with door 7 on channel 1 and door 8 on channel 4; door 9 on device
// 5, which DeviceUnit lacks; rows out of the tables' ranges. Holders under
// both keys, cards, and the placeholder holder and card.
const char* const kNewReaders =
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (3);"
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (150);"
    "INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (7, 3, 1);"
    "INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (8, 3, 4);"
    "INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (9, 5, 1);"
    "INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (10, 3, 12);"
    "INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (11, 150, 2);"
    "INSERT INTO HolderData (HolderNo) VALUES ('H1');"
    "INSERT INTO HolderData (HolderNo) VALUES ('T1');"
    "INSERT INTO HolderData (HolderNo) VALUES ('O''Brien');"
    "INSERT INTO HolderData (HolderNo) VALUES ('T''3');"
    "INSERT INTO HolderData (HolderNo) VALUES ('\?\?\?\?');"
    "INSERT INTO CardData (CardNo) VALUES ('C1');"
    "INSERT INTO CardData (CardNo) VALUES ('C''2');"
    "INSERT INTO CardData (CardNo) VALUES ('XXXX');";

std::string Event(const std::string& date, const std::string& time, const std::string& gate,
                  const std::string& holder, const std::string& card) {
    return "INSERT INTO IOData VALUES (" + date + ", '" + time + "', '" + gate + "', '" + holder +
           "', '" + card + "');";
}

const char* const kWritten =
    "SELECT DeviceNo, DoorNo, CardNo, HolderNo, IODate, IOTime, IOStatus, No4 FROM IOData "
    "ORDER BY IODate, IOTime";

class IODataTest : public ConverterFixture {};

TEST_F(IODataTest, MapsGatesOntoDevicesAndDoorsOfKnownHoldersAndCards) {
    const char* const d = "'2026-11-02'";
    std::string events = kOldHolders;
    // Written.
    events += Event(d, "08:00:01", "3-1", "H1", "C1");
    events += Event(d, "08:00:02", "3-5", "H1", "C1");
    events += Event(d, "08:00:03", "03-4", "O''Brien", "C''2");
    events += Event(d, "08:00:04", "3-8", "H1", "C1");
    events += Event("'2026-11-03 17:45:10'", "08:00:05", "3-1", "H1", "C1");
    events += Event("NULL", "08:00:06", "3-1", "H1", "C1");
    // Skipped by the gate.
    for (const char* gate : {"31", "0-1", "100-1", "3-0", "3-9", "3-1-2", "x-1", "", "3-2", "3-6",
                             "5-1", "150-2", "3-12"})
        events += Event(d, "09:00:00", gate, "H1", "C1");
    // Skipped by the holder or the card.
    events += Event(d, "10:00:01", "3-1", "????", "C1");
    events += Event(d, "10:00:02", "3-1", "H1", "XXXX");
    events += Event(d, "10:00:03", "3-1", "H2", "C1");
    events += Event(d, "10:00:04", "3-1", "nobody", "C1");
    events += Event(d, "10:00:05", "3-1", "H1", "C9");
    // A date that is no date fails its row only.
    events += Event("'someday'", "10:00:07", "3-1", "H1", "C1");
    Connect(events, kNewReaders);
    MessageBoxRecorder boxes;

    window->ConvertIOData();

    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(window->adqIOData.Active());
    EXPECT_FALSE(window->adqHolder.Active());
    EXPECT_FALSE(window->adqMain.Active());
    EXPECT_TRUE(window->adqCard.Active());
    Finish();
    EXPECT_EQ(Select(kWritten),
              (Rows{
                  {"3", "7", "C1", "H1", "1899-12-30", "08:00:06", "11", "1"},
                  {"3", "7", "C1", "H1", "2026-11-02", "08:00:01", "11", "1"},
                  {"3", "7", "C1", "H1", "2026-11-02", "08:00:02", "22", "5"},
                  {"3", "8", "C'2", "O'Brien", "2026-11-02", "08:00:03", "11", "4"},
                  {"3", "8", "C1", "H1", "2026-11-02", "08:00:04", "22", "8"},
                  {"3", "7", "C1", "H1", "2026-11-03", "08:00:05", "11", "1"},
              }));
}

TEST_F(IODataTest, WritesTheHolderUnderTheJobTitleOption) {
    Connect(std::string(kOldHolders) + Event("'2026-11-02'", "08:00:01", "3-1", "H1", "C1") +
                Event("'2026-11-02'", "08:00:02", "3-1", "O''Brien", "C1"),
            kNewReaders);
    ByJobTitle(true);
    window->ConvertIOData();
    Finish();
    EXPECT_EQ(Select("SELECT HolderNo FROM IOData ORDER BY IOTime"), (Rows{{"T1"}, {"T'3"}}));
}

TEST_F(IODataTest, LooksUpNothingWithoutHoldersOrCards) {
    Connect(std::string(kOldHolders) + Event("'2026-11-02'", "08:00:01", "3-1", "H1", "C1"),
            "INSERT INTO DeviceUnit (DeviceNo) VALUES (3);"
            "INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (7, 3, 1);");
    window->ConvertIOData();
    Finish();
    EXPECT_EQ(Value("SELECT count(*) FROM IOData"), "0");
}

// Events of two days, the first day coming back after the second, one event
// twice, dates with and without a time of day.
std::string RepeatedEvents() {
    std::string events = kOldHolders;
    events += Event("'2026-11-02'", "08:00:01", "3-1", "H1", "C1");
    events += Event("'2026-11-02 08:00:02'", "08:00:02", "3-5", "H1", "C1");
    events += Event("'2026-11-03 09:30:00.250'", "09:30:00", "3-1", "H1", "C1");
    events += Event("'2026-11-02'", "08:00:01", "3-1", "H1", "C1");
    events += Event("'2026-11-02 12:00:00'", "12:00:00", "3-4", "O''Brien", "C''2");
    events += Event("'2026-11-02 12:00:00'", "12:00:00", "3-4", "O''Brien", "C''2");
    return events;
}

// Indexes of IOData that start with IODate: the day windows read through one.
const char* const kDateIndexes =
    "SELECT COUNT(*) FROM pragma_index_list('IOData') l, pragma_index_info(l.name) i "
    "WHERE i.seqno = 0 AND i.name = 'IODate'";

TEST_F(IODataTest, ConvertingAgainWritesEachEventOnce) {
    Connect(RepeatedEvents(),
            std::string(kNewReaders) +
                "INSERT INTO IOData VALUES (3, 7, 'C1', 'H1', '2026-11-03', '07:00:00', '11', 1);");
    window->ConvertIOData();
    window->ConvertIOData();
    Finish();
    EXPECT_EQ(Select("SELECT IODate, IOTime, CardNo FROM IOData ORDER BY IODate, IOTime"),
              (Rows{
                  {"2026-11-02", "08:00:01", "C1"},
                  {"2026-11-02", "08:00:02", "C1"},
                  {"2026-11-02", "12:00:00", "C'2"},
                  {"2026-11-03", "07:00:00", "C1"},
                  {"2026-11-03", "09:30:00", "C1"},
              }));
    EXPECT_EQ(Value(kDateIndexes), "1");
}

TEST_F(IODataTest, EmptiedFirstWritesEveryAcceptedEvent) {
    Connect(RepeatedEvents(),
            std::string(kNewReaders) +
                "INSERT INTO IOData VALUES (3, 7, 'C1', 'H1', '2026-11-03', '07:00:00', '11', 1);");
    window->cbxDelete->setChecked(true);
    window->ConvertIOData();
    window->ConvertIOData();
    Finish();
    // Written through the day windows, a day coming back after another one
    // included: every event of the source, duplicates too, nothing older.
    EXPECT_EQ(Select("SELECT IODate, IOTime, CardNo, IOStatus FROM IOData ORDER BY IODate, IOTime, rowid"),
              (Rows{
                  {"2026-11-02", "08:00:01", "C1", "11"},
                  {"2026-11-02", "08:00:01", "C1", "11"},
                  {"2026-11-02", "08:00:02", "C1", "22"},
                  {"2026-11-02", "12:00:00", "C'2", "11"},
                  {"2026-11-02", "12:00:00", "C'2", "11"},
                  {"2026-11-03", "09:30:00", "C1", "11"},
              }));
    EXPECT_EQ(Value(kDateIndexes), "1");   // the day windows read through it
}

// IOData as a view over IOLog that cannot read a stored event of 3 November:
// the window of that day fails to open, the other days' windows open.
const char* const kUnreadableDay =
    "DROP TABLE IOData;"
    "CREATE TABLE IOLog (DeviceNo INT, DoorNo INT, CardNo VARCHAR(20), HolderNo VARCHAR(20), "
    "IODate DATETIME, IOTime VARCHAR(8), IOStatus VARCHAR(2), No4 SMALLINT);"
    "INSERT INTO IOLog (IODate, IOTime, No4) VALUES ('2026-11-03', '00:00:00', -1);"
    "CREATE VIEW IOData AS SELECT DeviceNo, DoorNo, CardNo, HolderNo, IODate, IOTime, IOStatus, "
    "CASE WHEN No4 < 0 THEN abs(-9223372036854775807 - 1) ELSE No4 END AS No4 FROM IOLog;"
    "CREATE TRIGGER IODataInsert INSTEAD OF INSERT ON IOData BEGIN INSERT INTO IOLog VALUES "
    "(NEW.DeviceNo, NEW.DoorNo, NEW.CardNo, NEW.HolderNo, NEW.IODate, NEW.IOTime, NEW.IOStatus, "
    "NEW.No4); END;";

TEST_F(IODataTest, SkipsTheEventsOfADayWhoseWindowFailsWithoutABox) {
    std::string events = kOldHolders;
    events += Event("'2026-11-02'", "08:00:00", "3-1", "H1", "C1");
    for (const char* time : {"08:00:00", "09:00:00", "10:00:00"})
        events += Event("'2026-11-03'", time, "3-1", "H1", "C1");
    events += Event("'2026-11-04'", "08:00:00", "3-1", "H1", "C1");
    Connect(events, std::string(kNewReaders) + kUnreadableDay);
    MessageBoxRecorder boxes;

    testing::internal::CaptureStderr();
    window->ConvertIOData();
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(boxes.boxes.empty());
    std::size_t mentions = 0;
    const std::string day = "day 2026-11-03";   // the log says it in English
    for (auto at = log.find(day); at != std::string::npos; at = log.find(day, at + 1))
        ++mentions;
    EXPECT_EQ(mentions, 1u) << log;
    Finish();
    EXPECT_EQ(Select("SELECT IODate, IOTime FROM IOLog ORDER BY IODate, IOTime"),
              (Rows{{"2026-11-02", "08:00:00"}, {"2026-11-03", "00:00:00"}, {"2026-11-04", "08:00:00"}}));
}

}  // namespace
