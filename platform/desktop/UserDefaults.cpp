#include "platform/desktop/UserDefaults.h"

#include <mutex>
#include <thread>

#include <QFileInfo>

#include "HalvenmoorCore/support/DamagedFile.h"
#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/JsonFileStore.h"

namespace halvenmoor {

namespace {

const QString organization = QStringLiteral("Halvenmoor");
const QString application = QStringLiteral("Halvenmoor");

} // namespace

std::filesystem::path userDefaultsFile() {
    // The folder QSettings gives this organisation, learnt from a name that
    // has no file: ours must not be read before it is looked at.
    const QSettings elsewhere(QSettings::NativeFormat, QSettings::UserScope, organization,
                              application + QStringLiteral(".folder"));
    const QFileInfo named(elsewhere.fileName());
    return std::filesystem::path(named.absolutePath().toStdString()) /
           (application + QStringLiteral(".conf")).toStdString();
}

std::optional<std::filesystem::path>
setAsideUnreadableDefaults(const std::filesystem::path& file,
                           const std::function<void(std::chrono::microseconds)>& pause,
                           std::unique_ptr<QSettings>* reader) {
    // Read whole once, as a store reads its file, only to know it can be.
    const auto read = [&file] { return readFile(file, userDefaultsSizeLimit); };
    FileRead bytes = read();
    if (!bytes && bytes.error().kind == ReadError::Kind::ioError) {
        if (pause) {
            pause(JsonFileBase::retryPause);
        } else {
            std::this_thread::sleep_for(JsonFileBase::retryPause);
        }
        bytes = read();
    }
    if (bytes.missing()) {
        return std::nullopt;
    }
    if (bytes) {
        auto settings =
            std::make_unique<QSettings>(QString::fromStdString(file.string()), QSettings::IniFormat);
        // Qt reads a section's lines only when it is first asked for a key
        // in it: the status counts them once every section was asked. A
        // file of bytes without one key ("[0,0,0,0]" alone reads as an empty
        // section) is no settings file this app wrote.
        const bool yieldsKeys = !settings->allKeys().isEmpty();
        if (settings->status() == QSettings::NoError && (yieldsKeys || bytes->empty())) {
            if (reader != nullptr) {
                *reader = std::move(settings);
            }
            return std::nullopt;
        }
    }
    auto copy = keepDamagedFile(file, Date::now());
    if (copy) {
        // Qt keeps what it read of a file for the next settings object on
        // it while the file's length and time look unchanged: this one sees
        // the file gone, so that every next one starts empty.
        const QSettings fresh(QString::fromStdString(file.string()), QSettings::IniFormat);
    }
    return copy;
}

namespace {

// What read the sound file, kept until the user defaults are made: they,
// and any settings object made before them, share what it read instead of
// reading a large file again.
struct FirstReader {
    std::mutex mutex;
    std::unique_ptr<QSettings> settings;
};

FirstReader& firstReader() {
    static FirstReader reader;
    return reader;
}

} // namespace

void settleUserDefaultsFile() {
    static std::once_flag settled;
    std::call_once(settled, [] {
        std::unique_ptr<QSettings> read;
        setAsideUnreadableDefaults(userDefaultsFile(), {}, &read);
        const std::lock_guard lock(firstReader().mutex);
        firstReader().settings = std::move(read);
    });
}

QSettings& userDefaults() {
    settleUserDefaultsFile();
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organization, application);
    static const bool released = [] {
        const std::lock_guard lock(firstReader().mutex);
        firstReader().settings.reset();
        return true;
    }();
    (void)released;
    return settings;
}

} // namespace halvenmoor
