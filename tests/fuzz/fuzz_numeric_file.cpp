// Random bytes as a numeric text file, read to the end.
#include "tests/fuzz/numeric_file_check.h"

FUZZCHECK_TARGET(fuzzcheck::checkNumericFile)
