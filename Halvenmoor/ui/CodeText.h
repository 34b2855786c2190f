#pragma once

#include <QString>
#include <QWidget>

namespace halvenmoor {

// A random text shown for typing or as a sample: monospaced, broken anywhere
// (it has no spaces to break at), left to right in every language. It draws
// the text itself, so nothing of it can be selected or copied. `boxed` puts
// it on a rounded box of its own; `maxLines` (0: all) cuts it short.
class CodeText : public QWidget {
  public:
    CodeText(const QString& code, bool boxed, int maxLines, QWidget* parent = nullptr);

    void setCode(const QString& code);
    const QString& code() const { return code_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int inset() const { return boxed_ ? 12 : 0; }

    QString code_;
    bool boxed_;
    int maxLines_;
};

} // namespace halvenmoor
