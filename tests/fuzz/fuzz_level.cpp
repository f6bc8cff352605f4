// Random level files and keys through the level start and the play loop.
#include "tests/fuzz/level_check.h"

FUZZCHECK_TARGET(fuzzcheck::checkLevel)
