/*
 * Turns a db::Reason into a message in the window's language by switching on its fault and filling
 * the matching ProgramText template with the reason's fields. Faults tied to one database pass
 * their text through the caller's DatabaseNaming. Setup, value and table faults are stated without
 * it. Reasons that wrap another reason (RolledBack, CatalogueUnread, InTable) render the inner one
 * recursively with the same naming and splice it in. Other, and any fault value no case names,
 * fall back to the engine's own message unchanged.
 */
#include "ui/ReasonText.h"

#include "db/access/Variant.h"
#include "ui/ProgramTexts.h"

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// A file by its name alone.
QString FileName(const std::string& path) {
    // Only '/' is searched, so a path written with backslashes comes back whole. For example
    // "data/shop.mdb" gives "shop.mdb", a path with no slash is returned as is, and one ending in
    // '/' gives an empty name.
    const std::size_t slash = path.find_last_of('/');
    return Q(slash == std::string::npos ? path : path.substr(slash + 1));
}

// Other, and any value outside the listed cases, leaves the switch and gets TypeOther, so a word
// is always returned.
QString TypeWord(db::FieldType type) {
    switch (type) {
    case db::FieldType::SmallInt: return ProgramText(PT::TypeSmallInt);
    case db::FieldType::Integer: return ProgramText(PT::TypeInteger);
    case db::FieldType::AutoInc: return ProgramText(PT::TypeAutoInc);
    case db::FieldType::Float: return ProgramText(PT::TypeFloat);
    case db::FieldType::DateTime: return ProgramText(PT::TypeDateTime);
    case db::FieldType::Memo: return ProgramText(PT::TypeMemo);
    case db::FieldType::Blob: return ProgramText(PT::TypeBlob);
    case db::FieldType::Boolean: return ProgramText(PT::TypeBoolean);
    case db::FieldType::String: return ProgramText(PT::TypeString);
    case db::FieldType::Other: break;
    }
    return ProgramText(PT::TypeOther);
}

// Whole seconds are preferred when exact: 5000 gives the Seconds text with 5, and 1500 gives the
// Milliseconds text with 1500. A value of 0 counts as whole and reads as 0 seconds.
QString Wait(long long milliseconds) {
    return milliseconds % 1000 == 0 ? ProgramText(PT::Seconds).arg(milliseconds / 1000)
                                    : ProgramText(PT::Milliseconds).arg(milliseconds);
}

}  // namespace

// This is the default naming. An empty database leaves the text untouched. Otherwise the
// InDatabase template gets the bare file name as its first argument and the text as its second, so
// "/data/a.mdb" contributes "a.mdb".
QString AnyDatabase(const std::string& database, const QString& text) {
    return database.empty() ? text : ProgramText(PT::InDatabase).arg(FileName(database), text);
}

QString ReasonText(const db::Reason& r, const DatabaseNaming& naming) {
    using db::Fault;
    // on wraps text with the caller's naming of r.database, and on1 does the same for a template
    // with no arguments. cause is lazy, so the inner reason is rendered only by cases that use it.
    // A null cause fills the slot with an empty string.
    const auto on = [&](const QString& text) { return naming(r.database, text); };
    const auto on1 = [&](PT text) { return on(ProgramText(text)); };
    const auto cause = [&] { return r.cause ? ReasonText(*r.cause, naming) : QString(); };
    const QString table = Q(r.table);
    switch (r.fault) {
    case Fault::NoConnectionString: return ProgramText(PT::NoConnectionString);
    case Fault::UnknownProvider: return ProgramText(PT::UnknownProvider).arg(Q(r.value));
    case Fault::NoDataSource: return ProgramText(PT::NoFileChosen);
    case Fault::NoSuchFile: return on1(PT::NoSuchFile);
    case Fault::NotAFile: return on1(PT::NotAFile);
    case Fault::NotADatabase: return on1(PT::NotADatabase);
    case Fault::ReadOnlyKind: return on1(PT::ReadOnlyKind);
    case Fault::FileReadOnly: return on1(PT::FileReadOnly);
    case Fault::WrongPassword: return on1(PT::WrongPassword);
    case Fault::LoginRefused: return on1(PT::LoginRefused);
    // These five faults show the engine's message verbatim, only prefixed by the database naming.
    case Fault::CannotOpen:
    case Fault::CannotOpenForWriting:
    case Fault::ConnectFailed:
    case Fault::EngineRefused:
    case Fault::ServerRefused: return on(Q(r.message));
    case Fault::MalformedConnectionString: return ProgramText(PT::ConnectionStringUnreadable);
    case Fault::NoLoginName: return ProgramText(PT::NoLoginName);
    case Fault::UnsendableSetting: return ProgramText(PT::UnsendableSetting);
    // The first argument is r.limit as a plain number and the second is the engine's message.
    case Fault::ServerNoAnswer: return on(ProgramText(PT::ServerNoAnswer).arg(QString::number(r.limit), Q(r.message)));
    case Fault::LockedOutReading:
    // LockedOutReading shares LockedOut's wording.
    case Fault::LockedOut: return on(ProgramText(PT::LockedOut).arg(Wait(r.waitMs)));
    case Fault::LockedOutCommit: return on(ProgramText(PT::LockedOutCommit).arg(Wait(r.waitMs)));
    case Fault::WaitGivenUp: return on1(PT::WaitGivenUp);
    case Fault::Abandoned: return on1(PT::Abandoned);
    case Fault::CommitFailed: return on(ProgramText(PT::CommitFailed).arg(Q(r.message)));
    // This case is not passed through on. Any database naming comes from the cause's own text,
    // which is rendered with the same naming.
    case Fault::RolledBack: return ProgramText(PT::RolledBack).arg(cause());
    case Fault::LogNotCopied: return on(ProgramText(PT::LogNotCopied).arg(Q(r.message)));
    case Fault::TransactionRolledBack: return on(ProgramText(PT::TransactionRolledBack));
    case Fault::CatalogueUnread: return ProgramText(PT::CatalogueUnread).arg(table, cause());
    case Fault::JetUnreadable:
        // An empty table name means the whole file is reported as damaged; otherwise the named
        // table is.
        return on(r.table.empty() ? ProgramText(PT::FileUnreadableDamaged)
                                  : ProgramText(PT::TableUnreadableDamaged).arg(table));
    case Fault::JetReadOnly: return on1(PT::OpenedReadOnly);
    case Fault::NotOfType: return ProgramText(PT::NotOfType).arg(Q(r.column), Q(r.value), TypeWord(r.type));
    case Fault::DoesNotFit: return ProgramText(PT::ValueDoesNotFit).arg(Q(r.value), Q(r.column), table, TypeWord(r.type));
    case Fault::DateOutOfRange:
        // The DateTime type word is forced here whatever r.type holds, reusing the ValueDoesNotFit
        // wording.
        return ProgramText(PT::ValueDoesNotFit).arg(Q(r.value), Q(r.column), table, TypeWord(db::FieldType::DateTime));
    case Fault::DayOutOfRange: return ProgramText(PT::DayOutOfRange).arg(Q(r.value));
    case Fault::CodePageCannotHold:
        return ProgramText(PT::CodePageCannotHold).arg(Q(r.value), Q(r.column), table, Q(r.codePage));
    case Fault::TooLong:
        return ProgramText(PT::TextTooLong).arg(Q(r.column), table, QString::number(r.limit), QString::number(r.length));
    case Fault::TooLongBytes:
        // The argument order differs from TooLong: column, table, limit, code page, then length.
        return ProgramText(PT::TextTooLongBytes)
            .arg(Q(r.column), table, QString::number(r.limit), Q(r.codePage), QString::number(r.length));
    case Fault::BeyondInteger: return ProgramText(PT::BeyondInteger).arg(Q(r.column), Q(r.value));
    case Fault::FileUnreadable: return ProgramText(PT::FileUnreadable).arg(FileName(r.file));
    case Fault::CodePageUnknown: return ProgramText(PT::CodePageUnknown).arg(Q(r.codePage));
    case Fault::NoSuchField:
    case Fault::DeclaredFieldMissing:
        // Without a table the query wording is used and names only the column.
        return r.table.empty() ? ProgramText(PT::NoSuchFieldInQuery).arg(Q(r.column))
                               : ProgramText(PT::NoSuchField).arg(Q(r.column), table);
    case Fault::DeclaredFieldOtherType: return ProgramText(PT::FieldOtherType).arg(Q(r.column), table);
    case Fault::ColumnsNotDeclared: return ProgramText(PT::ColumnsNotDeclared).arg(table);
    case Fault::LargeValueLost: return ProgramText(PT::LargeValueLost).arg(table);
    case Fault::LargeValueRowGone:
    case Fault::UpdateRowGone:
    case Fault::DeleteRowGone: return ProgramText(PT::RowGone).arg(table);
    case Fault::UpdateRowAmbiguous: return ProgramText(PT::RowAmbiguous).arg(table);
    case Fault::RowsHoldValues: return ProgramText(PT::RowsHoldValues).arg(table, Q(r.value));
    case Fault::ReadOnlyDatabase: return ProgramText(PT::DatabaseReadOnly).arg(table);
    // The table goes through TableTitle rather than as the raw name, followed by the inner
    // reason's text.
    case Fault::InTable: return ProgramText(PT::TableAndReason).arg(TableTitle(r.table), cause());
    case Fault::ControllerNoNotWhole: return ProgramText(PT::ControllerNoNotWhole).arg(Q(r.value));
    case Fault::DeviceNoNotWhole: return ProgramText(PT::DeviceNoNotWhole).arg(Q(r.value));
    case Fault::PictureNotLoaded: return ProgramText(PT::PictureNotLoaded).arg(FileName(r.file));
    case Fault::NotAnIcon: return ProgramText(PT::NotAnIcon);
    case Fault::CannotWriteFile: return ProgramText(PT::CannotWriteFile).arg(FileName(r.file));
    case Fault::NoPhotoTempFolder: return ProgramText(PT::NoPhotoTempFolder);
    case Fault::ProgramFault: return ProgramText(PT::ProgramFault);
    case Fault::Other: break;
    }
    // Reached by Other and by any fault no case matched: the engine's message is returned as it
    // came.
    return Q(r.message);
}
