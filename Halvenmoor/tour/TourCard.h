#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "Halvenmoor/tour/TourStage.h"
#include "Halvenmoor/tour/TourStep.h"

class QAbstractButton;

namespace halvenmoor {

class SheetButton;
class TourModel;

// The card of a tour step: the step's animated scene, its title and what it
// explains, then the step dots and the buttons ("Skip tour", "Back", "Next"
// or, on the last step, "Done"). It follows the model's step: the scene and
// the texts of a new step fade in while the old ones fade out (at once when
// views don't animate); the dots and the buttons change in place. The
// buttons only move the model.
class TourCard : public QWidget {
    Q_OBJECT

  public:
    static constexpr int cardWidth = 460;
    static constexpr int padding = 30;
    static constexpr int textsHeight = 150;
    static constexpr int cardHeight = padding + 200 + 18 + textsHeight + 12 + 34 + padding;
    static constexpr int cornerRadius = 16;

    explicit TourCard(TourModel& model, QWidget* parent = nullptr);

    // The scene of a step, as the card builds it.
    static TourStage* makeScene(TourStep step, QWidget* parent = nullptr);

    std::optional<TourStep> step() const { return shown_; }
    TourStage* scene() const { return scene_; }
    QWidget* texts() const { return texts_; }
    QWidget* dots() const { return dots_; }
    QAbstractButton* skipButton() const { return skip_; }
    SheetButton* backButton() const { return back_; }
    SheetButton* nextButton() const { return next_; }

    QSize sizeHint() const override { return {cardWidth, cardHeight}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void follow();
    void retitle();

    TourModel& model_;
    std::optional<TourStep> shown_;
    QPointer<QWidget> content_; // the scene and the texts of the step shown
    QPointer<TourStage> scene_;
    QPointer<QWidget> texts_;
    QWidget* dots_;
    QAbstractButton* skip_;
    SheetButton* back_;
    SheetButton* next_;
};

} // namespace halvenmoor
