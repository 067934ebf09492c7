// Why something failed inside the data-access layer, as what it is and its
// values: a Fault and the fields that fault fills. The log and what() word a
// reason in English (Reason::Words); a window words it in its own language
// from the fault (ui/ReasonText.h). Nothing reads a reason back from its
// words. The message of a database engine (SQLite's, the server's, a
// trigger's RAISE) is kept as it came.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace db {

enum class FieldType;   // db/access/Variant.h

enum class Fault {
    // ---- opening a database ----
    NoConnectionString,     // the connection string is empty
    UnknownProvider,        // value: the provider named
    NoDataSource,           // no file was named
    NoSuchFile,             // database
    NotAFile,               // database
    NotADatabase,           // database
    ReadOnlyKind,           // database: a Jet file, which is only read
    FileReadOnly,           // database: a file that may not be written
    CannotOpen,             // database, message
    CannotOpenForWriting,   // database, message
    WrongPassword,          // database
    MalformedConnectionString,   // detail
    ConnectFailed,          // database (the server), message
    LoginRefused,           // database (the server), message
    NoLoginName,
    UnsendableSetting,      // detail: the setting
    // ---- a statement or a commit ----
    EngineRefused,          // detail (what was done), database (a file), message, statement
    ServerRefused,          // database (the server), detail (what was done), message
    ServerNoAnswer,         // database, detail, limit (seconds waited), message
    LockedOutReading,       // database, waitMs, statement: a database only read
    LockedOut,              // database, waitMs: a write's wait for the new database's lock ran out
    LockedOutCommit,        // database, waitMs: a commit's wait ran out; its rows rolled back
    WaitGivenUp,            // detail, database, statement: Cancel gave up a wait for a lock
    Abandoned,              // database, table (a Jet table being read)
    CommitFailed,           // database, message; the rows since the last commit rolled back
    RolledBack,             // cause: a statement's failure rolled back the rows since the last commit
    LogNotCopied,           // database, message, detail (what kept it, where the rows are)
    TransactionRolledBack,  // database: the engine ended a transaction before the caller did
    CatalogueUnread,        // table, cause
    JetUnreadable,          // database, table, detail (the damage found)
    JetReadOnly,            // database, detail (the statement's first word)
    // ---- values ----
    NotOfType,              // column, value, type
    DoesNotFit,             // column, table, value, type
    DateOutOfRange,         // column, table, value, detail (the column's range)
    DayOutOfRange,          // value
    CodePageCannotHold,     // column, table, value, codePage
    TooLong,                // column, table, limit, length (characters)
    TooLongBytes,           // column, table, limit, codePage, length (bytes)
    BeyondInteger,          // column, value: beyond a 32-bit integer
    FileUnreadable,         // column, file
    CodePageUnknown,        // codePage
    // ---- fields and rows ----
    NoSuchField,            // column, table (may be empty)
    DeclaredFieldMissing,   // column, table
    DeclaredFieldOtherType, // column, table
    ColumnsNotDeclared,     // table
    LargeValueLost,         // table
    LargeValueRowGone,      // column (the list), table
    UpdateRowGone,          // table
    UpdateRowAmbiguous,     // table: not found, or more than one row holds its values
    DeleteRowGone,          // table
    RowsHoldValues,         // table, value (how many)
    ReadOnlyDatabase,       // table
    InTable,                // table, cause: the failure stopped the work on that table
    // ---- the converters' own ----
    ControllerNoNotWhole,   // value
    DeviceNoNotWhole,       // value
    PictureNotLoaded,       // file: a holder's photo (or its temporary copy) read as no picture
    NotAnIcon,              // a holder's .ico photo read as no icon
    CannotWriteFile,        // file: a temporary photo file
    NoPhotoTempFolder,      // no folder takes the temporary photo files
    // ---- the program itself ----
    ProgramFault,           // detail: a call the program should never make
    Other,                  // message: a failure from outside the layer, as it came
};

struct Reason {
    Reason() = default;
    explicit Reason(Fault f) : fault(f) {}

    Fault fault = Fault::Other;
    std::string database;    // the file or server it happened on (Backend::Describe)
    std::string table;
    std::string column;      // a field (or a list of them)
    std::string value;       // the value refused (cut), or a name the program was given
    std::string file;
    std::string codePage;
    std::string message;     // the engine's own message, as it came
    std::string detail;      // the program's own words for the log (what was done, the damage found)
    std::string statement;   // for the log
    long long limit = 0;     // what a column holds, seconds waited
    long long length = 0;    // what the value has
    long long waitMs = 0;
    FieldType type{};
    // What this reason wraps (CatalogueUnread, InTable).
    std::shared_ptr<const Reason> cause;

    // The fields set one after the other: Reason(Fault::NoSuchFile).Database(path).
    Reason& Database(std::string v) { return database = std::move(v), *this; }
    Reason& Table(std::string v) { return table = std::move(v), *this; }
    Reason& Column(std::string v) { return column = std::move(v), *this; }
    Reason& Value(std::string v) { return value = std::move(v), *this; }
    Reason& File(std::string v) { return file = std::move(v), *this; }
    Reason& CodePage(std::string v) { return codePage = std::move(v), *this; }
    Reason& Message(std::string v) { return message = std::move(v), *this; }
    Reason& Detail(std::string v) { return detail = std::move(v), *this; }
    Reason& Statement(std::string v) { return statement = std::move(v), *this; }
    Reason& Limit(long long v) { return limit = v, *this; }
    Reason& Length(long long v) { return length = v, *this; }
    Reason& Wait(long long milliseconds) { return waitMs = milliseconds, *this; }
    Reason& Type(FieldType v) { return type = v, *this; }
    Reason& Cause(const Reason& v) { return cause = std::make_shared<const Reason>(v), *this; }

    // An outside failure's text, as it came.
    static Reason Outside(const std::string& message);
    // A call the program should never make, said in English for the log.
    static Reason Program(const std::string& detail);
    // The reason within `table`'s work.
    static Reason In(const std::string& table, const Reason& cause);

    // In English, as the log and what() say it.
    std::string Words() const;

    // The reason as bytes and back, to cross a pipe (the Jet reader).
    std::string Encoded() const;
    static Reason Decoded(const std::string& bytes);
};

// Every failure inside the data-access layer: what() is the reason in
// English. It never carries a password.
class DbError : public std::runtime_error {
public:
    explicit DbError(Reason reason) : std::runtime_error(reason.Words()), reason_(std::move(reason)) {}
    const Reason& Why() const { return reason_; }

private:
    Reason reason_;
};

// Rows that were posted, and counted as written, could not be made durable
// (a commit that failed, a transaction the engine rolled back on a full disk
// or an I/O error): they are lost, and the destination takes no more.
class RowsLostError : public DbError {
public:
    explicit RowsLostError(Reason reason, bool lockedOut = false)
        : DbError(std::move(reason)), lockedOut_(lockedOut) {}
    // They were lost because another program held the database's lock longer
    // than a write may wait.
    bool LockedOut() const { return lockedOut_; }

private:
    bool lockedOut_;
};

// A column type's class as the log says it: "integer", "date/time".
const char* TypeClassName(FieldType type);

// A wait as the log says it: "30 s", or "250 ms" below whole seconds.
std::string WaitText(long long milliseconds);

}  // namespace db
