#include "HalvenmoorCore/support/MessageFrameReader.h"

#include <cstring>
#include <nlohmann/json.hpp>

namespace halvenmoor {

namespace {

constexpr std::size_t lengthBytes = sizeof(std::uint32_t);

FrameError tooLong(std::uint64_t length) {
    return {FrameError::Kind::tooLong, "A message of " + std::to_string(length) +
                                           " bytes is longer than the limit of " +
                                           std::to_string(maxFrameBytes) + " bytes."};
}

// Walks a body without building its value, counting how deeply it nests.
class DepthCheck final : public nlohmann::json_sax<nlohmann::json> {
  public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    bool tooDeep() const { return tooDeep_; }

  private:
    bool enter() {
        tooDeep_ = ++depth_ > maxFrameDepth;
        return !tooDeep_;
    }
    bool leave() {
        --depth_;
        return true;
    }

    int depth_ = 0;
    bool tooDeep_ = false;
};

// Checked without building the value: the relay only passes messages on,
// and the bridge stays free of everything else the JSON helpers need.
// Strings must be valid UTF-8, as in every JSON the system reads.
std::optional<FrameError> checkBody(std::string_view body) {
    const auto first = body.find_first_not_of(" \t\r\n");
    DepthCheck check;
    if (first != std::string_view::npos && body[first] == '{' &&
        nlohmann::json::sax_parse(body, &check, nlohmann::json::input_format_t::json, true)) {
        return std::nullopt;
    }
    if (check.tooDeep()) {
        return FrameError{FrameError::Kind::tooDeep,
                          "A message is nested deeper than " + std::to_string(maxFrameDepth) + " levels."};
    }
    return FrameError{FrameError::Kind::notObject, "A message is not a JSON object."};
}

} // namespace

std::optional<std::string> encodeFrame(std::string_view body) {
    if (body.size() > maxFrameBytes) {
        return std::nullopt;
    }
    const auto length = static_cast<std::uint32_t>(body.size());
    std::string frame(lengthBytes, '\0');
    std::memcpy(frame.data(), &length, lengthBytes);
    frame.append(body);
    return frame;
}

void MessageFrameReader::append(std::string_view bytes) {
    if (failed_) {
        return;
    }
    // Drop what earlier frames used, so the buffer holds at most one frame
    // and the bytes of the next.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(bytes);
}

MessageFrameReader::Result MessageFrameReader::next() {
    if (failed_) {
        return *failed_;
    }
    if (pending() < lengthBytes) {
        return NeedMore{};
    }
    std::uint32_t length = 0;
    std::memcpy(&length, buffer_.data() + start_, lengthBytes);
    if (length > maxFrameBytes) {
        failed_ = tooLong(length);
        return *failed_;
    }
    if (pending() - lengthBytes < length) {
        return NeedMore{};
    }
    std::string body = buffer_.substr(start_ + lengthBytes, length);
    start_ += lengthBytes + length;
    if (auto error = checkBody(body)) {
        failed_ = std::move(error);
        return *failed_;
    }
    return body;
}

std::optional<FrameError> MessageFrameReader::finish() const {
    if (failed_) {
        return failed_;
    }
    if (pending() > 0) {
        return FrameError{FrameError::Kind::truncated, "The stream ended inside a message, " +
                                                           std::to_string(pending()) + " bytes into it."};
    }
    return std::nullopt;
}

} // namespace halvenmoor
