#pragma once
// Warnings: what the table file's rules did silently that a user may not have meant (a row
// wider than its header, a header over two lines, a table named twice, ...). The unit that
// meets such a case words it; the driver alone decides whether the warnings are shown.

#include <string>
#include <vector>

/// The warnings of a run, in the order met. A step is handed none (null) when they are off,
/// and then looks for nothing.
using figyelmeztetesek = std::vector<std::string>;
