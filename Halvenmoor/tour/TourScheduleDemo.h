#pragma once

#include <array>

#include <QString>

#include "Halvenmoor/tour/TourStage.h"
#include "HalvenmoorCore/model/TourScheduleScene.h"

namespace halvenmoor {

// The schedules step's scene: a weekday-morning schedule fills a week grid
// like the schedule editor's and starts a session when the clock reaches it.
class TourScheduleDemo : public TourStage {
    Q_OBJECT

  public:
    // The moments of the story, in scene time.
    explicit TourScheduleDemo(TourScheduleScene scene = {}, QWidget* parent = nullptr);

    const TourScheduleScene& scene() const { return scene_; }

  protected:
    void drawScene(QPainter& painter, double t) override;
    bool looksAlike(double a, double b) const override;
    void drawBackdrop(QPainter& painter) override;
    double backdropOpacity(double t) const override;

  private:
    // The week's order, weekday letters and hour labels in the app language
    // and the user's region, made again when the language changes.
    void relabel();
    // A cell of the grid, in the stage's coordinates.
    QRectF cellRect(std::size_t row, std::size_t column) const;

    TourScheduleScene scene_;
    int firstWeekday_ = 1;
    std::array<QString, 8> letters_;                                  // by weekday, 1...7
    std::array<QString, TourScheduleScene::hours.size()> hourLabels_; // by row
};

} // namespace halvenmoor
