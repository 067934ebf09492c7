// Software user accounts: the old UserRightsData by login, each written as a
// supervisor account with its password as it was.
#include "conversion/ConverterLoop.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

void TfrmMain::ConvertUserData() {
    ConverterLoop loop(*this, "UserData", 15);
    loop.Run(
        [&] {
            // Emptied first, so the table holds only the accounts converted below.
            loop.Empty(adqUserData);
            loop.OpenWriteCursor(adqUserData);
            loop.OpenSource(" SELECT * FROM UserRightsData ORDER BY LoginID");
            loop.ForEachRow(
                [&] {
                    const std::string loginId = loop.Text("LoginID");
                    // The found flag is ignored: a found row and an appended row get the same four
                    // columns, so a LoginID listed twice keeps the values of its last source row.
                    loop.UpdateOrAppend(adqUserData, {"UserID"}, {loginId}, [&](bool) {
                        adqUserData.FieldByName("UserID").SetAsString(loginId);
                        adqUserData.FieldByName("UserName").SetAsString(loop.Text("UserName"));
                        adqUserData.FieldByName("UserPassword").SetAsString(loop.Text("LoginPassword"));
                        // Every account becomes a supervisor, whatever else the old rights row
                        // held.
                        adqUserData.FieldByName("Supervisor").SetAsString("1");
                    });
                },
                [&] { return RowName{PT::RowLogin, {loop.Text("LoginID")}}; });
        },
        {&adqUserData, &adqMain});
}
