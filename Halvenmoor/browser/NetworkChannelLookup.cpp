#include "Halvenmoor/browser/NetworkChannelLookup.h"

#include <QPointer>

namespace halvenmoor {

NetworkChannelLookup::NetworkChannelLookup(std::unique_ptr<ChannelFetcher> fetcher, const Clock& clock,
                                           QObject* parent)
    : QObject(parent), fetcher_(std::move(fetcher)),
      cache_(clock, [this](const std::string& ref, const std::string& address) {
          const QPointer<NetworkChannelLookup> self(this);
          fetcher_->get(address, [self, ref](std::optional<std::string> body) {
              // A result that arrives after the lookup is gone is dropped.
              if (self) {
                  self->cache_.finished(ref, body);
              }
          });
      }) {}

// The fetcher goes first, so no fetch ends into a half-destroyed lookup.
NetworkChannelLookup::~NetworkChannelLookup() {
    fetcher_.reset();
}

} // namespace halvenmoor
