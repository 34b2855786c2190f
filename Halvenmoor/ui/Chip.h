/*
 * Shows a short text in a capsule sized by that text alone; the tone is chosen at construction and
 * has no setter, while the text can change.
 */
#pragma once

#include <QWidget>

namespace halvenmoor {

// A small capsule label in the caption font.
class Chip : public QWidget {
    Q_OBJECT

  public:
    enum class Tone { neutral, accent, warn, strike };

    Chip(const QString& text, Tone tone, QWidget* parent = nullptr);

    QString text() const { return text_; }
    Tone tone() const { return tone_; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    Tone tone_;
};

} // namespace halvenmoor
