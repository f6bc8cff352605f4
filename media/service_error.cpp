/*
 * Supplies the fixed text that a service error reports about itself.
 */
#include "media/service_error.h"

namespace media {

const char* ServiceError::what() const noexcept { return "media service error"; }

}  // namespace media
