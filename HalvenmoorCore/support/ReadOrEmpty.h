#pragma once

#include <functional>

namespace halvenmoor {

// What a reading service gives where it is kept, or an empty value when the
// service wasn't given (a view built without it): callers read in place
// either way, with no copy.
template <class T> const T& readOrEmpty(const std::function<const T&()>& read) {
    static const T empty{};
    return read ? read() : empty;
}

} // namespace halvenmoor
