#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace halvenmoor {

class TextLabel;

// A warning line: the triangle symbol and a sentence in the warning colour.
// It takes the English key and follows the app language.
class WarningLine : public QWidget {
    Q_OBJECT

  public:
    WarningLine(const QString& key, QWidget* parent = nullptr);
    QString text() const;
    // Whether the sentence wraps to the width it is given (it does unless
    // told otherwise); a line centred under other content keeps it whole.
    void setWraps(bool wraps);

  private:
    QString key_;
    QLabel* symbol_;
    TextLabel* text_;
};

} // namespace halvenmoor
