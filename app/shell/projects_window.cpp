#include "app/shell/projects_window.hpp"

#include <QDateTime>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

#include "app/look/icons.hpp"

namespace qm {

namespace {

constexpr QSize thumbnailSize(160, 90);

// The project's saved picture fitted into the thumbnail's size on a dark card; a film symbol
// where a project has none yet.
QPixmap thumbnailOf(const ListedProject& project) {
    QPixmap card(thumbnailSize);
    card.fill(QColor(0x1c, 0x1c, 0x1e));
    QPainter painter(&card);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage picture;
    if (project.thumbnail) {
        QImageReader reader(QString::fromStdString(project.thumbnail->string()));
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        if (full.isValid()) reader.setScaledSize(full.scaled(thumbnailSize, Qt::KeepAspectRatio));
        picture = reader.read();
    }
    if (!picture.isNull()) {
        painter.drawImage(QPoint((thumbnailSize.width() - picture.width()) / 2, (thumbnailSize.height() - picture.height()) / 2),
                          picture);
    } else {
        paintIcon(painter, QRectF(thumbnailSize.width() / 2.0 - 16, thumbnailSize.height() / 2.0 - 16, 32, 32), Icon::film,
                  QColor(0x8e, 0x8e, 0x93));
    }
    painter.setPen(QColor(255, 255, 255, 40));
    painter.drawRect(card.rect().adjusted(0, 0, -1, -1));
    return card;
}

QString whenText(std::filesystem::file_time_type modified) {
    if (modified == std::filesystem::file_time_type{}) return {};
    const auto system = std::chrono::file_clock::to_sys(modified);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(seconds), QLocale::ShortFormat);
}

}  // namespace

ProjectsWindow::ProjectsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("previousProjects");
    setWindowTitle("Previous Projects");
    resize(560, 520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);
    auto* heading = new QLabel("Previous Projects", this);
    QFont bold = heading->font();
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);

    list_ = new QListWidget(this);
    list_->setObjectName("projectList");
    list_->setAccessibleName("Projects");
    list_->setIconSize(thumbnailSize);
    list_->setSpacing(4);
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(list_, &QListWidget::itemActivated, this, [this] { openChosen(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    column->addWidget(list_, 1);

    empty_ = new QLabel("No projects yet. Each recording you make is listed here.", this);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    empty_->setStyleSheet("color: #8e8e93;");
    column->addWidget(empty_, 1);

    auto* buttons = new QHBoxLayout;
    reveal_ = new QPushButton("Show in Files", this);
    reveal_->setObjectName("showInFiles");
    connect(reveal_, &QPushButton::clicked, this, [this] {
        if (const ListedProject* project = chosen(); project && onShowInFiles) onShowInFiles(project->package);
    });
    buttons->addWidget(reveal_);
    buttons->addStretch(1);
    open_ = new QPushButton("Open", this);
    open_->setObjectName("open");
    open_->setDefault(true);
    connect(open_, &QPushButton::clicked, this, [this] { openChosen(); });
    buttons->addWidget(open_);
    column->addLayout(buttons);
    setProjects({});
}

void ProjectsWindow::setProjects(std::vector<ListedProject> projects) {
    projects_ = std::move(projects);
    list_->clear();
    for (const ListedProject& project : projects_) {
        const QString name = QString::fromStdString(project.name);
        const QString when = whenText(project.modified);
        auto* item = new QListWidgetItem(QIcon(thumbnailOf(project)), when.isEmpty() ? name : name + "\n" + when, list_);
        item->setToolTip(QString::fromStdString(project.package.string()));
        item->setData(Qt::AccessibleTextRole, name);
    }
    list_->setVisible(!projects_.empty());
    empty_->setVisible(projects_.empty());
    if (!projects_.empty()) list_->setCurrentRow(0);
    updateButtons();
}

const ListedProject* ProjectsWindow::chosen() const {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(projects_.size())) return nullptr;
    return &projects_[static_cast<std::size_t>(row)];
}

void ProjectsWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && chosen()) {
        openChosen();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProjectsWindow::openChosen() {
    const ListedProject* project = chosen();
    if (!project || !onOpen) return;
    const std::filesystem::path package = project->package;
    onOpen(package);
    close();
}

void ProjectsWindow::updateButtons() {
    const bool any = chosen() != nullptr;
    open_->setEnabled(any);
    reveal_->setEnabled(any);
}

}  // namespace qm
