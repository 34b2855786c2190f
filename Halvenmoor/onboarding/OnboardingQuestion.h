#pragma once

#include <optional>

#include <QString>
#include <QWidget>

namespace halvenmoor {

class TextLabel;

// A question screen: its title (bold, 34 points, 36 in Arabic) and optional
// detail centred above the answer controls, at most 580 points wide; the
// title, the detail and the content arrive one after another.
class OnboardingQuestion : public QWidget {
    Q_OBJECT

  public:
    OnboardingQuestion(const QString& title, const std::optional<QString>& detail, QWidget* content,
                       QWidget* parent = nullptr);

    TextLabel* titleLabel() const { return title_; }
    TextLabel* detailLabel() const { return detail_; }
    QWidget* content() const { return content_; }

  private:
    TextLabel* title_;
    TextLabel* detail_ = nullptr;
    QWidget* content_;
};

} // namespace halvenmoor
