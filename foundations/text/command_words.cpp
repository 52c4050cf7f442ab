// The words of one command line, read as the programs' interpreters read them.
#include "foundations/text/command_words.hpp"

namespace foundations {

real CommandWords::real_value(int k) const {
    real x = 0;
    rrread(word(k), length(k), x, readers_);
    return x;
}

int CommandWords::integer_value(int k) const {
    int i = 0;
    iiread(word(k), length(k), i, readers_);
    return i;
}

}  // namespace foundations
