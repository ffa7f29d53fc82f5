#pragma once
// The fixed palette of the program's dark interface. The first group is for the panels and
// editor views, the second (prefixed "ns") for the custom-drawn timeline and overlay, whose
// control colour differs on purpose.
#include <QColor>
#include <QLinearGradient>

namespace qm::Theme {

inline const QColor background{15, 16, 18};
inline const QColor surface{22, 23, 26};
inline const QColor elevated{30, 31, 35};
inline const QColor control{41, 42, 47};
inline const QColor hairline = QColor::fromRgbF(1, 1, 1, 0.07f);
inline const QColor textPrimary = QColor::fromRgbF(1, 1, 1, 0.94f);
inline const QColor textSecondary = QColor::fromRgbF(1, 1, 1, 0.6f);
inline const QColor textTertiary = QColor::fromRgbF(1, 1, 1, 0.38f);
inline const QColor accent{61, 220, 151};
inline const QColor onAccent{6, 35, 24};
inline const QColor record{255, 90, 78};
inline const QColor accentGradientStart{61, 220, 151};
inline const QColor accentGradientEnd{79, 168, 255};

inline const QColor nsAccent{61, 220, 151};
inline const QColor nsRecord{255, 90, 78};
inline const QColor nsControl{43, 47, 54};
inline const QColor nsBlue{79, 168, 255};
// The keyboard focus ring: apart from the accent, which marks what is chosen.
inline const QColor focusRing = nsBlue;
inline const QColor nsCyan{43, 212, 224};
inline const QColor nsViolet{167, 139, 250};
inline const QColor nsPink{255, 107, 139};
inline const QColor nsAmber{255, 193, 77};
inline const QColor nsOrange{245, 165, 36};
inline const QColor nsLime{185, 231, 105};
inline const QColor nsPlayhead{61, 220, 151};
inline const QColor nsBackground{15, 16, 18};
inline const QColor nsSurface{22, 23, 26};

// The accent gradient from the leading to the trailing edge of `width` pixels.
inline QLinearGradient accentGradient(double width) {
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, accentGradientStart);
    gradient.setColorAt(1, accentGradientEnd);
    return gradient;
}

}  // namespace qm::Theme
