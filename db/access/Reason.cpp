/*
 * Turns a Reason into English for the log and what(), and into bytes and back so it can cross a
 * pipe. Words picks one sentence per Fault and builds it from that fault's fields, with small
 * helpers for phrases that several faults share. Encoded writes the fault, nine texts, three
 * numbers, the type and the cause in a fixed order, and Decoded must read them back in exactly
 * that order. Each number is eight little-endian bytes. Each text is its length followed by its
 * bytes.
 */
#include "db/access/Reason.h"

#include <cstdint>

#include "db/access/Variant.h"

namespace db {

namespace {

// "field F" or "field F of T".
std::string FieldOf(const Reason& r) { return "field " + r.column + (r.table.empty() ? "" : " of " + r.table); }

// "cannot open T", a statement's result without a table being "query".
std::string CannotOpen(const Reason& r) { return "cannot open " + (r.table.empty() ? std::string("query") : r.table); }

// Gives " [text]" when a statement is known and "" otherwise, so a fault's sentence can append it
// in either case.
std::string StatementOf(const Reason& r) { return r.statement.empty() ? std::string() : " [" + r.statement + "]"; }

// Appended to the faults after which the rows written since the last commit are gone:
// LockedOutCommit, CommitFailed and RolledBack.
const char* const kRolledBack = "; the rows written since the last commit were rolled back";

// What a value read as a type is not.
std::string NotA(FieldType type) {
    // The listed types get their own wording, for example Float gives "a number" rather than "a
    // floating point". Every other type takes "a " before its class name, so Memo gives "a memo".
    switch (type) {
    case FieldType::Integer: return "an integer";
    case FieldType::Float: return "a number";
    case FieldType::DateTime: return "a date/time";
    case FieldType::Boolean: return "a boolean";
    default: return std::string("a ") + TypeClassName(type);
    }
}

}  // namespace

// Other leaves the switch and reaches the return below it, as does any value that is not an
// enumerator.
const char* TypeClassName(FieldType type) {
    switch (type) {
    case FieldType::SmallInt: return "small integer";
    case FieldType::Integer: return "integer";
    case FieldType::AutoInc: return "auto-increment";
    case FieldType::Float: return "floating point";
    case FieldType::DateTime: return "date/time";
    case FieldType::Memo: return "memo";
    case FieldType::Blob: return "blob";
    case FieldType::Boolean: return "boolean";
    case FieldType::String: return "string";
    case FieldType::Other: break;
    }
    return "other";
}

// Whole seconds are shown as seconds, anything else in milliseconds: 30000 gives "30 s", 2500
// gives "2500 ms", 0 gives "0 s".
std::string WaitText(long long milliseconds) {
    if (milliseconds % 1000 == 0) return std::to_string(milliseconds / 1000) + " s";
    return std::to_string(milliseconds) + " ms";
}

Reason Reason::Outside(const std::string& message) { return Reason(Fault::Other).Message(message); }

Reason Reason::Program(const std::string& detail) { return Reason(Fault::ProgramFault).Detail(detail); }

// Words prints this as "table: " followed by the cause's own words, so nested reasons read from
// the outermost table inward.
Reason Reason::In(const std::string& table, const Reason& cause) {
    return Reason(Fault::InTable).Table(table).Cause(cause);
}

// Each case returns; the return after the switch only serves values outside the enum. A cause is
// worded recursively, to any depth.
std::string Reason::Words() const {
    const Reason& r = *this;
    // Worded before the switch whether or not the fault uses it; only RolledBack, CatalogueUnread
    // and InTable do.
    const std::string cause = r.cause ? r.cause->Words() : std::string();
    switch (r.fault) {
    case Fault::NoConnectionString: return "cannot open database: the connection string is empty";
    case Fault::UnknownProvider: return "cannot open database: unknown provider \"" + r.value + "\"";
    case Fault::NoDataSource: return "cannot open database: no Data Source";
    case Fault::NoSuchFile: return "cannot open database " + r.database + ": file not found";
    case Fault::NotAFile: return "cannot open database " + r.database + ": not a file";
    case Fault::NotADatabase: return "cannot open database " + r.database + ": file is not a database";
    case Fault::ReadOnlyKind:
        return "cannot open database " + r.database +
               " for writing: Jet (.mdb) files are read only here; the destination must be an SQLite database or "
               "SQL Server";
    case Fault::FileReadOnly: return "cannot open database " + r.database + " for writing: the file is read only";
    case Fault::CannotOpen: return "cannot open database " + r.database + ": " + r.message;
    case Fault::CannotOpenForWriting: return "cannot open database " + r.database + " for writing: " + r.message;
    case Fault::WrongPassword: return "cannot read Jet file " + r.database + ": not a valid password";
    case Fault::MalformedConnectionString: return "malformed connection string: " + r.detail;
    case Fault::ConnectFailed:
    case Fault::LoginRefused: return "cannot connect to " + r.database + ": " + r.message;
    case Fault::NoLoginName: return "cannot connect to SQL Server: no login name";
    case Fault::UnsendableSetting:
        return "cannot connect to SQL Server: the " + r.detail + " holds \"};\", which the FreeTDS driver cannot receive";
    // detail names what was done, so for example detail "insert", database "a.db" and the engine's
    // message give "insert on a.db: <message>", followed by " [statement]" when one is known.
    case Fault::EngineRefused: return r.detail + " on " + r.database + ": " + r.message + StatementOf(r);
    // The "database: " prefix is left out when no server is known.
    case Fault::ServerRefused: return (r.database.empty() ? "" : r.database + ": ") + r.detail + ": " + r.message;
    case Fault::ServerNoAnswer:
        return r.database + ": " + r.detail + ": no answer from the server within " + std::to_string(r.limit) +
               " s (Command Timeout), the statement was cancelled: " + r.message;
    case Fault::LockedOutReading:
        return "the database " + r.database + " is locked by another program (waited " + WaitText(r.waitMs) + ")" +
               StatementOf(r);
    case Fault::LockedOut:
        return "the new database " + r.database + " is locked by another program (waited " + WaitText(r.waitMs) + ")";
    case Fault::LockedOutCommit:
        return "the new database " + r.database + " is locked by another program (a commit waited " +
               WaitText(r.waitMs) + ")" + kRolledBack;
    case Fault::WaitGivenUp:
        return r.detail + " on " + r.database + ": the wait for another program's lock was given up" + StatementOf(r);
    case Fault::Abandoned:
        // With no table the whole call was abandoned; with one, only the reading of that Jet table
        // was.
        return r.table.empty() ? "the call on " + r.database + " was abandoned"
                               : "the reading of table " + r.table + " of " + r.database + " was abandoned";
    case Fault::CommitFailed: return "cannot commit on " + r.database + ": " + r.message + kRolledBack;
    // Names no database of its own; the cause's words carry where it happened.
    case Fault::RolledBack: return cause + kRolledBack;
    case Fault::LogNotCopied:
        return "cannot copy the write-ahead log of " + r.database + " into the file: " + r.message + r.detail;
    case Fault::TransactionRolledBack:
        return "the transaction on " + r.database + " was rolled back before its end";
    case Fault::CatalogueUnread:
        return "cannot read what the catalogue declares of the columns of " + r.table + ": " + cause;
    case Fault::JetUnreadable:
        // With no database set, the Jet reader failed as a whole rather than on a file.
        if (r.database.empty()) return "the Jet reader: " + r.detail;
        return "cannot read " + (r.table.empty() ? std::string() : "table " + r.table + " of ") + "Jet file " +
               r.database + ": " + r.detail;
    case Fault::JetReadOnly:
        return "cannot change Jet file " + r.database + ": it is opened read only" +
               (r.detail.empty() ? std::string() : " (" + r.detail + " refused)");
    case Fault::NotOfType: return "field " + r.column + ": \"" + r.value + "\" is not " + NotA(r.type);
    case Fault::DoesNotFit:
        return "cannot store \"" + r.value + "\" in " + FieldOf(r) + " (" + TypeClassName(r.type) + ")";
    case Fault::DateOutOfRange: return "cannot store " + r.value + " in " + FieldOf(r) + ": a " + r.detail;
    case Fault::DayOutOfRange: return "day number " + r.value + " is no date between the years 100 and 9999";
    case Fault::CodePageCannotHold:
        return "cannot store \"" + r.value + "\" in " + FieldOf(r) + ": its code page " + r.codePage +
               " cannot hold every character of it (the column needs a Unicode type or another collation)";
    case Fault::TooLong:
        return FieldOf(r) + " holds at most " + std::to_string(r.limit) + " characters; the text has " +
               std::to_string(r.length) + " characters";
    case Fault::TooLongBytes:
        return FieldOf(r) + " holds at most " + std::to_string(r.limit) + " bytes (" + r.codePage +
               "); the text has " + std::to_string(r.length) + " bytes";
    case Fault::BeyondInteger: return "field " + r.column + ": " + r.value + " lies beyond a 32-bit integer";
    case Fault::FileUnreadable: return "field " + r.column + ": cannot read file " + r.file;
    case Fault::CodePageUnknown: return "code page " + r.codePage + " is not known here";
    case Fault::NoSuchField: return "no field \"" + r.column + "\"" + (r.table.empty() ? "" : " in " + r.table);
    case Fault::DeclaredFieldMissing: return CannotOpen(r) + ": field " + r.column + " not found";
    case Fault::DeclaredFieldOtherType: return CannotOpen(r) + ": field " + r.column + " is of another type than declared";
    case Fault::ColumnsNotDeclared: return CannotOpen(r) + ": its columns are not those its declaration lists";
    case Fault::LargeValueLost: return CannotOpen(r) + ": a large value left out could not be read again";
    case Fault::LargeValueRowGone: return "cannot read " + r.column + " of a row of " + r.table + ": the row was not found";
    case Fault::UpdateRowGone:
    case Fault::UpdateRowAmbiguous:
        // Both faults share this sentence; the ambiguous one adds that several rows may hold the
        // values.
        return "cannot update " + r.table + ": the row was not found (changed or deleted by another user?)" +
               (r.fault == Fault::UpdateRowAmbiguous ? ", or more than one row holds its values" : "");
    case Fault::DeleteRowGone: return "cannot delete from " + r.table + ": the row was not found";
    case Fault::RowsHoldValues: return "cannot delete from " + r.table + ": " + r.value + " rows hold the values of the row";
    case Fault::ReadOnlyDatabase: return "cannot write " + r.table + ": the database is read only";
    case Fault::InTable: return r.table + ": " + cause;
    case Fault::ControllerNoNotWhole: return "controller number \"" + r.value + "\" is no whole number";
    case Fault::DeviceNoNotWhole: return "device number \"" + r.value + "\" is not a number; no doors written";
    case Fault::PictureNotLoaded: return "cannot load picture " + r.file;
    case Fault::NotAnIcon: return "not an icon";
    case Fault::CannotWriteFile: return "cannot write " + r.file;
    case Fault::NoPhotoTempFolder: return "no folder can take the temporary photo files";
    case Fault::ProgramFault: return r.detail;
    case Fault::Other: return r.message;
    }
    return r.message;
}

namespace {

// Writes eight bytes, low byte first: 258 gives 02 01 00 00 00 00 00 00. Every number takes eight
// bytes whatever its size.
void PutNumber(std::string& out, std::uint64_t n) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>(n >> (8 * i) & 0xFF);
}

// The length prefix lets a text hold any byte, NUL included, and lets the reader know where the
// text ends without a delimiter.
void PutText(std::string& out, const std::string& text) {
    PutNumber(out, text.size());
    out += text;
}

// Reads the encoding front to back from at_. It keeps a reference to the bytes, so the string must
// outlive the Reader. Any read past the end throws a ProgramFault DbError instead of reading
// beyond the string.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    std::uint64_t Number() {
        std::uint64_t n = 0;
        for (int i = 0; i < 8; ++i) n |= static_cast<std::uint64_t>(Byte()) << (8 * i);
        return n;
    }
    std::string Text() {
        const std::uint64_t n = Number();
        // Compared with the bytes remaining rather than as at_ + n, so a huge length from damaged
        // bytes cannot overflow. at_ never passes the size, so the subtraction cannot wrap.
        if (n > bytes_.size() - at_) throw DbError(Reason::Program("a reason was cut short on its way"));
        std::string text = bytes_.substr(at_, n);
        at_ += n;
        return text;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    unsigned char Byte() {
        if (at_ >= bytes_.size()) throw DbError(Reason::Program("a reason was cut short on its way"));
        return static_cast<unsigned char>(bytes_[at_++]);
    }
    const std::string& bytes_;
    std::size_t at_ = 0;
};

}  // namespace

// The order of the fields here is the wire format; Decoded depends on it field by field.
std::string Reason::Encoded() const {
    std::string out;
    PutNumber(out, static_cast<std::uint64_t>(fault));
    for (const std::string* text : {&database, &table, &column, &value, &file, &codePage, &message, &detail, &statement})
        PutText(out, *text);
    // A negative long long is written as its two's-complement bits and comes back unchanged
    // through the cast in Decoded.
    for (long long n : {limit, length, waitMs}) PutNumber(out, static_cast<std::uint64_t>(n));
    PutNumber(out, static_cast<std::uint64_t>(type));
    // The cause is encoded recursively and nested as one text. An encoded reason always has at
    // least eight bytes, so the empty text can only mean that there is no cause.
    PutText(out, cause ? cause->Encoded() : std::string());
    return out;
}

// Rebuilds the fields in the order Encoded wrote them. A short or cut input throws from the Reader
// instead of yielding a partial reason.
Reason Reason::Decoded(const std::string& bytes) {
    Reader in(bytes);
    Reason r;
    r.fault = static_cast<Fault>(in.Number());
    // A number beyond the last enumerator becomes Other, so the fault always names one the switch
    // in Words knows.
    if (r.fault > Fault::Other) r.fault = Fault::Other;
    for (std::string* text : {&r.database, &r.table, &r.column, &r.value, &r.file, &r.codePage, &r.message, &r.detail,
                              &r.statement})
        *text = in.Text();
    for (long long* n : {&r.limit, &r.length, &r.waitMs}) *n = static_cast<long long>(in.Number());
    const std::uint64_t type = in.Number();
    // A type number beyond String is mapped to Other instead of being cast blindly.
    r.type = type <= static_cast<std::uint64_t>(FieldType::String) ? static_cast<FieldType>(type) : FieldType::Other;
    const std::string cause = in.Text();
    // Decodes the nested cause the same way, recursively. The nesting can go no deeper than the
    // bytes allow, since each level is shorter than the one holding it.
    if (!cause.empty()) r.cause = std::make_shared<const Reason>(Decoded(cause));
    return r;
}

}  // namespace db
