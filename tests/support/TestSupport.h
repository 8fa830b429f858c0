#pragma once

// Keeps the offscreen platform's notes about window operations it cannot do (raise, size hints)
// out of the test output; call it once the test run has started, e.g. from a fixture.
void quietOffscreenNotes();
