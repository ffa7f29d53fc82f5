#pragma once
// The first-run window: the program's glyph and welcome, one card per thing the recorder can
// use on this computer (a check, or what is missing and what to do), checked again every
// second, and "Continue", which stays disabled until the screen can be recorded.
#include <QWidget>

#include <functional>
#include <vector>

#include "app/settings/onboarding_checklist.hpp"

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace qm {

class OnboardingWindow : public QWidget {
public:
    explicit OnboardingWindow(OnboardingProbes probes, QWidget* parent = nullptr);

    // Called when the user presses "Continue".
    std::function<void()> onDone;

    // Reads the checklist again and shows it.
    void refresh();
    QPushButton* continueButton() const { return continue_; }
    QLabel* hint() const { return hint_; }
    const std::vector<OnboardingRow>& rows() const { return rows_; }

private:
    // The button of a row that asks for what is missing.
    void act(OnboardingRow::Symbol symbol, QPushButton* button);

    OnboardingChecklist checklist_;
    std::vector<OnboardingRow> rows_;
    QVBoxLayout* rowsLayout_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* continue_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace qm
