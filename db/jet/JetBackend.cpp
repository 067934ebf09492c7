#include "db/jet/JetBackend.h"

namespace db {

bool IsJetFile(const std::string&) { return false; }

std::unique_ptr<Backend> OpenJetBackend(const std::string& path, const std::string&) {
    throw DbError("cannot open Jet file " + path + ": not available yet");
}

}  // namespace db
