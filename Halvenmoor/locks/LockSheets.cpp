#include "Halvenmoor/locks/LockSheets.h"

#include <QWidget>

#include "Halvenmoor/locks/UnlockSheet.h"
#include "daemon/SecureRandom.h"

namespace halvenmoor {

namespace {

// The text to type of a random-text lock, drawn for each sheet anew.
QString challengeCode(const Block& block) {
    const auto* text = block.lock.get<BlockLock::RandomText>();
    if (text == nullptr) {
        return {};
    }
    SecureRandom random;
    return QString::fromStdString(random.make(text->challenge.style, text->challenge.count));
}

QWidget* windowOf(QWidget* over) {
    return over != nullptr ? over->window() : nullptr;
}

} // namespace

LockSheets::LockSheets(Services services) : services_(std::move(services)) {}

void LockSheets::openLockSheet(const Block& block, QWidget* over, LockSheetModel::OnSave onSave) const {
    SecureRandom random;
    LockSheetSamples samples;
    samples.characters = random.make(ChallengeStyle::characters, 512);
    for (const QString& word : QString::fromStdString(random.make(ChallengeStyle::words, 50))
                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        samples.words.push_back(word.toStdString());
    }
    auto* sheet = new LockSheet(services_.lockSheet, block, std::move(onSave), std::move(samples),
                                services_.locationForm ? services_.locationForm() : LockSheet::LocationForm{},
                                windowOf(over));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void LockSheets::openUnlockSheet(const Block& block, QWidget* over) const {
    auto* sheet = new UnlockSheet(services_.unlockSheet, block, UnlockPurpose::block, {},
                                  challengeCode(block), windowOf(over));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void LockSheets::openSettingsUnlock(UnlockPurpose purpose, const std::optional<QString>& name, QWidget* over,
                                    std::function<void()> closed) const {
    if (!services_.settingsLock) {
        return;
    }
    Block block = services_.settingsLock->asBlock();
    if (name) {
        block.name = name->toStdString();
    }
    const QString code = challengeCode(block);
    auto onUnlock = [store = services_.settingsLock, locks = services_.locks] {
        if (store && locks != nullptr) {
            // On the lock time's line, which the open window is judged by.
            store->setOpenUntil(locks->lockTime() + SettingsLock::openTime);
        }
    };
    auto* sheet = new UnlockSheet(services_.unlockSheet, block, purpose, onUnlock, code, windowOf(over));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    if (closed) {
        QObject::connect(sheet, &QDialog::finished, sheet, [closed = std::move(closed)](int) { closed(); });
    }
    sheet->open();
}

} // namespace halvenmoor
