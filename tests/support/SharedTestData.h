// The real Jet files come with the project's shared data, beside the
// checkout (../shared/testdata/jet). A checkout without them skips, with a
// message, the tests that read them.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

inline const std::string& JetSamplesFolder() {
    static const std::string folder = std::string(V2M_SHARED_TESTDATA) + "/jet";
    return folder;
}

inline bool HaveJetSamples() { return std::filesystem::is_directory(JetSamplesFolder()); }

#define SKIP_WITHOUT_JET_SAMPLES() \
    if (!HaveJetSamples()) GTEST_SKIP() << "no Jet sample files at " << JetSamplesFolder()
