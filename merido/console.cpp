// Asks the system whether standard input is a terminal.
#include "merido/console.hpp"

#include <unistd.h>

namespace merido {

bool standard_input_is_terminal() {
    return isatty(STDIN_FILENO) == 1;
}

}  // namespace merido
