// The log: an entry streamed in pieces comes out as one line on stderr.
#include <gtest/gtest.h>

#include "ofLog.h"

namespace {

TEST(ofLogError, PrintsOneLineWhenTheEntryEnds) {
    testing::internal::CaptureStderr();
    {
        // The inner scope sets when the entry ends: its destructor prints the line.
        ofLogError log("ofFmodSoundPlayer");
        log << "loadSound(): could not load \"" << "a.wav";
        // Reading the capture also stops it, so a second one must start before the entry ends.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "printed before the entry ended";
        testing::internal::CaptureStderr();
        log << "\"";
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ error ] ofFmodSoundPlayer: loadSound(): could not load \"a.wav\"\n");
}

TEST(ofLogError, StreamsNumbersAsTheStreamWritesThem) {
    testing::internal::CaptureStderr();
    // The temporary entry dies at the semicolon, so its line is out before the capture is read.
    ofLogError("mod") << "a" << 1 << ' ' << 0.5f;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ error ] mod: a1 0.5\n");
}

TEST(ofLogLevelName, IsCentredInTheWidthOfTheLongestName) {
    EXPECT_EQ(ofGetLogLevelName(OF_LOG_ERROR), "error");
    // Five letters in a width of seven leave one space on each side.
    EXPECT_EQ(ofGetLogLevelName(OF_LOG_ERROR, true), " error ");
    EXPECT_EQ(ofGetLogLevelName(OF_LOG_WARNING, true), "warning");
    EXPECT_EQ(ofGetLogLevelName(OF_LOG_NOTICE, true).size(), 7u);
}

}  // namespace
