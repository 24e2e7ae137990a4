/* A shared library that stands where SDL2 should be and holds none of its
 * calls: what the engine meets on a machine whose SDL2 is missing or
 * broken. The no_sdl test puts it first in the library path under SDL2's
 * file name; an empty file would not do, since the dynamic loader passes
 * over a file that is no library and goes on to the real one. */
int duet_not_sdl(void) {
    return 0;
}
