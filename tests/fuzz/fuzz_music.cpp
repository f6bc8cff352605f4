// Random music strings through play on the virtual clock.
#include "tests/fuzz/music_check.h"
FUZZCHECK_TARGET(fuzzcheck::checkMusic)
