// Asks the PulseAudio server (or PipeWire's, which speaks its protocol),
// before SDL's PulseAudio driver is started, whether starting it now is
// safe and quiet. The two faults it keeps out, which we cannot mend in the
// SDL a system ships:
// - SDL 2.26's driver copies the server's default sink and source names
//   without looking whether there are any: a server without a sink (a
//   minimal or system-mode one, a container's, one whose only sink was
//   unloaded) makes it read a null pointer and the process dies.
// - libpulse prints on stderr ("socket(): Too many open files", "Failed to
//   create secure directory") when the process has no descriptor left for
//   a connection, and nothing can tell it not to but the environment,
//   which a library has no business changing.
// The check connects through libpulse loaded by its file name, as SDL
// loads it, so that it finds exactly the server SDL would, by the same
// environment and client configuration. A server can lose its sink between
// the check and SDL's own connection a few milliseconds later, and SDL's
// watching thread re-reads the names when a device changes while it is
// started; both windows are narrow, and only patching SDL would shut them.
//
// Thread: the keeper thread's (it waits on the server: a frozen one holds
// it for as long as it is frozen, as SDL's own connection would).
#pragma once

namespace duet::audio {

// False when SDL's PulseAudio driver must not be started now: a server
// answers without a default sink or source, or the process lacks the
// descriptors a connection takes. True when one answers with both, and
// when none answers or libpulse is not there (SDL's driver then fails by
// itself, quietly, and SDL goes on to its next driver). Prints nothing.
bool pulseServerReadyForSdl();

}  // namespace duet::audio
