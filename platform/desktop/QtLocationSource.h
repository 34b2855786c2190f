#pragma once

#include <optional>

#include <QObject>

#include "platform/desktop/LocationSource.h"

class QGeoPositionInfoSource;

namespace halvenmoor {

// Qt Positioning's default source at hundred-metre accuracy. Qt 6.4 has no
// permission API, so the states are read from what the source does: no
// source at all or an access error is denied, a delivered fix is allowed,
// and nothing yet is not asked. There is no service when Qt has no source,
// or when its source is GeoClue and the system bus neither runs nor can
// start GeoClue (its plugin is there whether the service is or not). Qt
// reports a GeoClue it can't reach as an access error too: that one is no
// refusal, so a permission given before is kept for when the service is back.
class QtLocationSource final : public QObject, public LocationSource {
    Q_OBJECT

  public:
    explicit QtLocationSource(QObject* parent = nullptr);
    ~QtLocationSource() override;

    void requestFix() override;
    int authorization() const override { return authorization_; }
    void requestAuthorization() override;
    bool serviceAvailable() const override;
    std::string servicePackage() const override;

  private:
    void setAuthorization(int value);

    QGeoPositionInfoSource* source_ = nullptr;
    int authorization_ = notDetermined;
    mutable std::optional<bool> available_; // asked of the system bus once
};

} // namespace halvenmoor
