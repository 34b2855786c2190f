#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "Halvenmoor/opens/OpenControl.h"

class QVBoxLayout;

namespace halvenmoor {

class TextLabel;

// The blocks with timed opens, each with its open control; hidden while no
// block shows a control. The owner calls refresh() every second.
class OpensList : public QWidget {
    Q_OBJECT

  public:
    OpensList(OpenControlServices services, std::function<const std::vector<Block>&()> blocks,
              QWidget* parent = nullptr);

    void refresh();
    const std::vector<OpenControl*>& controls() const { return controls_; }

  private:
    OpenControlServices services_;
    std::function<const std::vector<Block>&()> blocks_;
    QVBoxLayout* column_;
    std::vector<QWidget*> rows_;
    std::vector<OpenControl*> controls_;
    std::vector<TextLabel*> names_;
};

} // namespace halvenmoor
