// Pieces of the card application-set converter that stand on their own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The source statement: each old card that belongs to an old holder, with
// that holder's application-set string, in card-number order.
std::string CardAppSetSourceStatement();

// The write query of one card's rows. The card number goes in unquoted, so
// that CardNo is compared with a number; it is always the output of
// NormalisedCardNumber, which is a number.
std::string CardAppSetStatement(const std::string& cardNumber);

// The old card number as the new CardAppSet keys it: read as a 64-bit
// integer (0 when the text is not one: letters, blanks after the digits, a
// value beyond the range), written in the general format with 15 significant
// digits: "007" gives "7", a number of 16 digits or more gives the exponent
// form ("1234567890123456" gives "1.23456789012346E15").
std::string NormalisedCardNumber(const std::string& text);

// The application-set number of a device in a holder's string: the two
// characters from position 2 * deviceNo - 1 (counted from 1; a position below
// 1 counts from the first character), read as an integer, 0 when they are
// missing or not a number, as decimal text ("07" gives "7").
std::string AppSetNumber(const std::string& appSets, long long deviceNo);

// The same for every device of one holder's string, its characters found
// once rather than for each device.
class AppSetString {
public:
    explicit AppSetString(std::string text);
    std::string Number(long long deviceNo) const;

private:
    std::string text_;
    std::vector<std::size_t> starts_;   // byte offset of each character, and the end
};
