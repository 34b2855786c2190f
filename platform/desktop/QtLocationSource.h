#pragma once

#include <QObject>

#include "platform/desktop/LocationSource.h"

class QGeoPositionInfoSource;

namespace halvenmoor {

// Qt Positioning's default source at hundred-metre accuracy. Qt 6.4 has no
// permission API, so the states are read from what the source does: no
// source at all or an access error is denied, a delivered fix is allowed,
// and nothing yet is not asked.
class QtLocationSource final : public QObject, public LocationSource {
    Q_OBJECT

  public:
    explicit QtLocationSource(QObject* parent = nullptr);
    ~QtLocationSource() override;

    void requestFix() override;
    int authorization() const override { return authorization_; }
    void requestAuthorization() override;

  private:
    void setAuthorization(int value);

    QGeoPositionInfoSource* source_ = nullptr;
    int authorization_ = notDetermined;
};

} // namespace halvenmoor
