// Card application sets: for every old card whose holder is known and that the
// destination's CardData holds, one CardAppSet row per device of the device
// gate's set, the application-set number taken from the holder's string.
// Rows are only added: an existing row of the same card, device and number is
// left alone, and no row is ever changed.
#include "conversion/tables/CardAppSet.h"

#include <algorithm>

#include "conversion/ConverterLoop.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

std::string CardAppSetSourceStatement() {
    return PadRight(" SELECT T2.CardNo,T1.AppSetData", 61) +
           PadRight("   FROM CardData T2,HolderData T1", 61) +
           "  WHERE ( T1.HolderNo = T2.GetCardHolder" + std::string(19, ' ') + ") " +
           PadRight("  ORDER BY T2.CardNo", 61);
}

std::string CardAppSetStatement(const std::string& cardNumber) {
    return " SELECT * FROM CardAppSet WHERE CardNo = " + cardNumber + " ";
}

std::string NormalisedCardNumber(const std::string& text) {
    long long value = 0;
    if (!ReadWholeNumber(text, value)) value = 0;
    const bool negative = value < 0;
    std::string digits = std::to_string(value);
    if (negative) digits.erase(0, 1);
    const std::string sign = negative ? "-" : "";
    if (digits.size() <= 15) return sign + digits;
    // Exponent form: 15 significant digits, rounded half away from zero,
    // trailing zeros dropped, the exponent without sign or leading zeros.
    std::size_t exponent = digits.size() - 1;
    std::string kept = digits.substr(0, 15);
    if (digits[15] >= '5') {
        std::size_t at = kept.size();
        while (at > 0 && kept[at - 1] == '9') kept[--at] = '0';
        if (at == 0) {
            kept.insert(0, "1");
            kept.pop_back();
            ++exponent;
        } else {
            ++kept[at - 1];
        }
    }
    while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
    const std::string fraction = kept.size() > 1 ? "." + kept.substr(1) : "";
    return sign + kept.substr(0, 1) + fraction + "E" + std::to_string(exponent);
}

std::string AppSetNumber(const std::string& appSets, long long deviceNo) {
    return AppSetString(appSets).Number(deviceNo);
}

AppSetString::AppSetString(std::string text) : text_(std::move(text)) {
    for (std::size_t at = 0; at < text_.size(); ++at)
        if (at == 0 || (static_cast<unsigned char>(text_[at]) & 0xC0) != 0x80) starts_.push_back(at);
    starts_.push_back(text_.size());
}

std::string AppSetString::Number(long long deviceNo) const {
    // A slice that starts beyond the string is empty.
    if (deviceNo > static_cast<long long>(text_.size())) return "0";
    const std::size_t first = deviceNo <= 1 ? 0 : static_cast<std::size_t>(deviceNo * 2 - 2);
    const std::size_t characters = starts_.size() - 1;
    const std::size_t begin = starts_[std::min(first, characters)];
    const std::size_t end = starts_[std::min(first + 2, characters)];
    long long number = 0;
    if (!ReadWholeNumber(text_.substr(begin, end - begin), number)) number = 0;
    return std::to_string(number);
}

void TfrmMain::ConvertCardAppSet() {
    ConverterLoop loop(*this, "CardAppSet", 4);
    loop.Run(
        [&] {
            loop.Empty(adqCardAppSet);
            loop.EnsureIndex("CardNo");
            loop.OpenDeviceGate();
            loop.OpenLookup(adqCard, " SELECT * FROM CardData ", false);
            // Each card stands for a row on every device of the gate.
            loop.CountRowsAs(adqDeviceUnit.RecordCount(), "card devices");
            loop.OpenSource(CardAppSetSourceStatement());
            loop.LeftOutBy(Rule::HolderNotInOld, " SELECT COUNT(*) FROM CardData ");
            auto cardOf = [&] { return NormalisedCardNumber(adqMain.FieldByName("CardNo").AsString()); };
            loop.ForEachRow(
                [&] {
                    const std::string cardNo = cardOf();
                    if (!Locate1(adqCard, "CardNo", cardNo)) return loop.PassOver(Rule::CardUnknown);
                    // One card's rows only, so that each existence test searches
                    // this card alone however large CardAppSet grows.
                    loop.OpenWriteCursor(adqCardAppSet, CardAppSetStatement(cardNo));
                    const AppSetString appSets(loop.Text("AppSetData"));
                    for (adqDeviceUnit.First(); !adqDeviceUnit.Eof(); adqDeviceUnit.Next()) {
                        std::string deviceNo;
                        try {
                            const db::Field& device = adqDeviceUnit.FieldByName("DeviceNo");
                            deviceNo = device.AsString();
                            const std::string appSetNo = appSets.Number(device.AsInteger());
                            if (Locate3(adqCardAppSet, "CardNo", "DeviceNo", "AppSetNo", cardNo, deviceNo,
                                        appSetNo)) {
                                loop.PassOverUnits(Rule::AlreadyStored, 1);
                                continue;
                            }
                            adqCardAppSet.Append();
                            adqCardAppSet.FieldByName("CardNo").SetAsString(cardNo);
                            adqCardAppSet.FieldByName("DeviceNo").SetAsString(deviceNo);
                            adqCardAppSet.FieldByName("AppSetNo").SetAsString(appSetNo);
                            loop.Post(adqCardAppSet);
                        } catch (const db::Cancelled&) {
                            // The card's other devices are not reached: the row ends here.
                            CancelPendingChange(adqCardAppSet);
                            throw;
                        } catch (...) {
                            loop.RowsFailed(RowName{PT::RowCardOnDevice, {cardNo, deviceNo}}, CurrentReason());
                            CancelPendingChange(adqCardAppSet);
                        }
                    }
                },
                [&] { return RowName{PT::RowCard, {cardOf()}}; });
        },
        {&adqCard, &adqDeviceUnit, &adqCardAppSet, &adqMain});
}
