// The one file of duet_gtest_header (tests/CMakeLists.txt), which exists to
// build GoogleTest's precompiled header for the unit-test programs.
