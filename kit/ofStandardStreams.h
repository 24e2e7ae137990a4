#pragma once
// The standard streams as a program started with one of them closed
// (`2>&-`) still needs them: a closed descriptor 0, 1 or 2 would be taken by
// the next file the process opens, the X connection or a sample among them,
// and the log's lines would then be written into that file.

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null; those
// that are open stay as they are.
// Thread safety: main thread, before anything else opens a file.
void ofOpenStandardStreams();
