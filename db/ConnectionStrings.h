// The connection strings of the three connections, the database-existence
// query of SQL Server and the template's path, built from the settings.
// Every value passed in is already trimmed (TrimSetting). A value that holds
// a ";", a quote or a blank at an end is quoted as the OLE DB syntax does, so
// that it reaches the database layer exactly as typed and cannot add a
// keyword of its own; any other value stands in the string as it is.
#pragma once

#include <string>

namespace db {

// The text of a setting without leading and trailing characters of codes 0 to 32.
std::string TrimSetting(const std::string& text);

// The SQL Server settings of one side.
struct SqlServerSettings {
    std::string server;
    std::string password;
    std::string user;
    std::string database;
    bool integratedSecurity = true;   // the login and password are then not used
};

// An Access file (Jet provider) with its database password.
std::string AccessConnectionString(const std::string& path, const std::string& password);
// The master catalogue of the server, where the existence query runs.
std::string SqlServerProbeString(const SqlServerSettings& settings);
// The named database on the server.
std::string SqlServerConnectionString(const SqlServerSettings& settings);
// Lists the database of that name; no row when the server does not have it.
// The name is a Unicode literal (N'...') so that the server compares it in
// Unicode, and a quote inside it is doubled, so it cannot change the statement.
std::string DatabaseExistsQuery(const std::string& database);

// "DEDuruvi.mdb" in the folder of the destination's Access path (the folder
// part ends at the last "/", "\" or ":"; none gives the plain file name).
std::string TemplatePath(const std::string& destinationAccessPath);
// The template is opened without a password.
std::string TemplateConnectionString(const std::string& templatePath);

}  // namespace db
