/*
 * Builds the OLE DB strings for a Jet file and for SQL Server, the query that checks whether a
 * database exists on the server, and the template file's path. Every setting put into a connection
 * string passes through OleDbValue first. Both SQL Server strings come from one builder and differ
 * only in the catalogue: master for the probe, the configured database for the real connection.
 */
#include "db/ConnectionStrings.h"
#include "db/access/ConnectionSyntax.h"
#include "db/access/Text.h"

namespace db {

std::string TrimSetting(const std::string& text) { return db::TrimControls(text); }

std::string AccessConnectionString(const std::string& path, const std::string& password) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + OleDbValue(path) +
           ";Persist Security Info=False;Jet OLEDB:Database Password=" + OleDbValue(password);
}

namespace {

std::string SqlServerString(const SqlServerSettings& settings, const std::string& catalog) {
    // With integrated security the user and password never enter the string.
    if (settings.integratedSecurity)
        return "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
               "Initial Catalog=" +
               OleDbValue(catalog) + ";Data Source=" + OleDbValue(settings.server);
    return "Provider=SQLOLEDB.1;Password=" + OleDbValue(settings.password) +
           ";Persist Security Info=True;User ID=" + OleDbValue(settings.user) +
           ";Initial Catalog=" + OleDbValue(catalog) + ";Data Source=" + OleDbValue(settings.server);
}

}  // namespace

std::string SqlServerProbeString(const SqlServerSettings& settings) {
    return SqlServerString(settings, "master");
}

std::string SqlServerConnectionString(const SqlServerSettings& settings) {
    return SqlServerString(settings, settings.database);
}

std::string DatabaseExistsQuery(const std::string& database) {
    std::string quoted;
    quoted.reserve(database.size());
    // Each quote is doubled: O'Brien becomes O''Brien inside the literal.
    for (char c : database) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return " SELECT name FROM master.dbo.sysdatabases WHERE name = N'" + quoted + "' ";
}

std::string TemplatePath(const std::string& destinationAccessPath) {
    // The cut keeps its separator: C:\data\new.mdb gives C:\data\DEDuruvi.mdb, and D:new.mdb gives
    // D:DEDuruvi.mdb.
    std::string::size_type cut = destinationAccessPath.find_last_of("/\\:");
    std::string folder =
        cut == std::string::npos ? std::string() : destinationAccessPath.substr(0, cut + 1);
    return folder + "DEDuruvi.mdb";
}

std::string TemplateConnectionString(const std::string& templatePath) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + OleDbValue(templatePath) +
           ";Persist Security Info=False ";
}

}  // namespace db
