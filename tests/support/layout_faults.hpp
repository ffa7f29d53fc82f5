#pragma once
// What a person would see as broken in a window, found from its widgets: text cut off by the
// widget that shows it, and characters the widget's font has no glyph for (drawn as empty
// boxes). One line per fault, naming the widget and its text.
#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

#include <string>
#include <vector>

namespace qm::test {

inline std::string describe(const QWidget* widget, const QString& text) {
    const QString name = widget->objectName().isEmpty() ? QString(widget->metaObject()->className()) : widget->objectName();
    return (name + " \u201C" + text + "\u201D").toStdString();
}

// The characters of `text` that `font` draws as a missing-glyph box.
inline QString missingGlyphs(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    QString missing;
    for (const uint c : text.toUcs4()) {
        if (c < 0x80 || QChar::isSpace(c) || c == 0x200B) continue;
        if (!metrics.inFontUcs4(c)) missing += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
    }
    return missing;
}

inline std::vector<std::string> layoutFaults(const QWidget* root) {
    std::vector<std::string> faults;
    auto shown = [root](const QWidget* w) { return w->isVisible() && w->isVisibleTo(root) && w->width() > 0; };
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!shown(label) || label->text().isEmpty()) continue;
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            continue;
        const QString text = label->text();
        if (const QString missing = missingGlyphs(label->font(), text); !missing.isEmpty())
            faults.push_back("missing glyph " + missing.toStdString() + " in " + describe(label, text));
        const QRect room = label->contentsRect();
        const QFontMetrics metrics(label->font());
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height() + 1)
                faults.push_back("wrapped text cut off: " + describe(label, text));
        } else {
            const QRect needed = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, text);
            if (needed.width() > room.width() + 1) faults.push_back("text wider than its label: " + describe(label, text));
        }
    }
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!shown(button) || button->text().isEmpty()) continue;
        const QString text = QString(button->text()).remove('&');
        if (const QString missing = missingGlyphs(button->font(), text); !missing.isEmpty())
            faults.push_back("missing glyph " + missing.toStdString() + " in " + describe(button, text));
        // Buttons that paint themselves (pills, the rail) lay out their own text.
        const auto* tool = qobject_cast<const QToolButton*>(button);
        if (!qobject_cast<const QPushButton*>(button) && !tool) continue;
        const QFontMetrics metrics(button->font());
        const bool beside = !button->icon().isNull() && (!tool || tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon);
        const int icon = beside ? button->iconSize().width() + 4 : 0;
        if (metrics.horizontalAdvance(text) + icon > button->width())
            faults.push_back("text wider than its button: " + describe(button, text));
    }
    return faults;
}

}  // namespace qm::test
