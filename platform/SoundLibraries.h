#pragma once

#include <pulse/channelmap.h>
#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <sndfile.h>

// The decoder and the sound server's client library, opened on the first play rather than
// linked: together they pull in a dozen codec libraries, and loading those at start-up would
// slow the start of every run for a sound that most runs never play. Opened once, never closed.
struct SoundLibraries {
    decltype(&::sf_open_fd) sf_open_fd = nullptr;
    decltype(&::sf_readf_float) sf_readf_float = nullptr;
    decltype(&::sf_seek) sf_seek = nullptr;
    decltype(&::sf_close) sf_close = nullptr;

    decltype(&::pa_threaded_mainloop_new) pa_threaded_mainloop_new = nullptr;
    decltype(&::pa_threaded_mainloop_free) pa_threaded_mainloop_free = nullptr;
    decltype(&::pa_threaded_mainloop_start) pa_threaded_mainloop_start = nullptr;
    decltype(&::pa_threaded_mainloop_stop) pa_threaded_mainloop_stop = nullptr;
    decltype(&::pa_threaded_mainloop_lock) pa_threaded_mainloop_lock = nullptr;
    decltype(&::pa_threaded_mainloop_unlock) pa_threaded_mainloop_unlock = nullptr;
    decltype(&::pa_threaded_mainloop_get_api) pa_threaded_mainloop_get_api = nullptr;

    decltype(&::pa_proplist_new) pa_proplist_new = nullptr;
    decltype(&::pa_proplist_sets) pa_proplist_sets = nullptr;
    decltype(&::pa_proplist_free) pa_proplist_free = nullptr;

    decltype(&::pa_context_new_with_proplist) pa_context_new_with_proplist = nullptr;
    decltype(&::pa_context_set_state_callback) pa_context_set_state_callback = nullptr;
    decltype(&::pa_context_connect) pa_context_connect = nullptr;
    decltype(&::pa_context_disconnect) pa_context_disconnect = nullptr;
    decltype(&::pa_context_get_state) pa_context_get_state = nullptr;
    decltype(&::pa_context_unref) pa_context_unref = nullptr;

    decltype(&::pa_stream_new_with_proplist) pa_stream_new_with_proplist = nullptr;
    decltype(&::pa_stream_set_state_callback) pa_stream_set_state_callback = nullptr;
    decltype(&::pa_stream_set_write_callback) pa_stream_set_write_callback = nullptr;
    decltype(&::pa_stream_connect_playback) pa_stream_connect_playback = nullptr;
    decltype(&::pa_stream_get_state) pa_stream_get_state = nullptr;
    decltype(&::pa_stream_begin_write) pa_stream_begin_write = nullptr;
    decltype(&::pa_stream_cancel_write) pa_stream_cancel_write = nullptr;
    decltype(&::pa_stream_write) pa_stream_write = nullptr;
    decltype(&::pa_stream_cork) pa_stream_cork = nullptr;
    decltype(&::pa_stream_flush) pa_stream_flush = nullptr;
    decltype(&::pa_stream_drain) pa_stream_drain = nullptr;
    decltype(&::pa_stream_disconnect) pa_stream_disconnect = nullptr;
    decltype(&::pa_stream_unref) pa_stream_unref = nullptr;
    decltype(&::pa_operation_unref) pa_operation_unref = nullptr;

    decltype(&::pa_sample_spec_valid) pa_sample_spec_valid = nullptr;
    decltype(&::pa_channel_map_init_extend) pa_channel_map_init_extend = nullptr;
    decltype(&::pa_usec_to_bytes) pa_usec_to_bytes = nullptr;
};

// Null when a library or one of its functions is missing: then every sound stays silent.
// Opens the libraries on its first call; safe from any thread.
const SoundLibraries* soundLibraries();
