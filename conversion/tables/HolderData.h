// The holder query's declared fields, shared by every converter that opens
// adqHolder on the destination's HolderData.
#pragma once

#include <string>

#include "db/access/Query.h"

// Declares the 27 fields of HolderData on `query`, in their order: the query
// then opens only on a HolderData that has each of them with a matching type.
void DeclareHolderFields(db::Query& query);

// The old holder number as the new SequenceNo: the number itself when it is
// a whole number that an integer column takes, else the empty text (NULL).
std::string SequenceNoText(const std::string& oldHolderNo);
