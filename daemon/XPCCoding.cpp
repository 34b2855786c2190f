#include "daemon/XPCCoding.h"

namespace halvenmoor::XPCCoding {

JsonCodec jsonCodec() {
    return JsonCodec::iso();
}

JsonWriteOptions writeOptions() {
    return JsonWriteOptions{.sortKeys = false, .escapeSlashes = true, .pretty = false};
}

} // namespace halvenmoor::XPCCoding
