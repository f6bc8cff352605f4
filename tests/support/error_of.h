#pragma once
// The error number a call raises, or 0 when it raises none.

#include "media/service_error.h"

namespace testsupport {

template <typename F>
int errorOf(F&& call) {
    try {
        call();
    } catch (const media::ServiceError& e) {
        return e.number;
    }
    return 0;
}

}  // namespace testsupport
