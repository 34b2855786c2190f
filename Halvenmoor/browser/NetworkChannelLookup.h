#pragma once

// The app's channel look-up: the channel cache's rules over a fetcher. One
// per browser blocker, on the main thread.

#include <memory>

#include <QObject>

#include "Halvenmoor/browser/ChannelFetcher.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/web/ChannelCache.h"
#include "HalvenmoorCore/web/ChannelLookup.h"

namespace halvenmoor {

class NetworkChannelLookup final : public QObject, public ChannelLookup {
    Q_OBJECT

  public:
    // The clock must outlive the lookup.
    NetworkChannelLookup(std::unique_ptr<ChannelFetcher> fetcher, const Clock& clock,
                         QObject* parent = nullptr);
    ~NetworkChannelLookup() override;

    YouTube::Channel cachedChannel(const std::string& ref) override { return cache_.cachedChannel(ref); }

  private:
    std::unique_ptr<ChannelFetcher> fetcher_;
    ChannelCache cache_;
};

} // namespace halvenmoor
