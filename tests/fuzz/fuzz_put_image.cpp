// Random blocks, positions and actions through putImage.
#include "tests/fuzz/put_image_check.h"

FUZZCHECK_TARGET(fuzzcheck::checkPutImage)
