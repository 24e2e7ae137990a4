// Resolving names against the data folder. The test runs from its build
// folder, not the executable's, so the data folder is seen from elsewhere,
// as DATA_FOLDER_FROM_TEST_DIR (e.g. "../../bin/data").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "ofDataPath.h"
#include "ofDataPathRules.h"

namespace fs = std::filesystem;

namespace {

const std::string fromHere = DATA_FOLDER_FROM_TEST_DIR;
constexpr bool onWindows = fs::path::preferred_separator == '\\';

struct PathCase {
    const char* name;
    std::string given;
    std::string expected;
};

// A scratch tree: real/file.wav, real/sub/, and link pointing at real.
// Where the system makes no symbolic links (Wine), "link/" names real/
// itself, and only the dots are left to resolve.
class DataPath : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("duet-data-path-" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "real" / "sub");
        std::ofstream(root / "real" / "file.wav") << "x";
        std::error_code noLinks;
        fs::create_directory_symlink(root / "real", root / "link", noLinks);
        if (noLinks) link = "real";
        root = fs::canonical(root);
    }
    void TearDown() override { fs::remove_all(root); }

    std::string at(std::string relative) const {
        if (relative.starts_with("link")) relative.replace(0, 4, link);
        return ofPathToUtf8(root / ofPathFromUtf8(relative));
    }

    std::string link = "link";

    fs::path root;
};

TEST_F(DataPath, ResolvesEachKindOfName) {
    const PathCase cases[] = {
        {"absolute existing: links and dots resolved", at("link/./sub/../file.wav"), at("real/file.wav")},
        {"absolute missing: as given", at("real/missing/../gone.wav"), at("real/missing/../gone.wav")},
        {"absolute folder keeps its trailing slash", at("link/"), at("real/")},
        {"absolute folder without one gets none", at("link"), at("real")},
        {"absolute file named as a folder: as given", at("real/file.wav/"), at("real/file.wav/")},
        {"absolute inside the data folder: as given", DATA_FOLDER_ABSOLUTE "gone.wav", DATA_FOLDER_ABSOLUTE "gone.wav"},
        {"relative inside the data folder: as given", fromHere + "/sample.wav", fromHere + "/sample.wav"},
        {"the data folder itself: as given", fromHere, fromHere},
        {"plain relative: placed in the data folder", "sample.wav", fromHere + "/sample.wav"},
        {"relative with folders: placed in the data folder", "sub/sample.wav", fromHere + "/sub/sample.wav"},
        {"only a text prefix of the data folder: placed in it", fromHere + "base.wav",
         fromHere + "/" + fromHere + "base.wav"},
        {"letters beyond ASCII stay UTF-8", "gr\u00fc\u00dfe \u97f3.wav", fromHere + "/gr\u00fc\u00dfe \u97f3.wav"},
    };
    for (const PathCase& c : cases) EXPECT_EQ(ofToDataPath(c.given), c.expected) << c.name;
}

TEST_F(DataPath, DataFolderIsBesideTheExecutable) {
    EXPECT_EQ(ofGetDataFolder(), DATA_FOLDER_ABSOLUTE);
}

TEST_F(DataPath, MakeAbsoluteAnswersTheSameFileFromAnywhere) {
    EXPECT_EQ(ofToDataPath("sample.wav", true), DATA_FOLDER_ABSOLUTE "sample.wav");
    EXPECT_EQ(ofToDataPath(at("real/file.wav"), true), at("real/file.wav"));
}

TEST_F(DataPath, FindsFilesWithLettersBeyondAscii) {
    const std::string name = at("real/gr\u00fc\u00dfe \u97f3.wav");
    std::ofstream(ofPathFromUtf8(name)) << "x";
    EXPECT_EQ(ofToDataPath(at("link/gr\u00fc\u00dfe \u97f3.wav")), name);
}

// The same rules with the data folder and the working directory chosen,
// for layouts the test process itself cannot take.
TEST(DataPathRules, FollowTheWorkingDirectory) {
    const PathCase cases[] = {
        {"working directory is the data folder", "a.wav", "./a.wav"},
        {"working directory below the data folder", "a.wav", "../a.wav"},
        {"data folder written relative, as computed", "assets/data/a.wav", "assets/data/a.wav"},
        {"data folder written relative, name outside it", "a.wav", "assets/data/a.wav"},
    };
    // Absolute on the system at hand: Windows wants a drive too.
    const std::string top = onWindows ? "C:/w" : "/w";
    const std::pair<std::string, fs::path> layouts[] = {
        {top + "/bin/data/", top + "/bin/data"},
        {top + "/bin/data/", top + "/bin/data/sub"},
        {"assets/data/", top},
        {"assets/data/", top},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ofResolveDataPath(cases[i].given, layouts[i].first, layouts[i].second), cases[i].expected)
            << cases[i].name;
    }
}

// Absolute names are never placed in the data folder. On Windows they
// include drive letters and UNC paths, and "\\" parts folders as "/" does.
TEST(DataPathRules, KnowTheSystemsAbsoluteNames) {
    struct RuleCase {
        const char* name;
        bool windowsOnly;
        std::string given;
        std::string expected;
    };
    const RuleCase cases[] = {
        {"rooted name", false, "/gone/a.wav", "/gone/a.wav"},
        {"drive letter", true, "C:/gone/a.wav", "C:/gone/a.wav"},
        {"drive letter, backslashes", true, "C:\\gone\\a.wav", "C:\\gone\\a.wav"},
        {"UNC path", true, "\\\\server\\share\\a.wav", "\\\\server\\share\\a.wav"},
        {"inside the data folder, backslashes", true, "assets\\data\\a.wav", "assets\\data\\a.wav"},
    };
    for (const RuleCase& c : cases) {
        if (c.windowsOnly && !onWindows) continue;
        EXPECT_EQ(ofResolveDataPath(c.given, "assets/data/", onWindows ? "C:/w" : "/w"), c.expected) << c.name;
    }
}

// Where the data folder is, from where the executable is: pure rules, so the
// macOS bundle layout is checked on every system.
TEST(DataPathRules, PlaceTheDataFolder) {
    const fs::path top = onWindows ? "C:/Games" : "/opt/games";
    const std::string topWritten = ofPathToUtf8(top);
    EXPECT_EQ(ofDataFolderFor(top / "duet", ofExecutableLayout::plain), topWritten + "/duet/data/");
    EXPECT_EQ(ofDataFolderFor(top / "Duet.app/Contents/MacOS", ofExecutableLayout::insideAppBundle),
              topWritten + "/data/");
    EXPECT_EQ(ofDataFolderFor(top / "bin/./", ofExecutableLayout::plain), topWritten + "/bin/data/");
    EXPECT_EQ(ofDataFolderFor(ofPathFromUtf8("/gr\u00fc\u00dfe"), ofExecutableLayout::plain), "/gr\u00fc\u00dfe/data/");
}

} // namespace
