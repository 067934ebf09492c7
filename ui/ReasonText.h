// A failure of the data layer (db::Reason) said in the window's language,
// from what it is and its values; the log has it in English
// (db::Reason::Words). The engine's own message is kept as it came.
#pragma once

#include <functional>
#include <string>

#include <QString>

#include "db/access/Reason.h"

// How a reason names the database it happened on: `text` said of
// `database` (a file or a server, as db::Backend::Describe gives it). The
// run names its own databases by their labels; the connection test, whose
// box names the side already, says `text` alone.
using DatabaseNaming = std::function<QString(const std::string& database, const QString& text)>;

// "database FILE: text", the file by its name alone.
QString AnyDatabase(const std::string& database, const QString& text);

// The reason in the window's language (LangIndex).
QString ReasonText(const db::Reason& reason, const DatabaseNaming& naming = AnyDatabase);
