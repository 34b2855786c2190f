#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QVariant>

class QSettings;

namespace halvenmoor {

// The notch overlay's keys in the user defaults: its four switches, and the
// last session and the one-time tip that the notch model keeps. Every reader
// and writer of these keys goes through this object, which gives a key the
// user never set its registered default and tells `changed` of every write
// that changes a value, so that a switch turned in the settings reaches the
// island at once. Main thread only.
class NotchSettings : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* enabledKey = "notchEnabled";
    static constexpr const char* pulsesKey = "notchPulses";
    static constexpr const char* onAnyDisplayKey = "notchOnAnyDisplay";
    static constexpr const char* idleQuickStartKey = "notchIdleQuickStart";
    static constexpr const char* lastBlockIDKey = "notchLastBlockID";
    static constexpr const char* lastDurationKey = "notchLastDuration";
    static constexpr const char* lastTierKey = "notchLastTier";
    static constexpr const char* tipShownKey = "notchTipShown";

    // `defaults` must outlive the object.
    explicit NotchSettings(QSettings& defaults, QObject* parent = nullptr);

    // The registered default of a key: the four switches have one, the
    // other keys none.
    static std::optional<bool> registeredDefault(const QString& key);

    // The stored value, else the registered default, else an invalid value.
    QVariant value(const char* key) const;
    // Writes the value; `changed` follows when it differs from what was read.
    void setValue(const char* key, const QVariant& value);
    bool flag(const char* key) const;

    bool enabled() const { return flag(enabledKey); }
    bool pulses() const { return flag(pulsesKey); }
    bool onAnyDisplay() const { return flag(onAnyDisplayKey); }
    bool idleQuickStart() const { return flag(idleQuickStartKey); }

  signals:
    void changed();

  private:
    QSettings& defaults_;
};

} // namespace halvenmoor
