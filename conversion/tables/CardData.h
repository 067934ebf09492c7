// Pieces of the card converter that stand on their own.
#pragma once

#include <string>

// The source statement: the old cards with their holder's key as JobTitle,
// the holder number or (byHolderNo false) the job title.
std::string CardSourceStatement(bool byHolderNo);

// "0000000000000000" followed by the card identifier, of which the last 16
// characters.
std::string CardIdentifier(const std::string& cardId);
