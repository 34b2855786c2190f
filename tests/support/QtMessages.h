#pragma once

// Qt's messages (warnings and the like) while a scope lasts, kept instead of
// written to standard error; the handler before it comes back at its end.
// A message may come from any thread; one scope at a time.

#include <mutex>
#include <string>
#include <vector>

#include <QString>
#include <QtGlobal>

namespace halvenmoor::testing {

class QtMessages {
  public:
    QtMessages() : previous_(qInstallMessageHandler(&QtMessages::keep)) {
        const std::lock_guard guard(lock());
        kept().clear();
    }
    ~QtMessages() { qInstallMessageHandler(previous_); }
    QtMessages(const QtMessages&) = delete;
    QtMessages& operator=(const QtMessages&) = delete;

    std::vector<std::string> all() const {
        const std::lock_guard guard(lock());
        return kept();
    }

    // The messages that hold `part`.
    std::vector<std::string> containing(const std::string& part) const {
        std::vector<std::string> found;
        for (const std::string& message : all()) {
            if (message.find(part) != std::string::npos) {
                found.push_back(message);
            }
        }
        return found;
    }

  private:
    static std::mutex& lock() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& kept() {
        static std::vector<std::string> messages;
        return messages;
    }
    static void keep(QtMsgType, const QMessageLogContext&, const QString& message) {
        const std::lock_guard guard(lock());
        kept().push_back(message.toStdString());
    }

    QtMessageHandler previous_;
};

} // namespace halvenmoor::testing
