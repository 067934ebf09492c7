// Pieces of the access-log converter that stand on their own.
#pragma once

#include <string>

// The source statement: every old event with its holder's key as JobTitle,
// the holder number or (byHolderNo false) the job title.
std::string IODataSourceStatement(bool byHolderNo);

// The reader that an old gate text "device-channel" names: the text before
// the first "-" and all that follows it, each read as a whole number (0 when
// it is not one). A text without "-" names device 0, channel 0.
struct ReaderGate {
    int device = 0;
    int channel = 0;
};
ReaderGate ParseGate(const std::string& gate);
