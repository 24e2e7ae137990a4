/*
 * Duet's audio engine from C, without a device: decodes a sound file,
 * plays it once and renders its first 0.2 s by hand, then prints the level
 * of each channel. Builds with the engine's pkg-config module:
 *
 *   cc render_sound.c $(pkg-config --cflags --libs duet-audio) -o render_sound
 *   ./render_sound sound.wav
 */
#include <math.h>
#include <stdio.h>

#include "audio_engine_render.h"

enum { RATE = 48000, FRAMES = RATE / 5 };

static int failed(const char *call, DUET_RESULT result) {
    fprintf(stderr, "render_sound: %s failed (%d)\n", call, result);
    return 1;
}

int main(int argc, char **argv) {
    static float out[2 * FRAMES];
    DUET_SYSTEM *system = NULL;
    DUET_SOUND *sound = NULL;
    DUET_CHANNEL *channel = NULL;
    DUET_RESULT r;
    double sum[2] = {0, 0};
    int i;

    if (argc != 2) {
        fprintf(stderr, "usage: render_sound FILE\n");
        return 2;
    }
    if ((r = DuetAudio_System_Create(&system)) != DUET_OK) return failed("DuetAudio_System_Create", r);
    if ((r = DuetAudio_InitWithoutDevice(system, 32, RATE)) != DUET_OK) return failed("DuetAudio_InitWithoutDevice", r);
    if ((r = DuetAudio_System_CreateSound(system, argv[1], DUET_SOFTWARE, NULL, &sound)) != DUET_OK)
        return failed("DuetAudio_System_CreateSound", r);
    if ((r = DuetAudio_System_PlaySound(system, DUET_CHANNEL_FREE, sound, 0, &channel)) != DUET_OK)
        return failed("DuetAudio_System_PlaySound", r);
    DuetAudio_System_Update(system);
    if ((r = DuetAudio_Render(system, out, FRAMES)) != DUET_OK) return failed("DuetAudio_Render", r);
    for (i = 0; i < FRAMES; ++i) {
        sum[0] += (double)out[2 * i] * out[2 * i];
        sum[1] += (double)out[2 * i + 1] * out[2 * i + 1];
    }
    printf("%.6f %.6f\n", sqrt(sum[0] / FRAMES), sqrt(sum[1] / FRAMES));
    DuetAudio_System_Close(system);
    return 0;
}
