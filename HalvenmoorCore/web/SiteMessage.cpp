#include "HalvenmoorCore/web/SiteMessage.h"

#include "HalvenmoorCore/web/Hashing.h"

namespace halvenmoor {

SiteMessage SiteMessage::addedAll(std::string host, std::string part) {
    SiteMessage message(Kind::addedAll);
    message.host_ = std::move(host);
    message.part_ = std::move(part);
    return message;
}

SiteMessage SiteMessage::oneLink(std::string part) {
    SiteMessage message(Kind::oneLink);
    message.part_ = std::move(part);
    return message;
}

SiteMessage SiteMessage::incomplete(std::string text, std::string suggestion) {
    SiteMessage message(Kind::incomplete);
    message.text_ = std::move(text);
    message.suggestion_ = std::move(suggestion);
    return message;
}

SiteMessage SiteMessage::notAddress(std::string text) {
    SiteMessage message(Kind::notAddress);
    message.text_ = std::move(text);
    return message;
}

SiteMessage SiteMessage::added(std::size_t count, std::size_t already) {
    SiteMessage message(Kind::added);
    message.count_ = count;
    message.already_ = already;
    return message;
}

SiteMessage SiteMessage::refused(SiteMessage first, std::size_t more) {
    SiteMessage message(Kind::refused);
    message.first_.push_back(std::move(first));
    message.more_ = more;
    return message;
}

SiteMessage SiteMessage::imported(std::size_t added, std::size_t already, std::size_t skipped) {
    SiteMessage message(Kind::imported);
    message.count_ = added;
    message.already_ = already;
    message.skipped_ = skipped;
    return message;
}

SiteMessage SiteMessage::tooLong(std::size_t limit) {
    SiteMessage message(Kind::tooLong);
    message.count_ = limit;
    return message;
}

SiteMessage SiteMessage::overLimit(const BlocksOverflow& overflow) {
    SiteMessage message(Kind::overLimit);
    message.overflow_ = overflow;
    return message;
}

std::size_t SiteMessage::hashValue() const {
    std::size_t seed = static_cast<std::size_t>(kind_);
    seed = hashCombine(seed, hashText(host_));
    seed = hashCombine(seed, hashText(part_));
    seed = hashCombine(seed, hashText(text_));
    seed = hashCombine(seed, hashText(suggestion_));
    seed = hashCombine(seed, count_);
    seed = hashCombine(seed, already_);
    seed = hashCombine(seed, skipped_);
    seed = hashCombine(seed, more_);
    seed = hashCombine(seed, static_cast<std::size_t>(overflow_.limit));
    seed = hashCombine(seed, overflow_.maximum);
    seed = hashCombine(seed, overflow_.room);
    for (const auto& first : first_) {
        seed = hashCombine(seed, first.hashValue());
    }
    return seed;
}

} // namespace halvenmoor
