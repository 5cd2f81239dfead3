#pragma once
// Progress of a long run: one line on standard error, redrawn in place, naming the phase and
// how far it has got. It appears only when standard error is a terminal and the run has
// lasted about a second; otherwise nothing is ever written, and a step costs one comparison.

#include <cstdint>
#include <limits>

enum class szakasz {
  olvasas,         // bytes read from the input, out of its size where that is known
  feldolgozas,     // the text read taken apart: its size, for how far it has got is not known
  osszekapcsolas,  // the join, before its last step
  iras,            // bytes written, and rows of the result
  // A join larger than memory: rows sent into their parts, the parts joined pair by pair
  // (osszes: how many), and the parts' results merged back (osszes: the step's left rows).
  reszekre,
  reszek,
  osszefesules,
};

/// Starts watching the run if standard error is a terminal. TABLAJOIN_HALADAS_MS, when set,
/// replaces the second that a run lasts before the line appears (the tests set 0).
void haladas_indul();

/// Enters a phase; `osszes` is the size of the phase's work where it is known.
void haladas_szakasz(szakasz sz, std::uint64_t osszes = 0);

/// Blanks the line, if one is shown, so that the closing message starts a clean line.
/// Allocates nothing, so the out-of-memory path can call it.
void haladas_torol();

/// No line from here on: the output itself goes to the terminal of standard error.
void haladas_kikapcsol();

void haladas_frissit(std::uint64_t ertek);

// The terminal is one per process, and so is its progress line.
inline std::uint64_t haladas_kovetkezo = std::numeric_limits<std::uint64_t>::max();
inline std::uint64_t haladas_eredmeny_sorai = 0;

/// The phase has got to `ertek`; looks at the clock only every so many units.
inline void haladas_all(std::uint64_t ertek) {
  if (ertek >= haladas_kovetkezo) haladas_frissit(ertek);
}
