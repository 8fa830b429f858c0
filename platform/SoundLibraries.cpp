/*
 * Fills one table of function pointers from the sound libraries at run time. The first
 * soundLibraries call opens both libraries, four helpers look the functions up by name, and the
 * table is published only if every lookup succeeds. A pointer added to SoundLibraries needs a
 * lookup here too, or it stays null in a table that callers take as complete.
 */
#include "platform/SoundLibraries.h"

#include "platform/DynamicLibrary.h"

#include <optional>

namespace {

// The chain stops at the first name not found, leaving later pointers null; the caller then drops
// the whole table. The other helpers work the same way.
bool resolveDecoder(void* sndfile, SoundLibraries& l) {
    return resolveSymbol(sndfile, "sf_open_fd", l.sf_open_fd) &&
           resolveSymbol(sndfile, "sf_readf_float", l.sf_readf_float) &&
           resolveSymbol(sndfile, "sf_seek", l.sf_seek) &&
           resolveSymbol(sndfile, "sf_close", l.sf_close);
}

bool resolveMainLoop(void* pulse, SoundLibraries& l) {
    return resolveSymbol(pulse, "pa_threaded_mainloop_new", l.pa_threaded_mainloop_new) &&
           resolveSymbol(pulse, "pa_threaded_mainloop_free", l.pa_threaded_mainloop_free) &&
           resolveSymbol(pulse, "pa_threaded_mainloop_start", l.pa_threaded_mainloop_start) &&
           resolveSymbol(pulse, "pa_threaded_mainloop_stop", l.pa_threaded_mainloop_stop) &&
           resolveSymbol(pulse, "pa_threaded_mainloop_lock", l.pa_threaded_mainloop_lock) &&
           resolveSymbol(pulse, "pa_threaded_mainloop_unlock", l.pa_threaded_mainloop_unlock) &&
           resolveSymbol(pulse, "pa_threaded_mainloop_get_api", l.pa_threaded_mainloop_get_api);
}

// The property list functions belong here because pa_context_new_with_proplist takes such a list.
bool resolveContext(void* pulse, SoundLibraries& l) {
    return resolveSymbol(pulse, "pa_proplist_new", l.pa_proplist_new) &&
           resolveSymbol(pulse, "pa_proplist_sets", l.pa_proplist_sets) &&
           resolveSymbol(pulse, "pa_proplist_free", l.pa_proplist_free) &&
           resolveSymbol(pulse, "pa_context_new_with_proplist", l.pa_context_new_with_proplist) &&
           resolveSymbol(pulse, "pa_context_set_state_callback", l.pa_context_set_state_callback) &&
           resolveSymbol(pulse, "pa_context_connect", l.pa_context_connect) &&
           resolveSymbol(pulse, "pa_context_disconnect", l.pa_context_disconnect) &&
           resolveSymbol(pulse, "pa_context_get_state", l.pa_context_get_state) &&
           resolveSymbol(pulse, "pa_context_unref", l.pa_context_unref);
}

// Corking, flushing and draining each return an operation that the caller must release, hence
// pa_operation_unref among the stream functions.
bool resolveStream(void* pulse, SoundLibraries& l) {
    return resolveSymbol(pulse, "pa_stream_new_with_proplist", l.pa_stream_new_with_proplist) &&
           resolveSymbol(pulse, "pa_stream_set_state_callback", l.pa_stream_set_state_callback) &&
           resolveSymbol(pulse, "pa_stream_set_write_callback", l.pa_stream_set_write_callback) &&
           resolveSymbol(pulse, "pa_stream_connect_playback", l.pa_stream_connect_playback) &&
           resolveSymbol(pulse, "pa_stream_get_state", l.pa_stream_get_state) &&
           resolveSymbol(pulse, "pa_stream_begin_write", l.pa_stream_begin_write) &&
           resolveSymbol(pulse, "pa_stream_cancel_write", l.pa_stream_cancel_write) &&
           resolveSymbol(pulse, "pa_stream_write", l.pa_stream_write) &&
           resolveSymbol(pulse, "pa_stream_cork", l.pa_stream_cork) &&
           resolveSymbol(pulse, "pa_stream_flush", l.pa_stream_flush) &&
           resolveSymbol(pulse, "pa_stream_drain", l.pa_stream_drain) &&
           resolveSymbol(pulse, "pa_stream_disconnect", l.pa_stream_disconnect) &&
           resolveSymbol(pulse, "pa_stream_unref", l.pa_stream_unref) &&
           resolveSymbol(pulse, "pa_operation_unref", l.pa_operation_unref) &&
           resolveSymbol(pulse, "pa_sample_spec_valid", l.pa_sample_spec_valid) &&
           resolveSymbol(pulse, "pa_channel_map_init_extend", l.pa_channel_map_init_extend) &&
           resolveSymbol(pulse, "pa_usec_to_bytes", l.pa_usec_to_bytes);
}

std::optional<SoundLibraries> openSoundLibraries() {
    // RTLD_NOW makes a library with unresolved functions fail here rather than in the middle of a
    // sound, and RTLD_LOCAL keeps its names from serving libraries loaded later.
    void* sndfile = ::dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
    void* pulse = ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    SoundLibraries l;
    if (!resolveDecoder(sndfile, l) || !resolveMainLoop(pulse, l) || !resolveContext(pulse, l) ||
        !resolveStream(pulse, l))
        return std::nullopt;
    return l;
}

}  // namespace

const SoundLibraries* soundLibraries() {
    // The language runs this initialiser once, and threads arriving meanwhile wait for it. A
    // failure is kept as well, so a library installed later is not noticed until the program
    // restarts.
    static const std::optional<SoundLibraries> libraries = openSoundLibraries();
    // The table holds only plain pointers and has nothing to destroy at exit, so the address stays
    // usable for a thread still playing then.
    return libraries ? &*libraries : nullptr;
}
