#pragma once
// The usage text that --help prints: both forms, the messages of a run, the CSV form's options
// and the memory budget, in short; the manual page has the whole of it.

/// The text, ending in a line break.
extern const char* const sugo;
