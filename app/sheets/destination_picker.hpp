#pragma once
// The publish targets at the top of the export sheet: six tiles, the chosen one outlined in
// the accent colour, and the chosen target's warnings about the project under them. Picking
// a tile rewrites the sheet's export settings to that target's preset; the picker keeps no
// state of its own.
#include <QAbstractButton>
#include <QWidget>

#include <functional>

#include "core/model/destination.hpp"
#include "core/model/export_settings.hpp"
#include "core/model/project.hpp"

namespace qm {

// One target's tile: its icon, title and one-line subtitle.
class DestinationTile : public QAbstractButton {
public:
    DestinationTile(Destination destination, bool selected, QWidget* parent);
    Destination destination() const { return destination_; }
    bool isSelectedTile() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Destination destination_;
    bool selected_;
};

class DestinationPicker : public QWidget {
public:
    using SettingsChanged = std::function<void(const ExportSettings&)>;
    // `settings` is the sheet's current value; `changed` hears the new one after a pick.
    DestinationPicker(const Project& project, const ExportSettings& settings, SettingsChanged changed, QWidget* parent);

    // Applies `destination`'s preset to the settings (again, when it is already chosen).
    void choose(Destination destination);
    DestinationTile* tile(Destination destination) const;

private:
    ExportSettings settings_;
    SettingsChanged changed_;
    std::vector<DestinationTile*> tiles_;
};

}  // namespace qm
