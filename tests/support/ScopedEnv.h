// Sets an environment variable for the life of the object.
#pragma once

#include <QByteArray>
#include <QtGlobal>

class ScopedEnv {
public:
    // The old value and whether the variable existed are captured before overwriting it. The
    // destructor can then restore either the old value or its absence, and an empty but set
    // variable comes back set.
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (wasSet_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool wasSet_;
    QByteArray saved_;
};
