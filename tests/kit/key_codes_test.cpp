// GLFW's keys become the kit's key codes: 27 for Escape, which ends the
// program, ASCII for what has a character.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include "ofAppGLFWWindow.h"

namespace {

TEST(KeyCodes, AsciiWhereThereIsOneLettersLowerUnlessShifted) {
    struct Case {
        int glfwKey, mods, expected;
    } cases[] = {
        {GLFW_KEY_ESCAPE, 0, 27},          {GLFW_KEY_ENTER, 0, 13}, {GLFW_KEY_A, 0, 'a'},
        {GLFW_KEY_A, GLFW_MOD_SHIFT, 'A'}, {GLFW_KEY_1, 0, '1'},    {GLFW_KEY_SPACE, 0, ' '},
        {GLFW_KEY_F1, 0, GLFW_KEY_F1},
    };
    for (const Case& c : cases) EXPECT_EQ(ofKeyFromGlfw(c.glfwKey, c.mods), c.expected) << "GLFW key " << c.glfwKey;
}

} // namespace
