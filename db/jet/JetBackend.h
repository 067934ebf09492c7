// Reads an old product's Jet (.mdb) file through libmdb, read only.
#pragma once

#include <memory>
#include <string>

#include "db/access/Backend.h"

namespace db {

// True when the file starts like a Jet 3 or Jet 4 database.
bool IsJetFile(const std::string& path);
// Opens a Jet file read only; raises DbError when it cannot be read or the
// password is wrong.
std::unique_ptr<Backend> OpenJetBackend(const std::string& path, const std::string& password);

}  // namespace db
