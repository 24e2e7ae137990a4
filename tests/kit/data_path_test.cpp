// Resolving names against the data folder. The test runs from its build
// folder, not the executable's, so the data folder is seen from elsewhere,
// as DATA_FOLDER_FROM_TEST_DIR (e.g. "../../bin/data").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "ofDataPath.h"
#include "ofDataPathRules.h"

namespace fs = std::filesystem;

namespace {

// Has no trailing slash, so the cases add their own, whereas DATA_FOLDER_ABSOLUTE ends in one and
// takes a file name directly.
const std::string fromHere = DATA_FOLDER_FROM_TEST_DIR;

struct PathCase {
    const char* name;
    std::string given;
    std::string expected;
};

// A scratch tree: real/file.wav, real/sub/, and link pointing at real.
class DataPath : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two runs at the same time out of each other's tree.
        root = fs::temp_directory_path() / ("duet-data-path-" + std::to_string(::getpid()));
        fs::create_directories(root / "real" / "sub");
        std::ofstream(root / "real" / "file.wav") << "x";
        fs::create_directory_symlink(root / "real", root / "link");
        // The temporary folder may itself lie behind a link. Expected paths are built from root,
        // so it must be resolved already, or at("real/file.wav") would differ from a resolved
        // answer. canonical() needs an existing path, hence after the tree is made.
        root = fs::canonical(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // Joins without normalising, so dots and trailing slashes in a case reach the resolver as
    // written.
    std::string at(const std::string& relative) const { return (root / relative).string(); }

    fs::path root;
};

TEST_F(DataPath, ResolvesEachKindOfName) {
    // In the first case link becomes real and sub/.. cancels out, leaving real/file.wav; a missing
    // file keeps even its dots. In the last, with "../../bin/data" as the folder,
    // "../../bin/database.wav" begins with the same text but names a sibling, so it goes below the
    // folder: "../../bin/data/../../bin/database.wav".
    const PathCase cases[] = {
        {"absolute existing: links and dots resolved", at("link/./sub/../file.wav"), at("real/file.wav")},
        {"absolute missing: as given", at("real/missing/../gone.wav"), at("real/missing/../gone.wav")},
        {"absolute folder keeps its trailing slash", at("link/"), at("real/")},
        {"absolute folder without one gets none", at("link"), at("real")},
        {"absolute file named as a folder: as given", at("real/file.wav/"), at("real/file.wav/")},
        {"absolute inside the data folder: as given", DATA_FOLDER_ABSOLUTE "gone.wav",
         DATA_FOLDER_ABSOLUTE "gone.wav"},
        {"relative inside the data folder: as given", fromHere + "/sample.wav", fromHere + "/sample.wav"},
        {"the data folder itself: as given", fromHere, fromHere},
        {"plain relative: placed in the data folder", "sample.wav", fromHere + "/sample.wav"},
        {"relative with folders: placed in the data folder", "sub/sample.wav", fromHere + "/sub/sample.wav"},
        {"only a text prefix of the data folder: placed in it", fromHere + "base.wav",
         fromHere + "/" + fromHere + "base.wav"},
    };
    for (const PathCase& c : cases) EXPECT_EQ(ofToDataPath(c.given), c.expected) << c.name;
}

TEST_F(DataPath, DataFolderIsBesideTheExecutable) {
    EXPECT_EQ(ofGetDataFolder(), DATA_FOLDER_ABSOLUTE);
}

TEST_F(DataPath, MakeAbsoluteAnswersTheSameFileFromAnywhere) {
    // The relative name gets the absolute folder in front, so the answer does not depend on the
    // working directory.
    EXPECT_EQ(ofToDataPath("sample.wav", true), DATA_FOLDER_ABSOLUTE "sample.wav");
    EXPECT_EQ(ofToDataPath(at("real/file.wav"), true), at("real/file.wav"));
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
    // Paired with cases by index: both arrays need the same order and length, as the loop counts
    // cases alone. From /w/bin/data/sub the folder is one level up, which gives "../a.wav".
    const std::pair<std::string, fs::path> layouts[] = {
        {"/w/bin/data/", "/w/bin/data"},
        {"/w/bin/data/", "/w/bin/data/sub"},
        {"assets/data/", "/w"},
        {"assets/data/", "/w"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ofResolveDataPath(cases[i].given, layouts[i].first, layouts[i].second), cases[i].expected)
            << cases[i].name;
    }
}

}  // namespace
