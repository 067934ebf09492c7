// The log of one conversion run. Every line the run logs goes to stderr and,
// while a RunLog lives, to that run's own file in the user's data folder
// ($XDG_DATA_HOME/velk2mardon/, by default ~/.local/share/velk2mardon/), one
// new file per run. When the file cannot be made or written, stderr alone.
#pragma once

#include <memory>
#include <string>

class QFile;

class RunLog {
public:
    RunLog();
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // The file of this run, "" when it could not be made.
    const std::string& Path() const { return path_; }

    // Writes `line` to stderr and to the file of the run under way, if any.
    static void Write(const std::string& line);

    // The folder of the log files; "" when the user has no data folder.
    static std::string Folder();

private:
    void Append(const std::string& line);

    std::unique_ptr<QFile> file_;
    std::string path_;
    RunLog* outer_ = nullptr;
};
