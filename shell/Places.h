#pragma once

#include "panels/PanelRing.h"
#include "shell/Arrangement.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// The remembered places of the six panels: which were shown and where each stood. Kept in a
// file of its own, never in the settings store.
struct PanelPlace {
    bool shown = false;
    // Nothing where the file gave no usable place.
    std::optional<ScreenPlace> place;
    bool operator==(const PanelPlace&) const = default;
};
using PanelPlaces = std::array<PanelPlace, PanelCount>;

// The file's text: one section per panel ("[Panel1]") with Shown, Screen, Left and Top.
QByteArray FormatPlaces(const PanelPlaces& places);
// Reads what it can of a places file; a section, key or value it cannot use leaves that
// panel without a place (or not shown), whatever else the text holds.
PanelPlaces ParsePlaces(const QByteArray& text);

// $XDG_CONFIG_HOME/kelvor-console/places.conf (~/.config when unset).
QString PlacesFilePath();
// Nothing when there is no file to read.
std::optional<PanelPlaces> ReadPlacesFile(const QString& path);
// Replaces the file whole or leaves it as it was; the one-line reason on failure. Only a regular
// file (also at the end of links) or nothing is replaced: anything else is left untouched.
bool WritePlacesFile(const QString& path, const PanelPlaces& places, QString* problem);
