// Cards: the old CardData by card number, each tied to its holder when the
// destination holds that holder, its identifier brought to 16 characters.
#include <QRadioButton>

#include "conversion/ConverterLoop.h"
#include "conversion/tables/CardData.h"
#include "conversion/tables/HolderData.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

// The three parts are each padded to 87 characters, which keeps them apart with blanks. The RIGHT
// JOIN keeps every card, including one whose holder is missing from the old HolderData; such a
// card gets a null JobTitle and so finds no holder below.
std::string CardSourceStatement(bool byHolderNo) {
    return PadRight(byHolderNo ? " SELECT CardData.*,HolderData.HolderNo AS JobTitle"
                               : " SELECT CardData.*,HolderData.JobTitle AS JobTitle",
                    87) +
           PadRight("   FROM HolderData RIGHT JOIN CardData ON HolderData.HolderNo = "
                    "CardData.GetCardHolder",
                    87) +
           PadRight("  ORDER BY CardData.CardNo", 87);
}

std::string CardIdentifier(const std::string& cardId) {
    // Short identifiers gain leading zeros and long ones lose their leading characters: "42" gives
    // fourteen zeros then "42", and an empty identifier gives sixteen zeros.
    const std::string padded = std::string(16, '0') + cardId;
    // The last 16 characters; a UTF-8 sequence counts as one and is never split.
    std::size_t begin = padded.size();
    // Walks back from the end, counting only bytes that are not UTF-8 continuation bytes
    // (10xxxxxx), so begin stops on the first byte of the sixteenth character from the end.
    for (int characters = 0; characters < 16 && begin > 0;) {
        --begin;
        if ((static_cast<unsigned char>(padded[begin]) & 0xC0) != 0x80) ++characters;
    }
    return padded.substr(begin);
}

void TfrmMain::ConvertCardData() {
    ConverterLoop loop(*this, "CardData", 2);
    loop.Run(
        [&] {
            loop.Empty(adqCard);
            loop.OpenWriteCursor(adqCard);
            DeclareHolderFields(adqHolder);
            loop.OpenLookup(adqHolder, " SELECT * FROM HolderData ");
            // The holder number is the key only when the radio button exists and is checked;
            // otherwise the job title is.
            loop.OpenSource(CardSourceStatement(rtnHolderNo != nullptr && rtnHolderNo->isChecked()));
            loop.ForEachRow(
                [&] {
                    const std::string cardNo = loop.Text("CardNo");
                    // The fields set before the found test are written for both new and existing
                    // cards, so a card stored already has its identifier and holder link
                    // overwritten.
                    loop.UpdateOrAppend(adqCard, {"CardNo"}, {cardNo}, [&](bool found) {
                        const std::string cardId = CardIdentifier(loop.Text("CardID"));
                        const std::string holderNo = loop.Text("JobTitle");
                        // A card is linked only when its key names a holder in the destination's
                        // HolderData; if not, HolderNo is left empty and CardFlag is "0".
                        const bool linked = Locate1(adqHolder, "HolderNo", holderNo);
                        adqCard.FieldByName("CardNo").SetAsString(cardNo);
                        adqCard.FieldByName("CardID").SetAsString(cardId);
                        adqCard.FieldByName("HolderNo").SetAsString(linked ? holderNo : "");
                        adqCard.FieldByName("CardFlag").SetAsString(linked ? "1" : "0");
                        // These defaults go only on newly appended cards, so an existing card
                        // keeps its type, stop flag, anti-passback setting and dates.
                        if (!found) {
                            adqCard.FieldByName("CardTypeNo").SetAsString("0");
                            adqCard.FieldByName("CardStopUse").SetAsString("0");
                            adqCard.FieldByName("ExecAPB").SetAsString("0");
                            adqCard.FieldByName("EffectiveDate").SetAsString("");
                            adqCard.FieldByName("ExpireDate").SetAsString("");
                        }
                    });
                },
                [&] { return RowName{PT::RowCard, {loop.Text("CardNo")}}; });
        },
        {&adqHolder, &adqCard, &adqMain});
}
