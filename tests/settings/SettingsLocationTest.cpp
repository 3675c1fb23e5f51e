#include "settings/SettingsLocation.h"
#include "settings/ReadINI.h"

#include "FileBytes.h"
#include "TempDir.h"
#include "TimedChild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const std::string DefaultFile = "; Korvex v1.1\r\n; by Tavrin\r\n; July 2002\r\n\r\n[paths]\r\n"
                                "path1=d:\\data\\disk1.cfs\r\npath2=d:\\data\\disk2.cfs\r\n"
                                "outputdir=c:\\\r\n\r\n[memory]\r\nbuffer=2048\r\n";

// A program folder and a user's folder (not made yet) side by side.
struct Places {
    TempDir dir;
    std::string program = dir.File("program");
    std::string user = dir.File("home/.config/korvex");
    SettingsLocation location{program, user};

    Places() { fs::create_directory(program); }
    std::string Beside() const { return program + "/korvex.ini"; }
    std::string Own() const { return user + "/korvex.ini"; }
    void MakeOwn(const std::string& content) const {
        fs::create_directories(user);
        ASSERT_TRUE(WriteFile(Own(), content));
    }
};

TEST(SettingsLocation, TheUsersFileComesFirstThenTheFileBesideTheProgram) {
    struct Case {
        const char* what;
        bool own;
        bool beside;
        bool ownWins;
    };
    for (const Case c : {Case{"both", true, true, true}, Case{"only the user's", true, false, true},
                         Case{"only beside the program", false, true, false},
                         Case{"neither, the program's folder writable", false, false, false}}) {
        SCOPED_TRACE(c.what);
        Places p;
        if (c.own) {
            p.MakeOwn("path1=/own.cfs\r\n");
        }
        if (c.beside) {
            ASSERT_TRUE(WriteFile(p.Beside(), "path1=/beside.cfs\r\n"));
        }
        const SettingsLocation::Choice choice = p.location.Choose();
        EXPECT_EQ(choice.Path, c.ownWins ? p.Own() : p.Beside());
        EXPECT_FALSE(choice.MakeFolderFirst);
        // The user's folder is made only where the default file goes there.
        EXPECT_EQ(fs::exists(p.user), c.own);
    }
}

TEST(SettingsLocation, AnythingAtTheUsersPathIsTheSettingsFileAndFailsAsUsual) {
    // A folder, or a link to nothing, at the user's path stops the start with
    // the usual message naming that path; the file beside the program is
    // not read instead.
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder" : "a link to nothing");
        Places p;
        ASSERT_TRUE(WriteFile(p.Beside(), "path1=/beside.cfs\r\n"));
        fs::create_directories(p.user);
        if (folder) {
            fs::create_directory(p.Own());
        } else {
            fs::create_symlink(p.dir.File("nothing"), p.Own());
        }
        const SettingsLocation::Choice choice = p.location.Choose();
        ASSERT_EQ(choice.Path, p.Own());
        Settings settings;
        std::vector<std::string> messages;
        EXPECT_FALSE(ReadINI(choice.Path, p.program, settings,
                             [&](const std::string& text) { messages.push_back(text); }));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("Error reading " + p.Own() + ".\nDescription: ", 0), 0u);
        EXPECT_TRUE(settings.ArchivePaths.empty());
    }
}

TEST(SettingsLocation, WithoutAUserFolderOnlyTheProgramsFolderCounts) {
    TempDir dir;
    const SettingsLocation location(dir.Path(), std::string());
    EXPECT_EQ(location.Choose().Path, dir.File("korvex.ini"));
    EXPECT_FALSE(location.Choose().MakeFolderFirst);
}

// Runs the choice and the first start as a user who cannot write the
// program's folder: as root, in a child that has become nobody; otherwise
// with the folder made read-only for its owner.
std::optional<std::string> AsUserWithReadOnlyProgramFolder(Places& p) {
    if (::geteuid() != 0) {
        ::chmod(p.program.c_str(), 0555);
    } else {
        ::chmod(p.dir.Path().c_str(), 0777);
        ::chmod(p.program.c_str(), 0555);
    }
    const std::optional<std::string> result = test::TimedChild::Run([&]() -> std::string {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            return "skip: cannot become nobody";
        }
        if (::access(p.program.c_str(), W_OK) == 0) {
            return "skip: the program's folder stays writable here";
        }
        const SettingsLocation::Choice choice = p.location.Choose();
        if (choice.Path != p.Own() || !choice.MakeFolderFirst) {
            return "chose " + choice.Path;
        }
        std::string error;
        if (!SettingsLocation::MakeFolder(choice.Path, error)) {
            return "no folder: " + error;
        }
        Settings settings;
        std::string message;
        if (!ReadINI(choice.Path, p.program, settings,
                     [&](const std::string& text) { message = text; })) {
            return "failed: " + message;
        }
        return "ok";
    });
    ::chmod(p.program.c_str(), 0755);
    return result;
}

TEST(SettingsLocation, AReadOnlyProgramFolderGetsTheDefaultFileInTheUsersFolder) {
    Places p;
    // The user's home is there, .config is not.
    fs::create_directories(p.dir.File("home"));
    ::chmod(p.dir.File("home").c_str(), 0777);
    const std::optional<std::string> result = AsUserWithReadOnlyProgramFolder(p);
    ASSERT_TRUE(result.has_value());
    if (result->rfind("skip: ", 0) == 0) {
        GTEST_SKIP() << result->substr(6);
    }
    ASSERT_EQ(*result, "ok");
    EXPECT_EQ(ReadFile(p.Own()), DefaultFile);
    EXPECT_FALSE(fs::exists(p.Beside()));
    // The folders made on the way are the user's alone.
    for (const std::string& folder : {p.dir.File("home/.config"), p.user}) {
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0) << folder;
        EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
    }
    // The next start reads that file, wherever the program's folder stands.
    EXPECT_EQ(p.location.Choose().Path, p.Own());
}

TEST(SettingsLocation, AFileInPlaceOfTheUsersFolderIsReported) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("config"), "not a folder"));
    std::string error;
    EXPECT_FALSE(SettingsLocation::MakeFolder(dir.File("config/korvex/korvex.ini"), error));
    EXPECT_EQ(error, "Not a directory");
    EXPECT_EQ(SettingsFailureText("/u/korvex.ini", error),
              "Error reading /u/korvex.ini.\nDescription: Not a directory\nRemove the file and run "
              "this executable again to re-generate it.");
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SettingsLocation, TheUsersFolderFollowsTheXdgRules) {
    struct Case {
        const char* config; // nullptr: not set
        const char* home;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"/cfg", "/home/ann", "/cfg/korvex"},
        {nullptr, "/home/ann", "/home/ann/.config/korvex"},
        {"", "/home/ann", "/home/ann/.config/korvex"},
        // A relative value is ignored, as the base-folder rules ask.
        {"relative/cfg", "/home/ann", "/home/ann/.config/korvex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "(not set)");
        ScopedVariable config("XDG_CONFIG_HOME", c.config);
        ScopedVariable home("HOME", c.home);
        EXPECT_EQ(SettingsLocation::UserFolderFromEnvironment(), c.expected);
        EXPECT_EQ(SettingsLocation::ForProgram("/p").UserFolder(), c.expected);
    }
}

} // namespace
} // namespace korvex
