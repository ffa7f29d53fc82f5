#pragma once
// The language a transcript is stored with: the one the user asked for, else the desktop's
// language as a tag ("de-DE"). A desktop without a language (the "C" or POSIX locale, common
// in terminals and services) is recognised with the English model, so that is what the
// transcript says it holds.
#include <QLocale>
#include <QString>

#include <optional>
#include <string>

namespace qm {

inline std::string transcriptLanguageTag(const std::optional<std::string>& requested, const QLocale& desktop) {
    if (requested && !requested->empty()) return *requested;
    if (desktop.language() == QLocale::C || desktop.language() == QLocale::AnyLanguage) return "en-US";
    return desktop.name().replace('_', '-').toStdString();
}

}  // namespace qm
