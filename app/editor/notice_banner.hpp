#pragma once
// The floating capsule over the editor's preview that shows the document's notice for five
// seconds (counted while it can be seen), with a button that dismisses it.
#include <QWidget>

#include <memory>

class QLabel;

namespace qm {

class EditorDocument;
class NoticeTimer;

class NoticeBanner : public QWidget {
public:
    NoticeBanner(EditorDocument& document, QWidget* parent);
    ~NoticeBanner() override;
    void refresh();
    // Keeps the banner centred at the top of its parent, 58 points down.
    void place();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    EditorDocument& document_;
    QLabel* text_;
    std::unique_ptr<NoticeTimer> timer_;
};

}  // namespace qm
