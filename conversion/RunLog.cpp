#include "conversion/RunLog.h"

#include <iostream>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// The log of the run under way; runs do not nest, but a RunLog made while
// another lives takes over until it ends.
RunLog* current = nullptr;

}  // namespace

std::string RunLog::Folder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a home there is no data folder (never the current folder).
    if (data.isEmpty()) return {};
    return QDir(data).filePath(QStringLiteral("velk2mardon")).toStdString();
}

RunLog::RunLog() : outer_(current) {
    current = this;
    const QString folder = QString::fromStdString(Folder());
    const QDateTime now = QDateTime::currentDateTime();
    const QString stem = QDir(folder).filePath(now.toString(QStringLiteral("'run-'yyyyMMdd-HHmmss")));
    std::string failure = "the folder cannot be made";
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        // A second run within the same second gets a file of its own.
        for (int n = 1; n <= 100 && path_.empty(); ++n) {
            auto file = std::make_unique<QFile>(stem + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) +
                                                QStringLiteral(".log"));
            if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text,
                           QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                path_ = file->fileName().toStdString();
                file_ = std::move(file);
            } else if (!file->exists()) {
                failure = file->errorString().toStdString();
                break;
            }
        }
    }
    if (file_ == nullptr) {
        std::cerr << "velk2mardon: run: log file: none could be made in " << folder.toStdString() << ": "
                  << failure << "; the log goes to stderr alone" << std::endl;
        return;
    }
    Append("velk2mardon: run of " + now.toString(Qt::ISODate).toStdString());
}

RunLog::~RunLog() { current = outer_; }

void RunLog::Append(const std::string& line) {
    if (file_ == nullptr) return;
    const std::string text = line + "\n";
    // Written through at once, so that the lines before a crash are kept.
    if (file_->write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file_->flush()) {
        std::cerr << "velk2mardon: run: log file " << path_ << ": " << file_->errorString().toStdString()
                  << "; the log goes on on stderr alone" << std::endl;
        file_.reset();
    }
}

void RunLog::Write(const std::string& line) {
    std::cerr << line << std::endl;
    if (current != nullptr) current->Append(line);
}
