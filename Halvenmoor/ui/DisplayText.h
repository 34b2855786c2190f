#pragma once

#include <QLabel>

namespace halvenmoor {

// A screen title: the text (already looked up) upper-cased unless the
// language is Arabic, in the display font, `ink`, tightened by 0.4 points
// except in Arabic.
class DisplayText : public QLabel {
    Q_OBJECT

  public:
    explicit DisplayText(const QString& text, QWidget* parent = nullptr);

    void setTitle(const QString& text);
    QString title() const { return text_; }

  private:
    void refresh();

    QString text_;
};

} // namespace halvenmoor
