// A debug folder that is also the working folder, where the library's
// start-up reads its INI file: a test writes the file, calls InitializeLib
// and reads the log. Afterwards every start-up left is ended and the
// previous working folder comes back.
#pragma once

#include "DebugFixture.h"

#include "interface/Interface.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

class StartUpFolderTest : public DebugFolderTest {
protected:
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
        ASSERT_EQ(chdir(folder.path().c_str()), 0);
    }
    void TearDown() override
    {
        while (nLFInitializeCount > 0)
            TerminateLib();
        EXPECT_EQ(chdir(previous_), 0);
        DebugFolderTest::TearDown();
    }
    void WriteIni(const std::string& text, mode_t mode = 0600)
    {
        qtxtest::WriteFile(folder.file("Lumenforge.ini"), text);
        ASSERT_EQ(chmod(folder.file("Lumenforge.ini").c_str(), mode), 0);
    }

private:
    char previous_[PATH_MAX] = {};
};
